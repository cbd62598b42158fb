// What the native main window does with its messages: the commands, the keys, the hints of the
// menus and controls, the images of the menus, the price box, drops, and closing.
#include "compose/CardSize.h"
#include "platform/Errors.h"
#include "platform/SystemPaths.h"
#include "window/ErrorText.h"
#include "window/BatchView.h"
#include "window/PriceBox.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/MainForm.h"
#include "app/win32/BatchForm.h"
#include "app/win32/WindowIds.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <new>

namespace korvel::win32 {

namespace {

// A window's rectangle in Parent's client coordinates.
RECT ChildRect(HWND Parent, HWND Child) {
  // With a null source window, MapWindowPoints takes the two corners of the screen rectangle
  // (left/top and right/bottom) and converts them in place into Parent's client coordinates.
  RECT rect{};
  ::GetWindowRect(Child, &rect);
  ::MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace

// The form pointer arrives in CreateWindow's lpCreateParams and is stored at WM_NCCREATE. FWindow
// is set here so that messages sent during creation can already use it. Any message before
// WM_NCCREATE finds no pointer and goes to the default procedure.
LRESULT CALLBACK TForm1::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<const CREATESTRUCTW*>(LParam)->lpCreateParams);
    form->FWindow = Window;
    ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (!form) return ::DefWindowProcW(Window, Message, WParam, LParam);
  // WM_NCDESTROY is the window's last message. The link is cleared and FWindow is reset so that
  // PreTranslate's check of FWindow sees that the window is gone.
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
      // Menus, the pop-up menu, accelerators and the tool bar all send ids in the range
      // kCmdOpen..kCmdExit1, so those ids must stay contiguous. The notification code is not
      // checked here, so menu and accelerator commands alike reach Command.
      if (id >= kCmdOpen && id <= kCmdExit1) {
        Command(id);
      } else if (code == BN_CLICKED && id >= kIdTagButton && id <= kIdSoldOutButton) {
        // The array's order must follow the button ids. For example, kIdTagButton + 2 picks
        // kinds[2], the SoldOut mask.
        const TMaskKind kinds[] = {TMaskKind::Tag, TMaskKind::Font, TMaskKind::SoldOut};
        Run([&] { FModel.ChooseMask(kinds[id - kIdTagButton]); });
      } else if (code == BN_CLICKED && (id == kIdSwatch2 + 4 || id == kIdSwatch2 + 5)) {
        // Only the last two swatches take clicks. ColorPanelProc sends them as BN_CLICKED. The
        // first of the two passes true to PickColor and the second passes false.
        Run([&] { FModel.PickColor(id == kIdSwatch2 + 4); });
      }
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(LParam);
      if (header->code == UDN_DELTAPOS && header->hwndFrom == UpDown1) {
        // Only the sign of the delta counts, so each click moves the price by exactly one step
        // through StepPrice. Returning nonzero cancels the control's own position change.
        StepPrice(reinterpret_cast<const NMUPDOWN*>(LParam)->iDelta > 0 ? 1 : -1);
        return 1;  // the up-down buttons keep no position of their own
      }
      if (header->code == TTN_GETDISPINFOW) {
        // The text pointer must still be valid after this message returns, so the text is kept in
        // the member FTip rather than in a local. An id with no command gives an empty tip.
        auto* tip = reinterpret_cast<NMTTDISPINFOW*>(LParam);
        const TCommandText* command = CommandOf(static_cast<int>(header->idFrom));
        FTip = command ? Wide(ShortHint(command->Hint)) : std::wstring();
        tip->lpszText = FTip.data();
        return 0;
      }
      break;
    }
    case WM_SETCURSOR:
      // While no menu is open, each WM_SETCURSOR recomputes the hint under the cursor. SetHint
      // leaves the status bar alone when the hint has not changed.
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
      // Leaving the menu clears the item hint, so the status bar does not keep a menu item's text.
      SetHint("");
      break;
    case WM_MENUSELECT:
      MenuSelect(LOWORD(WParam), HIWORD(WParam), reinterpret_cast<HMENU>(LParam));
      return 0;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(LParam);
      // Only owner-drawn menu items are handled here: they are the images beside the items. Other
      // owner-drawn controls get the default handling.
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
        // The first call returns the name's length without the terminator, so the buffer gets one
        // more character. The second call returns the count it copied, and resize drops the
        // terminator.
        std::wstring name(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.push_back(Narrow(name));
      }
      ::DragFinish(drop);
      // DragFinish has already freed the drop handle, so the model gets the copied names, all in
      // one list.
      Run([&] { FModel.DropFiles(files); });
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(WParam);
      ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      // The brush from GetSysColorBrush belongs to the system and is never deleted. Static and
      // button controls are painted on the button-face colour.
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_ACTIVATE:
      // The focus goes back to the control that had it when the window is active again.
      if (LOWORD(WParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(FWindow, focus)) FLastFocus = focus;
      } else if (FLastFocus && ::IsWindow(FLastFocus)) {
        ::SetFocus(FLastFocus);
        // Returning 0 skips the default activation, which would move the focus to the main window
        // itself and undo the SetFocus.
        return 0;
      }
      break;
    case WM_CLOSE:
      // WM_CLOSE never reaches the default handling, which would destroy the window without Close
      // saving the settings first.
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

// Reads the same model flags that ShowActions uses to gray menu items and tool buttons. Any id
// without a flag counts as enabled.
bool TForm1::CommandEnabled(int Id) const {
  const TActionStates& actions = FModel.Actions();
  switch (Id) {
    case kCmdSave: return actions.Save;
    case kCmdCopy: return actions.Copy;
    case kCmdDraw: return actions.Draw;
    case kCmdUndo: return actions.Undo;
    case kCmdNextCard: return actions.NextCard;
    default: return true;
  }
}

void TForm1::Command(int Id) {
  // A disabled command does not run, whatever sent it.
  if (!CommandEnabled(Id)) return;
  switch (Id) {
    case kCmdOpen: Run([&] { FModel.OpenExecute(); }); break;
    case kCmdNextCard: Run([&] { FModel.NextCardExecute(); }); break;
    case kCmdSave: Run([&] { FModel.SaveExecute(); }); break;
    case kCmdCopy: Run([&] { FModel.CopyExecute(FClipboard); }); break;
    case kCmdPaste: Run([&] { FModel.PasteExecute(FClipboard); }); break;
    case kCmdDraw: {
      // The draw settings are read from the controls at the moment of the command: the price text,
      // 1 when RadioButton2 is checked and 0 otherwise, and the colour button index.
      const TDrawControls controls{PriceText(), Checked(RadioButton2) ? 1 : 0,
                                   ColorButton()};
      Run([&] { FModel.DrawExecute(controls); });
      break;
    }
    case kCmdUndo: Run([&] { FModel.UndoExecute(); }); break;
    case kCmdExit:
    // Both exit ids close the window in the same way. Only their hints differ (see MenuSelect).
    case kCmdExit1: Close(); break;
    case kCmdReadMe: ShowText(kReadMeTitle, kReadMeText); break;
    case kCmdVersion: ShowText(kVersionTitle, kVersionText); break;
    case kCmdBatch: BatchExecute(); break;
  }
}

int TForm1::ColorButton() const {
  // RadioButton4 gives 1 and RadioButton5 gives 2. Anything else gives 0, RadioButton3 included,
  // and so does no button checked.
  return Checked(RadioButton4) ? 1 : Checked(RadioButton5) ? 2 : 0;
}

void TForm1::BatchExecute() {
  // The batch window stamps with this window's masks and colour choice, and its output folder is
  // kept with this window's settings.
  if (!FBatchForm) {
    // The model gets a callback, not a value, so the batch window reads the colour button each
    // time it runs. The window is made once and then reused on later calls.
    TBatchSource source = FModel.BatchSource(
        [this] { return ColorButton(); });
    FBatchForm = std::make_unique<TBatchForm>(FInstance, FWindow, FScale, std::move(source));
  }
  FBatchForm->Show();
}

void TForm1::OpenFile(const std::string& Path) {
  // Run shows any exception thrown while opening in an error box, just as it does for the Open
  // command.
  Run([&] { FModel.OpenFile(Path); });
}

void TForm1::Close() {
  // The settings are written once, when the window goes; an error is shown, and the window
  // goes all the same.
  if (!FSettingsSaved) {
    FSettingsSaved = true;
    // Run catches a failed save and shows it. DestroyWindow still follows.
    Run([&] { FModel.SaveSettings(FramePlace()); });
  }
  ::DestroyWindow(FWindow);
}

void TForm1::ShowError(const std::string& Text) {
  ::MessageBoxW(FWindow, Wide(Text).c_str(), Wide(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

void TForm1::ShowText(const char* Title, const char* Text) {
  ::MessageBoxW(FWindow, Wide(Text).c_str(), Wide(Title).c_str(), MB_OK | MB_ICONINFORMATION);
}

TWindowPlace TForm1::FramePlace() const {
  // A minimized or maximized window keeps its place as a normal window: that is where it opens.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  // rcNormalPosition uses work-area coordinates. For example, with a 40-pixel task bar on the
  // left, rcWork.left - rcMonitor.left = 40, so a normal left of 100 is stored as 140 in screen
  // coordinates.
  if ((::IsIconic(FWindow) || ::IsZoomed(FWindow)) && ::GetWindowPlacement(FWindow, &placement)) {
    // Its normal place is in work-area coordinates: relative to the screen without the task bar.
    RECT normal = placement.rcNormalPosition;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // MONITOR_DEFAULTTONEAREST finds a monitor even for a place off every screen. If
    // GetMonitorInfoW fails, the work-area coordinates are kept unchanged.
    if (::GetMonitorInfoW(::MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &monitor))
      ::OffsetRect(&normal, monitor.rcWork.left - monitor.rcMonitor.left,
                   monitor.rcWork.top - monitor.rcMonitor.top);
    return {normal.left, normal.top};
  }
  // A normal window keeps the screen position of its outer frame. Only the top-left corner is
  // stored.
  RECT frame{};
  ::GetWindowRect(FWindow, &frame);
  return {frame.left, frame.top};
}

bool TForm1::PreTranslate(MSG& Message) {
  // The batch window's messages come through the same loop.
  if (FBatchForm && FBatchForm->PreTranslate(Message)) return true;
  // Messages for windows outside this one are left to the caller's loop.
  if (!FWindow || (Message.hwnd != FWindow && !::IsChild(FWindow, Message.hwnd))) return false;
  // In the price box, Ctrl+C, Ctrl+V and Ctrl+Z run their commands while these may run, and
  // edit the box's text otherwise.
  if (Message.message == WM_KEYDOWN && Message.hwnd == SpinEdit1 &&
      (::GetKeyState(VK_CONTROL) & 0x8000)) {
    // A disabled command returns false here, which skips the accelerator table, so the edit
    // control does its own copy, paste or undo. For example, Ctrl+Z with Undo disabled undoes
    // typing in the box. Other Ctrl keys give id 0 and go on to the accelerators.
    const int id = Message.wParam == 'C'   ? kCmdCopy
                   : Message.wParam == 'V' ? kCmdPaste
                   : Message.wParam == 'Z' ? kCmdUndo
                                           : 0;
    if (id && !CommandEnabled(id)) return false;
  }
  // IsDialogMessageW dispatches the message itself, handling Tab and the arrow keys between
  // controls. So a true result means the loop must not dispatch it again.
  if (::TranslateAcceleratorW(FWindow, FKeys, &Message)) return true;
  return ::IsDialogMessageW(FWindow, &Message);
}

// The hints.

void TForm1::SetHint(const std::string& Hint) {
  // WM_SETCURSOR comes with every mouse move, so an unchanged hint does not redraw the status bar.
  if (Hint == FHint) return;
  FHint = Hint;
  ShowStatus(Hint);
}

std::string TForm1::HintAt(POINT Client) const {
  auto over = [&](HWND Control) {
    const RECT rect = ChildRect(FWindow, Control);
    return ::PtInRect(&rect, Client);
  };
  // Controls are tested in order, and the first match wins. GroupBox2 comes last, so the controls
  // inside it keep their own hints.
  if (over(ToolBar1)) {
    POINT at = Client;
    ::MapWindowPoints(FWindow, ToolBar1, &at, 1);
    // TB_HITTEST gives a negative index for a separator or an empty area, and that shows no hint.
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
  // A 0xFFFF flag value with a null menu is how Windows reports that the menu has closed.
  if (Flags == 0xFFFF && !Menu) return;  // the menu closed; WM_EXITMENULOOP follows
  // Sub-menu headers and separators have no hint. kCmdExit1 has its own hint. An id without a
  // command clears the hint.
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
  // Every owner-drawn menu item is measured as a 16 by 16 image at the screen's scale.
  Item.itemWidth = static_cast<UINT>(FScale(16));
  Item.itemHeight = static_cast<UINT>(FScale(16));
}

void TForm1::DrawMenuImage(const DRAWITEMSTRUCT& Item) const {
  const int image = ImageOf(static_cast<int>(Item.itemID));
  if (image < 0) return;
  const int size = FScale(16);
  // The image is centred in the item, and std::max keeps it at the left or top edge when the item
  // is smaller. For example, an item 40 wide with size 16 gives an offset of 12.
  const int x = Item.rcItem.left + std::max(0, static_cast<int>(Item.rcItem.right - Item.rcItem.left) - size) / 2;
  const int y = Item.rcItem.top + std::max(0, static_cast<int>(Item.rcItem.bottom - Item.rcItem.top) - size) / 2;
  const bool disabled = Item.itemState & (ODS_GRAYED | ODS_DISABLED);
  ::ImageList_DrawEx(FImages, image, Item.hDC, x, y, 0, 0, CLR_NONE, ::GetSysColor(COLOR_MENU),
                     disabled ? ILD_BLEND50 : ILD_TRANSPARENT);
}

// The price box.

LRESULT CALLBACK TForm1::PriceBoxProc(HWND Box, UINT Message, WPARAM WParam, LPARAM LParam,
                                      UINT_PTR, DWORD_PTR Data) {
  // The form arrives in the subclass reference data. RemoveWindowSubclass below matches only the
  // subclass installed with this procedure and id 1.
  auto* form = reinterpret_cast<TForm1*>(Data);
  switch (Message) {
    case WM_CHAR: {
      const auto c = static_cast<wchar_t>(WParam);
      // A typed character that PriceBoxInput rejects, or turns into no characters or more than
      // one, beeps and is dropped. A single kept character, which may differ from the one typed,
      // is what the edit control inserts.
      if (c < 0x20) break;  // Backspace and the control keys edit as usual
      const auto kept = PriceBoxInput(Utf8FromWide(std::wstring(1, c)));
      const std::wstring wide = kept ? WideFromUtf8(*kept) : std::wstring();
      if (wide.size() != 1) {
        ::MessageBeep(MB_OK);
        return 0;
      }
      return ::DefSubclassProc(Box, Message, wide[0], LParam);
    }
    case WM_PASTE:
      // Every paste goes through PastePrice, so the edit control's own paste never runs.
      form->PastePrice();
      return 0;
    case WM_LBUTTONDBLCLK:
      // PriceClear.
      form->SetPriceText("0");
      return 0;
    case WM_KILLFOCUS:
      // PriceTextOnLeaving may give a replacement text. The break lets the focus loss still reach
      // the edit control.
      if (const auto pulled = PriceTextOnLeaving(form->PriceText())) form->SetPriceText(*pulled);
      break;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(Box, PriceBoxProc, 1);
      // The break passes WM_NCDESTROY on to DefSubclassProc after the subclass is removed.
      break;
  }
  return ::DefSubclassProc(Box, Message, WParam, LParam);
}

void TForm1::PastePrice() {
  // If the clipboard cannot be opened, the paste does nothing and gives no beep.
  if (!::OpenClipboard(FWindow)) return;
  std::wstring text;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(::GlobalLock(data))) {
      // wcsnlen is bounded by the memory block's size, so a text with no terminator is not read
      // past its block.
      text.assign(chars, ::wcsnlen(chars, ::GlobalSize(data) / sizeof(wchar_t)));
      ::GlobalUnlock(data);
    }
  }
  ::CloseClipboard();
  // Taken whole or not at all.
  const auto kept = PriceBoxInput(Utf8FromWide(text));
  if (!kept) {
    ::MessageBeep(MB_OK);
    return;
  }
  ::SendMessageW(SpinEdit1, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(WideFromUtf8(*kept).c_str()));
}

std::string TForm1::PriceText() const {
  // The buffer has one extra character for the terminator. GetWindowTextW returns the count
  // without it, so an empty box gives "".
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(SpinEdit1)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(SpinEdit1, text.data(), static_cast<int>(text.size()))));
  return Utf8FromWide(text);
}

void TForm1::SetPriceText(const std::string& Text) {
  ::SetWindowTextW(SpinEdit1, WideFromUtf8(Text).c_str());
}

void TForm1::StepPrice(int Steps) {
  // SteppedPriceText derives the new text from the current one. Selecting it all afterwards means
  // the next key typed replaces it.
  SetPriceText(SteppedPriceText(PriceText(), Steps));
  ::SendMessageW(SpinEdit1, EM_SETSEL, 0, -1);
}

}  // namespace korvel::win32
