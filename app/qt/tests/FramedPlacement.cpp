// The window's place under a window manager that frames it: run-under-openbox runs this program
// on the xcb platform against a private X display managed by openbox. The settings file's Top and
// Left are the frame's top-left, title bar included: a window started and closed again and again
// stays where it was, and one saved off the screen opens with its whole title bar on the screen.
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <climits>

#include "app/qt/tests/WindowFixture.h"
#include "platform/IniFile.h"

using namespace korvel::app;
using namespace korvel::app::test;

namespace {

// A stand-in for a coordinate the window manager may choose, as long as the title bar is on the
// screen: openbox keeps a tenth of a window in view, more than the title bar alone.
constexpr int kAnyOnScreen = INT_MIN;
// How long the window manager may take to frame and place a window on a loaded machine.
constexpr int kSettleMs = 15000;

void WriteSettings(const QString& path, int top, int left) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    qFatal("cannot write %s", qPrintable(path));
  file.write(QStringLiteral("[Window]\nTop=%1\nLeft=%2\n").arg(top).arg(left).toUtf8());
}

QPoint SavedPlace(const QString& path) {
  const korvel::TIniFile ini(path.toStdString());
  return {ini.ReadInteger("Window", "Left", INT_MIN), ini.ReadInteger("Window", "Top", INT_MIN)};
}

// The frame's title bar, where X11 has the window now.
QRect TitleBar(const QWindow& window) {
  const QSize size(window.frameGeometry().width(), window.frameMargins().top());
  return {window.framePosition(), size};
}

// Shows the window and waits until the window manager has framed it; a failure ends the test.
void ShowFramed(TForm1& form) {
  form.show();
  QWindow* window = form.windowHandle();
  QVERIFY(window);
  QTRY_VERIFY2_WITH_TIMEOUT(window->isExposed() && window->frameMargins().top() > 0,
                            "the window manager put no frame around the window", kSettleMs);
}

}  // namespace

class FramedPlacementTest : public QObject {
  Q_OBJECT
private slots:
  void tenStartsKeepThePlace_data();
  void tenStartsKeepThePlace();
  void titleBarOffTheScreenIsPulledBack_data();
  void titleBarOffTheScreenIsPulledBack();
};

void FramedPlacementTest::tenStartsKeepThePlace_data() {
  QTest::addColumn<bool>("firstRun");
  QTest::addColumn<QPoint>("place");
  QTest::newRow("designed place, no settings file") << true << QPoint(216, 115);
  QTest::newRow("saved place") << false << QPoint(30, 250);
}

void FramedPlacementTest::tenStartsKeepThePlace() {
  QFETCH(bool, firstRun);
  QFETCH(QPoint, place);
  WindowFixture w;
  const QString ini = w.Form1->IniFileName();
  if (!firstRun) {
    w.Close();
    WriteSettings(ini, place.y(), place.x());
    w.Reopen();
  }
  for (int start = 1; start <= 10; ++start) {
    ShowFramed(*w.Form1);
    if (QTest::currentTestFailed()) return;
    QWindow* window = w.Form1->windowHandle();
    QTRY_COMPARE_WITH_TIMEOUT(window->framePosition(), place, kSettleMs);
    // The client area lies under the title bar, not at the saved place.
    const QMargins frame = window->frameMargins();
    QCOMPARE(w.Form1->geometry().topLeft(), place + QPoint(frame.left(), frame.top()));
    w.Close();
    QCOMPARE(SavedPlace(ini), place);
    w.Reopen();
  }
}

void FramedPlacementTest::titleBarOffTheScreenIsPulledBack_data() {
  QTest::addColumn<int>("top");
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("placedTop");
  QTest::addColumn<int>("placedLeft");
  // The screen is 800x600 with no panels: all of it is usable.
  QTest::newRow("far below") << 3000 << 216 << kAnyOnScreen << 216;
  QTest::newRow("title bar above the top") << -60 << 216 << 0 << 216;
  QTest::newRow("half the title bar above the top") << -10 << 216 << 0 << 216;
  QTest::newRow("far left") << 115 << -5000 << 115 << 0;
  QTest::newRow("far right and above") << -60 << 5000 << 0 << kAnyOnScreen;
}

void FramedPlacementTest::titleBarOffTheScreenIsPulledBack() {
  QFETCH(int, top);
  QFETCH(int, left);
  QFETCH(int, placedTop);
  QFETCH(int, placedLeft);
  WindowFixture w;
  const QString ini = w.Form1->IniFileName();
  w.Close();
  WriteSettings(ini, top, left);
  w.Reopen();
  ShowFramed(*w.Form1);
  if (QTest::currentTestFailed()) return;
  const QWindow& window = *w.Form1->windowHandle();
  const QRect usable = QGuiApplication::primaryScreen()->availableGeometry();
  const auto placed = [&] {
    const QPoint at = window.framePosition();
    return usable.contains(TitleBar(window)) &&
           (placedTop == kAnyOnScreen || at.y() == placedTop) &&
           (placedLeft == kAnyOnScreen || at.x() == placedLeft);
  };
  QTRY_VERIFY2_WITH_TIMEOUT(placed(), qPrintable(QStringLiteral("title bar at %1,%2")
                                                     .arg(window.framePosition().x())
                                                     .arg(window.framePosition().y())),
                            kSettleMs);
  const QSize titleBar = TitleBar(window).size();
  w.Close();
  // The place written back keeps the title bar on the screen at the next start.
  const QPoint saved = SavedPlace(ini);
  QVERIFY2(usable.contains(QRect(saved, titleBar)),
           qPrintable(QStringLiteral("saved %1,%2").arg(saved.x()).arg(saved.y())));
}

QTEST_MAIN(FramedPlacementTest)
#include "FramedPlacement.moc"
