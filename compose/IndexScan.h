// Choosing the palette indices a stamp is painted with: a bright one (high) and a dark one
// (low), never the background index of the top-left pixel.
#pragma once

#include <cstdint>

#include "VxDIB.h"

namespace korvel {

// Brightness of a colour value: R + G + B, 0 to 765.
inline int Brightness(TColor Color) {
  return static_cast<int>((Color & 0xFF) + ((Color >> 8) & 0xFF) + ((Color >> 16) & 0xFF));
}

// Scans every pixel of the 74 x 94 card, top row first, left to right, for the brightest and
// the darkest index other than the background. Comparisons are strict, so the first pixel of a
// brightness wins; black can never become High and white never Low, since the search starts
// from those limits. Where nothing qualifies the old value stays in place.
void ScanUsedIndices(const TVxDIB& Card, std::uint8_t& High, std::uint8_t& Low);

// The same over the card's valid palette entries, used or not; ties go to the lower index.
void ScanPaletteIndices(const TVxDIB& Card, std::uint8_t& High, std::uint8_t& Low);

}  // namespace korvel
