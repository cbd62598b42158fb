#include "tests/reference/ReferenceHalftone.h"

#include <array>
#include <vector>

#include "VxDIB/VxStorage.h"

namespace korvel::reference {

namespace {

struct Colour {
  int c[3];  // red, green, blue
};

// The colour of pixel x of stored row k: indexed pixels through their colour-table entry, any
// index alike.
Colour ColourAt(const TDIBInfos& source, std::int64_t k, std::int64_t x) {
  const std::uint32_t v = SourcePixel(source, k, x);
  if (source.Header.biBitCount == 24)
    return {{static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF),
             static_cast<int>(v & 0xFF)}};
  const RGBQUAD& q = source.ColorTable[v];
  return {{q.rgbRed, q.rgbGreen, q.rgbBlue}};
}

void SetBlackWhite(Outcome& o) {
  SetEntry(o, 0, 0, 0, 0);
  SetEntry(o, 1, 255, 255, 255);
  o.header.biClrUsed = 2;
}

// The intensity levels of each component, and the smallest wanted value that reaches each
// level after the first.
struct Levels {
  std::vector<int> values;
  std::vector<int> reach;
};
const Levels kLevels[3] = {
    {{0, 51, 102, 153, 204, 255}, {26, 77, 128, 179, 231}},
    {{0, 43, 85, 128, 171, 214, 255}, {22, 64, 107, 150, 193, 234}},
    {{0, 64, 128, 192, 255}, {32, 96, 160, 224}},
};

int LevelOf(int component, int wanted) {
  int level = 0;
  for (int r : kLevels[component].reach)
    if (wanted >= r) ++level;
  return level;
}

// A quantiser maps a pixel's wanted values to its result value and sets the level values it
// chose; the error is level less wanted.
using Quantise = std::uint32_t (*)(const int (&wanted)[3], int (&level)[3]);

std::uint32_t QuantiseColour(const int (&wanted)[3], int (&level)[3]) {
  int number[3];
  for (int c = 0; c < 3; ++c) {
    number[c] = LevelOf(c, wanted[c]);
    level[c] = kLevels[c].values[static_cast<std::size_t>(number[c])];
  }
  // Blue varies fastest, then green, then red.
  return static_cast<std::uint32_t>(35 * number[0] + 5 * number[1] + number[2]);
}

std::uint32_t QuantiseBlackWhite(const int (&wanted)[3], int (&level)[3]) {
  const bool white = wanted[0] + wanted[1] + wanted[2] >= 384;
  for (int c = 0; c < 3; ++c) level[c] = white ? 255 : 0;
  return white ? 1 : 0;
}

// Serpentine error diffusion in storage order: even stored rows left to right, odd rows right
// to left. A pixel's wanted value per component is its colour less (12 x the error of the pixel
// above + 12 x the error of the pixel just done in this row + 5 x the error of the pixel above
// and one behind) / 32, truncated towards zero; errors outside the picture are 0.
void Diffuse(const TDIBInfos& source, Outcome& o, Quantise quantise) {
  const std::int64_t width = source.Header.biWidth;
  const std::int64_t rows = AbsHeight(source.Header);
  std::vector<std::array<int, 3>> above(static_cast<std::size_t>(width), {0, 0, 0});
  for (std::int64_t k = 0; k < rows; ++k) {
    const std::int64_t step = k % 2 == 0 ? 1 : -1;
    std::vector<std::array<int, 3>> here(static_cast<std::size_t>(width), {0, 0, 0});
    auto errorAt = [width](const std::vector<std::array<int, 3>>& row, std::int64_t x, int c) {
      return x >= 0 && x < width ? row[static_cast<std::size_t>(x)][static_cast<std::size_t>(c)]
                                 : 0;
    };
    for (std::int64_t n = 0; n < width; ++n) {
      const std::int64_t x = step > 0 ? n : width - 1 - n;
      const std::int64_t behind = x - step;
      const Colour colour = ColourAt(source, k, x);
      int wanted[3];
      for (int c = 0; c < 3; ++c) {
        const int sum = 12 * errorAt(above, x, c) + (n > 0 ? 12 * errorAt(here, behind, c) : 0) +
                        5 * errorAt(above, behind, c);
        wanted[c] = colour.c[c] - sum / 32;  // C++ division truncates towards zero
      }
      int level[3];
      SetPixel(o, k, x, quantise(wanted, level));
      for (int c = 0; c < 3; ++c)
        here[static_cast<std::size_t>(x)][static_cast<std::size_t>(c)] = level[c] - wanted[c];
    }
    above = here;
  }
}

}  // namespace

Outcome ToOneBit(const TDIBInfos& source, TColor mono) {
  Outcome o = PlainResult(source, 1);
  const std::int64_t rows = AbsHeight(source.Header);
  for (std::int64_t k = 0; k < rows; ++k)
    for (std::int64_t x = 0; x < source.Header.biWidth; ++x) {
      const Colour c = ColourAt(source, k, x);
      const TColor value = ColorValue(static_cast<std::uint8_t>(c.c[0]),
                                      static_cast<std::uint8_t>(c.c[1]),
                                      static_cast<std::uint8_t>(c.c[2]));
      SetPixel(o, k, x, value == mono ? 1 : 0);
    }
  SetBlackWhite(o);
  return o;
}

Outcome HalftoneColour(const TDIBInfos& source) {
  Outcome o = PlainResult(source, 8);
  Diffuse(source, o, QuantiseColour);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 5; ++b)
        SetEntry(o, 35 * r + 5 * g + b, static_cast<std::uint8_t>(kLevels[0].values[r]),
                 static_cast<std::uint8_t>(kLevels[1].values[g]),
                 static_cast<std::uint8_t>(kLevels[2].values[b]));
  // Colours the level grid lacks, offered for drawing.
  SetEntry(o, 210, 128, 0, 0);
  SetEntry(o, 211, 128, 128, 0);
  SetEntry(o, 212, 128, 0, 128);
  SetEntry(o, 213, 192, 192, 192);
  SetEntry(o, 214, 128, 128, 128);
  o.header.biClrUsed = 215;
  return o;
}

Outcome HalftoneBlackWhite(const TDIBInfos& source) {
  Outcome o = PlainResult(source, 1);
  Diffuse(source, o, QuantiseBlackWhite);
  SetBlackWhite(o);
  return o;
}

}  // namespace korvel::reference
