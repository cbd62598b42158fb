/*
 * Builds the palette window: kPanelCount raised colour panels, each placed where PalettePanelPlace
 * puts it, plus a Cancel button. Clicking panel k ends the modal loop with done(k). Cancel, the
 * close box and Escape all end it with kCancelResult. ShowPanels sets up every panel from its
 * TPalettePanels entry: a panel with a colour is enabled, and one without is greyed and disabled,
 * so it cannot return its number.
 */
#include "app/qt/PaletteWindow.h"

#include <QPushButton>

#include "app/qt/Controls.h"
#include "app/qt/Fonts.h"
#include "app/qt/QtCanvas.h"
#include "window/WindowTexts.h"

namespace korvel::app {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QString::fromUtf8(kPaletteWindowCaption));
  // A dialog frame with the close box only; it is never resized.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kPaletteClientWidth, kPaletteClientHeight);
  setFont(MakeFont(kPGothic, kWindowFontSize));

  for (int k = 1; k <= kPanelCount; ++k) {
    auto* panel = new ColorPanel(this, QStringLiteral("Panel%1").arg(k), ColorPanel::Bevel::Raised);
    panel->setGeometry(ToRect(PalettePanelPlace(k)));
    // k is captured by value, so each panel's lambda keeps its own number.
    connect(panel, &ColorPanel::Clicked, this, [this, k] { done(k); });
    FPanels[static_cast<std::size_t>(k - 1)] = panel;
  }

  auto* cancel = Place(new QPushButton(QString::fromUtf8(kPaletteCancelCaption), this),
                       QStringLiteral("Button1"), kPaletteCancelPlace);
  // Cancel does not become the default button when it has the focus.
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, [this] { done(kCancelResult); });
}

void TForm2::SetPanelColor(int k, const QColor& color) {
  Panel(k)->SetColor(color);
  Panel(k)->setEnabled(true);
}

void TForm2::ClearPanel(int k) {
  // An empty panel takes the dialog's Button face colour, so it looks like bare window face.
  Panel(k)->SetColor(palette().color(QPalette::Button));
  Panel(k)->setEnabled(false);
}

void TForm2::ShowPanels(const TPalettePanels& Panels) {
  for (int k = 1; k <= kPanelCount; ++k) {
    const auto& color = Panels[static_cast<std::size_t>(k - 1)];
    if (color)
      SetPanelColor(k, QColor(ToQRgb(*color)));
    else
      ClearPanel(k);
  }
}

// QDialog's own reject would finish with Rejected (0). This way every way of cancelling gives the
// same single cancel value.
void TForm2::reject() { done(kCancelResult); }

}  // namespace korvel::app
