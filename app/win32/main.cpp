// korvel.exe: the native window program. Answers --help and --version on the console it was
// started from, makes the main window over the system clipboard (PNG pictures included), opens the card named on the
// command line, and runs until the main window closes.
#include "VxDIB/VxLibrary.h"
#include "app/win32/PictureClipboard.h"
#include "platform/Console.h"
#include "platform/SystemPaths.h"
#include "window/ErrorText.h"
#include "window/StartArguments.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/MainForm.h"

#include <commctrl.h>
#include <objbase.h>

#include <filesystem>

namespace {

// Writes Text (UTF-8) where a console program would: to standard output or error when they lead
// somewhere (a pipe, a file, a console), else to the console the program was started from, else
// in a message box, since a window program started from the desktop has none of these.
void Say(const std::string& Text, DWORD Stream) {
  const std::wstring wide = korvel::win32::Wide(Text);
  HANDLE out = ::GetStdHandle(Stream);
  DWORD mode = 0, written = 0;
  if (out && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_UNKNOWN) {
    if (::GetConsoleMode(out, &mode))
      ::WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    else
      ::WriteFile(out, Text.data(), static_cast<DWORD>(Text.size()), &written, nullptr);
    return;
  }
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
    HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
      ::CloseHandle(console);
      return;
    }
  }
  ::MessageBoxW(nullptr, wide.c_str(), korvel::win32::Wide(korvel::kApplicationTitle).c_str(),
                MB_OK | (Stream == STD_ERROR_HANDLE ? MB_ICONERROR : MB_ICONINFORMATION));
}

std::string ProgramPath() {
  std::wstring path(32768, L'\0');
  path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return korvel::Utf8FromWide(path);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int Show) {
  using korvel::TStartRequest;
  std::vector<std::string> arguments = korvel::ProgramArguments(0, nullptr);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  const TStartRequest request = korvel::ParseStartArguments(arguments);
  switch (request.What) {
    case TStartRequest::TAction::Help:
      Say(korvel::StartUsage(), STD_OUTPUT_HANDLE);
      return 0;
    case TStartRequest::TAction::Version:
      Say(korvel::VersionLine() + "\n", STD_OUTPUT_HANDLE);
      return 0;
    case TStartRequest::TAction::Wrong:
      Say("korvel: " + request.Error + "\n" + korvel::StartUsage(), STD_ERROR_HANDLE);
      return 2;
    case TStartRequest::TAction::Run:
      break;
  }

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  // The file dialogs use the shell's objects.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  korvel::InitializeVxDIB();
  int status = 0;
  {
    korvel::win32::TPictureClipboard clipboard;
    korvel::SetClipboard(&clipboard);
    try {
      korvel::win32::TForm1 form1(Instance, ProgramPath(), clipboard);
      ::ShowWindow(form1.Handle(), Show);
      ::UpdateWindow(form1.Handle());
      // Opened once the window is up, so that an error box has the window to stand over.
      if (!request.File.empty()) {
        std::error_code failed;
        const auto card = std::filesystem::absolute(korvel::PathFromUtf8(request.File), failed);
        form1.OpenFile(failed ? request.File : korvel::Utf8FromPath(card));
      }
      MSG message;
      while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form1.PreTranslate(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
      status = static_cast<int>(message.wParam);
    } catch (const std::exception& e) {
      Say(korvel::ErrorDisplayText(e.what()), STD_ERROR_HANDLE);
      status = 1;
    }
    korvel::SetClipboard(nullptr);
  }
  korvel::FinalizeVxDIB();
  if (SUCCEEDED(com)) ::CoUninitialize();
  return status;
}
