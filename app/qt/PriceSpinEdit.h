// The price box: a spin box that, unlike QSpinBox, keeps whatever the user typed, for Draw to
// judge. What it takes, how the arrows step and what leaving it does are the window model's rules
// (window/PriceBox.h); this class only hands them the text. A double-click sets 0.
#pragma once

#include <QAbstractSpinBox>
#include <string>

class QKeyEvent;

namespace korvel::app {

class PriceSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
public:
  PriceSpinEdit(QWidget* parent, int maxLength);

  // The text in the box (UTF-8), as Draw reads it.
  std::string Text() const;
  void SetText(const std::string& text);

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
};

}  // namespace korvel::app
