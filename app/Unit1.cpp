/*
 * Builds the main window: a fixed-size client area of absolutely placed controls, with the image
 * commands as QActions shared by the menu bar, the popup menu and the tool bar. The constructor
 * must fill ImageList1 first, then create the actions, then the menus (which create FHints) and
 * then the controls. Only then does it run FormCreate, which connects FHints and calls
 * LoadSettings. Every image command reaches its handler through Run, which hands it to RunCommand
 * with FDialogs. FormDestroy saves the settings once, from closeEvent or else from the destructor,
 * guarded by FDestroyed.
 */
#include "app/Unit1.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/ErrorDisplay.h"
#include "app/Fonts.h"
#include "app/HintTracker.h"
#include "app/PictureBox.h"
#include "app/PriceSpinEdit.h"
#include "app/Unit2.h"
#include "compose/CardSize.h"
#include "window/WindowPaths.h"

// The tool images are compiled into the window library; a static library must register its
// resources itself.
static void InitToolImages() { Q_INIT_RESOURCE(icons); }

namespace korvel::app {

namespace {

// The tool bar and status bar span the full 412-pixel width, and the status bar (top 365, height
// 19) ends exactly at 384.
constexpr int kClientWidth = 412;
constexpr int kClientHeight = 384;
constexpr int kDesignedLeft = 216;
constexpr int kDesignedTop = 115;

// The images of ImageList1, by index.
constexpr std::array<const char*, 7> kImageFiles = {
    ":/icons/open.png", ":/icons/save.png",  ":/icons/draw.png", ":/icons/undo.png",
    ":/icons/exit.png", ":/icons/copy.png", ":/icons/paste.png"};

const QString kPathButtonHint = QStringLiteral("ダイアログを開き、画像のパスを指定します");
const QString kSwatchHint = QStringLiteral("パレットウィンドウを開き、使用する色を選択します");
const QString kColorGroupHint =
    QStringLiteral("「任意の色で描画」は4bpp（16色）の画像でのみ選択できます");
const QString kPriceHint = QStringLiteral(
    "0-99999の範囲で金額を設定します（上下で100刻みに増減、ダブルクリックで0に戻る）");

// Sizes the label to its text before placing it, so callers give only the position.
QLabel* NewLabel(QWidget* parent, const QString& name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->adjustSize();
  label->move(left, top);
  return label;
}

// Every radio button is 17 pixels high; only the width varies.
QRadioButton* NewRadio(QWidget* parent, const QString& name, const QString& text, int left,
                       int top, int width) {
  return Place(new QRadioButton(text, parent), name, left, top, width, 17);
}

}  // namespace

// Both convert the QString path to the local form, ask the shared helper of the same name, and
// convert the answer back.
QString SettingsFileName(const QString& ExePath) {
  return FromLocalPath(korvel::SettingsFileName(LocalPath(ExePath)));
}

QString ExeFolder(const QString& ExePath) {
  return FromLocalPath(korvel::ExeFolder(LocalPath(ExePath)));
}

TForm1::TForm1(const QString& ExePath, Dialogs& DialogSeam, QWidget* parent)
    : QMainWindow(parent), FDialogs(DialogSeam), FModel(*this, LocalPath(ExePath)) {
  InstallFontSubstitutions();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Korvel(03/08/31版)"));
  setFont(MakeFont(kPGothic, 12, true));
  move(kDesignedLeft, kDesignedTop);

  InitToolImages();
  // Must run before CreateActions, which looks the icons up in ImageList1 by index.
  for (std::size_t i = 0; i < kImageFiles.size(); ++i) ImageList1[i] = QIcon(kImageFiles[i]);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);

  CreateActions();
  CreateMenus();
  CreateControls(client);
  // A single fixed border: the window keeps the size its menu and client area give it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  // Runs last because it connects FHints, made in CreateMenus, and calls LoadSettings once every
  // widget exists.
  FormCreate();
}

TForm1::~TForm1() {
  // A window destroyed without being closed still saves its settings; after a close, FDestroyed
  // prevents a second save.
  if (!FDestroyed) FormDestroy();
}

// image is an index into ImageList1, and a negative one leaves the action without an icon. The
// category is kept only as a dynamic property.
QAction* TForm1::NewAction(const char* name, const QString& caption, const QString& hint,
                           const QKeySequence& shortcut, int image, const char* category,
                           bool enabled) {
  auto* action = new QAction(caption, this);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(shortcut);
  if (image >= 0) action->setIcon(ImageList1[static_cast<std::size_t>(image)]);
  action->setProperty("category", QString::fromLatin1(category));
  action->setEnabled(enabled);
  SetHint(action, hint);
  // Shortcuts work while the window is active, whichever control has the focus.
  addAction(action);
  return action;
}

void TForm1::CreateActions() {
  // Save, Copy, Draw and Undo start disabled, and the commands enable them once a card is accepted
  // or drawn. PriceSpinEdit leaves a key to the window only when the action carrying it is
  // enabled, so until then Ctrl+C and Ctrl+Z edit the price box, while Ctrl+V always pastes a
  // picture.
  Open = NewAction("Open", QStringLiteral("開く(&O)"), QStringLiteral("開く|既存のファイルを開く"),
                   QKeySequence(Qt::CTRL | Qt::Key_O), 0, "File", true);
  Save = NewAction("Save", QStringLiteral("保存(&S)"), QStringLiteral("保存|画像をファイルに保存する"),
                   QKeySequence(Qt::CTRL | Qt::Key_S), 1, "File", false);
  Copy = NewAction("Copy", QStringLiteral("コピー(&C)"),
                   QStringLiteral("コピー|画像をクリップボードにコピー"),
                   QKeySequence(Qt::CTRL | Qt::Key_C), 5, "Clipboard", false);
  Paste = NewAction("Paste", QStringLiteral("貼り付け(&P)"),
                    QStringLiteral("貼り付け|クリップボードから画像を貼り付け"),
                    QKeySequence(Qt::CTRL | Qt::Key_V), 6, "Clipboard", true);
  Draw = NewAction("Draw", QStringLiteral("描画(&D)"), QStringLiteral("描画|画像に値札を描画する"),
                   QKeySequence(Qt::CTRL | Qt::Key_D), 2, "Run", false);
  Undo = NewAction("Undo", QStringLiteral("元に戻す(&U)"),
                   QStringLiteral("元に戻す|画像を元の状態に戻す"),
                   QKeySequence(Qt::CTRL | Qt::Key_Z), 3, "Run", false);
  Exit = NewAction("Exit", QStringLiteral("終了(&X)"), QStringLiteral("終了|アプリケーションを終了する"),
                   QKeySequence(Qt::Key_F9), 4, "File", true);
  // ReadMe and Version have no icon (-1) and no hint, and Version has no shortcut.
  ReadMe = NewAction("ReadMe", QStringLiteral("ReadMeを表示(&D)"), QString(),
                     QKeySequence(Qt::Key_F1), -1, "Help", true);
  Version = NewAction("Version", QStringLiteral("バージョン情報(&A)"), QString(), QKeySequence(),
                      -1, "Help", true);

  // The image commands go through Run; the two help texts are shown directly through FDialogs.
  connect(Open, &QAction::triggered, this, [this] { Run(&TForm1::OpenExecute); });
  connect(Save, &QAction::triggered, this, [this] { Run(&TForm1::SaveExecute); });
  connect(Copy, &QAction::triggered, this, [this] { Run(&TForm1::EditCopy1Execute); });
  connect(Paste, &QAction::triggered, this, [this] { Run(&TForm1::EditPaste1Execute); });
  connect(Draw, &QAction::triggered, this, [this] { Run(&TForm1::DrawExecute); });
  connect(Undo, &QAction::triggered, this, [this] { Run(&TForm1::UndoExecute); });
  connect(Exit, &QAction::triggered, this, [this] { Run(&TForm1::ExitExecute); });
  connect(ReadMe, &QAction::triggered, this, [this] { ShowReadMe(); });
  connect(Version, &QAction::triggered, this, [this] { ShowVersion(); });
}

void TForm1::CreateMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  MainMenu1->setFont(MakeFont(kUIGothic, 12));
  setMenuBar(MainMenu1);

  auto* file = MainMenu1->addMenu(QStringLiteral("ファイル(&F)"));
  file->setObjectName(QStringLiteral("File1"));
  file->addAction(Open);
  file->addAction(Save);
  file->addSeparator();
  // Exit1 is the menu's own item, not the Exit action. Its F9 is only active while its menu has
  // the focus, so it never competes with the Exit action's F9; both close the window.
  Exit1 = new QAction(QStringLiteral("終了(&X)"), this);
  Exit1->setObjectName(QStringLiteral("Exit1"));
  Exit1->setIcon(ImageList1[4]);
  Exit1->setShortcut(QKeySequence(Qt::Key_F9));
  Exit1->setShortcutContext(Qt::WidgetShortcut);
  SetHint(Exit1, QStringLiteral("終了|アプリケーションを終了"));
  connect(Exit1, &QAction::triggered, this, [this] { Run(&TForm1::ExitExecute); });
  file->addAction(Exit1);

  auto* clipboard = MainMenu1->addMenu(QStringLiteral("クリップボード(&C)"));
  clipboard->setObjectName(QStringLiteral("Clipboard1"));
  clipboard->addAction(Copy);
  clipboard->addAction(Paste);

  auto* run = MainMenu1->addMenu(QStringLiteral("実行(&R)"));
  run->setObjectName(QStringLiteral("Run1"));
  run->addAction(Draw);
  run->addAction(Undo);

  // The popup carries the Exit action itself, whose F9 works window-wide, rather than Exit1.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->setFont(MakeFont(kUIGothic, 12));
  PopupMenu1->addActions({Open, Save});
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({Copy, Paste});
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({Draw, Undo});
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(Exit);

  // FHints must exist before FormCreate connects its HintChanged to DisplayHint, which shows each
  // hint on the status bar.
  FHints = new HintTracker(this);
  for (auto* menu : {file, clipboard, run, PopupMenu1}) FHints->Track(menu);
}

void TForm1::CreateControls(QWidget* client) {
  const QFont groupFont = MakeFont(kPGothic, 12);
  const QFont uiFont = MakeFont(kUIGothic, 12);

  ToolBar1 = Place(new QToolBar(client), QStringLiteral("ToolBar1"), 0, 0, kClientWidth, 24);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->setContentsMargins(0, 0, 0, 0);
  int buttonNumber = 0;
  // A null entry stands for a separator but still advances buttonNumber, so the buttons are named
  // ToolButton1, 2, 4, 5, 7 and 8.
  for (auto* action : {Open, Save, static_cast<QAction*>(nullptr), Copy, Paste,
                       static_cast<QAction*>(nullptr), Draw, Undo}) {
    ++buttonNumber;
    if (!action) {
      ToolBar1->addSeparator();
      continue;
    }
    ToolBar1->addAction(action);
    ToolBar1->widgetForAction(action)->setObjectName(QStringLiteral("ToolButton%1").arg(buttonNumber));
  }

  StaticText1 = new StaticText(client, QStringLiteral("StaticText1"), QStringLiteral("画像がありません"));
  StaticText1->setGeometry(0, 24, 411, 17);
  StaticText1->setFont(MakeFont(kUIGothic, 13));

  // The card picture and its format.
  GroupBox4 = Place(new QGroupBox(QStringLiteral("カード画像"), client), QStringLiteral("GroupBox4"),
                    10, 47, 101, 169);
  GroupBox4->setFont(groupFont);
  // The bevel is 2 pixels larger on each side than the 74×94 picture inside it: 11+2=13 and
  // 74+4=78, 94+4=98.
  auto* bevel = Place(new QFrame(GroupBox4), QStringLiteral("Bevel1"), 11, 19, 78, 98);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  OpenImage = Place(new PictureBox(GroupBox4), QStringLiteral("OpenImage"), 13, 21, 74, 94);
  NewLabel(GroupBox4, QStringLiteral("Label4"), QStringLiteral("BMP形式："), 10, 125);
  StaticText5 = new StaticText(GroupBox4, QStringLiteral("StaticText5"), QString());
  StaticText5->setGeometry(10, 140, 81, 16);

  // Price settings.
  GroupBox1 = Place(new QGroupBox(QStringLiteral("金額の設定"), client), QStringLiteral("GroupBox1"),
                    125, 47, 276, 69);
  GroupBox1->setFont(groupFont);
  RadioButton1 = NewRadio(GroupBox1, QStringLiteral("RadioButton1"), QStringLiteral("値札を描画"), 10, 20, 120);
  RadioButton2 = NewRadio(GroupBox1, QStringLiteral("RadioButton2"), QStringLiteral("完売札を描画"), 10, 40, 120);
  RadioButton1->setChecked(true);
  // Prices run from 0 to kMaxPrice in steps of 100, with at most five characters typed, so a sign
  // or separator uses one of the five. A double-click resets the price to 0 through SetValue,
  // which clamps.
  SpinEdit1 = Place(new PriceSpinEdit(GroupBox1, 0, kMaxPrice, 100, 5), QStringLiteral("SpinEdit1"),
                    138, 19, 121, 21);
  SpinEdit1->setFont(uiFont);
  SetHint(SpinEdit1, kPriceHint);
  connect(SpinEdit1, &PriceSpinEdit::DoubleClicked, this, [this] { PriceClear(); });

  // Colour settings: the group's caption is fixed-pitch, its contents proportional.
  GroupBox2 = Place(new QGroupBox(QStringLiteral("色の設定"), client), QStringLiteral("GroupBox2"),
                    125, 125, 276, 91);
  GroupBox2->setFont(MakeFont(kGothic, 12));
  SetHint(GroupBox2, kColorGroupHint);
  RadioButton3 = NewRadio(GroupBox2, QStringLiteral("RadioButton3"),
                          QStringLiteral("画像に使用されている色で描画"), 10, 20, 215);
  RadioButton4 = NewRadio(GroupBox2, QStringLiteral("RadioButton4"),
                          QStringLiteral("画像のパレットから色を取得して描画"), 10, 40, 215);
  RadioButton5 = NewRadio(GroupBox2, QStringLiteral("RadioButton5"),
                          QStringLiteral("パレット内の任意の色で描画"), 10, 60, 215);
  RadioButton3->setChecked(true);
  // Enabled only when an accepted card allows any colour, and AcceptImage moves the choice back to
  // RadioButton3 when it does not.
  RadioButton5->setEnabled(false);
  // Lays out six swatches in two columns (x 230 and 250) and three rows (y 20, 40, 60), named
  // Panel2 to Panel7. Only the last two, i = 4 and 5 on the row at y 60, are raised and carry a
  // hint, and they open the palette window.
  for (int i = 0; i < 6; ++i) {
    const bool picked = i >= 4;
    auto* swatch = new ColorPanel(GroupBox2, QStringLiteral("Panel%1").arg(i + 2),
                                  picked ? ColorPanel::Bevel::Raised : ColorPanel::Bevel::Lowered);
    swatch->setGeometry(i % 2 == 0 ? 230 : 250, 20 + 20 * (i / 2), 16, 16);
    if (picked) SetHint(swatch, kSwatchHint);
    Swatches[static_cast<std::size_t>(i)] = swatch;
  }
  // Runs after the swatches exist, so each direct child gets the proportional font instead of the
  // fixed-pitch one the group itself keeps.
  for (auto* child : GroupBox2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->setFont(groupFont);
  // Swatch 4 picks the high index and swatch 5 the low one.
  connect(Swatches[4], &ColorPanel::Clicked, this, [this] { Run(&TForm1::Panel6Click); });
  connect(Swatches[5], &ColorPanel::Clicked, this, [this] { Run(&TForm1::Panel7Click); });

  // The three mask paths.
  GroupBox3 = Place(new QGroupBox(QStringLiteral("画像ファイルの指定"), client),
                    QStringLiteral("GroupBox3"), 10, 225, 391, 136);
  GroupBox3->setFont(groupFont);
  struct Row {
    const char* label;
    const char* labelName;
    const char* textName;
    const char* buttonName;
    int y;
    StaticText** text;
    QPushButton** button;
    void (TForm1::*click)();
  };
  // Rows are 36 pixels apart, each with its label at y and its path text and "..." button 16
  // pixels below; the button ends at 367+16=383 inside the 391-pixel group. The pointers to fields
  // write each created widget back into the window.
  const Row rows[] = {
      {"値札用画像ファイル：", "Label1", "StaticText2", "Button3", 18, &StaticText2, &Button3, &TForm1::Button3Click},
      {"フォント画像ファイル：", "Label2", "StaticText3", "Button4", 54, &StaticText3, &Button4, &TForm1::Button4Click},
      {"完売札用画像ファイル：", "Label3", "StaticText4", "Button5", 90, &StaticText4, &Button5, &TForm1::Button5Click},
  };
  for (const auto& row : rows) {
    NewLabel(GroupBox3, QString::fromLatin1(row.labelName), QString::fromUtf8(row.label), 10, row.y);
    auto* text = new StaticText(GroupBox3, QString::fromLatin1(row.textName), QString());
    text->setGeometry(8, row.y + 16, 361, 16);
    text->setFont(uiFont);
    auto* button = Place(new QPushButton(QStringLiteral("..."), GroupBox3),
                         QString::fromLatin1(row.buttonName), 367, row.y + 16, 16, 16);
    button->setAutoDefault(false);
    SetHint(button, kPathButtonHint);
    const auto click = row.click;
    // The member pointer is copied into the lambda because row no longer exists when the button is
    // clicked.
    connect(button, &QPushButton::clicked, this, [this, click] { Run(click); });
    *row.text = text;
    *row.button = button;
  }

  StatusBar1 = Place(new QStatusBar(client), QStringLiteral("StatusBar1"), 0, 365, kClientWidth, 19);
  StatusBar1->setSizeGripEnabled(false);
}

void TForm1::FormCreate() {
  // The card DIBs are made with the composer; drops are taken by the window itself.
  setAcceptDrops(true);
  connect(FHints, &HintTracker::HintChanged, this, &TForm1::DisplayHint);
  LoadSettings();
}

QString TForm1::IniFileName() const { return FromLocalPath(FModel.IniFileName()); }

void TForm1::FormDestroy() {
  // Set before saving, so FormDestroy never runs twice, even when SaveSettings fails.
  FDestroyed = true;
  RunCommand(FDialogs, this, [this] { SaveSettings(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!FDestroyed) FormDestroy();
  // Saving cannot hold the window open: the event is accepted after it.
  event->accept();
}

void TForm1::DisplayHint(const QString& hint) { StatusBar1->showMessage(hint); }

void TForm1::PriceClear() { SpinEdit1->SetValue(0); }

void TForm1::ExitExecute() { close(); }

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
  // Right-clicking any part of the window that passes the event on shows the same popup; accepting
  // the event stops it from going further.
  PopupMenu1->popup(event->globalPos());
  event->accept();
}

void TForm1::OpenFile(const QString& Path) {
  // Opens through the model rather than the open dialog, wrapped in RunCommand like the commands.
  RunCommand(FDialogs, this, [this, Path] { FModel.OpenFile(LocalPath(Path)); });
}

void TForm1::Run(void (TForm1::*Command)()) {
  // Command is a pointer to a member of TForm1, called on this window inside RunCommand.
  RunCommand(FDialogs, this, [this, Command] { (this->*Command)(); });
}

void TForm1::ShowReadMe() {
  FDialogs.ShowText(this, QStringLiteral("Korvel の使い方"),
                    QStringLiteral(
                        "1. 「開く」(Ctrl+O)、BMPファイルのドロップ、または「貼り付け」(Ctrl+V)で"
                        "74×94ドットのカード画像を読み込みます。\n"
                        "2. 「金額の設定」で値札か完売札かを選び、金額(0-99999)を入力します。\n"
                        "3. 「色の設定」で描画に使う色を選びます。16色の画像では右端の色見本を"
                        "クリックしてパレットから色を選べます。\n"
                        "4. 「描画」(Ctrl+D)で札を描き込みます。「元に戻す」(Ctrl+Z)で元の画像を"
                        "表示します。\n"
                        "5. 「保存」(Ctrl+S)でBMPファイルに保存するか、「コピー」(Ctrl+C)で"
                        "クリップボードに送ります。\n"
                        "値札・フォント・完売札の画像は「画像ファイルの指定」の「...」ボタンで"
                        "変更できます。"));
}

void TForm1::ShowVersion() {
  FDialogs.ShowText(this, QStringLiteral("バージョン情報"),
                    QStringLiteral("Korvel バージョン 1.0（03/08/31版）"));
}

}  // namespace korvel::app
