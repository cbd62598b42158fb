// The main window as it opens: caption, size, every control at its place with its text, the
// actions, menus and hints, the price box.
#include <QAction>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "app/qt/Controls.h"
#include "window/ErrorText.h"
#include "app/qt/HintTracker.h"
#include "app/qt/PictureBox.h"
#include "app/qt/PriceSpinEdit.h"
#include "app/qt/tests/WindowFixture.h"

using namespace korvel::app;
using namespace korvel::app::test;

// Qt Test runs each private slot as one test, and each slot ending in _data fills the rows for the
// slot of the same name without that suffix.
class MainWindowTest : public QObject {
  Q_OBJECT
private slots:
  void opensWithCaptionSizeAndPosition();
  void controlsSitAtTheirPlaces_data();
  void controlsSitAtTheirPlaces();
  void startStateHasNoPicture();
  void actionsCarryCaptionShortcutHintAndCategory_data();
  void actionsCarryCaptionShortcutHintAndCategory();
  void menusListTheirItems();
  void rightClickOpensThePopupMenu();
  void statusBarShowsTheLongHintOfTheControlUnderTheMouse();
  void menuHighlightShowsItsHint();
  void priceBoxStepsClampsAndClears();
  void toolImagesAreSixteenPixelIcons();
  void exitAndF9CloseTheWindow();
  void helpAndVersionShowTheirTexts();
};

// Takes the title and position before the window is shown, then the client area's size both before
// and after showing, so showing must not resize it. Equal minimum and maximum sizes mean the frame
// cannot be resized. QFontInfo reports the font that was actually matched, not the family that was
// requested.
void MainWindowTest::opensWithCaptionSizeAndPosition() {
  WindowFixture w;
  QCOMPARE(w.Form1->windowTitle(), QStringLiteral("Korvel(03/08/31版)"));
  QCOMPARE(w.Form1->pos(), QPoint(216, 115));
  // The size is taken on the ClientArea widget rather than on Form1, so the frame and title bar
  // are not counted in the 412 x 384.
  auto* client = w.Find<QWidget>(QStringLiteral("ClientArea"));
  QCOMPARE(client->size(), QSize(412, 384));
  w.Form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.Form1.get()));
  QCOMPARE(client->size(), QSize(412, 384));
  QCOMPARE(w.Form1->minimumSize(), w.Form1->maximumSize());  // not resizable
  const QFont font = w.Form1->font();
  QCOMPARE(font.family(), QStringLiteral("ＭＳ Ｐゴシック"));
  QCOMPARE(font.pixelSize(), 12);
  QVERIFY(font.bold());
  // The Japanese font names resolve to an installed Japanese font.
  QVERIFY(QFontInfo(font).family().startsWith(QStringLiteral("IPA")));
}

// Each row names a control by object name and gives its expected place and caption. Positions are
// relative to the parent, so OpenImage at (13, 21) lies inside GroupBox4. A width of -1 means only
// the position is checked, and an empty text means no caption is checked.
void MainWindowTest::controlsSitAtTheirPlaces_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<QString>("text");
  QTest::newRow("ToolBar1") << "ToolBar1" << QRect(0, 0, 412, 24) << "";
  QTest::newRow("StaticText1") << "StaticText1" << QRect(0, 24, 411, 17) << "画像がありません";
  QTest::newRow("GroupBox4") << "GroupBox4" << QRect(10, 47, 101, 169) << "カード画像";
  QTest::newRow("OpenImage") << "OpenImage" << QRect(13, 21, 74, 94) << "";
  QTest::newRow("Bevel1") << "Bevel1" << QRect(11, 19, 78, 98) << "";
  QTest::newRow("Label4") << "Label4" << QRect(10, 125, -1, -1) << "画像形式：";
  QTest::newRow("StaticText5") << "StaticText5" << QRect(10, 140, 81, 16) << "";
  QTest::newRow("GroupBox1") << "GroupBox1" << QRect(125, 47, 276, 69) << "金額の設定";
  QTest::newRow("RadioButton1") << "RadioButton1" << QRect(10, 20, -1, -1) << "値札を描画";
  QTest::newRow("RadioButton2") << "RadioButton2" << QRect(10, 40, -1, -1) << "完売札を描画";
  QTest::newRow("SpinEdit1") << "SpinEdit1" << QRect(138, 19, 121, 21) << "";
  QTest::newRow("GroupBox2") << "GroupBox2" << QRect(125, 125, 276, 91) << "色の設定";
  QTest::newRow("RadioButton3") << "RadioButton3" << QRect(10, 20, -1, -1) << "画像に使用されている色で描画";
  QTest::newRow("RadioButton4") << "RadioButton4" << QRect(10, 40, -1, -1) << "画像のパレットから色を取得して描画";
  QTest::newRow("RadioButton5") << "RadioButton5" << QRect(10, 60, -1, -1) << "パレット内の任意の色で描画";
  QTest::newRow("Panel2") << "Panel2" << QRect(230, 20, 16, 16) << "";
  QTest::newRow("Panel3") << "Panel3" << QRect(250, 20, 16, 16) << "";
  QTest::newRow("Panel4") << "Panel4" << QRect(230, 40, 16, 16) << "";
  QTest::newRow("Panel5") << "Panel5" << QRect(250, 40, 16, 16) << "";
  QTest::newRow("Panel6") << "Panel6" << QRect(230, 60, 16, 16) << "";
  QTest::newRow("Panel7") << "Panel7" << QRect(250, 60, 16, 16) << "";
  QTest::newRow("GroupBox3") << "GroupBox3" << QRect(10, 225, 391, 136) << "画像ファイルの指定";
  QTest::newRow("Label1") << "Label1" << QRect(10, 18, -1, -1) << "値札用画像ファイル：";
  QTest::newRow("StaticText2") << "StaticText2" << QRect(8, 34, 361, 16) << "";
  QTest::newRow("Button3") << "Button3" << QRect(367, 34, 16, 16) << "...";
  QTest::newRow("Label2") << "Label2" << QRect(10, 54, -1, -1) << "フォント画像ファイル：";
  QTest::newRow("StaticText3") << "StaticText3" << QRect(8, 70, 361, 16) << "";
  QTest::newRow("Button4") << "Button4" << QRect(367, 70, 16, 16) << "...";
  QTest::newRow("Label3") << "Label3" << QRect(10, 90, -1, -1) << "完売札用画像ファイル：";
  QTest::newRow("StaticText4") << "StaticText4" << QRect(8, 106, 361, 16) << "";
  QTest::newRow("Button5") << "Button5" << QRect(367, 106, 16, 16) << "...";
  QTest::newRow("StatusBar1") << "StatusBar1" << QRect(0, 365, 412, 19) << "";
}

// Every row builds a fresh fixture, so each control is checked in the window's opening state.
void MainWindowTest::controlsSitAtTheirPlaces() {
  QFETCH(QString, name);
  QFETCH(QRect, place);
  QFETCH(QString, text);
  WindowFixture w;
  auto* control = w.Find<QWidget>(name);
  QCOMPARE(control->pos(), place.topLeft());
  // QRect(10, 125, -1, -1) has width() -1, so controls such as Label4 and the radio buttons, which
  // are sized by their text, skip the size check.
  if (place.width() >= 0) QCOMPARE(control->size(), place.size());
  // The casts are tried one after another. A control that matches none of them leaves shown empty,
  // so its row fails whenever it has a text.
  if (!text.isEmpty()) {
    QString shown;
    if (auto* box = qobject_cast<QGroupBox*>(control)) shown = box->title();
    if (auto* label = qobject_cast<QLabel*>(control)) shown = label->text();
    // QAbstractButton covers both the radio buttons and the push buttons such as Button3.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) shown = button->text();
    QCOMPARE(shown, text);
  }
}

// In the opening state with no picture, the actions that need a picture are disabled, while Open,
// Paste, Exit and the two help actions stay enabled. The first radio button of each group is
// checked, and RadioButton5 is disabled.
void MainWindowTest::startStateHasNoPicture() {
  WindowFixture w;
  QCOMPARE(w.Info(), QStringLiteral("画像がありません"));
  QVERIFY(!w.Find<PictureBox>(QStringLiteral("OpenImage"))->Picture());
  for (const char* name : {"Save", "Copy", "Draw", "Undo"}) QVERIFY2(!w.Action(name)->isEnabled(), name);
  for (const char* name : {"Open", "Paste", "Exit", "ReadMe", "Version"})
    QVERIFY2(w.Action(name)->isEnabled(), name);
  QVERIFY(w.Find<QRadioButton>(QStringLiteral("RadioButton1"))->isChecked());
  QVERIFY(w.Find<QRadioButton>(QStringLiteral("RadioButton3"))->isChecked());
  QVERIFY(!w.Find<QRadioButton>(QStringLiteral("RadioButton5"))->isEnabled());
  QCOMPARE(w.Find<PriceSpinEdit>(QStringLiteral("SpinEdit1"))->Text(), "0");
  // The three path labels start at the default file names inside the fixture's folder, as built by
  // w.Path.
  QCOMPARE(w.Find<StaticText>(QStringLiteral("StaticText2"))->text(), w.Path(QStringLiteral("tag00.bmp")));
  QCOMPARE(w.Find<StaticText>(QStringLiteral("StaticText3"))->text(), w.Path(QStringLiteral("font00.bmp")));
  QCOMPARE(w.Find<StaticText>(QStringLiteral("StaticText4"))->text(), w.Path(QStringLiteral("so00.bmp")));
  const auto& c = w.Form1->Composer();
  // The six colour indices of the composer are checked together through their sum.
  QCOMPARE(c.UsedIndexHigh() + c.UsedIndexLow() + c.PaletteIndexHigh() + c.PaletteIndexLow() +
               c.PickedIndexHigh() + c.PickedIndexLow(), 0);
}

// In each row the hint holds a short part and a long part joined by a bar, and the image is an
// index into the name list used by the test slot, with -1 for no icon. For example, Copy's 5
// selects "copy" from {open, save, draw, undo, exit, copy, paste}, so its icon must match
// :/icons/copy.png.
void MainWindowTest::actionsCarryCaptionShortcutHintAndCategory_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QKeySequence>("shortcut");
  QTest::addColumn<QString>("hint");
  QTest::addColumn<QString>("category");
  QTest::addColumn<int>("image");
  QTest::newRow("Open") << "Open" << "開く(&O)" << QKeySequence("Ctrl+O") << "開く|既存のファイルを開く" << "File" << 0;
  QTest::newRow("Save") << "Save" << "保存(&S)" << QKeySequence("Ctrl+S") << "保存|画像をファイルに保存する" << "File" << 1;
  QTest::newRow("Copy") << "Copy" << "コピー(&C)" << QKeySequence("Ctrl+C") << "コピー|画像をクリップボードにコピー" << "Clipboard" << 5;
  QTest::newRow("Paste") << "Paste" << "貼り付け(&P)" << QKeySequence("Ctrl+V") << "貼り付け|クリップボードから画像を貼り付け" << "Clipboard" << 6;
  QTest::newRow("Draw") << "Draw" << "描画(&D)" << QKeySequence("Ctrl+D") << "描画|画像に値札を描画する" << "Run" << 2;
  QTest::newRow("Undo") << "Undo" << "元に戻す(&U)" << QKeySequence("Ctrl+Z") << "元に戻す|画像を元の状態に戻す" << "Run" << 3;
  QTest::newRow("Exit") << "Exit" << "終了(&X)" << QKeySequence("F9") << "終了|アプリケーションを終了する" << "File" << 4;
  QTest::newRow("ReadMe") << "ReadMe" << "ReadMeを表示(&D)" << QKeySequence("F1") << "" << "Help" << -1;
  QTest::newRow("Version") << "Version" << "バージョン情報(&A)" << QKeySequence() << "" << "Help" << -1;
}

void MainWindowTest::actionsCarryCaptionShortcutHintAndCategory() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(QKeySequence, shortcut);
  QFETCH(QString, hint);
  QFETCH(QString, category);
  QFETCH(int, image);
  WindowFixture w;
  QAction* action = w.Action(name);
  QCOMPARE(action->text(), caption);
  QCOMPARE(action->shortcut(), shortcut);
  // HintOf gives the whole hint, bar included, and not only the part the status bar shows.
  QCOMPARE(HintOf(action), hint);
  // The category is a dynamic property on the action and is read back as a string.
  QCOMPARE(action->property("category").toString(), category);
  // An action has an icon exactly when its row gives an image index of 0 or more, so ReadMe and
  // Version must have none.
  QCOMPARE(action->icon().isNull(), image < 0);
  if (image >= 0) {
    const QIcon expected(QStringLiteral(":/icons/%1.png")
                             .arg(QStringList{"open", "save", "draw", "undo", "exit", "copy", "paste"}[image]));
    // QIcon offers no comparison of content, so both icons are rendered at 16 x 16 and the
    // resulting images are compared.
    QCOMPARE(action->icon().pixmap(16, 16).toImage(), expected.pixmap(16, 16).toImage());
  }
}

// names turns a list of actions into object names, with "-" for each separator, so that the order
// of items and separators can be compared as one string list.
void MainWindowTest::menusListTheirItems() {
  WindowFixture w;
  auto names = [](const QList<QAction*>& actions) {
    QStringList out;
    for (auto* a : actions) out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return out;
  };
  auto* bar = w.Find<QMenuBar>(QStringLiteral("MainMenu1"));
  QStringList titles;
  for (auto* a : bar->actions()) titles << a->text();
  // The menu bar's actions are its top-level menus in order, and the indices 0 to 2 used below
  // depend on that order.
  QCOMPARE(titles, (QStringList{"ファイル(&F)", "クリップボード(&C)", "実行(&R)"}));
  QCOMPARE(names(bar->actions()[0]->menu()->actions()), (QStringList{"Open", "NextCard", "Save", "-", "Exit1"}));
  QCOMPARE(names(bar->actions()[1]->menu()->actions()), (QStringList{"Copy", "Paste"}));
  QCOMPARE(names(bar->actions()[2]->menu()->actions()), (QStringList{"Draw", "Undo", "-", "Batch"}));
  QCOMPARE(names(w.Find<QMenu>(QStringLiteral("PopupMenu1"))->actions()),
           (QStringList{"Open", "NextCard", "Save", "-", "Copy", "Paste", "-", "Draw", "Undo", "-", "Exit"}));
  // Exit1 is the File menu's own action, separate from Exit on the popup menu. It shares the
  // caption, the F9 shortcut and an icon with Exit, but its long hint is shorter.
  auto* exit1 = w.Action(QStringLiteral("Exit1"));
  QCOMPARE(exit1->text(), QStringLiteral("終了(&X)"));
  QCOMPARE(HintOf(exit1), QStringLiteral("終了|アプリケーションを終了"));
  QCOMPARE(exit1->shortcut(), QKeySequence(QStringLiteral("F9")));
  QVERIFY(!exit1->icon().isNull());
  // The tool bar: Open, NextCard, Save, separator, Copy, Paste, separator, Draw, Undo.
  QCOMPARE(names(w.Find<QToolBar>(QStringLiteral("ToolBar1"))->actions()),
           (QStringList{"Open", "NextCard", "Save", "-", "Copy", "Paste", "-", "Draw", "Undo"}));
}

// A context menu event is sent straight to Label4 at a point inside it. sendEvent returns before
// the check, so the menu must open without blocking. QTRY_VERIFY keeps polling until the popup is
// visible, and hiding it afterwards leaves no open menu behind.
void MainWindowTest::rightClickOpensThePopupMenu() {
  WindowFixture w;
  w.Form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.Form1.get()));
  auto* label = w.Find<QLabel>(QStringLiteral("Label4"));
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(label, &event);
  auto* popup = w.Find<QMenu>(QStringLiteral("PopupMenu1"));
  QTRY_VERIFY(popup->isVisible());
  popup->hide();
}

// The enter lambda sends an enter event at (1, 1) to the named widget and returns the text the
// status bar then shows, as read by the fixture.
void MainWindowTest::statusBarShowsTheLongHintOfTheControlUnderTheMouse() {
  WindowFixture w;
  auto enter = [&](const QString& name) {
    QWidget* widget = name == QStringLiteral("SpinEdit1.edit")
                          ? static_cast<QWidget*>(w.Find<QLineEdit>(QString()))
                          : w.Find<QWidget>(name);
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(widget, &event);
    return w.Status();
  };
  QCOMPARE(enter("Button3"), QStringLiteral("ダイアログを開き、画像のパスを指定します"));
  // The status bar shows only the part after the bar. Open's hint "開く|既存のファイルを開く" therefore shows
  // as "既存のファイルを開く" for its tool button.
  QCOMPARE(enter("ToolButton1"), QStringLiteral("既存のファイルを開く"));
  QCOMPARE(enter("Panel6"), QStringLiteral("パレットウィンドウを開き、使用する色を選択します"));
  // No hint of its own: the nearest parent's.
  const QString groupHint = QStringLiteral("「任意の色で描画」は4bpp（16色）の画像でのみ選択できます");
  // RadioButton4 and Panel3 have no hint of their own, so both show GroupBox2's hint.
  QCOMPARE(enter("RadioButton4"), groupHint);
  QCOMPARE(enter("Panel3"), groupHint);
  QCOMPARE(enter("SpinEdit1"),
           QStringLiteral("0-99999の範囲で金額を設定します（上下で100刻みに増減、ダブルクリックで0に戻る）"));
  // Nothing in the chain has one: empty.
  QCOMPARE(enter("Label1"), QString());
  // A message stays while the hint does not change.
  enter("RadioButton3");
  // The message is put on the status bar directly after RadioButton3 is entered. Entering
  // RadioButton4, which falls back to the same group hint, leaves the message in place.
  w.Form1->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->showMessage(QStringLiteral("ih:5 il:4"));
  QCOMPARE(enter("RadioButton4"), QStringLiteral("ih:5 il:4"));
  // Button4's hint differs from the group hint, so the message is replaced.
  QCOMPARE(enter("Button4"), QStringLiteral("ダイアログを開き、画像のパスを指定します"));
}

// Emitting QMenu::hovered directly, without showing the menu, must put the long part of the
// action's hint on the status bar. Exit and Exit1 each give their own text.
void MainWindowTest::menuHighlightShowsItsHint() {
  WindowFixture w;
  auto* popup = w.Find<QMenu>(QStringLiteral("PopupMenu1"));
  emit popup->hovered(w.Action(QStringLiteral("Paste")));
  QCOMPARE(w.Status(), QStringLiteral("クリップボードから画像を貼り付け"));
  emit popup->hovered(w.Action(QStringLiteral("Exit")));
  QCOMPARE(w.Status(), QStringLiteral("アプリケーションを終了する"));
  auto* file = w.Find<QMenu>(QStringLiteral("File1"));
  emit file->hovered(w.Action(QStringLiteral("Exit1")));
  QCOMPARE(w.Status(), QStringLiteral("アプリケーションを終了"));

  // Save is disabled with no picture; the mouse over it still shows its hint.
  QVERIFY(!w.Action(QStringLiteral("Save"))->isEnabled());
  // File1 is shown for real so that actual mouse moves reach its items, rather than hovered
  // signals emitted by the test.
  file->popup(QPoint(0, 0));
  QVERIFY(QTest::qWaitForWindowExposed(file));
  // moveOnto finds the item's centre with actionGeometry in the menu's coordinates, maps that
  // centre to global coordinates, and sends a move with no button held.
  const auto moveOnto = [&](const QString& name) {
    const QPoint at = file->actionGeometry(w.Action(name)).center();
    QMouseEvent move(QEvent::MouseMove, at, file->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(file, &move);
  };
  moveOnto(QStringLiteral("Open"));
  QCOMPARE(w.Status(), QStringLiteral("既存のファイルを開く"));
  moveOnto(QStringLiteral("Save"));
  QCOMPARE(w.Status(), QStringLiteral("画像をファイルに保存する"));
  file->hide();
}

// Covers the price box's stepping, its clamping at both ends, the text it accepts, input-method
// digits, and a double click.
void MainWindowTest::priceBoxStepsClampsAndClears() {
  WindowFixture w;
  w.Form1->show();
  QVERIFY(QTest::qWaitForWindowExposed(w.Form1.get()));
  auto* spin = w.Find<PriceSpinEdit>(QStringLiteral("SpinEdit1"));
  auto* edit = spin->findChild<QLineEdit*>();
  // A maximum length of 5 fits 99999, the top of the range.
  QCOMPARE(edit->maxLength(), 5);

  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_Up);
  // Each Up adds 100 to the starting 0, giving 0 → 100 → 200. The three Downs that follow would
  // reach -100 but stop at 0.
  QTest::keyClick(spin, Qt::Key_Up);
  QCOMPARE(edit->text(), QStringLiteral("200"));
  QTest::keyClick(spin, Qt::Key_Down);
  QTest::keyClick(spin, Qt::Key_Down);
  QTest::keyClick(spin, Qt::Key_Down);
  QCOMPARE(edit->text(), QStringLiteral("0"));  // clamped at the minimum

  edit->setText(QStringLiteral("99950"));
  // 99950 + 100 = 100050, which lies above the range, so the value becomes 99999.
  QTest::keyClick(spin, Qt::Key_Up);
  QCOMPARE(edit->text(), QStringLiteral("99999"));  // clamped at the maximum

  // Typing: letters are refused; signs and the decimal separator are taken.
  edit->clear();
  // The 'a' is dropped and "-12" stays as typed.
  QTest::keyClicks(edit, QStringLiteral("-1a2"));
  QCOMPARE(edit->text(), QStringLiteral("-12"));  // held as typed while the box has the focus
  w.Find<QPushButton>(QStringLiteral("Button3"))->setFocus();
  // When the focus moves to Button3, -12 is read as below the minimum and becomes 0.
  QCOMPARE(edit->text(), QStringLiteral("0"));  // pulled into range when it loses the focus

  // Full-width digits, as an input method types them, are the digits they stand for; other
  // scripts' digits are refused.
  spin->setFocus();
  edit->clear();
  // The first commit gives "12" and the last gives "3". The middle commit, a digit from another
  // script, is refused, so the text becomes "123".
  for (const QString& commit : {QStringLiteral("\uFF11\uFF12"), QStringLiteral("\u0663"),
                               QStringLiteral("\uFF13")}) {
    // An input method event carrying only a commit string inserts its text at the cursor, as an
    // input method would.
    QInputMethodEvent typed;
    typed.setCommitString(commit);
    QApplication::sendEvent(edit, &typed);
  }
  QCOMPARE(edit->text(), QStringLiteral("123"));

  edit->setText(QStringLiteral("1234"));
  // A double click resets the box to 0 whatever it held, here 1234.
  QTest::mouseDClick(edit, Qt::LeftButton);
  QCOMPARE(edit->text(), QStringLiteral("0"));
}

void MainWindowTest::toolImagesAreSixteenPixelIcons() {
  WindowFixture w;  // the window registers its images
  for (const char* name : {"open", "save", "draw", "undo", "exit", "copy", "paste"}) {
    // Each name is loaded straight from the resource path. A null image means no resource is
    // registered under that name.
    const QImage image(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)));
    QVERIFY2(!image.isNull(), name);
    QCOMPARE(image.size(), QSize(16, 16));
  }
}

// Two fresh windows in separate scopes check both ways out: the F9 key, and triggering Exit1
// directly. Each must leave the window hidden.
void MainWindowTest::exitAndF9CloseTheWindow() {
  {
    WindowFixture w;
    w.Form1->show();
    // The test waits for activation before the key click, so the window is settled when F9
    // arrives.
    QVERIFY(QTest::qWaitForWindowActive(w.Form1.get()));
    QTest::keyClick(w.Form1.get(), Qt::Key_F9);
    QVERIFY(!w.Form1->isVisible());
    QVERIFY(QFile::exists(w.Form1->IniFileName()));  // closing wrote the settings
  }
  {
    WindowFixture w;
    w.Form1->show();
    w.Action(QStringLiteral("Exit1"))->trigger();
    QVERIFY(!w.Form1->isVisible());
  }
}

void MainWindowTest::helpAndVersionShowTheirTexts() {
  WindowFixture w;
  w.Form1->show();
  QVERIFY(QTest::qWaitForWindowActive(w.Form1.get()));
  // F1 and Version each show a text that the fixture records in Dialogs.Texts in the order they
  // appear. The first, from ReadMe, mentions the 74×94 card size, and the second names the
  // program.
  QTest::keyClick(w.Form1.get(), Qt::Key_F1);
  w.Trigger(QStringLiteral("Version"));
  QCOMPARE(w.Dialogs.Texts.size(), std::size_t{2});
  QVERIFY(w.Dialogs.Texts[0].Text.contains(QStringLiteral("74×94")));
  QVERIFY(w.Dialogs.Texts[1].Text.contains(QStringLiteral("Korvel")));
}

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
