// TForm1, the native main window: the tool bar, the information line, the card picture, the
// price and colour settings, the three mask paths and the status bar, with the menu bar, the
// pop-up menu and the keys of the commands. Like the Qt window it only lays the controls out:
// what the user does goes to TMainWindowModel, which tells the window what to show through
// TWindowView.
#pragma once

#include "platform/Clipboard.h"
#include "window/MainWindowModel.h"
#include "window/WindowView.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/NativeControls.h"
#include "app/win32/PaletteForm.h"

#include <commctrl.h>

#include <array>
#include <memory>
#include <functional>
#include <string>

namespace korvel::win32 {

class TBatchForm;

class TForm1 : private TWindowView {
public:
  // ExePath (UTF-8) decides where the settings file and the default masks are, as for the
  // model. Creates the window, reads the settings and puts the window at its place, hidden.
  TForm1(HINSTANCE Instance, const std::string& ExePath, TClipboard& Clipboard);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return FWindow; }
  // Opens Path as Open opens a chosen file; an error goes to a message box.
  void OpenFile(const std::string& Path);
  // The keys of the commands and the dialog keys (Tab between the controls) for a message the
  // loop got, the batch window's included; true when the message was handled here.
  bool PreTranslate(MSG& Message);
  // The batch window, once 一括処理 has opened it; null before.
  TBatchForm* BatchForm() const { return FBatchForm.get(); }

private:
  // Construction, in MainForm.cpp.
  // Destroys the window and frees its menus, keys and images.
  void Release();
  void CreateMenus();
  // The controls, group by group, in the order the window lays them out.
  void CreateControls();
  RECT InGroup(const TPlace& Group, const TPlace& Place) const;
  void CreateToolBar();
  void CreateCardGroup();
  void CreatePriceGroup();
  void CreateColorGroup();
  void CreateFilesGroup();
  void CreateToolTips();
  void CreateGroupFrames();
  HWND Child(const wchar_t* Class, const std::string& Text, DWORD Style, const RECT& Place, int Id,
             HFONT Font, DWORD ExStyle = 0);

  // Messages, in MainFormMessages.cpp.
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  LRESULT HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam);
  void Command(int Id);
  // 一括処理: shows the batch window, made on first use.
  // The checked button of the colour group: 0 used, 1 palette, 2 picked.
  int ColorButton() const;
  void BatchExecute();
  // Runs Step through the model: an exception it raises ends it there and is shown in an
  // error box.
  void Run(const std::function<void()>& Command) { FModel.Run(Command); }
  void Close();
  void ShowText(const char* Title, const char* Text);
  bool CommandEnabled(int Id) const;

  // The current hint (long form) and its tracking: menus, the tool bar and the controls.
  void SetHint(const std::string& Hint);
  std::string HintAt(POINT Client) const;
  void MenuSelect(UINT Item, UINT Flags, HMENU Menu);
  void MeasureMenuImage(MEASUREITEMSTRUCT& Item) const;
  void DrawMenuImage(const DRAWITEMSTRUCT& Item) const;

  // The price box.
  static LRESULT CALLBACK PriceBoxProc(HWND Box, UINT Message, WPARAM WParam, LPARAM LParam,
                                       UINT_PTR Id, DWORD_PTR Data);
  std::string PriceText() const;
  void SetPriceText(const std::string& Text);
  void StepPrice(int Steps);
  void PastePrice();

  // The window's place as the settings file keeps it.
  TWindowPlace FramePlace() const;

  // What the model shows and asks, in MainFormView.cpp.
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

  HINSTANCE FInstance;
  TClipboard& FClipboard;
  TScale FScale;
  TFont FWindowFont, FGroupFont, FGothicFont, FUIFont, FInformationFont;
  HIMAGELIST FImages = nullptr;
  HACCEL FKeys = nullptr;
  HWND FWindow = nullptr;
  HMENU FMainMenu = nullptr;
  HMENU FPopupMenu = nullptr;
  TForm2 FForm2;
  std::unique_ptr<TBatchForm> FBatchForm;
  TMainWindowModel FModel;
  bool FSettingsSaved = false;
  std::string FHint;      // the current hint
  bool FInMenu = false;   // a menu is open: its items' hints count, not the controls'
  std::wstring FTip;      // the tool tip the tool bar asked for last
  HWND FLastFocus = nullptr;  // the control that had the focus when the window was deactivated

  HWND ToolBar1 = nullptr, StaticText1 = nullptr, OpenImage = nullptr, StaticText5 = nullptr;
  HWND RadioButton1 = nullptr, RadioButton2 = nullptr, SpinEdit1 = nullptr, UpDown1 = nullptr;
  HWND RadioButton3 = nullptr, RadioButton4 = nullptr, RadioButton5 = nullptr;
  std::array<HWND, 6> Swatches{};  // Panel2 .. Panel7
  std::array<HWND, 3> PathTexts{};  // StaticText2 .. StaticText4
  std::array<HWND, 3> PathButtons{};  // Button3 .. Button5
  HWND GroupBox2 = nullptr;
  HWND FBevel = nullptr;  // the frame of the picture, kept just above the group boxes
  HWND StatusBar1 = nullptr;
};

}  // namespace korvel::win32
