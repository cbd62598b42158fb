// The batch window as a user drives it: opened from the 実行 menu, a list loaded, a row edited
// and shown stamped, and every row stamped and saved by a run the window's timer drives.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "app/qt/BatchWindow.h"
#include "app/qt/PictureBox.h"
#include "app/qt/ProgramStart.h"
#include "app/qt/tests/WindowFixture.h"

using namespace korvel;
using namespace korvel::app;
using namespace korvel::app::test;

namespace {

// Never returns null; a missing window ends the run. Opening it a second time returns the same
// window.
TBatchForm* OpenBatch(WindowFixture& w) {
  w.Trigger(QStringLiteral("Batch"));
  TBatchForm* form = w.Form1->BatchForm();
  if (!form) qFatal("no batch window");
  return form;
}

// Looks up a descendant by object name and aborts if there is none, so callers can use the result
// unchecked.
template <class T>
T* Child(TBatchForm* form, const char* name) {
  auto* found = form->findChild<T*>(QString::fromLatin1(name));
  if (!found) qFatal("no child %s", name);
  return found;
}

void Click(TBatchForm* form, const char* button) {
  QTest::mouseClick(Child<QPushButton>(form, button), Qt::LeftButton);
}

// Column 4 of CardTable holds each row's state. Columns 0 to 3 are the icon, file name, price and
// tag combo box.
QStringList States(TBatchForm* form) {
  auto* table = Child<QTableWidget>(form, "CardTable");
  QStringList states;
  for (int row = 0; row < table->rowCount(); ++row) states << table->item(row, 4)->text();
  return states;
}

// Runs every row as the window does, its timer stepping through them.
void RunAll(TBatchForm* form) {
  // QTRY_VERIFY keeps the event loop running while it polls, so the window's timer gets to step
  // through the rows before the check gives up.
  Click(form, "RunButton");
  QTRY_VERIFY(!form->Model().Running());
}

}  // namespace

class BatchWindowTest : public QObject {
  Q_OBJECT
private slots:
  // Sets up the application once, before any test builds a window.
  void initTestCase() { SetUpApplication(); }
  void theRunMenuOpensTheBatchWindow();
  void aListIsLoadedShownStampedAndSavedWhole();
  void existingOutputsAreAskedAboutOnceAndAbortStopsTheRun();
  void theOutputFolderIsKeptInTheSettingsFile();
  void deleteRemovesTheSelectedRows();
};

void BatchWindowTest::theRunMenuOpensTheBatchWindow() {
  WindowFixture w;
  QAction* batch = w.Action(QStringLiteral("Batch"));
  QCOMPARE(batch->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
  auto* run = w.Find<QMenu>(QStringLiteral("Run1"));
  QVERIFY(run->actions().contains(batch));
  TBatchForm* form = OpenBatch(w);
  QVERIFY(form->isVisible());
  QCOMPARE(form->windowTitle(), QStringLiteral("一括処理"));
  // Opened again, it is the same window.
  QCOMPARE(OpenBatch(w), form);
  // The main window keeps its layout: the menu bar has its three menus still.
  QCOMPARE(w.Find<QMenuBar>(QStringLiteral("MainMenu1"))->actions().size(), 3);
}

void BatchWindowTest::aListIsLoadedShownStampedAndSavedWhole() {
  WindowFixture w;
  w.Write(QStringLiteral("a.bmp"), CardBmp(8));
  w.Write(QStringLiteral("b.bmp"), CardBmp(4));
  const QString list = w.Write(QStringLiteral("list.csv"), [] {
    // The UTF-8 byte order mark comes first. The literal is split so the hex escapes end there.
    // The first line is a header, and missing.bmp is never written.
    const std::string text = "\xEF\xBB\xBF" "カード,金額\na.bmp,1280\nb.bmp,完売\nmissing.bmp,5\n";
    return Bytes(text.begin(), text.end());
  }());
  TBatchForm* form = OpenBatch(w);
  w.Dialogs.OpenAnswers << list;
  Click(form, "OpenListButton");
  auto* table = Child<QTableWidget>(form, "CardTable");
  // Three rows: the header line does not become a row.
  QCOMPARE(table->rowCount(), 3);
  QCOMPARE(table->item(0, 1)->text(), QStringLiteral("a.bmp"));
  QCOMPARE(table->item(0, 2)->text(), QStringLiteral("1280"));
  QCOMPARE(qobject_cast<QComboBox*>(table->cellWidget(1, 3))->currentText(), QStringLiteral("完売"));
  QVERIFY(!table->item(0, 0)->icon().isNull());
  QCOMPARE(States(form).mid(0, 2), (QStringList{"未処理", "未処理"}));

  // The selected card, stamped, three times its size.
  table->setCurrentCell(0, 1);
  auto* preview = Child<PictureBox>(form, "Preview");
  QVERIFY(preview->Picture());
  // 222 x 282 is the 74 x 94 card at three times its size.
  QCOMPARE(preview->size(), QSize(222, 282));

  // A price typed into the table; one that is not a price is refused and the cell restored.
  table->item(0, 2)->setText(QStringLiteral("300"));
  // An accepted edit goes straight into the model.
  QCOMPARE(form->Model().Rows()[0].Tag.Price, 300);
  table->item(0, 2)->setText(QStringLiteral("abc"));
  // A refused edit shows exactly one error and puts the last accepted value back.
  QCOMPARE(w.Dialogs.Errors.size(), std::size_t{1});
  QCOMPARE(table->item(0, 2)->text(), QStringLiteral("300"));
  // Cleared so that the empty check after the run covers only the run.
  w.Dialogs.Errors.clear();

  // The run asks for the output folder, and the folder must exist before it starts.
  w.Dialogs.FolderAnswers << w.Path(QStringLiteral("out"));
  QDir().mkpath(w.Path(QStringLiteral("out")));
  RunAll(form);
  QCOMPARE(States(form).mid(0, 2), (QStringList{"済", "済"}));
  // A card that cannot be loaded leaves a state that names its file.
  QVERIFY(States(form)[2].contains(QStringLiteral("missing.bmp")));
  // Output names are the card's stem, a hyphen and its tag, the edited price included.
  QVERIFY(QFile::exists(w.Path(QStringLiteral("out/a-300.bmp"))));
  QVERIFY(QFile::exists(w.Path(QStringLiteral("out/b-完売.bmp"))));
  auto* progress = Child<QProgressBar>(form, "Progress");
  QCOMPARE(progress->value(), progress->maximum());
  QVERIFY(w.Dialogs.Errors.empty());

  // Given a name without an extension, the save writes saved.csv. It keeps the byte order mark,
  // ends lines with CRLF and writes the edited price.
  w.Dialogs.SaveAnswers << w.Path(QStringLiteral("saved"));
  Click(form, "SaveListButton");
  QFile saved(w.Path(QStringLiteral("saved.csv")));
  QVERIFY(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
  QCOMPARE(QString::fromUtf8(bytes.mid(3)),
           QStringLiteral("カード,金額\r\na.bmp,300\r\nb.bmp,完売\r\nmissing.bmp,5\r\n"));
  QVERIFY(w.Dialogs.Unexpected.isEmpty());
}

// The first run writes c1-0.bmp and the others, since no price was set. The second run finds all
// three already there.
void BatchWindowTest::existingOutputsAreAskedAboutOnceAndAbortStopsTheRun() {
  WindowFixture w;
  QDir().mkpath(w.Path(QStringLiteral("out")));
  QStringList cards;
  for (const char* name : {"c1.bmp", "c2.bmp", "c3.bmp"}) cards << w.Write(QString::fromLatin1(name), CardBmp(8));
  TBatchForm* form = OpenBatch(w);
  form->DropFiles(cards);
  w.Dialogs.FolderAnswers << w.Path(QStringLiteral("out"));
  RunAll(form);
  QCOMPARE(States(form), (QStringList{"済", "済", "済"}));

  // Index 1 picks the second of the three buttons. The question is asked once for all the existing
  // files, not once per row.
  w.Dialogs.ChooseAnswers = {1};  // スキップ
  RunAll(form);
  QCOMPARE(w.Dialogs.Choices.size(), std::size_t{1});
  QCOMPARE(w.Dialogs.Choices[0].Buttons, (QStringList{"上書き", "スキップ", "中止"}));
  QVERIFY(w.Dialogs.Choices[0].Text.contains(QStringLiteral("3 個")));
  QCOMPARE(States(form), QStringList(3, QStringLiteral("スキップ（既存）")));

  // 中止 before the timer's first step: nothing is written, every row is left as it was.
  for (const char* name : {"out/c1-0.bmp", "out/c2-0.bmp", "out/c3-0.bmp"})
    QFile::remove(w.Path(QString::fromLatin1(name)));
  // RunButton starts the run, but the rows are handled by the timer, so aborting right away comes
  // before any row is touched.
  Click(form, "RunButton");
  QVERIFY(Child<QPushButton>(form, "AbortButton")->isEnabled());
  QVERIFY(!Child<QPushButton>(form, "AddButton")->isEnabled());
  Click(form, "AbortButton");
  QVERIFY(!form->Model().Running());
  QCOMPARE(States(form), QStringList(3, QStringLiteral("未処理")));
  // Gives the timer time to fire, to show that the aborted run writes nothing afterwards.
  QTest::qWait(50);
  QVERIFY(!QFile::exists(w.Path(QStringLiteral("out/c1-0.bmp"))));
  QVERIFY(w.Dialogs.Unexpected.isEmpty());
}

void BatchWindowTest::theOutputFolderIsKeptInTheSettingsFile() {
  WindowFixture w;
  TBatchForm* form = OpenBatch(w);
  w.Dialogs.FolderAnswers << w.Path(QStringLiteral("結果"));
  Click(form, "OutputFolderButton");
  // Restart closes the window, writing its settings, and opens a new one in the same folder, so
  // the label must come from the settings file.
  w.Restart();
  form = OpenBatch(w);
  QCOMPARE(Child<QLabel>(form, "OutputFolder")->text(), w.Path(QStringLiteral("結果")));
}

void BatchWindowTest::deleteRemovesTheSelectedRows() {
  WindowFixture w;
  QStringList cards;
  for (const char* name : {"c1.bmp", "c2.bmp", "c3.bmp"}) cards << w.Write(QString::fromLatin1(name), CardBmp(8));
  TBatchForm* form = OpenBatch(w);
  form->DropFiles(cards);
  auto* table = Child<QTableWidget>(form, "CardTable");
  // Selects rows 0 and 2 whole, leaving the middle row out.
  for (int row : {0, 2}) table->selectionModel()->select(table->model()->index(row, 1),
                                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QTest::keyClick(table, Qt::Key_Delete);
  QCOMPARE(table->rowCount(), 1);
  QCOMPARE(table->item(0, 1)->text(), QStringLiteral("c2.bmp"));
  // The model loses the same rows the table does.
  QCOMPARE(form->Model().Rows().size(), std::size_t{1});
  QVERIFY(w.Dialogs.Unexpected.isEmpty());
}

QTEST_MAIN(BatchWindowTest)
#include "batchwindow_test.moc"
