// korvel-screenshot DATA_DIR CARD PRICE OUT.png [BATCH_OUT.png [DESK]]
// Starts the window as the program does (masks from DATA_DIR copied into DESK/Korvel, or into a
// temporary folder, with the settings),
// opens CARD, draws PRICE, saves a picture of the window to OUT.png, and prints how long the
// start took: making the application, making the window, and until it was first painted. With
// BATCH_OUT.png it then opens the batch window, lists the sample cards of DATA_DIR with prices,
// shows the first one stamped, and saves a picture of that window too.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cstdio>

#include "VxDIB/VxLibrary.h"
#include "window/ErrorText.h"
#include "app/qt/BatchWindow.h"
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

QPixmap Grab(QWidget& window) {
  QPixmap shot = window.screen()->grabWindow(window.winId());
  return shot.isNull() ? window.grab() : shot;
}

// The batch window with the sample cards listed, the first one selected: 1 when it cannot be
// saved or an error was shown.
int BatchScreenshot(korvel::app::TForm1& form1, korvel::app::test::ScriptedDialogs& dialogs,
                    const QString& data, const QString& out, const QString& outputs) {
  form1.findChild<QAction*>(QStringLiteral("Batch"))->trigger();
  korvel::app::TBatchForm* batch = form1.BatchForm();
  QStringList cards;
  for (const char* name : {"card4.bmp", "card8.bmp", "card24.bmp"})
    cards << data + QStringLiteral("/samples/") + QLatin1String(name);
  batch->DropFiles(cards);
  const char* prices[] = {"1280", "完売", "500"};
  auto* table = batch->findChild<QTableWidget*>(QStringLiteral("CardTable"));
  for (int row = 0; row < 3; ++row) table->item(row, 2)->setText(QString::fromUtf8(prices[row]));
  // Run into a folder of its own, so the states show what a run leaves.
  dialogs.FolderAnswers << outputs;
  batch->findChild<QPushButton*>(QStringLiteral("RunButton"))->click();
  while (batch->Model().Running()) QCoreApplication::processEvents();
  table->setCurrentCell(0, 1);
  batch->activateWindow();
  if (!QTest::qWaitForWindowExposed(batch)) std::fprintf(stderr, "batch window never shown\n");
  QTest::qWait(200);
  for (const auto& e : dialogs.Errors) std::fprintf(stderr, "error: %s\n", qPrintable(e.Text));
  if (!Grab(*batch).save(out)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
    return 1;
  }
  return dialogs.Errors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer clock;
  clock.start();
  QApplication application(argc, argv);
  const qint64 appMade = clock.nsecsElapsed();
  if (argc < 5 || argc > 7) {
    std::fprintf(stderr, "usage: korvel-screenshot DATA_DIR CARD PRICE OUT.png [BATCH_OUT.png [DESK]]\n");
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
  const QDir desk(argc == 7 ? QString::fromLocal8Bit(argv[6]) : temporary.path());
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
    if (argc >= 6) status = BatchScreenshot(form1, dialogs, data, QString::fromLocal8Bit(argv[5]),
                                               desk.filePath(QStringLiteral("出品用"))) || status;
    form1.SetPaletteWindow(nullptr);
  }
  korvel::SetClipboard(nullptr);
  korvel::FinalizeVxDIB();
  return status;
}
