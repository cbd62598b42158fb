// The batch window as the main window opens it: it stamps with the main window's masks and
// colour choice, and its output folder is kept with the main window's settings.
#include <QRadioButton>

#include "app/qt/BatchWindow.h"
#include "app/qt/MainWindow.h"

namespace korvel::app {

void TForm1::BatchExecute() {
  if (!FBatchForm) {
    TBatchSource source{
        [this] {
          const TCardComposer& composer = FModel.Composer();
          return TImagePaths{composer.TagImagePath(), composer.FontImagePath(), composer.SOImagePath()};
        },
        [this] {
          return RadioButton4->isChecked()   ? TColorMode::Palette
                 : RadioButton5->isChecked() ? TColorMode::Picked
                                             : TColorMode::Used;
        },
        [this] { return FModel.BatchOutputFolder(); },
        [this](const std::string& Folder) { FModel.SetBatchOutputFolder(Folder); }};
    FBatchForm = new TBatchForm(FDialogs, std::move(source), this);
  }
  FBatchForm->show();
  FBatchForm->raise();
  FBatchForm->activateWindow();
}

}  // namespace korvel::app
