// How the window program starts: its command line (--help and --version without a display, a
// card named to open at start) and how it presents itself (Qt's texts in Japanese, the icon and
// the desktop entry's name).
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QtTest>

#include "KorvelConfig.h"
#include "app/qt/PriceSpinEdit.h"
#include "app/qt/ProgramStart.h"
#include "app/qt/tests/WindowFixture.h"

using namespace korvel::app;
using namespace korvel::app::test;

namespace {

// Runs the built program with Arguments. No display is reachable: the xcb platform with no
// DISPLAY makes any program that opens a QApplication fail.
struct ProgramRun {
  int Status;
  QString Out;
  QString Err;
};

ProgramRun RunProgram(const QStringList& Arguments, const QString& Platform) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), Platform);
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(KORVEL_PROGRAM), Arguments);
  if (!program.waitForFinished(60000)) program.kill();
  return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
          QString::fromLocal8Bit(program.readAllStandardOutput()),
          QString::fromLocal8Bit(program.readAllStandardError())};
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase();
  void argumentsAreRead_data();
  void argumentsAreRead();
  void helpAndVersionNeedNoDisplay();
  void wrongArgumentsAreUsageErrors();
  void cardNamedAtStartOpensAsOpenWould();
  void cardThatCannotBeOpenedAtStartIsReported();
  void qtTextsAreJapanese();
  void windowsCarryTheProgramIcon();
};

void StartupTest::initTestCase() { SetUpApplication(); }

void StartupTest::argumentsAreRead_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("action");
  QTest::addColumn<QString>("file");
  using A = StartRequest::Action;
  QTest::newRow("nothing") << QStringList{} << int(A::Run) << QString();
  QTest::newRow("a card") << QStringList{"/cards/card8.bmp"} << int(A::Run) << "/cards/card8.bmp";
  QTest::newRow("--help") << QStringList{"--help"} << int(A::Help) << QString();
  QTest::newRow("-h after a card") << QStringList{"card.bmp", "-h"} << int(A::Help) << QString();
  QTest::newRow("--version") << QStringList{"--version"} << int(A::Version) << QString();
  QTest::newRow("the first decides") << QStringList{"--version", "--help"} << int(A::Version) << QString();
  QTest::newRow("help despite a wrong option") << QStringList{"-platform", "--help"} << int(A::Help) << QString();
  QTest::newRow("-- ends the options") << QStringList{"--", "--help"} << int(A::Run) << "--help";
  QTest::newRow("- is a file name") << QStringList{"-"} << int(A::Run) << "-";
  QTest::newRow("unknown option") << QStringList{"--frame"} << int(A::Wrong) << QString();
  QTest::newRow("two cards") << QStringList{"a.bmp", "b.bmp"} << int(A::Wrong) << QString();
}

void StartupTest::argumentsAreRead() {
  QFETCH(QStringList, arguments);
  QFETCH(int, action);
  QFETCH(QString, file);
  const StartRequest request = ParseStartArguments(arguments);
  QCOMPARE(int(request.What), action);
  QCOMPARE(request.File, file);
  QCOMPARE(request.Error.isEmpty(), action != int(StartRequest::Action::Wrong));
}

void StartupTest::helpAndVersionNeedNoDisplay() {
  const ProgramRun version = RunProgram({QStringLiteral("--version")}, QStringLiteral("xcb"));
  QCOMPARE(version.Status, 0);
  QCOMPARE(version.Out, QStringLiteral("korvel " KORVEL_VERSION "\n"));
  QCOMPARE(version.Err, QString());
  const ProgramRun help = RunProgram({QStringLiteral("--help")}, QStringLiteral("xcb"));
  QCOMPARE(help.Status, 0);
  QCOMPARE(help.Out, StartUsage());
  QVERIFY(help.Out.startsWith(QStringLiteral("usage: korvel [FILE]\n")));
  QCOMPARE(help.Err, QString());
}

void StartupTest::wrongArgumentsAreUsageErrors() {
  // Judged before Qt starts: with no display ("xcb" here has none) as with one.
  for (const QString& platform : {QStringLiteral("offscreen"), QStringLiteral("xcb")}) {
    const ProgramRun run = RunProgram({QStringLiteral("--frame")}, platform);
    QCOMPARE(run.Status, 2);
    QCOMPARE(run.Out, QString());
    QVERIFY2(run.Err.contains(QStringLiteral("korvel: unknown option --frame\n") + StartUsage()),
             qPrintable(run.Err));
  }
  // Qt's own options are Qt's, with their values.
  QCOMPARE(WithoutToolkitOptions({"-platform", "xcb", "--style=fusion", "-reverse", "a.bmp",
                                  "--frame", "--", "-style"}),
           (QStringList{"a.bmp", "--frame", "--", "-style"}));
}

void StartupTest::cardNamedAtStartOpensAsOpenWould() {
  WindowFixture w;
  const QString card = w.Write(QStringLiteral("card8.bmp"), CardBmp(8));
  w.Form1->OpenFile(card);
  QCOMPARE(w.Info(), card);
  QCOMPARE(w.Form1->Composer().SourceName(), card.toStdString());
  for (const char* action : {"Save", "Copy", "Draw"})
    QVERIFY2(w.Action(QString::fromLatin1(action))->isEnabled(), action);
  QCOMPARE(w.Errors(), QString());
  // The open dialog then comes up at that card.
  w.Dialogs.OpenAnswers << kCancel;
  w.Trigger(QStringLiteral("Open"));
  QCOMPARE(w.Dialogs.OpenInitials, QStringList{card});
  QVERIFY(w.Dialogs.Unexpected.isEmpty());
}

void StartupTest::cardThatCannotBeOpenedAtStartIsReported() {
  WindowFixture w;
  const QString missing = w.Path(QStringLiteral("missing.bmp"));
  w.Form1->OpenFile(missing);
  QCOMPARE(w.Dialogs.Errors.size(), std::size_t{1});
  QCOMPARE(w.Dialogs.Errors[0].Title, QStringLiteral("Korvel"));
  QVERIFY2(w.Errors().startsWith(QStringLiteral("カード画像を読み込めません。")), qPrintable(w.Errors()));
  QVERIFY(w.Errors().contains(QStringLiteral("\n%1\n詳細: Cannot open file \"%1\"").arg(missing)));
  QVERIFY(!w.Action(QStringLiteral("Save"))->isEnabled());
  // A picture that is no card is refused in an error box, as after Open.
  const QString small = w.Write(QStringLiteral("small.bmp"), CardBmp(8, 74, 93));
  const QString info = w.Info();
  w.Form1->OpenFile(small);
  QCOMPARE(w.Info(), info);
  QCOMPARE(w.Dialogs.Errors.size(), std::size_t{2});
  QCOMPARE(w.Dialogs.Errors[1].Text, QStringLiteral("画像の大きさが 74 x 93 です。カードは 74 x 94 です。\n") + small);
}

// Qt's own texts come from its Japanese translations: the overwrite question's buttons (see the
// file dialogs test) and the price box's context menu, whatever the system's language.
void StartupTest::qtTextsAreJapanese() {
  QCOMPARE(QLocale().language(), QLocale::Japanese);
  WindowFixture w;
  auto* edit = w.Find<PriceSpinEdit>(QStringLiteral("SpinEdit1"))->findChild<QLineEdit*>();
  // The menu the price box shows on a right click starts with its line edit's standard menu.
  std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
  int texts = 0;
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    ++texts;
    const QString text = action->text();
    QVERIFY2(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x7F; }),
             qPrintable(text));
  }
  QVERIFY(texts >= 5);  // undo, redo, cut, copy, paste, ...
}

void StartupTest::windowsCarryTheProgramIcon() {
  WindowFixture w;
  QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("korvel"));
  for (QWidget* window : {static_cast<QWidget*>(w.Form1.get()), static_cast<QWidget*>(w.Form2.get())}) {
    const QIcon icon = window->windowIcon();
    QVERIFY2(!icon.isNull(), qPrintable(window->objectName()));
    for (const int size : {16, 32, 256})
      QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(window->objectName()));
  }
  QCOMPARE(ProgramIcon().pixmap(48, 48).size(), QSize(48, 48));
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
