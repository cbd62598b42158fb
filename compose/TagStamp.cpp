#include "compose/TagStamp.h"

#include "compose/CardSize.h"

namespace korvel {

void StampPixel(TVxDIB& Card, int X, int Y, TColor Source, std::uint8_t High, std::uint8_t Low) {
  if ((Source & 0xFF) == 0xFF) Card.SetPixels(X, Y, Low);
  if (((Source >> 8) & 0xFF) == 0xFF) Card.SetPixels(X, Y, High);
}

void StampMask(TVxDIB& Card, const TPixelReader& Mask, std::uint8_t High, std::uint8_t Low) {
  for (int y = 0; y < kCardHeight; ++y)
    for (int x = 0; x < kCardWidth; ++x) StampPixel(Card, x, y, Mask.GetPixelColor(x, y), High, Low);
}

void StampPriceDigits(TVxDIB& Card, const TPixelReader& Font, std::uint8_t High, std::uint8_t Low,
                      std::int32_t Price) {
  const int w = Font.GetWidth() / 10;
  const int rows = Font.GetHeight();
  if (w <= 0 || w > kMaxFontCellWidth || rows <= 0 || rows > kMaxFontRows)
    throw EInvalidGraphic(kInvalidFontText);

  std::int32_t price = Price > kMaxPrice ? kMaxPrice : Price < 0 ? 0 : Price;
  // Card positions are kept as plain integers: a font too wide or too tall for the card then
  // reaches positions left of column 0 or below the last row, where the first red or green pixel
  // ends in the card's position error, instead of wrapping round onto the opposite edge.
  int x = kDigitsRight;
  int y = kDigitsTop;
  do {
    const int d = price % 10;
    for (int r = 0; r < rows; ++r) {
      for (int s = d * w; s < d * w + w; ++s) {
        StampPixel(Card, x, y, Font.GetPixelColor(s, r), High, Low);
        ++x;
      }
      ++y;
      x -= w;
    }
    x -= w + 1;
    y = kDigitsTop;
    price /= 10;
  } while (price != 0);
}

}  // namespace korvel
