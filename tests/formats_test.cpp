// PNG and GIF files to and from TVxDIB: what each kind of file becomes, the PNG writer's round
// trips, and the refusal of hostile and cut-off files.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>

#include "VxDIB/VxLibrary.h"
#include "formats/Picture.h"
#include "formats/PictureCodecs.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "tests/BmpBuilder.h"
#include "tests/ComposeFixtures.h"
#include "tests/PictureBuilders.h"

namespace korvel {
namespace {

using test::BuildGif;
using test::BuildPng;
using test::GifFrame;
using test::GifSpec;
using test::PictureBytes;
using test::PngChunk;
using test::PngSpec;
using test::Triples;
using test::TripleColor;

// Wraps the bytes in a memory stream and hands them to the stream form of LoadPicture. The name is
// only used in error texts, so a test passing "bad" expects messages that begin `Cannot read PNG
// file "bad": `.
TPictureFormat LoadBytes(TVxDIB& dib, const PictureBytes& file, const std::string& name = "test") {
  TMemoryStream stream(file);
  return LoadPicture(dib, stream, name);
}

// The message of the E that action raises; a different exception fails the test on its own.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
  // Only exceptions of type E are caught here. Any other exception leaves this helper and the
  // test, and gtest reports it as a failure with no further help from this code.
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  // This sentinel never equals a real expected message, so a load that raises nothing fails the
  // caller's EXPECT_EQ and shows this text.
  return "(nothing raised)";
}

// Index of pixel (x, y) in the fixtures: every neighbour differs, every entry of a small table
// is used.
int Pattern(int x, int y, int colors) { return (x * 3 + y * 5) % colors; }

// Samples are pushed row by row, with x running fastest, so sample y * width + x is pixel (x, y).
// Every value lies in [0, colors). For example, width 3 and colors 2 give the row 0, 1, 0, since
// 0, 3 and 6 mod 2 are 0, 1 and 0.
std::vector<std::uint16_t> IndexSamples(int width, int height, int colors) {
  std::vector<std::uint16_t> samples;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) samples.push_back(static_cast<std::uint16_t>(Pattern(x, y, colors)));
  return samples;
}

// This narrows the samples to single bytes for GIF frames. Every caller passes at most 256
// colours, so each index fits in a byte.
std::vector<std::uint8_t> IndexBytes(int width, int height, int colors) {
  const std::vector<std::uint16_t> samples = IndexSamples(width, height, colors);
  return std::vector<std::uint8_t>(samples.begin(), samples.end());
}

// ASSERT_EQ inside a void helper returns from the helper only. The first wrong pixel stops this
// pixel check, and the calling test goes on to its next case.
void ExpectIndices(const TVxDIB& dib, int colors, const std::string& label) {
  for (int y = 0; y < dib.GetHeight(); ++y)
    for (int x = 0; x < dib.GetWidth(); ++x)
      ASSERT_EQ(dib.GetPixels(x, y), Pattern(x, y, colors)) << label << " at " << x << ", " << y;
}

// A PNG bit depth with no matching DIB format is widened: 2-bit files become 4-bit DIBs.
// StoredBitCount still reports the file's own depth. The colour count follows the PLTE length, so
// the 5-entry case has 5 colours, not 16.
TEST(PngRead, IndexedKeepsItsPaletteInOrderAndEveryIndex) {
  struct Case {
    const char* label;
    std::uint8_t depth;
    int entries;
    bool interlaced;
    int width, height;
    int bitCount;  // of the DIB
  } cases[] = {
      {"1-bit", 1, 2, false, 11, 3, 1},
      {"2-bit into 4-bit pixels", 2, 4, false, 7, 3, 4},
      {"4-bit", 4, 16, false, 5, 3, 4},
      {"4-bit, short palette", 4, 5, false, 5, 3, 4},
      {"8-bit", 8, 256, false, 9, 4, 8},
      {"8-bit, interlaced, with transparency", 8, 3, true, 9, 10, 8},
  };
  for (const Case& c : cases) {
    PngSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.depth = c.depth;
    spec.interlaced = c.interlaced;
    spec.palette = Triples(c.entries);
    spec.samples = IndexSamples(c.width, c.height, c.entries);
    // Only the interlaced case carries tRNS alphas. The checks below still expect the plain
    // palette triples, so the alpha values leave the colours unchanged.
    if (c.interlaced) spec.extraChunks = {PngChunk("tRNS", {0, 128, 255})};
    TVxDIB dib;
    const TPictureFormat format = LoadBytes(dib, BuildPng(spec));
    EXPECT_EQ(format.Kind, TPictureKind::Png) << c.label;
    EXPECT_EQ(format.StoredBitCount, c.depth) << c.label;
    // This picks the expected format from the DIB bit count: 1 maps to vxPf1Bit, 4 to vxPf4Bit,
    // and anything else to vxPf8Bit.
    EXPECT_EQ(dib.GetPixelFormat(), c.bitCount == 1 ? vxPf1Bit : c.bitCount == 4 ? vxPf4Bit : vxPf8Bit) << c.label;
    ASSERT_EQ(dib.ColorCount(), c.entries) << c.label;
    for (int i = 0; i < c.entries; ++i) EXPECT_EQ(dib.GetColors(i), TripleColor(spec.palette, i)) << c.label << " entry " << i;
    ExpectIndices(dib, c.entries, c.label);
  }
}

// Grey files become palette DIBs with one entry per grey level. The stored bit count counts every
// sample of a pixel, so 8-bit grey with alpha reports 16.
TEST(PngRead, GreyBecomesIndexedOverAnEvenGreyRamp) {
  struct Case {
    const char* label;
    std::uint8_t depth, colorType;
    int bitCount, storedBitCount;
  } cases[] = {
      {"1-bit", 1, 0, 1, 1},         {"2-bit", 2, 0, 4, 2}, {"4-bit", 4, 0, 4, 4},
      {"8-bit", 8, 0, 8, 8},
      {"8-bit with alpha, alpha dropped", 8, 4, 8, 16},
  };
  for (const Case& c : cases) {
    // Each depth gives 2^depth grey levels. For example, depth 2 gives 4 levels, which go into a
    // 4-bit DIB as the 2-bit indexed case does.
    const int levels = 1 << c.depth, width = 7, height = 5;
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.depth = c.depth;
    spec.colorType = c.colorType;
    for (std::uint16_t grey : IndexSamples(width, height, levels)) {
      spec.samples.push_back(grey);
      // For colour type 4, every grey sample is followed by an alpha sample. The alpha varies from
      // pixel to pixel, so a reader that mixed it into the index or the colour would fail the
      // checks.
      if (c.colorType == 4) spec.samples.push_back(static_cast<std::uint16_t>(grey * 37 % 256));
    }
    TVxDIB dib;
    EXPECT_EQ(LoadBytes(dib, BuildPng(spec)).StoredBitCount, c.storedBitCount) << c.label;
    EXPECT_EQ(dib.GetBitCount(), c.bitCount) << c.label;
    ASSERT_EQ(dib.ColorCount(), levels) << c.label;
    for (int i = 0; i < levels; ++i) {
      // The ramp spreads the levels evenly over 0 to 255. With 4 levels, entry i is i * 255 / 3,
      // giving 0, 85, 170 and 255. With 2 levels the entries are 0 and 255.
      const auto v = static_cast<std::uint8_t>(i * 255 / (levels - 1));
      EXPECT_EQ(dib.GetColors(i), ColorValue(v, v, v)) << c.label << " entry " << i;
    }
    ExpectIndices(dib, levels, c.label);
  }
}

// Every non-indexed colour type lands in a 24-bit DIB. StoredBitCount is channels times depth:
// RGBA at 8 bits gives 4 * 8 = 32, and 16-bit RGB gives 3 * 16 = 48.
TEST(PngRead, TrueColourAlphaAndSixteenBitBecomeTwentyFourBit) {
  // Pixel (x, y) has red 10x + y, green 100 + y, blue 200 - x; 16-bit samples carry the same
  // values in their high byte and noise in the low one, alpha runs down to 0 (the colour stays).
  const int width = 5, height = 3;
  // The largest values on this 5 x 3 grid are red 42, green 102 and blue 200. All fit in a byte,
  // so the 8-bit and 16-bit files can carry the same colours.
  const auto rgb = [](int x, int y) { return std::array<int, 3>{10 * x + y, 100 + y, 200 - x}; };
  struct Case {
    const char* label;
    std::uint8_t depth, colorType;
    int storedBitCount;
    bool grey;
  } cases[] = {
      {"RGB", 8, 2, 24, false},           {"RGBA", 8, 6, 32, false},
      {"16-bit RGB", 16, 2, 48, false},   {"16-bit RGBA", 16, 6, 64, false},
      {"16-bit grey", 16, 0, 16, true},   {"16-bit grey with alpha", 16, 4, 32, true},
  };
  for (const Case& c : cases) {
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.depth = c.depth;
    spec.colorType = c.colorType;
    const auto sample = [&](int v) {
      // Shift binds tighter than bitwise or, so the 16-bit sample is (v << 8) | noise. For v = 42
      // the sample is 10752 | (546 & 0xFF) = 10752 | 34 = 10786. The reader must keep the high
      // byte, 42.
      return static_cast<std::uint16_t>(c.depth == 16 ? v << 8 | (v * 13 & 0xFF) : v);
    };
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const auto [r, g, b] = rgb(x, y);
        if (c.grey) spec.samples.push_back(sample(r));
        else spec.samples.insert(spec.samples.end(), {sample(r), sample(g), sample(b)});
        // The alpha falls 60 per column, from 255 at x = 0 down to 15 at x = 4. The expected
        // colours ignore it, so alpha must neither scale nor replace any channel.
        if (c.colorType == 4 || c.colorType == 6) spec.samples.push_back(sample(255 - 60 * x));
      }
    TVxDIB dib;
    EXPECT_EQ(LoadBytes(dib, BuildPng(spec)).StoredBitCount, c.storedBitCount) << c.label;
    ASSERT_EQ(dib.GetPixelFormat(), vxPf24Bit) << c.label;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const auto [r, g, b] = rgb(x, y);
        // A grey file gives its single sample to all three channels of the 24-bit pixel.
        const TColor expected = c.grey ? ColorValue(r, r, r) : ColorValue(r, g, b);
        ASSERT_EQ(static_cast<TColor>(dib.GetPixels(x, y)), expected) << c.label << " at " << x << ", " << y;
      }
  }
}

// Rows of an interlaced file arrive a pass at a time, each pass holding every few pixels of a
// row: every kind of PNG gives, interlaced, exactly the DIB its plain twin gives.
TEST(PngRead, InterlacedFilesGiveTheDibsOfTheirPlainTwins) {
  // Non-indexed cases have 0 entries, so Triples(0) gives them an empty palette.
  struct Case {
    const char* label;
    std::uint8_t depth, colorType;
    int entries;  // palette length of an indexed file
  } cases[] = {
      {"1-bit indexed", 1, 3, 2},   {"2-bit indexed", 2, 3, 3},    {"4-bit indexed", 4, 3, 11},
      {"8-bit indexed", 8, 3, 200}, {"1-bit grey", 1, 0, 0},       {"2-bit grey", 2, 0, 0},
      {"4-bit grey", 4, 0, 0},      {"8-bit grey", 8, 0, 0},       {"16-bit grey", 16, 0, 0},
      {"grey with alpha", 8, 4, 0}, {"16-bit grey with alpha", 16, 4, 0},
      {"RGB", 8, 2, 0},             {"RGBA", 8, 6, 0},             {"16-bit RGBA", 16, 6, 0},
  };
  // 13 x 11 has every pass, each cut off at the right and at the bottom; 3 x 2 leaves passes empty.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{13, 11}, {3, 2}};
  for (const Case& c : cases) {
    for (const auto& [width, height] : sizes) {
      PngSpec spec;
      spec.width = width;
      spec.height = height;
      spec.depth = c.depth;
      spec.colorType = c.colorType;
      spec.palette = Triples(c.entries);
      const int channels = test::PngChannels(c.colorType);
      // An indexed file draws samples from its palette length, so every index is valid. For
      // example, the 2-bit indexed case uses only 3 of the 4 codes. Other files use the full range
      // of their depth, up to 65536 values at 16 bits.
      const long levels = c.entries ? c.entries : 1L << c.depth;
      // The mixed sum only serves to make neighbouring pixels and channels differ. Reducing it mod
      // levels keeps every sample legal for the depth and palette.
      for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
          for (int ch = 0; ch < channels; ++ch)
            spec.samples.push_back(static_cast<std::uint16_t>((x * 7919 + y * 104729 + ch * 31) % levels));
      // Both files come from one spec, with only the interlace flag flipped between them. Any
      // difference in the serialised DIBs therefore comes from putting the passes back together.
      TVxDIB plain, interlaced;
      LoadBytes(plain, BuildPng(spec));
      spec.interlaced = true;
      LoadBytes(interlaced, BuildPng(spec));
      EXPECT_EQ(test::SaveBytes(interlaced), test::SaveBytes(plain)) << c.label << ", " << width << " x " << height;
    }
  }
}

// A pHYs payload is two big-endian 32-bit counts followed by a unit byte, 9 bytes in all. Unit 1
// is per metre. Unit 0 gives only an aspect ratio, so the test expects the defaults then, as with
// no chunk at all.
TEST(PngRead, ResolutionComesFromAPhysChunkInMetres) {
  const auto phys = [](std::uint32_t x, std::uint32_t y, std::uint8_t unit) {
    PictureBytes data;
    test::PutBe32(data, x);
    test::PutBe32(data, y);
    data.push_back(unit);
    return PngChunk("pHYs", data);
  };
  struct Case {
    const char* label;
    std::vector<PictureBytes> chunks;
    std::int32_t x, y;
  } cases[] = {
      {"metres", {phys(2835, 5669, 1)}, 2835, 5669},
      {"aspect ratio only", {phys(2, 1, 0)}, kDefaultPelsPerMeter, kDefaultPelsPerMeter},
      {"none", {}, kDefaultPelsPerMeter, kDefaultPelsPerMeter},
  };
  for (const Case& c : cases) {
    PngSpec spec;
    // The picture is a single index sample, 1, with a two-entry palette. Only the chunks differ
    // between the cases.
    spec.palette = Triples(2);
    spec.samples = {1};
    spec.extraChunks = c.chunks;
    TVxDIB dib;
    LoadBytes(dib, BuildPng(spec));
    EXPECT_EQ(dib.Storage().DIBInfos.Header.biXPelsPerMeter, c.x) << c.label;
    EXPECT_EQ(dib.Storage().DIBInfos.Header.biYPelsPerMeter, c.y) << c.label;
  }
}

// The decoder's cache of ancillary chunks is 64 MB; a longer file (here one long private chunk,
// which is read past) still loads.
TEST(PngRead, AFileLongerThanTheChunkCacheLoads) {
  PngSpec spec;
  spec.palette = Triples(2);
  spec.samples = {1};
  // The payload is 64 << 20 plus 1 bytes, which is 67108865 zeros, one byte beyond 64 MB. A
  // lower-case first letter in the name marks the chunk as ancillary, so the reader may skip it.
  // The pixel check shows the rows after it are still read.
  spec.extraChunks = {PngChunk("prIv", PictureBytes((std::size_t{64} << 20) + 1, 0))};
  TVxDIB dib;
  ASSERT_NO_THROW(LoadBytes(dib, BuildPng(spec)));
  EXPECT_EQ(dib.GetPixels(0, 0), 1);
}

// Each PngWrite test gets its own test::TempFolder, named "png-write". File turns a bare name into
// a path inside that folder.
class PngWrite : public ::testing::Test {
protected:
  PngWrite() : folder_("png-write") {}
  std::string File(const std::string& name) const { return folder_.File(name); }
  test::TempFolder folder_;
};

// Each case gives the DIB depth and palette size, then the PNG depth and colour type the writer
// must choose. Indexed DIBs become colour type 3 at their own depth. The 24-bit DIB becomes colour
// type 2, RGB, at 8 bits a sample.
TEST_F(PngWrite, RoundTripGivesTheSameDibByteForByte) {
  struct Case {
    int bitCount, colors;
    std::uint8_t pngDepth, pngColorType;
  } cases[] = {{1, 2, 1, 3}, {4, 11, 4, 3}, {8, 200, 8, 3}, {24, 0, 8, 2}};
  for (const Case& c : cases) {
    std::vector<TColor> palette;
    // The palette is taken from Triples, so the round trip is compared against the same colours
    // the reader tests use.
    for (int i = 0; i < c.colors; ++i) palette.push_back(TripleColor(Triples(c.colors), i));
    TVxDIB original;
    // 13 x 7: rows end inside a byte at 1 and 4 bits, and need padding in the DIB at every depth.
    test::MakePicture(original, c.bitCount, palette, [&](int x, int y) {
      return c.bitCount == 24 ? static_cast<std::int32_t>(ColorValue(20 * x, 30 * y, 7 * x * y))
                              : Pattern(x, y, c.colors);
    }, 13, 7);
    const std::string path = File("round" + std::to_string(c.bitCount) + ".png");
    SavePicture(original, path);

    const PictureBytes file = test::ReadFile(path);
    // A PNG file starts with an 8-byte signature and then the IHDR length and type, so IHDR data
    // begins at byte 16. Width takes bytes 16 to 19, height 20 to 23, bit depth 24 and colour type
    // 25. The size check makes byte 25 readable.
    ASSERT_GT(file.size(), 26u);
    EXPECT_EQ(PictureKindOf(file.data(), file.size()), TPictureKind::Png);
    EXPECT_EQ(file[24], c.pngDepth) << c.bitCount;  // IHDR bit depth
    EXPECT_EQ(file[25], c.pngColorType) << c.bitCount;
    TVxDIB back;
    // StoredBitCount equal to the DIB depth shows that the writer kept the DIB's depth and did not
    // widen it.
    EXPECT_EQ(LoadPicture(back, path).StoredBitCount, c.bitCount);
    EXPECT_EQ(test::SaveBytes(back), test::SaveBytes(original)) << c.bitCount;
  }
}

TEST_F(PngWrite, RunLengthPictureIsWrittenDecodedAndStaysEncoded) {
  TVxDIB plain;
  // The index changes every fifth column and cycles through 3 colours, so the rows have runs for
  // the RLE form to encode.
  test::MakePicture(plain, 8, {0x0000FF, 0x00FF00, 0xFF0000}, [](int x, int) { return x / 5 % 3; });
  TVxDIB encoded;
  encoded.Assign(&plain);
  encoded.SetPixelFormat(vxPf8BitRLE);
  const PictureBytes encodedBytes = test::SaveBytes(encoded);
  SavePicture(encoded, File("rle.png"));
  EXPECT_EQ(test::SaveBytes(encoded), encodedBytes);
  TVxDIB back;
  LoadPicture(back, File("rle.png"));
  // The file read back holds plain, uncompressed rows, so it is compared with plain, not with the
  // RLE twin.
  EXPECT_EQ(test::SaveBytes(back), test::SaveBytes(plain));
}

TEST_F(PngWrite, IndicesPastTheColourTableGetItsBlackEntries) {
  // The library shows such pixels black; a PNG may not hold them without palette entries.
  TVxDIB dib;
  // Pixel values run from 0 to 6 across the 9 columns. Setting biClrUsed to 2 leaves indices 2 to
  // 6 past the table.
  test::MakePicture(dib, 4, {0x112233, 0x445566}, [](int x, int) { return x % 7; }, 9, 2);
  dib.EditStorage().DIBInfos.Header.biClrUsed = 2;
  SavePicture(dib, File("past.png"));
  TVxDIB back;
  LoadPicture(back, File("past.png"));
  // The written palette must reach the highest index used, 6, so it gets 7 entries. Entries 0 and
  // 1 keep their colours, and entries 2 to 6 come back as black.
  ASSERT_EQ(back.ColorCount(), 7);
  EXPECT_EQ(back.GetColors(1), TColor(0x445566));
  EXPECT_EQ(back.GetColors(6), TColor(0));
  for (int x = 0; x < 9; ++x) EXPECT_EQ(back.GetPixels(x, 1), x % 7);
}

// Only a final ".png" extension, in any letter case, picks PNG. "e.png.bmp" ends in ".bmp", and
// "png" and "f" have no extension, so all of these are written as the DIB's own bytes.
TEST_F(PngWrite, TheNameChoosesTheFormat) {
  TVxDIB dib;
  test::MakePicture(dib, 8, {0xABCDEF}, [](int, int) { return 0; }, 3, 3);
  for (const char* name : {"a.png", "b.PNG", "c.Png"}) {
    SavePicture(dib, File(name));
    const PictureBytes file = test::ReadFile(File(name));
    EXPECT_EQ(PictureKindOf(file.data(), file.size()), TPictureKind::Png) << name;
  }
  for (const char* name : {"d.bmp", "e.png.bmp", "png", "f"}) {
    SavePicture(dib, File(name));
    EXPECT_EQ(test::ReadFile(File(name)), test::SaveBytes(dib)) << name;
  }
}

// The DIB depth follows the colour count: 2 colours give 1 bit, 4 to 16 give 4 bits, and 256 give
// 8. StoredBitCount is the table's size in bits, so 4 entries give 2 and 8 give 3. A local table
// replaces the global one.
TEST(GifRead, FirstPictureKeepsItsColourTableAndIndices) {
  struct Case {
    const char* label;
    int globalColors, localColors;
    bool interlaced;
    int bitCount, storedBitCount;
  } cases[] = {
      {"2 colours", 2, 0, false, 1, 1},
      {"4 colours", 4, 0, false, 4, 2},
      {"16 colours, interlaced", 16, 0, true, 4, 4},
      {"local table of 8 over a global one of 256", 256, 8, false, 4, 3},
      {"256 colours", 256, 0, true, 8, 8},
  };
  for (const Case& c : cases) {
    // The frame uses its local table if it has one, otherwise the global table. Indices are
    // generated only over the table in use.
    const int colors = c.localColors ? c.localColors : c.globalColors, width = 9, height = 11;
    GifFrame frame;
    frame.width = width;
    frame.height = height;
    frame.interlaced = c.interlaced;
    if (c.localColors) frame.localTable = Triples(c.localColors);
    frame.pixels = IndexBytes(width, height, colors);
    GifSpec spec;
    spec.width = width;
    spec.height = height;
    spec.globalTable = Triples(c.globalColors);
    spec.frames = {frame};
    TVxDIB dib;
    const TPictureFormat format = LoadBytes(dib, BuildGif(spec));
    EXPECT_EQ(format.Kind, TPictureKind::Gif) << c.label;
    EXPECT_EQ(format.StoredBitCount, c.storedBitCount) << c.label;
    EXPECT_EQ(dib.GetBitCount(), c.bitCount) << c.label;
    ASSERT_EQ(dib.ColorCount(), colors) << c.label;
    const PictureBytes& table = c.localColors ? frame.localTable : spec.globalTable;
    for (int i = 0; i < colors; ++i) EXPECT_EQ(dib.GetColors(i), TripleColor(table, i)) << c.label << " entry " << i;
    ExpectIndices(dib, colors, c.label);
  }
}

TEST(GifRead, AnimationGivesItsFirstPictureOnTheScreensBackground) {
  // A 3 x 2 first picture at (2, 1) of a 7 x 4 screen, its index 1 marked transparent (ignored:
  // the index and its colour stay), then a second picture that must not show.
  GifFrame first;
  first.left = 2;
  first.top = 1;
  first.width = 3;
  first.height = 2;
  first.transparentIndex = 1;
  // The frame is 3 pixels wide, so these six indices fill rows 1 and 2 at columns 2 to 4. The
  // expected grid shows them surrounded by background 5.
  first.pixels = {1, 2, 3, 4, 1, 2};
  GifFrame second;
  second.width = 7;
  second.height = 4;
  // The second frame covers the whole screen with index 6. No 6 appears in the expected grid, so
  // only the first picture is decoded.
  second.pixels.assign(28, 6);
  GifSpec spec;
  spec.width = 7;
  spec.height = 4;
  spec.background = 5;
  spec.globalTable = Triples(8);
  spec.frames = {first, second};
  TVxDIB dib;
  LoadBytes(dib, BuildGif(spec));
  ASSERT_EQ(dib.GetWidth(), 7);
  ASSERT_EQ(dib.GetHeight(), 4);
  const int expected[4][7] = {{5, 5, 5, 5, 5, 5, 5},
                              {5, 5, 1, 2, 3, 5, 5},
                              {5, 5, 4, 1, 2, 5, 5},
                              {5, 5, 5, 5, 5, 5, 5}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(dib.GetPixels(x, y), expected[y][x]) << x << ", " << y;
  // Index 1 is the transparent one, yet its entry keeps the global table's colour.
  EXPECT_EQ(dib.GetColors(1), TripleColor(spec.globalTable, 1));
}

// The screen's background colour is an entry of the global table, whatever table the first
// picture brings; a picture with its own table gets that colour in its table.
TEST(GifRead, TheBackgroundIsTheGlobalTablesColour) {
  // Four cases keep this 4-entry global table, whose entry 1 is the background colour. Only the
  // local tables change between those cases.
  const PictureBytes global = Triples(4);
  const TColor background = TripleColor(global, 1);  // (8, 254, 3)
  PictureBytes greys;                                 // 256 greys, none of them the background
  // Entry i of this table is (i, i, i), so it fills the 256 places a byte index allows, and the
  // background cannot be added.
  for (int i = 0; i < 256; ++i) greys.insert(greys.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)});
  struct Case {
    const char* label;
    PictureBytes globalTable, localTable;
    int index;      // of the background in the DIB
    TColor colour;  // of that entry
    int colors;     // of the DIB
  } cases[] = {
      {"the global table itself", global, {}, 1, background, 4},
      {"its own table holds the colour", global, {10, 20, 30, 40, 50, 60, 8, 254, 3, 0, 0, 0}, 2, background, 4},
      {"its own table lacks it: added at the end", global, {10, 20, 30, 40, 50, 60}, 2, background, 3},
      {"its own table is full: the nearest entry", global, greys, 88, ColorValue(88, 88, 88), 256},
      {"no global table: entry 0", {}, {10, 20, 30, 40, 50, 60}, 0, ColorValue(10, 20, 30), 2},
  };
  for (const Case& c : cases) {
    // A 2 x 1 picture at (1, 0) of a 4 x 1 screen: columns 0 and 3 show the background.
    GifFrame frame;
    frame.left = 1;
    frame.width = 2;
    frame.localTable = c.localTable;
    // The frame puts indices 1 and 0 at screen columns 1 and 2. Columns 0 and 3 carry the
    // background, which is checked at c.index.
    frame.pixels = {1, 0};
    GifSpec spec;
    spec.width = 4;
    spec.background = 1;
    spec.globalTable = c.globalTable;
    spec.frames = {frame};
    TVxDIB dib;
    LoadBytes(dib, BuildGif(spec));
    ASSERT_EQ(dib.ColorCount(), c.colors) << c.label;
    // The table actually used must appear unchanged at the start of the DIB's table. In the "lacks
    // it" case, the added background entry follows as entry 2 and is checked through c.index.
    const PictureBytes& table = c.localTable.empty() ? c.globalTable : c.localTable;
    for (int i = 0; i < static_cast<int>(table.size() / 3); ++i)
      EXPECT_EQ(dib.GetColors(i), TripleColor(table, i)) << c.label << " entry " << i;
    EXPECT_EQ(dib.GetPixels(0, 0), c.index) << c.label;
    EXPECT_EQ(dib.GetPixels(3, 0), c.index) << c.label;
    EXPECT_EQ(dib.GetPixels(1, 0), 1) << c.label;
    EXPECT_EQ(dib.GetPixels(2, 0), 0) << c.label;
    EXPECT_EQ(dib.GetColors(c.index), c.colour) << c.label;
  }
}

// A valid 1 x 1 PNG with its IHDR changed to width x height (checksum mended).
PictureBytes WithSize(PictureBytes png, std::uint32_t width, std::uint32_t height) {
  // Bytes 16 to 28 are the 13-byte IHDR payload. Width and height are its first 8 bytes, written
  // big-endian here.
  PictureBytes ihdr(png.begin() + 16, png.begin() + 29);
  ihdr[0] = static_cast<std::uint8_t>(width >> 24);
  ihdr[1] = static_cast<std::uint8_t>(width >> 16);
  ihdr[2] = static_cast<std::uint8_t>(width >> 8);
  ihdr[3] = static_cast<std::uint8_t>(width);
  ihdr[4] = static_cast<std::uint8_t>(height >> 24);
  ihdr[5] = static_cast<std::uint8_t>(height >> 16);
  ihdr[6] = static_cast<std::uint8_t>(height >> 8);
  ihdr[7] = static_cast<std::uint8_t>(height);
  const PictureBytes chunk = PngChunk("IHDR", ihdr);
  // The rebuilt chunk has the same 25-byte length (4 length + 4 type + 13 data + 4 checksum).
  // Copying it over offset 8 replaces the old IHDR exactly and leaves the rest of the file in
  // place.
  std::copy(chunk.begin(), chunk.end(), png.begin() + 8);
  return png;
}

TEST(PictureRead, HostileFilesAreRefusedWithTheirReasonAndChangeNothing) {
  PngSpec tiny;
  tiny.palette = Triples(3);
  tiny.samples = {2};
  const PictureBytes goodPng = BuildPng(tiny);
  PngSpec pastPalette = tiny;
  pastPalette.samples = {7};
  PngSpec noPalette = tiny;
  noPalette.palette.clear();
  PictureBytes badCrc = goodPng;
  // Flipping the lowest bit of the first checksum byte, at IHDR data offset 16 + 13, makes the
  // stored checksum disagree with the header.
  badCrc[29] ^= 1;  // the IHDR checksum
  PictureBytes badData = goodPng;
  badData[goodPng.size() - 12 - 5] ^= 0xFF;  // inside the compressed rows, before the Adler sum

  GifFrame frame;
  frame.width = 2;
  frame.height = 2;
  frame.pixels = {0, 1, 2, 3};
  GifSpec gif;
  gif.width = 2;
  gif.height = 2;
  gif.globalTable = Triples(4);
  gif.frames = {frame};
  GifSpec noTable = gif;
  noTable.globalTable.clear();
  GifSpec outside = gif;
  // Moved one column right, the 2-pixel-wide frame reaches column 3 of a 2-column screen.
  outside.frames[0].left = 1;
  GifSpec pastTable = gif;
  pastTable.frames[0].pixels = {0, 6, 0, 0};
  // With a minimum code size of 2, the LZW literals reach only index 3. Size 3 lets the encoder
  // store index 6 as a literal, so the reader sees a pixel past the 4-entry table.
  pastTable.frames[0].minCodeSize = 3;
  GifSpec empty = gif;
  empty.width = 0;
  GifSpec huge = gif;
  // 65535 x 65535 is about 4.29 billion pixels, far over the 67108864 in the message.
  huge.width = huge.height = 65535;
  GifSpec noPicture = gif;
  noPicture.frames.clear();
  GifSpec noTrailer = gif;
  // Without the trailer the reader runs out of bytes, and the message is "the file ends early".
  noTrailer.trailer = false;

  const std::string png = "Cannot read PNG file \"bad\": ";
  const std::string gifText = "Cannot read GIF file \"bad\": ";
  struct Case {
    const char* label;
    PictureBytes file;
    std::string message;
  } cases[] = {
      {"PNG without width", WithSize(goodPng, 0, 1), png + "invalid image width"},
      {"PNG too large", WithSize(goodPng, 10000, 10000),
       png + "a picture of 10000 x 10000 pixels is larger than the 67108864 pixels this program reads"},
      {"PNG too short for its size", WithSize(goodPng, 4000, 4000),
       png + "the file is too short to hold a picture of 4000 x 4000 pixels"},
      {"PNG index past its palette", BuildPng(pastPalette), png + "pixel index 7 is outside the 3-entry palette"},
      {"indexed PNG without palette", BuildPng(noPalette), png + "missing PLTE for indexed image"},
      {"PNG header checksum", badCrc, png + "invalid chunk checksum"},
      {"PNG pixel data", badData, png + "IDAT stream error"},
      {"GIF without colour table", BuildGif(noTable), gifText + "the first picture has no colour table"},
      {"GIF picture off the screen", BuildGif(outside),
       gifText + "the first picture (2 x 2 at 1, 0) is not inside the 2 x 2 screen"},
      {"GIF index past its table", BuildGif(pastTable), gifText + "pixel index 6 is outside the 4-entry colour table"},
      {"GIF screen without width", BuildGif(empty), gifText + "a picture of 0 x 2 pixels has no pixels"},
      {"GIF screen too large", BuildGif(huge),
       gifText + "a picture of 65535 x 65535 pixels is larger than the 67108864 pixels this program reads"},
      {"GIF without picture", BuildGif(noPicture), gifText + "the file holds no picture"},
      {"GIF without trailer", BuildGif(noTrailer), gifText + "the file ends early"},
  };
  // Every case loads over a 3 x 2 picture that already holds pixels. Equal bytes afterwards show
  // that a refused file leaves the target DIB untouched.
  for (const Case& c : cases) {
    TVxDIB dib;
    test::MakePicture(dib, 4, {0x010203}, [](int x, int) { return x % 2; }, 3, 2);
    const PictureBytes before = test::SaveBytes(dib);
    EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { LoadBytes(dib, c.file, "bad"); }), c.message) << c.label;
    EXPECT_EQ(test::SaveBytes(dib), before) << c.label;
  }
}

// Every prefix of a valid file is tried, from 0 bytes up to one byte short of the whole file.
// Interlacing, tRNS, a tEXt chunk with a key, a null byte and a value, a transparent index and a
// second frame make the cuts fall inside many kinds of structure.
TEST(PictureRead, EveryCutOffFileIsRefusedCleanly) {
  PngSpec pngSpec;
  pngSpec.width = 9;
  pngSpec.height = 10;
  pngSpec.interlaced = true;
  pngSpec.palette = Triples(5);
  pngSpec.samples = IndexSamples(9, 10, 5);
  pngSpec.extraChunks = {PngChunk("tRNS", {0, 10}), PngChunk("tEXt", {'k', 0, 'v'})};
  GifFrame frame;
  frame.width = 9;
  frame.height = 10;
  frame.interlaced = true;
  frame.transparentIndex = 2;
  frame.pixels = IndexBytes(9, 10, 5);
  GifSpec gifSpec;
  gifSpec.width = 9;
  gifSpec.height = 10;
  gifSpec.globalTable = Triples(8);
  gifSpec.frames = {frame, frame};
  struct Case {
    const char* kind;
    PictureBytes file;
    std::size_t signature;  // shorter prefixes are not recognised and go to the BMP reader
  } cases[] = {{"PNG", BuildPng(pngSpec), 8}, {"GIF", BuildGif(gifSpec), 6}};
  for (const Case& c : cases) {
    TVxDIB whole;
    // The whole file must load first, so each failure below comes from the cut alone.
    ASSERT_NO_THROW(LoadBytes(whole, c.file)) << c.kind;
    TVxDIB dib;
    const PictureBytes before = test::SaveBytes(dib);
    const std::string expected = std::string("Cannot read ") + c.kind + " file \"cut\": ";
    // Prefixes too short for the signature go to the BMP reader, which may throw any Exception.
    // Longer prefixes must raise EInvalidGraphic, whose message starts with the kind and the name
    // "cut".
    for (std::size_t n = 0; n < c.file.size(); ++n) {
      const PictureBytes prefix(c.file.begin(), c.file.begin() + static_cast<long>(n));
      if (n < c.signature) {
        EXPECT_THROW(LoadBytes(dib, prefix, "cut"), Exception) << c.kind << " " << n << " bytes";
      } else {
        const std::string message = MessageOf<EInvalidGraphic>([&] { LoadBytes(dib, prefix, "cut"); });
        EXPECT_EQ(message.substr(0, expected.size()), expected) << c.kind << " " << n << " bytes";
      }
      // The target starts empty, and ASSERT stops the test at the first prefix that changed it.
      ASSERT_EQ(test::SaveBytes(dib), before) << c.kind << " " << n << " bytes";
    }
  }
}

// The library's pixel limit refuses PNG and GIF pictures before their pixels are decoded.
TEST(PictureRead, ThePixelLimitRefusesBeforeDecoding) {
  PngSpec png;
  png.width = 9;
  png.height = 10;
  png.palette = Triples(5);
  png.samples = IndexSamples(9, 10, 5);
  GifFrame frame;
  frame.width = 9;
  frame.height = 10;
  frame.pixels = IndexBytes(9, 10, 5);
  GifSpec gif;
  gif.width = 9;
  gif.height = 10;
  gif.globalTable = Triples(8);
  gif.frames = {frame};
  const struct {
    const char* routine;
    PictureBytes file;
  } cases[] = {{"ReadPng", BuildPng(png)}, {"ReadGif", BuildGif(gif)}};
  for (const auto& c : cases) {
    TVxDIB dib;
    const PictureBytes before = test::SaveBytes(dib);
    // The picture is 9 x 10 = 90 pixels. A limit of 89 must refuse it, and a limit of 90 must
    // accept it, so a picture exactly at the limit passes. The default is restored at the end of
    // each case.
    SetVxDIBPixelLimit(89);
    const std::string message = MessageOf<EVxDIBPixelLimit>([&] { LoadBytes(dib, c.file); });
    // The message names the routine that checked the limit, ReadPng or ReadGif, along with the
    // size and the limit.
    EXPECT_EQ(message, std::string(c.routine) + ": Picture of 9 x 10 pixels exceeds the limit of 89 pixels");
    EXPECT_EQ(test::SaveBytes(dib), before) << c.routine;
    SetVxDIBPixelLimit(90);
    EXPECT_NO_THROW(LoadBytes(dib, c.file)) << c.routine;
    SetVxDIBPixelLimit(kDefaultVxDIBPixelLimit);
  }
}

TEST(PictureRead, AllocationFailuresLeaveTheDibAndTheFileAsTheyWere) {
  test::TempFolder folder("picture-memory");
  PngSpec png;
  png.width = 6;
  png.palette = Triples(4);
  png.samples = IndexSamples(6, 1, 4);
  TVxDIB gifCard;
  test::MakePicture(gifCard, 4, {0x102030}, [](int x, int) { return x % 2; }, 5, 2);
  const GifSpec gif = test::GifSpecOf(gifCard);
  // The picture every operation starts from; writing it decodes it first.
  TVxDIB rle;
  // Runs of 9 columns alternate between two colours on a 40 x 3 picture that is then stored as
  // RLE. Saving it as PNG decodes it first, which gives the save path allocations to fail.
  test::MakePicture(rle, 8, {0x0000FF, 0x00FF00}, [](int x, int) { return x / 9 % 2; }, 40, 3);
  rle.SetPixelFormat(vxPf8BitRLE);
  const std::string target = folder.File("kept.png");
  SavePicture(rle, target);
  // kept is the file as first written. The "PNG save" operation writes to the same target, so a
  // failed save must leave these bytes in place.
  const PictureBytes kept = test::ReadFile(target);

  struct Operation {
    const char* name;
    std::function<void(TVxDIB&)> run;
  } operations[] = {
      {"PNG load", [&](TVxDIB& d) { LoadBytes(d, BuildPng(png)); }},
      {"GIF load", [&](TVxDIB& d) { LoadBytes(d, BuildGif(gif)); }},
      {"PNG save", [&](TVxDIB& d) { SavePicture(d, target); }},
  };
  for (const Operation& op : operations) {
    long n = 1;
    // n rises until the operation ends without EOutOfMemory or EOutOfResources. Each n that ended
    // in one of them is checked for an unchanged DIB and file.
    for (;; ++n) {
      TVxDIB dib;
      // Each attempt starts from a fresh copy of the RLE picture, so earlier attempts cannot
      // affect the next.
      dib.Assign(&rle);
      const PictureBytes before = test::SaveBytes(dib);
      bool failed = false;
      AllocationSeam::FailAt(n);
      try {
        op.run(dib);
      } catch (const EOutOfMemory&) {
        failed = true;
      } catch (const EOutOfResources&) {
        failed = true;
      }
      // The seam is reset before the checks, so the comparisons below run with no failure armed.
      AllocationSeam::Reset();
      if (!failed) break;
      EXPECT_EQ(test::SaveBytes(dib), before) << op.name << " #" << n;
      EXPECT_EQ(test::ReadFile(target), kept) << op.name << " #" << n;
    }
    // n stays 1 only if the first attempt raised nothing, which means no failure point was ever
    // reached.
    EXPECT_GT(n, 1) << op.name << " allocates nothing?";
  }
}

// A picture's size comes from its header alone, so a picture of the wrong size is refused before
// its pixels are read: these files are sound up to their pixels, which are broken or missing.
TEST(PictureHeaderSize, ComesFromTheHeaderAloneAndRefusesBeforeDecoding) {
  test::BmpSpec bmpSpec;
  bmpSpec.width = 5;
  bmpSpec.height = -3;  // top-down: the size is still 5 x 3
  bmpSpec.bitCount = 24;
  // A 24-bit row of 5 pixels takes 15 bytes, padded to 16. Three rows make 48 bytes, and only 4
  // are supplied.
  bmpSpec.pixels.assign(4, 0);  // 4 of the 48 bytes of pixels
  PngSpec pngSpec;
  pngSpec.width = 6;
  pngSpec.height = 4;
  pngSpec.palette = Triples(3);
  pngSpec.samples = IndexSamples(6, 4, 3);
  PictureBytes png = BuildPng(pngSpec);
  png[png.size() - 12 - 5] ^= 0xFF;  // inside the compressed rows
  GifFrame frame;
  frame.width = 7;
  frame.height = 2;
  frame.pixels = IndexBytes(7, 2, 4);
  GifSpec gifSpec;
  gifSpec.width = 7;
  gifSpec.height = 2;
  gifSpec.globalTable = Triples(4);
  gifSpec.frames = {frame};
  const PictureBytes gif = BuildGif(gifSpec);
  struct Case {
    const char* label;
    PictureBytes file;
    TPictureSize size;
  } cases[] = {
      {"BMP", test::BuildBmp(bmpSpec), {5, 3}},
      {"PNG", png, {6, 4}},
      {"GIF cut off after its colour table", PictureBytes(gif.begin(), gif.begin() + 13 + 12), {7, 2}},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(c.file);
    const std::optional<TPictureSize> size = PictureHeaderSize(stream);
    ASSERT_TRUE(size) << c.label;
    EXPECT_EQ(size->Width, c.size.Width) << c.label;
    EXPECT_EQ(size->Height, c.size.Height) << c.label;
    // Reading the size leaves the stream at 0, so the same stream can then be loaded.
    EXPECT_EQ(stream.Position(), 0) << c.label;

    TVxDIB dib;
    const PictureBytes before = test::SaveBytes(dib);
    // A size one pixel off in either direction gives an empty result rather than an exception. The
    // DIB stays unchanged, because the pixels are never read.
    EXPECT_FALSE(LoadPictureOfSize(dib, stream, "card", {c.size.Width + 1, c.size.Height})) << c.label;
    EXPECT_FALSE(LoadPictureOfSize(dib, stream, "card", {c.size.Width, c.size.Height - 1})) << c.label;
    EXPECT_EQ(test::SaveBytes(dib), before) << c.label;
    // The wanted size goes on to the pixels, and to their errors.
    EXPECT_THROW(LoadPictureOfSize(dib, stream, "card", c.size), Exception) << c.label;
    EXPECT_EQ(test::SaveBytes(dib), before) << c.label;
  }

  TMemoryStream whole(gif);
  TVxDIB dib;
  // The whole GIF, loaded with its true size, yields the format, and the indices follow Pattern
  // over its 4 colours.
  const std::optional<TPictureFormat> loaded = LoadPictureOfSize(dib, whole, "card", {7, 2});
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Kind, TPictureKind::Gif);
  ExpectIndices(dib, 4, "GIF of the wanted size");
}

// Headers the readers refuse give no size, so the load tells why in its own words.
TEST(PictureHeaderSize, NoneForAHeaderTheReaderRefuses) {
  PngSpec tiny;
  tiny.palette = Triples(3);
  tiny.samples = {2};
  const PictureBytes goodPng = BuildPng(tiny);
  GifSpec huge;
  huge.width = huge.height = 65535;
  huge.globalTable = Triples(2);
  test::BmpSpec wide;
  // 70000 x 70000 is 4.9 billion pixels, beyond the limit the PNG and GIF messages name.
  wide.width = 70000;
  wide.height = 70000;
  test::BmpSpec oddBits;
  oddBits.bitCount = 7;
  oddBits.pixels.assign(4, 0);
  struct Case {
    const char* label;
    PictureBytes file;
  } cases[] = {
      {"PNG without width", WithSize(goodPng, 0, 1)},
      {"PNG too large", WithSize(goodPng, 10000, 10000)},
      {"PNG too short for its size", WithSize(goodPng, 4000, 4000)},
      {"PNG cut off in its header", PictureBytes(goodPng.begin(), goodPng.begin() + 20)},
      {"GIF screen too large", BuildGif(huge)},
      {"BMP beyond the pixel limit", test::BuildBmp(wide)},
      {"BMP of 7 bits a pixel", test::BuildBmp(oddBits)},
      {"neither", {'h', 'e', 'l', 'l', 'o'}},
  };
  for (const Case& c : cases) {
    TMemoryStream stream(c.file);
    EXPECT_FALSE(PictureHeaderSize(stream)) << c.label;
    EXPECT_EQ(stream.Position(), 0) << c.label;
    TVxDIB dib;
    // Where no size can be read, LoadPictureOfSize throws the reader's own error rather than
    // returning empty. The requested 1 x 1 therefore plays no part.
    EXPECT_THROW(LoadPictureOfSize(dib, stream, "bad", {1, 1}), Exception) << c.label;
  }
}

TEST(PictureRead, FilesAreToldByContentAndErrorsNameThem) {
  test::TempFolder folder("picture-files");
  PngSpec spec;
  spec.palette = Triples(2);
  spec.samples = {1};
  const PictureBytes png = BuildPng(spec);
  test::BmpSpec bmpSpec;
  bmpSpec.bitCount = 1;
  bmpSpec.colors = test::GreyishQuads(2);
  // The first pixel of the 1-bit row is in the high bit, so 0x80 gives pixel 0 index 1. The row is
  // padded to 4 bytes.
  bmpSpec.pixels = {0x80, 0, 0, 0};
  const PictureBytes bmp = test::BuildBmp(bmpSpec);
  // The lambda writes the bytes in binary mode under the given name and returns the full path.
  // Each load below names its file by that path.
  const auto write = [&](const std::string& name, const PictureBytes& bytes) {
    std::ofstream(folder.File(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder.File(name);
  };

  TVxDIB dib, twin;
  // The contents decide the kind: a PNG named .bmp loads as PNG, and a BMP named .png loads as
  // BMP.
  EXPECT_EQ(LoadPicture(dib, write("png.bmp", png)).Kind, TPictureKind::Png);
  EXPECT_EQ(dib.GetColors(1), TripleColor(spec.palette, 1));
  EXPECT_EQ(LoadPicture(dib, write("bmp.png", bmp)).Kind, TPictureKind::Bmp);
  test::LoadBytes(twin, bmp);
  const PictureBytes loaded = test::SaveBytes(twin);
  EXPECT_EQ(test::SaveBytes(dib), loaded);

  // Dropping the last 20 bytes removes the 12-byte IEND chunk and 8 more bytes. The PNG error
  // names the full path the caller gave.
  const std::string cut = write("cut.png", PictureBytes(png.begin(), png.end() - 20));
  EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { LoadPicture(dib, cut); }),
            "Cannot read PNG file \"" + cut + "\": the file ends early");
  // A missing file, and a BMP file's own errors, read exactly as the library's.
  const std::string missing = folder.File("missing.png");
  // A missing file raises the library's EFOpenError, with its own wording.
  EXPECT_EQ(MessageOf<EFOpenError>([&] { LoadPicture(dib, missing); }),
            "Cannot open file \"" + missing + "\". No such file or directory");
  const std::string text = write("text.png", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_THROW(LoadPicture(dib, text), EReadError);
  EXPECT_EQ(test::SaveBytes(dib), loaded);
}

}  // namespace
}  // namespace korvel
