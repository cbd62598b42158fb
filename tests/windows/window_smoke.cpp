// Drives korvel.exe through its window as a user would, and checks what it writes:
//   window_smoke FOLDER CARD OUT [--price N] [--hold FILE] [--settings FILE]
//                [--batch LIST --batch-hold FILE]
// FOLDER holds korvel.exe, korvel-cli.exe and the tag, font and sold-out pictures (the window
// writes korvel.ini there), or is an installation's bin folder (--settings names the settings
// file the window must write instead, and none may appear in FOLDER). The driver starts korvel.exe, checks its main window (caption,
// 412 x 384 client area at 96 dpi, scaled with the screen, menu bar), opens CARD through the Open dialog, sets the price, draws,
// saves to OUT through the Save dialog and closes the window; then korvel-cli.exe stamps the same
// card with the same price, and both files must be the same byte for byte.
// --hold FILE: once the stamped card is shown, FILE is written with the window's screen rectangle
// (left top right bottom) and the driver waits until it is deleted (a script takes a picture of
// the screen meanwhile).
// --batch LIST --batch-hold FILE: then the batch window opens the price list LIST through its
// dialog, adds CARD through 追加..., stamps every row into the output folder of the settings,
// selects its second row, and is held for a picture as above through FILE.
// Every failure is told on standard error, with the text of any message box the window showed,
// and gives exit status 1; 2 is a usage error.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <commctrl.h>

#include "app/win32/WindowIds.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace ids = korvel::win32;

constexpr const wchar_t* kCaption = L"Korvel(03/08/31\u7248)";
constexpr int kClientWidth = 412;
constexpr int kClientHeight = 384;
// Wine's first start of a window program in a new prefix can take ~10 s.
constexpr auto kStartTimeout = 60s;
constexpr auto kStepTimeout = 30s;
// The file dialogs' file-name box: the Explorer-style combo box (cmb13) or, in older templates,
// the plain edit box (edt1).
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// Standard error may be a pipe (CTest) or a console: UTF-8 bytes serve both under Wine.
void Say(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The text of a window of another process, asked for with a timeout so that a hung window
// cannot hang the driver.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
    return {};
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 5000, &copied))
    return {};
  text.resize(copied);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return name;
}

// The windows below Parent (every descendant; the top-level windows when Parent is null) that
// Wanted accepts, in the system's order.
std::vector<HWND> WindowsWhere(HWND parent, const std::function<bool(HWND)>& wanted) {
  struct Search {
    const std::function<bool(HWND)>& wanted;
    std::vector<HWND> found;
  } search{wanted, {}};
  const WNDENUMPROC visit = [](HWND window, LPARAM param) -> BOOL {
    auto& s = *reinterpret_cast<Search*>(param);
    if (s.wanted(window)) s.found.push_back(window);
    return TRUE;
  };
  if (parent)
    EnumChildWindows(parent, visit, reinterpret_cast<LPARAM>(&search));
  else
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool VisibleWindowOf(HWND window, DWORD process, const std::wstring& className) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  return owner == process && IsWindowVisible(window) && ClassOf(window) == className;
}

// The visible top-level dialogs (class #32770) of one process: file dialogs and message boxes.
std::vector<HWND> DialogsOf(DWORD process) {
  return WindowsWhere(nullptr, [process](HWND w) { return VisibleWindowOf(w, process, L"#32770"); });
}

// A descendant of `parent` with the control identifier `id`, however deep (a file dialog's
// controls sit in a child dialog of its own in some templates).
HWND FindControl(HWND parent, int id) {
  if (HWND direct = GetDlgItem(parent, id)) return direct;
  const auto found = WindowsWhere(parent, [id](HWND w) { return GetDlgCtrlID(w) == id; });
  return found.empty() ? nullptr : found.front();
}

HWND FileNameBox(HWND dialog) {
  if (HWND combo = FindControl(dialog, kFileNameCombo); combo && IsWindowVisible(combo))
    return combo;
  if (HWND edit = FindControl(dialog, kFileNameEdit); edit && IsWindowVisible(edit)) return edit;
  return nullptr;
}

// What a message box says: its caption and every static text in it.
std::string DescribeMessageBox(HWND box) {
  std::wstring text = L"\"" + TextOf(box) + L"\":";
  for (HWND child : WindowsWhere(box, [](HWND w) { return ClassOf(w) == L"Static"; })) {
    const std::wstring line = TextOf(child);
    if (!line.empty()) text += L" " + line;
  }
  return Utf8(text);
}

class Korvel {
 public:
  // Started with no file: the card is opened through the Open dialog.
  explicit Korvel(const std::wstring& folder) {
    std::wstring exe = folder + L"\\korvel.exe";
    std::wstring command = L"\"" + exe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process_))
      Fail("cannot start " + Utf8(exe) + " (error " + std::to_string(GetLastError()) + ")");
  }
  ~Korvel() {
    if (!process_.hProcess) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
      TerminateProcess(process_.hProcess, 99);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Korvel(const Korvel&) = delete;
  Korvel& operator=(const Korvel&) = delete;

  DWORD id() const { return process_.dwProcessId; }
  HANDLE handle() const { return process_.hProcess; }

  // Fails when a message box of the program is up: it stands for an error the step did not
  // expect, and would block every later step.
  void CheckNoMessageBox() const {
    for (HWND dialog : DialogsOf(id()))
      if (dialog != file_dialog_ && !FileNameBox(dialog))
        Fail("the window showed a message box " + DescribeMessageBox(dialog));
  }
  // A file dialog being closed hides its controls before itself: it is no message box.
  void SetFileDialog(HWND dialog) { file_dialog_ = dialog; }
  void CheckRunning() const {
    DWORD code = 0;
    if (GetExitCodeProcess(handle(), &code) && code != STILL_ACTIVE)
      Fail("korvel.exe ended early with exit code " + std::to_string(code));
  }

  // Polls `ready` until it gives a value, failing after `timeout` with `what` and on the way when
  // the program ends or shows a message box.
  template <typename T, typename F>
  T WaitFor(const std::string& what, Clock::duration timeout, F ready) const {
    auto deadline = Clock::now() + timeout;
    for (;;) {
      if (std::optional<T> value = ready()) return *value;
      CheckRunning();
      CheckNoMessageBox();
      if (Clock::now() >= deadline)
        Fail("timed out after " + std::to_string(static_cast<int>(Seconds(timeout))) +
             " s waiting for " + what);
      std::this_thread::sleep_for(50ms);
    }
  }

 private:
  PROCESS_INFORMATION process_{};
  HWND file_dialog_ = nullptr;
};

HWND FindMainWindow(DWORD process) {
  const auto found = WindowsWhere(
      nullptr, [process](HWND w) { return VisibleWindowOf(w, process, ids::kMainWindowClass); });
  return found.empty() ? nullptr : found.front();
}

void CheckMainWindow(HWND main) {
  std::wstring caption = TextOf(main);
  if (caption != kCaption)
    Fail("the main window's caption is \"" + Utf8(caption) + "\", not \"" + Utf8(kCaption) + "\"");
  // The layout's size, at the screen's scale.
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  const int width = MulDiv(kClientWidth, dpi, 96), height = MulDiv(kClientHeight, dpi, 96);
  RECT client{};
  GetClientRect(main, &client);
  if (client.right - client.left != width || client.bottom - client.top != height)
    Fail("the client area is " + std::to_string(client.right - client.left) + " x " +
         std::to_string(client.bottom - client.top) + ", not " + std::to_string(width) + " x " +
         std::to_string(height) + " at " + std::to_string(dpi) + " dpi");
  if (!GetMenu(main)) Fail("the main window has no menu bar");
  // The menu bar lies outside the client area, between it and the window's top edge.
  MENUBARINFO bar{};
  bar.cbSize = sizeof bar;
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  if (GetMenuBarInfo(main, OBJID_MENU, 0, &bar) && bar.rcBar.bottom > origin.y)
    Fail("the menu bar reaches into the client area");
}

// Runs a command of a window (a menu command, or a button's click) and waits for its file dialog,
// which that window must own; fills in `path` and presses OK.
void AnswerFileDialog(Korvel& korvel, HWND owner, int command, const std::wstring& path,
                      const char* what) {
  PostMessageW(owner, WM_COMMAND, MAKEWPARAM(command, 0),
               reinterpret_cast<LPARAM>(GetDlgItem(owner, command)));
  HWND dialog = korvel.WaitFor<HWND>(std::string("the ") + what + " dialog", kStepTimeout,
                                     [&]() -> std::optional<HWND> {
                                       for (HWND d : DialogsOf(korvel.id()))
                                         if (FileNameBox(d)) return d;
                                       return std::nullopt;
                                     });
  korvel.SetFileDialog(dialog);
  if (GetWindow(dialog, GW_OWNER) != owner)
    Fail(std::string("the ") + what + " dialog is not owned by its window");
  if (IsWindowEnabled(owner))
    Fail(std::string("its window stays enabled under the modal ") + what + " dialog");
  HWND name = FileNameBox(dialog);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()),
                      SMTO_ABORTIFHUNG, 5000, &ignored);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  korvel.WaitFor<bool>(std::string("the ") + what + " dialog to close", kStepTimeout,
                       [&]() -> std::optional<bool> {
                         if (IsWindow(dialog) && IsWindowVisible(dialog)) return std::nullopt;
                         return true;
                       });
}

HWND Control(HWND main, int id, const char* what) {
  HWND control = FindControl(main, id);
  if (!control) Fail(std::string("the main window has no ") + what);
  return control;
}

bool FileExists(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<char> ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs korvel-cli.exe and returns its exit status; it shares the driver's standard streams, so
// its report and any error stand in the test's output.
DWORD RunCli(const std::wstring& folder, const std::wstring& arguments) {
  std::wstring exe = folder + L"\\korvel-cli.exe";
  std::wstring command = L"\"" + exe + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      folder.c_str(), &startup, &process))
    Fail("cannot start " + Utf8(exe));
  DWORD code = 1;
  if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    Fail("korvel-cli.exe did not end within 60 s");
  }
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// Waits until the window program has handled what was posted to it and painted, then writes
// the rectangle of `window` to `hold` and waits until the file is gone.
void HoldForPicture(Korvel& korvel, HWND window, const std::wstring& hold) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  std::this_thread::sleep_for(500ms);
  // The window's place on the screen, for cropping the picture: left top right bottom.
  RECT frame{};
  GetWindowRect(window, &frame);
  {
    std::ofstream(hold.c_str(), std::ios::binary)
        << frame.left << ' ' << frame.top << ' ' << frame.right << ' ' << frame.bottom << '\n';
  }
  korvel.WaitFor<bool>("the screen picture (" + Utf8(hold) + " to go)", 60s,
                       [&]() -> std::optional<bool> {
                         if (FileExists(hold)) return std::nullopt;
                         return true;
                       });
}

// The batch window: opens `list` through 価格表を開く..., adds `card` through 追加... (the open
// dialog that takes several files), runs the rows, selects the second row and holds the window
// for a picture; then closes it.
void ShowBatch(Korvel& korvel, HWND main, const std::wstring& list, const std::wstring& card,
               const std::wstring& hold) {
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(ids::kCmdBatch, 0), 0);
  HWND batch = korvel.WaitFor<HWND>("the batch window", kStepTimeout, [&]() -> std::optional<HWND> {
    const auto found = WindowsWhere(
        nullptr, [&](HWND w) { return VisibleWindowOf(w, korvel.id(), ids::kBatchWindowClass); });
    if (found.empty()) return std::nullopt;
    return found.front();
  });
  HWND cards = GetDlgItem(batch, ids::kIdBatchList);
  if (!cards) Fail("the batch window has no list");
  AnswerFileDialog(korvel, batch, ids::kIdBatchOpenList, list, "price list");
  korvel.WaitFor<bool>("the list's rows", kStepTimeout, [&]() -> std::optional<bool> {
    if (SendMessageW(cards, LVM_GETITEMCOUNT, 0, 0) > 0) return true;
    return std::nullopt;
  });
  const LRESULT listed = SendMessageW(cards, LVM_GETITEMCOUNT, 0, 0);
  AnswerFileDialog(korvel, batch, ids::kIdBatchAdd, card, "add");
  korvel.WaitFor<bool>("the added card's row", kStepTimeout, [&]() -> std::optional<bool> {
    if (SendMessageW(cards, LVM_GETITEMCOUNT, 0, 0) == listed + 1) return true;
    return std::nullopt;
  });
  HWND run = GetDlgItem(batch, ids::kIdBatchRun);
  PostMessageW(batch, WM_COMMAND, MAKEWPARAM(ids::kIdBatchRun, BN_CLICKED), reinterpret_cast<LPARAM>(run));
  // The run disables its button until the last row is done.
  std::this_thread::sleep_for(200ms);
  korvel.WaitFor<bool>("the run to end", kStepTimeout, [&]() -> std::optional<bool> {
    if (IsWindowEnabled(run)) return true;
    return std::nullopt;
  });
  // The keys select: the first row, then the one below it, in the active window.
  SetForegroundWindow(batch);
  for (WPARAM key : {WPARAM{VK_HOME}, WPARAM{VK_DOWN}}) {
    PostMessageW(cards, WM_KEYDOWN, key, 1);
    PostMessageW(cards, WM_KEYUP, key, 0xC0000001);
  }
  // The main window goes to a corner of the screen, out of the picture of the batch window.
  RECT mainFrame{}, work{};
  GetWindowRect(main, &mainFrame);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  SetWindowPos(main, nullptr, work.right - 40, work.bottom - 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  HoldForPicture(korvel, batch, hold);
  SetWindowPos(main, nullptr, mainFrame.left, mainFrame.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PostMessageW(batch, WM_CLOSE, 0, 0);
}

struct Options {
  std::wstring folder, card, out, hold, settings, batch, batchHold;
  std::wstring price = L"1280";
};

void Run(const Options& options) {
  auto started = Clock::now();
  auto step = started;
  auto report = [&](const char* what) {
    auto now = Clock::now();
    std::printf("window_smoke: %-28s %6.2f s\n", what, Seconds(now - step));
    std::fflush(stdout);
    step = now;
  };

  DeleteFileW(options.out.c_str());
  Korvel korvel(options.folder);
  HWND main = korvel.WaitFor<HWND>("the main window", kStartTimeout,
                                    [&]() -> std::optional<HWND> {
                                      if (HWND w = FindMainWindow(korvel.id())) return w;
                                      return std::nullopt;
                                    });
  report("main window shown");
  CheckMainWindow(main);

  // The information line names the card once it is loaded, or tells what went wrong.
  HWND information = Control(main, ids::kIdInformation, "information line");
  const std::wstring before = TextOf(information);
  AnswerFileDialog(korvel, main, ids::kCmdOpen, options.card, "Open");
  std::wstring line = korvel.WaitFor<std::wstring>(
      "the information line to change", kStepTimeout, [&]() -> std::optional<std::wstring> {
        if (std::wstring text = TextOf(information); text != before) return text;
        return std::nullopt;
      });
  if (line.find(options.card) == std::wstring::npos)
    Fail("the information line reads \"" + Utf8(line) + "\" after opening " + Utf8(options.card));
  report("card opened");

  // The price box tells the window of its new text (EN_CHANGE), as typing would.
  HWND price = Control(main, ids::kIdPrice, "price box");
  DWORD_PTR result = 0;
  SendMessageTimeoutW(price, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(options.price.c_str()),
                      SMTO_ABORTIFHUNG, 5000, &result);
  if (TextOf(price) != options.price)
    Fail("the price box reads \"" + Utf8(TextOf(price)) + "\" after setting it to " +
         Utf8(options.price));
  // Draw shows no dialog: sent, it has finished when the call returns.
  if (!SendMessageTimeoutW(main, WM_COMMAND, MAKEWPARAM(ids::kCmdDraw, 0), 0, SMTO_ABORTIFHUNG,
                           10000, &result)) {
    korvel.CheckNoMessageBox();
    Fail("Draw did not finish within 10 s");
  }
  korvel.CheckNoMessageBox();
  report("drawn");

  if (!options.hold.empty()) {
    HoldForPicture(korvel, main, options.hold);
    report("screen picture taken");
  }
  if (!options.batch.empty()) {
    ShowBatch(korvel, main, options.batch, options.card, options.batchHold);
    report("batch window shown");
  }

  AnswerFileDialog(korvel, main, ids::kCmdSave, options.out, "Save");
  korvel.WaitFor<bool>(Utf8(options.out) + " to be written", kStepTimeout,
                       [&]() -> std::optional<bool> {
                         if (FileExists(options.out)) return true;
                         return std::nullopt;
                       });
  report("saved");

  PostMessageW(main, WM_CLOSE, 0, 0);
  korvel.WaitFor<bool>("korvel.exe to end after WM_CLOSE", kStepTimeout,
                       [&]() -> std::optional<bool> {
                         if (WaitForSingleObject(korvel.handle(), 0) == WAIT_OBJECT_0) return true;
                         return std::nullopt;
                       });
  DWORD code = 0;
  GetExitCodeProcess(korvel.handle(), &code);
  if (code != 0) Fail("korvel.exe ended with exit code " + std::to_string(code));
  if (options.settings.empty() && !FileExists(options.folder + L"\\korvel.ini"))
    Fail("korvel.exe wrote no korvel.ini beside itself");
  if (!options.settings.empty() && !FileExists(options.settings))
    Fail("korvel.exe wrote no " + Utf8(options.settings));
  if (!options.settings.empty() && FileExists(options.folder + L"\\korvel.ini"))
    Fail("korvel.exe wrote korvel.ini beside itself");
  report("closed");

  std::wstring expected = options.out + L".cli.bmp";
  DWORD cli = RunCli(options.folder, L"stamp \"" + options.card + L"\" -o \"" + expected +
                                         L"\" --price " + options.price);
  if (cli != 0) Fail("korvel-cli.exe stamp ended with exit code " + std::to_string(cli));
  std::vector<char> saved = ReadFile(options.out), stamped = ReadFile(expected);
  if (stamped.empty()) Fail("korvel-cli.exe wrote nothing to " + Utf8(expected));
  if (saved != stamped) {
    size_t at = 0;
    while (at < saved.size() && at < stamped.size() && saved[at] == stamped[at]) ++at;
    Fail("the window saved " + std::to_string(saved.size()) + " bytes, korvel-cli " +
         std::to_string(stamped.size()) + "; they differ from byte " + std::to_string(at));
  }
  report("same as korvel-cli");
  std::printf("window_smoke: passed in %.2f s\n", Seconds(Clock::now() - started));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  std::vector<std::wstring> positional;
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if ((arg == L"--price" || arg == L"--hold" || arg == L"--settings" || arg == L"--batch" ||
         arg == L"--batch-hold") &&
        i + 1 < argc) {
      (arg == L"--price"        ? options.price
       : arg == L"--hold"       ? options.hold
       : arg == L"--settings"   ? options.settings
       : arg == L"--batch"      ? options.batch
                                : options.batchHold) = argv[++i];
    } else if (arg.starts_with(L"--")) {
      positional.clear();
      break;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3 || options.batch.empty() != options.batchHold.empty()) {
    Say("usage: window_smoke FOLDER CARD OUT [--price N] [--hold FILE] [--settings FILE] "
        "[--batch LIST --batch-hold FILE]");
    return 2;
  }
  options.folder = positional[0];
  options.card = positional[1];
  options.out = positional[2];
  try {
    Run(options);
  } catch (const Failure& failure) {
    Say("window_smoke: FAIL: " + failure.message);
    return 1;
  }
  return 0;
}
