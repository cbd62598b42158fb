// Exact-match conversions to 1 bit and the two error-diffusion halftones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxHalftone.h"
#include "tests/ConvertFixture.h"
#include "tests/reference/ReferenceHalftone.h"

namespace korvel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using MonoRoutine = void (*)(const TDIBInfos&, TDIBInfos&, bool, TColor);
using HalftoneRoutine = void (*)(const TDIBInfos&, TDIBInfos&, bool);

// AbsHeight counts the rows of a top-down picture with negative height too, so both orientations
// compare row by row in storage order.
std::vector<Bytes> AllRows(const TDIBInfos& d) {
  std::vector<Bytes> rows;
  for (std::int64_t k = 0; k < AbsHeight(d.Header); ++k) rows.push_back(RowBytes(d, k));
  return rows;
}

// Every 1-bit result must carry black at index 0 and white at index 1 with both reserved bytes 0;
// OR-ing the reserved bytes checks both in one expectation.
void ExpectBlackWhitePalette(const TDIBInfos& d) {
  EXPECT_EQ(d.Header.biBitCount, 1);
  EXPECT_EQ(d.Header.biClrUsed, 2u);
  EXPECT_EQ(ColorValue(d.ColorTable[0]), 0x000000u);
  EXPECT_EQ(ColorValue(d.ColorTable[1]), 0xFFFFFFu);
  EXPECT_EQ(d.ColorTable[0].rgbReserved | d.ColorTable[1].rgbReserved, 0);
}

// --- Halftone palette ---

TEST(HalftonePalette, LevelsInPaletteOrderThenTheFiveExtraColours) {
  // The palette index is red level × 35 + green level × 5 + blue level, for 6 red, 7 green and 5
  // blue levels (210 colours), then five extras. For example, 122 = 3 × 35 + 3 × 5 + 2 gives (153,
  // 128, 128).
  EXPECT_EQ(kHalftonePalette.size(), 215u);
  EXPECT_EQ(kHalftonePalette[0], (THalftoneColor{0, 0, 0}));
  EXPECT_EQ(kHalftonePalette[1], (THalftoneColor{0, 0, 64}));   // blue varies fastest
  EXPECT_EQ(kHalftonePalette[5], (THalftoneColor{0, 43, 0}));   // then green
  EXPECT_EQ(kHalftonePalette[35], (THalftoneColor{51, 0, 0}));  // then red
  EXPECT_EQ(kHalftonePalette[122], (THalftoneColor{153, 128, 128}));
  EXPECT_EQ(kHalftonePalette[209], (THalftoneColor{255, 255, 255}));
  EXPECT_EQ(kHalftonePalette[210], (THalftoneColor{128, 0, 0}));
  EXPECT_EQ(kHalftonePalette[211], (THalftoneColor{128, 128, 0}));
  EXPECT_EQ(kHalftonePalette[212], (THalftoneColor{128, 0, 128}));
  EXPECT_EQ(kHalftonePalette[213], (THalftoneColor{192, 192, 192}));
  EXPECT_EQ(kHalftonePalette[214], (THalftoneColor{128, 128, 128}));
  EXPECT_EQ(kBlackWhitePalette[0], (THalftoneColor{0, 0, 0}));
  EXPECT_EQ(kBlackWhitePalette[1], (THalftoneColor{255, 255, 255}));
}

// --- Exact match to 1 bit ---

TEST(ToOneBit, TrueColourPixelsBecomeWhiteOnlyOnAnExactMatch) {
  // Mono (red 0x56, green 0x34, blue 0x12): the colour value's byte order matters.
  const TColor mono = 0x123456;
  // Each near colour except black and white differs from mono by one step in a single channel, so
  // only an exact compare can tell them apart.
  const TColor near[] = {0x123457, 0x123556, 0x133456, 0xFFFFFF, 0x000000};
  for (std::int32_t width : {1, 7, 8, 9, 17, 33}) {
    for (std::int32_t height : {2, -2}) {
      SCOPED_TRACE("width " + std::to_string(width) + " height " + std::to_string(height));
      OwnedInfos source, result;
      auto pixel = [&](std::int32_t x, std::int64_t k) {
        // Where (x + k) is a multiple of 3 the pixel is mono, elsewhere one of the near colours,
        // none of which equals mono; in row 0 of width 7, only x = 0, 3 and 6 become white.
        return (x + k) % 3 == 0 ? mono : near[(x + k) % 5];
      };
      MakePicture(source, width, height, 24, pixel);
      ConvertTrueColorTo1BitRGB(source.infos, result.infos, false, mono);
      ExpectBlackWhitePalette(result.infos);
      // The result keeps the sign of the source height, so a top-down source gives a top-down
      // result.
      EXPECT_EQ(result.infos.Header.biHeight, height);
      for (std::int64_t k = 0; k < 2; ++k) {
        for (std::int32_t x = 0; x < width; ++x)
          EXPECT_EQ(PixelAt(result.infos, k, x), pixel(x, k) == mono ? 1u : 0u) << x << "," << k;
        const Bytes row = RowBytes(result.infos, k);
        if (width % 8) {
          // Pixels are packed from the most significant bit, so for width 9 the mask 0xFF >> 1 =
          // 0x7F covers the seven bits after pixel 8 in byte 1, which must stay 0.
          EXPECT_EQ(row[width / 8] & (0xFF >> width % 8), 0) << "unused low bits";
        }
        // Bytes from (width + 7) / 8 to the end of the row are padding; for width 9 these are
        // bytes 2 and 3.
        for (std::size_t i = (width + 7) / 8; i < row.size(); ++i)
          EXPECT_EQ(row[i], 0) << "padding";
      }
    }
  }
}

TEST(ToOneBit, DefaultWhiteTurnsNearWhiteBlack) {
  OwnedInfos source, result;
  const TColor pixels[] = {0xFFFFFF, 0xFFFFFE, 0xFFFEFF, 0xFEFFFF};
  MakePicture(source, 4, 1, 24, [&](std::int32_t x, std::int64_t) { return pixels[x]; });
  ConvertTrueColorTo1BitRGB(source.infos, result.infos, false, kWhite);
  // Only the first pixel matches kWhite exactly; each of the others is one step off in one
  // channel, so the row is 0x80 followed by three zero padding bytes.
  EXPECT_EQ(RowBytes(result.infos, 0), (Bytes{0x80, 0, 0, 0}));
}

// Every index value of an indexed picture goes through its colour-table entry, also entries at
// and beyond biClrUsed; equal colours at several indices all match.
TEST(ToOneBit, IndexedPixelsMatchThroughTheirColourTableEntries) {
  struct Case {
    const char* name;
    MonoRoutine routine;
    int bits;
  };
  const Case cases[] = {{"Convert8BitTo1BitRGB", Convert8BitTo1BitRGB, 8},
                        {"Convert4BitRGBTo1BitRGB", Convert4BitRGBTo1BitRGB, 4}};
  const TColor mono = 0x00C0A0;
  for (const Case& c : cases) {
    // 256 index values for 8 bits, 16 for 4 bits.
    const std::uint32_t indices = 1u << c.bits;
    for (std::int32_t width : {1, 3, 8, 15, 16, 17, 40, 256}) {
      SCOPED_TRACE(std::string(c.name) + " width " + std::to_string(width));
      OwnedInfos source, result;
      MakePicture(
          source, width, -3, c.bits,
          [&](std::int32_t x, std::int64_t k) {
            // Index (x + 5k) mod the index count makes each value appear once the rows are wide
            // enough; with width 256 and 8 bits, row 0 holds all 256.
            return static_cast<std::uint32_t>(x + 5 * k) % indices;
          },
          3);
      for (int i : {2, 9, 14, 200})                             // 9 and 14 lie beyond biClrUsed
        source.infos.ColorTable[i] = {0x00, 0xC0, 0xA0, 0x55};  // reserved byte is not colour
      // Entry 3 is off by one in red, so index 3 must stay black.
      source.infos.ColorTable[3] = {0x00, 0xC0, 0xA1, 0};
      c.routine(source.infos, result.infos, false, mono);
      ExpectBlackWhitePalette(result.infos);
      // The result table keeps the source's entry past its two written entries.
      EXPECT_EQ(result.infos.ColorTable[5].rgbRed, source.infos.ColorTable[5].rgbRed);
      for (std::int64_t k = 0; k < 3; ++k) {
        for (std::int32_t x = 0; x < width; ++x) {
          const std::uint32_t index = PixelAt(source.infos, k, x);
          // The reserved byte 0x55 of the matching entries differs from entry 3's 0, yet only
          // those four indices give white, so the reserved byte takes no part in the match.
          const bool match = index == 2 || index == 9 || index == 14 || index == 200;
          ASSERT_EQ(PixelAt(result.infos, k, x), match ? 1u : 0u) << x << "," << k;
        }
        const Bytes row = RowBytes(result.infos, k);
        if (width % 8) {
          EXPECT_EQ(row[width / 8] & (0xFF >> width % 8), 0);
        }
      }
    }
  }
}

// --- Failures shared by every routine of this file ---

struct AnyRoutine {
  const char* name;
  std::function<void(const TDIBInfos&, TDIBInfos&, bool)> run;
};

std::vector<AnyRoutine> AllRoutines() {
  return {
      {"ConvertTrueColorTo1BitRGB",
       [](auto& s, auto& r, bool f) { ConvertTrueColorTo1BitRGB(s, r, f, kWhite); }},
      {"Convert8BitTo1BitRGB",
       [](auto& s, auto& r, bool f) { Convert8BitTo1BitRGB(s, r, f, kWhite); }},
      {"Convert4BitRGBTo1BitRGB",
       [](auto& s, auto& r, bool f) { Convert4BitRGBTo1BitRGB(s, r, f, kWhite); }},
      {"ConvertToHalfTone", ConvertToHalfTone},
      {"ConvertToHalfToneBW", ConvertToHalfToneBW},
  };
}

TEST(ToOneBit, WrongSourceIsRefusedWithTheRoutinesMessage) {
  struct Case {
    MonoRoutine routine;
    int bits;
    std::uint32_t compression;
    const char* message;
  };
  // The 4-bit routine reports a compressed source with its bit-count message, while the 8-bit one
  // names both causes.
  const Case cases[] = {
      {ConvertTrueColorTo1BitRGB, 8, 0, "ConvertTrueColorTo1BitRGB: Invalid Bitcount"},
      {ConvertTrueColorTo1BitRGB, 1, 0, "ConvertTrueColorTo1BitRGB: Invalid Bitcount"},
      {Convert8BitTo1BitRGB, 4, 0, "Convert8BitTo1BitRGB: Invalid Bitcount or Compression"},
      {Convert8BitTo1BitRGB, 24, 0, "Convert8BitTo1BitRGB: Invalid Bitcount or Compression"},
      {Convert8BitTo1BitRGB, 8, 1, "Convert8BitTo1BitRGB: Invalid Bitcount or Compression"},
      {Convert4BitRGBTo1BitRGB, 8, 0, "Convert4BitRGBTo1BitRGB: Invalid Bitcount"},
      {Convert4BitRGBTo1BitRGB, 1, 0, "Convert4BitRGBTo1BitRGB: Invalid Bitcount"},
      {Convert4BitRGBTo1BitRGB, 4, 2, "Convert4BitRGBTo1BitRGB: Invalid Bitcount"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + std::string(" from ") + std::to_string(c.bits));
    OwnedInfos source, result;
    MakePicture(source, 5, 2, c.bits, [](std::int32_t, std::int64_t) { return 0u; });
    source.infos.Header.biCompression = c.compression;
    // Resetting the allocation count right before the call and finding it still 0 shows the source
    // is refused before any allocation, so the result's Bits stays null.
    AllocationSeam::Reset();
    try {
      c.routine(source.infos, result.infos, false, kWhite);
      ADD_FAILURE() << "no error";
    } catch (const EVxDIBBadDIBType& error) {
      EXPECT_EQ(error.Message(), c.message);
    }
    EXPECT_EQ(AllocationSeam::Count(), 0);
    EXPECT_EQ(result.infos.Bits, nullptr);
  }
}

TEST(HalfTone, CompressedOrOddBitCountSourceIsRefusedWithTheRoutinesMessage) {
  struct Case {
    HalftoneRoutine routine;
    int bits;
    std::uint32_t compression;
    const char* text;
  };
  const Case cases[] = {
      {ConvertToHalfTone, 8, 1, "ConvertToHalfTone: Invalid DIB Format"},
      {ConvertToHalfTone, 24, 3, "ConvertToHalfTone: Invalid DIB Format"},
      {ConvertToHalfTone, 16, 0, "ConvertToHalfTone: Invalid Bit Count"},
      {ConvertToHalfToneBW, 4, 2, "ConvertToHalfToneBW: Invalid DIB Format"},
      {ConvertToHalfToneBW, 32, 0, "ConvertToHalfToneBW: Invalid Bit Count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OwnedInfos source, result;
    // The buffer is built for 8 bits and the header then claims 16 or 32, so the refusal must come
    // from the header before the pixels are read.
    MakePicture(source, 3, 2, c.bits == 16 || c.bits == 32 ? 8 : c.bits,
                [](std::int32_t, std::int64_t) { return 0u; });
    source.infos.Header.biBitCount = static_cast<std::uint16_t>(c.bits);
    source.infos.Header.biCompression = c.compression;
    AllocationSeam::Reset();
    try {
      c.routine(source.infos, result.infos, false);
      ADD_FAILURE() << "no error";
    } catch (const EVxDIBBadDIBType& error) {
      EXPECT_EQ(error.Message(), c.text);
    }
    EXPECT_EQ(AllocationSeam::Count(), 0);
    EXPECT_EQ(result.infos.Bits, nullptr);
  }
}

// Each allocation in turn fails (the result pixels, then the halftones' error rows): the error
// passes on, nothing stays allocated, and source and result are as they were.
TEST(ToOneBit, FailedAllocationLeavesNothingBehind) {
  for (const AnyRoutine& r : AllRoutines()) {
    // The indexed routines accept only their own depth, so the depth follows the routine name; the
    // true-colour routine and both halftones get 24 bits.
    const int bits = r.name == std::string("Convert8BitTo1BitRGB")      ? 8
                     : r.name == std::string("Convert4BitRGBTo1BitRGB") ? 4
                                                                        : 24;
    // Each routine runs with both values of the third argument.
    for (bool useFMO : {false, true}) {
      OwnedInfos source;
      MakePicture(source, 13, 4, bits, [](std::int32_t x, std::int64_t) { return x * 0x10203u; });
      ExpectEachFailedAllocationLeavesNothing(r.name, source, useFMO, FailureKinds::HeapOrMapping,
                                              r.run);
    }
  }
}

TEST(ToOneBit, SourceBufferShorterThanItsRowsIsNeverRead) {
  for (const AnyRoutine& r : AllRoutines()) {
    SCOPED_TRACE(r.name);
    const int bits = r.name == std::string("Convert8BitTo1BitRGB")      ? 8
                     : r.name == std::string("Convert4BitRGBTo1BitRGB") ? 4
                                                                        : 24;
    OwnedInfos source, result;
    MakePicture(source, 6, 3, bits, [](std::int32_t, std::int64_t) { return 0u; });
    // One byte short of what the rows need: the routine must throw before reading past the buffer
    // and allocate no result.
    source.infos.BitsSize -= 1;
    EXPECT_THROW(r.run(source.infos, result.infos, false), Exception);
    EXPECT_EQ(result.infos.Bits, nullptr);
  }
}

// --- Error diffusion ---

// Storage row k, pixel x of the golden fixture.
TColor FixtureColor(std::int32_t x, std::int64_t k) {
  // The three channels are different linear functions of x and k, cut to 8 bits; blue is x × 29 ×
  // k + 200, so row 0 is blue 200 throughout, and at x = 1, k = 1 the colour is (128, 170, 229).
  return ColorValue(static_cast<std::uint8_t>(x * 37 + k * 91),
                    static_cast<std::uint8_t>(x * 53 + k * 17 + 100),
                    static_cast<std::uint8_t>(x * 29 * k + 200));
}

struct Golden {
  const char* what;
  HalftoneRoutine routine;
  std::int32_t width;
  std::int32_t height;
  std::function<std::uint32_t(std::int32_t, std::int64_t)> pixel;
  // Rows are padded to 4 bytes: 7 colour pixels take 8 bytes, 7 or 8 black-and-white pixels take
  // 4, and 12 take 4.
  std::vector<Bytes> rows;  // result rows in storage order, padding included
};

// Exact bytes: serpentine order, the 12/12/5 weights over 32 truncated towards zero, the level
// thresholds and the palette order all show in them.
TEST(HalfTone, GoldenOutputs) {
  // Grey has 128 in every channel; in the colour halftone, 87 = 2 × 35 + 3 × 5 + 2 and 122 = 3 ×
  // 35 + 3 × 5 + 2 differ only in red, 102 against 153.
  auto grey = [](std::int32_t, std::int64_t) { return 0x808080u; };
  const Golden goldens[] = {
      {"colour, 7 x 4",
       ConvertToHalfTone,
       7,
       4,
       FixtureColor,
       {{13, 58, 63, 73, 113, 158, 163, 0},
        {88, 129, 130, 141, 186, 16, 57, 0},
        {123, 160, 31, 42, 48, 89, 131, 0},
        {58, 60, 72, 113, 120, 162, 203, 0}}},
      // Red level 128 does not exist: grey (128, 128, 128) alternates red 153 and 102.
      {"colour, grey",
       ConvertToHalfTone,
       8,
       2,
       grey,
       {{122, 87, 122, 87, 122, 87, 122, 87}, {87, 122, 87, 122, 87, 122, 87, 122}}},
      {"black and white, 7 x 4",
       ConvertToHalfToneBW,
       7,
       4,
       FixtureColor,
       {{86, 0, 0, 0}, {104, 0, 0, 0}, {134, 0, 0, 0}, {90, 0, 0, 0}}},
      // 384 is the white threshold: grey starts white.
      {"black and white, grey",
       ConvertToHalfToneBW,
       8,
       2,
       grey,
       {{0xAA, 0, 0, 0}, {0x55, 0, 0, 0}}},
      // A saturated colour keeps a large error in red.
      {"black and white, saturated",
       ConvertToHalfToneBW,
       12,
       3,
       [](std::int32_t, std::int64_t) { return ColorValue(200, 30, 40); },
       {{36, 144, 0, 0}, {146, 64, 0, 0}, {73, 32, 0, 0}}},
  };
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.what);
    OwnedInfos source, result;
    MakePicture(source, g.width, g.height, 24, g.pixel);
    // 0xAA and 0x55 show the black-and-white result alternating from white in row 0 and from black
    // in row 1, since grey's sum 3 × 128 = 384 reaches the threshold.
    g.routine(source.infos, result.infos, false);
    EXPECT_EQ(AllRows(result.infos), g.rows);
    // The plain model gives them too, so that it cannot drift along with the library.
    reference::Outcome model = g.routine == ConvertToHalfTone
                                   ? reference::HalftoneColour(source.infos)
                                   : reference::HalftoneBlackWhite(source.infos);
    // The model's header and bytes are wrapped in a TDIBInfos so AllRows reads them as it reads
    // the library's result; Bits points into model.bits, which lives until the end of the loop
    // body.
    TDIBInfos modelResult{};
    modelResult.Header = model.header;
    modelResult.Bits = model.bits.data();
    EXPECT_EQ(AllRows(modelResult), g.rows) << "plain model";
  }
}

// A top-down picture is diffused in storage order just the same and stays top-down.
TEST(HalfTone, TopDownSourceIsDiffusedInStorageOrder) {
  OwnedInfos bottomUp, topDown, a, b;
  MakePicture(bottomUp, 7, 4, 24, FixtureColor);
  // FixtureColor is indexed by storage row, so both sources hold the same bytes and only the
  // height sign differs; equal results show orientation does not change the diffusion order.
  MakePicture(topDown, 7, -4, 24, FixtureColor);
  ConvertToHalfTone(bottomUp.infos, a.infos, false);
  ConvertToHalfTone(topDown.infos, b.infos, false);
  EXPECT_EQ(b.infos.Header.biHeight, -4);
  EXPECT_EQ(AllRows(a.infos), AllRows(b.infos));
}

TEST(HalfTone, ResultRecordCarriesTheHalftonePalette) {
  OwnedInfos source, result;
  MakePicture(source, 5, 3, 24, FixtureColor);
  // Entry 220 lies past the 215 halftone colours; the result keeps it, and {1, 2, 3, 0} is blue 1,
  // green 2, red 3, hence ColorValue(3, 2, 1).
  source.infos.ColorTable[220] = {1, 2, 3, 0};
  ConvertToHalfTone(source.infos, result.infos, false);
  const BITMAPINFOHEADER& h = result.infos.Header;
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biClrUsed, 215u);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biXPelsPerMeter, 2835);
  EXPECT_EQ(h.biClrImportant, 7u);
  // Five 8-bit pixels pad to 8 bytes per row, times 3 rows; the black-and-white result below has
  // one byte padded to 4 per row, so 12.
  EXPECT_EQ(result.infos.BitsSize, 8 * 3);
  for (int i = 0; i < 215; ++i) {
    const RGBQUAD& q = result.infos.ColorTable[i];
    ASSERT_EQ((THalftoneColor{q.rgbRed, q.rgbGreen, q.rgbBlue}), kHalftonePalette[i]) << i;
    ASSERT_EQ(q.rgbReserved, 0) << i;
  }
  EXPECT_EQ(ColorValue(result.infos.ColorTable[220]), ColorValue(3, 2, 1));

  OwnedInfos bw;
  ConvertToHalfToneBW(source.infos, bw.infos, false);
  ExpectBlackWhitePalette(bw.infos);
  EXPECT_EQ(bw.infos.BitsSize, 4 * 3);
}

TEST(HalfTone, PaletteColourEverywhereGivesItsIndexWithoutNoise) {
  OwnedInfos source, result;
  // (51, 43, 64) is level 1 of each channel, index 35 + 5 + 1 = 41; an exact palette colour leaves
  // no error to spread, so every pixel stays 41.
  MakePicture(source, 9, 5, 24, [](std::int32_t, std::int64_t) { return ColorValue(51, 43, 64); });
  ConvertToHalfTone(source.infos, result.infos, false);
  for (std::int64_t k = 0; k < 5; ++k)
    for (std::int32_t x = 0; x < 9; ++x) ASSERT_EQ(PixelAt(result.infos, k, x), 41u);
}

// Indexed sources are diffused through their colour-table entries (every index value, entries
// beyond biClrUsed included): the result equals that of the same picture in 24 bits.
TEST(HalfTone, IndexedSourcesDiffuseTheirColourTableColours) {
  // The fixed seed makes the random colour tables, and with them the expected results, the same on
  // every run.
  std::mt19937 random(7);
  for (int bits : {1, 4, 8}) {
    for (HalftoneRoutine routine : {ConvertToHalfTone, ConvertToHalfToneBW}) {
      SCOPED_TRACE("bits " + std::to_string(bits));
      OwnedInfos indexed, trueColour, a, b;
      const std::uint32_t indices = 1u << bits;
      MakePicture(
          indexed, 37, 6, bits,
          [&](std::int32_t x, std::int64_t k) {
            return static_cast<std::uint32_t>(x * 11 + k * 3) % indices;
          },
          2);
      // All 256 entries get colours even for 1 and 4 bits, so a routine that read past the used
      // entries or past the index range would still see real colours.
      for (int i = 0; i < 256; ++i)
        indexed.infos.ColorTable[i] = {static_cast<std::uint8_t>(random()),
                                       static_cast<std::uint8_t>(random()),
                                       static_cast<std::uint8_t>(random()), 0};
      // Each 24-bit pixel is the colour-table entry its indexed pixel refers to, so both sources
      // show the same colours and must give the same bytes.
      MakePicture(trueColour, 37, 6, 24, [&](std::int32_t x, std::int64_t k) {
        return ColorValue(indexed.infos.ColorTable[PixelAt(indexed.infos, k, x)]);
      });
      routine(indexed.infos, a.infos, false);
      routine(trueColour.infos, b.infos, false);
      EXPECT_EQ(AllRows(a.infos), AllRows(b.infos));
    }
  }
}

// Noise, saturated colours and long rows: the diffusion writes only the 210 level colours, and
// the black-and-white result leaves row padding 0.
TEST(HalfTone, DiffusionStaysWithinItsPaletteOnHardPictures) {
  std::mt19937 random(11);
  const TColor corners[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00,
                            0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};
  OwnedInfos source, colour, bw;
  MakePicture(source, 301, 40, 24, [&](std::int32_t x, std::int64_t k) {
    // The first 20 rows are noise; the rest are 50-pixel bands of the eight corner colours,
    // shifted one colour per row.
    return k < 20 ? static_cast<TColor>(random() & 0xFFFFFF) : corners[(x / 50 + k) % 8];
  });
  ConvertToHalfTone(source.infos, colour.infos, false);
  ConvertToHalfToneBW(source.infos, bw.infos, false);
  for (std::int64_t k = 0; k < 40; ++k) {
    // Indices 210 to 214 are the five extra colours, which the diffusion must never write.
    for (std::int32_t x = 0; x < 301; ++x) ASSERT_LT(PixelAt(colour.infos, k, x), 210u);
    const Bytes row = RowBytes(bw.infos, k);
    // 301 % 8 = 5 pixels use the top bits of byte 37, so 0xFF >> 5 = 0x07 covers its three unused
    // bits; bytes 38 and 39 are padding.
    EXPECT_EQ(row[301 / 8] & (0xFF >> 301 % 8), 0);
    for (std::size_t i = 301 / 8 + 1; i < row.size(); ++i) EXPECT_EQ(row[i], 0);
  }
}

// --- The plain models ---

// Random pictures of every depth, both orientations and many widths, with noise, saturated
// colours and colour tables that repeat colours: each conversion gives the plain model's bytes.
TEST(HalfTone, EveryConversionMatchesThePlainModel) {
  std::mt19937 random(2024);
  const TColor saturated[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00};
  auto colour = [&] {
    // About one colour in four is a saturated corner, which keeps the largest errors; the rest are
    // random.
    return random() % 4 == 0 ? saturated[random() % 6] : static_cast<TColor>(random() & 0xFFFFFF);
  };
  for (int bits : {1, 4, 8, 24}) {
    for (std::int32_t width : {1, 2, 7, 8, 9, 16, 33, 301}) {
      // Height -4 gives a top-down source, and height 1 a single row with nothing to diffuse into
      // below.
      for (std::int32_t height : {1, 3, -4, 9}) {
        SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(width) + " x " +
                     std::to_string(height));
        OwnedInfos source;
        MakePicture(source, width, height, bits, [&](std::int32_t, std::int64_t) {
          return bits == 24 ? colour() : static_cast<std::uint32_t>(random() % (1u << bits));
        });
        TColor few[5];
        for (TColor& c : few) c = colour();
        for (int i = 0; i < 256; ++i) {
          // The table draws from only five colours, so many indices share a colour and must all
          // behave alike.
          const TColor c = few[random() % 5];
          source.infos.ColorTable[i] = {static_cast<std::uint8_t>(c >> 16),
                                        static_cast<std::uint8_t>(c >> 8),
                                        static_cast<std::uint8_t>(c), 0};
        }
        const TDIBInfos& s = source.infos;
        const std::uint32_t first = PixelAt(s, 0, 0);
        // The mono colour is that of the first pixel, so at least one pixel of every picture must
        // turn white.
        const TColor mono = bits == 24 ? first : ColorValue(s.ColorTable[first]);
        struct Case {
          const char* name;
          reference::Outcome expected;
          reference::Conversion convert;
        };
        std::vector<Case> cases = {
            {"ConvertToHalfTone", reference::HalftoneColour(s),
             [&](TDIBInfos& r, const TProgressStep&) { ConvertToHalfTone(s, r, false); }},
            {"ConvertToHalfToneBW", reference::HalftoneBlackWhite(s),
             [&](TDIBInfos& r, const TProgressStep&) { ConvertToHalfToneBW(s, r, false); }},
        };
        // There is no one-bit routine for 1-bit sources, so those pictures check only the two
        // halftones.
        const MonoRoutine toOneBit = bits == 24  ? ConvertTrueColorTo1BitRGB
                                     : bits == 8 ? Convert8BitTo1BitRGB
                                     : bits == 4 ? Convert4BitRGBTo1BitRGB
                                                 : nullptr;
        if (toOneBit)
          cases.push_back({"to 1 bit", reference::ToOneBit(s, mono),
                           [&](TDIBInfos& r, const TProgressStep&) { toOneBit(s, r, false, mono); }});
        // Difference gives an empty string when the routine's result matches the model's expected
        // outcome, and a description otherwise, shown with the case name.
        for (const Case& c : cases)
          EXPECT_EQ(reference::Difference(c.expected, reference::Capture(c.convert, false)), "")
              << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace korvel::test
