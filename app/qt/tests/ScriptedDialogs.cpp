/*
 * Answers each question of the program from the front of the queue the test filled and records
 * what was asked: initial folders, filters, message texts and where modal dialogs stood. When a
 * queue is empty, the question is added to Unexpected and answered the way a cancel would be:
 * nullopt, an empty list, -1, false or QDialog::Rejected. A null answer taken from a path queue
 * counts as a prepared cancel and is not unexpected.
 */
#include "app/qt/tests/ScriptedDialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace korvel::app::test {

namespace {

// Empty yields nullopt rather than a default T, so callers can tell a missing answer from a
// prepared false, -1 or empty list.
template <class T>
std::optional<T> Next(std::deque<T>& answers) {
  if (answers.empty()) return std::nullopt;
  T answer = std::move(answers.front());
  answers.pop_front();
  return answer;
}

}  // namespace

std::optional<QString> ScriptedDialogs::OpenFileName(QWidget*, const QString& filter,
                                                     const QString& initial) {
  OpenInitials << initial;
  Filters << filter;
  if (OpenAnswers.isEmpty()) {
    Unexpected << QStringLiteral("open dialog");
    return std::nullopt;
  }
  const QString answer = OpenAnswers.takeFirst();
  // The answer is already consumed here, so a scripted cancel uses up its place in the queue.
  if (answer.isNull()) return std::nullopt;
  return answer;
}

std::optional<QString> ScriptedDialogs::SaveFileName(QWidget*, const QString& filter,
                                                     const QString& initial) {
  SaveInitials << initial;
  Filters << filter;
  if (SaveAnswers.isEmpty()) {
    Unexpected << QStringLiteral("save dialog");
    return std::nullopt;
  }
  const QString answer = SaveAnswers.takeFirst();
  if (answer.isNull()) return std::nullopt;
  return answer;
}

QStringList ScriptedDialogs::OpenFileNames(QWidget*, const QString& filter) {
  Filters << filter;
  if (auto answer = Next(OpenManyAnswers)) return *answer;
  Unexpected << QStringLiteral("open dialog for many files");
  return {};
}

// The initial folder goes into OpenInitials with those of open dialogs, so a test reads both kinds
// of request in the order they happened; the title is not recorded.
std::optional<QString> ScriptedDialogs::FolderName(QWidget*, const QString&, const QString& initial) {
  OpenInitials << initial;
  if (FolderAnswers.isEmpty()) {
    Unexpected << QStringLiteral("folder dialog");
    return std::nullopt;
  }
  const QString answer = FolderAnswers.takeFirst();
  if (answer.isNull()) return std::nullopt;
  return answer;
}

int ScriptedDialogs::Choose(QWidget*, const QString& title, const QString& text,
                            const QStringList& buttons) {
  Choices.push_back({title, text, buttons});
  if (auto answer = Next(ChooseAnswers)) return *answer;
  Unexpected << QStringLiteral("question: ") + text;
  return -1;
}

bool ScriptedDialogs::Confirm(QWidget* parent, const QString& title, const QString& text) {
  // The box the program would show, made but not run, for the texts of its buttons.
  const auto box = MakeQuestionBox(parent, title, text);
  QStringList buttons;
  // Only buttons the box really has are listed, always Yes before No.
  for (const auto which : {QMessageBox::Yes, QMessageBox::No})
    if (const QAbstractButton* button = box->button(which)) buttons << button->text();
  Confirms.push_back({title, text, buttons});
  if (auto answer = Next(ConfirmAnswers)) return *answer;
  Unexpected << QStringLiteral("confirmation: ") + text;
  return false;
}

void ScriptedDialogs::ShowError(QWidget*, const QString& title, const QString& text) {
  Errors.push_back({title, text, {}});
}

void ScriptedDialogs::ShowText(QWidget*, const QString& title, const QString& text) {
  Texts.push_back({title, text, {}});
}

int ScriptedDialogs::ShowModal(QDialog& dialog) {
  ModalPositions.push_back(dialog.pos());
  auto answer = Next(ModalAnswers);
  if (!answer) {
    Unexpected << QStringLiteral("modal dialog ") + dialog.objectName();
    return QDialog::Rejected;
  }
  // Clears a result left from an earlier showing of the same dialog, so the answer reads only what
  // its own action set.
  dialog.setResult(0);
  dialog.show();
  const int result = (*answer)(dialog);
  dialog.hide();
  return result;
}

std::function<int(QDialog&)> ClickChild(const QString& name) {
  return [name](QDialog& dialog) {
    auto* child = dialog.findChild<QWidget*>(name);
    // -1 is neither Accepted nor Rejected, so a misspelt child name shows up in the test.
    if (!child) return -1;
    QTest::mouseClick(child, Qt::LeftButton);
    return dialog.result();
  };
}

}  // namespace korvel::app::test
