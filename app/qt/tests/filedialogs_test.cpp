// Where the open and save dialogs come up, the name Save proposes, and the overwrite question as
// the user reads it.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QtTest>

#include "app/qt/PriceSpinEdit.h"
#include "app/qt/ProgramStart.h"
#include "app/qt/tests/WindowFixture.h"

using namespace korvel;
using namespace korvel::app;
using namespace korvel::app::test;

namespace {

void SetPrice(WindowFixture& w, const QString& text) {
  // Types into the spin edit's inner line edit, as a user would, rather than setting a value.
  w.Find<PriceSpinEdit>(QStringLiteral("SpinEdit1"))->findChild<QLineEdit*>()->setText(text);
}

void SetSoldOut(WindowFixture& w, bool soldOut) {
  // RadioButton2 is the sold-out choice and RadioButton1 the price.
  w.Find<QRadioButton>(soldOut ? QStringLiteral("RadioButton2") : QStringLiteral("RadioButton1"))
      ->setChecked(true);
}

// The file the save dialog proposes now, its answer cancelled.
QString ProposedSave(WindowFixture& w) {
  // SaveInitials records the starting file each save dialog was given. The result is empty if no
  // dialog came up.
  w.Dialogs.SaveAnswers << kCancel;
  w.Trigger(QStringLiteral("Save"));
  return w.Dialogs.SaveInitials.isEmpty() ? QString() : w.Dialogs.SaveInitials.last();
}

}  // namespace

class FileDialogsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { SetUpApplication(); }
  void saveProposesTheCardsNameWithItsTag_data();
  void saveProposesTheCardsNameWithItsTag();
  void savedPictureFromTheClipboardIsProposedWhereFilesWentLast();
  void openComesUpAtTheCardOnScreen();
  void overwriteQuestionIsAskedInJapanese();
};

void FileDialogsTest::saveProposesTheCardsNameWithItsTag_data() {
  QTest::addColumn<QString>("card");     // written in a folder of its own
  QTest::addColumn<QStringList>("steps"); // "price N", "sold-out", "draw", "undo"
  QTest::addColumn<QString>("proposed");  // in the card's folder
  // The proposed name is the card's stem, a hyphen and the tag last drawn. With nothing drawn, or
  // after undo, it is the card's own name.
  QTest::newRow("price") << "card8.bmp" << QStringList{"price 1280", "draw"} << "card8-1280.bmp";
  QTest::newRow("sold out") << "card8.bmp" << QStringList{"sold-out", "draw"} << "card8-完売.bmp";
  QTest::newRow("nothing drawn yet") << "card8.bmp" << QStringList{"price 1280"} << "card8.bmp";
  QTest::newRow("the tag drawn, not the one set since")
      << "card8.bmp" << QStringList{"price 300", "draw", "price 400", "sold-out"} << "card8-300.bmp";
  QTest::newRow("undo takes the stamp back, and Save writes the clean card")
      << "card8.bmp" << QStringList{"price 5", "draw", "undo"} << "card8.bmp";
  QTest::newRow("the price as stamped")
      << "card8.bmp" << QStringList{"price 1,280", "draw"} << "card8-1280.bmp";
  QTest::newRow("last draw wins") << "card8.bmp" << QStringList{"price 9", "draw", "sold-out", "draw"}
                                  << "card8-完売.bmp";
  // Only the final extension is removed, and it is lower-cased, so .BMP becomes .bmp and .PNG
  // becomes .png.
  QTest::newRow("only the last extension goes")
      << "old.card.BMP" << QStringList{"price 100", "draw"} << "old.card-100.bmp";
  QTest::newRow("no extension") << "card" << QStringList{"price 100", "draw"} << "card-100.bmp";
  QTest::newRow("a PNG card stays PNG") << "card.PNG" << QStringList{"price 100", "draw"} << "card-100.png";
  // The full-width space in the name is kept as it is.
  QTest::newRow("Japanese names") << "カード　一.bmp" << QStringList{"sold-out", "draw"} << "カード　一-完売.bmp";
}

void FileDialogsTest::saveProposesTheCardsNameWithItsTag() {
  QFETCH(QString, card);
  QFETCH(QStringList, steps);
  QFETCH(QString, proposed);
  WindowFixture w;
  QDir(w.Path(QString())).mkdir(QStringLiteral("cards"));
  const QString path = w.Path(QStringLiteral("cards/") + card);
  // A PNG card is written by SavePicture under a lower-case .png name and then renamed to the
  // row's name.
  if (card.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
    TVxDIB picture;
    korvel::test::LoadBytes(picture, CardBmp(8));
    SavePicture(picture, LocalPath(w.Path(QStringLiteral("cards/card.png"))));
    QFile::rename(w.Path(QStringLiteral("cards/card.png")), path);
  } else {
    w.Write(QStringLiteral("cards/") + card, CardBmp(8));
  }
  w.OpenCard(path);
  QCOMPARE(w.Info(), path);
  for (const QString& step : steps) {
    if (step.startsWith(QStringLiteral("price "))) {
      // A price step first turns sold-out off, so that the typed price is the tag in effect.
      SetSoldOut(w, false);
      SetPrice(w, step.mid(6));
    } else if (step == QStringLiteral("sold-out")) {
      SetSoldOut(w, true);
    } else {
      // Every other step triggers Undo.
      w.Trigger(step == QStringLiteral("draw") ? QStringLiteral("Draw") : QStringLiteral("Undo"));
    }
  }
  QCOMPARE(ProposedSave(w), w.Path(QStringLiteral("cards/") + proposed));
  QCOMPARE(w.Errors(), QString());
  QVERIFY(w.Dialogs.Unexpected.isEmpty());
}

void FileDialogsTest::savedPictureFromTheClipboardIsProposedWhereFilesWentLast() {
  WindowFixture w;
  const QString card = w.Write(QStringLiteral("card8.bmp"), CardBmp(8));
  w.OpenCard(card);
  w.Trigger(QStringLiteral("Copy"));
  w.Trigger(QStringLiteral("Paste"));
  // After Paste the card no longer has a file, so Info no longer shows the path.
  QVERIFY(w.Info() != card);  // the card now comes from no file
  SetPrice(w, QStringLiteral("1280"));
  w.Trigger(QStringLiteral("Draw"));
  // Where the open dialog was last, under the name of a card from no file.
  QCOMPARE(ProposedSave(w), w.Path(QStringLiteral("カード-1280.bmp")));

  QDir(w.Path(QString())).mkdir(QStringLiteral("out"));
  w.Dialogs.SaveAnswers << w.Path(QStringLiteral("out/first"));
  w.Trigger(QStringLiteral("Save"));
  // The save answer has no extension, and the saved file gets .bmp.
  QVERIFY(QFile::exists(w.Path(QStringLiteral("out/first.bmp"))));
  SetSoldOut(w, true);
  w.Trigger(QStringLiteral("Draw"));
  // Then where the last save went.
  QCOMPARE(ProposedSave(w), w.Path(QStringLiteral("out/カード-完売.bmp")));
  QCOMPARE(w.Errors(), QString());
}

void FileDialogsTest::openComesUpAtTheCardOnScreen() {
  WindowFixture w;
  QDir(w.Path(QString())).mkdir(QStringLiteral("cards"));
  const QString card = w.Write(QStringLiteral("cards/card8.bmp"), CardBmp(8));
  const QString mask = w.Write(QStringLiteral("mask2.bmp"), TagMaskBmp());
  w.OpenCard(card);
  // A mask chosen afterwards does not move the next Open away from the card's folder.
  w.Dialogs.OpenAnswers << mask;
  w.Form1->Button3Click();
  w.Dialogs.OpenAnswers << kCancel;
  w.Trigger(QStringLiteral("Open"));
  // The first Open has no starting file. The mask dialog from Button3Click and the following Open
  // both start at the card.
  QCOMPARE(w.Dialogs.OpenInitials, (QStringList{QString(), card, card}));

  // A dropped card counts as well.
  const QString dropped = w.Write(QStringLiteral("dropped.bmp"), CardBmp(4));
  // A dropped card replaces the opened one as the next Open's starting file.
  w.Form1->WMDropFiles({dropped});
  w.Dialogs.OpenAnswers << kCancel;
  w.Trigger(QStringLiteral("Open"));
  QCOMPARE(w.Dialogs.OpenInitials.last(), dropped);
  QVERIFY(w.Dialogs.Unexpected.isEmpty());
}

void FileDialogsTest::overwriteQuestionIsAskedInJapanese() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), CardBmp(8)));
  const QString target = w.Write(QStringLiteral("card8-0.bmp"), CardBmp(4));
  w.Dialogs.SaveAnswers << target;
  // The one confirmation is answered No, so the existing file is left alone.
  w.Dialogs.ConfirmAnswers.push_back(false);
  w.Trigger(QStringLiteral("Save"));
  QCOMPARE(w.Dialogs.Confirms.size(), std::size_t{1});
  const ShownMessage& question = w.Dialogs.Confirms[0];
  QCOMPARE(question.Title, QStringLiteral("名前を付けて保存"));
  QCOMPARE(question.Text, QStringLiteral("%1 は既に存在します。\n上書きしますか?").arg(target));
  // Without the keyboard mnemonics that Qt's translation adds, "(&Y)" and "(&N)".
  QStringList buttons = question.Buttons;
  // Removes a parenthesised mnemonic such as "(&Y)", or any lone ampersand.
  for (QString& text : buttons) text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
  QCOMPARE(buttons, (QStringList{QStringLiteral("はい"), QStringLiteral("いいえ")}));
}

QTEST_MAIN(FileDialogsTest)
#include "filedialogs_test.moc"
