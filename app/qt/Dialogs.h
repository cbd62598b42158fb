// The seam through which the window reaches everything modal: file dialogs, message boxes, the
// palette window's modal loop and the mouse cursor. The program uses QtDialogs; tests install an
// object of their own that answers at once, so no test ever waits in a modal loop.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QDialog;
class QMessageBox;
class QWidget;

namespace korvel::app {

class Dialogs {
public:
  virtual ~Dialogs() = default;

  // The file the user chose, or nothing when the dialog was cancelled. Initial is the file the
  // dialog comes up with; filter is in Qt's "Text (*.ext)" form.
  virtual std::optional<QString> OpenFileName(QWidget* parent, const QString& filter,
                                              const QString& initial) = 0;
  virtual std::optional<QString> SaveFileName(QWidget* parent, const QString& filter,
                                              const QString& initial) = 0;
  // The files the user chose in an open dialog that takes many; empty when cancelled.
  virtual QStringList OpenFileNames(QWidget* parent, const QString& filter) = 0;
  // A folder chosen in a folder dialog that starts at initial, or nothing when cancelled.
  virtual std::optional<QString> FolderName(QWidget* parent, const QString& title,
                                            const QString& initial) = 0;
  // A question answered by one of buttons (their texts, in order): the index of the button
  // clicked, or -1 when the box was closed without one.
  virtual int Choose(QWidget* parent, const QString& title, const QString& text,
                     const QStringList& buttons) = 0;
  // A yes/no question; true for yes.
  virtual bool Confirm(QWidget* parent, const QString& title, const QString& text) = 0;
  // A message box with the error icon.
  virtual void ShowError(QWidget* parent, const QString& title, const QString& text) = 0;
  // A small window with a text, for the help and version commands.
  virtual void ShowText(QWidget* parent, const QString& title, const QString& text) = 0;
  // Runs dialog modally and returns its result code.
  virtual int ShowModal(QDialog& dialog) = 0;
  // The mouse cursor's position in screen coordinates.
  virtual QPoint CursorPos() = 0;
};

// The message box Confirm shows: a question with the buttons Yes and No, No the default. Made
// here, apart from running it, so tests can see the box as the user would.
std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& title,
                                             const QString& text);

// The real thing: Qt's file dialogs and message boxes, QDialog::exec, QCursor::pos.
class QtDialogs : public Dialogs {
public:
  std::optional<QString> OpenFileName(QWidget* parent, const QString& filter,
                                      const QString& initial) override;
  std::optional<QString> SaveFileName(QWidget* parent, const QString& filter,
                                      const QString& initial) override;
  QStringList OpenFileNames(QWidget* parent, const QString& filter) override;
  std::optional<QString> FolderName(QWidget* parent, const QString& title,
                                    const QString& initial) override;
  int Choose(QWidget* parent, const QString& title, const QString& text,
             const QStringList& buttons) override;
  bool Confirm(QWidget* parent, const QString& title, const QString& text) override;
  void ShowError(QWidget* parent, const QString& title, const QString& text) override;
  void ShowText(QWidget* parent, const QString& title, const QString& text) override;
  int ShowModal(QDialog& dialog) override;
  QPoint CursorPos() override;
};

}  // namespace korvel::app
