// The card composer: accepting a card, drawing on it, and the texts it gives.
#include <gtest/gtest.h>

#include <map>
#include <typeinfo>
#include <vector>

#include "compose/CardComposer.h"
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
