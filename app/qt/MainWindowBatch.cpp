// The batch window as the main window opens it: it stamps with the main window's masks and
// colour choice, and its output folder is kept with the main window's settings.
#include <QRadioButton>

#include "app/qt/BatchWindow.h"
#include "app/qt/MainWindow.h"

namespace korvel::app {

void TForm1::BatchExecute() {
  if (!FBatchForm) {
    TBatchSource source = FModel.BatchSource(
        [this] { return ColorButton(); });
    FBatchForm = new TBatchForm(FDialogs, std::move(source), this);
  }
  FBatchForm->show();
  FBatchForm->raise();
  FBatchForm->activateWindow();
}

}  // namespace korvel::app
