#include "platform/DeviceCanvas.h"
#include "platform/SystemPaths.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/BatchForm.h"
#include "app/win32/FileDialogs.h"
#include "app/win32/WindowIds.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace korvel::win32 {

namespace {

constexpr UINT_PTR kRunTimer = 1;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Static texts that show one line, cut at their end or in their middle, never wrapped.
constexpr DWORD kInset = SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE;

// The list's columns, those of the model: the thumbnail is the item's image, with no text.
enum Column { kThumbnailColumn, kNameColumn, kPriceColumn, kTagColumn, kStateColumn };
constexpr int kColumnCount = 5;

void SetCell(HWND List, int Row, int Column, const std::string& Text) {
  std::wstring text = Wide(Text);
  LVITEMW item{};
  item.iSubItem = Column;
  item.pszText = text.data();
  ::SendMessageW(List, LVM_SETITEMTEXTW, static_cast<WPARAM>(Row), reinterpret_cast<LPARAM>(&item));
}

std::string WindowText(HWND Window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(Window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(Window, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

// The card drawn at Width x Height, without smoothing, with Pad pixels of the list's colour
// around it, as a bitmap of the screen.
HBITMAP ThumbnailBitmap(const TVxDIB& Card, int Width, int Height, int Pad) {
  const int cardWidth = Width, cardHeight = Height;
  Width += 2 * Pad;
  Height += 2 * Pad;
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), Width, -Height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  if (!bitmap || !dc) {
    if (dc) ::DeleteDC(dc);
    return bitmap;
  }
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  const RECT all{0, 0, Width, Height};
  ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_WINDOW));
  try {
    TDeviceCanvas canvas(dc);
    // Draw stretches with COLORONCOLOR: each thumbnail pixel is one of the card's.
    const_cast<TVxDIB&>(Card).Draw(canvas, TRect{Pad, Pad, Pad + cardWidth, Pad + cardHeight});
  } catch (const std::exception&) {
    // A card that cannot be drawn shows a blank thumbnail; its state says the rest.
  }
  ::SelectObject(dc, old);
  ::DeleteDC(dc);
  return bitmap;
}

}  // namespace

TBatchForm::TBatchForm(HINSTANCE Instance, HWND Owner, const TScale& Scale, TBatchSource Source)
    : FScale(Scale), FFont(MakeFont(Scale, kPGothic, kWindowFontSize)), FModel(*this, std::move(Source)) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  RegisterControlClasses(Instance);
  RegisterWindowClass(Instance, kBatchWindowClass, WindowProc, 1);

  // The measures: a button holds its caption with room around it, a row its thumbnail.
  {
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(screen, FFont.get());
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen, &metrics);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    FLineHeight = metrics.tmHeight;
  }
  FMargin = FScale(8);
  FGap = FScale(6);
  FButtonHeight = std::max(FScale(24), FLineHeight + FScale(10));
  FThumbnailHeight = FScale(kBatchThumbnailHeight);
  FThumbnailWidth = ::MulDiv(FThumbnailHeight, 74, 94);
  FThumbnailPad = FScale(2);

  FWindow = ::CreateWindowExW(0, kBatchWindowClass, Wide(kBatchWindowCaption).c_str(), kWindowStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Owner, nullptr,
                              Instance, this);
  if (!FWindow) throw std::runtime_error("CreateWindowEx");
  CreateControls();
  // A client area that holds everything at its smallest, and the list wider than that.
  RECT frame{0, 0, std::max<LONG>(FMinClient.cx, FScale(760)), FMinClient.cy};
  ::AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
  ::SetWindowPos(FWindow, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::DragAcceptFiles(FWindow, TRUE);
  Layout();
  FModel.Start();
}

TBatchForm::~TBatchForm() {
  if (FWindow && ::IsWindow(FWindow)) {
    ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    ::DestroyWindow(FWindow);
  }
  if (FThumbnails) ::ImageList_Destroy(FThumbnails);
}

int TBatchForm::TextWidth(const char* Text) const {
  const std::wstring text = Wide(Text);
  HDC screen = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(screen, FFont.get());
  SIZE size{};
  ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(screen, old);
  ::ReleaseDC(nullptr, screen);
  return size.cx;
}

void TBatchForm::CreateControls() {
  const RECT none{0, 0, 0, 0};
  auto button = [&](const char* Caption, int Id) {
    return CreateChild(FWindow, L"BUTTON", Caption, WS_TABSTOP | BS_PUSHBUTTON, none, Id);
  };
  // Made in the order Tab goes through them.
  AddButton = button(kBatchAddCaption, kIdBatchAdd);
  RemoveButton = button(kBatchRemoveCaption, kIdBatchRemove);
  OpenListButton = button(kBatchOpenListCaption, kIdBatchOpenList);
  SaveListButton = button(kBatchSaveListCaption, kIdBatchSaveList);
  // The window owns the thumbnails' image list (LVS_SHAREIMAGELISTS: the list leaves it alone).
  CardList = CreateChild(FWindow, WC_LISTVIEWW, "",
                         WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS, none, kIdBatchList,
                         WS_EX_CLIENTEDGE);
  ::SendMessageW(CardList, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES,
                 LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  ::SetWindowSubclass(CardList, ListProc, 1, reinterpret_cast<DWORD_PTR>(this));
  // The thumbnails are the rows' small images: a row is as high as its thumbnail.
  FThumbnails = ::ImageList_Create(FThumbnailWidth + 2 * FThumbnailPad, FThumbnailHeight + 2 * FThumbnailPad,
                                   ILC_COLOR24, 8, 8);
  ::SendMessageW(CardList, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(FThumbnails));
  const int widths[kColumnCount] = {FThumbnailWidth + 2 * FThumbnailPad + FScale(8), FScale(150), FScale(70), FScale(70),
                                    FScale(200)};
  for (int c = 0; c < kColumnCount; ++c) {
    std::wstring caption = Wide(kBatchColumnCaptions[c]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = c == kPriceColumn ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = widths[c];
    column.pszText = caption.data();
    ::SendMessageW(CardList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
  }
  // The cell editors, above the list; hidden until a cell is edited.
  PriceEditor = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_RIGHT, 0, 0, 0, 0,
                                  FWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdBatchPriceEditor)),
                                  nullptr, nullptr);
  ::SetWindowSubclass(PriceEditor, EditorProc, 1, reinterpret_cast<DWORD_PTR>(this));
  TagBox = ::CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 0, 0, FWindow,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdBatchTagBox)), nullptr, nullptr);
  for (const char* kind : {kPriceTagName, kSoldOutTagName})
    ::SendMessageW(TagBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(kind).c_str()));

  PreviewBox = CreatePictureBox(FWindow, kIdBatchPreview, none, TScale(FScale.Dpi() * kBatchPreviewScale));
  ::SetWindowLongPtrW(PreviewBox, GWL_EXSTYLE, ::GetWindowLongPtrW(PreviewBox, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  ::SetWindowPos(PreviewBox, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  PreviewText = CreateChild(FWindow, L"STATIC", "", SS_NOPREFIX, none, kIdBatchPreviewText);
  OutputLabel = CreateChild(FWindow, L"STATIC", kBatchOutputLabel, SS_NOPREFIX | SS_CENTERIMAGE, none,
                            kIdBatchOutputLabel);
  OutputFolder = CreateChild(FWindow, L"STATIC", "", kInset | SS_PATHELLIPSIS, none, kIdBatchOutputFolder,
                             WS_EX_STATICEDGE);
  OutputFolderButton = button(kBatchOutputButtonCaption, kIdBatchOutputButton);
  Progress = CreateChild(FWindow, PROGRESS_CLASSW, "", 0, none, kIdBatchProgress);
  RunButton = button(kBatchRunCaption, kIdBatchRun);
  AbortButton = button(kBatchAbortCaption, kIdBatchAbort);
  for (HWND child = ::GetWindow(FWindow, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.get()), FALSE);
  // The editors lie over the list.
  ::SetWindowPos(PriceEditor, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetWindowPos(TagBox, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  // The smallest client area: the top row of buttons beside each other, the preview with three
  // lines of its text beside a list of some width, and the two rows below.
  const int edge = 2 * ::GetSystemMetrics(SM_CXEDGE);
  int topRow = 0;
  for (const char* caption : {kBatchAddCaption, kBatchRemoveCaption, kBatchOpenListCaption, kBatchSaveListCaption})
    topRow += std::max(FScale(80), TextWidth(caption) + FScale(20)) + FGap;
  const int previewWidth = FScale(74 * kBatchPreviewScale) + edge;
  const int previewHeight = FScale(94 * kBatchPreviewScale) + edge;
  FMinClient.cx = 2 * FMargin + std::max(topRow - FGap, FScale(300) + FGap + previewWidth);
  FMinClient.cy = 2 * FMargin + FButtonHeight + FGap + previewHeight + FGap + 3 * FLineHeight + FGap +
                  2 * FButtonHeight + FGap;
}

void TBatchForm::Show() {
  ::ShowWindow(FWindow, SW_SHOW);
  ::SetForegroundWindow(FWindow);
}

void TBatchForm::Layout() {
  // A cell being edited would be left behind by the list it lay over.
  EndPriceEdit(true);
  EndTagEdit();
  RECT client;
  ::GetClientRect(FWindow, &client);
  const int w = client.right, h = client.bottom, m = FMargin, gap = FGap, bh = FButtonHeight;
  auto place = [](HWND Control, int X, int Y, int W, int H) {
    ::MoveWindow(Control, X, Y, std::max(W, 0), std::max(H, 0), TRUE);
  };
  auto width = [&](HWND Button) { return std::max(FScale(80), TextWidth(WindowText(Button).c_str()) + FScale(20)); };
  int x = m;
  for (HWND b : {AddButton, RemoveButton, OpenListButton, SaveListButton}) {
    place(b, x, m, width(b), bh);
    x += width(b) + gap;
  }
  // The bottom rows: the output folder, then the run.
  const int runTop = h - m - bh;
  const int folderTop = runTop - gap - bh;
  const int abortWidth = width(AbortButton), runWidth = width(RunButton);
  place(AbortButton, w - m - abortWidth, runTop, abortWidth, bh);
  place(RunButton, w - m - abortWidth - gap - runWidth, runTop, runWidth, bh);
  place(Progress, m, runTop + FScale(2), w - 2 * m - abortWidth - runWidth - 2 * gap, bh - FScale(4));
  const int labelWidth = TextWidth(kBatchOutputLabel);
  const int folderButtonWidth = width(OutputFolderButton);
  place(OutputLabel, m, folderTop, labelWidth, bh);
  place(OutputFolder, m + labelWidth + gap, folderTop + FScale(2),
        w - 2 * m - labelWidth - folderButtonWidth - 2 * gap, bh - FScale(4));
  place(OutputFolderButton, w - m - folderButtonWidth, folderTop, folderButtonWidth, bh);
  // The middle: the list, and the preview with its text on the right.
  const int top = m + bh + gap, bottom = folderTop - gap;
  const int edge = 2 * ::GetSystemMetrics(SM_CXEDGE);
  const int previewWidth = FScale(74 * kBatchPreviewScale) + edge;
  const int previewHeight = FScale(94 * kBatchPreviewScale) + edge;
  const int previewLeft = w - m - previewWidth;
  place(PreviewBox, previewLeft, top, previewWidth, previewHeight);
  place(PreviewText, previewLeft, top + previewHeight + gap, previewWidth, bottom - top - previewHeight - gap);
  place(CardList, m, top, previewLeft - gap - m, bottom - top);
  // The state column takes the rest of the list's width.
  RECT list;
  ::GetClientRect(CardList, &list);
  int others = 0;
  for (int c = 0; c < kStateColumn; ++c)
    others += static_cast<int>(::SendMessageW(CardList, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
  ::SendMessageW(CardList, LVM_SETCOLUMNWIDTH, kStateColumn,
                 std::max<LPARAM>(FScale(100), list.right - others));
}

bool TBatchForm::PreTranslate(MSG& Message) {
  if (!FWindow || (Message.hwnd != FWindow && !::IsChild(FWindow, Message.hwnd))) return false;
  return ::IsDialogMessageW(FWindow, &Message);
}

std::vector<int> TBatchForm::SelectedRows() const {
  std::vector<int> rows;
  for (int i = -1; (i = static_cast<int>(::SendMessageW(CardList, LVM_GETNEXTITEM, static_cast<WPARAM>(i),
                                                        LVNI_SELECTED))) >= 0;)
    rows.push_back(i);
  return rows;
}

int TBatchForm::CurrentRow() const {
  // The focused row if it is selected, else the first selected one.
  const int focused = static_cast<int>(
      ::SendMessageW(CardList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED | LVNI_SELECTED));
  if (focused >= 0) return focused;
  const std::vector<int> selected = SelectedRows();
  return selected.empty() ? -1 : selected.front();
}

void TBatchForm::RemoveSelected() {
  const std::vector<int> rows = SelectedRows();
  if (!rows.empty()) Run([&] { FModel.RemoveRows(rows); });
}

RECT TBatchForm::CellRect(int Row, int Column) const {
  ::SendMessageW(CardList, LVM_ENSUREVISIBLE, static_cast<WPARAM>(Row), FALSE);
  RECT cell{LVIR_BOUNDS, Column, 0, 0};
  ::SendMessageW(CardList, LVM_GETSUBITEMRECT, static_cast<WPARAM>(Row), reinterpret_cast<LPARAM>(&cell));
  const int width = static_cast<int>(::SendMessageW(CardList, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Column), 0));
  cell.right = cell.left + width;
  ::MapWindowPoints(CardList, FWindow, reinterpret_cast<POINT*>(&cell), 2);
  return cell;
}

void TBatchForm::BeginPriceEdit(int Row) {
  const auto& rows = FModel.Rows();
  if (FModel.Running() || Row < 0 || static_cast<std::size_t>(Row) >= rows.size()) return;
  EndTagEdit();
  FEditRow = Row;
  const RECT cell = CellRect(Row, kPriceColumn);
  // As high as a line of text, in the middle of the row.
  const int height = std::min<int>(cell.bottom - cell.top, FLineHeight + FScale(6));
  ::SetWindowTextW(PriceEditor, Wide(BatchPriceText(rows[static_cast<std::size_t>(Row)])).c_str());
  ::SetWindowPos(PriceEditor, HWND_TOP, cell.left, cell.top + (cell.bottom - cell.top - height) / 2,
                 cell.right - cell.left, height, SWP_SHOWWINDOW);
  ::SendMessageW(PriceEditor, EM_SETSEL, 0, -1);
  ::SetFocus(PriceEditor);
}

void TBatchForm::EndPriceEdit(bool Commit) {
  if (FEditRow < 0) return;
  const int row = FEditRow;
  FEditRow = -1;  // hiding the editor takes its focus, which ends the edit again
  const std::string text = WindowText(PriceEditor);
  if (::GetFocus() == PriceEditor) ::SetFocus(CardList);
  ::ShowWindow(PriceEditor, SW_HIDE);
  const auto& rows = FModel.Rows();
  if (!Commit || static_cast<std::size_t>(row) >= rows.size()) return;
  // The cell as it was is no edit (an empty cell of a sold-out row stays sold out).
  if (text == BatchPriceText(rows[static_cast<std::size_t>(row)])) return;
  Run([&] { FModel.SetPriceText(row, text); });
}

void TBatchForm::BeginTagEdit(int Row) {
  const auto& rows = FModel.Rows();
  if (FModel.Running() || Row < 0 || static_cast<std::size_t>(Row) >= rows.size()) return;
  EndPriceEdit(true);
  FTagRow = Row;
  const RECT cell = CellRect(Row, kTagColumn);
  const bool soldOut = rows[static_cast<std::size_t>(Row)].Tag.Kind == TTagKind::SoldOut;
  ::SendMessageW(TagBox, CB_SETCURSEL, soldOut ? 1 : 0, 0);
  // The box's height takes in its drop-down list; its own field, measured while it is still
  // hidden, goes in the middle of the row.
  RECT field;
  ::SetWindowPos(TagBox, HWND_TOP, cell.left, cell.top, cell.right - cell.left, FScale(120), SWP_NOACTIVATE);
  ::GetWindowRect(TagBox, &field);
  const int height = field.bottom - field.top;
  const int top = cell.top + std::max<int>(0, (cell.bottom - cell.top - height) / 2);
  ::SetWindowPos(TagBox, HWND_TOP, cell.left, top, cell.right - cell.left, FScale(120), SWP_SHOWWINDOW);
  ::SetFocus(TagBox);
  ::SendMessageW(TagBox, CB_SHOWDROPDOWN, TRUE, 0);
}

void TBatchForm::EndTagEdit() {
  if (FTagRow < 0) return;
  FTagRow = -1;
  if (::GetFocus() == TagBox) ::SetFocus(CardList);
  ::ShowWindow(TagBox, SW_HIDE);
}

LRESULT CALLBACK TBatchForm::WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(LParam);
    ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TBatchForm*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (form && form->FWindow == Window) return form->HandleMessage(Message, WParam, LParam);
  return ::DefWindowProcW(Window, Message, WParam, LParam);
}

namespace {

// A subclassed control's answer to WM_GETDLGCODE that also takes the keys of Keys, which the
// dialog keys would otherwise turn into a click on the default button or a close.
LRESULT DialogCodeTaking(HWND Control, WPARAM WParam, LPARAM LParam,
                         std::initializer_list<WPARAM> Keys) {
  const auto* message = reinterpret_cast<const MSG*>(LParam);
  LRESULT code = ::DefSubclassProc(Control, WM_GETDLGCODE, WParam, LParam);
  if (message && message->message == WM_KEYDOWN &&
      std::find(Keys.begin(), Keys.end(), message->wParam) != Keys.end())
    code |= DLGC_WANTMESSAGE;
  return code;
}

}  // namespace

// The list takes Enter (the dialog keys would make it a click on no button), and its keys edit
// the price (F2, Enter), open the tag's list (F4 or Alt+Down, as a drop-down list opens) and
// remove the selected rows (Delete). Scrolling ends an edit, whose editor would stay where the
// cell was.
LRESULT CALLBACK TBatchForm::ListProc(HWND List, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                      DWORD_PTR Data) {
  auto* form = reinterpret_cast<TBatchForm*>(Data);
  switch (Message) {
    case WM_GETDLGCODE: return DialogCodeTaking(List, WParam, LParam, {VK_RETURN});
    case WM_KEYDOWN:
      if (WParam == VK_DELETE) {
        form->RemoveSelected();
        return 0;
      }
      if (WParam == VK_F2 || WParam == VK_RETURN) {
        form->BeginPriceEdit(form->CurrentRow());
        return 0;
      }
      if (WParam == VK_F4) {
        form->BeginTagEdit(form->CurrentRow());
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      if (WParam == VK_DOWN) {
        form->BeginTagEdit(form->CurrentRow());
        return 0;
      }
      break;
    case WM_CHAR:
      if (WParam == L'\r') return 0;
      break;
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
      form->EndPriceEdit(true);
      form->EndTagEdit();
      break;
    default: break;
  }
  return ::DefSubclassProc(List, Message, WParam, LParam);
}

// The price editor: Enter keeps the price, Escape the row as it was; leaving it keeps it too.
LRESULT CALLBACK TBatchForm::EditorProc(HWND Editor, UINT Message, WPARAM WParam, LPARAM LParam, UINT_PTR,
                                        DWORD_PTR Data) {
  auto* form = reinterpret_cast<TBatchForm*>(Data);
  switch (Message) {
    case WM_GETDLGCODE: return DialogCodeTaking(Editor, WParam, LParam, {VK_RETURN, VK_ESCAPE});
    case WM_KEYDOWN:
      if (WParam == VK_RETURN || WParam == VK_ESCAPE) {
        form->EndPriceEdit(WParam == VK_RETURN);
        return 0;
      }
      break;
    case WM_CHAR:
      if (WParam == L'\r' || WParam == 0x1B) return 0;
      break;
    default: break;
  }
  return ::DefSubclassProc(Editor, Message, WParam, LParam);
}

LRESULT TBatchForm::HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_SIZE: Layout(); return 0;
    case WM_GETMINMAXINFO: {
      RECT frame{0, 0, FMinClient.cx, FMinClient.cy};
      ::AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0);
      auto* info = reinterpret_cast<MINMAXINFO*>(LParam);
      info->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
      return 0;
    }
    case WM_ACTIVATE:
      // The focus goes back to the control that had it, as in a dialog box.
      if (LOWORD(WParam) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(FWindow, focus)) FLastFocus = focus;
      } else {
        ::SetFocus(FLastFocus && ::IsWindowVisible(FLastFocus) && ::IsWindowEnabled(FLastFocus) ? FLastFocus
                                                                                               : CardList);
      }
      return 0;
    case WM_COMMAND:
      Command(LOWORD(WParam), HIWORD(WParam), reinterpret_cast<HWND>(LParam));
      return 0;
    case WM_NOTIFY: return Notify(*reinterpret_cast<const NMHDR*>(LParam));
    case WM_DROPFILES: {
      auto drop = reinterpret_cast<HDROP>(WParam);
      std::vector<std::string> paths;
      const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        ::DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        paths.push_back(Narrow(path));
      }
      ::DragFinish(drop);
      Run([&] { FModel.DropFiles(paths); });
      return 0;
    }
    case WM_TIMER:
      if (WParam == kRunTimer) {
        // The model stops the timer through ShowRunning(false) when the run ends.
        if (!FModel.Run([this] { FModel.RunNext(); })) FModel.Abort();
      }
      return 0;
    case WM_CLOSE:
      // A run does not go on behind a hidden window; the window is kept for the next open.
      EndPriceEdit(true);
      EndTagEdit();
      FModel.Abort();
      ::ShowWindow(FWindow, SW_HIDE);
      return 0;
    default: break;
  }
  return ::DefWindowProcW(FWindow, Message, WParam, LParam);
}

LRESULT TBatchForm::Notify(const NMHDR& Header) {
  if (Header.idFrom != kIdBatchList) return 0;
  switch (Header.code) {
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(Header);
      if (!FFilling && (change.uChanged & LVIF_STATE) && (change.uNewState & LVIS_SELECTED) &&
          !(change.uOldState & LVIS_SELECTED)) {
        const int row = change.iItem;
        Run([&] { FModel.Select(row); });
      }
      return 0;
    }
    case NM_CLICK:
    case NM_DBLCLK: {
      // A click on the tag cell opens its list; a double click elsewhere edits the price.
      LVHITTESTINFO hit{};
      hit.pt = reinterpret_cast<const NMITEMACTIVATE&>(Header).ptAction;
      ::SendMessageW(CardList, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.iItem < 0) return 0;
      if (hit.iSubItem == kTagColumn)
        BeginTagEdit(hit.iItem);
      else if (Header.code == NM_DBLCLK)
        BeginPriceEdit(hit.iItem);
      return 0;
    }
    case NM_CUSTOMDRAW: {
      // The state of a row that failed is red, as an error is.
      auto& draw = const_cast<NMLVCUSTOMDRAW&>(reinterpret_cast<const NMLVCUSTOMDRAW&>(Header));
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT;
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
        // The thumbnail of a selected row as it is, not tinted with the selection's colour.
        LVITEMW item{};
        item.mask = LVIF_IMAGE;
        item.iItem = static_cast<int>(draw.nmcd.dwItemSpec);
        RECT icon{LVIR_ICON, 0, 0, 0};
        if (::SendMessageW(CardList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && item.iImage >= 0 &&
            ::SendMessageW(CardList, LVM_GETITEMRECT, draw.nmcd.dwItemSpec, reinterpret_cast<LPARAM>(&icon)))
          ::ImageList_Draw(FThumbnails, item.iImage, draw.nmcd.hdc, icon.left, icon.top, ILD_NORMAL);
        return CDRF_DODEFAULT;
      }
      if (draw.nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        const auto& rows = FModel.Rows();
        const std::size_t row = draw.nmcd.dwItemSpec;
        const bool failed = draw.iSubItem == kStateColumn && row < rows.size() &&
                            rows[row].State == TBatchState::Failed;
        draw.clrText = failed ? RGB(255, 0, 0) : ::GetSysColor(COLOR_WINDOWTEXT);
      }
      return CDRF_DODEFAULT;
    }
    default: return 0;
  }
}

void TBatchForm::Command(int Id, int Code, HWND Control) {
  switch (Id) {
    case IDOK: {
      // Enter on a button (the dialog keys send IDOK for it): a click on that button.
      HWND focus = ::GetFocus();
      wchar_t name[16] = {};
      if (focus && ::IsChild(FWindow, focus) && ::GetClassNameW(focus, name, 16) && ::lstrcmpiW(name, L"Button") == 0)
        ::SendMessageW(focus, BM_CLICK, 0, 0);
      break;
    }
    case kIdBatchAdd: Run([this] { FModel.AddExecute(); }); break;
    case kIdBatchRemove: RemoveSelected(); break;
    case kIdBatchOpenList: Run([this] { FModel.OpenListExecute(); }); break;
    case kIdBatchSaveList: Run([this] { FModel.SaveListExecute(); }); break;
    case kIdBatchOutputButton: Run([this] { FModel.ChooseOutputFolderExecute(); }); break;
    case kIdBatchRun: Run([this] { FModel.StartRun(); }); break;
    case kIdBatchAbort: FModel.Abort(); break;
    case kIdBatchPriceEditor:
      if (Code == EN_KILLFOCUS) EndPriceEdit(true);
      break;
    case kIdBatchTagBox:
      if (Code == CBN_SELENDOK && FTagRow >= 0) {
        const int row = FTagRow;
        const TTagKind kind =
            ::SendMessageW(Control, CB_GETCURSEL, 0, 0) == 1 ? TTagKind::SoldOut : TTagKind::Price;
        if (static_cast<std::size_t>(row) < FModel.Rows().size() &&
            FModel.Rows()[static_cast<std::size_t>(row)].Tag.Kind != kind)
          Run([&] { FModel.SetKind(row, kind); });
      } else if (Code == CBN_CLOSEUP || Code == CBN_KILLFOCUS) {
        EndTagEdit();
      }
      break;
    default: break;
  }
}

// What the model shows and asks.

void TBatchForm::SetThumbnail(int Index, const TBatchRow& Row) {
  const std::size_t index = static_cast<std::size_t>(Index);
  if (FShownThumbnails.size() <= index) FShownThumbnails.resize(index + 1, nullptr);
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = Index;
  item.iImage = I_IMAGENONE;
  if (Row.Thumbnail) {
    if (FShownThumbnails[index] == Row.Thumbnail.get()) return;
    HBITMAP bitmap = ThumbnailBitmap(Row.Thumbnail->OriginalDIB(), FThumbnailWidth, FThumbnailHeight,
                                     FThumbnailPad);
    item.iImage = bitmap ? ::ImageList_Add(FThumbnails, bitmap, nullptr) : -1;
    if (bitmap) ::DeleteObject(bitmap);
    if (item.iImage < 0) item.iImage = I_IMAGENONE;
  }
  FShownThumbnails[index] = Row.Thumbnail.get();
  ::SendMessageW(CardList, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TBatchForm::ShowRows(const std::vector<TBatchRow>& Rows) {
  EndPriceEdit(false);
  EndTagEdit();
  FFilling = true;
  const auto count = static_cast<std::size_t>(::SendMessageW(CardList, LVM_GETITEMCOUNT, 0, 0));
  if (count != Rows.size()) {
    // Rows came or went: the list anew, nothing selected.
    ::SendMessageW(CardList, LVM_DELETEALLITEMS, 0, 0);
    ::ImageList_RemoveAll(FThumbnails);
    FShownThumbnails.assign(Rows.size(), nullptr);
    for (std::size_t i = 0; i < Rows.size(); ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_IMAGE;
      item.iItem = static_cast<int>(i);
      item.iImage = I_IMAGENONE;
      std::wstring empty;
      item.pszText = empty.data();
      ::SendMessageW(CardList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    ClearPreview("");
  }
  // The same rows (a run starting): each shown again, the selection kept.
  for (std::size_t i = 0; i < Rows.size(); ++i) ShowRow(static_cast<int>(i), Rows[i]);
  FFilling = false;
}

void TBatchForm::ShowRow(int Index, const TBatchRow& Row) {
  if (Index == FEditRow) EndPriceEdit(false);
  SetThumbnail(Index, Row);
  SetCell(CardList, Index, kNameColumn, FileNameOf(Row.Card));
  SetCell(CardList, Index, kPriceColumn, BatchPriceText(Row));
  SetCell(CardList, Index, kTagColumn, BatchKindText(Row));
  SetCell(CardList, Index, kStateColumn, BatchStateText(Row));
}

void TBatchForm::ShowPreview(const TVxDIB& Card) {
  ShowPicture(PreviewBox, Card);
  ::SetWindowTextW(PreviewText, L"");
}

void TBatchForm::ClearPreview(const std::string& Why) {
  ShowPicture(PreviewBox, TVxDIB());
  ::SetWindowTextW(PreviewText, Wide(Why).c_str());
}

void TBatchForm::ShowOutputFolder(const std::string& Folder) {
  ::SetWindowTextW(OutputFolder, Wide(Folder.empty() ? std::string(kBatchNoFolderText) : Folder).c_str());
}

void TBatchForm::ShowProgress(int Done, int Total) {
  ::SendMessageW(Progress, PBM_SETRANGE32, 0, Total > 0 ? Total : 1);
  ::SendMessageW(Progress, PBM_SETPOS, static_cast<WPARAM>(Done), 0);
}

void TBatchForm::ShowRunning(bool Running) {
  if (Running) {
    EndPriceEdit(false);
    EndTagEdit();
  }
  HWND focus = ::GetFocus();
  for (HWND control : {AddButton, RemoveButton, OpenListButton, SaveListButton, OutputFolderButton, RunButton})
    ::EnableWindow(control, !Running);
  ::EnableWindow(AbortButton, Running);
  // A disabled button loses the focus to nothing: 中止 takes it while a run goes, the list after.
  if (focus && !::IsWindowEnabled(focus) && ::IsChild(FWindow, focus)) ::SetFocus(Running ? AbortButton : CardList);
  if (Running)
    ::SetTimer(FWindow, kRunTimer, 0, nullptr);
  else
    ::KillTimer(FWindow, kRunTimer);
}

std::vector<std::string> TBatchForm::ChooseOpenFiles(const std::string& Filter) {
  return ChooseOpenFilesDialog(FWindow, Filter);
}

std::optional<std::string> TBatchForm::ChooseOpenFile(const std::string& Filter, const std::string& Initial) {
  return RunFileDialog(::GetOpenFileNameW, FWindow, Filter, Initial, OFN_FILEMUSTEXIST, nullptr);
}

std::optional<std::string> TBatchForm::ChooseSaveFile(const std::string& Filter, const std::string& Initial) {
  return RunFileDialog(::GetSaveFileNameW, FWindow, Filter, Initial, OFN_NOREADONLYRETURN | OFN_OVERWRITEPROMPT,
                       L"csv");
}

std::optional<std::string> TBatchForm::ChooseFolder(const std::string& Title, const std::string&) {
  const std::wstring title = Wide(Title);
  BROWSEINFOW browse{};
  browse.hwndOwner = FWindow;
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE item = ::SHBrowseForFolderW(&browse);
  if (!item) return std::nullopt;
  std::wstring path(MAX_PATH + 1, L'\0');
  const bool found = ::SHGetPathFromIDListW(item, path.data());
  ::CoTaskMemFree(item);
  if (!found) return std::nullopt;
  return Narrow(path.c_str());
}

TExistingAnswer TBatchForm::AskExisting(const std::string& Text) {
  // A task dialog with the three buttons where the common controls have it (version 6, which
  // the program's manifest asks for); else a message box whose Yes, No and Cancel stand for
  // 上書き, スキップ and 中止.
  using TTaskDialogIndirect = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
  const auto taskDialog = reinterpret_cast<TTaskDialogIndirect>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"comctl32.dll"), "TaskDialogIndirect")));
  const std::wstring caption = Wide(kBatchWindowCaption);
  const std::wstring question = Wide(Text);
  if (taskDialog) {
    const std::wstring labels[] = {Wide(kExistingButtonCaptions[0]), Wide(kExistingButtonCaptions[1]),
                                   Wide(kExistingButtonCaptions[2])};
    const TASKDIALOG_BUTTON buttons[] = {{IDYES, labels[0].c_str()}, {IDNO, labels[1].c_str()},
                                         {IDCANCEL, labels[2].c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = FWindow;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = caption.c_str();
    config.pszContent = question.c_str();
    config.cButtons = 3;
    config.pButtons = buttons;
    config.nDefaultButton = IDCANCEL;
    int pressed = IDCANCEL;
    if (SUCCEEDED(taskDialog(&config, &pressed, nullptr, nullptr)))
      return pressed == IDYES ? TExistingAnswer::Overwrite
             : pressed == IDNO ? TExistingAnswer::Skip
                               : TExistingAnswer::Abort;
  }
  switch (::MessageBoxW(FWindow, question.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return TExistingAnswer::Overwrite;
    case IDNO: return TExistingAnswer::Skip;
    default: return TExistingAnswer::Abort;
  }
}

bool TBatchForm::Confirm(const std::string& Title, const std::string& Text) {
  return ::MessageBoxW(FWindow, Wide(Text).c_str(), Wide(Title).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TBatchForm::ShowError(const std::string& Text) {
  ::MessageBoxW(FWindow, Wide(Text).c_str(), Wide(kBatchWindowCaption).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace korvel::win32
