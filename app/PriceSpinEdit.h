// The price box: an integer spin box that, unlike QSpinBox, keeps whatever the user typed until
// it loses the focus. Typing accepts digits (full-width ones become plain digits), the plus and
// minus signs and the decimal separator; the arrows and the up and down keys add or subtract the
// step and clamp the result; leaving the box clamps an out-of-range value; a double-click sets
// the minimum.
#pragma once

#include <QAbstractSpinBox>

class QKeyEvent;

namespace korvel::app {

class PriceSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
public:
  PriceSpinEdit(QWidget* parent, int minimum, int maximum, int step, int maxLength);

  // The integer written in the box, not clamped; the minimum when the text is not an integer.
  int Value() const;
  void SetValue(int value);  // clamped to minimum..maximum
  int Minimum() const { return FMinimum; }
  int Maximum() const { return FMaximum; }
  int Step() const { return FStep; }

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;

signals:
  void DoubleClicked();

protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // True (and the key left to the window) when an enabled action of the window carries it.
  bool WindowTakesKey(QKeyEvent* key) const;
  int Clamp(int value) const;

  int FMinimum;
  int FMaximum;
  int FStep;
};

}  // namespace korvel::app
