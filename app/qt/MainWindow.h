// TForm1, the main window: the tool bar, the information line, the card picture, the price and
// colour settings, the three mask paths and the status bar, with the main menu, the pop-up menu
// and the nine actions. The handlers are thin: the behaviour lives in TMainWindowModel, which
// this class passes what the user does and chooses, and which tells it what to show through
// TWindowView.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>

#include "compose/CardComposer.h"
#include "window/MainWindowModel.h"
#include "window/WindowTexts.h"
#include "window/WindowView.h"

class QAction;
class QGroupBox;
class QMenu;
class QMenuBar;
class QRadioButton;
class QStatusBar;
class QToolBar;
class QPushButton;

namespace korvel::app {

class ColorPanel;
class Dialogs;
class HintTracker;
class PictureBox;
class PriceSpinEdit;
class StaticText;
class TBatchForm;
class TForm2;

class TForm1 : public QMainWindow, private TWindowView {
  Q_OBJECT
public:
  // ExePath decides where the settings file and the default masks are: the file is ExePath with
  // the extension ".ini" when that folder is the program's own (SettingsFilePath says when),
  // else korvel.ini in the user's configuration folder; the masks are in ExePath's folder, else
  // in the installed data folder.
  TForm1(const QString& ExePath, Dialogs& DialogSeam, QWidget* parent = nullptr);
  ~TForm1() override;

  // The palette window, created after the main window; nothing opens while there is none.
  void SetPaletteWindow(TForm2* Form2) {
    FForm2 = Form2;
    ShowPalettePanels(FModel.Panels());
  }

  // The window's state, for tests and the screenshot script.
  const TMainWindowModel& Model() const { return FModel; }
  const TCardComposer& Composer() const { return FModel.Composer(); }
  QString IniFileName() const;

  // Opens Path as the Open command opens a chosen file (the next Open starts there too); an
  // error goes to the error display. For a card named on the command line.
  void OpenFile(const QString& Path);

  // The commands, as the actions and controls run them.
  void OpenExecute();
  void NextCardExecute();
  void SaveExecute();
  void EditCopy1Execute();
  void EditPaste1Execute();
  void DrawExecute();
  void UndoExecute();
  void ExitExecute();
  void WMDropFiles(const QStringList& Files);
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Panel6Click();
  void Panel7Click();
  void PriceClear();
  // Opens the batch window (made the first time), in MainWindowBatch.cpp.
  // The checked button of the colour group: 0 used, 1 palette, 2 picked.
  int ColorButton() const;
  void BatchExecute();
  // The batch window, or nullptr before it was first opened.
  TBatchForm* BatchForm() const { return FBatchForm; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  // Construction, in MainWindow.cpp.
  void CreateActions();
  void CreateMenus();
  // The controls, group box by group box, in the order the window lays them out.
  void CreateControls(QWidget* client);
  void CreateToolBar(QWidget* client);
  void CreateCardGroup(QWidget* client);
  void CreatePriceGroup(QWidget* client);
  void CreateColorGroup(QWidget* client);
  void CreateFilesGroup(QWidget* client);
  QAction* NewAction(const TCommandText& command);
  void FormCreate();
  void FormDestroy();
  void DisplayHint(const QString& hint);
  void ShowReadMe();
  void ShowVersion();

  // The window's place, in MainWindowPlace.cpp.
  void LoadSettings();
  void SaveSettings();
  // The saved place is the frame's top-left; it is applied once the window is shown and its frame
  // is known, and pulled onto a screen when the title bar would be off every screen.
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void PlaceFrame();
  bool FPlacementPending = true;
  QPoint FFramePlace;

  // Image commands, in MainWindowCommands.cpp.
  // Runs a command; its error goes to the error display.
  void Run(void (TForm1::*Command)());

  // What the model shows and asks, in MainWindowView.cpp.
  void ShowCard(const TVxDIB& Card) override;
  void ClearCard() override;
  void ShowInformation(const std::string& Text) override;
  void ShowFormat(const std::string& Text) override;
  void ShowStatus(const std::string& Text) override;
  void ShowActions(const TActionStates& Actions) override;
  void ShowAnyColorMode(bool Available) override;
  void ShowSwatch(int I, TColor Color) override;
  void ShowMaskPath(TMaskKind Kind, const std::string& Path) override;
  void ShowPalettePanels(const TPalettePanels& Panels) override;
  void SelectPriceText() override;
  std::optional<std::string> ChooseOpenFile(const std::string& Filter,
                                            const std::string& Initial) override;
  std::optional<std::string> ChooseSaveFile(const std::string& Filter,
                                            const std::string& Initial) override;
  bool Confirm(const std::string& Title, const std::string& Text) override;
  void ShowError(const std::string& Text) override;
  int ShowPaletteWindow() override;

  Dialogs& FDialogs;
  TForm2* FForm2 = nullptr;
  HintTracker* FHints = nullptr;
  TMainWindowModel FModel;
  TBatchForm* FBatchForm = nullptr;
  bool FDestroyed = false;

  // The controls, named as in the layout; each one's objectName is the same name.
  QToolBar* ToolBar1 = nullptr;
  StaticText* StaticText1 = nullptr;
  QGroupBox* GroupBox4 = nullptr;
  PictureBox* OpenImage = nullptr;
  StaticText* StaticText5 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  PriceSpinEdit* SpinEdit1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  QRadioButton* RadioButton4 = nullptr;
  QRadioButton* RadioButton5 = nullptr;
  std::array<ColorPanel*, 6> Swatches{};  // Panel2 .. Panel7
  QGroupBox* GroupBox3 = nullptr;
  StaticText* StaticText2 = nullptr;
  StaticText* StaticText3 = nullptr;
  StaticText* StaticText4 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* Open = nullptr;
  QAction* Save = nullptr;
  QAction* Copy = nullptr;
  QAction* Paste = nullptr;
  QAction* Draw = nullptr;
  QAction* Undo = nullptr;
  QAction* Exit = nullptr;
  QAction* ReadMe = nullptr;
  QAction* Version = nullptr;
  QAction* NextCard = nullptr;
  QAction* Batch = nullptr;
  QAction* Exit1 = nullptr;
  std::array<QIcon, 8> ImageList1;
};

// The settings file of an executable: its path with the extension replaced by ".ini".
QString SettingsFileName(const QString& ExePath);
// The executable's folder, up to and including the last path separator.
QString ExeFolder(const QString& ExePath);
// File names as the library takes them (the file system's encoding) and back.
std::string LocalPath(const QString& Path);
QString FromLocalPath(const std::string& Path);

}  // namespace korvel::app
