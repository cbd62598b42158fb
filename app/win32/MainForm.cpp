#include "compose/CardSize.h"
#include "platform/Errors.h"
#include "window/ErrorText.h"
#include "window/WindowPlacement.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/MainForm.h"
#include "app/win32/WindowIds.h"

#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <new>

namespace korvel::win32 {

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The tool images, a strip of 16 x 16 pictures in the order of their indices, magenta masked.
constexpr int kToolImagesResource = 2;
constexpr COLORREF kToolImagesMask = RGB(255, 0, 255);
constexpr int kToolImageCount = 7;

int CommandId(TCommand Command) { return kCommandBase + static_cast<int>(Command); }

// The command of an identifier, or nothing for the exit item and anything else.
const TCommandText* CommandOf(int Id) {
  const int index = Id - kCommandBase;
  if (index < 0 || index >= static_cast<int>(kCommands.size())) return nullptr;
  return &kCommands[static_cast<std::size_t>(index)];
}

// The image of a command's menu item, -1 for none.
int ImageOf(int Id) {
  if (Id == kCmdExit1) return kExit1Image;
  const TCommandText* command = CommandOf(Id);
  return command ? command->Image : -1;
}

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

// Filter "DESCRIPTION (*.a *.b)" as the common dialogs take it: "DESCRIPTION (*.a *.b)", NUL,
// "*.a;*.b", NUL, NUL.
std::wstring DialogFilter(const std::string& Filter) {
  const std::size_t open = Filter.rfind('(');
  const std::size_t close = Filter.rfind(')');
  std::string patterns = open != std::string::npos && close != std::string::npos && close > open
                             ? Filter.substr(open + 1, close - open - 1)
                             : "*.*";
  std::replace(patterns.begin(), patterns.end(), ' ', ';');
  std::wstring filter = Wide(Filter);
  filter.push_back(L'\0');
  filter += Wide(patterns);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  return filter;
}

// A path split for the common dialogs: its folder and its name, with Windows separators.
struct TDialogStart {
  std::wstring Folder;
  std::wstring Name;
};
TDialogStart DialogStart(const std::string& Initial) {
  std::wstring path = Wide(Initial);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  const std::size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return {L"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Runs a common file dialog; the chosen file as UTF-8, or nothing when cancelled.
template <typename Dialog>
std::optional<std::string> RunFileDialog(Dialog Show, HWND Owner, const std::string& Filter,
                                         const std::string& Initial, DWORD Flags,
                                         const wchar_t* DefaultExtension) {
  const std::wstring filter = DialogFilter(Filter);
  const TDialogStart start = DialogStart(Initial);
  for (bool named : {true, false}) {
    // A name the dialog refuses (a character a file name cannot have) would keep it from
    // coming up at all: it then comes up with no name in the same folder.
    std::wstring file(32768, L'\0');
    if (named) std::copy_n(start.Name.begin(), std::min(start.Name.size(), file.size() - 1), file.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = start.Folder.empty() ? nullptr : start.Folder.c_str();
    dialog.lpstrDefExt = DefaultExtension;
    dialog.Flags = Flags | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR |
                   OFN_PATHMUSTEXIST;
    if (Show(&dialog)) return Narrow(file.c_str());
    if (::CommDlgExtendedError() == 0) return std::nullopt;
  }
  return std::nullopt;
}

// A window's rectangle in Parent's client coordinates.
RECT ChildRect(HWND Parent, HWND Child) {
  RECT rect{};
  ::GetWindowRect(Child, &rect);
  ::MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

bool Checked(HWND Button) { return ::SendMessageW(Button, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Check(HWND Button, bool On) {
  ::SendMessageW(Button, BM_SETCHECK, On ? BST_CHECKED : BST_UNCHECKED, 0);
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
  for (int id : {int{kCmdOpen}, int{kCmdSave}, 0, int{kCmdExit1}}) add(file, id);
  HMENU clipboard = ::CreatePopupMenu();
  for (int id : {int{kCmdCopy}, int{kCmdPaste}}) add(clipboard, id);
  HMENU run = ::CreatePopupMenu();
  for (int id : {int{kCmdDraw}, int{kCmdUndo}}) add(run, id);
  submenu(FMainMenu, kFileMenuCaption, file);
  submenu(FMainMenu, kClipboardMenuCaption, clipboard);
  submenu(FMainMenu, kRunMenuCaption, run);
  ::SetMenu(FWindow, FMainMenu);

  FPopupMenu = ::CreatePopupMenu();
  for (int id : {int{kCmdOpen}, int{kCmdSave}, 0, int{kCmdCopy}, int{kCmdPaste}, 0, int{kCmdDraw},
                 int{kCmdUndo}, 0, int{kCmdExit}})
    add(FPopupMenu, id);
}

HWND TForm1::Child(const wchar_t* Class, const std::string& Text, DWORD Style, const RECT& Place,
                   int Id, HFONT Font, DWORD ExStyle) {
  HWND child = CreateChild(FWindow, Class, Text, Style, Place, Id, ExStyle);
  if (child && Font) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
  return child;
}

void TForm1::CreateControls() {
  const TScale& s = FScale;
  // Every control is a child of the window itself, placed at its group's offset: a group box
  // is only a frame, drawn below the controls in it.
  auto in = [&s](const TPlace& Group, const TPlace& Place) {
    return s.Rect(Place, Group.Left, Group.Top);
  };
  constexpr DWORD kInset = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE;

  ToolBar1 = Child(TOOLBARCLASSNAMEW, "",
                   TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                   s.Rect(kToolBarPlace), kIdToolBar, nullptr);
  ::SendMessageW(ToolBar1, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  ::SendMessageW(ToolBar1, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages));
  std::vector<TBBUTTON> buttons;
  for (int id : {int{kCmdOpen}, int{kCmdSave}, 0, int{kCmdCopy}, int{kCmdPaste}, 0, int{kCmdDraw},
                 int{kCmdUndo}}) {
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

  StaticText1 = Child(L"STATIC", kNoPictureText, kInset | SS_ENDELLIPSIS, s.Rect(kInformationPlace),
                      kIdInformation, FInformationFont.get(), WS_EX_STATICEDGE);

  // The card picture and its format. The picture is made before its frame, so it lies on it.
  OpenImage = CreatePictureBox(FWindow, kIdPicture, in(kCardGroupPlace, kPicturePlace), s);
  HWND bevel = Child(L"STATIC", "", SS_SUNKEN, in(kCardGroupPlace, kBevelPlace), kIdBevel1, nullptr);
  Child(L"STATIC", kFormatLabel, SS_NOPREFIX, in(kCardGroupPlace, kFormatLabelPlace), kIdLabel4,
        FGroupFont.get());
  StaticText5 = Child(L"STATIC", "", kInset, in(kCardGroupPlace, kFormatPlace), kIdFormat,
                      FGroupFont.get(), WS_EX_STATICEDGE);

  // Price settings: the tag kind, and the price box with its up-down buttons.
  RadioButton1 = Child(L"BUTTON", kPriceTagCaption, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
                       in(kPriceGroupPlace, kPriceTagPlace), kIdPriceTag, FGroupFont.get());
  RadioButton2 = Child(L"BUTTON", kSoldOutTagCaption, BS_AUTORADIOBUTTON,
                       in(kPriceGroupPlace, kSoldOutTagPlace), kIdSoldOutTag, FGroupFont.get());
  Check(RadioButton1, true);
  SpinEdit1 = Child(L"EDIT", "0", ES_LEFT | ES_AUTOHSCROLL | WS_GROUP | WS_TABSTOP,
                    in(kPriceGroupPlace, kPricePlace), kIdPrice, FUIFont.get(), WS_EX_CLIENTEDGE);
  ::SendMessageW(SpinEdit1, EM_SETLIMITTEXT, kPriceMaxLength, 0);
  ::SetWindowSubclass(SpinEdit1, PriceBoxProc, 1, reinterpret_cast<DWORD_PTR>(this));
  // The up-down buttons take the right end of the box. They never move a value of their own:
  // each click or arrow key asks the window for a step (UDN_DELTAPOS).
  UpDown1 = Child(UPDOWN_CLASSW, "", UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, RECT{},
                  kIdPriceUpDown, nullptr);
  ::SendMessageW(UpDown1, UDM_SETBUDDY, reinterpret_cast<WPARAM>(SpinEdit1), 0);
  ::SendMessageW(UpDown1, UDM_SETRANGE32, static_cast<WPARAM>(-1), 1);
  ::SendMessageW(UpDown1, UDM_SETPOS32, 0, 0);

  // Colour settings.
  const std::array<const char*, 3> modes = {kUsedColorsCaption, kPaletteColorsCaption,
                                            kPickedColorsCaption};
  std::array<HWND, 3> modeButtons{};
  for (std::size_t i = 0; i < modes.size(); ++i)
    modeButtons[i] = Child(L"BUTTON", modes[i], BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                           in(kColorGroupPlace, kColorModePlaces[i]),
                           kIdUsedColors + static_cast<int>(i), FGroupFont.get());
  RadioButton3 = modeButtons[0];
  RadioButton4 = modeButtons[1];
  RadioButton5 = modeButtons[2];
  Check(RadioButton3, true);
  ::EnableWindow(RadioButton5, FALSE);
  for (int i = 0; i < 6; ++i) {
    const bool picked = i >= 4;
    Swatches[static_cast<std::size_t>(i)] =
        CreateColorPanel(FWindow, kIdSwatch2 + i, in(kColorGroupPlace, SwatchPlace(i)),
                         picked ? TBevel::Raised : TBevel::Lowered);
  }
  ::SetWindowLongPtrW(Swatches[0], GWL_STYLE, ::GetWindowLongPtrW(Swatches[0], GWL_STYLE) | WS_GROUP);

  // The three mask paths.
  const std::array<const char*, 3> labels = {kTagFileLabel, kFontFileLabel, kSoldOutFileLabel};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const int row = static_cast<int>(i);
    Child(L"STATIC", labels[i], SS_NOPREFIX, in(kFilesGroupPlace, FileLabelPlace(row)),
          kIdLabel1 + row, FGroupFont.get());
    PathTexts[i] = Child(L"STATIC", "", kInset | SS_PATHELLIPSIS, in(kFilesGroupPlace, FilePathPlace(row)),
                         kIdTagPath + row, FUIFont.get(), WS_EX_STATICEDGE);
    PathButtons[i] = Child(L"BUTTON", kPathButtonCaption, BS_PUSHBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0),
                           in(kFilesGroupPlace, FileButtonPlace(row)), kIdTagButton + row,
                           FGroupFont.get());
  }

  // Tool tips: the short part of each control's hint, as the tool bar shows its commands'.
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
  ::SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, s(400));

  StatusBar1 = Child(STATUSCLASSNAMEW, "", CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER,
                     s.Rect(kStatusBarPlace), kIdStatusBar, FWindowFont.get());
  ::SendMessageW(StatusBar1, SB_SIMPLE, TRUE, 0);

  // The group boxes, below everything; the frame of the picture just above them.
  ::SetWindowPos(bevel, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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
    HWND box = Child(L"BUTTON", group.Caption, BS_GROUPBOX, s.Rect(group.Place), group.Id, group.Font);
    ::SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (group.Id == kIdGroupBox2) GroupBox2 = box;
  }
}

LRESULT CALLBACK TForm1::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<const CREATESTRUCTW*>(LParam)->lpCreateParams);
    form->FWindow = Window;
    ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (!form) return ::DefWindowProcW(Window, Message, WParam, LParam);
  if (Message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    form->FWindow = nullptr;
    return ::DefWindowProcW(Window, Message, WParam, LParam);
  }
  return form->HandleMessage(Message, WParam, LParam);
}

LRESULT TForm1::HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_COMMAND: {
      const int id = LOWORD(WParam);
      const int code = HIWORD(WParam);
      if (id >= kCmdOpen && id <= kCmdExit1) {
        Command(id);
      } else if (code == BN_CLICKED && id >= kIdTagButton && id <= kIdSoldOutButton) {
        const TMaskKind kinds[] = {TMaskKind::Tag, TMaskKind::Font, TMaskKind::SoldOut};
        Run([&] { FModel.ChooseMask(kinds[id - kIdTagButton]); });
      } else if (code == BN_CLICKED && (id == kIdSwatch2 + 4 || id == kIdSwatch2 + 5)) {
        Run([&] { FModel.PickColor(id == kIdSwatch2 + 4); });
      }
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(LParam);
      if (header->code == UDN_DELTAPOS && header->hwndFrom == UpDown1) {
        StepPrice(reinterpret_cast<const NMUPDOWN*>(LParam)->iDelta > 0 ? 1 : -1);
        return 1;  // the up-down buttons keep no position of their own
      }
      if (header->code == TTN_GETDISPINFOW) {
        auto* tip = reinterpret_cast<NMTTDISPINFOW*>(LParam);
        const TCommandText* command = CommandOf(static_cast<int>(header->idFrom));
        FTip = command ? Wide(ShortHint(command->Hint)) : std::wstring();
        tip->lpszText = FTip.data();
        return 0;
      }
      break;
    }
    case WM_SETCURSOR:
      if (!FInMenu) {
        POINT at;
        ::GetCursorPos(&at);
        ::ScreenToClient(FWindow, &at);
        SetHint(HintAt(at));
      }
      // A control sets its own cursor (the text box its I-beam).
      if (reinterpret_cast<HWND>(WParam) != FWindow) return FALSE;
      break;
    case WM_ENTERMENULOOP:
      FInMenu = true;
      break;
    case WM_EXITMENULOOP:
      FInMenu = false;
      SetHint("");
      break;
    case WM_MENUSELECT:
      MenuSelect(LOWORD(WParam), HIWORD(WParam), reinterpret_cast<HMENU>(LParam));
      return 0;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(LParam);
      if (item->CtlType == ODT_MENU) {
        MeasureMenuImage(*item);
        return TRUE;
      }
      break;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(LParam);
      if (item->CtlType == ODT_MENU) {
        DrawMenuImage(*item);
        return TRUE;
      }
      break;
    }
    case WM_CONTEXTMENU: {
      POINT at{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      if (at.x == -1 && at.y == -1) {  // the menu key: at the window's top-left
        at = {0, 0};
        ::ClientToScreen(FWindow, &at);
      }
      ::TrackPopupMenu(FPopupMenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, FWindow, nullptr);
      return 0;
    }
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(WParam);
      std::vector<std::string> files;
      const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.push_back(Narrow(name));
      }
      ::DragFinish(drop);
      Run([&] { FModel.DropFiles(files); });
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(WParam);
      ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      // The focus goes back to the control that had it when the window is active again.
      if (LOWORD(WParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(FWindow, focus)) FLastFocus = focus;
      } else if (FLastFocus && ::IsWindow(FLastFocus)) {
        ::SetFocus(FLastFocus);
        return 0;
      }
      break;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_ENDSESSION:
      // Windows ends with the user's session: the settings are written as at a close.
      if (WParam && !FSettingsSaved) {
        FSettingsSaved = true;
        Run([&] { FModel.SaveSettings(FramePlace()); });
      }
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
  }
  return ::DefWindowProcW(FWindow, Message, WParam, LParam);
}

bool TForm1::CommandEnabled(int Id) const {
  const TActionStates& actions = FModel.Actions();
  switch (Id) {
    case kCmdSave: return actions.Save;
    case kCmdCopy: return actions.Copy;
    case kCmdDraw: return actions.Draw;
    case kCmdUndo: return actions.Undo;
    default: return true;
  }
}

void TForm1::Command(int Id) {
  // A disabled command does not run, whatever sent it.
  if (!CommandEnabled(Id)) return;
  switch (Id) {
    case kCmdOpen: Run([&] { FModel.OpenExecute(); }); break;
    case kCmdSave: Run([&] { FModel.SaveExecute(); }); break;
    case kCmdCopy: Run([&] { FModel.CopyExecute(FClipboard); }); break;
    case kCmdPaste: Run([&] { FModel.PasteExecute(FClipboard); }); break;
    case kCmdDraw: {
      const TTagKind kind = Checked(RadioButton1) ? TTagKind::Price : TTagKind::SoldOut;
      const TColorMode mode = Checked(RadioButton4)   ? TColorMode::Palette
                              : Checked(RadioButton5) ? TColorMode::Picked
                                                      : TColorMode::Used;
      const int price = PriceValue();
      Run([&] { FModel.DrawExecute(kind, mode, price); });
      break;
    }
    case kCmdUndo: Run([&] { FModel.UndoExecute(); }); break;
    case kCmdExit:
    case kCmdExit1: Close(); break;
    case kCmdReadMe: ShowText(kReadMeTitle, kReadMeText); break;
    case kCmdVersion: ShowText(kVersionTitle, kVersionText); break;
  }
}

template <typename Step>
void TForm1::Run(Step&& Command) {
  std::string message;
  try {
    Command();
    return;
  } catch (const std::bad_alloc&) {
    message = kOutOfMemoryText;
  } catch (const std::exception& e) {
    message = e.what();
  }
  ShowError(message);
}

void TForm1::OpenFile(const std::string& Path) {
  Run([&] { FModel.OpenFile(Path); });
}

void TForm1::Close() {
  // The settings are written once, when the window goes; an error is shown, and the window
  // goes all the same.
  if (!FSettingsSaved) {
    FSettingsSaved = true;
    Run([&] { FModel.SaveSettings(FramePlace()); });
  }
  ::DestroyWindow(FWindow);
}

void TForm1::ShowError(const std::string& Message) {
  ::MessageBoxW(FWindow, Wide(ErrorDisplayText(Message)).c_str(), Wide(kApplicationTitle).c_str(),
                MB_OK | MB_ICONERROR);
}

void TForm1::ShowText(const char* Title, const char* Text) {
  ::MessageBoxW(FWindow, Wide(Text).c_str(), Wide(Title).c_str(), MB_OK | MB_ICONINFORMATION);
}

TWindowPlace TForm1::FramePlace() const {
  // A minimized or maximized window keeps its place as a normal window: that is where it opens.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if ((::IsIconic(FWindow) || ::IsZoomed(FWindow)) && ::GetWindowPlacement(FWindow, &placement)) {
    // Its normal place is in work-area coordinates: relative to the screen without the task bar.
    RECT normal = placement.rcNormalPosition;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoW(::MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &monitor))
      ::OffsetRect(&normal, monitor.rcWork.left - monitor.rcMonitor.left,
                   monitor.rcWork.top - monitor.rcMonitor.top);
    return {normal.left, normal.top};
  }
  RECT frame{};
  ::GetWindowRect(FWindow, &frame);
  return {frame.left, frame.top};
}

bool TForm1::PreTranslate(MSG& Message) {
  if (!FWindow || (Message.hwnd != FWindow && !::IsChild(FWindow, Message.hwnd))) return false;
  // In the price box, Ctrl+C, Ctrl+V and Ctrl+Z run their commands while these may run, and
  // edit the box's text otherwise.
  if (Message.message == WM_KEYDOWN && Message.hwnd == SpinEdit1 &&
      (::GetKeyState(VK_CONTROL) & 0x8000)) {
    const int id = Message.wParam == 'C'   ? kCmdCopy
                   : Message.wParam == 'V' ? kCmdPaste
                   : Message.wParam == 'Z' ? kCmdUndo
                                           : 0;
    if (id && !CommandEnabled(id)) return false;
  }
  if (::TranslateAcceleratorW(FWindow, FKeys, &Message)) return true;
  return ::IsDialogMessageW(FWindow, &Message);
}

// The hints.

void TForm1::SetHint(const std::string& Hint) {
  if (Hint == FHint) return;
  FHint = Hint;
  ShowStatus(Hint);
}

std::string TForm1::HintAt(POINT Client) const {
  auto over = [&](HWND Control) {
    const RECT rect = ChildRect(FWindow, Control);
    return ::PtInRect(&rect, Client);
  };
  if (over(ToolBar1)) {
    POINT at = Client;
    ::MapWindowPoints(FWindow, ToolBar1, &at, 1);
    const int index = static_cast<int>(::SendMessageW(ToolBar1, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&at)));
    TBBUTTON button{};
    if (index >= 0 && ::SendMessageW(ToolBar1, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)))
      if (const TCommandText* command = CommandOf(button.idCommand)) return LongHint(command->Hint);
    return "";
  }
  if (over(SpinEdit1) || over(UpDown1)) return LongHint(kPriceHint);
  for (HWND button : PathButtons)
    if (over(button)) return LongHint(kPathButtonHint);
  if (over(Swatches[4]) || over(Swatches[5])) return LongHint(kSwatchHint);
  if (over(GroupBox2)) return LongHint(kColorGroupHint);
  return "";
}

void TForm1::MenuSelect(UINT Item, UINT Flags, HMENU Menu) {
  if (Flags == 0xFFFF && !Menu) return;  // the menu closed; WM_EXITMENULOOP follows
  if (Flags & (MF_POPUP | MF_SEPARATOR)) {
    SetHint("");
  } else if (Item == kCmdExit1) {
    SetHint(LongHint(kExit1Hint));
  } else {
    const TCommandText* command = CommandOf(static_cast<int>(Item));
    SetHint(command ? LongHint(command->Hint) : "");
  }
}

void TForm1::MeasureMenuImage(MEASUREITEMSTRUCT& Item) const {
  Item.itemWidth = static_cast<UINT>(FScale(16));
  Item.itemHeight = static_cast<UINT>(FScale(16));
}

void TForm1::DrawMenuImage(const DRAWITEMSTRUCT& Item) const {
  const int image = ImageOf(static_cast<int>(Item.itemID));
  if (image < 0) return;
  const int size = FScale(16);
  const int x = Item.rcItem.left + std::max(0, static_cast<int>(Item.rcItem.right - Item.rcItem.left) - size) / 2;
  const int y = Item.rcItem.top + std::max(0, static_cast<int>(Item.rcItem.bottom - Item.rcItem.top) - size) / 2;
  const bool disabled = Item.itemState & (ODS_GRAYED | ODS_DISABLED);
  ::ImageList_DrawEx(FImages, image, Item.hDC, x, y, 0, 0, CLR_NONE, ::GetSysColor(COLOR_MENU),
                     disabled ? ILD_BLEND50 : ILD_TRANSPARENT);
}

// The price box.

LRESULT CALLBACK TForm1::PriceBoxProc(HWND Box, UINT Message, WPARAM WParam, LPARAM LParam,
                                      UINT_PTR, DWORD_PTR Data) {
  auto* form = reinterpret_cast<TForm1*>(Data);
  switch (Message) {
    case WM_CHAR: {
      wchar_t c = static_cast<wchar_t>(WParam);
      if (c >= 0x20 && !form->PriceCharAccepted(c)) {
        ::MessageBeep(MB_OK);
        return 0;
      }
      return ::DefSubclassProc(Box, Message, c, LParam);
    }
    case WM_PASTE:
      form->PastePrice();
      return 0;
    case WM_LBUTTONDBLCLK:
      // PriceClear.
      form->SetPrice(0);
      return 0;
    case WM_KILLFOCUS:
      if (const int value = form->PriceValue(); value != std::clamp(value, 0, kMaxPrice))
        form->SetPrice(value);
      break;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(Box, PriceBoxProc, 1);
      break;
  }
  return ::DefSubclassProc(Box, Message, WParam, LParam);
}

bool TForm1::PriceCharAccepted(wchar_t& Char) const {
  // A Japanese input method types full-width digits: they become the digits they stand for, so
  // the box holds a number that Draw reads. Other scripts' digits are refused.
  if (Char >= 0xFF10 && Char <= 0xFF19) Char = static_cast<wchar_t>(L'0' + (Char - 0xFF10));
  if ((Char >= L'0' && Char <= L'9') || Char == L'+' || Char == L'-') return true;
  wchar_t separator[8] = L".";
  ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
  return Char == separator[0];
}

void TForm1::PastePrice() {
  if (!::OpenClipboard(FWindow)) return;
  std::wstring text;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
      text.assign(chars, ::wcsnlen(chars, ::GlobalSize(data) / sizeof(wchar_t)));
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  for (wchar_t& c : text) {
    if (!PriceCharAccepted(c)) {
      ::MessageBeep(MB_OK);
      return;
    }
  }
  ::SendMessageW(SpinEdit1, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

int TForm1::PriceValue() const {
  // The integer written in the box, a leading sign included; the minimum when it is none.
  wchar_t text[16] = {};
  ::GetWindowTextW(SpinEdit1, text, 16);
  const wchar_t* c = text;
  const bool negative = *c == L'-';
  if (*c == L'-' || *c == L'+') ++c;
  if (!*c) return 0;
  long value = 0;
  for (; *c; ++c) {
    if (*c < L'0' || *c > L'9' || value > 100000000) return 0;
    value = value * 10 + (*c - L'0');
  }
  return static_cast<int>(negative ? -value : value);
}

void TForm1::SetPrice(int Value) {
  ::SetWindowTextW(SpinEdit1, std::to_wstring(std::clamp(Value, 0, kMaxPrice)).c_str());
}

void TForm1::StepPrice(int Steps) {
  const long long next = static_cast<long long>(PriceValue()) + static_cast<long long>(Steps) * kPriceStep;
  SetPrice(static_cast<int>(std::clamp<long long>(next, 0, kMaxPrice)));
  ::SendMessageW(SpinEdit1, EM_SETSEL, 0, -1);
}

// What the model shows and asks.

void TForm1::ShowCard(const TVxDIB& Card) { ShowPicture(OpenImage, Card); }

void TForm1::ClearCard() { ShowPicture(OpenImage, TVxDIB()); }

void TForm1::ShowInformation(const std::string& Text) {
  ::SetWindowTextW(StaticText1, Wide(Text).c_str());
}

void TForm1::ShowFormat(const std::string& Text) { ::SetWindowTextW(StaticText5, Wide(Text).c_str()); }

void TForm1::ShowStatus(const std::string& Text) {
  ::SendMessageW(StatusBar1, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(Text).c_str()));
}

void TForm1::ShowActions(const TActionStates& Actions) {
  const std::pair<int, bool> states[] = {
      {kCmdSave, Actions.Save}, {kCmdCopy, Actions.Copy}, {kCmdDraw, Actions.Draw}, {kCmdUndo, Actions.Undo}};
  for (const auto& [id, enabled] : states) {
    const UINT flags = MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED);
    ::EnableMenuItem(FMainMenu, static_cast<UINT>(id), flags);
    ::EnableMenuItem(FPopupMenu, static_cast<UINT>(id), flags);
    ::SendMessageW(ToolBar1, TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(enabled, 0));
  }
  ::DrawMenuBar(FWindow);
}

void TForm1::ShowAnyColorMode(bool Available) {
  ::EnableWindow(RadioButton5, Available);
  if (!Available && Checked(RadioButton5)) {
    Check(RadioButton5, false);
    Check(RadioButton3, true);
  }
}

void TForm1::ShowSwatch(int I, TColor Color) {
  SetPanelColor(Swatches.at(static_cast<std::size_t>(I)), ToColorRef(Color));
}

void TForm1::ShowMaskPath(TMaskKind Kind, const std::string& Path) {
  ::SetWindowTextW(PathTexts.at(static_cast<std::size_t>(Kind)), Wide(Path).c_str());
}

void TForm1::ShowPalettePanels(const TPalettePanels& Panels) { FForm2.ShowPanels(Panels); }

std::optional<std::string> TForm1::ChooseOpenFile(const std::string& Filter, const std::string& Initial) {
  return RunFileDialog(::GetOpenFileNameW, FWindow, Filter, Initial, OFN_FILEMUSTEXIST, nullptr);
}

std::optional<std::string> TForm1::ChooseSaveFile(const std::string& Filter, const std::string& Initial) {
  // The window asks before overwriting, in its own words (Confirm).
  return RunFileDialog(::GetSaveFileNameW, FWindow, Filter, Initial, OFN_NOREADONLYRETURN, L"bmp");
}

bool TForm1::Confirm(const std::string& Title, const std::string& Text) {
  return ::MessageBoxW(FWindow, Wide(Text).c_str(), Wide(Title).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int TForm1::ShowPaletteWindow() { return FForm2.ShowModal(FWindow); }

}  // namespace korvel::win32
