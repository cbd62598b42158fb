// The fixed geometry of a card and of the price digits on it, in pixels.
#pragma once

namespace korvel {

inline constexpr int kCardWidth = 74;
inline constexpr int kCardHeight = 94;

// The units digit's cell starts here; further digits go left, one cell plus a 1-pixel gap each.
inline constexpr int kDigitsRight = 51;
inline constexpr int kDigitsTop = 78;
inline constexpr int kMaxPrice = 99999;

// The font the window accepts: ten cells of 11 x 14 pixels, digits 0 to 9 from the left.
inline constexpr int kFontWidth = 110;
inline constexpr int kFontHeight = 14;

// The largest digit cell and the most rows a font may have; a larger font is refused before it
// is stamped. Stamping therefore never reads a mask or font pixel outside the top-left
// kStampSourceWidth x kStampSourceHeight, and mask and font files are read only that far.
inline constexpr int kMaxFontCellWidth = 255;
inline constexpr int kMaxFontRows = 255;
inline constexpr int kStampSourceWidth = 10 * kMaxFontCellWidth;
inline constexpr int kStampSourceHeight = kMaxFontRows;
static_assert(kStampSourceWidth >= kCardWidth && kStampSourceHeight >= kCardHeight,
              "masks are read as far as the card reaches");

}  // namespace korvel
