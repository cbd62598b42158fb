// Colour index selection, stamping and the card composer.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <typeinfo>
#include <vector>

#include "compose/CardComposer.h"
#include "compose/IndexScan.h"
#include "compose/TagStamp.h"
#include "tests/BmpBuilder.h"
#include "tests/ComposeFixtures.h"

namespace korvel {
namespace {

using test::MakePicture;
using test::TArrayReader;

constexpr TColor kGrey = 0x808080;
constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;

void WriteFile(const std::string& path, const test::Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// --- colour index selection ---

struct ScanResult {
  std::uint8_t usedHigh, usedLow, paletteHigh, paletteLow;
};

ScanResult Scan(const TVxDIB& card) {
  const TIndexPair used = ScanUsedIndices(card);
  const TIndexPair palette = ScanPaletteIndices(card);
  return {used.High, used.Low, palette.High, palette.Low};
}

// A 74 x 94 8-bit card whose colour table holds only the given colours (biClrUsed), with pixel
// indices that may lie beyond it.
void LoadShortPaletteCard(TVxDIB& card, const std::vector<TColor>& palette,
                          const std::function<std::uint8_t(int, int)>& pixel) {
  test::BmpSpec s;
  s.width = 74;
  s.height = 94;
  s.clrUsed = static_cast<std::uint32_t>(palette.size());
  for (const TColor c : palette) {
    const test::Bytes q = test::Quad(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                     static_cast<std::uint8_t>(c));
    s.colors.insert(s.colors.end(), q.begin(), q.end());
  }
  for (int row = 0; row < 94; ++row)
    for (int x = 0; x < 76; ++x) s.pixels.push_back(x < 74 ? pixel(x, 93 - row) : 0);
  test::LoadBytes(card, test::BuildBmp(s));
}

TEST(IndexScan, TiesGoToTheFirstPixelAndTheLowestEntry) {
  // Entries 1 and 2 share a bright colour, 3 and 4 a dark one. Entry 2's pixel comes first in
  // the row-major scan (row 0), entry 1's only on row 1; likewise 4 before 3.
  // Every other entry is a middle grey, so the palette scan ties too.
  std::vector<TColor> palette(256, 0x606060);
  palette[0] = kGrey;
  palette[1] = palette[2] = 0xC8C8C8;
  palette[3] = palette[4] = 0x0A0A0A;
  TVxDIB card;
  MakePicture(card, 8, palette, [](int x, int y) {
    if (y == 0 && x == 70) return 2;
    if (y == 1 && x == 0) return 1;
    if (y == 2 && x == 73) return 4;
    if (y == 3 && x == 0) return 3;
    return (x + y) % 2 == 0 ? 0 : 5;
  });
  const ScanResult r = Scan(card);
  EXPECT_EQ(r.usedHigh, 2);
  EXPECT_EQ(r.usedLow, 4);
  EXPECT_EQ(r.paletteHigh, 1);
  EXPECT_EQ(r.paletteLow, 3);
}

TEST(IndexScan, BackgroundIsSkippedEvenWhenBrightestOrDarkest) {
  for (const TColor background : {TColor{0xFAFAFA}, TColor{0x010101}}) {
    TVxDIB card;
    MakePicture(card, 4, {background, 0x404040, 0x505050, 0xA0A0A0}, [](int x, int y) {
      return x < 20 ? 0 : 1 + (x + y) % 3;
    });
    // Unused entries 4..15 are black: they take part only in the palette scan.
    const ScanResult r = Scan(card);
    EXPECT_EQ(r.usedHigh, 3) << std::hex << background;
    EXPECT_EQ(r.usedLow, 1) << std::hex << background;
    EXPECT_EQ(r.paletteHigh, 3) << std::hex << background;
    EXPECT_EQ(r.paletteLow, 4) << std::hex << background;
  }
}

TEST(IndexScan, BlackIsNeverFoundHighAndWhiteNeverLow) {
  // A 1-bit card: background 0, some pixels 1. The raw scans leave a side empty.
  const auto pixel = [](int x, int y) { return x == 30 && y > 50 ? 1 : 0; };
  for (const TColor color1 : {kWhite, kBlack}) {
    TVxDIB card;
    MakePicture(card, 1, {kGrey, color1}, pixel);
    for (const TScanResult& found : {FindUsedColors(card), FindPaletteColors(card)}) {
      EXPECT_EQ(found.High, color1 == kWhite ? std::optional<std::uint8_t>(1) : std::nullopt);
      EXPECT_EQ(found.Low, color1 == kBlack ? std::optional<std::uint8_t>(1) : std::nullopt);
    }
  }
  TVxDIB blank;
  MakePicture(blank, 4, {kGrey, kWhite}, [](int, int) { return 0; });
  const TScanResult found = FindUsedColors(blank);
  EXPECT_FALSE(found.High || found.Low);
}

// Each pair depends on the card alone and always paints two different indices of its table.
TEST(IndexScan, PairsAreCompletedFromTheCardItself) {
  constexpr TColor kDarkBlue = 0x401010, kOrange = 0x0080FF;
  const auto drawing = [](int x, int y) { return x > 20 && x < 40 && y > 30 && y < 60 ? 1 : 0; };
  const struct {
    const char* name;
    std::vector<TColor> palette;
    std::function<std::int32_t(int, int)> pixel;
    ScanResult expected;
  } cases[] = {
      // One colour besides the background: the background takes the other side.
      {"orange on dark blue", {kDarkBlue, kOrange}, drawing, {1, 0, 1, 0}},
      {"dark blue on orange", {kOrange, kDarkBlue}, drawing, {0, 1, 0, 1}},
      {"grey-blue on grey", {kGrey, 0x336699}, drawing, {0, 1, 0, 1}},
      // Only white or only black: the background fills the empty side.
      {"white on grey", {kGrey, kWhite}, drawing, {1, 0, 1, 0}},
      {"black on grey", {kGrey, kBlack}, drawing, {0, 1, 0, 1}},
      // Nothing but the background: it pairs with the entry that stands out most against it
      // (black, 384 below grey, before white, 381 above); the palette pair is scanned as ever.
      {"blank grey", {kGrey, kWhite, 0x202020}, [](int, int) { return 0; }, {0, 3, 1, 3}},
      {"blank white", {kWhite, 0x202020, kGrey}, [](int, int) { return 0; }, {0, 3, 2, 3}},
  };
  for (const auto& c : cases) {
    TVxDIB card;
    MakePicture(card, c.palette.size() == 2 ? 1 : 4, c.palette, c.pixel);
    const ScanResult r = Scan(card);
    EXPECT_EQ(r.usedHigh, c.expected.usedHigh) << c.name;
    EXPECT_EQ(r.usedLow, c.expected.usedLow) << c.name;
    EXPECT_EQ(r.paletteHigh, c.expected.paletteHigh) << c.name;
    EXPECT_EQ(r.paletteLow, c.expected.paletteLow) << c.name;
  }
}

TEST(IndexScan, IndicesOutsideTheColourTableAreNeverChosen) {
  // A two-colour 8-bit card whose pixels hold indices up to 250, the background among them.
  for (const std::uint8_t background : {0, 250}) {
    TVxDIB card;
    LoadShortPaletteCard(card, {kWhite, kBlack}, [&](int x, int y) -> std::uint8_t {
      if (x == 0 && y == 0) return background;
      return x < 30 ? 250 : x < 50 ? 7 : 1;
    });
    ASSERT_EQ(card.ColorCount(), 2);
    const ScanResult r = Scan(card);
    for (const int index : {r.usedHigh, r.usedLow, r.paletteHigh, r.paletteLow})
      EXPECT_LT(index, 2) << int(background);
    EXPECT_NE(r.usedHigh, r.usedLow);
    EXPECT_NE(r.paletteHigh, r.paletteLow);
  }
}

// --- the stamp rule ---

TEST(Stamp, RedPaintsLowThenGreenPaintsHigh) {
  const struct {
    TColor source;
    std::int32_t expected;  // card index afterwards; 0 = unchanged
  } cases[] = {
      {ColorValue(255, 0, 0), 100},   {ColorValue(0, 255, 0), 200},
      {ColorValue(255, 255, 0), 200}, {ColorValue(255, 255, 255), 200},
      {ColorValue(255, 0, 255), 100}, {ColorValue(0, 255, 255), 200},
      {ColorValue(254, 0, 0), 0},     {ColorValue(0, 254, 0), 0},
      {ColorValue(254, 254, 254), 0}, {ColorValue(0, 0, 255), 0},
      {ColorValue(0, 0, 0), 0},
  };
  const int n = static_cast<int>(std::size(cases));
  TVxDIB card;
  MakePicture(card, 8, {kGrey}, [](int, int) { return 0; });
  const TArrayReader mask(74, 94, [&](int x, int y) { return y == 5 && x < n ? cases[x].source : 0; });
  StampMask(card, mask, 200, 100);
  for (int i = 0; i < n; ++i) EXPECT_EQ(card.GetPixels(i, 5), cases[i].expected) << std::hex << cases[i].source;
  for (int y = 0; y < 94; ++y)
    for (int x = 0; x < 74; ++x)
      if (y != 5 || x >= n) {
        ASSERT_EQ(card.GetPixels(x, y), 0) << x << "," << y;
      }
}

TEST(Stamp, MaskCoversOnlyWhereItReaches) {
  TVxDIB small, large;
  MakePicture(small, 8, {kGrey}, [](int, int) { return 0; });
  MakePicture(large, 8, {kGrey}, [](int, int) { return 0; });
  StampMask(small, TArrayReader(10, 20, [](int, int) { return kGreen; }), 9, 8);
  StampMask(large, TArrayReader(300, 300, [](int, int) { return kRed; }), 9, 8);
  for (int y = 0; y < 94; ++y)
    for (int x = 0; x < 74; ++x) {
      ASSERT_EQ(small.GetPixels(x, y), x < 10 && y < 20 ? 9 : 0) << x << "," << y;
      ASSERT_EQ(large.GetPixels(x, y), 8) << x << "," << y;
    }
}

// --- price digits ---

// A font whose every pixel tells its digit and position apart: in digit k's cell, pixel (s, r)
// is red, green or black by (s + 2r + k) mod 3.
TColor PatternFont(int x, int y) {
  const int k = x / 11, s = x % 11;
  switch ((s + 2 * y + k) % 3) {
    case 0: return kRed;
    case 1: return kGreen;
    default: return kBlack;
  }
}

TEST(PriceDigits, EveryCellSitsWhereExpected) {
  // Left edges of the cells, units first.
  constexpr int kCellLeft[5] = {51, 39, 27, 15, 3};
  const struct {
    std::int32_t price;
    std::vector<int> digits;  // units first
  } cases[] = {
      {0, {0}},
      {7, {7}},
      {100, {0, 0, 1}},
      {12345, {5, 4, 3, 2, 1}},
      {99999, {9, 9, 9, 9, 9}},
      {-1, {0}},
      {INT32_MIN, {0}},
      {100000, {9, 9, 9, 9, 9}},
      {INT32_MAX, {9, 9, 9, 9, 9}},
  };
  const TArrayReader font(110, 14, PatternFont);
  for (const auto& c : cases) {
    TVxDIB card;
    MakePicture(card, 8, {kGrey}, [](int, int) { return 0; });
    StampPriceDigits(card, font, 200, 100, c.price);
    std::map<std::pair<int, int>, std::int32_t> expected;
    for (std::size_t cell = 0; cell < c.digits.size(); ++cell)
      for (int r = 0; r < 14; ++r)
        for (int s = 0; s < 11; ++s) {
          const TColor color = PatternFont(c.digits[cell] * 11 + s, r);
          expected[{kCellLeft[cell] + s, 78 + r}] = color == kRed ? 100 : color == kGreen ? 200 : 0;
        }
    for (int y = 0; y < 94; ++y)
      for (int x = 0; x < 74; ++x) {
        const auto it = expected.find({x, y});
        ASSERT_EQ(card.GetPixels(x, y), it == expected.end() ? 0 : it->second)
            << "price " << c.price << " at " << x << "," << y;
      }
  }
}

TEST(PriceDigits, FontsWithoutADigitCellOrWithTooManyRowsAreRefused) {
  const struct {
    int width, height;
  } cases[] = {{9, 14}, {1, 14}, {110, 256}, {110, 1000}, {2560, 14}};  // 2560: cells of 256
  for (const auto& c : cases) {
    TVxDIB card;
    MakePicture(card, 8, {kGrey}, [](int, int) { return 0; });
    try {
      StampPriceDigits(card, TArrayReader(c.width, c.height, [](int, int) { return kRed; }), 2, 1, 5);
      FAIL() << c.width << "x" << c.height << " accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), "DrawPriceDigits: Invalid Font Image Size");
    }
    for (int y = 0; y < 94; ++y)
      for (int x = 0; x < 74; ++x) ASSERT_EQ(card.GetPixels(x, y), 0);
  }
}

TEST(PriceDigits, FontsBeyondTheCardEndInThePositionError) {
  // 16 rows reach row 93 exactly; a 17th row with a red pixel lies below the card.
  TVxDIB card;
  MakePicture(card, 8, {kGrey}, [](int, int) { return 0; });
  EXPECT_NO_THROW(StampPriceDigits(card, TArrayReader(110, 16, [](int, int) { return kRed; }), 2, 1, 0));
  EXPECT_EQ(card.GetPixels(51, 93), 1);
  const TArrayReader tall(110, 17, [](int, int y) { return y == 16 ? kGreen : kBlack; });
  EXPECT_THROW(StampPriceDigits(card, tall, 2, 1, 0), EVxDIBPixelPositionRange);

  // Cells of 12 pixels: the fifth cell starts at column -1, which is off the card instead of
  // wrapping round to the right edge. Four digits still fit.
  const TArrayReader wide(120, 14, [](int x, int) { return x % 12 == 0 ? kRed : kBlack; });
  EXPECT_NO_THROW(StampPriceDigits(card, wide, 2, 1, 9999));
  try {
    StampPriceDigits(card, wide, 2, 1, 10000);
    FAIL() << "no exception";
  } catch (const EVxDIBPixelPositionRange& e) {
    EXPECT_STREQ(e.what(), "TVxDIB.SetPixels: Pixel Position is Out of Range");
  }
  for (int y = 0; y < 94; ++y) EXPECT_EQ(card.GetPixels(73, y), 0);
}

// --- reading masks from files ---

TEST(MaskReader, EveryBmpFormReadsTheSameColours) {
  // A 4 x 2 mask: red, green, black, yellow / white, black, red, green.
  const TColor expected[2][4] = {{kRed, kGreen, kBlack, ColorValue(255, 255, 0)},
                                 {kWhite, kBlack, kRed, kGreen}};
  const int index[2][4] = {{1, 2, 0, 3}, {4, 0, 1, 2}};
  const test::Bytes palette = [] {
    test::Bytes p;
    for (const auto& q : {test::Quad(0, 0, 0), test::Quad(0, 0, 255), test::Quad(0, 255, 0),
                          test::Quad(0, 255, 255), test::Quad(255, 255, 255)})
      p.insert(p.end(), q.begin(), q.end());
    return p;
  }();
  // Rows as stored: bottom row first unless the height is negative.
  auto rows8 = [&](bool topDown) {
    test::Bytes out;
    for (int i = 0; i < 2; ++i) {
      const int r = topDown ? i : 1 - i;
      for (int x = 0; x < 4; ++x) out.push_back(static_cast<std::uint8_t>(index[r][x]));
    }
    return out;
  };
  auto rows4 = [&] {
    test::Bytes out;
    for (int r = 1; r >= 0; --r) {
      out.push_back(static_cast<std::uint8_t>(index[r][0] << 4 | index[r][1]));
      out.push_back(static_cast<std::uint8_t>(index[r][2] << 4 | index[r][3]));
      out.push_back(0);
      out.push_back(0);
    }
    return out;
  };
  auto rle8 = [&] {
    test::Bytes out;
    for (int r = 1; r >= 0; --r) {
      for (int x = 0; x < 4; ++x) {
        out.push_back(1);
        out.push_back(static_cast<std::uint8_t>(index[r][x]));
      }
      out.push_back(0);
      out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
  };
  auto rle4 = [&] {
    test::Bytes out;
    for (int r = 1; r >= 0; --r) {
      for (int x = 0; x < 4; x += 2) {
        out.push_back(2);
        out.push_back(static_cast<std::uint8_t>(index[r][x] << 4 | index[r][x + 1]));
      }
      out.push_back(0);
      out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    return out;
  };
  auto rowsTrue = [&](int bytesPerPixel, auto encode) {
    test::Bytes out;
    for (int r = 1; r >= 0; --r) {
      int n = 0;
      for (int x = 0; x < 4; ++x) {
        const TColor c = expected[r][x];
        const std::uint32_t v = encode((c & 0xFF), (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        for (int b = 0; b < bytesPerPixel; ++b, ++n) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
      }
      while (n % 4) out.push_back(0), ++n;
    }
    return out;
  };
  const auto bgr24 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return b | g << 8 | r << 16; };
  const auto rgb555 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
  };
  const auto rgb565 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
  };

  std::vector<std::pair<std::string, test::BmpSpec>> files;
  auto spec = [&](std::uint16_t bits, std::uint32_t compression, test::Bytes pixels) {
    test::BmpSpec s;
    s.width = 4;
    s.height = 2;
    s.bitCount = bits;
    s.compression = compression;
    s.pixels = std::move(pixels);
    s.sizeImage = static_cast<std::uint32_t>(s.pixels.size());
    if (bits <= 8) {
      s.clrUsed = 5;
      s.colors = palette;
    }
    return s;
  };
  files.push_back({"8bit", spec(8, BI_RGB, rows8(false))});
  auto topDown = spec(8, BI_RGB, rows8(true));
  topDown.height = -2;
  files.push_back({"8bit-top-down", topDown});
  files.push_back({"4bit", spec(4, BI_RGB, rows4())});
  files.push_back({"8bit-rle", spec(8, BI_RLE8, rle8())});
  files.push_back({"4bit-rle", spec(4, BI_RLE4, rle4())});
  files.push_back({"24bit", spec(24, BI_RGB, rowsTrue(3, bgr24))});
  files.push_back({"32bit", spec(32, BI_RGB, rowsTrue(4, bgr24))});
  files.push_back({"16bit", spec(16, BI_RGB, rowsTrue(2, rgb555))});
  auto fields = spec(16, BI_BITFIELDS, rowsTrue(2, rgb565));
  fields.masks = {0xF800, 0x07E0, 0x001F};
  files.push_back({"16bit-565", fields});

  const test::TempFolder folder("maskreader");
  for (const auto& [name, s] : files) {
    const std::string path = folder.File(name + ".bmp");
    WriteFile(path, test::BuildBmp(s));
    const TDIBPixelReader reader(path);
    ASSERT_EQ(reader.GetWidth(), 4) << name;
    ASSERT_EQ(reader.GetHeight(), 2) << name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(reader.GetPixelColor(x, y), expected[y][x]) << name << " " << x << "," << y;
    EXPECT_EQ(reader.GetPixelColor(4, 0), kBlack) << name;
    EXPECT_EQ(reader.GetPixelColor(0, -1), kBlack) << name;
  }
}

TEST(MaskReader, IndexPastThePaletteReadsBlack) {
  // Two valid entries, both white; the pixel of index 200 names no entry.
  test::BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bitCount = 8;
  s.clrUsed = 2;
  s.colors = test::Quad(255, 255, 255);
  const test::Bytes white = test::Quad(255, 255, 255);
  s.colors.insert(s.colors.end(), white.begin(), white.end());
  s.pixels = {1, 200, 0, 0};
  const test::TempFolder folder("maskpalette");
  WriteFile(folder.File("m.bmp"), test::BuildBmp(s));
  const TDIBPixelReader reader(folder.File("m.bmp"));
  EXPECT_EQ(reader.GetPixelColor(0, 0), kWhite);
  EXPECT_EQ(reader.GetPixelColor(1, 0), kBlack);
}

// --- the composer: accepting and drawing ---

class ComposerTest : public ::testing::Test {
protected:
  ComposerTest() : folder_("composer") {
    // A tag of green with a red rim over rows 70..93, a sold-out block of red, a pattern font.
    TVxDIB tag, so, font;
    MakePicture(tag, 24, {}, [](int x, int y) {
      if (y < 70) return static_cast<std::int32_t>(kBlack);
      return static_cast<std::int32_t>(x == 0 || y == 70 ? kRed : kGreen);
    });
    MakePicture(so, 24, {}, [](int x, int y) {
      return static_cast<std::int32_t>(x > 10 && x < 60 && y > 30 && y < 50 ? kRed : kBlack);
    });
    MakePicture(font, 24, {}, [](int x, int y) { return static_cast<std::int32_t>(PatternFont(x, y)); },
                110, 14);
    tag.SaveToFile(folder_.File("tag.bmp"));
    so.SaveToFile(folder_.File("so.bmp"));
    font.SaveToFile(folder_.File("font.bmp"));
    composer_.SetTagImagePath(folder_.File("tag.bmp"));
    composer_.SetSOImagePath(folder_.File("so.bmp"));
    composer_.SetFontImagePath(folder_.File("font.bmp"));
  }

  // A 16-colour card: background 0 (grey), a figure of entries 1 (light) and 2 (dark).
  static void MakeCard4(TVxDIB& card) {
    MakePicture(card, 4, {kGrey, 0xE0E0E0, 0x202020, 0x3060C0},
                [](int x, int y) { return x > 20 && x < 50 && y > 20 && y < 60 ? 1 + (x + y) % 2 : 0; });
  }
  void LoadCard4() {
    TVxDIB card;
    MakeCard4(card);
    ASSERT_TRUE(composer_.AcceptImage(card, "card4").Accepted);
  }

  // A run-length-encoded 74 x 94 card of background 0 with a band of entry 1 on rows 40..59.
  static test::Bytes RleCard(int bitCount) {
    test::BmpSpec s;
    s.width = 74;
    s.height = 94;
    s.bitCount = static_cast<std::uint16_t>(bitCount);
    s.compression = bitCount == 8 ? BI_RLE8 : BI_RLE4;
    s.clrUsed = 2;
    s.colors = test::Quad(0x60, 0x60, 0x60);
    const test::Bytes orange = test::Quad(0, 0x80, 0xFF);
    s.colors.insert(s.colors.end(), orange.begin(), orange.end());
    for (int row = 0; row < 94; ++row) {  // bottom row first
      const int y = 93 - row;
      const std::uint8_t value = y >= 40 && y < 60 ? (bitCount == 8 ? 1 : 0x11) : 0;
      s.pixels.insert(s.pixels.end(), {74, value, 0, 0});
    }
    s.pixels.insert(s.pixels.end(), {0, 1});
    s.sizeImage = static_cast<std::uint32_t>(s.pixels.size());
    return test::BuildBmp(s);
  }

  test::TempFolder folder_;
  TCardComposer composer_;
};

TEST_F(ComposerTest, AcceptPublishesThePairs) {
  // Picks made on an earlier card give way to the new card's used pair.
  LoadCard4();
  ASSERT_TRUE(composer_.PickIndex(true, 9));
  ASSERT_TRUE(composer_.PickIndex(false, 9));
  TVxDIB card;
  MakeCard4(card);
  std::vector<std::string> steps;
  const TAcceptResult r = composer_.AcceptImage(
      card, "card4", {[&](TVxDIB& loaded) { steps.push_back("shown " + PixelFormatText(loaded.GetPixelFormat())); }});
  ASSERT_TRUE(r.Accepted);
  EXPECT_EQ(r.LoadedFormat, vxPf4Bit);
  EXPECT_TRUE(r.AnyColorAvailable);
  EXPECT_EQ(steps, (std::vector<std::string>{"shown 非圧縮4bpp"}));
  EXPECT_EQ(composer_.SourceName(), "card4");
  EXPECT_EQ(composer_.CardColorCount(), 16);
  EXPECT_EQ(composer_.UsedIndexHigh(), 1);
  EXPECT_EQ(composer_.UsedIndexLow(), 2);
  EXPECT_EQ(composer_.PaletteIndexHigh(), 1);
  EXPECT_EQ(composer_.PaletteIndexLow(), 4);  // unused black entry
  EXPECT_EQ(composer_.PickedIndexHigh(), 1);
  EXPECT_EQ(composer_.PickedIndexLow(), 2);
  EXPECT_EQ(composer_.SwatchColors(),
            (std::array<TColor, 6>{0xE0E0E0, 0x202020, 0xE0E0E0, 0, 0xE0E0E0, 0x202020}));
}

TEST_F(ComposerTest, WrongSizeChangesNothing) {
  LoadCard4();
  const test::Bytes before = test::SaveBytes(composer_.ResultDIB());
  for (const auto& [w, h] : {std::pair{73, 94}, std::pair{74, 95}, std::pair{94, 74}}) {
    TVxDIB wrong;
    MakePicture(wrong, 8, {kWhite}, [](int, int) { return 3; }, w, h);
    bool shown = false;
    const TAcceptResult r = composer_.AcceptImage(wrong, "wrong", {[&](TVxDIB&) { shown = true; }});
    EXPECT_FALSE(r.Accepted);
    EXPECT_EQ(r.Message, "画像がカードサイズではありません");
    EXPECT_FALSE(shown);
    EXPECT_EQ(composer_.UsedIndexHigh(), 1);
    EXPECT_EQ(composer_.UsedIndexLow(), 2);
    EXPECT_EQ(composer_.SourceName(), "card4");
    EXPECT_EQ(test::SaveBytes(composer_.ResultDIB()), before);
  }
}

TEST_F(ComposerTest, TrueColorCardIsReducedBeforeTheScans) {
  TVxDIB card;
  MakePicture(card, 24, {}, [](int x, int y) {
    if (x > 20 && x < 50 && y > 20 && y < 60) return static_cast<std::int32_t>(x < 35 ? 0xF0F0F0 : 0x101060);
    return static_cast<std::int32_t>(0x80C080);
  });
  int bitsWhenShown = 0;
  const TAcceptResult r =
      composer_.AcceptImage(card, "card24", {[&](TVxDIB& loaded) { bitsWhenShown = loaded.GetBitCount(); }});
  ASSERT_TRUE(r.Accepted);
  EXPECT_EQ(bitsWhenShown, 24);
  EXPECT_EQ(r.LoadedFormat, vxPf24Bit);
  EXPECT_FALSE(r.AnyColorAvailable);
  EXPECT_EQ(composer_.OriginalDIB().GetPixelFormat(), vxPf8Bit);
  EXPECT_EQ(composer_.CardFormat(), vxPf8Bit);
  EXPECT_EQ(composer_.ResultDIB().GetBitCount(), 8);
  EXPECT_EQ(composer_.ResultDIB().GetColors(composer_.UsedIndexHigh()), 0xF0F0F0u);
  EXPECT_EQ(composer_.ResultDIB().GetColors(composer_.UsedIndexLow()), 0x101060u);
  EXPECT_EQ(composer_.PickedIndexHigh(), composer_.UsedIndexHigh());
  EXPECT_EQ(composer_.PickedIndexLow(), composer_.UsedIndexLow());
}

TEST_F(ComposerTest, RunLengthEncodedCardsAreStampedAndSavedEncoded) {
  const struct {
    int bitCount;
    TVxPixelFormat format, plain;
    std::uint32_t compression;
  } cases[] = {{8, vxPf8BitRLE, vxPf8Bit, BI_RLE8}, {4, vxPf4BitRLE, vxPf4Bit, BI_RLE4}};
  for (const auto& c : cases) {
    TVxDIB loaded;
    test::LoadBytes(loaded, RleCard(c.bitCount));
    const TAcceptResult r = composer_.AcceptImage(loaded, "rle");
    ASSERT_TRUE(r.Accepted) << c.bitCount;
    EXPECT_EQ(r.LoadedFormat, c.format);
    EXPECT_EQ(composer_.OriginalDIB().GetPixelFormat(), c.plain);
    // The band is entry 1 (orange) on a grey background: the background is the dark side.
    EXPECT_EQ(IndexPairText(composer_.UsedIndexHigh(), composer_.UsedIndexLow()), "ih:1 il:0");
    composer_.Draw(TTagKind::SoldOut, TColorMode::Used, 0);

    const std::string saved = folder_.File("rle" + std::to_string(c.bitCount) + ".bmp");
    composer_.SaveResult(saved);
    const test::Bytes bytes = test::ReadFile(saved);
    ASSERT_GT(bytes.size(), 34u);
    EXPECT_EQ(bytes[30], c.compression);  // biCompression
    TVxDIB back;
    back.LoadFromFile(saved);
    EXPECT_EQ(back.GetPixelFormat(), c.format);
    back.SetPixelFormat(c.plain);
    EXPECT_EQ(test::SaveBytes(back), test::SaveBytes(composer_.ResultDIB()));
    EXPECT_EQ(back.GetPixels(30, 40), 0);  // the sold-out block, painted low
  }
}

TEST_F(ComposerTest, ABrokenCardChangesNothing) {
  LoadCard4();
  const test::Bytes result = test::SaveBytes(composer_.ResultDIB());
  // An RLE stream that runs past the end of its row: it loads, but cannot be decoded.
  test::Bytes broken = RleCard(8);
  broken[broken.size() - 6] = 200;
  TVxDIB loaded;
  test::LoadBytes(loaded, broken);
  bool shown = false;
  EXPECT_THROW(composer_.AcceptImage(loaded, "broken", {[&](TVxDIB&) { shown = true; }}), EVxDIBError);
  EXPECT_TRUE(shown);
  EXPECT_EQ(composer_.SourceName(), "card4");
  EXPECT_EQ(composer_.UsedIndexHigh(), 1);
  EXPECT_EQ(composer_.CardFormat(), vxPf4Bit);
  EXPECT_EQ(test::SaveBytes(composer_.ResultDIB()), result);
  EXPECT_EQ(composer_.OriginalDIB().GetBitCount(), 4);
}

TEST_F(ComposerTest, EachCardsPairsDependOnThatCardAlone) {
  // A colourful card first, then a 1-bit card: nothing of the first card's indices remains.
  LoadCard4();
  ASSERT_TRUE(composer_.PickIndex(true, 3));
  TVxDIB mono;
  MakePicture(mono, 1, {0x401010, 0x0080FF}, [](int x, int) { return x > 30 ? 1 : 0; });
  ASSERT_TRUE(composer_.AcceptImage(mono, "mono").Accepted);
  TCardComposer fresh;
  ASSERT_TRUE(fresh.AcceptImage(mono, "mono").Accepted);
  for (const TColorMode mode : {TColorMode::Used, TColorMode::Palette, TColorMode::Picked}) {
    EXPECT_EQ(composer_.PairOf(mode), fresh.PairOf(mode));
    EXPECT_EQ(composer_.PairOf(mode), (TIndexPair{1, 0}));
  }
  // Picks outside the two-entry table are refused.
  EXPECT_FALSE(composer_.PickIndex(true, 2));
  EXPECT_FALSE(composer_.PickIndex(false, -1));
  EXPECT_TRUE(composer_.PickIndex(false, 1));
  EXPECT_EQ(composer_.PairOf(TColorMode::Picked), (TIndexPair{1, 1}));
}

TEST_F(ComposerTest, DrawStartsAfreshAndLeavesTheOriginal) {
  LoadCard4();
  const test::Bytes original = test::SaveBytes(composer_.OriginalDIB());

  composer_.Draw(TTagKind::Price, TColorMode::Used, 99999);
  const TIndexPair pair = composer_.Draw(TTagKind::Price, TColorMode::Used, 7);
  EXPECT_EQ(pair.High, 1);
  EXPECT_EQ(pair.Low, 2);
  EXPECT_EQ(test::SaveBytes(composer_.OriginalDIB()), original);

  // The same picture made by hand: the tag, then one 7 in the units cell.
  TVxDIB expected;
  test::LoadBytes(expected, original);
  StampMask(expected, TDIBPixelReader(composer_.TagImagePath()), 1, 2);
  StampPriceDigits(expected, TArrayReader(110, 14, PatternFont), 1, 2, 7);
  EXPECT_EQ(test::SaveBytes(composer_.ResultDIB()), test::SaveBytes(expected));
  // Columns 3..49 of the digit rows hold only the tag's colours: no trace of 99999.
  for (int y = 78; y < 92; ++y)
    for (int x = 3; x < 50; ++x) ASSERT_EQ(composer_.ResultDIB().GetPixels(x, y), 1);

  // Undo takes the stamps back from the result too: what is saved is what is shown.
  EXPECT_EQ(&composer_.Undo(), &composer_.ResultDIB());
  EXPECT_EQ(test::SaveBytes(composer_.ResultDIB()), original);
  EXPECT_FALSE(composer_.ResultTag());
}

TEST_F(ComposerTest, ColourModesAndSoldOut) {
  LoadCard4();
  ASSERT_TRUE(composer_.PickIndex(true, 3));
  ASSERT_TRUE(composer_.PickIndex(false, 0));
  composer_.SetFontImagePath(folder_.File("missing.bmp"));  // a sold-out tag never reads it
  const struct {
    TColorMode mode;
    std::uint8_t high, low;
  } cases[] = {{TColorMode::Used, 1, 2}, {TColorMode::Palette, 1, 4}, {TColorMode::Picked, 3, 0}};
  for (const auto& c : cases) {
    const TIndexPair pair = composer_.Draw(TTagKind::SoldOut, c.mode, 123);
    EXPECT_EQ(pair.High, c.high);
    EXPECT_EQ(pair.Low, c.low);
    EXPECT_EQ(IndexPairText(pair.High, pair.Low),
              "ih:" + std::to_string(c.high) + " il:" + std::to_string(c.low));
    for (int y = 0; y < 94; ++y)
      for (int x = 0; x < 74; ++x) {
        const bool stamped = x > 10 && x < 60 && y > 30 && y < 50;
        ASSERT_EQ(composer_.ResultDIB().GetPixels(x, y),
                  stamped ? c.low : composer_.OriginalDIB().GetPixels(x, y));
      }
  }
}

TEST_F(ComposerTest, AFailedDrawLeavesTheResultAsItWas) {
  LoadCard4();
  composer_.Draw(TTagKind::Price, TColorMode::Used, 5);
  const test::Bytes stamped = test::SaveBytes(composer_.ResultDIB());

  // A font taller than the card's digit rows reach, and one without a digit cell.
  TVxDIB tall, narrow;
  MakePicture(tall, 24, {}, [](int, int) { return static_cast<std::int32_t>(kRed); }, 110, 17);
  MakePicture(narrow, 24, {}, [](int, int) { return static_cast<std::int32_t>(kRed); }, 9, 14);
  tall.SaveToFile(folder_.File("tall.bmp"));
  narrow.SaveToFile(folder_.File("narrow.bmp"));
  const std::string tag = composer_.TagImagePath(), font = composer_.FontImagePath();
  const struct {
    std::string tag, font;
  } cases[] = {{tag, folder_.File("missing.bmp")},
               {folder_.File("missing.bmp"), font},
               {tag, folder_.File("tall.bmp")},
               {tag, folder_.File("narrow.bmp")}};
  for (const auto& c : cases) {
    composer_.SetTagImagePath(c.tag);
    composer_.SetFontImagePath(c.font);
    EXPECT_THROW(composer_.Draw(TTagKind::Price, TColorMode::Used, 5), Exception) << c.tag << " " << c.font;
    EXPECT_EQ(test::SaveBytes(composer_.ResultDIB()), stamped) << c.tag << " " << c.font;
  }
  // A pair outside the card's colour table is never painted: it cannot even be picked.
  composer_.SetTagImagePath(tag);
  composer_.SetFontImagePath(font);
  EXPECT_FALSE(composer_.PickIndex(true, 16));
  EXPECT_EQ(composer_.PairOf(TColorMode::Picked), (TIndexPair{1, 2}));
  EXPECT_EQ(test::SaveBytes(composer_.ResultDIB()), stamped);
}

TEST_F(ComposerTest, ABatchReadsEachFileOnceAndTheWindowReadsAfresh) {
  std::map<std::string, int> reads;
  const TImageReader counting = [&reads](const std::string& path) {
    ++reads[path];
    return ReadBmpImage(path);
  };
  const std::string tag = composer_.TagImagePath(), font = composer_.FontImagePath(),
                    so = composer_.SOImagePath();

  // Every Draw of its own reads the files again: the user may change them between two Draws.
  LoadCard4();
  composer_.SetImageReader(counting);
  composer_.Draw(TTagKind::Price, TColorMode::Used, 5);
  const test::Bytes price = test::SaveBytes(composer_.ResultDIB());
  composer_.Draw(TTagKind::SoldOut, TColorMode::Used, 0);
  const test::Bytes soldOut = test::SaveBytes(composer_.ResultDIB());
  composer_.Draw(TTagKind::Price, TColorMode::Used, 5);
  EXPECT_EQ(reads, (std::map<std::string, int>{{tag, 2}, {font, 2}, {so, 1}}));

  // Draws that share a set read each file once and stamp exactly as before, card after card.
  reads.clear();
  std::vector<std::string> requests;
  TTagImages kept(counting, [&requests](const std::string& path) { requests.push_back(path); });
  for (int i = 0; i < 3; ++i) {
    TCardComposer card;
    card.SetTagImagePath(tag);
    card.SetFontImagePath(font);
    card.SetSOImagePath(so);
    TVxDIB picture;
    MakeCard4(picture);
    ASSERT_TRUE(card.AcceptImage(picture, "card4").Accepted);
    card.Draw(TTagKind::Price, TColorMode::Used, 5, kept);
    EXPECT_EQ(test::SaveBytes(card.ResultDIB()), price) << i;
    card.Draw(TTagKind::SoldOut, TColorMode::Used, 0, kept);
    EXPECT_EQ(test::SaveBytes(card.ResultDIB()), soldOut) << i;
  }
  EXPECT_EQ(reads, (std::map<std::string, int>{{tag, 1}, {font, 1}, {so, 1}}));
  // Every request is told, the tag before the font, whether the file was read then or kept.
  ASSERT_EQ(requests.size(), 9u);
  EXPECT_EQ(std::vector<std::string>(requests.end() - 3, requests.end()),
            (std::vector<std::string>{tag, font, so}));
}

TEST_F(ComposerTest, AKeptFileThatCannotBeReadFailsEveryDrawAlike) {
  LoadCard4();
  composer_.Draw(TTagKind::Price, TColorMode::Used, 5);
  const test::Bytes stamped = test::SaveBytes(composer_.ResultDIB());
  TVxDIB narrow;
  MakePicture(narrow, 24, {}, [](int, int) { return static_cast<std::int32_t>(kRed); }, 9, 14);
  narrow.SaveToFile(folder_.File("narrow.bmp"));
  const std::string missing = folder_.File("missing.bmp");

  // A missing tag is an open error, a font without a digit cell an invalid graphic: each is
  // raised again, same class and text, by every Draw, and none of them paints anything.
  const struct {
    std::string tag, font, message;
  } cases[] = {
      {missing, composer_.FontImagePath(),
       "Cannot open file \"" + missing + "\". No such file or directory"},
      {composer_.TagImagePath(), folder_.File("narrow.bmp"), kInvalidFontText},
  };
  for (const auto& c : cases) {
    int reads = 0;
    TTagImages kept([&reads](const std::string& path) {
      ++reads;
      return ReadBmpImage(path);
    });
    composer_.SetTagImagePath(c.tag);
    composer_.SetFontImagePath(c.font);
    std::vector<std::string> raised;
    for (int i = 0; i < 2; ++i) {
      try {
        composer_.Draw(TTagKind::Price, TColorMode::Used, 5, kept);
        ADD_FAILURE() << "no exception for " << c.tag << " " << c.font;
      } catch (const Exception& e) {
        raised.push_back(std::string(typeid(e).name()) + ": " + e.what());
      }
      EXPECT_EQ(test::SaveBytes(composer_.ResultDIB()), stamped);
    }
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0], raised[1]);
    EXPECT_NE(raised[0].find(": " + c.message), std::string::npos) << raised[0];
    EXPECT_EQ(reads, c.tag == missing ? 1 : 2) << c.tag;  // a failed tag leaves the font unread
  }
}

TEST(PixelFormatText, NamesEveryStoredFormat) {
  const std::map<TVxPixelFormat, std::string> texts = {
      {vxPf1Bit, "非圧縮1bpp"},    {vxPf4Bit, "非圧縮4bpp"}, {vxPf4BitRLE, "RLE圧縮4bpp"},
      {vxPf8Bit, "非圧縮8bpp"},    {vxPf8BitRLE, "RLE圧縮8bpp"}, {vxPf24Bit, "非圧縮24bpp"},
      {vxPfHalftone, ""}};
  for (const auto& [format, text] : texts) EXPECT_EQ(PixelFormatText(format), text);
}

}  // namespace
}  // namespace korvel
