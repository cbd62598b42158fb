// The image commands driven through the window: Open, drop, Paste, Save, Copy, Draw, Undo, the
// three "..." buttons, and what the window shows after each.
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QtTest>

#include "app/qt/Controls.h"
#include "app/qt/PictureBox.h"
#include "app/qt/PriceSpinEdit.h"
#include "app/qt/tests/WindowFixture.h"
#include "tests/PictureBuilders.h"

using namespace korvel;
using namespace korvel::app;
using namespace korvel::app::test;

namespace {

// Looks up the radio button whose object name ends in n. In the data rows, 1 and 2 choose price or
// sold out, and 3, 4 and 5 choose used, palette or picked colours.
QRadioButton* Radio(WindowFixture& w, int n) {
  return w.Find<QRadioButton>(QStringLiteral("RadioButton%1").arg(n));
}

// The StaticText5 label shows the source format of the loaded picture. The tests compare it with
// labels such as the 4bpp, 8bpp, 24bpp and RLE names.
QString FormatText(WindowFixture& w) { return w.Find<StaticText>(QStringLiteral("StaticText5"))->text(); }

// Returns the picture held by the OpenImage box. A null result means nothing is shown, so
// QVERIFY(Shown(w)) checks that some picture stays on screen.
const TVxDIB* Shown(WindowFixture& w) { return w.Find<PictureBox>(QStringLiteral("OpenImage"))->Picture(); }

// The same bit count, colour table and pixels.
bool SamePicture(const TVxDIB& a, const TVxDIB& b) {
  // Comparing the headers first keeps the loops below from reading past the smaller picture. For
  // example, a 74-wide and a 75-wide picture return false here before any pixel is read.
  if (a.GetBitCount() != b.GetBitCount() || a.ColorCount() != b.ColorCount() ||
      a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
    return false;
  // The colour tables are compared entry by entry. Two pictures with equal pixel indices but one
  // changed palette entry still differ.
  for (int i = 0; i < a.ColorCount(); ++i)
    if (a.GetColors(i) != b.GetColors(i)) return false;
  // Indices are compared, not colours. This is what lets the PNG and GIF tests prove that palette
  // order and indices survive the reader.
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x)
      if (a.GetPixels(x, y) != b.GetPixels(x, y)) return false;
  return true;
}

// Reads whether the named window action is enabled. Action names are plain ASCII, so Latin-1
// conversion leaves them as written.
bool Enabled(WindowFixture& w, const char* action) { return w.Action(QString::fromLatin1(action))->isEnabled(); }

// As a drag from the shell arrives: entering picks the drop target, then the drop. The source
// offers a copy and a move and proposes the move; the window must answer with a copy.
void Drop(WindowFixture& w, const QStringList& paths) {
  // The events hold a pointer to this stack object, so it must outlive both sendEvent calls below.
  QMimeData mime;
  QList<QUrl> urls;
  // Each path becomes one file URL, so dropping two paths carries two URLs. The window's answer to
  // that count is checked in dropOneFileTwoFilesAndOtherNames.
  for (const auto& p : paths) urls << QUrl::fromLocalFile(p);
  mime.setUrls(urls);
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(QPoint(50, 50), offered, &mime, Qt::LeftButton, Qt::NoModifier);
  // Proposing the move gives the check below its meaning. If the window left the proposed action
  // as it was, dropAction would still read MoveAction and the comparison would fail.
  enter.setDropAction(Qt::MoveAction);
  // sendEvent delivers the event at once, so acceptance and the chosen action can be read on the
  // next line.
  QApplication::sendEvent(w.Form1.get(), &enter);
  // A failing check here returns from Drop only. The test is marked failed, but the caller's later
  // checks still run.
  QVERIFY(enter.isAccepted());
  QCOMPARE(enter.dropAction(), Qt::CopyAction);
  // The drop repeats the same offer and proposal. The window loads the file only on this second
  // event.
  QDropEvent drop(QPointF(50, 50), offered, &mime, Qt::LeftButton, Qt::NoModifier);
  drop.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(w.Form1.get(), &drop);
  QVERIFY(drop.isAccepted());
  QCOMPARE(drop.dropAction(), Qt::CopyAction);
}

}  // namespace

// Each private slot is run by QtTest as one test, and each _data slot feeds rows to the slot of
// the same name. Every test builds its own WindowFixture. The system clipboard is shared by the
// whole process, and the Copy and Paste tests set it.
class ImageCommandsTest : public QObject {
  Q_OBJECT
private slots:
  void openShowsSourceFormatSwatchesAndIndices_data();
  void openShowsSourceFormatSwatchesAndIndices();
  void cancelledOpenChangesNothing();
  void openTakesPngAndGifCardsAsTheirBmpTwins_data();
  void openTakesPngAndGifCardsAsTheirBmpTwins();
  void trueColorCardIsReducedBeforeScansAndSavedAsEightBit();
  void fourBitCardEnablesAnyColorModeUntilAnEightBitOne();
  void wrongSizeCardIsRefusedAndKeepsThePreviousFormatText();
  void unreadableFileIsReportedByTheErrorDisplay();
  void rleCardIsStampedAndSavedEncoded();
  void brokenCardChangesNothing();
  void drawStampsWithTheChosenModeAndKind_data();
  void drawStampsWithTheChosenModeAndKind();
  void drawPriceDigitsFromTheSpinBoxText();
  void failedDrawLeavesEverythingAsItWas();
  void undoMeansUndoneForSaveToo();
  void saveAddsTheExtensionAndAsksBeforeOverwriting();
  void saveToAnUnwritablePathIsReported();
  void copyAndPasteGoThroughTheSystemClipboard();
  void pasteTakesAPictureAnotherProgramPutThere();
  void pasteWithoutAPictureSaysSo();
  void pasteReadsPngBytesAsAPngFileIsRead();
  void dropOneFileTwoFilesAndOtherNames_data();
  void dropOneFileTwoFilesAndOtherNames();
  void maskButtonsCheckTheSizeOfTheChosenFile();
  void openDialogComesUpWithTheFileChosenLast();
  void nextCardKeepsThePriceSelectedForTyping();
};

// Each row pairs the bit depth of a generated card with the format label the window must show for
// it.
void ImageCommandsTest::openShowsSourceFormatSwatchesAndIndices_data() {
  QTest::addColumn<int>("bitCount");
  QTest::addColumn<QString>("format");
  QTest::newRow("8-bit") << 8 << QStringLiteral("非圧縮8bpp");
  QTest::newRow("4-bit") << 4 << QStringLiteral("非圧縮4bpp");
}

void ImageCommandsTest::openShowsSourceFormatSwatchesAndIndices() {
  QFETCH(int, bitCount);
  QFETCH(QString, format);
  WindowFixture w;
  // Write stores the bytes in the fixture's folder and returns the full path. The Info line must
  // then show exactly this path.
  const QString card = w.Write(QStringLiteral("card.bmp"), CardBmp(bitCount));
  w.OpenCard(card);
  QCOMPARE(w.Errors(), QString());
  QCOMPARE(w.Info(), card);
  QCOMPARE(FormatText(w), format);
  // The status line names the used high and low indices that the card builders put into the
  // picture.
  QCOMPARE(w.Status(), QStringLiteral("ih:%1 il:%2").arg(kUsedHigh).arg(kUsedLow));
  // 74 is the card width; the wrong-size test shows that a card must be 74 x 94.
  QVERIFY(Shown(w) && Shown(w)->GetWidth() == 74);
  for (const char* name : {"Save", "Copy", "Draw"}) QVERIFY2(Enabled(w, name), name);
  // Opening a card alone gives nothing to undo. Undo becomes enabled only after a Draw.
  QVERIFY(!Enabled(w, "Undo"));
  const auto& c = w.Form1->Composer();
  QCOMPARE(int(c.PaletteIndexHigh()), kPaletteHigh);
  QCOMPARE(int(c.PaletteIndexLow()), kPaletteLow);
  // The swatches: used pair, palette pair, picked pair (= used pair).
  const QColor expected[6] = {QColor(250, 250, 0), QColor(20, 20, 120), Qt::white,
                              Qt::black,           QColor(250, 250, 0), QColor(20, 20, 120)};
  // Panels 2 to 7 hold the six swatches in the order above. Panels 6 and 7 repeat the used pair
  // because the picked pair starts out equal to it.
  for (int i = 0; i < 6; ++i)
    QCOMPARE(w.Find<ColorPanel>(QStringLiteral("Panel%1").arg(i + 2))->Color(), expected[i]);
}

void ImageCommandsTest::cancelledOpenChangesNothing() {
  WindowFixture w;
  // The fake Open dialog answers from this queue, so the next Open returns kCancel and no file is
  // read.
  w.Dialogs.OpenAnswers << kCancel;
  w.Trigger(QStringLiteral("Open"));
  // The Info line still shows the text of a window with no picture.
  QCOMPARE(w.Info(), QStringLiteral("画像がありません"));
  // value(0) gives an empty string if no dialog was recorded. An Open that showed no dialog then
  // fails this comparison instead of aborting the test.
  QCOMPARE(w.Dialogs.Filters.value(0), QStringLiteral("画像ファイル (*.bmp *.png *.gif)"));
  // Cancelling is not an error, so no error box may appear.
  QVERIFY(w.Dialogs.Errors.empty());
}

// The file name decides which builder writes the file. The bit count is the depth of the BMP twin
// the file is made from.
void ImageCommandsTest::openTakesPngAndGifCardsAsTheirBmpTwins_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("bitCount");
  QTest::addColumn<QString>("format");
  QTest::newRow("PNG") << QStringLiteral("card.png") << 8 << QStringLiteral("PNG 8bpp");
  QTest::newRow("GIF") << QStringLiteral("card.gif") << 4 << QStringLiteral("GIF 4bpp");
}

void ImageCommandsTest::openTakesPngAndGifCardsAsTheirBmpTwins() {
  QFETCH(QString, name);
  QFETCH(int, bitCount);
  QFETCH(QString, format);
  WindowFixture w;
  TVxDIB twin;
  // The twin is loaded from the BMP bytes, and the PNG or GIF spec is taken from it. The file and
  // the twin therefore share palette and indices.
  korvel::test::LoadBytes(twin, CardBmp(bitCount));
  // Only the GIF row ends in ".gif", so that row gets a GIF file and the other row gets a PNG.
  const bool gif = name.endsWith(QStringLiteral(".gif"));
  const Bytes file = gif ? korvel::test::BuildGif(korvel::test::GifSpecOf(twin))
                         : korvel::test::BuildPng(korvel::test::PngSpecOf(twin));
  const QString path = w.Write(name, file);
  w.OpenCard(path);
  QCOMPARE(w.Errors(), QString());
  QCOMPARE(w.Info(), path);
  QCOMPARE(FormatText(w), format);
  QCOMPARE(w.Status(), QStringLiteral("ih:%1 il:%2").arg(kUsedHigh).arg(kUsedLow));
  // The check is made on the composer's original, not on the shown picture. This proves that the
  // reader itself returns the indexed picture unchanged.
  QVERIFY(SamePicture(w.Form1->Composer().OriginalDIB(), twin));
  for (const char* action : {"Save", "Copy", "Draw"}) QVERIFY2(Enabled(w, action), action);
}

void ImageCommandsTest::trueColorCardIsReducedBeforeScansAndSavedAsEightBit() {
  WindowFixture w;
  // Card24Bmp is a true-colour card that has no palette to scan.
  w.OpenCard(w.Write(QStringLiteral("card24.bmp"), Card24Bmp()));
  QCOMPARE(w.Errors(), QString());
  QCOMPARE(FormatText(w), QStringLiteral("非圧縮24bpp"));
  QCOMPARE(Shown(w)->GetBitCount(), 8);  // shown as it is stamped and saved
  const auto& c = w.Form1->Composer();
  // The composer's original is already 8-bit, so the used-colour scan runs on the reduced palette.
  QCOMPARE(c.OriginalDIB().GetBitCount(), 8);
  // The colour value is stored with red in the low byte. 0x00FAFA is red 250, green 250, blue 0,
  // the yellow swatch; 0x781414 below is red 20, green 20, blue 120.
  QCOMPARE(c.OriginalDIB().GetColors(c.UsedIndexHigh()), TColor(0x00FAFA));
  QCOMPARE(c.OriginalDIB().GetColors(c.UsedIndexLow()), TColor(0x781414));
  // The fake Save dialog returns this path for the next Save.
  w.Dialogs.SaveAnswers << w.Path(QStringLiteral("out.bmp"));
  w.Trigger(QStringLiteral("Save"));
  TVxDIB saved;
  saved.LoadFromFile(w.Path(QStringLiteral("out.bmp")).toStdString());
  // The file on disk is the reduced 8-bit picture, not the 24-bit source.
  QCOMPARE(saved.GetBitCount(), 8);
}

void ImageCommandsTest::fourBitCardEnablesAnyColorModeUntilAnEightBitOne() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card4.bmp"), CardBmp(4)));
  // On a 4-bit card the picked-colours button is available.
  QVERIFY(Radio(w, 5)->isEnabled());
  // The palette window now shows the card's sixteen colours.
  QCOMPARE(w.Form2->Panel(1)->Color(), QColor(128, 128, 128));
  // Panels 1, 6 and 16 are the first, sixth and last of the sixteen palette swatches.
  QCOMPARE(w.Form2->Panel(6)->Color(), QColor(250, 250, 0));
  QCOMPARE(w.Form2->Panel(16)->Color(), QColor(0, 0, 130));
  // Picked mode is chosen before the 8-bit card is opened. This checks that the choice is moved
  // off a button that then becomes disabled.
  Radio(w, 5)->setChecked(true);
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), CardBmp(8)));
  QVERIFY(!Radio(w, 5)->isEnabled());
  // When button 5 is disabled, the mode falls back to button 3, the used colours.
  QVERIFY(Radio(w, 3)->isChecked());
}

void ImageCommandsTest::wrongSizeCardIsRefusedAndKeepsThePreviousFormatText() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card4.bmp"), CardBmp(4)));
  w.Dialogs.SaveAnswers << w.Path(QStringLiteral("x.bmp"));
  w.Trigger(QStringLiteral("Draw"));
  // Undo is enabled before the refused open. This lets the checks below prove that the refusal
  // does not reset it.
  QVERIFY(Enabled(w, "Undo"));
  // The used high index is taken before the refused open so it can be compared afterwards.
  const auto before = w.Form1->Composer().UsedIndexHigh();
  // The card is one column too wide and has the right height. This tests the width check alone.
  const QString wide = w.Write(QStringLiteral("wide.bmp"), CardBmp(8, 75, 94));
  w.OpenCard(wide);
  // The error box says the size and names the file; the stamped card stays as it was.
  QCOMPARE(w.Errors(), QStringLiteral("画像の大きさが 75 x 94 です。カードは 74 x 94 です。\n") + wide);
  QCOMPARE(w.Info(), w.Path(QStringLiteral("card4.bmp")));
  QVERIFY(Shown(w));
  for (const char* name : {"Save", "Copy", "Draw", "Undo"}) QVERIFY2(Enabled(w, name), name);
  QCOMPARE(FormatText(w), QStringLiteral("非圧縮4bpp"));
  // The picked-colours button keeps the state set by the 4-bit card, so the refused 8-bit file
  // changed no mode controls.
  QVERIFY(Radio(w, 5)->isEnabled());
  QCOMPARE(w.Form1->Composer().UsedIndexHigh(), before);
}

void ImageCommandsTest::unreadableFileIsReportedByTheErrorDisplay() {
  WindowFixture w;
  const QString card = w.Write(QStringLiteral("card.bmp"), CardBmp(8));
  w.OpenCard(card);
  const QString missing = w.Path(QStringLiteral("nothing.bmp"));
  w.OpenCard(missing);
  // The fake dialog records every error box. Exactly one has appeared so far, the one for the
  // missing file.
  QCOMPARE(w.Dialogs.Errors.size(), std::size_t{1});
  QCOMPARE(w.Dialogs.Errors[0].Title, QStringLiteral("Korvel"));
  // What failed, the file, and the library's text as the detail.
  QVERIFY2(w.Errors().startsWith(QStringLiteral("カード画像を読み込めません。ファイルまたはフォルダが見つかりません。\n%1\n詳細: Cannot open file \"%1\".").arg(missing)), qPrintable(w.Errors()));
  // The whole message must end in a full stop, whatever text the library supplies before it.
  QVERIFY(w.Errors().endsWith(u'.'));
  // The earlier picture and everything shown stay.
  QCOMPARE(w.Info(), card);
  QVERIFY(Shown(w));
  QVERIFY(Enabled(w, "Draw"));
  QCOMPARE(w.Form1->Composer().OriginalDIB().GetWidth(), 74);

  // A file that is not a BMP shows the library's own message.
  w.OpenCard(w.Write(QStringLiteral("text.bmp"), Bytes{'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!'}));
  QCOMPARE(w.Dialogs.Errors.size(), std::size_t{2});
  // Only the detail's prefix is fixed, so the check uses contains rather than equality.
  QVERIFY2(w.Dialogs.Errors[1].Text.contains(QStringLiteral("\n詳細: TVxInternalDIB.")),
           qPrintable(w.Dialogs.Errors[1].Text));
  QCOMPARE(w.Info(), card);

  // A header of no known pixel format loads, but its format cannot be named: it never reaches the
  // screen. (")" sorts before ".": no full stop is added.)
  Bytes rle4Header8 = CardBmp(8);
  rle4Header8[30] = 2;  // 8 bits per pixel, run-length encoded as 4-bit data
  const QString odd = w.Write(QStringLiteral("odd.bmp"), rle4Header8);
  w.OpenCard(odd);
  QCOMPARE(w.Dialogs.Errors.size(), std::size_t{3});
  // This comparison is exact, so any added full stop would fail it.
  QCOMPARE(w.Dialogs.Errors[2].Text, QStringLiteral("カード画像を読み込めません。\n%1\n詳細: TVxInternalDIB.GetPixelFormat: Invalid DIB(8Bit)").arg(odd));
  QCOMPARE(w.Info(), card);
}

void ImageCommandsTest::rleCardIsStampedAndSavedEncoded() {
  WindowFixture w;
  // An earlier 4-bit card enables picked mode. The check below then shows that the RLE card
  // switches it off again.
  w.OpenCard(w.Write(QStringLiteral("card4.bmp"), CardBmp(4)));  // an earlier card
  w.OpenCard(w.Write(QStringLiteral("rle.bmp"), CardRle8Bmp()));
  QCOMPARE(w.Errors(), QString());
  QCOMPARE(FormatText(w), QStringLiteral("RLE圧縮8bpp"));
  // An RLE 8-bit card disables picked mode just as a plain 8-bit card does.
  QVERIFY(!Radio(w, 5)->isEnabled());
  // Entry 3 (200, 50, 50) on every pixel, the background among them: it pairs with the entry
  // that stands out most against it, white, and is the dark side.
  QCOMPARE(w.Status(), QStringLiteral("ih:2 il:3"));
  w.Trigger(QStringLiteral("Draw"));
  QCOMPARE(w.Errors(), QString());
  // Pixel (5, 80) lies in the green band of the tag mask, so it takes the high index, 2.
  QCOMPARE(Shown(w)->GetPixels(5, 80), 2);
  const QString saved = w.Path(QStringLiteral("stamped.bmp"));
  w.Dialogs.SaveAnswers << saved;
  w.Trigger(QStringLiteral("Save"));
  TVxDIB back;
  back.LoadFromFile(saved.toStdString());
  // The saved file keeps the RLE encoding of its source.
  QCOMPARE(back.GetPixelFormat(), vxPf8BitRLE);
  // The picture is converted to plain 8-bit so the pixel is read from decoded data.
  back.SetPixelFormat(vxPf8Bit);
  QCOMPARE(back.GetPixels(5, 80), 2);
}

void ImageCommandsTest::brokenCardChangesNothing() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), CardBmp(8)));
  // A Draw first makes the earlier card stamped, so the checks below can tell whether the stamped
  // state survives.
  w.Trigger(QStringLiteral("Draw"));
  // A run that passes the end of its row: the file loads and is shown, but cannot be decoded.
  Bytes broken = CardRle8Bmp();
  broken[broken.size() - 6] = 200;
  const QString path = w.Write(QStringLiteral("broken.bmp"), broken);
  w.OpenCard(path);
  // The detail names the RLE decoder's complaint, so the failure came from decoding, not from
  // reading the file.
  QVERIFY2(w.Errors().startsWith(QStringLiteral("カード画像を読み込めません。\n%1\n詳細: Convert8BitRLETo8BitRGB: Bad RLE Data").arg(path)), qPrintable(w.Errors()));
  // The earlier card, stamped, stays on screen and is what the commands act on.
  QCOMPARE(w.Info(), w.Path(QStringLiteral("card8.bmp")));
  // The shown picture is still the stamped earlier card: its tag pixel holds the used high index.
  QCOMPARE(Shown(w)->GetPixels(5, 80), kUsedHigh);
  for (const char* name : {"Save", "Copy", "Draw", "Undo"}) QVERIFY2(Enabled(w, name), name);
  // The composer's source is still the earlier file. Save and the other commands act on that card.
  QCOMPARE(w.Form1->Composer().SourceName(), w.Path(QStringLiteral("card8.bmp")).toStdString());
}

// Each row gives the mode button, the stamp kind and the indices the stamp must use. Picked
// colours expect the used pair because that pair is what picked mode starts with.
void ImageCommandsTest::drawStampsWithTheChosenModeAndKind_data() {
  QTest::addColumn<int>("modeButton");
  QTest::addColumn<bool>("soldOut");
  QTest::addColumn<int>("high");
  QTest::addColumn<int>("low");
  QTest::newRow("used colours, price") << 3 << false << kUsedHigh << kUsedLow;
  QTest::newRow("palette colours, price") << 4 << false << kPaletteHigh << kPaletteLow;
  QTest::newRow("picked colours, price") << 5 << false << kUsedHigh << kUsedLow;
  QTest::newRow("used colours, sold out") << 3 << true << kUsedHigh << kUsedLow;
  QTest::newRow("palette colours, sold out") << 4 << true << kPaletteHigh << kPaletteLow;
}

void ImageCommandsTest::drawStampsWithTheChosenModeAndKind() {
  QFETCH(int, modeButton);
  QFETCH(bool, soldOut);
  QFETCH(int, high);
  QFETCH(int, low);
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card4.bmp"), CardBmp(4)));
  Radio(w, modeButton)->setChecked(true);
  // Button 2 stamps the sold-out mask and button 1 stamps the price tag.
  Radio(w, soldOut ? 2 : 1)->setChecked(true);
  w.Trigger(QStringLiteral("Draw"));
  QCOMPARE(w.Errors(), QString());
  QCOMPARE(w.Status(), QStringLiteral("ih:%1 il:%2").arg(high).arg(low));
  QVERIFY(Enabled(w, "Undo"));
  // ResultDIB is the stamped copy; the original is kept apart from it.
  const TVxDIB& result = w.Form1->Composer().ResultDIB();
  if (soldOut) {
    QCOMPARE(result.GetPixels(5, 45), low);   // red band of the sold-out mask
    QCOMPARE(result.GetPixels(5, 80), 0);     // no tag, no digits
  } else {
    QCOMPARE(result.GetPixels(5, 80), high);  // green band of the tag mask
    QCOMPARE(result.GetPixels(0, 76), low);   // its red pixel
    // Price 0 is a single digit in the units cell, columns 51 onward. Its red pixel falls in the
    // cell's second column, which is column 52.
    QCOMPARE(result.GetPixels(52, 78), low);  // the single digit 0 (price 0)
    QCOMPARE(result.GetPixels(40, 78), high);
  }
  // Stamping writes only to the result, so the original pixel is still 0.
  QCOMPARE(w.Form1->Composer().OriginalDIB().GetPixels(5, 80), 0);  // original unstamped
  // The box shows the result, so the shown pixel matches the stamp's band.
  QCOMPARE(Shown(w)->GetPixels(5, soldOut ? 45 : 80), soldOut ? low : high);
}

void ImageCommandsTest::drawPriceDigitsFromTheSpinBoxText() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), CardBmp(8)));
  // The spin box's inner line edit takes raw text, including text that is not a number.
  auto* edit = w.Find<PriceSpinEdit>(QStringLiteral("SpinEdit1"))->findChild<QLineEdit*>();
  const TVxDIB& result = w.Form1->Composer().ResultDIB();
  // Units start at column 51, each further digit 12 pixels to the left; a digit's glyph has its
  // red pixel in the cell's second column on row 78.
  auto digitAt = [&](int cell) { return result.GetPixels(51 - 12 * cell + 1, 78) == kUsedLow; };
  edit->setText(QStringLiteral("100"));
  w.Trigger(QStringLiteral("Draw"));
  QVERIFY(digitAt(0) && digitAt(1) && digitAt(2));
  // "100" fills the units, tens and hundreds cells and leaves cells 3 and 4 empty.
  QVERIFY(!digitAt(3) && !digitAt(4));
  QCOMPARE(w.Errors(), QString());
  // Text that is no price stamps nothing and says so; the 100 stays.
  edit->setText(QStringLiteral("1.5"));
  w.Trigger(QStringLiteral("Draw"));
  // The refusal names the allowed range, 0 to 99999, and asks for whole numbers.
  QCOMPARE(w.Errors(), QStringLiteral("金額は 0 から 99999 までの整数で入力してください。"));
  QVERIFY(digitAt(0) && digitAt(1) && digitAt(2));
  edit->setText(QStringLiteral("1,280"));  // as a spreadsheet writes it
  w.Trigger(QStringLiteral("Draw"));
  // "1,280" is read as 1280: four digits in cells 0 to 3 and none in cell 4.
  QVERIFY(digitAt(0) && digitAt(3) && !digitAt(4));
}

void ImageCommandsTest::failedDrawLeavesEverythingAsItWas() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), CardBmp(8)));
  auto* edit = w.Find<PriceSpinEdit>(QStringLiteral("SpinEdit1"))->findChild<QLineEdit*>();
  edit->setText(QStringLiteral("1280"));
  w.Trigger(QStringLiteral("Draw"));
  // A Draw followed by Undo makes the baseline. The result bytes and status are captured after
  // Undo.
  w.Trigger(QStringLiteral("Undo"));
  const Bytes result = korvel::test::SaveBytes(w.Form1->Composer().ResultDIB());
  const QString status = w.Status();

  // The font goes missing: the tag is read first, but nothing is stamped.
  QFile::remove(w.Path(QStringLiteral("font00.bmp")));
  edit->setText(QStringLiteral("7"));
  // Palette mode changes the status indices. A failed Draw that still applied the mode would
  // therefore show up in the status check.
  Radio(w, 4)->setChecked(true);
  w.Trigger(QStringLiteral("Draw"));
  QVERIFY2(w.Errors().startsWith(QStringLiteral("フォント画像ファイルを読み込めません。")), qPrintable(w.Errors()));
  QVERIFY(w.Errors().contains(w.Path(QStringLiteral("font00.bmp"))));
  // The result is byte-for-byte the same as before the failed Draw.
  QCOMPARE(korvel::test::SaveBytes(w.Form1->Composer().ResultDIB()), result);
  QCOMPARE(w.Status(), status);
  // The failed Draw recorded no new step, so Undo stays disabled after the earlier Undo.
  QVERIFY(!Enabled(w, "Undo"));
  QCOMPARE(Shown(w)->GetPixels(5, 80), 0);  // the box still shows the loaded card

  // Save writes the unstamped card the window shows after Undo.
  const QString saved = w.Path(QStringLiteral("saved.bmp"));
  w.Dialogs.SaveAnswers << saved;
  w.Trigger(QStringLiteral("Save"));
  TVxDIB back;
  back.LoadFromFile(saved.toStdString());
  // The saved file is byte-identical to the undone result, which shows that Save writes what Undo
  // left.
  QCOMPARE(korvel::test::SaveBytes(back), result);
}

void ImageCommandsTest::undoMeansUndoneForSaveToo() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), CardBmp(8)));
  w.Trigger(QStringLiteral("Draw"));
  // Ctrl+Z means Undo also while the price box has the focus.
  w.Form1->show();
  QVERIFY(QTest::qWaitForWindowActive(w.Form1.get()));
  auto* edit = w.Find<PriceSpinEdit>(QStringLiteral("SpinEdit1"))->findChild<QLineEdit*>();
  edit->setFocus();
  // The key click goes to the line edit itself, which has focus.
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
  QVERIFY(!Enabled(w, "Undo"));
  QCOMPARE(Shown(w)->GetPixels(5, 80), 0);
  w.Dialogs.SaveAnswers << w.Path(QStringLiteral("stamped.bmp"));
  w.Trigger(QStringLiteral("Save"));
  TVxDIB saved;
  saved.LoadFromFile(w.Path(QStringLiteral("stamped.bmp")).toStdString());
  // The file is named stamped, but it holds the undone, unstamped picture.
  QCOMPARE(saved.GetPixels(5, 80), 0);

  // A new picture after a Draw leaves Undo enabled.
  w.Trigger(QStringLiteral("Draw"));
  w.OpenCard(w.Path(QStringLiteral("card8.bmp")));
  QVERIFY(Enabled(w, "Undo"));
}

void ImageCommandsTest::saveAddsTheExtensionAndAsksBeforeOverwriting() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), CardBmp(8)));
  // The answer has no extension, so Save writes result.bmp.
  w.Dialogs.SaveAnswers << w.Path(QStringLiteral("result"));
  w.Trigger(QStringLiteral("Save"));
  QVERIFY(QFile::exists(w.Path(QStringLiteral("result.bmp"))));
  // The file did not exist yet, so no overwrite question was asked.
  QVERIFY(w.Dialogs.Confirms.empty());

  w.Trigger(QStringLiteral("Draw"));
  w.Dialogs.SaveAnswers << w.Path(QStringLiteral("result.bmp"));
  // The fake confirm box answers No to the overwrite question.
  w.Dialogs.ConfirmAnswers.push_back(false);
  w.Trigger(QStringLiteral("Save"));
  QCOMPARE(w.Dialogs.Confirms.size(), std::size_t{1});
  QVERIFY(w.Dialogs.Confirms[0].Text.contains(w.Path(QStringLiteral("result.bmp"))));
  TVxDIB kept;
  kept.LoadFromFile(w.Path(QStringLiteral("result.bmp")).toStdString());
  // The pixel is still 0 from the first, unstamped save.
  QCOMPARE(kept.GetPixels(5, 80), 0);  // not overwritten

  w.Dialogs.SaveAnswers << w.Path(QStringLiteral("result.bmp"));
  // This time the confirm answers Yes, so the stamped picture replaces the file.
  w.Dialogs.ConfirmAnswers.push_back(true);
  w.Trigger(QStringLiteral("Save"));
  kept.LoadFromFile(w.Path(QStringLiteral("result.bmp")).toStdString());
  QCOMPARE(kept.GetPixels(5, 80), kUsedHigh);
  QVERIFY(w.Dialogs.Unexpected.isEmpty());
}

void ImageCommandsTest::saveToAnUnwritablePathIsReported() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), CardBmp(8)));
  // The folders in this path do not exist, so the file cannot be created.
  w.Dialogs.SaveAnswers << w.Path(QStringLiteral("no/such/folder/out.bmp"));
  w.Trigger(QStringLiteral("Save"));
  QVERIFY2(w.Errors().startsWith(QStringLiteral("カード画像を保存できません。")), qPrintable(w.Errors()));
  QVERIFY(w.Errors().contains(QStringLiteral("\n詳細: Cannot create file")));
  // Save stays enabled after the failure because the picture is still loaded.
  QVERIFY(Enabled(w, "Save"));
}

void ImageCommandsTest::copyAndPasteGoThroughTheSystemClipboard() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), CardBmp(8)));
  w.Trigger(QStringLiteral("Draw"));
  w.Trigger(QStringLiteral("Copy"));
  QCOMPARE(w.Errors(), QString());
  // The system clipboard is read directly, as another program would read it.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  QVERIFY(mime->hasFormat(QStringLiteral("image/bmp")));
  // What another program gets is the stamped picture as a BMP file.
  const QByteArray file = mime->data(QStringLiteral("image/bmp"));
  TVxDIB copied;
  // The image/bmp data is a whole BMP file and loads like one.
  korvel::test::LoadBytes(copied, Bytes(file.begin(), file.end()));
  QCOMPARE(copied.GetPixels(5, 80), kUsedHigh);
  // The same copy is also offered as an image, for programs that read only images.
  QVERIFY(mime->hasImage());

  w.Trigger(QStringLiteral("Paste"));
  QCOMPARE(w.Errors(), QString());
  // A pasted picture has no file, so Info shows the clipboard source text instead.
  QCOMPARE(w.Info(), QStringLiteral("クリップボードからの画像"));
  QCOMPARE(FormatText(w), QStringLiteral("非圧縮8bpp"));
  QCOMPARE(w.Form1->Composer().OriginalDIB().GetPixels(5, 80), kUsedHigh);
  QCOMPARE(korvel::LiveMemory().globalBlocks, 0L);  // every clipboard block was released
}

void ImageCommandsTest::pasteTakesAPictureAnotherProgramPutThere() {
  WindowFixture w;
  // A card-size true-colour picture: a grey background with one yellow and one dark-blue pixel.
  QImage image(74, 94, QImage::Format_RGB32);
  image.fill(QColor(128, 128, 128));
  image.setPixel(30, 30, qRgb(250, 250, 0));
  image.setPixel(20, 20, qRgb(20, 20, 120));
  // setImage places the picture as another program would, with no BMP bytes from this window.
  QGuiApplication::clipboard()->setImage(image);
  w.Trigger(QStringLiteral("Paste"));
  QCOMPARE(w.Errors(), QString());
  QCOMPARE(FormatText(w), QStringLiteral("非圧縮24bpp"));
  const auto& c = w.Form1->Composer();
  // After reduction, the used pair found is the same two colours as in the 24-bit card test.
  QCOMPARE(c.OriginalDIB().GetColors(c.UsedIndexHigh()), TColor(0x00FAFA));
  QCOMPARE(c.OriginalDIB().GetColors(c.UsedIndexLow()), TColor(0x781414));
}

void ImageCommandsTest::pasteWithoutAPictureSaysSo() {
  WindowFixture w;
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), CardBmp(8)));
  // Text only: the clipboard holds no picture at all.
  QGuiApplication::clipboard()->setText(QStringLiteral("just text"));
  w.Trigger(QStringLiteral("Paste"));
  QCOMPARE(w.Errors(), QStringLiteral("クリップボードに画像がありません。"));
  // The card opened earlier stays shown after the refused paste.
  QVERIFY(Shown(w));
  QVERIFY(Enabled(w, "Draw"));

  // A metafile is a picture, but none the library can read.
  w.Dialogs.Errors.clear();
  // setMimeData gives the clipboard ownership of this object, so it is not deleted here.
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/x-emf"), QByteArray("EMF"));
  QGuiApplication::clipboard()->setMimeData(mime);
  w.Trigger(QStringLiteral("Paste"));
  QCOMPARE(w.Errors(), QStringLiteral("クリップボードの画像を読み込めません。\n詳細: TVxDIB.LoadFromClipboardFormat: Invalid Clipboard Format or No Data."));
  // The earlier card's path is still the Info line.
  QCOMPARE(w.Info(), w.Path(QStringLiteral("card8.bmp")));
  QVERIFY(Enabled(w, "Draw"));
}

void ImageCommandsTest::pasteReadsPngBytesAsAPngFileIsRead() {
  WindowFixture w;
  TVxDIB twin;
  korvel::test::LoadBytes(twin, CardBmp(8));
  const Bytes png = korvel::test::BuildPng(korvel::test::PngSpecOf(twin));
  auto* mime = new QMimeData;
  // The PNG bytes are copied into the mime data under image/png only.
  mime->setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())));
  QGuiApplication::clipboard()->setMimeData(mime);
  w.Trigger(QStringLiteral("Paste"));
  QCOMPARE(w.Errors(), QString());
  QCOMPARE(w.Info(), QStringLiteral("クリップボードからの画像"));
  // Palette and indices as in the PNG, not a 24-bit rendering of it.
  QCOMPARE(FormatText(w), QStringLiteral("非圧縮8bpp"));
  QVERIFY(SamePicture(w.Form1->Composer().OriginalDIB(), twin));
  // The scan on the pasted picture finds the same used pair as on the BMP card.
  QCOMPARE(w.Status(), QStringLiteral("ih:%1 il:%2").arg(kUsedHigh).arg(kUsedLow));

  // Cut-off PNG bytes are refused with the PNG reader's reason; the card stays.
  mime = new QMimeData;
  // Only the first 40 bytes are offered, so the PNG data stops partway.
  mime->setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(png.data()), 40));
  QGuiApplication::clipboard()->setMimeData(mime);
  w.Trigger(QStringLiteral("Paste"));
  // The PNG reader names the clipboard source in place of a file name.
  QCOMPARE(w.Errors(), QStringLiteral("クリップボードの画像を読み込めません。\n詳細: Cannot read PNG file \"クリップボードのPNG画像\": the file ends early."));
  // Info still shows the picture pasted earlier.
  QCOMPARE(w.Info(), QStringLiteral("クリップボードからの画像"));
  QVERIFY(Enabled(w, "Draw"));
  QCOMPARE(korvel::LiveMemory().globalBlocks, 0L);
}

void ImageCommandsTest::dropOneFileTwoFilesAndOtherNames_data() {
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<QString>("status");
  QTest::addColumn<QString>("error");  // "" for an accepted card; "*" stands for the first path
  // An accepted card replaces the count by its colour indices.
  QTest::newRow("one card") << QStringList{"card.bmp"} << "ih:5 il:4" << "";
  QTest::newRow("upper-case extension") << QStringList{"CARD.Bmp"} << "ih:5 il:4" << "";
  // The name lets PNG and GIF files in; the reader goes by the content (here a BMP).
  QTest::newRow("PNG name") << QStringList{"card.png"} << "ih:5 il:4" << "";
  QTest::newRow("upper-case GIF name") << QStringList{"CARD.GIF"} << "ih:5 il:4" << "";
  // Refused: the status line keeps the first card's indices.
  const QString notPicture = QString::fromUtf8(korvel::kNotPictureText) + QStringLiteral("。\n*");
  // The two-file refusal names no path.
  QTest::newRow("two files") << QStringList{"card.bmp", "other.bmp"} << "ih:5 il:4" << "読み込む画像は一つずつにしてください。";
  QTest::newRow("other extension") << QStringList{"card.bmp.txt"} << "ih:5 il:4" << notPicture;
  // The folder name has a dot and the file name has none. This row shows that the extension is
  // taken from the file name alone.
  QTest::newRow("no extension") << QStringList{"folder.d/card"} << "ih:5 il:4" << notPicture;
}

void ImageCommandsTest::dropOneFileTwoFilesAndOtherNames() {
  QFETCH(QStringList, names);
  QFETCH(QString, status);
  QFETCH(QString, error);
  WindowFixture w;
  // The first card is 8-bit and dropped cards are 4-bit, so the format label tells which picture
  // is loaded.
  const QString first = w.Write(QStringLiteral("first.bmp"), CardBmp(8));
  w.OpenCard(first);
  // The folder must exist before a name inside it can be written.
  QDir(w.Path(QString())).mkpath(QStringLiteral("folder.d"));
  QStringList paths;
  // Every name gets the bytes of a 4-bit BMP, whatever its extension.
  for (const auto& name : names) paths << w.Write(name, CardBmp(4));
  Drop(w, paths);
  // replace works on the copy made from error and puts the first path in for the star.
  QCOMPARE(w.Errors(), QString(error).replace(u'*', paths.first()));
  QCOMPARE(w.Status(), status);
  if (error.isEmpty()) {
    QCOMPARE(w.Info(), paths.first());
    QCOMPARE(FormatText(w), QStringLiteral("非圧縮4bpp"));
    QVERIFY(Enabled(w, "Draw"));
  } else {
    // On refusal the first card's path stays on the Info line.
    QCOMPARE(w.Info(), first);
    QVERIFY(Shown(w));
    QVERIFY(Enabled(w, "Draw"));
    QCOMPARE(FormatText(w), QStringLiteral("非圧縮8bpp"));
  }
}

void ImageCommandsTest::maskButtonsCheckTheSizeOfTheChosenFile() {
  WindowFixture w;
  // These labels show the paths of the tag mask, the font and the sold-out mask.
  auto* tagPath = w.Find<StaticText>(QStringLiteral("StaticText2"));
  auto* fontPath = w.Find<StaticText>(QStringLiteral("StaticText3"));
  auto* soPath = w.Find<StaticText>(QStringLiteral("StaticText4"));
  const QString goodMask = w.Write(QStringLiteral("mask2.bmp"), TagMaskBmp());
  const QString goodFont = w.Write(QStringLiteral("font2.bmp"), FontBmp());
  const QString wrongSize = w.Write(QStringLiteral("small.bmp"), CardBmp(8, 10, 10));

  // Two answers are queued: the wrong-size file is refused, and the next click takes the good
  // mask.
  w.Dialogs.OpenAnswers << wrongSize << goodMask;
  QTest::mouseClick(w.Find<QPushButton>(QStringLiteral("Button3")), Qt::LeftButton);
  QCOMPARE(tagPath->text(), w.Path(QStringLiteral("tag00.bmp")));  // refused without a word
  QTest::mouseClick(w.Find<QPushButton>(QStringLiteral("Button3")), Qt::LeftButton);
  QCOMPARE(tagPath->text(), goodMask);
  // The composer takes the chosen path too, not only the label.
  QCOMPARE(QString::fromStdString(w.Form1->Composer().TagImagePath()), goodMask);

  w.Dialogs.OpenAnswers << goodMask << goodFont;  // a card-size picture is no font
  QTest::mouseClick(w.Find<QPushButton>(QStringLiteral("Button4")), Qt::LeftButton);
  QCOMPARE(fontPath->text(), w.Path(QStringLiteral("font00.bmp")));
  QTest::mouseClick(w.Find<QPushButton>(QStringLiteral("Button4")), Qt::LeftButton);
  QCOMPARE(fontPath->text(), goodFont);

  // A missing file followed by a cancel.
  w.Dialogs.OpenAnswers << w.Path(QStringLiteral("missing.bmp")) << kCancel;
  QTest::mouseClick(w.Find<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
  // A file that cannot be read is reported, unlike a file of the wrong size.
  QVERIFY2(w.Errors().startsWith(QStringLiteral("完売札用画像ファイルを読み込めません。")), qPrintable(w.Errors()));
  QTest::mouseClick(w.Find<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
  // The cancel leaves the default sold-out mask path in place.
  QCOMPARE(soPath->text(), w.Path(QStringLiteral("so00.bmp")));
  // Only the missing file raised an error box. The size refusals and the cancel added none.
  QVERIFY(w.Dialogs.Errors.size() == 1);
}

void ImageCommandsTest::openDialogComesUpWithTheFileChosenLast() {
  WindowFixture w;
  const QString mask = w.Write(QStringLiteral("mask2.bmp"), TagMaskBmp());
  w.Dialogs.OpenAnswers << mask;
  QTest::mouseClick(w.Find<QPushButton>(QStringLiteral("Button5")), Qt::LeftButton);
  w.Dialogs.OpenAnswers << kCancel;
  w.Trigger(QStringLiteral("Open"));
  // The first dialog, from Button5, started empty. The Open dialog then starts at the mask chosen
  // there, so the last chosen file is shared across buttons.
  QCOMPARE(w.Dialogs.OpenInitials, (QStringList{QString(), mask}));
}

// Ctrl+N opens the folder's next card by name (card2 before card10), keeps the price and selects
// it, so that typing replaces it; at the last card the status line says so.
void ImageCommandsTest::nextCardKeepsThePriceSelectedForTyping() {
  WindowFixture w;
  w.Form1->show();
  // The window must be exposed for the key shortcut and the focus checks below.
  QVERIFY(QTest::qWaitForWindowExposed(w.Form1.get()));
  // A folder of their own: the masks beside the program are pictures too.
  QVERIFY(QDir().mkpath(w.Path(QStringLiteral("shop"))));
  // card10 is written before card2, so the order found cannot come from creation order.
  const QString card10 = w.Write(QStringLiteral("shop/card10.bmp"), CardBmp(8));
  const QString card2 = w.Write(QStringLiteral("shop/card2.bmp"), CardBmp(4));
  // With no card open there is no folder to step through.
  QVERIFY(!Enabled(w, "NextCard"));
  w.OpenCard(w.Write(QStringLiteral("shop/card1.bmp"), CardBmp(8)));
  QVERIFY(Enabled(w, "NextCard"));
  auto* spin = w.Find<PriceSpinEdit>(QStringLiteral("SpinEdit1"));
  auto* edit = spin->findChild<QLineEdit*>();
  spin->SetText("1280");
  // Focus is put elsewhere, so the focus check below shows that Ctrl+N moves it to the price box.
  w.Find<QPushButton>(QStringLiteral("Button3"))->setFocus();

  QTest::keyClick(w.Form1.get(), Qt::Key_N, Qt::ControlModifier);
  QCOMPARE(w.Errors(), QString());
  QCOMPARE(w.Info(), card2);
  QCOMPARE(edit->text(), QStringLiteral("1280"));
  // The whole price is selected, so the next keys replace it.
  QCOMPARE(edit->selectedText(), QStringLiteral("1280"));
  QVERIFY(spin->hasFocus());
  QTest::keyClicks(edit, QStringLiteral("500"));
  // The spin box reads back exactly the typed text.
  QCOMPARE(spin->Text(), std::string("500"));

  w.Trigger(QStringLiteral("NextCard"));
  QCOMPARE(w.Info(), card10);
  w.Trigger(QStringLiteral("NextCard"));
  // At the last card Info keeps the same path.
  QCOMPARE(w.Info(), card10);
  QCOMPARE(w.Status(), QStringLiteral("このフォルダの最後のカードです"));
  // Reaching the last card is reported on the status line and raises no error box.
  QCOMPARE(w.Errors(), QString());
}

// Creates the application object and runs every private slot. The class is declared in this .cpp,
// so the moc output must be included.
QTEST_MAIN(ImageCommandsTest)
#include "imagecommands_test.moc"
