// TBatchForm, the batch window: the list of cards with their thumbnails, prices, tags and
// states, the selected card stamped and enlarged, the output folder, and the run with its
// progress bar and 中止. The behaviour lives in TBatchWindowModel; a timer drives the run one row
// at a time, so the window stays responsive while it goes.
#pragma once

#include <QWidget>

#include "window/BatchWindowModel.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

namespace korvel::app {

class Dialogs;
class PictureBox;

class TBatchForm : public QWidget, private TBatchView {
  Q_OBJECT
public:
  // Source gives the main window's masks, colour choice and output folder.
  TBatchForm(Dialogs& DialogSeam, TBatchSource Source, QWidget* parent = nullptr);
  ~TBatchForm() override;

  // The window's state, for tests.
  const TBatchWindowModel& Model() const { return FModel; }
  TBatchWindowModel& Model() { return FModel; }

  // Files and folders dropped on the window (or handed over by a test).
  void DropFiles(const QStringList& Paths);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void CreateControls();
  void Run(const std::function<void()>& Command);
  void FillRow(int Index, const TBatchRow& Row);
  void PriceEdited(int Row, int Column);
  void RunStep();

  // What the model shows and asks.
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

  Dialogs& FDialogs;
  TBatchWindowModel FModel;
  bool FFilling = false;  // the table is being filled: its changes are not the user's edits

  // The controls; each one's objectName is the same name.
  QPushButton* AddButton = nullptr;
  QPushButton* RemoveButton = nullptr;
  QPushButton* OpenListButton = nullptr;
  QPushButton* SaveListButton = nullptr;
  QTableWidget* CardTable = nullptr;
  PictureBox* Preview = nullptr;
  QLabel* PreviewText = nullptr;
  QLabel* OutputFolder = nullptr;
  QPushButton* OutputFolderButton = nullptr;
  QProgressBar* Progress = nullptr;
  QPushButton* RunButton = nullptr;
  QPushButton* AbortButton = nullptr;
  QTimer* RunTimer = nullptr;
};

}  // namespace korvel::app
