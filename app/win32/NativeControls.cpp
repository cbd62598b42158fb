/*
 * Provides the native helpers the window code uses: UTF-8 and UTF-16 conversion, scaled rectangles
 * and fonts, window-class registration and child creation, and two custom controls, a colour panel
 * and a picture box. Each custom control keeps its state in a heap object held in GWLP_USERDATA;
 * OwnedState makes it at WM_NCCREATE and deletes it at WM_NCDESTROY. RegisterControlClasses must
 * run before CreateColorPanel or CreatePictureBox. Those two set the new state's bevel or scale
 * right after creation. SetPanelColor and ShowPicture then change that state and invalidate the
 * control, so its next WM_PAINT draws the change.
 */
#include "app/win32/NativeControls.h"

#include "platform/DeviceCanvas.h"
#include "platform/SystemPaths.h"

namespace korvel::win32 {

namespace {

// What a colour panel keeps: its colour and bevel.
struct TPanelState {
  // HasColor stays false until SetPanelColor runs, so a new panel paints in the button-face
  // colour.
  COLORREF Color = 0;
  bool HasColor = false;
  TBevel Bevel = TBevel::Raised;
  // Pressed is set only by a button-down on this panel, so a button-up without one is ignored.
  bool Pressed = false;
};

// What a picture box keeps: the picture it shows and the screen's scale.
struct TPictureState {
  TVxDIB Picture;
  // The scale is 96 until CreatePictureBox copies the window's own scale in.
  TScale Scale{96};
};

template <typename State>
State* StateOf(HWND Window) {
  // Window must be of the class whose procedure stored a State; the pointer is read as it stands.
  return reinterpret_cast<State*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
}

// The state of a window of ours for Message: made with the window (WM_NCCREATE) and deleted
// with it (WM_NCDESTROY); null outside that span, when the default handling is all there is.
template <typename State>
State* OwnedState(HWND Window, UINT Message) {
  // The state is made before it is read, so the handling of WM_NCCREATE itself already has it.
  if (Message == WM_NCCREATE)
    ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new State));
  State* state = StateOf<State>(Window);
  if (Message == WM_NCDESTROY) {
    delete state;
    ::SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    return nullptr;
  }
  return state;
}

LRESULT CALLBACK ColorPanelProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  TPanelState* state = OwnedState<TPanelState>(Window, Message);
  if (!state) return ::DefWindowProcW(Window, Message, WParam, LParam);
  switch (Message) {
    case WM_ENABLE:
      ::InvalidateRect(Window, nullptr, TRUE);
      return 0;
    // WM_PAINT fills the whole client area, so erasing first would only make the panel flicker.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(Window, &paint);
      RECT rect;
      ::GetClientRect(Window, &rect);
      // A disabled panel, or one with no colour yet, paints in the button-face colour. Only a
      // brush made here is deleted; the system brush never is.
      const bool colored = state->HasColor && ::IsWindowEnabled(Window);
      HBRUSH brush = colored ? ::CreateSolidBrush(state->Color) : ::GetSysColorBrush(COLOR_BTNFACE);
      ::FillRect(dc, &rect, brush);
      if (colored) ::DeleteObject(brush);
      ::DrawEdge(dc, &rect, state->Bevel == TBevel::Raised ? BDR_RAISEDINNER : BDR_SUNKENOUTER,
                 BF_RECT);
      ::EndPaint(Window, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      state->Pressed = true;
      ::SetCapture(Window);
      return 0;
    case WM_LBUTTONUP: {
      if (!state->Pressed) return 0;
      state->Pressed = false;
      ::ReleaseCapture();
      RECT rect;
      ::GetClientRect(Window, &rect);
      // The coordinates are signed. For example, 0xFFF6 becomes -10, a release left of the panel,
      // which falls outside rect and gives no click.
      const POINT at{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
      // Like a button, the panel sends WM_COMMAND with BN_CLICKED to its parent, but only when the
      // mouse is released inside it.
      if (::PtInRect(&rect, at))
        ::SendMessageW(::GetParent(Window), WM_COMMAND,
                       MAKEWPARAM(::GetDlgCtrlID(Window), BN_CLICKED),
                       reinterpret_cast<LPARAM>(Window));
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture to another window cancels the press, so a later button-up does nothing.
      state->Pressed = false;
      return 0;
  }
  return ::DefWindowProcW(Window, Message, WParam, LParam);
}

LRESULT CALLBACK PictureBoxProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  TPictureState* state = OwnedState<TPictureState>(Window, Message);
  if (!state) return ::DefWindowProcW(Window, Message, WParam, LParam);
  switch (Message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(Window, &paint);
      if (!state->Picture.GetEmpty()) {
        const TScale& scale = state->Scale;
        // The picture is drawn from the box's top-left corner at its scaled size. For example, a
        // width w is drawn as scale(w).
        const TRect rect{0, 0, scale(state->Picture.GetWidth()), scale(state->Picture.GetHeight())};
        try {
          TDeviceCanvas canvas(dc);
          state->Picture.Draw(canvas, rect);
        } catch (const std::exception&) {
          // A picture the device cannot show leaves the box blank; painting is no place for a
          // message box, and every command that puts a picture here has already read it.
        }
      }
      ::EndPaint(Window, &paint);
      return 0;
    }
  }
  return ::DefWindowProcW(Window, Message, WParam, LParam);
}

}  // namespace

std::wstring Wide(const std::string& Utf8) { return WideFromUtf8(Utf8); }

std::string Narrow(const std::wstring& Text) { return Utf8FromWide(Text); }

RECT TScale::Rect(const TPlace& Place, int OffsetLeft, int OffsetTop) const {
  const int left = (*this)(Place.Left + OffsetLeft);
  const int top = (*this)(Place.Top + OffsetTop);
  // The position and the width are scaled separately, so right is left + scale(Width), not the
  // scaled sum of both.
  return {left, top, left + (*this)(Place.Width), top + (*this)(Place.Height)};
}

int ScreenDpi() {
  HDC screen = ::GetDC(nullptr);
  // The result falls back to 96 when no screen DC is available or its value is not positive.
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

TFont MakeFont(const TScale& Scale, const char* Face, int Pixels, bool Bold) {
  // A negative height asks for the character height, as the layout's pixel sizes mean.
  return TFont(::CreateFontW(-Scale(Pixels), 0, 0, 0, Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                             FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(Face).c_str()));
}

void RegisterWindowClass(HINSTANCE Instance, const wchar_t* Name, WNDPROC Procedure, int Icon) {
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = Procedure;
  form.hInstance = Instance;
  if (Icon) {
    form.hIcon = ::LoadIconW(Instance, MAKEINTRESOURCEW(Icon));
    form.hIconSm = static_cast<HICON>(::LoadImageW(Instance, MAKEINTRESOURCEW(Icon), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON),
                                                   ::GetSystemMetrics(SM_CYSMICON), 0));
  }
  form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one is how a class background names a system colour instead of a
  // brush.
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = Name;
  ::RegisterClassExW(&form);
}

void RegisterControlClasses(HINSTANCE Instance) {
  RegisterWindowClass(Instance, kColorPanelClass, ColorPanelProc);
  RegisterWindowClass(Instance, kPictureBoxClass, PictureBoxProc);
}

HWND CreateChild(HWND Parent, const wchar_t* Class, const std::string& Text, DWORD Style,
                 const RECT& Place, int Id, DWORD ExStyle) {
  // WS_CHILD, WS_VISIBLE and WS_CLIPSIBLINGS are always added. The menu-handle argument carries
  // the control id, and the instance is the parent's.
  return ::CreateWindowExW(ExStyle, Class, Wide(Text).c_str(),
                           WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | Style, Place.left, Place.top,
                           Place.right - Place.left, Place.bottom - Place.top, Parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                           reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(Parent, GWLP_HINSTANCE)),
                           nullptr);
}

HWND CreateColorPanel(HWND Parent, int Id, const RECT& Place, TBevel Bevel) {
  HWND panel = CreateChild(Parent, kColorPanelClass, "", 0, Place, Id);
  // WM_NCCREATE has already made the state by the time CreateChild returns, so the bevel can be
  // set here.
  if (panel) StateOf<TPanelState>(panel)->Bevel = Bevel;
  return panel;
}

void SetPanelColor(HWND Panel, COLORREF Color) {
  TPanelState* state = StateOf<TPanelState>(Panel);
  // Panel must be a colour panel.
  state->Color = Color;
  state->HasColor = true;
  ::InvalidateRect(Panel, nullptr, TRUE);
}

HWND CreatePictureBox(HWND Parent, int Id, const RECT& Place, const TScale& Scale) {
  HWND box = CreateChild(Parent, kPictureBoxClass, "", 0, Place, Id);
  // The state exists as soon as the window does, so the default scale of 96 is replaced before the
  // first paint.
  if (box) StateOf<TPictureState>(box)->Scale = Scale;
  return box;
}

void ShowPicture(HWND Box, const TVxDIB& Picture) {
  // Assign only shares the storage of its source; the framework's signature is not const.
  StateOf<TPictureState>(Box)->Picture.Assign(const_cast<TVxDIB*>(&Picture));
  ::InvalidateRect(Box, nullptr, TRUE);
}

}  // namespace korvel::win32
