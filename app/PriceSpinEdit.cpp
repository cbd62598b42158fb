#include "app/PriceSpinEdit.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>

namespace korvel::app {

PriceSpinEdit::PriceSpinEdit(QWidget* parent, int minimum, int maximum, int step, int maxLength)
    : QAbstractSpinBox(parent), FMinimum(minimum), FMaximum(maximum), FStep(step) {
  lineEdit()->setMaxLength(maxLength);
  lineEdit()->installEventFilter(this);
  // Files dropped here are meant for the window, which takes drops itself.
  lineEdit()->setAcceptDrops(false);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  SetValue(minimum);
}

int PriceSpinEdit::Value() const {
  bool ok = false;
  const int value = lineEdit()->text().toInt(&ok, 10);  // a leading sign is part of the number
  return ok ? value : FMinimum;
}

void PriceSpinEdit::SetValue(int value) {
  lineEdit()->setText(QString::number(Clamp(value)));
}

int PriceSpinEdit::Clamp(int value) const { return std::clamp(value, FMinimum, FMaximum); }

void PriceSpinEdit::stepBy(int steps) {
  const long long next = static_cast<long long>(Value()) + static_cast<long long>(steps) * FStep;
  SetValue(static_cast<int>(std::clamp<long long>(next, FMinimum, FMaximum)));
  lineEdit()->selectAll();
}

QValidator::State PriceSpinEdit::validate(QString& input, int&) const {
  const auto separator = QLocale().decimalPoint();
  for (auto& c : input) {
    // A Japanese input method types full-width digits: they become the digits they stand for,
    // so the box holds a number that Draw reads. Other scripts' digits are refused.
    if (c >= u'\uFF10' && c <= u'\uFF19') c = QChar(u'0' + (c.unicode() - 0xFF10));
    const bool digit = c >= u'0' && c <= u'9';
    if (!digit && c != u'+' && c != u'-' && QString(c) != separator) return QValidator::Invalid;
  }
  return QValidator::Acceptable;
}

void PriceSpinEdit::focusOutEvent(QFocusEvent* event) {
  if (const int value = Value(); value != Clamp(value)) SetValue(value);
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
