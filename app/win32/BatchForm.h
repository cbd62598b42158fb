// TBatchForm, the native batch window: the list of cards with their thumbnails, prices, tags and
// states, the selected card stamped and enlarged, the output folder, and the run with its
// progress bar and 中止. Like the Qt window it only lays the controls out, at the screen's scale
// and from the font's measures; TBatchWindowModel does the rest, and a run goes one row per timer
// tick so that 中止 can be clicked between two rows. A row's price is edited in its cell (double
// click, F2 or Enter), its tag in a drop-down list over the tag cell (a click on it, F4 or
// Alt+Down).
#pragma once

#include "window/BatchWindowModel.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/NativeControls.h"

#include <commctrl.h>

#include <vector>

namespace korvel::win32 {

class TBatchForm : private TBatchView {
public:
  // Creates the window, owned by Owner, hidden, laid out at Scale in the main window's font.
  TBatchForm(HINSTANCE Instance, HWND Owner, const TScale& Scale, TBatchSource Source);
  ~TBatchForm() override;
  TBatchForm(const TBatchForm&) = delete;
  TBatchForm& operator=(const TBatchForm&) = delete;

  HWND Handle() const { return FWindow; }
  void Show();
  TBatchWindowModel& Model() { return FModel; }
  // The dialog keys (Tab between the controls, Enter and Space on buttons) for a message the
  // loop got; true when the message was handled here.
  bool PreTranslate(MSG& Message);

private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  static LRESULT CALLBACK ListProc(HWND List, UINT Message, WPARAM WParam, LPARAM LParam,
                                   UINT_PTR Id, DWORD_PTR Data);
  static LRESULT CALLBACK EditorProc(HWND Editor, UINT Message, WPARAM WParam, LPARAM LParam,
                                     UINT_PTR Id, DWORD_PTR Data);
  LRESULT HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam);
  LRESULT Notify(const NMHDR& Header);
  void Command(int Id, int Code, HWND Control);
  void CreateControls();
  void Layout();
  int TextWidth(const char* Text) const;
  void Run(const std::function<void()>& Command) { FModel.Run(Command); }
  std::vector<int> SelectedRows() const;
  // The row the keys act on: the focused row if it is selected, else the first selected; -1.
  int CurrentRow() const;
  void RemoveSelected();
  // The cell editors: the price in an edit box, the tag in a drop-down list, each over its cell.
  RECT CellRect(int Row, int Column) const;
  void BeginPriceEdit(int Row);
  void EndPriceEdit(bool Commit);
  void BeginTagEdit(int Row);
  void EndTagEdit();
  void SetThumbnail(int Index, const TBatchRow& Row);

  void ShowRows(const std::vector<TBatchRow>& Rows) override;
  void ShowRow(int Index, const TBatchRow& Row) override;
  void ShowPreview(const TVxDIB& Card) override;
  void ClearPreview(const std::string& Why) override;
  void ShowOutputFolder(const std::string& Folder) override;
  void ShowProgress(int Done, int Total) override;
  void ShowRunning(bool Running) override;
  std::vector<std::string> ChooseOpenFiles(const std::string& Filter) override;
  std::optional<std::string> ChooseOpenFile(const std::string& Filter,
                                            const std::string& Initial) override;
  std::optional<std::string> ChooseSaveFile(const std::string& Filter,
                                            const std::string& Initial) override;
  std::optional<std::string> ChooseFolder(const std::string& Title,
                                          const std::string& Initial) override;
  TExistingAnswer AskExisting(const std::string& Text) override;
  bool Confirm(const std::string& Title, const std::string& Text) override;
  void ShowError(const std::string& Text) override;

  TScale FScale;
  TFont FFont;
  // Measures of the layout, from the font and the scale.
  int FMargin = 0, FGap = 0, FButtonHeight = 0, FLineHeight = 0;
  int FThumbnailWidth = 0, FThumbnailHeight = 0, FThumbnailPad = 0;
  SIZE FMinClient{};
  HWND FWindow = nullptr;
  HIMAGELIST FThumbnails = nullptr;
  // The thumbnail each row shows, to know when a row's card was read anew.
  std::vector<const void*> FShownThumbnails;
  bool FFilling = false;  // the list is being filled: its changes are not the user's
  int FEditRow = -1;      // the row whose price is in the editor; -1 when it is hidden
  int FTagRow = -1;       // the row whose tag is in the tag box; -1 when it is hidden
  HWND FLastFocus = nullptr;  // the control that had the focus when the window was deactivated
  HWND CardList = nullptr, PriceEditor = nullptr, TagBox = nullptr;
  HWND PreviewBox = nullptr, PreviewText = nullptr;
  HWND OutputLabel = nullptr, OutputFolder = nullptr, Progress = nullptr;
  HWND AddButton = nullptr, RemoveButton = nullptr, OpenListButton = nullptr, SaveListButton = nullptr;
  HWND OutputFolderButton = nullptr, RunButton = nullptr, AbortButton = nullptr;
  TBatchWindowModel FModel;
};

}  // namespace korvel::win32
