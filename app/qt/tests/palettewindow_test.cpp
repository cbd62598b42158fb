// The palette window: its layout, and picking a colour from Panel6 and Panel7 of the main window.
#include <QPushButton>
#include <QtTest>

#include "app/qt/Controls.h"
#include "app/qt/tests/WindowFixture.h"

using namespace korvel::app;
using namespace korvel::app::test;

// Covers the palette window on its own and through Panel6 and Panel7 of the main window, using
// scripted answers to its modal loop.
class PaletteWindowTest : public QObject {
  Q_OBJECT
private slots:
  void layoutHasSixteenPanelsAndCancel();
  void panelsAndCancelEndTheModalLoopWithTheirNumber();
  void eachPanelPicksItsOwnIndex_data();
  void eachPanelPicksItsOwnIndex();
  void panelsShowTheAcceptedCardsColours();
  void opensAtTheMouseCursorEachTime();
  void nextCardReplacesThePickedPair();
};

void PaletteWindowTest::layoutHasSixteenPanelsAndCancel() {
  // A TForm2 is built on its own, without the main window, and stays hidden until it is shown.
  TForm2 form2;
  QCOMPARE(form2.windowTitle(), QStringLiteral("パレットウィンドウ"));
  // Wide enough for its caption; the panels and Cancel stand in the middle.
  QCOMPARE(form2.size(), QSize(229, 70));
  QCOMPARE(form2.minimumSize(), form2.maximumSize());
  QVERIFY(!form2.isVisible());
  for (int k = 1; k <= 16; ++k) {
    auto* panel = form2.findChild<ColorPanel*>(QStringLiteral("Panel%1").arg(k));
    QVERIFY(panel);
    // The panels form two rows of eight, 20 pixels apart from x = 37. For example, Panel10 gives
    // (10 - 1) % 8 = 1, so it sits at left 57 and top 25.
    const int left = 37 + 20 * ((k - 1) % 8);
    const int top = k <= 8 ? 5 : 25;
    QCOMPARE(panel->geometry(), QRect(left, top, 16, 16));
    // Before any card is opened, each panel shows the button colour from the form's palette.
    QCOMPARE(panel->Color(), form2.palette().color(QPalette::Button));  // the face colour
  }
  auto* cancel = form2.findChild<QPushButton*>(QStringLiteral("Button1"));
  // Cancel runs from 37 to 37 + 156 = 193. This matches the right edge of the eighth panel, 37 + 7
  // * 20 + 16 = 193.
  QCOMPARE(cancel->geometry(), QRect(37, 45, 156, 21));
  QCOMPARE(cancel->text(), QStringLiteral("キャンセル"));
}

void PaletteWindowTest::panelsAndCancelEndTheModalLoopWithTheirNumber() {
  TForm2 form2;
  ScriptedDialogs dialogs;
  // Each answer clicks one child. ShowModal then returns the number of the panel that was clicked,
  // while Button1 returns 17.
  for (const char* name : {"Panel1", "Panel9", "Panel16", "Button1"})
    dialogs.ModalAnswers.push_back(ClickChild(QString::fromLatin1(name)));
  QCOMPARE(dialogs.ShowModal(form2), 1);
  QCOMPARE(dialogs.ShowModal(form2), 9);
  QCOMPARE(dialogs.ShowModal(form2), 16);
  QCOMPARE(dialogs.ShowModal(form2), 17);
  // Closing it without a choice counts as Cancel.
  dialogs.ModalAnswers.push_back([](QDialog& d) {
    d.reject();
    return d.result();
  });
  QCOMPARE(dialogs.ShowModal(form2), 17);
}

// Each row gives the main window's swatch, the control clicked in the palette window, and the
// expected picked index. Panel6 sets the high index and Panel7 the low one, and PanelN gives index
// N - 1; for example, Panel16 gives 15.
void PaletteWindowTest::eachPanelPicksItsOwnIndex_data() {
  QTest::addColumn<QString>("swatch");
  QTest::addColumn<QString>("clicked");
  QTest::addColumn<int>("index");  // -1: nothing changes
  QTest::newRow("fifth panel for the high index") << "Panel6" << "Panel5" << 4;
  QTest::newRow("last panel for the low index") << "Panel7" << "Panel16" << 15;
  QTest::newRow("first panel for the low index") << "Panel7" << "Panel1" << 0;
  QTest::newRow("cancel") << "Panel7" << "Button1" << -1;
  // An empty clicked field means the palette window is closed through close() rather than by a
  // click.
  QTest::newRow("close box") << "Panel6" << "" << -1;
}

void PaletteWindowTest::eachPanelPicksItsOwnIndex() {
  QFETCH(QString, swatch);
  QFETCH(QString, clicked);
  QFETCH(int, index);
  WindowFixture w;
  // A 4-bit card is opened first so that the palette panels hold its colours.
  w.OpenCard(w.Write(QStringLiteral("card4.bmp"), CardBmp(4)));
  const bool high = swatch == QStringLiteral("Panel6");
  auto picked = [&] {
    const auto& c = w.Form1->Composer();
    return int(high ? c.PickedIndexHigh() : c.PickedIndexLow());
  };
  auto* panel = w.Find<ColorPanel>(swatch);
  const int before = picked();
  const QColor colorBefore = panel->Color();
  if (clicked.isEmpty())
    w.Dialogs.ModalAnswers.push_back([](QDialog& d) {
      d.close();
      return d.result();
    });
  else
    w.Dialogs.ModalAnswers.push_back(ClickChild(clicked));
  // Clicking the swatch opens the palette window modally, and the queued answer ends it.
  QTest::mouseClick(panel, Qt::LeftButton);
  QVERIFY(w.Dialogs.Unexpected.isEmpty());
  QCOMPARE(w.Errors(), QString());
  if (index < 0) {
    QCOMPARE(picked(), before);
    QCOMPARE(panel->Color(), colorBefore);
  } else {
    QCOMPARE(picked(), index);
    // The swatch takes the colour of palette panel index + 1, compared as rgb values.
    QCOMPARE(panel->Color().rgb(), w.Form2->Panel(index + 1)->Color().rgb());
  }
}

void PaletteWindowTest::panelsShowTheAcceptedCardsColours() {
  WindowFixture w;
  // Before any card no panel stands for a colour.
  for (int k = 1; k <= 16; ++k) QVERIFY(!w.Form2->Panel(k)->isEnabled());
  w.OpenCard(w.Write(QStringLiteral("card4.bmp"), CardBmp(4)));
  QCOMPARE(w.Form2->Panel(4)->Color(), QColor(200, 50, 50));
  // An 8-bit card with another first entry: the window shows its colours, and a click gives
  // the colour shown.
  Bytes card8 = CardBmp(8);
  // The colour table starts at byte 54, after the 14-byte file header and the 40-byte info header.
  // Each entry takes 4 bytes with blue first, so entry 3's blue byte lies at 54 + 12.
  card8[54 + 3 * 4 + 0] = 255;  // entry 3 becomes (200, 50, 255)
  w.OpenCard(w.Write(QStringLiteral("card8.bmp"), card8));
  QCOMPARE(w.Form2->Panel(4)->Color(), QColor(200, 50, 255));
  w.Dialogs.ModalAnswers.push_back(ClickChild(QStringLiteral("Panel4")));
  // Picking Panel4 through Panel6 sets the high index to 3, and the swatch then takes the 8-bit
  // card's colour.
  QTest::mouseClick(w.Find<ColorPanel>(QStringLiteral("Panel6")), Qt::LeftButton);
  QCOMPARE(int(w.Form1->Composer().PickedIndexHigh()), 3);
  QCOMPARE(w.Find<ColorPanel>(QStringLiteral("Panel6"))->Color(), QColor(200, 50, 255));

  // A card with a four-entry table: the other twelve panels cannot be picked.
  Bytes small = CardBmp(8);
  // Offset 46 lies 32 bytes into the info header, after the 14-byte file header.
  small[46] = 4;  // biClrUsed
  w.OpenCard(w.Write(QStringLiteral("small.bmp"), small));
  QCOMPARE(w.Errors(), QString());
  // With four table entries, only panels 1 to 4 stay enabled.
  for (int k = 1; k <= 16; ++k) QCOMPARE(w.Form2->Panel(k)->isEnabled(), k <= 4);
}

void PaletteWindowTest::opensAtTheMouseCursorEachTime() {
  WindowFixture w;
  auto* panel = w.Find<ColorPanel>(QStringLiteral("Panel6"));
  // Two different cursor points are used, so the recorded positions show that the window moves to
  // each one instead of keeping its first place.
  for (const QPoint at : {QPoint(40, 60), QPoint(500, 300)}) {
    w.Dialogs.Cursor = at;
    w.Dialogs.ModalAnswers.push_back(ClickChild(QStringLiteral("Button1")));
    QTest::mouseClick(panel, Qt::LeftButton);
  }
  QCOMPARE(w.Dialogs.ModalPositions, (std::vector<QPoint>{QPoint(40, 60), QPoint(500, 300)}));
}

void PaletteWindowTest::nextCardReplacesThePickedPair() {
  WindowFixture w;
  const QString card = w.Write(QStringLiteral("card4.bmp"), CardBmp(4));
  w.OpenCard(card);
  w.Dialogs.ModalAnswers.push_back(ClickChild(QStringLiteral("Panel10")));
  QTest::mouseClick(w.Find<ColorPanel>(QStringLiteral("Panel6")), Qt::LeftButton);
  QCOMPARE(int(w.Form1->Composer().PickedIndexHigh()), 9);
  w.OpenCard(card);
  // Opening a card again discards the picked pair and sets it back to kUsedHigh and kUsedLow.
  QCOMPARE(int(w.Form1->Composer().PickedIndexHigh()), kUsedHigh);
  QCOMPARE(int(w.Form1->Composer().PickedIndexLow()), kUsedLow);
}

QTEST_MAIN(PaletteWindowTest)
#include "palettewindow_test.moc"
