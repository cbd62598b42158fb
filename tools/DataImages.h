// The pictures shipped in data/: the default tag mask, digit font and sold-out mask, and three
// sample cards. They are made here, with the library, so that they can be rebuilt and checked.
#pragma once

#include <string>
#include <vector>

#include "VxDIB/VxDIB.h"

namespace korvel::data {

struct TDataImage {
  const char* RelativePath;  // below data/
  void (*Make)(TVxDIB& Image);
};

// tag00.bmp, font00.bmp, so00.bmp, then samples/card4.bmp, samples/card8.bmp, samples/card24.bmp.
const std::vector<TDataImage>& DataImages();

// In masks and the font: pure red paints the low (dark) index, pure green the high (bright)
// one, and black leaves the card alone.
inline constexpr TColor kMaskLow = 0x0000FF;
inline constexpr TColor kMaskHigh = 0x00FF00;
inline constexpr TColor kMaskNone = 0x000000;

}  // namespace korvel::data
