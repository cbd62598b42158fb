/*
 * Turns the composer's result palette into panel colours, and a palette-window result back into a
 * palette index.
 */
#include "window/PaletteChoice.h"

namespace korvel {

TPalettePanels PalettePanels(const TCardComposer& Composer) {
  TPalettePanels panels;
  const int colors = Composer.CardColorCount();
  // Panels past the card's colour count stay empty.
  for (int i = 0; i < kPalettePanelCount && i < colors; ++i)
    panels[static_cast<std::size_t>(i)] = Composer.ResultDIB().GetColors(i);
  return panels;
}

std::optional<int> PickedPaletteIndex(int Result) {
  if (Result < 1 || Result > kPalettePanelCount) return std::nullopt;
  return Result - 1;
}

}  // namespace korvel
