// The palette window: sixteen panels, one per palette entry of the card, and Cancel. Panel k
// (1..16) ends the window with result k and stands for palette index k - 1; Cancel and closing
// the window end it with kPaletteCancel.
#pragma once

#include <array>
#include <optional>

#include "compose/CardComposer.h"

namespace korvel {

inline constexpr int kPalettePanelCount = 16;
inline constexpr int kPaletteCancel = 17;

// Each panel's colour, or nothing for a panel that stands for no entry of the card's palette:
// such a panel shows the face colour and cannot be clicked.
using TPalettePanels = std::array<std::optional<TColor>, kPalettePanelCount>;

// The panels for the composer's card: its palette as FResultDIB holds it, so a panel gives what
// it shows; no entry before the first card.
TPalettePanels PalettePanels(const TCardComposer& Composer);

// The palette index a palette-window result picks, or nothing (Cancel, the close box, anything
// outside 1..16).
std::optional<int> PickedPaletteIndex(int Result);

}  // namespace korvel
