// The native main window driven in this process through its messages: its state at start, the
// commands and which of them may run, the price box, the hints, the command keys, dropped files,
// PNG and GIF cards, a PNG pasted from the system clipboard, and the settings file it reads and
// writes. Needs a display (run-on-display gives it one).
//
// Every test runs with a watch on the process's dialog boxes: a message box or a file dialog
// that comes up is closed at once and its text kept, and a test fails when one came up that it
// did not expect (an error box shown for a command that should have run quietly, a dialog opened
// by a command that should not have run at all).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "VxDIB/VxLibrary.h"
#include "compose/CardComposer.h"
#include "compose/PriceText.h"
#include "formats/Picture.h"
#include "platform/Clipboard.h"
#include "platform/Memory.h"
#include "tests/BmpBuilder.h"
#include "tests/PictureBuilders.h"
#include "window/BatchWindowModel.h"
#include "window/CardClipboard.h"
#include "window/MainWindowModel.h"
#include "window/PaletteChoice.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/MainForm.h"
#include "app/win32/BatchForm.h"
#include "app/win32/PictureClipboard.h"
#include "app/win32/WindowIds.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
// The composer's LoadImage, not the system's macro of that name.
#undef LoadImage

namespace {

namespace fs = std::filesystem;
using korvel::win32::Narrow;
using korvel::win32::TForm1;
using namespace korvel::win32;  // the identifiers of WindowIds.h

const std::string kData = std::string(KORVEL_SOURCE_DIR) + "/data/";

class WindowEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    korvel::InitializeVxDIB();
  }
  void TearDown() override { korvel::FinalizeVxDIB(); }
};
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

std::string TextOf(HWND Window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(Window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(Window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

// Closes every dialog box of this process as soon as it is visible, from a thread of its own
// (the window's thread is inside the box's modal loop then), and keeps what the box said. A box
// is closed with Cancel unless the test asks for another button (Answer).
class DialogWatch {
public:
  DialogWatch() : FThread([this] { Watch(); }) {}
  ~DialogWatch() {
    FStop = true;
    FThread.join();
  }
  DialogWatch(const DialogWatch&) = delete;
  DialogWatch& operator=(const DialogWatch&) = delete;

  // The button (IDYES, IDNO, IDCANCEL, ...) that closes the boxes from now on.
  void Answer(int Button) { FAnswer = Button; }

  // The boxes seen since the last call: "CAPTION: TEXT" each.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(FMutex);
    return std::exchange(FSeen, {});
  }

private:
  static std::wstring Text(HWND Window) {
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(Window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                          SMTO_ABORTIFHUNG, 2000, &copied);
    return text;
  }
  static BOOL CALLBACK Found(HWND Window, LPARAM Self) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(Window, &process);
    wchar_t name[32] = {};
    ::GetClassNameW(Window, name, 32);
    if (process == ::GetCurrentProcessId() && std::wstring(name) == L"#32770" &&
        ::IsWindowVisible(Window))
      reinterpret_cast<DialogWatch*>(Self)->Close(Window);
    return TRUE;
  }
  void Close(HWND Box) {
    if (FClosed.count(Box)) return;
    FClosed.insert(Box);
    std::wstring said = Text(Box) + L": ";
    if (HWND text = ::GetDlgItem(Box, 0xFFFF)) {
      said += Text(text);  // a message box's text
    } else {
      // A task dialog's: its static texts, one a line.
      std::vector<HWND> texts;
      ::EnumChildWindows(Box, [](HWND Child, LPARAM Texts) {
        wchar_t kind[16] = {};
        ::GetClassNameW(Child, kind, 16);
        if (::lstrcmpiW(kind, L"Static") == 0) reinterpret_cast<std::vector<HWND>*>(Texts)->push_back(Child);
        return TRUE;
      }, reinterpret_cast<LPARAM>(&texts));
      std::wstring lines;
      for (HWND text : texts)
        if (const std::wstring line = Text(text); !line.empty()) lines += (lines.empty() ? L"" : L"\n") + line;
      said += lines;
    }
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FSeen.push_back(Narrow(said));
    }
    ::PostMessageW(Box, WM_COMMAND, static_cast<WPARAM>(FAnswer.load()), 0);
  }
  void Watch() {
    while (!FStop) {
      ::EnumWindows(Found, reinterpret_cast<LPARAM>(this));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::atomic<bool> FStop{false};
  std::atomic<int> FAnswer{IDCANCEL};
  std::mutex FMutex;
  std::vector<std::string> FSeen;
  std::set<HWND> FClosed;  // handles are reused: only within one test's life
  std::thread FThread;
};

// One key of a settings file written as "[Section]" and "Key=Value" lines; "" when missing.
std::string IniValue(const fs::path& File, const std::string& Section, const std::string& Key) {
  std::ifstream in(File, std::ios::binary);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (section == Section && line.rfind(Key + "=", 0) == 0) {
      return line.substr(Key.size() + 1);
    }
  }
  return "";
}

// A drop of Files as the shell makes it: a DROPFILES block with the names after it, UTF-16, each
// ended by a NUL and the list by another. The window frees it (DragFinish).
HDROP DropOf(const std::vector<std::wstring>& Files) {
  std::size_t chars = 1;
  for (const std::wstring& file : Files) chars += file.size() + 1;
  HGLOBAL block = ::GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(::GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* name = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  for (const std::wstring& file : Files) {
    std::copy(file.begin(), file.end(), name);
    name += file.size() + 1;
  }
  ::GlobalUnlock(block);
  return static_cast<HDROP>(block);
}

// The CF_DIB block on a clipboard; empty when there is none.
std::vector<std::uint8_t> DibOn(korvel::TClipboard& Clipboard) {
  Clipboard.Open();
  std::vector<std::uint8_t> bytes;
  if (const korvel::THandle block = Clipboard.GetAsHandle(CF_DIB)) {
    const auto* data = static_cast<const std::uint8_t*>(korvel::GlobalLock(block));
    if (data) bytes.assign(data, data + korvel::GlobalSize(block));
    korvel::GlobalUnlock(block);
  }
  Clipboard.Close();
  return bytes;
}

// The commands of the menu bar and the tool bar that may run now, by name; the two must agree.
std::string EnabledCommands(HWND Window) {
  const std::pair<int, const char*> commands[] = {{kCmdOpen, "Open"}, {kCmdSave, "Save"},
                                                  {kCmdCopy, "Copy"}, {kCmdPaste, "Paste"},
                                                  {kCmdDraw, "Draw"}, {kCmdUndo, "Undo"}};
  HWND toolBar = ::GetDlgItem(Window, kIdToolBar);
  std::string enabled;
  for (const auto& [id, name] : commands) {
    const UINT state = ::GetMenuState(::GetMenu(Window), static_cast<UINT>(id), MF_BYCOMMAND);
    EXPECT_NE(state, static_cast<UINT>(-1)) << name << " is not on the menu bar";
    const bool inMenu = !(state & (MF_GRAYED | MF_DISABLED));
    const bool onToolBar = ::SendMessageW(toolBar, TB_ISBUTTONENABLED, static_cast<WPARAM>(id), 0) != 0;
    EXPECT_EQ(inMenu, onToolBar) << name << ": the menu item and the tool button disagree";
    if (inMenu) enabled += enabled.empty() ? name : std::string(" ") + name;
  }
  return enabled;
}

class NativeWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    static int run = 0;
    FFolder = fs::temp_directory_path() /
              ("korvel-window-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++run));
    fs::create_directories(FFolder);
    for (const char* name : {"tag00.bmp", "font00.bmp", "so00.bmp"})
      fs::copy_file(kData + name, FFolder / name);
    for (const char* name : {"card8.bmp", "card4.bmp", "card24.bmp"})
      fs::copy_file(kData + "samples/" + name, FFolder / name);
  }

  void TearDown() override {
    FForm.reset();
    Pump();
    const std::vector<std::string> boxes = FDialogs.Take();
    EXPECT_TRUE(boxes.empty()) << "unexpected dialog: " << (boxes.empty() ? "" : boxes.front());
    std::error_code ignored;
    fs::remove_all(FFolder, ignored);
  }

  fs::path Ini() const { return FFolder / "korvel.ini"; }
  std::string PathOf(const char* Name) const { return Narrow((FFolder / Name).wstring()); }

  void WriteIni(const std::string& Text) {
    std::ofstream(Ini(), std::ios::binary) << Text;
  }

  // Makes the window over the folder's settings; shows it when a test needs the focus or the
  // screen. (Wine without a window manager waits 2 s for every shown window to go.) The window
  // copies and pastes through Clipboard, else through the test's own.
  void Start(bool Show = false, korvel::TClipboard* Clipboard = nullptr) {
    FForm = std::make_unique<TForm1>(::GetModuleHandleW(nullptr), PathOf("korvel.exe"),
                                     Clipboard ? *Clipboard : FClipboard);
    if (Show) {
      ::ShowWindow(Window(), SW_SHOWNORMAL);
      ::UpdateWindow(Window());
    }
    Pump();
  }

  // Handles what is waiting, as the program's message loop does.
  void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) continue;
      if (FForm && FForm->PreTranslate(message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

  HWND Window() const { return FForm->Handle(); }
  HWND Item(int Id) const { return ::GetDlgItem(Window(), Id); }
  std::string Text(int Id) const { return TextOf(Item(Id)); }
  bool Checked(int Id) const { return ::SendMessageW(Item(Id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool Enabled(int Id) const { return ::IsWindowEnabled(Item(Id)) != FALSE; }

  // The status bar's simple text. Windows reads it by SB_SIMPLEID; Wine only by part 0, which in
  // simple mode is the simple text there (the bar has no other parts).
  std::string Status() const {
    HWND bar = Item(kIdStatusBar);
    for (WPARAM part : {WPARAM{SB_SIMPLEID}, WPARAM{0}}) {
      const auto length = LOWORD(::SendMessageW(bar, SB_GETTEXTLENGTHW, part, 0));
      if (length == 0) continue;
      std::wstring text(length + 1u, L'\0');
      ::SendMessageW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
      text.resize(length);
      return Narrow(text);
    }
    return "";
  }

  // What a window shows on screen, as 32-bit pixels.
  static std::vector<std::uint32_t> Snapshot(HWND Control) {
    ::RedrawWindow(Control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    RECT client{};
    ::GetClientRect(Control, &client);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(client.right) * client.bottom);
    HDC window = ::GetDC(Control);
    HDC memory = ::CreateCompatibleDC(window);
    HBITMAP bitmap = ::CreateCompatibleBitmap(window, client.right, client.bottom);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, client.right, client.bottom, window, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(client.bottom), pixels.data(), &info, DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(Control, window);
    return pixels;
  }

  void Command(int Id) { ::SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(Id, 0), 0); }

  void SetPrice(const wchar_t* Text) { ::SetWindowTextW(Item(kIdPrice), Text); }
  void Key(int Id, UINT Key) {
    ::SendMessageW(Item(Id), WM_KEYDOWN, Key, 1);
    ::SendMessageW(Item(Id), WM_KEYUP, Key, 0xC0000001);
    Pump();
  }
  void Type(const std::wstring& Chars) {
    for (wchar_t c : Chars) ::SendMessageW(Item(kIdPrice), WM_CHAR, c, 1);
  }

  // A command key as the message loop meets it, with Ctrl held; whether the window took it.
  bool CtrlKey(HWND Target, WPARAM Key) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    const BYTE before = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    MSG message{Target, WM_KEYDOWN, Key, 1, 0, {}};
    const bool taken = FForm->PreTranslate(message);
    keys[VK_CONTROL] = before;
    ::SetKeyboardState(keys);
    return taken;
  }

  // The block Copy puts on the clipboard for the picture in the folder's file Name.
  std::vector<std::uint8_t> CopyOf(const char* Name) {
    korvel::TVxDIB picture;
    picture.LoadFromFile(PathOf(Name));
    korvel::InProcessClipboard clipboard;
    korvel::CopyToClipboard(clipboard, picture);
    return DibOn(clipboard);
  }

  // The folder's BMP card Name (".bmp") also as NAME.png, written by the PNG writer, and as
  // NAME.gif, made sample by sample.
  void AddPngAndGifTwins(const std::string& Name) {
    korvel::TVxDIB card;
    card.LoadFromFile(PathOf((Name + ".bmp").c_str()));
    korvel::SavePicture(card, PathOf((Name + ".png").c_str()));
    const korvel::test::PictureBytes gif = korvel::test::BuildGif(korvel::test::GifSpecOf(card));
    std::ofstream(FFolder / (Name + ".gif"), std::ios::binary)
        .write(reinterpret_cast<const char*>(gif.data()), static_cast<std::streamsize>(gif.size()));
  }

  // The block Copy puts on the clipboard for the card drawn as Draw would draw it.
  std::vector<std::uint8_t> Expected(const char* Card, korvel::TTagKind Kind,
                                     korvel::TColorMode Mode, int Price) {
    korvel::TCardComposer composer;
    composer.SetTagImagePath(PathOf("tag00.bmp"));
    composer.SetFontImagePath(PathOf("font00.bmp"));
    composer.SetSOImagePath(PathOf("so00.bmp"));
    EXPECT_TRUE(composer.LoadImage(PathOf(Card)).Accepted);
    composer.Draw(Kind, Mode, Price);
    korvel::TVxDIB result;
    result.Assign(const_cast<korvel::TVxDIB*>(&composer.ResultDIB()));
    korvel::InProcessClipboard clipboard;
    korvel::CopyToClipboard(clipboard, result);
    return DibOn(clipboard);
  }

  fs::path FFolder;
  DialogWatch FDialogs;
  korvel::InProcessClipboard FClipboard;
  std::unique_ptr<TForm1> FForm;
};

TEST_F(NativeWindowTest, StartsEmptyWithOnlyOpenAndPasteAvailable) {
  Start();
  EXPECT_EQ(TextOf(Window()), "Korvel(03/08/31版)");
  RECT client{};
  ::GetClientRect(Window(), &client);
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  // The run at 150% says so, so that it cannot pass at 96 dots per inch unnoticed.
  if (const char* asked = std::getenv("KORVEL_TEST_DPI")) {
    EXPECT_EQ(dpi, std::atoi(asked));
  }
  EXPECT_EQ(client.right, ::MulDiv(412, dpi, 96));
  EXPECT_EQ(client.bottom, ::MulDiv(384, dpi, 96));

  EXPECT_EQ(Text(kIdInformation), "画像がありません");
  EXPECT_EQ(EnabledCommands(Window()), "Open Paste");
  EXPECT_TRUE(Checked(kIdPriceTag));
  EXPECT_FALSE(Checked(kIdSoldOutTag));
  EXPECT_TRUE(Checked(kIdUsedColors));
  EXPECT_FALSE(Checked(kIdPaletteColors));
  EXPECT_FALSE(Checked(kIdPickedColors));
  EXPECT_FALSE(Enabled(kIdPickedColors));
  EXPECT_EQ(Text(kIdPrice), "0");
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(Text(kIdTagPath), PathOf("tag00.bmp"));
  EXPECT_EQ(Text(kIdFontPath), PathOf("font00.bmp"));
  EXPECT_EQ(Text(kIdSoldOutPath), PathOf("so00.bmp"));
}

TEST_F(NativeWindowTest, PlaceFromTheSettingsFileKeepsTheTitleBarOnTheScreen) {
  const struct {
    int Top, Left;
    bool Kept;  // the place is on the screen and is taken as it is
  } cases[] = {
      {100, 200, true}, {-30000, 40000, false}, {5000, -5000, false}, {-200, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("Top=" + std::to_string(c.Top) + " Left=" + std::to_string(c.Left));
    WriteIni("[Window]\r\nTop=" + std::to_string(c.Top) + "\r\nLeft=" + std::to_string(c.Left) + "\r\n");
    Start(false);
    RECT frame{};
    ::GetWindowRect(Window(), &frame);
    if (c.Kept) {
      EXPECT_EQ(frame.top, c.Top);
      EXPECT_EQ(frame.left, c.Left);
    }
    RECT screen{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
    EXPECT_GE(frame.top, screen.top);
    EXPECT_LT(frame.top + ::GetSystemMetrics(SM_CYCAPTION), screen.bottom);
    EXPECT_LT(frame.left, screen.right);
    EXPECT_GT(frame.right, screen.left);
    FForm.reset();
    Pump();
  }
}

TEST_F(NativeWindowTest, ClosingWritesTheFramePlaceAndTheMaskPaths) {
  Start();
  ::SetWindowPos(Window(), nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HWND window = Window();
  ::SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(IniValue(Ini(), "Window", "Top"), "120");
  EXPECT_EQ(IniValue(Ini(), "Window", "Left"), "150");
  EXPECT_EQ(IniValue(Ini(), "ImageFile", "TagImage"), PathOf("tag00.bmp"));
  EXPECT_EQ(IniValue(Ini(), "ImageFile", "FontImage"), PathOf("font00.bmp"));
  EXPECT_EQ(IniValue(Ini(), "ImageFile", "SOImage"), PathOf("so00.bmp"));
}

TEST_F(NativeWindowTest, AMinimizedWindowWritesItsNormalPlace) {
  WriteIni("[Window]\r\nTop=130\r\nLeft=240\r\n");
  Start(true);
  ::ShowWindow(Window(), SW_MINIMIZE);
  Pump();
  ASSERT_TRUE(::IsIconic(Window()));
  ::SendMessageW(Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(IniValue(Ini(), "Window", "Top"), "130");
  EXPECT_EQ(IniValue(Ini(), "Window", "Left"), "240");
}

TEST_F(NativeWindowTest, CommandsThatMayNotRunDoNothing) {
  Start();
  // Sent as a tool button or a key would send them, and posted: none may open a dialog, write
  // the clipboard or change what the window shows.
  for (int id : {int{kCmdSave}, int{kCmdCopy}, int{kCmdDraw}, int{kCmdUndo}, int{kCmdNextCard}}) {
    Command(id);
    ::PostMessageW(Window(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    Pump();
  }
  EXPECT_EQ(Text(kIdInformation), "画像がありません");
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(EnabledCommands(Window()), "Open Paste");
  EXPECT_TRUE(DibOn(FClipboard).empty());
}

TEST_F(NativeWindowTest, OpenDrawUndo) {
  Start(true);
  const std::vector<std::uint32_t> empty = Snapshot(Item(kIdPicture));
  FForm->OpenFile(PathOf("card8.bmp"));
  EXPECT_EQ(Text(kIdInformation), PathOf("card8.bmp"));
  EXPECT_EQ(EnabledCommands(Window()), "Open Save Copy Paste Draw");
  korvel::TCardComposer composer;
  ASSERT_TRUE(composer.LoadImage(PathOf("card8.bmp")).Accepted);
  EXPECT_EQ(Status(), korvel::IndexPairText(composer.UsedIndexHigh(), composer.UsedIndexLow()));
  const std::vector<std::uint32_t> shown = Snapshot(Item(kIdPicture));
  EXPECT_NE(shown, empty);
  Command(kCmdCopy);
  const std::vector<std::uint8_t> original = DibOn(FClipboard);
  ASSERT_FALSE(original.empty());

  Command(kCmdDraw);
  EXPECT_EQ(EnabledCommands(Window()), "Open Save Copy Paste Draw Undo");
  EXPECT_NE(Snapshot(Item(kIdPicture)), shown);
  Command(kCmdCopy);
  const std::vector<std::uint8_t> stamped = DibOn(FClipboard);
  EXPECT_NE(stamped, original);

  // Undo takes the stamp back: Copy and Save write the card the window shows again.
  Command(kCmdUndo);
  EXPECT_EQ(EnabledCommands(Window()), "Open Save Copy Paste Draw");
  EXPECT_EQ(Snapshot(Item(kIdPicture)), shown);
  Command(kCmdCopy);
  EXPECT_EQ(DibOn(FClipboard), original);

  // A card loaded after a Draw leaves Undo as it was.
  Command(kCmdDraw);
  FForm->OpenFile(PathOf("card8.bmp"));
  EXPECT_EQ(EnabledCommands(Window()), "Open Save Copy Paste Draw Undo");
  EXPECT_EQ(Snapshot(Item(kIdPicture)), shown);
}

TEST_F(NativeWindowTest, ACardThatCannotBeReadIsShownInAnErrorBoxAndChangesNothing) {
  Start();
  FForm->OpenFile(PathOf("card8.bmp"));
  FForm->OpenFile(PathOf("missing.bmp"));
  const std::vector<std::string> boxes = FDialogs.Take();
  ASSERT_EQ(boxes.size(), 1u);
  // In Japanese, with the file, then the library's text as the detail.
  EXPECT_EQ(boxes.front().rfind("Korvel: カード画像を読み込めません。", 0), 0u) << boxes.front();
  EXPECT_NE(boxes.front().find("\n" + PathOf("missing.bmp") + "\n詳細: "), std::string::npos) << boxes.front();
  EXPECT_EQ(Text(kIdInformation), PathOf("card8.bmp"));
  EXPECT_EQ(EnabledCommands(Window()), "Open Save Copy Paste Draw");
}

TEST_F(NativeWindowTest, AnyColourModeOnlyForAFourBitCard) {
  Start();
  FForm->OpenFile(PathOf("card4.bmp"));
  EXPECT_TRUE(Enabled(kIdPickedColors));
  ::SendMessageW(Item(kIdUsedColors), BM_SETCHECK, BST_UNCHECKED, 0);
  ::SendMessageW(Item(kIdPickedColors), BM_SETCHECK, BST_CHECKED, 0);

  for (const char* next : {"card8.bmp", "card24.bmp"}) {
    SCOPED_TRACE(next);
    FForm->OpenFile(PathOf(next));
    EXPECT_FALSE(Enabled(kIdPickedColors));
    EXPECT_FALSE(Checked(kIdPickedColors));
    EXPECT_TRUE(Checked(kIdUsedColors));
  }
  FForm->OpenFile(PathOf("card4.bmp"));
  EXPECT_TRUE(Enabled(kIdPickedColors));
}

// Does Answer to the palette window once it is up, from a thread of its own (the window's thread
// is inside the palette window's modal loop then); what it found is kept for the test to check.
class PaletteAnswer {
public:
  explicit PaletteAnswer(std::function<void(HWND)> Answer)
      : FThread([this, Answer] {
          for (int tries = 0; tries < 200 && !FWindow; ++tries) {
            ::EnumWindows(Found, reinterpret_cast<LPARAM>(this));
            if (!FWindow) std::this_thread::sleep_for(std::chrono::milliseconds(25));
          }
          if (!FWindow) GiveUp();
          ::GetWindowRect(FWindow, &FFrame);
          for (int k = 1; k <= korvel::kPalettePanelCount; ++k)
            if (::IsWindowEnabled(::GetDlgItem(FWindow, kPalettePanelBase + k))) ++FEnabledPanels;
          Answer(FWindow);
        }) {}
  ~PaletteAnswer() { Join(); }
  void Join() {
    if (FThread.joinable()) FThread.join();
  }
  HWND FWindow = nullptr;
  RECT FFrame{};
  int FEnabledPanels = 0;

private:
  // The window's thread may be inside a modal loop that only the answer would end, so waiting
  // on would hang until the test runner's time-out: the test ends now, saying what it missed.
  [[noreturn]] static void GiveUp() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "%s.%s: FAILED: the palette window (class %s) did not come up within 5 s\n",
                 test ? test->test_suite_name() : "?", test ? test->name() : "?",
                 Narrow(kPaletteWindowClass).c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  static BOOL CALLBACK Found(HWND Window, LPARAM Self) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(Window, &process);
    wchar_t name[64] = {};
    ::GetClassNameW(Window, name, 64);
    if (process == ::GetCurrentProcessId() && std::wstring(name) == kPaletteWindowClass &&
        ::IsWindowVisible(Window)) {
      reinterpret_cast<PaletteAnswer*>(Self)->FWindow = Window;
      return FALSE;
    }
    return TRUE;
  }
  std::thread FThread;
};

TEST_F(NativeWindowTest, ThePaletteWindowPicksTheIndexOfAPanelAtTheCursor) {
  Start(true);
  FForm->OpenFile(PathOf("card4.bmp"));
  ::SendMessageW(Item(kIdUsedColors), BM_SETCHECK, BST_UNCHECKED, 0);
  ::SendMessageW(Item(kIdPickedColors), BM_SETCHECK, BST_CHECKED, 0);
  Command(kCmdDraw);
  const std::string before = Status();  // "ih:H il:L" of the picked pair as the card set it
  const std::string low = before.substr(before.find(" il:"));

  // Panel 4 picks index 3 for the high colour; the window comes up at the cursor.
  ::SetCursorPos(300, 200);
  {
    PaletteAnswer answer([](HWND Palette) {
      ::PostMessageW(Palette, WM_COMMAND, MAKEWPARAM(kPalettePanelBase + 4, BN_CLICKED), 0);
    });
    ::SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kIdSwatch2 + 4, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(kIdSwatch2 + 4)));
    answer.Join();
    ASSERT_TRUE(answer.FWindow) << "the palette window did not come up";
    EXPECT_EQ(answer.FFrame.left, 300);
    EXPECT_EQ(answer.FFrame.top, 200);
    EXPECT_EQ(answer.FEnabledPanels, korvel::kPalettePanelCount);  // a 16-colour card
  }
  Command(kCmdDraw);
  EXPECT_EQ(Status(), "ih:3" + low);
  EXPECT_TRUE(::IsWindowEnabled(Window())) << "the main window stays disabled";

  // Escape and the close box pick nothing: the pair stays as it was.
  const std::vector<std::pair<const char*, std::function<void(HWND)>>> cancels = {
      {"Escape",
       [](HWND Palette) {
         HWND cancel = ::GetDlgItem(Palette, IDCANCEL);
         ::PostMessageW(cancel, WM_KEYDOWN, VK_ESCAPE, 1);
       }},
      {"close box", [](HWND Palette) { ::PostMessageW(Palette, WM_CLOSE, 0, 0); }},
  };
  for (const auto& [name, cancel] : cancels) {
    SCOPED_TRACE(name);
    {
      PaletteAnswer answer(cancel);
      ::SendMessageW(Window(), WM_COMMAND, MAKEWPARAM(kIdSwatch2 + 4, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Item(kIdSwatch2 + 4)));
      answer.Join();
      ASSERT_TRUE(answer.FWindow);
    }
    Command(kCmdDraw);
    EXPECT_EQ(Status(), "ih:3" + low);
  }
}

TEST_F(NativeWindowTest, PriceArrowKeysStepByAHundredWithinTheRange) {
  Start();
  const struct {
    const wchar_t* Start;
    UINT Key;
    int Times;
    const char* Expected;
  } cases[] = {
      {L"0", VK_UP, 1, "100"},        {L"0", VK_UP, 3, "300"},      {L"250", VK_DOWN, 1, "150"},
      {L"50", VK_DOWN, 1, "0"},       {L"0", VK_DOWN, 2, "0"},      {L"99950", VK_UP, 1, "99999"},
      {L"99999", VK_UP, 1, "99999"},  {L"abc", VK_UP, 1, "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Start) + (c.Key == VK_UP ? " up x" : " down x") + std::to_string(c.Times));
    SetPrice(c.Start);
    for (int i = 0; i < c.Times; ++i) Key(kIdPrice, c.Key);
    EXPECT_EQ(Text(kIdPrice), c.Expected);
  }
}

TEST_F(NativeWindowTest, PriceBoxTakesDigitsAndSignsOnly) {
  Start();
  const struct {
    std::wstring Typed;
    const char* Expected;
  } cases[] = {
      {L"a", ""},
      {L"5", "5"},
      {L"\xFF15", "5"},  // a full-width 5
      {L"\xFF11\xFF12\xFF18\xFF10", "1280"},
      {L"+12", "+12"},
      {L"-3", "-3"},
      {L"1a 2", "12"},
      {L"\x0665", ""},  // an Arabic-Indic 5 is not taken for one
      {L"123456", "12345"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Typed));
    SetPrice(L"");
    Type(c.Typed);
    EXPECT_EQ(Text(kIdPrice), c.Expected);
  }
}

TEST_F(NativeWindowTest, PriceDoubleClickClearsAndLeavingClamps) {
  Start(true);
  SetPrice(L"1234");
  ::SendMessageW(Item(kIdPrice), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(Text(kIdPrice), "0");

  const struct {
    const wchar_t* Typed;
    const char* Left;  // the text once the focus has gone
  } cases[] = {{L"-5", "0"}, {L"-9999", "0"}, {L"+99", "+99"}, {L"1280", "1280"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Typed));
    ::SetFocus(Item(kIdPrice));
    ASSERT_EQ(::GetFocus(), Item(kIdPrice));
    SetPrice(L"");
    Type(c.Typed);
    ::SetFocus(Item(kIdPriceTag));
    Pump();
    EXPECT_EQ(Text(kIdPrice), c.Left);
  }
}

TEST_F(NativeWindowTest, DrawStampsThePriceWrittenInTheBox) {
  Start();
  FForm->OpenFile(PathOf("card8.bmp"));
  using korvel::TColorMode;
  using korvel::TTagKind;
  const struct {
    const wchar_t* Price;
    int Kind, Mode;  // the radio buttons checked
    int Stamped;
    TTagKind ExpectedKind;
    TColorMode ExpectedMode;
  } cases[] = {
      {L"1280", kIdPriceTag, kIdUsedColors, 1280, TTagKind::Price, TColorMode::Used},
      {L"+1280", kIdPriceTag, kIdUsedColors, 1280, TTagKind::Price, TColorMode::Used},
      {L"99999", kIdPriceTag, kIdUsedColors, 99999, TTagKind::Price, TColorMode::Used},
      {L"1,280", kIdPriceTag, kIdUsedColors, 1280, TTagKind::Price, TColorMode::Used},
      {L"700", kIdPriceTag, kIdPaletteColors, 700, TTagKind::Price, TColorMode::Palette},
      {L"700", kIdSoldOutTag, kIdUsedColors, 0, TTagKind::SoldOut, TColorMode::Used},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Price) + " kind " + std::to_string(c.Kind) + " mode " + std::to_string(c.Mode));
    for (int id : {int{kIdPriceTag}, int{kIdSoldOutTag}, int{kIdUsedColors}, int{kIdPaletteColors}})
      ::SendMessageW(Item(id), BM_SETCHECK, id == c.Kind || id == c.Mode ? BST_CHECKED : BST_UNCHECKED, 0);
    SetPrice(c.Price);
    Command(kCmdDraw);
    Command(kCmdCopy);
    EXPECT_EQ(DibOn(FClipboard), Expected("card8.bmp", c.ExpectedKind, c.ExpectedMode, c.Stamped));
  }
  // Text that is no price stamps nothing and says so; the last stamp stays.
  ::SendMessageW(Item(kIdPriceTag), BM_SETCHECK, BST_CHECKED, 0);
  ::SendMessageW(Item(kIdSoldOutTag), BM_SETCHECK, BST_UNCHECKED, 0);
  for (const wchar_t* price : {L"", L"12.5", L"-5"}) {
    SCOPED_TRACE(Narrow(price));
    SetPrice(price);
    Command(kCmdDraw);
    EXPECT_EQ(FDialogs.Take(), std::vector<std::string>{
                                   "Korvel: 金額は 0 から 99999 までの整数で入力してください。"});
    Command(kCmdCopy);
    EXPECT_EQ(DibOn(FClipboard), Expected("card8.bmp", TTagKind::SoldOut, TColorMode::Used, 0));
  }
}

TEST_F(NativeWindowTest, MenuItemsShowTheirLongHint) {
  Start();
  HMENU bar = ::GetMenu(Window());
  const struct {
    UINT Item;
    UINT Flags;
    const char* Hint;
  } cases[] = {
      {kCmdOpen, MF_HILITE, "既存のファイルを開く"},
      {kCmdDraw, MF_HILITE | MF_GRAYED, "画像に値札を描画する"},
      {kCmdExit1, MF_HILITE, "アプリケーションを終了"},
      {kCmdExit, MF_HILITE, "アプリケーションを終了する"},
      {0, MF_HILITE | MF_POPUP, ""},  // a submenu has none
  };
  ::SendMessageW(Window(), WM_ENTERMENULOOP, FALSE, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Item);
    ::SendMessageW(Window(), WM_MENUSELECT, MAKEWPARAM(c.Item, c.Flags), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(Status(), c.Hint);
  }
  ::SendMessageW(Window(), WM_MENUSELECT, MAKEWPARAM(kCmdOpen, MF_HILITE), reinterpret_cast<LPARAM>(bar));
  ::SendMessageW(Window(), WM_EXITMENULOOP, FALSE, 0);
  EXPECT_EQ(Status(), "");
}

TEST_F(NativeWindowTest, ControlsUnderTheMouseShowTheirHint) {
  Start(true);
  const struct {
    int Id;
    std::string Hint;
  } cases[] = {
      {kIdUsedColors, korvel::kColorGroupHint},
      {kIdPrice, korvel::kPriceHint},
      {kIdSwatch2 + 4, korvel::kSwatchHint},
      {kIdTagButton, korvel::kPathButtonHint},
      {kIdInformation, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Id);
    RECT rect{};
    ::GetWindowRect(Item(c.Id), &rect);
    ASSERT_TRUE(::SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    ::SendMessageW(Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Item(c.Id)),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(Status(), c.Hint);
  }
}

TEST_F(NativeWindowTest, CtrlKeysInThePriceBoxRunOnlyCommandsThatMayRun) {
  Start();
  HWND price = Item(kIdPrice);
  // Nothing to copy or undo: the box keeps its own Ctrl+C and Ctrl+Z.
  EXPECT_FALSE(CtrlKey(price, 'C'));
  EXPECT_FALSE(CtrlKey(price, 'Z'));
  EXPECT_TRUE(DibOn(FClipboard).empty());
  // Paste may always run: with nothing on the clipboard it says so.
  EXPECT_TRUE(CtrlKey(price, 'V'));
  EXPECT_EQ(FDialogs.Take(), std::vector<std::string>{"Korvel: クリップボードに画像がありません。"});

  FForm->OpenFile(PathOf("card8.bmp"));
  EXPECT_TRUE(CtrlKey(price, 'C'));
  EXPECT_FALSE(DibOn(FClipboard).empty());
  EXPECT_TRUE(CtrlKey(Item(kIdPriceTag), 'D'));
  EXPECT_EQ(EnabledCommands(Window()), "Open Save Copy Paste Draw Undo");
  EXPECT_TRUE(CtrlKey(price, 'Z'));
  EXPECT_EQ(EnabledCommands(Window()), "Open Save Copy Paste Draw");
}

// Ctrl+N opens the folder's next card by name (card2 before card10), keeps the price and selects
// it, so that typing replaces it; at the last card the status line says so.
TEST_F(NativeWindowTest, NextCardKeepsThePriceSelectedForTyping) {
  fs::create_directories(FFolder / "shop");
  fs::copy_file(FFolder / "card24.bmp", FFolder / "shop" / "card1.bmp");
  fs::copy_file(FFolder / "card4.bmp", FFolder / "shop" / "card2.bmp");
  fs::copy_file(FFolder / "card8.bmp", FFolder / "shop" / "card10.bmp");
  const auto shop = [&](const char* Name) { return Narrow((FFolder / "shop" / Name).wstring()); };
  Start(true);
  HWND toolBar = Item(kIdToolBar);
  const auto nextCardEnabled = [&] {
    const UINT state = ::GetMenuState(::GetMenu(Window()), static_cast<UINT>(kCmdNextCard), MF_BYCOMMAND);
    EXPECT_NE(state, static_cast<UINT>(-1));
    const bool inMenu = !(state & (MF_GRAYED | MF_DISABLED));
    EXPECT_EQ(inMenu, ::SendMessageW(toolBar, TB_ISBUTTONENABLED, static_cast<WPARAM>(kCmdNextCard), 0) != 0);
    return inMenu;
  };
  EXPECT_FALSE(nextCardEnabled());
  FForm->OpenFile(shop("card1.bmp"));
  EXPECT_TRUE(nextCardEnabled());
  SetPrice(L"1280");
  ::SetFocus(Item(kIdPriceTag));

  EXPECT_TRUE(CtrlKey(Item(kIdPriceTag), 'N'));
  Pump();
  EXPECT_EQ(Text(kIdInformation), shop("card2.bmp"));
  EXPECT_EQ(Text(kIdPrice), "1280");
  EXPECT_EQ(::GetFocus(), Item(kIdPrice));
  DWORD start = 1, end = 0;
  ::SendMessageW(Item(kIdPrice), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4u);
  Type(L"500");
  EXPECT_EQ(Text(kIdPrice), "500");

  Command(kCmdNextCard);
  EXPECT_EQ(Text(kIdInformation), shop("card10.bmp"));
  Command(kCmdNextCard);
  EXPECT_EQ(Text(kIdInformation), shop("card10.bmp"));
  EXPECT_EQ(Status(), "このフォルダの最後のカードです");
}

TEST_F(NativeWindowTest, DroppedFiles) {
  fs::copy_file(FFolder / "card8.bmp", FFolder / L"\u5024\u672D\u30AB\u30FC\u30C9.bmp");  // 値札カード
  std::ofstream(FFolder / "notes.txt") << "not a card";
  const std::wstring card = (FFolder / L"\u5024\u672D\u30AB\u30FC\u30C9.bmp").wstring();
  const std::wstring card4 = (FFolder / "card4.bmp").wstring();
  const std::string notes = Narrow((FFolder / "notes.txt").wstring());
  // A refused drop changes nothing: the error box says why, with the file.
  const struct {
    std::vector<std::wstring> Files;
    std::string Information;
    std::string Box;
  } cases[] = {
      {{card}, Narrow(card), ""},
      {{card, card4}, Narrow(card), "Korvel: 読み込む画像は一つずつにしてください。"},
      {{(FFolder / "notes.txt").wstring()}, Narrow(card),
       std::string("Korvel: ") + korvel::kNotPictureText + "。\n" + notes},
      {{card4}, Narrow(card4), ""},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Box);
    ::SendMessageW(Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropOf(c.Files)), 0);
    EXPECT_EQ(Text(kIdInformation), c.Information);
    EXPECT_EQ(EnabledCommands(Window()), "Open Save Copy Paste Draw");
    EXPECT_EQ(FDialogs.Take(), c.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Box});
  }
}

TEST_F(NativeWindowTest, TheBatchWindowStampsAPriceListIntoTheOutputFolder) {
  const fs::path out = FFolder / "out";
  WriteIni("[Batch]\r\nOutputFolder=" + Narrow(out.wstring()) + "\r\n");
  std::ofstream(FFolder / "prices.csv", std::ios::binary)
      << "\xEF\xBB\xBF" << korvel::kPriceListHeader << "\r\ncard8.bmp,1200\r\ncard4.bmp,"
      << korvel::kSoldOutTagName << "\r\n";
  Start();
  ::SendMessageW(Window(), WM_COMMAND, kCmdBatch, 0);
  Pump();
  korvel::win32::TBatchForm* batch = FForm->BatchForm();
  ASSERT_NE(batch, nullptr);
  HWND batchWindow = batch->Handle();
  EXPECT_EQ(TextOf(batchWindow), korvel::kBatchWindowCaption);
  EXPECT_EQ(::GetWindow(batchWindow, GW_OWNER), Window());
  korvel::TBatchWindowModel& model = batch->Model();
  ASSERT_TRUE(model.Run([&] { model.OpenList(PathOf("prices.csv")); }));
  ASSERT_EQ(model.Rows().size(), 2u);
  HWND list = ::FindWindowExW(batchWindow, nullptr, WC_LISTVIEWW, nullptr);
  EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);

  HWND run = ::FindWindowExW(batchWindow, nullptr, L"BUTTON", Wide(korvel::kBatchRunCaption).c_str());
  ASSERT_NE(run, nullptr);
  ::SendMessageW(batchWindow, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(run), BN_CLICKED),
                 reinterpret_cast<LPARAM>(run));
  EXPECT_TRUE(model.Running());
  for (int i = 0; i < 500 && model.Running(); ++i) {
    Pump();
    ::Sleep(10);
  }
  ASSERT_FALSE(model.Running());
  const auto bytes = [](const std::string& File) {
    std::ifstream in(fs::path(Wide(File)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const korvel::TBatchRow& row : model.Rows()) {
    SCOPED_TRACE(row.Card);
    EXPECT_EQ(row.State, korvel::TBatchState::Done) << row.Error;
    const std::string output = korvel::TBatchWindowModel::OutputFile(Narrow(out.wstring()), row);
    korvel::TVxDIB stamped;
    korvel::LoadPicture(stamped, output);
    EXPECT_EQ(stamped.GetWidth(), 74);
    EXPECT_EQ(stamped.GetHeight(), 94);
    EXPECT_NE(bytes(output), bytes(row.Card)) << "the card was saved unstamped";
  }
}

TEST_F(NativeWindowTest, PngAndGifCardsOpenAndDropAsTheirBmpTwins) {
  AddPngAndGifTwins("card8");
  AddPngAndGifTwins("card4");
  const struct {
    const char* Card;
    bool Drop;
    const char* Twin;
  } cases[] = {
      {"card8.png", false, "card8.bmp"}, {"card4.gif", false, "card4.bmp"},
      {"card4.png", true, "card4.bmp"},  {"card8.gif", true, "card8.bmp"},
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Card);
    if (c.Drop)
      ::SendMessageW(Window(), WM_DROPFILES,
                     reinterpret_cast<WPARAM>(DropOf({(FFolder / c.Card).wstring()})), 0);
    else
      FForm->OpenFile(PathOf(c.Card));
    EXPECT_EQ(Text(kIdInformation), PathOf(c.Card));
    EXPECT_EQ(EnabledCommands(Window()), "Open Save Copy Paste Draw");
    Command(kCmdCopy);
    EXPECT_EQ(DibOn(FClipboard), CopyOf(c.Twin));
  }
}

// Puts Items on the system clipboard in place of what was there: global blocks by format.
void PutOnSystemClipboard(const std::vector<std::pair<UINT, std::vector<std::uint8_t>>>& Items) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  for (const auto& [format, bytes] : Items) {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(::GlobalLock(block)));
    ::GlobalUnlock(block);
    EXPECT_TRUE(::SetClipboardData(format, block));
  }
  ::CloseClipboard();
}

TEST_F(NativeWindowTest, PasteTakesAPngFromTheSystemClipboardBeforeItsBitmap) {
  AddPngAndGifTwins("card4");
  const UINT png = ::RegisterClipboardFormatW(L"PNG");
  const std::vector<std::uint8_t> card4Png = korvel::test::ReadFile(PathOf("card4.png"));
  const std::vector<std::uint8_t> cutPng(card4Png.begin(), card4Png.begin() + 60);
  const std::vector<std::uint8_t> card8 = CopyOf("card8.bmp"), card4 = CopyOf("card4.bmp");
  const struct {
    const char* What;
    std::vector<std::pair<UINT, std::vector<std::uint8_t>>> Items;
    std::vector<std::uint8_t> Pasted;  // what Copy gives afterwards
    const char* Box;                   // the error box, if any
  } cases[] = {
      {"a bitmap", {{CF_DIB, card8}}, card8, nullptr},
      {"a PNG alone: palette and indices kept", {{png, card4Png}}, card4, nullptr},
      {"a PNG and its bitmap", {{CF_DIB, card8}, {png, card4Png}}, card4, nullptr},
      {"a cut-off PNG: the card stays", {{CF_DIB, card8}, {png, cutPng}}, card4,
       "Korvel: クリップボードの画像を読み込めません。\n詳細: Cannot read PNG file \"クリップボードのPNG画像\": the file ends early."},
  };
  korvel::win32::TPictureClipboard clipboard;
  Start(false, &clipboard);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    PutOnSystemClipboard(c.Items);
    Command(kCmdPaste);
    const std::vector<std::string> boxes = FDialogs.Take();
    EXPECT_EQ(boxes, c.Box ? std::vector<std::string>{c.Box} : std::vector<std::string>{});
    Command(kCmdCopy);
    EXPECT_EQ(DibOn(clipboard), c.Pasted);
  }
}

// The batch window, opened from the main window and shown (the keys need the focus). Its cards
// come through the model where a file dialog would give them.
class BatchWindowTest : public NativeWindowTest {
protected:
  void OpenBatch(const std::vector<std::string>& Cards = {}) {
    Start(true);
    Command(kCmdBatch);
    Pump();
    ASSERT_NE(FForm->BatchForm(), nullptr);
    if (!Cards.empty()) {
      std::vector<std::string> files;
      for (const std::string& card : Cards) files.push_back(PathOf(card.c_str()));
      ASSERT_TRUE(Model().Run([&] { Model().AddFiles(files); }));
    }
    Pump();
  }
  korvel::TBatchWindowModel& Model() { return FForm->BatchForm()->Model(); }
  HWND Batch() const { return FForm->BatchForm()->Handle(); }
  HWND BatchItem(int Id) const { return ::GetDlgItem(Batch(), Id); }
  HWND List() const { return BatchItem(kIdBatchList); }

  void Click(int Id) {
    ::SendMessageW(Batch(), WM_COMMAND, MAKEWPARAM(Id, BN_CLICKED), reinterpret_cast<LPARAM>(BatchItem(Id)));
    Pump();
  }
  // A key as the message loop meets it.
  void PostKey(HWND Target, UINT Key) {
    ::PostMessageW(Target, WM_KEYDOWN, Key, 1);
    ::PostMessageW(Target, WM_KEYUP, Key, 0xC0000001);
    Pump();
  }
  void SelectRows(const std::vector<int>& Rows) {
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    for (int row : Rows) {
      LVITEMW item{};
      item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
      ::SendMessageW(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    Pump();
  }
  std::string Cell(int Row, int Column) const {
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = Column;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(std::size(text));
    ::SendMessageW(List(), LVM_GETITEMTEXTW, static_cast<WPARAM>(Row), reinterpret_cast<LPARAM>(&item));
    return Narrow(text);
  }
  // The column's text of every row, " | " between them.
  std::string ColumnText(int Column) const {
    std::string text;
    const int rows = static_cast<int>(::SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) text += (row ? " | " : "") + Cell(row, Column);
    return text;
  }
  // A click (or double click) on a cell, as the list tells its window of it.
  void ClickCell(int Row, int Column, UINT Code) {
    RECT cell{LVIR_BOUNDS, Column, 0, 0};
    ::SendMessageW(List(), LVM_GETSUBITEMRECT, static_cast<WPARAM>(Row), reinterpret_cast<LPARAM>(&cell));
    NMITEMACTIVATE click{};
    click.hdr = {List(), static_cast<UINT_PTR>(kIdBatchList), Code};
    click.iItem = Row;
    click.iSubItem = Column;
    click.ptAction = {cell.left + 4, (cell.top + cell.bottom) / 2};
    ::SendMessageW(Batch(), WM_NOTIFY, kIdBatchList, reinterpret_cast<LPARAM>(&click));
    Pump();
  }
  // An output folder for the runs, kept in the settings.
  fs::path OutputFolder() {
    const fs::path out = FFolder / "out";
    WriteIni("[Batch]\r\nOutputFolder=" + Narrow(out.wstring()) + "\r\n");
    return out;
  }

  enum { kName = 1, kPrice, kTag, kState };
};

TEST_F(BatchWindowTest, LaidOutInTheMainWindowsFontWithoutOverlapsAtTheScreensScale) {
  OpenBatch({"card8.bmp", "card4.bmp"});
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  // The main window's own font for its controls: the same face, height and weight.
  LOGFONTW mainFont{}, font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(Item(kIdPriceTag), WM_GETFONT, 0, 0)), sizeof mainFont,
               &mainFont);
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(BatchItem(kIdBatchAdd), WM_GETFONT, 0, 0)), sizeof font,
               &font);
  EXPECT_EQ(Narrow(font.lfFaceName), Narrow(mainFont.lfFaceName));
  EXPECT_EQ(font.lfHeight, mainFont.lfHeight);
  EXPECT_EQ(font.lfHeight, -::MulDiv(12, dpi, 96));

  RECT client{}, work{}, frame{};
  ::GetClientRect(Batch(), &client);
  ::GetWindowRect(Batch(), &frame);
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_LE(frame.right - frame.left, work.right - work.left);
  EXPECT_LE(frame.bottom - frame.top, work.bottom - work.top);
  // Every control shown lies inside the window and on no other; a button holds its caption.
  std::vector<std::pair<HWND, RECT>> shown;
  for (HWND child = ::GetWindow(Batch(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    RECT place{};
    ::GetWindowRect(child, &place);
    ::MapWindowPoints(nullptr, Batch(), reinterpret_cast<POINT*>(&place), 2);
    const std::string name = TextOf(child) + " (" + std::to_string(::GetDlgCtrlID(child)) + ")";
    EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= client.right && place.bottom <= client.bottom)
        << name << " leaves the window";
    EXPECT_GT(place.right - place.left, 0) << name;
    EXPECT_GT(place.bottom - place.top, 0) << name;
    for (const auto& [other, otherPlace] : shown) {
      RECT both{};
      EXPECT_FALSE(::IntersectRect(&both, &place, &otherPlace)) << name << " lies on " << TextOf(other);
    }
    wchar_t kind[16] = {};
    ::GetClassNameW(child, kind, 16);
    if (::lstrcmpiW(kind, L"Button") == 0) {
      const std::wstring caption = Wide(TextOf(child));
      HGDIOBJ old = ::SelectObject(screen, reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0)));
      SIZE size{};
      ::GetTextExtentPoint32W(screen, caption.c_str(), static_cast<int>(caption.size()), &size);
      ::SelectObject(screen, old);
      EXPECT_GE(place.right - place.left, size.cx + ::MulDiv(8, dpi, 96)) << name << " cuts its caption";
      EXPECT_GE(place.bottom - place.top, size.cy + ::MulDiv(4, dpi, 96)) << name << " cuts its caption";
    }
    shown.emplace_back(child, place);
  }
  ::ReleaseDC(nullptr, screen);
  // The preview is the card three times over, at the screen's scale.
  RECT preview{};
  ::GetClientRect(BatchItem(kIdBatchPreview), &preview);
  EXPECT_GE(preview.right, ::MulDiv(74 * 3, dpi, 96));
  EXPECT_GE(preview.bottom, ::MulDiv(94 * 3, dpi, 96));
  // Each row shows its card's thumbnail, as high as the thumbnail at the screen's scale.
  int width = 0, height = 0;
  ::ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(::SendMessageW(List(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)),
                          &width, &height);
  EXPECT_GE(height, ::MulDiv(korvel::kBatchThumbnailHeight, dpi, 96));
  RECT row{LVIR_BOUNDS, 0, 0, 0};
  ::SendMessageW(List(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_GE(row.bottom - row.top, height);
  for (int i = 0; i < 2; ++i) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = i;
    ::SendMessageW(List(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_GE(item.iImage, 0) << "row " << i << " shows no thumbnail";
  }
}

TEST_F(BatchWindowTest, TabMovesBetweenTheControlsAndEnterPressesAButton) {
  OpenBatch({"card8.bmp", "card4.bmp"});
  // Tab goes through the controls that take it, 中止 not while no run goes; Shift+Tab back.
  const int order[] = {kIdBatchAdd,          kIdBatchRemove, kIdBatchOpenList, kIdBatchSaveList, kIdBatchList,
                       kIdBatchOutputButton, kIdBatchRun,    kIdBatchAdd};
  ::SetFocus(BatchItem(kIdBatchAdd));
  for (std::size_t i = 1; i < std::size(order); ++i) {
    PostKey(::GetFocus(), VK_TAB);
    EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), order[i]) << "after " << order[i - 1];
  }
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_SHIFT] = 0x80;
  ::SetKeyboardState(keys);
  PostKey(::GetFocus(), VK_TAB);
  keys[VK_SHIFT] = 0;
  ::SetKeyboardState(keys);
  EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), kIdBatchRun);

  // Enter and Space on 削除 press it.
  for (UINT key : {UINT{VK_RETURN}, UINT{VK_SPACE}}) {
    SCOPED_TRACE(key);
    const std::size_t before = Model().Rows().size();
    SelectRows({0});
    ::SetFocus(BatchItem(kIdBatchRemove));
    PostKey(BatchItem(kIdBatchRemove), key);
    EXPECT_EQ(Model().Rows().size(), before - 1);
  }
}

TEST_F(BatchWindowTest, RemoveAndTheDeleteKeyTakeTheSelectedRows) {
  const struct {
    const char* How;
    std::vector<int> Selected;
    const char* Left;  // the names left in the list
  } cases[] = {
      {"削除", {0, 2}, "card4.bmp"},
      {"Delete", {1}, "card8.bmp | card24.bmp"},
      {"Delete, nothing selected", {}, "card8.bmp | card4.bmp | card24.bmp"},
  };
  OpenBatch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.How);
    ASSERT_TRUE(Model().Run([&] { Model().RemoveRows({0, 1, 2}); }));
    ASSERT_TRUE(Model().Run([&] {
      Model().AddFiles({PathOf("card8.bmp"), PathOf("card4.bmp"), PathOf("card24.bmp")});
    }));
    SelectRows(c.Selected);
    if (std::string(c.How) == "削除")
      Click(kIdBatchRemove);
    else
      PostKey(List(), VK_DELETE);
    EXPECT_EQ(ColumnText(kName), c.Left);
    EXPECT_EQ(static_cast<LRESULT>(Model().Rows().size()), ::SendMessageW(List(), LVM_GETITEMCOUNT, 0, 0));
  }
}

TEST_F(BatchWindowTest, APriceIsEditedInItsRow) {
  OpenBatch({"card8.bmp"});
  enum class Open { F2, Enter, DoubleClick };
  enum class End { Enter, Escape, Leave };
  const struct {
    Open How;
    const wchar_t* Typed;
    End Ending;
    const char* Price;  // the row's price cell afterwards
    const char* Tag;
    bool Error;  // the model's error box came
  } cases[] = {
      {Open::F2, L"800", End::Enter, "800", korvel::kPriceTagName, false},
      {Open::Enter, L"1,500", End::Enter, "1500", korvel::kPriceTagName, false},
      {Open::DoubleClick, L"650", End::Leave, "650", korvel::kPriceTagName, false},
      {Open::F2, L"5", End::Escape, "650", korvel::kPriceTagName, false},
      {Open::F2, L"abc", End::Enter, "650", korvel::kPriceTagName, true},
      {Open::F2, L"abc", End::Leave, "650", korvel::kPriceTagName, true},
      {Open::F2, L"\u5B8C\u58F2", End::Enter, "", korvel::kSoldOutTagName, false},  // 完売
      {Open::F2, L"300", End::Enter, "300", korvel::kPriceTagName, false},
  };
  HWND editor = BatchItem(kIdBatchPriceEditor);
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Typed));
    // The window is active again after an error box: that comes from the display, a little later.
    for (int i = 0; i < 5; ++i) {
      Pump();
      ::Sleep(20);
    }
    SelectRows({0});
    ::SetFocus(List());
    if (c.How == Open::DoubleClick)
      ClickCell(0, kPrice, NM_DBLCLK);
    else
      PostKey(List(), c.How == Open::F2 ? VK_F2 : VK_RETURN);
    ASSERT_TRUE(::IsWindowVisible(editor));
    EXPECT_EQ(::GetFocus(), editor);
    ::SetWindowTextW(editor, c.Typed);
    if (c.Ending == End::Leave)
      ::SetFocus(BatchItem(kIdBatchAdd));
    else
      PostKey(editor, c.Ending == End::Enter ? VK_RETURN : VK_ESCAPE);
    Pump();
    EXPECT_FALSE(::IsWindowVisible(editor));
    EXPECT_EQ(Cell(0, kPrice), c.Price);
    EXPECT_EQ(Cell(0, kTag), c.Tag);
    EXPECT_EQ(korvel::BatchPriceText(Model().Rows()[0]), c.Price);
    const std::vector<std::string> boxes = FDialogs.Take();
    ASSERT_EQ(boxes.size(), c.Error ? 1u : 0u);
    if (c.Error) {
      EXPECT_NE(boxes[0].find(korvel::kNotAPriceText), std::string::npos) << boxes[0];
    }
  }
}

TEST_F(BatchWindowTest, AClickOnTheTagCellOrF4ChoosesTheTag) {
  OpenBatch({"card8.bmp", "card4.bmp"});
  HWND tagBox = BatchItem(kIdBatchTagBox);
  enum class Open { Click, F4, AltDown };
  const struct {
    int Row;
    Open How;
    UINT Key;  // the key pressed in the open list before Enter
    const char* Tags;
  } cases[] = {
      {1, Open::Click, VK_DOWN, "値札 | 完売"},
      {0, Open::F4, VK_DOWN, "完売 | 完売"},
      {1, Open::AltDown, VK_UP, "完売 | 値札"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tags);
    if (c.How == Open::Click) {
      ClickCell(c.Row, kTag, NM_CLICK);
    } else {
      SelectRows({c.Row});
      ::SetFocus(List());
      if (c.How == Open::F4) {
        PostKey(List(), VK_F4);
      } else {
        ::PostMessageW(List(), WM_SYSKEYDOWN, VK_DOWN, 1 | 1 << 29);  // bit 29: Alt is down
        Pump();
      }
    }
    ASSERT_TRUE(::IsWindowVisible(tagBox));
    PostKey(tagBox, c.Key);
    PostKey(tagBox, VK_RETURN);
    EXPECT_EQ(ColumnText(kTag), c.Tags);
    EXPECT_FALSE(::IsWindowVisible(tagBox));
  }
  EXPECT_EQ(Model().Rows()[1].Tag.Kind, korvel::TTagKind::Price);
  EXPECT_EQ(Model().Rows()[0].Tag.Kind, korvel::TTagKind::SoldOut);
}

TEST_F(BatchWindowTest, AbortLeavesTheRowsNotYetDonePending) {
  const fs::path out = OutputFolder();
  OpenBatch({"card8.bmp", "card4.bmp", "card24.bmp"});
  // The run goes one row per timer tick: the first tick by hand, then 中止.
  ::SendMessageW(Batch(), WM_COMMAND, MAKEWPARAM(kIdBatchRun, BN_CLICKED),
                 reinterpret_cast<LPARAM>(BatchItem(kIdBatchRun)));
  ASSERT_TRUE(Model().Running());
  EXPECT_TRUE(::IsWindowEnabled(BatchItem(kIdBatchAbort)));
  for (int id : {int{kIdBatchRun}, int{kIdBatchAdd}, int{kIdBatchRemove}, int{kIdBatchOpenList}})
    EXPECT_FALSE(::IsWindowEnabled(BatchItem(id))) << id;
  MSG tick{};
  for (int i = 0; i < 200 && !::PeekMessageW(&tick, Batch(), WM_TIMER, WM_TIMER, PM_REMOVE); ++i) ::Sleep(5);
  ASSERT_EQ(tick.message, static_cast<UINT>(WM_TIMER));
  ::DispatchMessageW(&tick);
  Click(kIdBatchAbort);
  EXPECT_FALSE(Model().Running());
  EXPECT_EQ(ColumnText(kState), "済 | 未処理 | 未処理");
  EXPECT_EQ(::SendMessageW(BatchItem(kIdBatchProgress), PBM_GETPOS, 0, 0), 1);
  EXPECT_TRUE(::IsWindowEnabled(BatchItem(kIdBatchRun)));
  EXPECT_FALSE(::IsWindowEnabled(BatchItem(kIdBatchAbort)));
  const std::string folder = Narrow(out.wstring());
  EXPECT_TRUE(fs::exists(Wide(korvel::TBatchWindowModel::OutputFile(folder, Model().Rows()[0]))));
  EXPECT_FALSE(fs::exists(Wide(korvel::TBatchWindowModel::OutputFile(folder, Model().Rows()[1]))));
}

TEST_F(BatchWindowTest, TheQuestionAboutExistingOutputsIsAnswered) {
  const fs::path out = OutputFolder();
  OpenBatch({"card8.bmp", "card4.bmp"});
  const std::string folder = Narrow(out.wstring());
  const fs::path first = Wide(korvel::TBatchWindowModel::OutputFile(folder, Model().Rows()[0]));
  const fs::path second = Wide(korvel::TBatchWindowModel::OutputFile(folder, Model().Rows()[1]));
  const struct {
    int Button;
    const char* States;
    bool FirstKept, SecondWritten;
  } cases[] = {
      {IDYES, "済 | 済", false, true},                 // 上書き
      {IDNO, "スキップ（既存） | 済", true, true},      // スキップ
      {IDCANCEL, "未処理 | 未処理", true, false},       // 中止: nothing is stamped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Button);
    fs::remove_all(out);
    fs::create_directories(out);
    std::ofstream(first, std::ios::binary) << "old";
    // The rows as they were loaded: a case's run does not carry over into the next.
    ASSERT_TRUE(Model().Run([&] { Model().RemoveRows({0, 1}); }));
    ASSERT_TRUE(Model().Run([&] { Model().AddFiles({PathOf("card8.bmp"), PathOf("card4.bmp")}); }));
    FDialogs.Answer(c.Button);
    Click(kIdBatchRun);
    for (int i = 0; i < 500 && Model().Running(); ++i) {
      Pump();
      ::Sleep(5);
    }
    FDialogs.Answer(IDCANCEL);
    EXPECT_EQ(FDialogs.Take(), std::vector<std::string>{std::string(korvel::kBatchWindowCaption) + ": " +
                                                        korvel::ExistingOutputsQuestion(1, folder)});
    EXPECT_EQ(ColumnText(kState), c.States);
    std::ifstream in(first, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}) == "old", c.FirstKept);
    EXPECT_EQ(fs::exists(second), c.SecondWritten);
  }
}

TEST_F(BatchWindowTest, DroppedFoldersAddTheirCardsAndFilesThemselves) {
  const fs::path folder = FFolder / L"\u6E96\u5099";  // 準備
  fs::create_directories(folder);
  for (const char* name : {"card8.bmp", "card4.bmp"}) fs::copy_file(FFolder / name, folder / name);
  std::ofstream(folder / "notes.txt") << "not a card";
  OpenBatch();
  ::PostMessageW(Batch(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(DropOf({folder.wstring(), (FFolder / "card24.bmp").wstring()})), 0);
  Pump();
  EXPECT_EQ(ColumnText(kName), "card4.bmp | card8.bmp | card24.bmp");
  EXPECT_EQ(ColumnText(kState), "未処理 | 未処理 | 未処理");
  EXPECT_EQ(ColumnText(kPrice), "0 | 0 | 0");
  EXPECT_EQ(Model().Rows()[0].Card, Narrow((folder / "card4.bmp").wstring()));
}

}  // namespace
