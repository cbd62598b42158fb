#include "tools/DataImages.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "compose/CardSize.h"

namespace korvel::data {

namespace {

// A blank picture of the given size and bit count whose palette starts with Colors (the rest of
// the entries black). Rows are stored bottom-up, as BMP files usually are.
void MakeBlank(TVxDIB& dib, int width, int height, int bitCount,
               std::initializer_list<TColor> colors = {}) {
  dib.SetBitCount(bitCount);
  dib.SetWidth(width);
  dib.SetHeight(height);
  dib.UniqueDIB();
  RGBQUAD* table = dib.EditStorage().DIBInfos.ColorTable;
  int i = 0;
  for (TColor c : colors) {
    table[i++] = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                  static_cast<std::uint8_t>(c), 0};
  }
  dib.EditStorage().UpdatePalette();
}

void FillRect(TVxDIB& dib, int left, int top, int right, int bottom, std::int32_t value) {
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) dib.SetPixels(x, y, value);
}

// Draws a bitmap given as rows of '#' (painted with value) and other characters (left alone),
// each dot scale x scale pixels.
void DrawDots(TVxDIB& dib, int left, int top, std::initializer_list<const char*> rows,
              std::int32_t value, int scale = 1) {
  int y = top;
  for (const char* row : rows) {
    for (int i = 0; row[i]; ++i)
      if (row[i] == '#') FillRect(dib, left + i * scale, y, left + i * scale + scale - 1, y + scale - 1, value);
    y += scale;
  }
}

// --- the digit font: ten 11 x 14 cells, a bold dark glyph on a bright cell ---

constexpr int kCell = kFontWidth / 10;
static_assert(kCell == 11 && kFontHeight == 14);

constexpr const char* kDigitGlyphs[10][12] = {
    {"..###..", ".##.##.", "##...##", "##...##", "##...##", "##...##", "##...##", "##...##",
     "##...##", "##...##", ".##.##.", "..###.."},
    {"...##..", "..###..", ".####..", "...##..", "...##..", "...##..", "...##..", "...##..",
     "...##..", "...##..", "...##..", ".######"},
    {".#####.", "##...##", ".....##", ".....##", "....##.", "...##..", "..##...", ".##....",
     "##.....", "##.....", "##.....", "#######"},
    {".#####.", "##...##", ".....##", ".....##", ".....##", "..####.", ".....##", ".....##",
     ".....##", ".....##", "##...##", ".#####."},
    {"....##.", "...###.", "..####.", ".##.##.", "##..##.", "##..##.", "#######", "....##.",
     "....##.", "....##.", "....##.", "....##."},
    {"#######", "##.....", "##.....", "##.....", "######.", ".....##", ".....##", ".....##",
     ".....##", ".....##", "##...##", ".#####."},
    {"..####.", ".##....", "##.....", "##.....", "######.", "##...##", "##...##", "##...##",
     "##...##", "##...##", "##...##", ".#####."},
    {"#######", ".....##", ".....##", "....##.", "....##.", "...##..", "...##..", "..##...",
     "..##...", "..##...", "..##...", "..##..."},
    {".#####.", "##...##", "##...##", "##...##", ".##.##.", "..###..", ".##.##.", "##...##",
     "##...##", "##...##", "##...##", ".#####."},
    {".#####.", "##...##", "##...##", "##...##", "##...##", ".######", ".....##", ".....##",
     ".....##", ".....##", "....##.", ".####.."},
};

void MakeFont(TVxDIB& dib) {
  MakeBlank(dib, kFontWidth, kFontHeight, 4, {kMaskNone, kMaskLow, kMaskHigh});
  // The whole cell is bright, so a digit reads on any card, also without the tag under it.
  FillRect(dib, 0, 0, kFontWidth - 1, kFontHeight - 1, 2);
  for (int d = 0; d < 10; ++d) {
    int y = 1;
    for (const char* row : kDigitGlyphs[d]) {
      for (int i = 0; row[i]; ++i)
        if (row[i] == '#') dib.SetPixels(d * kCell + 2 + i, y, 1);
      ++y;
    }
  }
}

// --- the price tag: a bright label with a dark rim across the bottom of the card ---

void MakeTag(TVxDIB& dib) {
  MakeBlank(dib, kCardWidth, kCardHeight, 4, {kMaskNone, kMaskLow, kMaskHigh});
  constexpr int left = 1, top = 75, right = kCardWidth - 2, bottom = kCardHeight - 1;
  FillRect(dib, left, top, right, bottom, 1);
  FillRect(dib, left + 1, top + 1, right - 1, bottom - 1, 2);
  // Rounded corners: the corner pixels stay unstamped, the rim steps in by one.
  for (int x : {left, right}) {
    dib.SetPixels(x, top, 0);
    dib.SetPixels(x, bottom, 0);
  }
  dib.SetPixels(left + 1, top + 1, 1);
  dib.SetPixels(right - 1, top + 1, 1);
  dib.SetPixels(left + 1, bottom - 1, 1);
  dib.SetPixels(right - 1, bottom - 1, 1);
  // The yen sign after the units digit, which ends at column 61.
  DrawDots(dib, 63, 79,
           {"#########", "#...#...#", "#...#...#", "#...#...#", "#########", "#.......#",
            "#.......#", "#.......#", "#.......#", "#.......#", "#......##", "#........"},
           1);
}

// --- the sold-out stamp: "SOLD OUT" in bold letters on a framed bright plate ---

void MakeSoldOut(TVxDIB& dib) {
  MakeBlank(dib, kCardWidth, kCardHeight, 4, {kMaskNone, kMaskLow, kMaskHigh});
  constexpr int left = 7, top = 27, right = 66, bottom = 66;
  FillRect(dib, left, top, right, bottom, 1);
  FillRect(dib, left + 2, top + 2, right - 2, bottom - 2, 2);
  const std::initializer_list<const char*> S = {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."};
  const std::initializer_list<const char*> O = {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
  const std::initializer_list<const char*> L = {"#....", "#....", "#....", "#....", "#....", "#....", "#####"};
  const std::initializer_list<const char*> D = {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."};
  const std::initializer_list<const char*> U = {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
  const std::initializer_list<const char*> T = {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."};
  // Letters are 5 x 7 dots of 2 x 2 pixels with 2 pixels between them.
  int x = 14;
  for (const auto& letter : {S, O, L, D}) {
    DrawDots(dib, x, 31, letter, 1, 2);
    x += 12;
  }
  x = 20;
  for (const auto& letter : {O, U, T}) {
    DrawDots(dib, x, 49, letter, 1, 2);
    x += 12;
  }
}

// --- sample cards ---

// Half a pixel more than the radius keeps single pixels from sticking out at the four poles.
bool InCircle(int x, int y, double cx, double cy, double r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= (r + 0.5) * (r + 0.5);
}

// 16 colours: an apple on a plain sky-blue background.
void MakeCard4(TVxDIB& dib) {
  enum : std::int32_t { Sky, Black, White, DarkRed, Red, Brown, DarkGreen, Green, Grass };
  MakeBlank(dib, kCardWidth, kCardHeight, 4,
            {0xF0D2AA, 0x101010, 0xFFFFFF, 0x18188C, 0x2828DC, 0x20508C, 0x1E6414, 0x32B43C,
             0x50C878});
  for (int y = 0; y < kCardHeight; ++y)
    for (int x = 0; x < kCardWidth; ++x) {
      std::int32_t v = Sky;
      if (y >= 70) v = Grass;
      if (InCircle(x, y, 37, 44, 21)) v = Black;
      if (InCircle(x, y, 37, 44, 20)) v = DarkRed;
      if (InCircle(x, y, 35, 42, 17)) v = Red;
      if (InCircle(x, y, 29, 35, 4)) v = White;
      dib.SetPixels(x, y, v);
    }
  FillRect(dib, 36, 16, 38, 24, Brown);
  DrawDots(dib, 40, 14, {"..####", ".######", "######.", "####..."}, Green);
  DrawDots(dib, 40, 14, {"......", "......#", ".....#.", "...#..."}, DarkGreen);
}

// 256 colours: a house under the sun on a plain pale green background, painted from a palette
// of a 6 x 6 x 6 colour cube and 40 greys.
void MakeCard8(TVxDIB& dib) {
  MakeBlank(dib, kCardWidth, kCardHeight, 8);
  RGBQUAD* table = dib.EditStorage().DIBInfos.ColorTable;
  for (int i = 0; i < 216; ++i)
    table[i] = {static_cast<std::uint8_t>(i % 6 * 51), static_cast<std::uint8_t>(i / 6 % 6 * 51),
                static_cast<std::uint8_t>(i / 36 * 51), 0};
  for (int i = 0; i < 40; ++i) {
    const auto g = static_cast<std::uint8_t>(8 + i * 6);
    table[216 + i] = {g, g, g, 0};
  }
  dib.EditStorage().UpdatePalette();
  auto cube = [](int r, int g, int b) { return static_cast<std::int32_t>(r * 36 + g * 6 + b); };

  FillRect(dib, 0, 0, kCardWidth - 1, kCardHeight - 1, cube(4, 5, 4));
  FillRect(dib, 0, 68, kCardWidth - 1, kCardHeight - 1, cube(1, 3, 1));
  for (int y = 4; y < 24; ++y)
    for (int x = 48; x < 70; ++x) {
      if (InCircle(x, y, 58, 13, 8)) dib.SetPixels(x, y, cube(5, 4, 0));
      if (InCircle(x, y, 56, 11, 4)) dib.SetPixels(x, y, cube(5, 5, 2));
    }
  // The roof in rows of darker and lighter red.
  for (int y = 22; y <= 40; ++y) {
    const int half = (y - 22) * 3 / 2 + 1;
    FillRect(dib, 33 - half, y, 33 + half, y, y % 4 < 2 ? cube(4, 0, 0) : cube(3, 0, 0));
  }
  FillRect(dib, 10, 41, 56, 68, cube(5, 5, 4));
  FillRect(dib, 10, 41, 56, 41, 216 + 10);
  FillRect(dib, 28, 52, 38, 68, cube(2, 1, 0));
  FillRect(dib, 36, 60, 36, 61, cube(5, 5, 0));
  for (int wx : {15, 44}) {
    FillRect(dib, wx, 47, wx + 8, 56, 216 + 4);
    FillRect(dib, wx + 1, 48, wx + 7, 55, cube(2, 4, 5));
    FillRect(dib, wx + 4, 48, wx + 4, 55, 216 + 4);
    FillRect(dib, wx + 1, 51, wx + 7, 51, 216 + 4);
  }
}

// True colour: a shaded red ball and a gold star on a plain lavender background.
void MakeCard24(TVxDIB& dib) {
  MakeBlank(dib, kCardWidth, kCardHeight, 24);
  const TColor lavender = ColorValue(226, 220, 240);
  for (int y = 0; y < kCardHeight; ++y)
    for (int x = 0; x < kCardWidth; ++x) {
      TColor c = lavender;
      if (InCircle(x, y, 37, 56, 21)) {
        // Lit from the top left: brightness falls off with the distance from the highlight.
        const double hx = x - 30.0, hy = y - 48.0;
        const double t = std::min(1.0, std::sqrt(hx * hx + hy * hy) / 34.0);
        const auto ch = [t](double lit, double dark) {
          return static_cast<std::uint8_t>(std::lround(lit + (dark - lit) * t));
        };
        c = ColorValue(ch(255, 110), ch(215, 10), ch(170, 30));
      }
      dib.SetPixels(x, y, static_cast<std::int32_t>(c));
    }
  // A five-pointed star: a point lies inside when it is inside the star polygon.
  constexpr double cx = 37, cy = 20, outer = 15, inner = 6;
  double px[10], py[10];
  for (int i = 0; i < 10; ++i) {
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const double rr = i % 2 == 0 ? outer : inner;
    px[i] = cx + rr * std::cos(a);
    py[i] = cy + rr * std::sin(a);
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < kCardWidth; ++x) {
      bool inside = false;
      for (int i = 0, j = 9; i < 10; j = i++) {
        if ((py[i] > y) != (py[j] > y) &&
            x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
          inside = !inside;
      }
      if (inside) {
        const auto shade = static_cast<std::uint8_t>(180 + (40 - y) * 2);
        dib.SetPixels(x, y, static_cast<std::int32_t>(ColorValue(255, shade, 40)));
      }
    }
}

}  // namespace

const std::vector<TDataImage>& DataImages() {
  static const std::vector<TDataImage> images = {
      {"tag00.bmp", MakeTag},
      {"font00.bmp", MakeFont},
      {"so00.bmp", MakeSoldOut},
      {"samples/card4.bmp", MakeCard4},
      {"samples/card8.bmp", MakeCard8},
      {"samples/card24.bmp", MakeCard24},
  };
  return images;
}

}  // namespace korvel::data
