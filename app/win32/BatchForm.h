// TBatchForm, the native batch window: the list of cards, the buttons of the list, the output
// folder and the run. Like the Qt window it only lays the controls out; TBatchWindowModel does
// the rest, and a run goes one row per timer tick so that 中止 can be clicked between two rows.
#pragma once

#include "window/BatchWindowModel.h"
// After the library's headers (see NativeControls.h).
#include "app/win32/NativeControls.h"

namespace korvel::win32 {

class TBatchForm : private TBatchView {
public:
  // Creates the window, owned by Owner, hidden.
  TBatchForm(HINSTANCE Instance, HWND Owner, TBatchSource Source);
  ~TBatchForm() override;
  TBatchForm(const TBatchForm&) = delete;
  TBatchForm& operator=(const TBatchForm&) = delete;

  HWND Handle() const { return FWindow; }
  void Show();
  TBatchWindowModel& Model() { return FModel; }

private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  LRESULT HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam);
  void Command(int Id, int Code);
  void Layout();
  void Run(const std::function<void()>& Command) { FModel.Run(Command); }
  void PriceEdited();
  int SelectedRow() const;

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

  HWND FWindow = nullptr;
  HFONT FFont = nullptr;
  bool FFilling = false;  // the list is being filled: its changes are not the user's
  HWND CardList = nullptr, PriceBox = nullptr, PreviewBox = nullptr, PreviewText = nullptr;
  HWND OutputLabel = nullptr, OutputFolder = nullptr, Progress = nullptr;
  HWND AddButton = nullptr, RemoveButton = nullptr, OpenListButton = nullptr, SaveListButton = nullptr;
  HWND OutputFolderButton = nullptr, RunButton = nullptr, AbortButton = nullptr;
  TBatchWindowModel FModel;
};

}  // namespace korvel::win32
