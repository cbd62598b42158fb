// TForm2, the palette window: sixteen colour panels and a Cancel button in a small modal
// window. Panel k ends the modal loop with result k, Cancel with 17; the main window opens it
// at the mouse cursor, and the model says what the panels show and what a result picks
// (window/PaletteChoice.h).
#pragma once

#include <QColor>
#include <QDialog>
#include <array>

#include "window/PaletteChoice.h"

namespace korvel::app {

class ColorPanel;

class TForm2 : public QDialog {
  Q_OBJECT
public:
  static constexpr int kPanelCount = kPalettePanelCount;
  static constexpr int kCancelResult = kPaletteCancel;

  explicit TForm2(QWidget* parent = nullptr);

  // Panel k (1..16) shows palette entry k - 1.
  ColorPanel* Panel(int k) const { return FPanels.at(static_cast<std::size_t>(k - 1)); }
  // Shows a colour on panel k and lets it be clicked.
  void SetPanelColor(int k, const QColor& color);
  // Panel k stands for no palette entry: it shows the face colour and cannot be clicked.
  void ClearPanel(int k);
  // Shows each panel's colour, or clears a panel that has none.
  void ShowPanels(const TPalettePanels& Panels);

public slots:
  // Closing the window without a choice (close box, Escape) counts as Cancel.
  void reject() override;

private:
  std::array<ColorPanel*, kPanelCount> FPanels{};
};

}  // namespace korvel::app
