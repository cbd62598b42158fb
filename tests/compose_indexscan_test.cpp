// Colour index selection: the used and palette pairs a card gives.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "compose/IndexScan.h"
#include "tests/BmpBuilder.h"
#include "tests/ComposeFixtures.h"

namespace korvel {
namespace {

using test::kBlack;
using test::kGrey;
using test::kWhite;
using test::MakePicture;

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

}  // namespace
}  // namespace korvel
