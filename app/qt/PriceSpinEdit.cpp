#include "app/qt/PriceSpinEdit.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "window/PriceBox.h"

namespace korvel::app {

PriceSpinEdit::PriceSpinEdit(QWidget* parent, int maxLength) : QAbstractSpinBox(parent) {
  lineEdit()->setMaxLength(maxLength);
  lineEdit()->installEventFilter(this);
  // Files dropped here are meant for the window, which takes drops itself.
  lineEdit()->setAcceptDrops(false);
  SetText("0");
}

std::string PriceSpinEdit::Text() const { return lineEdit()->text().toStdString(); }

void PriceSpinEdit::SetText(const std::string& text) {
  lineEdit()->setText(QString::fromStdString(text));
}

void PriceSpinEdit::stepBy(int steps) {
  SetText(SteppedPriceText(Text(), steps));
  lineEdit()->selectAll();
}

QValidator::State PriceSpinEdit::validate(QString& input, int&) const {
  const auto kept = PriceBoxInput(input.toStdString());
  if (!kept) return QValidator::Invalid;
  input = QString::fromStdString(*kept);
  return QValidator::Acceptable;
}

void PriceSpinEdit::focusOutEvent(QFocusEvent* event) {
  if (const auto pulled = PriceTextOnLeaving(Text())) SetText(*pulled);
  QAbstractSpinBox::focusOutEvent(event);
}

bool PriceSpinEdit::WindowTakesKey(QKeyEvent* key) const {
  // A key that an enabled command of the window carries (Ctrl+C, Ctrl+V, Ctrl+Z) runs the
  // command even while the box has the focus; the box edits with it only when the command is off.
  const QKeySequence pressed(key->keyCombination());
  for (const QAction* action : window()->actions()) {
    if (action->isEnabled() && action->shortcut() == pressed) {
      key->ignore();
      return true;
    }
  }
  return false;
}

bool PriceSpinEdit::event(QEvent* event) {
  // The spin box hands this question to its text field directly, past any event filter.
  if (event->type() == QEvent::ShortcutOverride && WindowTakesKey(static_cast<QKeyEvent*>(event)))
    return true;
  return QAbstractSpinBox::event(event);
}

bool PriceSpinEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
    emit DoubleClicked();
    return true;
  }
  if (watched == lineEdit() && event->type() == QEvent::ShortcutOverride &&
      WindowTakesKey(static_cast<QKeyEvent*>(event)))
    return true;
  return QAbstractSpinBox::eventFilter(watched, event);
}

}  // namespace korvel::app
