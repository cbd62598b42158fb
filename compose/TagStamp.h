// Stamping masks and price digits onto a card as palette indices. In a mask or font image a
// pixel whose red channel is 255 paints the low index, then one whose green channel is 255
// paints the high index (so yellow and white end up high); every other colour leaves the card
// pixel alone. The card's palette is never touched.
#pragma once

#include <cstdint>

#include "VxDIB/VxDIB.h"
#include "compose/PixelReader.h"

namespace korvel {

// Applies the stamp rule for one source colour to card pixel (X, Y).
void StampPixel(TVxDIB& Card, int X, int Y, TColor Source, std::uint8_t High, std::uint8_t Low);

// Mask pixel (x, y) governs card pixel (x, y) over the 74 x 94 card; mask positions outside the
// mask read as black.
void StampMask(TVxDIB& Card, const TPixelReader& Mask, std::uint8_t High, std::uint8_t Low);

// Writes Price, clamped to 0..99999, right-aligned with its units cell starting at column 51 and
// every cell starting on row 78, without leading zeros (0 writes one glyph). The font holds the
// digits 0 to 9 in ten cells of width (font width div 10). A font without a usable cell (narrower
// than 10 pixels), with cells wider than 255 pixels or with more than 255 rows raises
// EInvalidGraphic "DrawPriceDigits: Invalid Font Image Size" before anything is painted: such a
// font cannot fit the card, and stamping stays within a few hundred thousand pixels.
void StampPriceDigits(TVxDIB& Card, const TPixelReader& Font, std::uint8_t High, std::uint8_t Low,
                      std::int32_t Price);

inline constexpr const char* kInvalidFontText = "DrawPriceDigits: Invalid Font Image Size";

}  // namespace korvel
