/*
 * Builds the main window and ties its widgets to the model. The constructor creates the model with
 * this window as its view, then sets fonts and tool images, a fixed-size client area, the actions,
 * the menus and the controls, and runs FormCreate last. Every action, path button and picked
 * swatch sends its handler through Run, so a failing command goes to the model's error display.
 * The hint tracker follows the menus and controls and shows each changed hint on the status bar.
 * FormDestroy saves the settings, whether the window is closed or destroyed, and the FDestroyed
 * flag keeps it to one run.
 */
#include "app/qt/MainWindow.h"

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
#include <functional>
#include <iterator>
#include <utility>

#include "app/qt/Controls.h"
#include "app/qt/Dialogs.h"
#include "window/ErrorText.h"
#include "app/qt/Fonts.h"
#include "app/qt/HintTracker.h"
#include "app/qt/PictureBox.h"
#include "app/qt/PriceSpinEdit.h"
#include "app/qt/PaletteWindow.h"
#include "compose/CardSize.h"
#include "window/WindowPaths.h"
#include "window/WindowTexts.h"

// The tool images are compiled into the window library; a static library must register its
// resources itself.
static void InitToolImages() { Q_INIT_RESOURCE(icons); }

namespace korvel::app {

namespace {

// The images of ImageList1, by index.
constexpr std::array<const char*, 8> kImageFiles = {
    ":/icons/open.png", ":/icons/save.png",  ":/icons/draw.png", ":/icons/undo.png",
    ":/icons/exit.png", ":/icons/copy.png", ":/icons/paste.png", ":/icons/next.png"};

QString Text(const char* text) { return QString::fromUtf8(text); }

// A key written "Ctrl+O" or "F9"; empty for none.
QKeySequence Shortcut(const char* keys) {
  // PortableText reads the names in English whatever the locale, so "Ctrl+O" parses the same
  // everywhere; an empty string gives an empty sequence, which means no shortcut.
  return QKeySequence::fromString(QString::fromLatin1(keys), QKeySequence::PortableText);
}

// Only a position is given: adjustSize first sizes the label to its text, so a longer caption
// widens it rather than cutting it off.
QLabel* NewLabel(QWidget* parent, const QString& name, const char* text, int left, int top) {
  auto* label = new QLabel(Text(text), parent);
  label->setObjectName(name);
  label->adjustSize();
  label->move(left, top);
  return label;
}

QRadioButton* NewRadio(QWidget* parent, const QString& name, const char* text,
                       const TPlace& place) {
  return Place(new QRadioButton(Text(text), parent), name, place);
}

}  // namespace

QString SettingsFileName(const QString& ExePath) {
  return FromLocalPath(korvel::SettingsFileName(LocalPath(ExePath)));
}

QString ExeFolder(const QString& ExePath) {
  return FromLocalPath(korvel::ExeFolder(LocalPath(ExePath)));
}

// FModel is built with this window as its view before any control exists, so every control pointer
// is still nullptr at that point.
TForm1::TForm1(const QString& ExePath, Dialogs& DialogSeam, QWidget* parent)
    : QMainWindow(parent), FDialogs(DialogSeam), FModel(*this, LocalPath(ExePath)) {
  InstallFontSubstitutions();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(Text(kMainWindowCaption));
  setFont(MakeFont(kPGothic, kWindowFontSize, true));
  move(kDesignedLeft, kDesignedTop);

  // The resources must be registered before the ":/icons/..." paths below are loaded, or every
  // icon would come out empty.
  InitToolImages();
  for (std::size_t i = 0; i < kImageFiles.size(); ++i) ImageList1[i] = QIcon(kImageFiles[i]);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  client->setFixedSize(kClientWidth, kClientHeight);
  setCentralWidget(client);

  // Actions come first because the menus and the tool bar add these QAction pointers; in any other
  // order they would be given nullptr.
  CreateActions();
  CreateMenus();
  CreateControls(client);
  // A single fixed border: the window keeps the size its menu and client area give it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

  // Last, so the settings are loaded into controls that already exist.
  FormCreate();
}

TForm1::~TForm1() {
  // If closeEvent already ran FormDestroy, the settings are not saved a second time.
  if (!FDestroyed) FormDestroy();
}

QAction* TForm1::NewAction(const TCommandText& command) {
  auto* action = new QAction(Text(command.Caption), this);
  action->setObjectName(QString::fromLatin1(command.Name));
  action->setShortcut(Shortcut(command.Shortcut));
  // A negative Image means no icon; any other value indexes ImageList1, which has eight entries.
  if (command.Image >= 0) action->setIcon(ImageList1[static_cast<std::size_t>(command.Image)]);
  action->setProperty("category", QString::fromLatin1(command.Category));
  action->setEnabled(command.EnabledAtStart);
  SetHint(action, Text(command.Hint));
  // Shortcuts work while the window is active, whichever control has the focus.
  addAction(action);
  return action;
}

void TForm1::CreateActions() {
  // Turns a command member into a closure that goes through Run. ReadMe and Version only show
  // text, so they are called directly.
  const auto run = [this](void (TForm1::*Command)()) {
    return [this, Command] { Run(Command); };
  };
  // Each command's action and what it runs, in the order of TCommand.
  const std::pair<QAction**, std::function<void()>> actions[] = {
      {&Open, run(&TForm1::OpenExecute)},
      {&Save, run(&TForm1::SaveExecute)},
      {&Copy, run(&TForm1::EditCopy1Execute)},
      {&Paste, run(&TForm1::EditPaste1Execute)},
      {&Draw, run(&TForm1::DrawExecute)},
      {&Undo, run(&TForm1::UndoExecute)},
      {&Exit, run(&TForm1::ExitExecute)},
      {&ReadMe, [this] { ShowReadMe(); }},
      {&Version, [this] { ShowVersion(); }},
      {&NextCard, run(&TForm1::NextCardExecute)},
      {&Batch, run(&TForm1::BatchExecute)},
  };
  // There must be exactly one entry per command. Rows are looked up by command.Command, not by
  // their place in kCommands, so this table has to follow the order of TCommand.
  static_assert(std::size(actions) == kCommands.size());
  for (const TCommandText& command : kCommands) {
    const auto& [action, trigger] = actions[static_cast<std::size_t>(command.Command)];
    *action = NewAction(command);
    // With this window as the context, the connection ends when the window is destroyed.
    connect(*action, &QAction::triggered, this, trigger);
  }
}

void TForm1::CreateMenus() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  MainMenu1->setFont(MakeFont(kUIGothic, kWindowFontSize));
  setMenuBar(MainMenu1);

  auto* file = MainMenu1->addMenu(Text(kFileMenuCaption));
  file->setObjectName(QStringLiteral("File1"));
  file->addAction(Open);
  file->addAction(NextCard);
  file->addAction(Save);
  file->addSeparator();
  // Exit1 is the menu's own item, not the Exit action. Its F9 is only active while its menu has
  // the focus, so it never competes with the Exit action's F9; both close the window.
  Exit1 = new QAction(Text(kExit1Caption), this);
  Exit1->setObjectName(QStringLiteral("Exit1"));
  Exit1->setIcon(ImageList1[kExit1Image]);
  Exit1->setShortcut(Shortcut(CommandText(TCommand::Exit).Shortcut));
  Exit1->setShortcutContext(Qt::WidgetShortcut);
  SetHint(Exit1, Text(kExit1Hint));
  connect(Exit1, &QAction::triggered, this, [this] { Run(&TForm1::ExitExecute); });
  file->addAction(Exit1);

  auto* clipboard = MainMenu1->addMenu(Text(kClipboardMenuCaption));
  clipboard->setObjectName(QStringLiteral("Clipboard1"));
  clipboard->addAction(Copy);
  clipboard->addAction(Paste);

  auto* run = MainMenu1->addMenu(Text(kRunMenuCaption));
  run->setObjectName(QStringLiteral("Run1"));
  run->addAction(Draw);
  run->addAction(Undo);
  run->addSeparator();
  run->addAction(Batch);

  // The pop-up menu uses the same QAction objects as the main menu and the tool bar, so enabling
  // or disabling an action shows in all three at once.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->setFont(MakeFont(kUIGothic, kWindowFontSize));
  PopupMenu1->addActions({Open, NextCard, Save});
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({Copy, Paste});
  PopupMenu1->addSeparator();
  PopupMenu1->addActions({Draw, Undo});
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(Exit);

  // The tracker is created once the menus exist so it can follow them. Its HintChanged signal is
  // connected only in FormCreate.
  FHints = new HintTracker(this);
  for (auto* menu : {file, clipboard, run, PopupMenu1}) FHints->Track(menu);
}

void TForm1::CreateControls(QWidget* client) {
  CreateToolBar(client);
  // The information line.
  StaticText1 = new StaticText(client, QStringLiteral("StaticText1"), Text(kNoPictureText));
  StaticText1->setGeometry(ToRect(kInformationPlace));
  StaticText1->setFont(MakeFont(kUIGothic, kInformationFontSize));

  CreateCardGroup(client);
  CreatePriceGroup(client);
  CreateColorGroup(client);
  CreateFilesGroup(client);

  // The status bar is a child of the client area at a fixed place, not set with setStatusBar. Its
  // size grip is turned off to match the fixed border.
  StatusBar1 = Place(new QStatusBar(client), QStringLiteral("StatusBar1"), kStatusBarPlace);
  StatusBar1->setSizeGripEnabled(false);
}

void TForm1::CreateToolBar(QWidget* client) {
  ToolBar1 = Place(new QToolBar(client), QStringLiteral("ToolBar1"), kToolBarPlace);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->setContentsMargins(0, 0, 0, 0);
  // The number also counts separators. Open, NextCard and Save become ToolButton1 to 3, Copy and
  // Paste 5 and 6, Draw and Undo 8 and 9. The numbers 4 and 7 fall on separators.
  int buttonNumber = 0;
  for (auto* action : {Open, NextCard, Save, static_cast<QAction*>(nullptr), Copy, Paste,
                       static_cast<QAction*>(nullptr), Draw, Undo}) {
    ++buttonNumber;
    if (!action) {
      ToolBar1->addSeparator();
      continue;
    }
    ToolBar1->addAction(action);
    ToolBar1->widgetForAction(action)->setObjectName(QStringLiteral("ToolButton%1").arg(buttonNumber));
  }
}

// The card picture and its format.
void TForm1::CreateCardGroup(QWidget* client) {
  const QFont groupFont = MakeFont(kPGothic, kWindowFontSize);
  GroupBox4 = Place(new QGroupBox(Text(kCardGroupCaption), client), QStringLiteral("GroupBox4"),
                    kCardGroupPlace);
  GroupBox4->setFont(groupFont);
  auto* bevel = Place(new QFrame(GroupBox4), QStringLiteral("Bevel1"), kBevelPlace);
  bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  OpenImage = Place(new PictureBox(GroupBox4), QStringLiteral("OpenImage"), kPicturePlace);
  NewLabel(GroupBox4, QStringLiteral("Label4"), kFormatLabel, kFormatLabelPlace.Left,
           kFormatLabelPlace.Top);
  // Empty until the model shows a format.
  StaticText5 = new StaticText(GroupBox4, QStringLiteral("StaticText5"), QString());
  StaticText5->setGeometry(ToRect(kFormatPlace));
}

// Price settings.
void TForm1::CreatePriceGroup(QWidget* client) {
  const QFont groupFont = MakeFont(kPGothic, kWindowFontSize);
  const QFont uiFont = MakeFont(kUIGothic, kWindowFontSize);
  GroupBox1 = Place(new QGroupBox(Text(kPriceGroupCaption), client), QStringLiteral("GroupBox1"),
                    kPriceGroupPlace);
  GroupBox1->setFont(groupFont);
  RadioButton1 =
      NewRadio(GroupBox1, QStringLiteral("RadioButton1"), kPriceTagCaption, kPriceTagPlace);
  RadioButton2 =
      NewRadio(GroupBox1, QStringLiteral("RadioButton2"), kSoldOutTagCaption, kSoldOutTagPlace);
  // The price-tag mode is checked when the window starts.
  RadioButton1->setChecked(true);
  SpinEdit1 = Place(new PriceSpinEdit(GroupBox1, kPriceMaxLength),
                    QStringLiteral("SpinEdit1"), kPricePlace);
  SpinEdit1->setFont(uiFont);
  SetHint(SpinEdit1, Text(kPriceHint));
  // A double click clears the price directly, not through Run.
  connect(SpinEdit1, &PriceSpinEdit::DoubleClicked, this, [this] { PriceClear(); });
}

// Colour settings: the group's caption is fixed-pitch, its contents proportional.
void TForm1::CreateColorGroup(QWidget* client) {
  const QFont groupFont = MakeFont(kPGothic, kWindowFontSize);
  GroupBox2 = Place(new QGroupBox(Text(kColorGroupCaption), client), QStringLiteral("GroupBox2"),
                    kColorGroupPlace);
  GroupBox2->setFont(MakeFont(kGothic, kWindowFontSize));
  SetHint(GroupBox2, Text(kColorGroupHint));
  RadioButton3 = NewRadio(GroupBox2, QStringLiteral("RadioButton3"), kUsedColorsCaption,
                          kColorModePlaces[0]);
  RadioButton4 = NewRadio(GroupBox2, QStringLiteral("RadioButton4"), kPaletteColorsCaption,
                          kColorModePlaces[1]);
  RadioButton5 = NewRadio(GroupBox2, QStringLiteral("RadioButton5"), kPickedColorsCaption,
                          kColorModePlaces[2]);
  RadioButton3->setChecked(true);
  // The picked-colours mode starts disabled.
  RadioButton5->setEnabled(false);
  // Six swatches, named Panel2 to Panel7. Only i = 4 and 5 (Panel6, Panel7) are raised, hinted and
  // clickable. The first four are lowered and only show colours.
  for (int i = 0; i < 6; ++i) {
    const bool picked = i >= 4;
    auto* swatch = new ColorPanel(GroupBox2, QStringLiteral("Panel%1").arg(i + 2),
                                  picked ? ColorPanel::Bevel::Raised : ColorPanel::Bevel::Lowered);
    swatch->setGeometry(ToRect(SwatchPlace(i)));
    if (picked) SetHint(swatch, Text(kSwatchHint));
    Swatches[static_cast<std::size_t>(i)] = swatch;
  }
  // The group box keeps the fixed-pitch font for its caption. Its direct children, the radio
  // buttons and swatches, are set back to the proportional font, since they would otherwise
  // inherit the fixed one.
  for (auto* child : GroupBox2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->setFont(groupFont);
  // Swatches[4] and [5] are Panel6 and Panel7, the two picked-colour swatches made raised above.
  connect(Swatches[4], &ColorPanel::Clicked, this, [this] { Run(&TForm1::Panel6Click); });
  connect(Swatches[5], &ColorPanel::Clicked, this, [this] { Run(&TForm1::Panel7Click); });
}

// The three mask paths.
void TForm1::CreateFilesGroup(QWidget* client) {
  const QFont groupFont = MakeFont(kPGothic, kWindowFontSize);
  const QFont uiFont = MakeFont(kUIGothic, kWindowFontSize);
  GroupBox3 = Place(new QGroupBox(Text(kFilesGroupCaption), client), QStringLiteral("GroupBox3"),
                    kFilesGroupPlace);
  GroupBox3->setFont(groupFont);
  // Each row joins a path's label, path text and button, the members they are stored in, and the
  // handler the button runs.
  struct Row {
    const char* label;
    const char* labelName;
    const char* textName;
    const char* buttonName;
    StaticText** text;
    QPushButton** button;
    void (TForm1::*click)();
  };
  const Row rows[] = {
      {kTagFileLabel, "Label1", "StaticText2", "Button3", &StaticText2, &Button3, &TForm1::Button3Click},
      {kFontFileLabel, "Label2", "StaticText3", "Button4", &StaticText3, &Button4, &TForm1::Button4Click},
      {kSoldOutFileLabel, "Label3", "StaticText4", "Button5", &StaticText4, &Button5, &TForm1::Button5Click},
  };
  // The loop index picks each row's label, path and button place.
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    const Row& row = rows[i];
    NewLabel(GroupBox3, QString::fromLatin1(row.labelName), row.label, FileLabelPlace(i).Left,
             FileLabelPlace(i).Top);
    auto* text = new StaticText(GroupBox3, QString::fromLatin1(row.textName), QString());
    text->setGeometry(ToRect(FilePathPlace(i)));
    text->setFont(uiFont);
    auto* button = Place(new QPushButton(Text(kPathButtonCaption), GroupBox3),
                         QString::fromLatin1(row.buttonName), FileButtonPlace(i));
    button->setAutoDefault(false);
    SetHint(button, Text(kPathButtonHint));
    // The handler is copied out because row refers to a local array that is gone once this
    // function returns, and the lambda outlives it.
    const auto click = row.click;
    connect(button, &QPushButton::clicked, this, [this, click] { Run(click); });
    *row.text = text;
    *row.button = button;
  }
}

void TForm1::FormCreate() {
  // The card DIBs are made with the composer; drops are taken by the window itself.
  setAcceptDrops(true);
  connect(FHints, &HintTracker::HintChanged, this, &TForm1::DisplayHint);
  // Runs after the hint connection, with every control built.
  LoadSettings();
}

QString TForm1::IniFileName() const { return FromLocalPath(FModel.IniFileName()); }

void TForm1::FormDestroy() {
  // Set before saving, so a second call from closeEvent or the destructor does nothing.
  FDestroyed = true;
  // Saving goes through the model's Run, like a command.
  FModel.Run([this] { SaveSettings(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!FDestroyed) FormDestroy();
  // The close is always accepted; nothing here asks to keep the window open.
  event->accept();
}

// With no timeout, the message stays until the next hint or status text replaces it.
void TForm1::DisplayHint(const QString& hint) { StatusBar1->showMessage(hint); }

void TForm1::PriceClear() { SpinEdit1->SetText("0"); }

void TForm1::ExitExecute() { close(); }

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
  // popup does not block; the chosen action runs its own handler later.
  PopupMenu1->popup(event->globalPos());
  event->accept();
}

void TForm1::OpenFile(const QString& Path) {
  // Path is captured by value and converted to the file system's encoding only inside the model's
  // Run.
  FModel.Run([this, Path] { FModel.OpenFile(LocalPath(Path)); });
}

void TForm1::Run(void (TForm1::*Command)()) {
  FModel.Run([this, Command] { (this->*Command)(); });
}

void TForm1::ShowReadMe() { FDialogs.ShowText(this, Text(kReadMeTitle), Text(kReadMeText)); }

void TForm1::ShowVersion() { FDialogs.ShowText(this, Text(kVersionTitle), Text(kVersionText)); }

}  // namespace korvel::app
