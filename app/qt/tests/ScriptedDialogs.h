// Dialogs for tests: every question is answered from a queue the test fills beforehand, and
// every message is recorded. A question without a prepared answer is recorded as unexpected and
// answered with "cancel", so a test never waits for a user.
#pragma once

#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "app/qt/Dialogs.h"

namespace korvel::app::test {

// The answer of a file dialog that the user cancelled.
inline const QString kCancel;

struct ShownMessage {
  QString Title;
  QString Text;
  QStringList Buttons;  // a question's Yes and No buttons, as they read
};

class ScriptedDialogs : public Dialogs {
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
  QPoint CursorPos() override { return Cursor; }

  // Answers: a path, or kCancel.
  QStringList OpenAnswers;
  QStringList SaveAnswers;
  std::deque<bool> ConfirmAnswers;
  std::deque<QStringList> OpenManyAnswers;  // an empty list is a cancelled dialog
  QStringList FolderAnswers;
  std::deque<int> ChooseAnswers;  // the index of the button clicked, -1 for closed
  // Acts on the shown dialog (for example clicks one of its controls) and returns the result
  // code; the dialog is shown, not run in a modal loop, while this runs.
  std::deque<std::function<int(QDialog&)>> ModalAnswers;
  QPoint Cursor{300, 200};

  // What was asked and shown.
  QStringList OpenInitials;
  QStringList SaveInitials;
  QStringList Filters;
  std::vector<ShownMessage> Confirms;
  std::vector<ShownMessage> Choices;
  std::vector<ShownMessage> Errors;
  std::vector<ShownMessage> Texts;
  std::vector<QPoint> ModalPositions;  // where each modal dialog stood when it was shown
  QStringList Unexpected;
};

// A modal answer that clicks the child called name and returns the result the click set.
std::function<int(QDialog&)> ClickChild(const QString& name);

}  // namespace korvel::app::test
