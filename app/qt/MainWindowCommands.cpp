// The image commands of the main window: each passes what the user did and chose to the model,
// which runs the command's steps (TMainWindowModel). The drop plumbing stays here.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QRadioButton>

#include "app/qt/Controls.h"
#include "app/qt/Dialogs.h"
#include "window/ErrorText.h"
#include "app/qt/PriceSpinEdit.h"
#include "app/qt/MainWindow.h"
#include "platform/Clipboard.h"

namespace korvel::app {

// Each image command hands straight to the model, which does the work and reports back through the
// view methods of the main window.
void TForm1::OpenExecute() { FModel.OpenExecute(); }

void TForm1::NextCardExecute() { FModel.NextCardExecute(); }

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptDropAsCopy(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptDropAsCopy(event); }

// A drop is handled only when AcceptDropAsCopy accepts it. The file list is copied into the lambda
// so that the model's Run can call WMDropFiles with it after this event has returned.
void TForm1::dropEvent(QDropEvent* event) {
  if (!AcceptDropAsCopy(event)) return;
  const QStringList files = DroppedFiles(event);
  FModel.Run([this, files] { WMDropFiles(files); });
}

void TForm1::WMDropFiles(const QStringList& Files) {
  std::vector<std::string> files;
  // LocalPath turns each name into QFile's local 8-bit encoding, because the model takes paths as
  // std::string.
  for (const QString& file : Files) files.push_back(LocalPath(file));
  FModel.DropFiles(files);
}

void TForm1::EditPaste1Execute() { FModel.PasteExecute(Clipboard()); }

void TForm1::SaveExecute() { FModel.SaveExecute(); }

void TForm1::EditCopy1Execute() { FModel.CopyExecute(Clipboard()); }

void TForm1::UndoExecute() { FModel.UndoExecute(); }

// Gives 1 when RadioButton4 is checked, otherwise 2 when RadioButton5 is, otherwise 0. Draw and
// the batch window both read this value.
int TForm1::ColorButton() const {
  return RadioButton4->isChecked() ? 1 : RadioButton5->isChecked() ? 2 : 0;
}

void TForm1::DrawExecute() {
  // The price goes over as the text typed, for the model to judge, with 1 when RadioButton2 is
  // checked and 0 otherwise.
  FModel.DrawExecute({SpinEdit1->Text(), RadioButton2->isChecked() ? 1 : 0,
                      ColorButton()});
}

void TForm1::Button3Click() { FModel.ChooseMask(TMaskKind::Tag); }

void TForm1::Button4Click() { FModel.ChooseMask(TMaskKind::Font); }

void TForm1::Button5Click() { FModel.ChooseMask(TMaskKind::SoldOut); }

// Panel6 asks the model with true and Panel7 with false.
void TForm1::Panel6Click() { FModel.PickColor(true); }

void TForm1::Panel7Click() { FModel.PickColor(false); }

}  // namespace korvel::app
