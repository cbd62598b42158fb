/*
 * Runs the palette window as a modal loop of its own. ShowModal sizes the frame from the scaled
 * client size, places it at the cursor inside that monitor's work area, creates the window with
 * this object as its creation parameter, adds the panels and Cancel, disables the owner and pumps
 * messages until FResult is nonzero. WindowProc finds the object through the window's user data
 * and only sets FResult, so all tearing down happens in ShowModal after the loop.
 */
#include "app/win32/PaletteForm.h"

#include <algorithm>

#include "app/win32/WindowIds.h"

namespace korvel::win32 {

namespace {

// The same style pair is given to AdjustWindowRectEx and CreateWindowExW, so the client area comes
// out at exactly the scaled size.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

}  // namespace

// The class is registered here, before any ShowModal, because CreateWindowExW there names it.
TForm2::TForm2(HINSTANCE Instance, const TScale& Scale)
    : FInstance(Instance), FScale(Scale), FFont(MakeFont(Scale, kPGothic, kWindowFontSize)) {
  RegisterWindowClass(Instance, kPaletteWindowClass, WindowProc, 1);
}

void TForm2::CreateControls(HWND Window) {
  // Panel k gets identifier kPalettePanelBase + k, which WindowProc's range test turns back into
  // k, while FPanels counts from 0, hence k - 1.
  for (int k = 1; k <= kPalettePanelCount; ++k) {
    HWND panel = CreateColorPanel(Window, kPalettePanelBase + k, FScale.Rect(PalettePanelPlace(k)), TBevel::Raised);
    const auto& color = FPanels[static_cast<std::size_t>(k - 1)];
    // A panel without a colour is disabled, so it takes no clicks and cannot be picked.
    if (color)
      SetPanelColor(panel, ToColorRef(*color));
    else
      ::EnableWindow(panel, FALSE);
  }
  // IDCANCEL is also what Escape sends through IsDialogMessageW, so both reach the same branch in
  // WindowProc.
  HWND button = CreateChild(Window, L"BUTTON", kPaletteCancelCaption, WS_TABSTOP | BS_PUSHBUTTON,
                            FScale.Rect(kPaletteCancelPlace), IDCANCEL);
  ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.get()), FALSE);
}

int TForm2::ShowModal(HWND Owner) {
  // At 144 dots per inch a client width of 200 layout pixels becomes MulDiv(200, 144, 96) = 300.
  RECT frame{0, 0, FScale(kPaletteClientWidth), FScale(kPaletteClientHeight)};
  ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  POINT at{};
  ::GetCursorPos(&at);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // With a work area right edge of 1920, a width of 300 and the cursor at x 1800, x becomes
  // min(1800, 1620) = 1620, keeping the whole window on screen; if GetMonitorInfoW fails the
  // cursor position stays as it is.
  if (::GetMonitorInfoW(::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    at.x = std::max(work.left, std::min<LONG>(at.x, work.right - width));
    at.y = std::max(work.top, std::min<LONG>(at.y, work.bottom - height));
  }

  // Reset before the loop, since a previous ShowModal left a nonzero result and the loop runs only
  // while it is 0.
  FResult = 0;
  HWND window = ::CreateWindowExW(kExStyle, kPaletteWindowClass, Wide(kPaletteWindowCaption).c_str(),
                                  kStyle, at.x, at.y, width, height, Owner, nullptr, FInstance, this);
  // Creation failed: the owner was not yet disabled, so nothing needs undoing.
  if (!window) return kPaletteCancel;
  CreateControls(window);
  ::EnableWindow(Owner, FALSE);
  ::ShowWindow(window, SW_SHOW);
  MSG message;
  bool quit = false;
  while (FResult == 0) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT and -1 on failure; either ends the window as Cancel.
    if (got <= 0) {
      quit = true;
      FResult = kPaletteCancel;
      break;
    }
    // The dialog keys (Tab, Escape) are handled here; every other message goes the usual way.
    if (!::IsDialogMessageW(window, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  // The owner is enabled before the window goes, so that it becomes the active window again.
  ::EnableWindow(Owner, TRUE);
  ::DestroyWindow(window);
  // The WM_QUIT this loop took is posted again, so the program's main loop also ends.
  if (quit) ::PostQuitMessage(static_cast<int>(message.wParam));
  return FResult;
}

LRESULT CALLBACK TForm2::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  // WM_NCCREATE is where lpCreateParams carries the form from ShowModal; storing it lets later
  // messages find the form.
  if (Message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(LParam);
    ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Messages before WM_NCCREATE find null here, and none of them reach the two cases that use
  // form.
  auto* form = reinterpret_cast<TForm2*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
  switch (Message) {
    case WM_COMMAND: {
      const int id = LOWORD(WParam);
      // A panel, or Cancel (clicked, or Escape through the dialog keys).
      if (id > kPalettePanelBase && id <= kPalettePanelBase + kPalettePanelCount)
        form->FResult = id - kPalettePanelBase;
      else if (id == IDCANCEL)
        form->FResult = kPaletteCancel;
      return 0;
    }
    // Returning 0 keeps DefWindowProcW from destroying the window; ShowModal destroys it after
    // enabling the owner.
    case WM_CLOSE:
      form->FResult = kPaletteCancel;
      return 0;
  }
  return ::DefWindowProcW(Window, Message, WParam, LParam);
}

}  // namespace korvel::win32
