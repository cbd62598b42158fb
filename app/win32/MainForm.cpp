// TForm1's construction: its class, keys and tool images, its menus and its controls, laid out
// at the screen's scale, and its place from the settings file.
#include "platform/Errors.h"
#include "window/WindowPlacement.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/MainForm.h"
#include "app/win32/BatchForm.h"
#include "app/win32/WindowIds.h"

#include <shellapi.h>

namespace korvel::win32 {

namespace {

// Static texts that show one line, cut at their end or in their middle, never wrapped.
constexpr DWORD kInset = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE;

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The tool images, a strip of 16 x 16 pictures in the order of their indices, magenta masked.
constexpr int kToolImagesResource = 2;
constexpr COLORREF kToolImagesMask = RGB(255, 0, 255);
constexpr int kToolImageCount = 8;

// A key written "Ctrl+O" or "F9" as an accelerator for Id; false for none.
bool ParseKey(const char* Shortcut, int Id, ACCEL& Key) {
  std::string key = Shortcut;
  Key = {FVIRTKEY, 0, static_cast<WORD>(Id)};
  if (key.rfind("Ctrl+", 0) == 0) {
    Key.fVirt |= FCONTROL;
    key.erase(0, 5);
  }
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
    Key.key = static_cast<WORD>(key[0]);
    return true;
  }
  if (key.size() >= 2 && key[0] == 'F') {
    const int n = std::atoi(key.c_str() + 1);
    if (n < 1 || n > 24) return false;
    Key.key = static_cast<WORD>(VK_F1 + n - 1);
    return true;
  }
  return false;
}

// A menu item's text: its caption and, after a tab, its key.
std::wstring MenuText(const char* Caption, const char* Shortcut) {
  std::wstring text = Wide(Caption);
  if (*Shortcut) text += L"\t" + Wide(Shortcut);
  return text;
}

BOOL CALLBACK AddScreen(HMONITOR Monitor, HDC, LPRECT, LPARAM Screens) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (::GetMonitorInfoW(Monitor, &info)) {
    auto area = [](const RECT& r) {
      return TScreenRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
    };
    reinterpret_cast<std::vector<TScreenArea>*>(Screens)->push_back(
        {area(info.rcMonitor), area(info.rcWork)});
  }
  return TRUE;
}

std::vector<TScreenArea> ScreenAreas() {
  std::vector<TScreenArea> screens;
  ::EnumDisplayMonitors(nullptr, nullptr, AddScreen, reinterpret_cast<LPARAM>(&screens));
  return screens;
}

// The tool images at the screen's scale, nearest-neighbour, so the pictures stay crisp.
HIMAGELIST LoadToolImages(HINSTANCE Instance, const TScale& Scale) {
  const int size = Scale(16);
  HIMAGELIST list = ::ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, kToolImageCount, 0);
  HBITMAP strip = static_cast<HBITMAP>(::LoadImageW(Instance, MAKEINTRESOURCEW(kToolImagesResource),
                                                    IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!list || !strip) return list;
  HDC screen = ::GetDC(nullptr);
  HDC from = ::CreateCompatibleDC(screen);
  HDC to = ::CreateCompatibleDC(screen);
  HBITMAP scaled = ::CreateCompatibleBitmap(screen, size * kToolImageCount, size);
  HGDIOBJ oldFrom = ::SelectObject(from, strip);
  HGDIOBJ oldTo = ::SelectObject(to, scaled);
  ::SetStretchBltMode(to, COLORONCOLOR);
  ::StretchBlt(to, 0, 0, size * kToolImageCount, size, from, 0, 0, 16 * kToolImageCount, 16, SRCCOPY);
  ::SelectObject(from, oldFrom);
  ::SelectObject(to, oldTo);
  ::DeleteDC(from);
  ::DeleteDC(to);
  ::ReleaseDC(nullptr, screen);
  ::ImageList_AddMasked(list, scaled, kToolImagesMask);
  ::DeleteObject(scaled);
  ::DeleteObject(strip);
  return list;
}

}  // namespace

TForm1::TForm1(HINSTANCE Instance, const std::string& ExePath, TClipboard& Clipboard)
    : FInstance(Instance),
      FClipboard(Clipboard),
      FScale(ScreenDpi()),
      FWindowFont(MakeFont(FScale, kPGothic, kWindowFontSize, true)),
      FGroupFont(MakeFont(FScale, kPGothic, kWindowFontSize)),
      FGothicFont(MakeFont(FScale, kGothic, kWindowFontSize)),
      FUIFont(MakeFont(FScale, kUIGothic, kWindowFontSize)),
      FInformationFont(MakeFont(FScale, kUIGothic, kInformationFontSize)),
      FForm2(Instance, FScale),
      FModel(*this, ExePath) {
  RegisterControlClasses(Instance);
  // The program's icon is resource 1.
  RegisterWindowClass(Instance, kMainWindowClass, WindowProc, 1);

  FImages = LoadToolImages(Instance, FScale);
  std::vector<ACCEL> keys;
  for (const TCommandText& command : kCommands) {
    ACCEL key;
    if (ParseKey(command.Shortcut, CommandId(command.Command), key)) keys.push_back(key);
  }
  FKeys = ::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));

  ::CreateWindowExW(0, kMainWindowClass, Wide(kMainWindowCaption).c_str(), kWindowStyle,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                    Instance, this);
  // The window refers to this object: if making the rest fails, it goes before the object does.
  try {
    if (!FWindow) throw EOutOfResources("Cannot create the main window");
    ::SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(FWindowFont.get()), FALSE);
    CreateMenus();
    CreateControls();
    ::DragAcceptFiles(FWindow, TRUE);

    // The frame around a client area of the layout's size, below the menu bar.
    RECT frame{0, 0, FScale(kClientWidth), FScale(kClientHeight)};
    ::AdjustWindowRectEx(&frame, kWindowStyle, TRUE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const TWindowPlace asked = FModel.Start({kDesignedLeft, kDesignedTop});
    const int titleHeight = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYFIXEDFRAME);
    const TWindowPlace place = TitleBarOnScreen(asked, width, titleHeight, ScreenAreas());
    ::SetWindowPos(FWindow, nullptr, place.Left, place.Top, width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar that wraps onto a second line takes from the client area: the frame grows by it.
    RECT client;
    ::GetClientRect(FWindow, &client);
    if (client.bottom < FScale(kClientHeight))
      ::SetWindowPos(FWindow, nullptr, 0, 0, width, height + FScale(kClientHeight) - client.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  } catch (...) {
    Release();
    throw;
  }
  FLastFocus = RadioButton1;
}

TForm1::~TForm1() { Release(); }

void TForm1::Release() {
  FBatchForm.reset();
  if (FWindow) ::DestroyWindow(FWindow);
  if (FPopupMenu) ::DestroyMenu(FPopupMenu);
  if (FKeys) ::DestroyAcceleratorTable(FKeys);
  if (FImages) ::ImageList_Destroy(FImages);
  FPopupMenu = nullptr;
  FKeys = nullptr;
  FImages = nullptr;
}

void TForm1::CreateMenus() {
  auto add = [](HMENU Menu, int Id) {
    if (Id == 0) {
      ::AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr);
      return;
    }
    const TCommandText* command = CommandOf(Id);
    const std::wstring text = Id == kCmdExit1 ? MenuText(kExit1Caption, CommandText(TCommand::Exit).Shortcut)
                                              : MenuText(command->Caption, command->Shortcut);
    ::AppendMenuW(Menu, MF_STRING | (command && !command->EnabledAtStart ? MF_GRAYED : 0),
                  static_cast<UINT_PTR>(Id), text.c_str());
    // The image is drawn by the window (WM_DRAWITEM), at the screen's scale.
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_BITMAP;
    item.hbmpItem = HBMMENU_CALLBACK;
    if (ImageOf(Id) >= 0) ::SetMenuItemInfoW(Menu, static_cast<UINT>(Id), FALSE, &item);
  };
  auto submenu = [](HMENU Bar, const char* Caption, HMENU Menu) {
    ::AppendMenuW(Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Menu), Wide(Caption).c_str());
  };
  FMainMenu = ::CreateMenu();
  HMENU file = ::CreatePopupMenu();
  for (int id : {int{kCmdOpen}, int{kCmdNextCard}, int{kCmdSave}, 0, int{kCmdExit1}}) add(file, id);
  HMENU clipboard = ::CreatePopupMenu();
  for (int id : {int{kCmdCopy}, int{kCmdPaste}}) add(clipboard, id);
  HMENU run = ::CreatePopupMenu();
  for (int id : {int{kCmdDraw}, int{kCmdUndo}, 0, int{kCmdBatch}}) add(run, id);
  submenu(FMainMenu, kFileMenuCaption, file);
  submenu(FMainMenu, kClipboardMenuCaption, clipboard);
  submenu(FMainMenu, kRunMenuCaption, run);
  ::SetMenu(FWindow, FMainMenu);

  FPopupMenu = ::CreatePopupMenu();
  for (int id : {int{kCmdOpen}, int{kCmdNextCard}, int{kCmdSave}, 0, int{kCmdCopy}, int{kCmdPaste}, 0,
                 int{kCmdDraw}, int{kCmdUndo}, 0, int{kCmdExit}})
    add(FPopupMenu, id);
}

HWND TForm1::Child(const wchar_t* Class, const std::string& Text, DWORD Style, const RECT& Place,
                   int Id, HFONT Font, DWORD ExStyle) {
  HWND child = CreateChild(FWindow, Class, Text, Style, Place, Id, ExStyle);
  if (child && Font) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  return child;
}

// Every control is a child of the window itself, placed at its group's offset: a group box is
// only a frame, drawn below the controls in it (CreateGroupFrames).
RECT TForm1::InGroup(const TPlace& Group, const TPlace& Place) const {
  return FScale.Rect(Place, Group.Left, Group.Top);
}

void TForm1::CreateControls() {
  CreateToolBar();
  // The information line.
  StaticText1 = Child(L"STATIC", kNoPictureText, kInset | SS_ENDELLIPSIS, FScale.Rect(kInformationPlace),
                      kIdInformation, FInformationFont.get(), WS_EX_STATICEDGE);

  CreateCardGroup();
  CreatePriceGroup();
  CreateColorGroup();
  CreateFilesGroup();
  CreateToolTips();
  StatusBar1 = Child(STATUSCLASSNAMEW, "", CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER,
                     FScale.Rect(kStatusBarPlace), kIdStatusBar, FWindowFont.get());
  ::SendMessageW(StatusBar1, SB_SIMPLE, TRUE, 0);

  CreateGroupFrames();
}

void TForm1::CreateToolBar() {
  ToolBar1 = Child(TOOLBARCLASSNAMEW, "",
                   TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                   FScale.Rect(kToolBarPlace), kIdToolBar, nullptr);
  ::SendMessageW(ToolBar1, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  ::SendMessageW(ToolBar1, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages));
  std::vector<TBBUTTON> buttons;
  for (int id : {int{kCmdOpen}, int{kCmdNextCard}, int{kCmdSave}, 0, int{kCmdCopy}, int{kCmdPaste}, 0,
                 int{kCmdDraw}, int{kCmdUndo}}) {
    TBBUTTON button{};
    if (id == 0) {
      button.fsStyle = BTNS_SEP;
    } else {
      button.iBitmap = ImageOf(id);
      button.idCommand = id;
      button.fsState = CommandOf(id)->EnabledAtStart ? TBSTATE_ENABLED : 0;
      button.fsStyle = BTNS_BUTTON;
    }
    buttons.push_back(button);
  }
  ::SendMessageW(ToolBar1, TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
}

// The card picture and its format. The picture is made before its frame, so it lies on it.
void TForm1::CreateCardGroup() {
  OpenImage = CreatePictureBox(FWindow, kIdPicture, InGroup(kCardGroupPlace, kPicturePlace), FScale);
  FBevel = Child(L"STATIC", "", SS_SUNKEN, InGroup(kCardGroupPlace, kBevelPlace), kIdBevel1, nullptr);
  Child(L"STATIC", kFormatLabel, SS_NOPREFIX, InGroup(kCardGroupPlace, kFormatLabelPlace), kIdLabel4,
        FGroupFont.get());
  StaticText5 = Child(L"STATIC", "", kInset, InGroup(kCardGroupPlace, kFormatPlace), kIdFormat,
                      FGroupFont.get(), WS_EX_STATICEDGE);
}

// Price settings: the tag kind, and the price box with its up-down buttons.
void TForm1::CreatePriceGroup() {
  RadioButton1 = Child(L"BUTTON", kPriceTagCaption, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
                       InGroup(kPriceGroupPlace, kPriceTagPlace), kIdPriceTag, FGroupFont.get());
  RadioButton2 = Child(L"BUTTON", kSoldOutTagCaption, BS_AUTORADIOBUTTON,
                       InGroup(kPriceGroupPlace, kSoldOutTagPlace), kIdSoldOutTag, FGroupFont.get());
  Check(RadioButton1, true);
  SpinEdit1 = Child(L"EDIT", "0", ES_LEFT | ES_AUTOHSCROLL | WS_GROUP | WS_TABSTOP,
                    InGroup(kPriceGroupPlace, kPricePlace), kIdPrice, FUIFont.get(), WS_EX_CLIENTEDGE);
  ::SendMessageW(SpinEdit1, EM_SETLIMITTEXT, kPriceMaxLength, 0);
  ::SetWindowSubclass(SpinEdit1, PriceBoxProc, 1, reinterpret_cast<DWORD_PTR>(this));
  // The up-down buttons take the right end of the box. They never move a value of their own:
  // each click or arrow key asks the window for a step (UDN_DELTAPOS).
  UpDown1 = Child(UPDOWN_CLASSW, "", UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, RECT{},
                  kIdPriceUpDown, nullptr);
  ::SendMessageW(UpDown1, UDM_SETBUDDY, reinterpret_cast<WPARAM>(SpinEdit1), 0);
  ::SendMessageW(UpDown1, UDM_SETRANGE32, static_cast<WPARAM>(-1), 1);
  ::SendMessageW(UpDown1, UDM_SETPOS32, 0, 0);
}

// Colour settings.
void TForm1::CreateColorGroup() {
  const std::array<const char*, 3> modes = {kUsedColorsCaption, kPaletteColorsCaption,
                                            kPickedColorsCaption};
  std::array<HWND, 3> modeButtons{};
  for (std::size_t i = 0; i < modes.size(); ++i)
    modeButtons[i] = Child(L"BUTTON", modes[i], BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                           InGroup(kColorGroupPlace, kColorModePlaces[i]),
                           kIdUsedColors + static_cast<int>(i), FGroupFont.get());
  RadioButton3 = modeButtons[0];
  RadioButton4 = modeButtons[1];
  RadioButton5 = modeButtons[2];
  Check(RadioButton3, true);
  ::EnableWindow(RadioButton5, FALSE);
  for (int i = 0; i < 6; ++i) {
    const bool picked = i >= 4;
    Swatches[static_cast<std::size_t>(i)] =
        CreateColorPanel(FWindow, kIdSwatch2 + i, InGroup(kColorGroupPlace, SwatchPlace(i)),
                         picked ? TBevel::Raised : TBevel::Lowered);
  }
  ::SetWindowLongPtrW(Swatches[0], GWL_STYLE, ::GetWindowLongPtrW(Swatches[0], GWL_STYLE) | WS_GROUP);
}

// The three mask paths.
void TForm1::CreateFilesGroup() {
  const std::array<const char*, 3> labels = {kTagFileLabel, kFontFileLabel, kSoldOutFileLabel};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const int row = static_cast<int>(i);
    Child(L"STATIC", labels[i], SS_NOPREFIX, InGroup(kFilesGroupPlace, FileLabelPlace(row)),
          kIdLabel1 + row, FGroupFont.get());
    PathTexts[i] = Child(L"STATIC", "", kInset | SS_PATHELLIPSIS, InGroup(kFilesGroupPlace, FilePathPlace(row)),
                         kIdTagPath + row, FUIFont.get(), WS_EX_STATICEDGE);
    PathButtons[i] = Child(L"BUTTON", kPathButtonCaption, BS_PUSHBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
                           InGroup(kFilesGroupPlace, FileButtonPlace(row)), kIdTagButton + row,
                           FGroupFont.get());
  }
}

// Tool tips: the short part of each control's hint, as the tool bar shows its commands'.
void TForm1::CreateToolTips() {
  HWND tips = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FWindow,
                                nullptr, FInstance, nullptr);
  std::vector<std::pair<HWND, const char*>> tipped = {{SpinEdit1, kPriceHint},
                                                      {Swatches[4], kSwatchHint},
                                                      {Swatches[5], kSwatchHint}};
  for (HWND button : PathButtons) tipped.emplace_back(button, kPathButtonHint);
  // The colour group's hint stands for the controls in it that have none of their own.
  for (HWND control : {RadioButton3, RadioButton4, RadioButton5, Swatches[0], Swatches[1],
                       Swatches[2], Swatches[3]})
    tipped.emplace_back(control, kColorGroupHint);
  for (const auto& [control, hint] : tipped) {
    std::wstring text = Wide(ShortHint(hint));
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = FWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text.data();  // the tool tip keeps a copy
    ::SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  ::SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, FScale(400));
}

// The group boxes, below everything; the frame of the picture just above them.
void TForm1::CreateGroupFrames() {
  ::SetWindowPos(FBevel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  struct TGroup {
    const char* Caption;
    TPlace Place;
    int Id;
    HFONT Font;
  };
  const TGroup groups[] = {
      {kCardGroupCaption, kCardGroupPlace, kIdGroupBox4, FGroupFont.get()},
      {kPriceGroupCaption, kPriceGroupPlace, kIdGroupBox1, FGroupFont.get()},
      // The colour group's caption is fixed-pitch, its contents proportional.
      {kColorGroupCaption, kColorGroupPlace, kIdGroupBox2, FGothicFont.get()},
      {kFilesGroupCaption, kFilesGroupPlace, kIdGroupBox3, FGroupFont.get()},
  };
  for (const TGroup& group : groups) {
    HWND box = Child(L"BUTTON", group.Caption, BS_GROUPBOX, FScale.Rect(group.Place), group.Id, group.Font);
    ::SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (group.Id == kIdGroupBox2) GroupBox2 = box;
  }
}

}  // namespace korvel::win32
