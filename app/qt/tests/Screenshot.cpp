// korvel-screenshot DATA_DIR CARD PRICE OUT.png
// Starts the window as the program does (masks from DATA_DIR, settings in a temporary folder),
// opens CARD, draws PRICE, saves a picture of the window to OUT.png, and prints how long the
// start took: making the application, making the window, and until it was first painted.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstdio>

#include "VxDIB/VxLibrary.h"
#include "window/ErrorText.h"
#include "app/qt/PriceSpinEdit.h"
#include "app/qt/SystemClipboard.h"
#include "app/qt/MainWindow.h"
#include "app/qt/PaletteWindow.h"
#include "app/qt/tests/ScriptedDialogs.h"

namespace {

// Notes when the window is first painted.
class FirstPaint : public QObject {
public:
  explicit FirstPaint(QElapsedTimer& clock) : FClock(clock) {}
  qint64 At = -1;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && At < 0) At = FClock.nsecsElapsed();
    return false;
  }

private:
  QElapsedTimer& FClock;
};

double Ms(qint64 ns) { return double(ns) / 1e6; }

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer clock;
  clock.start();
  QApplication application(argc, argv);
  const qint64 appMade = clock.nsecsElapsed();
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: korvel-screenshot DATA_DIR CARD PRICE OUT.png [DESK]\n");
    return 2;
  }
  const QString data = QString::fromLocal8Bit(argv[1]);
  const QString card = QString::fromLocal8Bit(argv[2]);
  const QString price = QString::fromLocal8Bit(argv[3]);
  const QString out = QString::fromLocal8Bit(argv[4]);
  QApplication::setApplicationName(QString::fromLatin1(korvel::kApplicationTitle));
  korvel::InitializeVxDIB();

  // The program and its masks in a folder of their own, and the card in a folder of cards: in
  // DESK (a home folder, so the picture looks like a user's own desk) or else in a temporary one.
  QTemporaryDir temporary;
  const QDir desk(argc == 6 ? QString::fromLocal8Bit(argv[5]) : temporary.path());
  desk.mkpath(QStringLiteral("Korvel"));
  desk.mkpath(QStringLiteral("カード"));
  const QDir folder(desk.filePath(QStringLiteral("Korvel")));
  for (const char* name : {"tag00.bmp", "font00.bmp", "so00.bmp"})
    QFile::copy(data + u'/' + QLatin1String(name), folder.filePath(QLatin1String(name)));
  const QString shownCard = desk.filePath(QStringLiteral("カード/") + QFileInfo(card).fileName());
  QFile::copy(card, shownCard);

  korvel::app::SystemClipboard clipboard(QGuiApplication::clipboard());
  korvel::SetClipboard(&clipboard);
  korvel::app::test::ScriptedDialogs dialogs;
  int status = 0;
  {
    const qint64 windowStart = clock.nsecsElapsed();
    korvel::app::TForm1 form1(folder.filePath(QStringLiteral("korvel")), dialogs);
    korvel::app::TForm2 form2(&form1);
    form1.SetPaletteWindow(&form2);
    const qint64 windowMade = clock.nsecsElapsed();
    FirstPaint painted(clock);
    form1.installEventFilter(&painted);
    form1.show();
    // With no window manager nothing activates the window; ask for it.
    form1.activateWindow();
    if (!QTest::qWaitForWindowActive(&form1)) std::fprintf(stderr, "window never became active\n");
    while (painted.At < 0 && clock.elapsed() < 5000) QCoreApplication::processEvents();
    std::printf("start: application %.1f ms, window %.1f ms, shown and painted %.1f ms after start\n",
                Ms(appMade), Ms(windowMade - windowStart), Ms(painted.At));

    dialogs.OpenAnswers << shownCard;
    form1.findChild<QAction*>(QStringLiteral("Open"))->trigger();
    form1.findChild<korvel::app::PriceSpinEdit*>(QStringLiteral("SpinEdit1"))
        ->findChild<QLineEdit*>()->setText(price);
    form1.findChild<QAction*>(QStringLiteral("Draw"))->trigger();
    for (const auto& e : dialogs.Errors) std::fprintf(stderr, "error: %s\n", qPrintable(e.Text));
    QTest::qWait(200);

    QPixmap shot = form1.screen()->grabWindow(form1.winId());
    if (shot.isNull()) shot = form1.grab();
    if (!shot.save(out)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
      status = 1;
    }
    status = status || !dialogs.Errors.empty();
    form1.SetPaletteWindow(nullptr);
  }
  korvel::SetClipboard(nullptr);
  korvel::FinalizeVxDIB();
  return status;
}
