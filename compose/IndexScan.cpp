#include "IndexScan.h"

#include "CardSize.h"

namespace korvel {

void ScanUsedIndices(const TVxDIB& Card, std::uint8_t& High, std::uint8_t& Low) {
  const std::int32_t background = Card.GetPixels(0, 0);
  int max = 0;
  int min = 765;
  for (int y = 0; y < kCardHeight; ++y) {
    for (int x = 0; x < kCardWidth; ++x) {
      const std::int32_t p = Card.GetPixels(x, y);
      if (p == background) continue;
      const int s = Brightness(Card.GetColors(p));
      if (s > max) {
        max = s;
        High = static_cast<std::uint8_t>(p);
      }
      if (s < min) {
        min = s;
        Low = static_cast<std::uint8_t>(p);
      }
    }
  }
}

void ScanPaletteIndices(const TVxDIB& Card, std::uint8_t& High, std::uint8_t& Low) {
  const int n = Card.ColorCount();
  const std::int32_t background = Card.GetPixels(0, 0);
  int max = 0;
  int min = 765;
  for (int i = 0; i < n; ++i) {
    if (i == background) continue;
    const int s = Brightness(Card.GetColors(i));
    if (s > max) {
      max = s;
      High = static_cast<std::uint8_t>(i);
    }
    if (s < min) {
      min = s;
      Low = static_cast<std::uint8_t>(i);
    }
  }
}

}  // namespace korvel
