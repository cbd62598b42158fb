#include "platform/SystemPaths.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/BatchForm.h"
#include "app/win32/FileDialogs.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <stdexcept>

namespace korvel::win32 {

namespace {

constexpr const wchar_t* kBatchWindowClass = L"KorvelBatchWindow";
constexpr UINT_PTR kRunTimer = 1;

enum : int {
  kIdList = 100,
  kIdPrice,
  kIdPreview,
  kIdPreviewText,
  kIdOutputLabel,
  kIdOutputFolder,
  kIdProgress,
  kIdAdd,
  kIdRemove,
  kIdOpenList,
  kIdSaveList,
  kIdOutputButton,
  kIdRun,
  kIdAbort,
};

// The list's columns: those of the model but the thumbnail.
enum Column { kNameColumn, kPriceColumn, kTagColumn, kStateColumn };

void SetCell(HWND List, int Row, int Column, const std::string& Text) {
  std::wstring text = Wide(Text);
  LVITEMW item{};
  item.iSubItem = Column;
  item.pszText = text.data();
  ::SendMessageW(List, LVM_SETITEMTEXTW, static_cast<WPARAM>(Row), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

TBatchForm::TBatchForm(HINSTANCE Instance, HWND Owner, TBatchSource Source)
    : FModel(*this, std::move(Source)) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  RegisterWindowClass(Instance, kBatchWindowClass, WindowProc, 1);
  FWindow = ::CreateWindowExW(0, kBatchWindowClass, Wide(kBatchWindowCaption).c_str(),
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                              800, 520, Owner, nullptr, Instance, this);
  if (!FWindow) throw std::runtime_error("CreateWindowEx");
  FFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  const RECT none{0, 0, 10, 10};
  auto button = [&](const char* Caption, int Id) {
    return CreateChild(FWindow, L"BUTTON", Caption, WS_TABSTOP | BS_PUSHBUTTON, none, Id);
  };
  AddButton = button(kBatchAddCaption, kIdAdd);
  RemoveButton = button(kBatchRemoveCaption, kIdRemove);
  OpenListButton = button(kBatchOpenListCaption, kIdOpenList);
  SaveListButton = button(kBatchSaveListCaption, kIdSaveList);
  CardList = CreateChild(FWindow, WC_LISTVIEWW, "",
                         WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, none, kIdList);
  ::SendMessageW(CardList, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  const int widths[] = {180, 80, 60, 200};
  for (int c = 0; c < 4; ++c) {
    std::wstring caption = Wide(kBatchColumnCaptions[c + 1]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = widths[c];
    column.pszText = caption.data();
    ::SendMessageW(CardList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
  }
  // The price of the selected row: 完売 makes it a sold-out row. Applied on leaving the box.
  PriceBox = CreateChild(FWindow, L"EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL, none, kIdPrice, WS_EX_CLIENTEDGE);
  PreviewBox = CreatePictureBox(FWindow, kIdPreview, none, TScale(96 * kBatchPreviewScale));
  PreviewText = CreateChild(FWindow, L"STATIC", "", 0, none, kIdPreviewText);
  OutputLabel = CreateChild(FWindow, L"STATIC", kBatchOutputLabel, 0, none, kIdOutputLabel);
  OutputFolder = CreateChild(FWindow, L"STATIC", "", SS_SUNKEN | SS_PATHELLIPSIS, none, kIdOutputFolder);
  OutputFolderButton = button(kBatchOutputButtonCaption, kIdOutputButton);
  Progress = CreateChild(FWindow, PROGRESS_CLASSW, "", 0, none, kIdProgress);
  RunButton = button(kBatchRunCaption, kIdRun);
  AbortButton = button(kBatchAbortCaption, kIdAbort);
  for (HWND child = ::GetWindow(FWindow, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  ::DragAcceptFiles(FWindow, TRUE);
  Layout();
  FModel.Start();
}

TBatchForm::~TBatchForm() {
  if (FWindow && ::IsWindow(FWindow)) {
    ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    ::DestroyWindow(FWindow);
  }
}

void TBatchForm::Show() {
  ::ShowWindow(FWindow, SW_SHOW);
  ::SetForegroundWindow(FWindow);
}

void TBatchForm::Layout() {
  RECT client;
  ::GetClientRect(FWindow, &client);
  const int w = client.right, h = client.bottom, m = 8, bh = 24;
  auto place = [](HWND Control, int X, int Y, int W, int H) {
    ::MoveWindow(Control, X, Y, W < 0 ? 0 : W, H < 0 ? 0 : H, TRUE);
  };
  int x = m;
  for (HWND b : {AddButton, RemoveButton, OpenListButton, SaveListButton}) {
    place(b, x, m, 110, bh);
    x += 114;
  }
  const int previewW = 74 * kBatchPreviewScale, previewH = 94 * kBatchPreviewScale;
  const int listTop = m + bh + m;
  const int listBottom = h - 3 * (bh + m) - m;
  const int listW = w - 3 * m - previewW;
  place(CardList, m, listTop, listW, listBottom - listTop);
  place(PreviewBox, w - m - previewW, listTop, previewW, previewH);
  place(PreviewText, w - m - previewW, listTop + previewH + 4, previewW, 40);
  int y = listBottom + m;
  place(PriceBox, m, y, 120, bh);
  y += bh + m;
  place(OutputLabel, m, y + 4, 90, bh - 4);
  place(OutputFolder, m + 94, y, w - 3 * m - 94 - 120, bh);
  place(OutputFolderButton, w - m - 120, y, 120, bh);
  y += bh + m;
  place(Progress, m, y, w - 4 * m - 160 - 80, bh);
  place(RunButton, w - 2 * m - 160 - 80, y, 160, bh);
  place(AbortButton, w - m - 80, y, 80, bh);
}

int TBatchForm::SelectedRow() const {
  return static_cast<int>(::SendMessageW(CardList, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void TBatchForm::PriceEdited() {
  const int row = SelectedRow();
  if (row < 0 || FModel.Running()) return;
  const int length = ::GetWindowTextLengthW(PriceBox);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  ::GetWindowTextW(PriceBox, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  const std::string price = Narrow(text);
  if (price == BatchPriceText(FModel.Rows()[static_cast<std::size_t>(row)]) &&
      FModel.Rows()[static_cast<std::size_t>(row)].Tag.Kind != TTagKind::SoldOut)
    return;
  Run([&] { FModel.SetPriceText(row, price); });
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

LRESULT TBatchForm::HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_SIZE: Layout(); return 0;
    case WM_COMMAND:
      Command(LOWORD(WParam), HIWORD(WParam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(LParam);
      if (header->idFrom == kIdList && header->code == LVN_ITEMCHANGED && !FFilling) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(LParam);
        if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_SELECTED) &&
            !(change->uOldState & LVIS_SELECTED)) {
          const int row = change->iItem;
          Run([&] { FModel.Select(row); });
          const auto& rows = FModel.Rows();
          if (row >= 0 && static_cast<std::size_t>(row) < rows.size())
            ::SetWindowTextW(PriceBox, Wide(rows[static_cast<std::size_t>(row)].Tag.Kind == TTagKind::SoldOut
                                                 ? std::string(kSoldOutTagName)
                                                 : BatchPriceText(rows[static_cast<std::size_t>(row)]))
                                           .c_str());
        }
      }
      return 0;
    }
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
      FModel.Abort();
      ::ShowWindow(FWindow, SW_HIDE);
      return 0;
    default: break;
  }
  return ::DefWindowProcW(FWindow, Message, WParam, LParam);
}

void TBatchForm::Command(int Id, int Code) {
  switch (Id) {
    case kIdAdd: Run([this] { FModel.AddExecute(); }); break;
    case kIdRemove: {
      std::vector<int> rows;
      for (int i = -1; (i = static_cast<int>(::SendMessageW(CardList, LVM_GETNEXTITEM, static_cast<WPARAM>(i),
                                                            LVNI_SELECTED))) >= 0;)
        rows.push_back(i);
      Run([&] { FModel.RemoveRows(rows); });
      break;
    }
    case kIdOpenList: Run([this] { FModel.OpenListExecute(); }); break;
    case kIdSaveList: Run([this] { FModel.SaveListExecute(); }); break;
    case kIdOutputButton: Run([this] { FModel.ChooseOutputFolderExecute(); }); break;
    case kIdRun: Run([this] { FModel.StartRun(); }); break;
    case kIdAbort: FModel.Abort(); break;
    case kIdPrice:
      if (Code == EN_KILLFOCUS) PriceEdited();
      break;
    default: break;
  }
}

// What the model shows and asks.

void TBatchForm::ShowRows(const std::vector<TBatchRow>& Rows) {
  FFilling = true;
  ::SendMessageW(CardList, LVM_DELETEALLITEMS, 0, 0);
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    std::wstring empty;
    item.pszText = empty.data();
    ::SendMessageW(CardList, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    ShowRow(static_cast<int>(i), Rows[i]);
  }
  FFilling = false;
}

void TBatchForm::ShowRow(int Index, const TBatchRow& Row) {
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
  for (HWND control : {AddButton, RemoveButton, OpenListButton, SaveListButton, OutputFolderButton, RunButton,
                       PriceBox})
    ::EnableWindow(control, !Running);
  ::EnableWindow(AbortButton, Running);
  if (Running)
    ::SetTimer(FWindow, kRunTimer, 0, nullptr);
  else
    ::KillTimer(FWindow, kRunTimer);
}

std::vector<std::string> TBatchForm::ChooseOpenFiles(const std::string& Filter) {
  const std::wstring filter = DialogFilter(Filter);
  std::wstring files(65536, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = FWindow;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = files.data();
  dialog.nMaxFile = static_cast<DWORD>(files.size());
  dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_ENABLESIZING | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  if (!::GetOpenFileNameW(&dialog)) return {};
  // One file: its path. Several: the folder, then each name, each ended by a NUL, then a NUL.
  std::vector<std::wstring> parts;
  for (const wchar_t* p = files.c_str(); *p; p += parts.back().size() + 1) parts.emplace_back(p);
  std::vector<std::string> chosen;
  if (parts.size() == 1) {
    chosen.push_back(Narrow(parts[0]));
  } else if (parts.size() > 1) {
    std::wstring folder = parts[0];
    if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
    for (std::size_t i = 1; i < parts.size(); ++i) chosen.push_back(Narrow(folder + parts[i]));
  }
  return chosen;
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
