// The pieces the native window is built from that Windows has no control for, and the measures
// they share: layout pixels scaled to the screen's dots per inch, the layout's fonts, the colour
// panels (swatches and palette panels) and the picture box.
#pragma once

// The library's headers come before <windows.h>: its constants (BI_RGB, CF_DIB, ...) have the
// names of that header's macros.
#include "VxDIB/VxDIB.h"
#include "window/WindowTexts.h"

#include <windows.h>

#include <memory>
#include <string>

namespace korvel::win32 {

// UTF-8 to the system's UTF-16 and back.
std::wstring Wide(const std::string& Utf8);
std::string Narrow(const std::wstring& Wide);

// Layout pixels (96 dots per inch) on a screen of Dpi dots per inch.
class TScale {
public:
  explicit TScale(int Dpi) : FDpi(Dpi) {}
  int operator()(int Pixels) const { return ::MulDiv(Pixels, FDpi, 96); }
  RECT Rect(const TPlace& Place, int OffsetLeft = 0, int OffsetTop = 0) const;
  int Dpi() const { return FDpi; }

private:
  int FDpi;
};

// The system's dots per inch for this program's windows.
int ScreenDpi();

// A font of the layout: Face (UTF-8) at Pixels layout pixels, owned.
struct TFontDeleter {
  void operator()(HFONT Font) const { ::DeleteObject(Font); }
};
using TFont = std::unique_ptr<std::remove_pointer_t<HFONT>, TFontDeleter>;
TFont MakeFont(const TScale& Scale, const char* Face, int Pixels, bool Bold = false);

// Registers a window class of ours: the arrow cursor, the face colour behind, and the icon
// resource Icon (0 for none) at both sizes.
void RegisterWindowClass(HINSTANCE Instance, const wchar_t* Name, WNDPROC Procedure, int Icon = 0);

// A visible child window of Parent at Place (parent's client pixels), with Id as its control
// identifier; it clips its siblings, so overlapping controls do not paint over each other.
HWND CreateChild(HWND Parent, const wchar_t* Class, const std::string& Text, DWORD Style,
                 const RECT& Place, int Id, DWORD ExStyle = 0);

// The classes below are registered once per program.
void RegisterControlClasses(HINSTANCE Instance);

// A colour panel: a 16 x 16 swatch with a one-pixel raised or lowered bevel. A click (button
// released over it) sends WM_COMMAND with its identifier and BN_CLICKED to its parent; a
// disabled one shows the face colour and takes no clicks.
inline constexpr const wchar_t* kColorPanelClass = L"KorvelColorPanel";
enum class TBevel { Raised, Lowered };
HWND CreateColorPanel(HWND Parent, int Id, const RECT& Place, TBevel Bevel);
void SetPanelColor(HWND Panel, COLORREF Color);

// The picture box: shows a picture from its top-left corner at the scale of the screen (a
// layout pixel per picture pixel at 96 dots per inch), without smoothing; clips what does not fit.
inline constexpr const wchar_t* kPictureBoxClass = L"KorvelPictureBox";
HWND CreatePictureBox(HWND Parent, int Id, const RECT& Place, const TScale& Scale);
// Shows Picture (shared, not copied); an empty picture clears the box.
void ShowPicture(HWND Box, const TVxDIB& Picture);

// Whether a radio button is checked, and checking or unchecking it.
inline bool Checked(HWND Button) { return ::SendMessageW(Button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
inline void Check(HWND Button, bool On) {
  ::SendMessageW(Button, BM_SETCHECK, On ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A Windows colour for a library colour (both 0x00BBGGRR).
inline COLORREF ToColorRef(TColor Color) { return static_cast<COLORREF>(Color & 0xFFFFFF); }

}  // namespace korvel::win32
