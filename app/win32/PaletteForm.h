// TForm2, the palette window of the native window: sixteen colour panels and Cancel, shown
// modally at the mouse cursor. Its result is a panel's number (1..16) or kPaletteCancel, as
// PickedPaletteIndex reads it.
#pragma once

#include "window/PaletteChoice.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/NativeControls.h"

namespace korvel::win32 {

class TForm2 {
public:
  TForm2(HINSTANCE Instance, const TScale& Scale);
  TForm2(const TForm2&) = delete;
  TForm2& operator=(const TForm2&) = delete;

  // The colours the next ShowModal shows.
  void ShowPanels(const TPalettePanels& Panels) { FPanels = Panels; }
  // Runs the window over Owner (disabled meanwhile) with its top-left at the cursor, kept on
  // the cursor's screen; returns when a panel or Cancel is clicked or the window is closed.
  int ShowModal(HWND Owner);

private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  void CreateControls(HWND Window);

  HINSTANCE FInstance;
  TScale FScale;
  TFont FFont;
  TPalettePanels FPanels{};
  int FResult = 0;  // 0 while the window runs
};

}  // namespace korvel::win32
