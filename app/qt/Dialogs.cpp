#include "app/qt/Dialogs.h"

#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace korvel::app {

namespace {

std::optional<QString> RunFileDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

// Wide enough that the name, size, kind and date columns show whole at the window's font.
constexpr QSize kFileDialogSize(760, 460);

void PrepareFileDialog(QFileDialog& dialog, const QString& filter, const QString& initial) {
  dialog.resize(dialog.sizeHint().expandedTo(kFileDialogSize));
  dialog.setNameFilter(filter);
  if (!initial.isEmpty()) dialog.selectFile(initial);
}

}  // namespace

std::optional<QString> QtDialogs::OpenFileName(QWidget* parent, const QString& filter,
                                               const QString& initial) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Any typed name is handed back, so a name that does not exist reaches the loader and its
  // "cannot open" error rather than being refused inside the dialog.
  dialog.setFileMode(QFileDialog::AnyFile);
  PrepareFileDialog(dialog, filter, initial);
  return RunFileDialog(dialog);
}

std::optional<QString> QtDialogs::SaveFileName(QWidget* parent, const QString& filter,
                                               const QString& initial) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The window adds the extension and asks before overwriting itself, the same way for every
  // dialog behind this seam.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setSizeGripEnabled(true);
  PrepareFileDialog(dialog, filter, initial);
  return RunFileDialog(dialog);
}

QStringList QtDialogs::OpenFileNames(QWidget* parent, const QString& filter) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilter(filter);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

std::optional<QString> QtDialogs::FolderName(QWidget* parent, const QString& title,
                                             const QString& initial) {
  QFileDialog dialog(parent, title, initial);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  return RunFileDialog(dialog);
}

int QtDialogs::Choose(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& buttons) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  std::vector<QAbstractButton*> added;
  for (const QString& caption : buttons) added.push_back(box.addButton(caption, QMessageBox::ActionRole));
  // Escape and the close button act as the last button, the one that cancels.
  if (!added.empty()) box.setEscapeButton(added.back());
  box.exec();
  for (std::size_t i = 0; i < added.size(); ++i)
    if (box.clickedButton() == added[i]) return static_cast<int>(i);
  return -1;
}

std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& title,
                                             const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, text,
                                           QMessageBox::Yes | QMessageBox::No, parent);
  box->setDefaultButton(QMessageBox::No);
  return box;
}

bool QtDialogs::Confirm(QWidget* parent, const QString& title, const QString& text) {
  return MakeQuestionBox(parent, title, text)->exec() == QMessageBox::Yes;
}

void QtDialogs::ShowError(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox::critical(parent, title, text);
}

void QtDialogs::ShowText(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
  box.exec();
}

int QtDialogs::ShowModal(QDialog& dialog) { return dialog.exec(); }

QPoint QtDialogs::CursorPos() { return QCursor::pos(); }

}  // namespace korvel::app
