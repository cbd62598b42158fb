// Stamping: the rule that paints a mask onto a card, the price digits, and masks and fonts
// read from files.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "compose/TagStamp.h"
#include "tests/BmpBuilder.h"
#include "tests/ComposeFixtures.h"

namespace korvel {
namespace {

using test::kBlack;
using test::kGreen;
using test::kGrey;
using test::kRed;
using test::kWhite;
using test::MakePicture;
using test::PatternFont;
using test::TArrayReader;

// The temporary stream writes the buffer in binary mode and is closed at the end of the statement,
// so the file is complete before the test reads it.
void WriteFile(const std::string& path, const test::Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// --- the stamp rule ---

TEST(Stamp, RedPaintsLowThenGreenPaintsHigh) {
  // Each case pairs a mask colour with the index its column should hold afterwards: a full 255
  // green paints high even when red is also full, a full red alone paints low, and 254 or blue
  // alone leaves the card as it was.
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
  // There are 11 cases, one per column on row 5.
  const int n = static_cast<int>(std::size(cases));
  TVxDIB card;
  // Every card pixel starts at index 0, so any other index afterwards was painted by the stamp.
  MakePicture(card, 8, {kGrey}, [](int, int) { return 0; });
  // The mask is card-sized; outside the case cells it returns 0, black, which must paint nothing.
  const TArrayReader mask(74, 94, [&](int x, int y) { return y == 5 && x < n ? cases[x].source : 0; });
  // 200 is the index green paints and 100 the index red paints, as the expected values show.
  StampMask(card, mask, 200, 100);
  for (int i = 0; i < n; ++i) EXPECT_EQ(card.GetPixels(i, 5), cases[i].expected) << std::hex << cases[i].source;
  // The rest of the card must still hold 0, which proves black mask pixels never paint.
  for (int y = 0; y < 94; ++y)
    for (int x = 0; x < 74; ++x)
      if (y != 5 || x >= n) {
        ASSERT_EQ(card.GetPixels(x, y), 0) << x << "," << y;
      }
}

// Only the overlap of mask and card is painted: a 10 x 20 mask touches its corner alone, and a 300
// x 300 mask fills the 74 x 94 card without throwing for its overhang.
TEST(Stamp, MaskCoversOnlyWhereItReaches) {
  TVxDIB small, large;
  MakePicture(small, 8, {kGrey}, [](int, int) { return 0; });
  MakePicture(large, 8, {kGrey}, [](int, int) { return 0; });
  // Green paints the first index, 9; red paints the second, 8.
  StampMask(small, TArrayReader(10, 20, [](int, int) { return kGreen; }), 9, 8);
  StampMask(large, TArrayReader(300, 300, [](int, int) { return kRed; }), 9, 8);
  for (int y = 0; y < 94; ++y)
    for (int x = 0; x < 74; ++x) {
      ASSERT_EQ(small.GetPixels(x, y), x < 10 && y < 20 ? 9 : 0) << x << "," << y;
      ASSERT_EQ(large.GetPixels(x, y), 8) << x << "," << y;
    }
}

// --- price digits ---

TEST(PriceDigits, EveryCellSitsWhereExpected) {
  // Left edges of the cells, units first.
  constexpr int kCellLeft[5] = {51, 39, 27, 15, 3};
  // Negative prices show a single 0, and prices above 99999 show five nines, for example 100000
  // and INT32_MAX.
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
  // A 110-pixel-wide font holds ten cells of 11 columns; digit k sits at columns 11k to 11k + 10.
  const TArrayReader font(110, 14, PatternFont);
  for (const auto& c : cases) {
    TVxDIB card;
    MakePicture(card, 8, {kGrey}, [](int, int) { return 0; });
    StampPriceDigits(card, font, 200, 100, c.price);
    // The map holds every pixel covered by a drawn cell; any pixel not in it must stay 0.
    std::map<std::pair<int, int>, std::int32_t> expected;
    for (std::size_t cell = 0; cell < c.digits.size(); ++cell)
      for (int r = 0; r < 14; ++r)
        for (int s = 0; s < 11; ++s) {
          // Column s of digit d's cell lies at font column 11d + s.
          const TColor color = PatternFont(c.digits[cell] * 11 + s, r);
          // Cells start on row 78, so 14 rows reach row 91; for 12345 the units digit 5 fills
          // columns 51 to 61.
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

// Fonts narrower than one 11-pixel cell, 256 or more rows high, or with 256-pixel cells are
// refused with EInvalidGraphic.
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
    // The refusal comes before any painting, so every pixel is still 0.
    for (int y = 0; y < 94; ++y)
      for (int x = 0; x < 74; ++x) ASSERT_EQ(card.GetPixels(x, y), 0);
  }
}

TEST(PriceDigits, FontsBeyondTheCardEndInThePositionError) {
  // 16 rows reach row 93 exactly; a 17th row with a red pixel lies below the card.
  TVxDIB card;
  MakePicture(card, 8, {kGrey}, [](int, int) { return 0; });
  EXPECT_NO_THROW(StampPriceDigits(card, TArrayReader(110, 16, [](int, int) { return kRed; }), 2, 1, 0));
  // With all-red rows, the units cell's bottom-left pixel on the last card row takes the low index
  // 1.
  EXPECT_EQ(card.GetPixels(51, 93), 1);
  const TArrayReader tall(110, 17, [](int, int y) { return y == 16 ? kGreen : kBlack; });
  // Row 16 of this font would land on row 94, one past the card, so the call throws the position
  // error instead of clipping.
  EXPECT_THROW(StampPriceDigits(card, tall, 2, 1, 0), EVxDIBPixelPositionRange);

  // Cells of 12 pixels: the fifth cell starts at column -1, which is off the card instead of
  // wrapping round to the right edge. Four digits still fit.
  const TArrayReader wide(120, 14, [](int x, int) { return x % 12 == 0 ? kRed : kBlack; });
  EXPECT_NO_THROW(StampPriceDigits(card, wide, 2, 1, 9999));
  try {
    // 10000 needs a fifth cell, and its negative column makes SetPixels throw.
    StampPriceDigits(card, wide, 2, 1, 10000);
    FAIL() << "no exception";
  } catch (const EVxDIBPixelPositionRange& e) {
    EXPECT_STREQ(e.what(), "TVxDIB.SetPixels: Pixel Position is Out of Range");
  }
  // The right edge is checked on every row; a wrapped column -1 would have landed there.
  for (int y = 0; y < 94; ++y) EXPECT_EQ(card.GetPixels(73, y), 0);
}

// --- reading masks from files ---

TEST(MaskReader, EveryBmpFormReadsTheSameColours) {
  // A 4 x 2 mask: red, green, black, yellow / white, black, red, green.
  const TColor expected[2][4] = {{kRed, kGreen, kBlack, ColorValue(255, 255, 0)},
                                 {kWhite, kBlack, kRed, kGreen}};
  // Palette entry of each mask pixel; the palette runs black, red, green, yellow, white, matching
  // expected.
  const int index[2][4] = {{1, 2, 0, 3}, {4, 0, 1, 2}};
  // Quads are stored blue, green, red, reserved, so entry 1 is red and entry 3 yellow.
  const test::Bytes palette = [] {
    test::Bytes p;
    for (const auto& q : {test::Quad(0, 0, 0), test::Quad(0, 0, 255), test::Quad(0, 255, 0),
                          test::Quad(0, 255, 255), test::Quad(255, 255, 255)})
      p.insert(p.end(), q.begin(), q.end());
    return p;
  }();
  // Rows as stored: bottom row first unless the height is negative.
  auto rows8 = [&](bool topDown) {
    // An 8-bit row of 4 pixels is already 4 bytes, so no padding is needed.
    test::Bytes out;
    for (int i = 0; i < 2; ++i) {
      const int r = topDown ? i : 1 - i;
      for (int x = 0; x < 4; ++x) out.push_back(static_cast<std::uint8_t>(index[r][x]));
    }
    return out;
  };
  // Two pixels share a byte, the left one in the high nibble; two zero bytes pad each row to 4
  // bytes.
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
  // Each pixel is a run of length 1; 0,0 ends a row and 0,1 ends the bitmap.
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
  // A run of 2 with both nibbles set encodes two pixels at once.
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
  // Splits each TColor into red from the low byte and blue from the third, encodes it, and writes
  // the value little-endian, padding rows to 4 bytes.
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
  // Blue lands in the low byte so the stored bytes read blue, green, red; for 32 bits the fourth
  // byte is 0.
  const auto bgr24 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return b | g << 8 | r << 16; };
  // Five bits per channel: 255 becomes 31, and the reader must give back 255 for the colours to
  // match.
  const auto rgb555 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
  };
  // Green keeps six bits here, matching the 0x07E0 mask set below.
  const auto rgb565 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
  };

  std::vector<std::pair<std::string, test::BmpSpec>> files;
  // sizeImage is the pixel byte count; only depths of 8 or less get the five-entry palette.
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
  // A negative height marks rows stored top row first.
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
    // The reader is built from the file just written, so each case goes through real file parsing.
    const TDIBPixelReader reader(path);
    ASSERT_EQ(reader.GetWidth(), 4) << name;
    ASSERT_EQ(reader.GetHeight(), 2) << name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(reader.GetPixelColor(x, y), expected[y][x]) << name << " " << x << "," << y;
    // Reads past the right edge or above the top return black instead of throwing.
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
  // Both table entries are white, so pixel 0, index 1, reads white.
  s.colors = test::Quad(255, 255, 255);
  const test::Bytes white = test::Quad(255, 255, 255);
  s.colors.insert(s.colors.end(), white.begin(), white.end());
  // Indices 1 and 200, then two zero bytes pad the row to 4 bytes.
  s.pixels = {1, 200, 0, 0};
  const test::TempFolder folder("maskpalette");
  WriteFile(folder.File("m.bmp"), test::BuildBmp(s));
  const TDIBPixelReader reader(folder.File("m.bmp"));
  EXPECT_EQ(reader.GetPixelColor(0, 0), kWhite);
  EXPECT_EQ(reader.GetPixelColor(1, 0), kBlack);
}

}  // namespace
}  // namespace korvel
