// Palette reductions: 24 bit to 8 and 4 bit (Low over the 5-6-5 cell histogram, High over every
// pixel) and the 8-to-4-bit merge of used palette entries. Golden palettes and pixels for small
// hand-made pictures, the split rule and its ties, rounding of leaf colours, the progress step
// count, refused sources, and clean failure. The plain model of the divide in the reference
// library, written straight from the rules, checks the optimised routines on larger random
// pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "VxDIB/VxColorDivide.h"
#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDIBErrors.h"
#include "platform/Memory.h"
#include "tests/BmpBuilder.h"
#include "tests/records/DIBRecord.h"
#include "tests/reference/ReferenceReduce.h"

namespace korvel {
namespace {

using Byte = std::uint8_t;
using Routine = void (*)(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&);

using reference::Rgb;

Rgb RgbOf(const RGBQUAD& q) { return {q.rgbRed, q.rgbGreen, q.rgbBlue}; }

// A source picture. Rows are given top row first; a positive height stores them bottom-up, as in
// a file.
struct Picture : test::DIBRecord {
  // A picture of zero bytes, at any bit count.
  Picture(int width, int height, int bitCount)
      : Picture(width, height, bitCount,
                std::vector<Byte>(static_cast<std::size_t>(RowStride(width, bitCount) *
                                                           (height < 0 ? -height : height)))) {}
  template <class Pixels>  // the stored bytes, or the value of each pixel
  Picture(int width, int height, int bitCount, Pixels&& pixels)
      : DIBRecord({.width = width,
                   .height = height,
                   .bitCount = bitCount,
                   .clrUsed = 0,
                   .clrImportant = 7,
                   .padding = 0},
                  std::forward<Pixels>(pixels)) {
    // Entries the result does not overwrite must survive as they were.
    for (int i = 0; i < kColorTableEntries; ++i)
      infos.ColorTable[i] = {static_cast<Byte>(i), 0xA5, static_cast<Byte>(255 - i % 256), 0};
  }
};

// Storage row k of a picture of the given height holds the shown row ShownRow(height, k).
std::size_t ShownRow(int height, std::int64_t k) {
  return static_cast<std::size_t>(height > 0 ? height - 1 - k : k);
}

Picture Make24(const std::vector<std::vector<Rgb>>& rows, bool topDown = false) {
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(rows[0].size());
  const int height = topDown ? -h : h;
  return Picture(w, height, 24, [&](std::int32_t x, std::int64_t k) {
    const Rgb& c = rows[ShownRow(height, k)][static_cast<std::size_t>(x)];
    return ColorValue(static_cast<Byte>(c.r), static_cast<Byte>(c.g), static_cast<Byte>(c.b));
  });
}

Picture Make8(const std::vector<std::vector<int>>& rows, const std::vector<Rgb>& palette) {
  const int h = static_cast<int>(rows.size());
  const int w = static_cast<int>(rows[0].size());
  Picture p(w, h, 8, [&](std::int32_t x, std::int64_t k) {
    return static_cast<std::uint32_t>(rows[ShownRow(h, k)][static_cast<std::size_t>(x)]);
  });
  for (std::size_t i = 0; i < palette.size(); ++i)
    p.infos.ColorTable[i] = {static_cast<Byte>(palette[i].b), static_cast<Byte>(palette[i].g),
                             static_cast<Byte>(palette[i].r), 0};
  p.infos.Header.biClrUsed = 256;
  return p;
}

// A conversion result that gives its pixel memory back.
struct Result : test::DIBRecord {
  explicit Result(bool fmo = false) { useFMO = fmo; }
  std::vector<Rgb> Palette() const {
    std::vector<Rgb> out;
    for (std::uint32_t i = 0; i < infos.Header.biClrUsed; ++i)
      out.push_back(RgbOf(infos.ColorTable[i]));
    return out;
  }
  // Palette indices, top row first.
  std::vector<std::vector<int>> Indices() const {
    std::vector<std::vector<int>> out;
    const std::int64_t rows = AbsHeight(infos.Header);
    for (std::int64_t y = 0; y < rows; ++y) {
      const Byte* row = RowPointer(infos, y);
      std::vector<int> line;
      for (int x = 0; x < infos.Header.biWidth; ++x)
        line.push_back(infos.Header.biBitCount == 8 ? row[x]
                                                    : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4));
      out.push_back(line);
    }
    return out;
  }
};

struct Counted {
  int steps = 0;
  TProgressStep Step() {
    return [this] { ++steps; };
  }
};

int Reduce(Routine routine, const Picture& source, Result& result) {
  Counted counter;
  routine(source.infos, result.infos, result.useFMO, counter.Step());
  return counter.steps;
}

struct Form {
  const char* name;
  Routine routine;
  int bits;
};
const Form kTrueColorForms[] = {
    {"Low8", ConvertTrueColorTo8BitRGBLow, 8},
    {"Low4", ConvertTrueColorTo4BitRGBLow, 4},
    {"High8", ConvertTrueColorTo8BitRGBHigh, 8},
    {"High4", ConvertTrueColorTo4BitRGBHigh, 4},
};

// --- Golden pictures, palettes computed by hand ---

// Four corners of the colour cube. Level 0: all three variances are equal, 4 x green wins;
// green above 127.5 (B, D) is visited first and split on red (D first), then A and C on red.
TEST(Reduce, FourColoursGetDepthFirstPaletteInEveryForm) {
  const Rgb A{255, 0, 0}, B{0, 255, 0}, C{0, 0, 255}, D{255, 255, 255};
  const Picture source = Make24({{A, B, A}, {C, D, C}});
  for (const Form& form : kTrueColorForms) {
    SCOPED_TRACE(form.name);
    Result result;
    EXPECT_EQ(Reduce(form.routine, source, result), 1 << form.bits);
    EXPECT_EQ(result.Palette(), (std::vector<Rgb>{D, B, A, C}));
    EXPECT_EQ(result.Indices(), (std::vector<std::vector<int>>{{2, 1, 2}, {3, 0, 3}}));
  }
}

// X (0,0,0), Y (100,0,0), Z (0,90,0). Counted once each, green varies most after weighting
// (1800 x 4 > 2222 x 3): Z first, then Y above the red mean. With Y twice, red wins
// (2500 x 3 > 1518.75 x 4) and Y comes first. Pixel counts weigh in every form.
TEST(Reduce, PixelCountsWeighTheSplitChoice) {
  const Rgb X{0, 0, 0}, Y{100, 0, 0}, Z{0, 90, 0};
  struct Case {
    std::vector<std::vector<Rgb>> rows;
    std::vector<Rgb> palette;
  };
  const Case cases[] = {
      {{{X, Y, Z}}, {Z, Y, X}},
      {{{X, Y}, {Y, Z}}, {Y, Z, X}},
  };
  for (const Case& c : cases) {
    const Picture source = Make24(c.rows);
    for (const Form& form : kTrueColorForms) {
      SCOPED_TRACE(form.name);
      Result result;
      Reduce(form.routine, source, result);
      EXPECT_EQ(result.Palette(), c.palette);
    }
  }
}

TEST(Reduce, OneColourGivesOneEntryAndStillEveryProgressStep) {
  const Rgb c{200, 100, 50};  // cell 52006; a cell of one colour keeps it exactly
  const Picture source = Make24({{c, c, c}, {c, c, c}});
  for (const Form& form : kTrueColorForms) {
    SCOPED_TRACE(form.name);
    Result result;
    EXPECT_EQ(Reduce(form.routine, source, result), 1 << form.bits);
    EXPECT_EQ(result.Palette(), std::vector<Rgb>{c});
    EXPECT_EQ(result.Indices(), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 0, 0}}));
  }
}

// (200,100,50) and (203,103,55) share a cell. Low keeps the truncated mean of the dropped bits:
// red 200 + (0 + 3) div 2, green 100 + (0 + 3) div 2, blue 48 + (2 + 7) div 2. High keeps both
// colours: blue varies most after weighting (6.25 x 2), and 55 lies above its mean.
TEST(Reduce, LowMergesColoursOfOneCellHighKeepsThem) {
  const Rgb P{200, 100, 50}, Q{203, 103, 55};
  const Picture source = Make24({{P, Q}});
  Result low8, high8;
  Reduce(ConvertTrueColorTo8BitRGBLow, source, low8);
  Reduce(ConvertTrueColorTo8BitRGBHigh, source, high8);
  EXPECT_EQ(low8.Palette(), (std::vector<Rgb>{{201, 101, 52}}));
  EXPECT_EQ(low8.Indices(), (std::vector<std::vector<int>>{{0, 0}}));
  EXPECT_EQ(high8.Palette(), (std::vector<Rgb>{Q, P}));
  EXPECT_EQ(high8.Indices(), (std::vector<std::vector<int>>{{1, 0}}));
}

TEST(Reduce, ResultHeaderPaletteTailAndRowPadding) {
  const Rgb A{10, 20, 30}, B{250, 240, 230};
  for (bool topDown : {false, true}) {
    // Width 3: odd for the 4-bit nibbles, and rows with padding at both depths.
    Picture source = Make24({{A, B, A}, {B, B, A}}, topDown);
    source.infos.Header.biXPelsPerMeter = 1234;
    source.infos.Header.biSizeImage = 99;
    for (const Form& form : kTrueColorForms) {
      SCOPED_TRACE(std::string(form.name) + (topDown ? " top-down" : " bottom-up"));
      Result result;
      Reduce(form.routine, source, result);
      const BITMAPINFOHEADER& h = result.infos.Header;
      EXPECT_EQ(h.biSize, 40u);
      EXPECT_EQ(h.biWidth, 3);
      EXPECT_EQ(h.biHeight, topDown ? -2 : 2);
      EXPECT_EQ(h.biBitCount, form.bits);
      EXPECT_EQ(h.biCompression, BI_RGB);
      EXPECT_EQ(h.biSizeImage, 0u);
      EXPECT_EQ(h.biClrUsed, 2u);
      EXPECT_EQ(h.biClrImportant, 7u);
      EXPECT_EQ(h.biXPelsPerMeter, 1234);
      EXPECT_EQ(result.infos.BitsSize, 8);
      EXPECT_EQ(result.Palette(), (std::vector<Rgb>{B, A}));
      EXPECT_EQ(result.Indices(), (std::vector<std::vector<int>>{{1, 0, 1}, {0, 0, 1}}));
      for (int i = 2; i < kColorTableEntries; ++i)
        ASSERT_EQ(std::memcmp(&result.infos.ColorTable[i], &source.infos.ColorTable[i], 4), 0);
      // Storage bytes: 8 bit "1 0 1 pad", 4 bit "0x10 0x10(low nibble 0) pad pad".
      const Byte* top = RowPointer(result.infos, 0);
      if (form.bits == 8) {
        EXPECT_EQ(top[3], 0);
      } else {
        EXPECT_EQ(top[0], 0x10);
        EXPECT_EQ(top[1], 0x10);
        EXPECT_EQ(top[2] | top[3], 0);
      }
    }
  }
}

// --- Split rule, ties and rounding ---

TEST(ColorDivide, SplitComponentByWeightedVariance) {
  struct Case {
    long double red, green, blue;
    int expected;
  };
  const Case cases[] = {
      {100, 80, 150, kGreen},                   // 300, 320, 300
      {100, 75, 150, kRed},                     // 300, 300, 300: ties go to red
      {10, 60, 100, kGreen},                    // 30, 240, 200
      {0, 0, 0, kRed},        {4, 3, 0, kRed},  // 12, 12, 0
      {4, 0, 6, kRed},                          // 12, 0, 12
      {0, 3, 6, kGreen},                        // 0, 12, 12: green before blue
      {10, 5, 20, kBlue},                       // 30, 20, 40
      {10, 8, 10, kGreen},                      // 30, 32, 20
      {1, 0, 2, kBlue},                         // 3, 0, 4
  };
  for (const Case& c : cases) {
    const long double variance[3] = {c.red, c.green, c.blue};
    EXPECT_EQ(ChooseSplitComponent(variance), c.expected)
        << c.red << " " << c.green << " " << c.blue;
  }
}

// Whole divides of depth 1 over records whose weighted variances tie: the first part visited is
// the one above the mean of the winning component, so the first palette entry shows which won.
TEST(ColorDivide, TiedVariancesSplitOnRedThenGreen) {
  struct Case {
    const char* name;
    std::vector<TColorCell> records;
    Rgb first;
  };
  const Case cases[] = {
      // red offsets +2 -2 +2 -2 (variance 4), green +3 -1 -1 -1 (variance 3): 12 = 12
      {"red ties green",
       {{102, 103, 0, 1, 0}, {98, 99, 0, 1, 1}, {102, 99, 0, 1, 2}, {98, 99, 0, 1, 3}},
       {102, 101, 0}},
      // green variance 3, blue offsets +4 -2 -2 0 (variance 6): 12 = 12
      {"green ties blue",
       {{0, 103, 98, 1, 0}, {0, 99, 104, 1, 1}, {0, 99, 98, 1, 2}, {0, 99, 100, 1, 3}},
       {0, 103, 98}},
      // red variance 4, blue variance 6: 12 = 12
      {"red ties blue",
       {{102, 0, 98, 1, 0}, {98, 0, 104, 1, 1}, {102, 0, 98, 1, 2}, {98, 0, 100, 1, 3}},
       {102, 0, 98}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TColorCell> records = c.records;
    RGBQUAD palette[256]{};
    int entries = 0;
    Counted counter;
    DivideColorCells(records.data(), 0, 4, 0, 1, palette, entries, counter.Step());
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(counter.steps, 2);
    EXPECT_EQ(RgbOf(palette[0]), c.first);
  }
}

TEST(ColorDivide, LeafColoursRoundHalvesToEven) {
  struct Case {
    std::vector<TColorCell> records;
    Rgb colour;
  };
  const Case cases[] = {
      {{{0, 1, 2, 1, 0}, {1, 2, 3, 1, 1}}, {0, 2, 2}},           // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2
      {{{254, 3, 0, 1, 0}, {255, 4, 1, 3, 1}}, {255, 4, 1}},     // 254.75, 3.75, 0.75
      {{{10, 10, 10, 2, 0}, {11, 11, 11, 1, 1}}, {10, 10, 10}},  // 10.33
  };
  for (const Case& c : cases) {
    std::vector<TColorCell> records = c.records;
    RGBQUAD palette[256]{};
    int entries = 0;
    // A divide entered at its own depth is one leaf: the box's mean colour.
    DivideColorCells(records.data(), 0, 2, 4, 4, palette, entries, {});
    ASSERT_EQ(entries, 1);
    EXPECT_EQ(RgbOf(palette[0]), c.colour);
    EXPECT_EQ(records[0].Count, 0);  // the count field now holds the palette index
  }
}

TEST(ColorDivide, EmptyBoxesStillStepOncePerLeaf) {
  RGBQUAD palette[256]{};
  int entries = 0;
  Counted counter;
  DivideColorCells(nullptr, 0, 0, 3, 8, palette, entries, counter.Step());
  EXPECT_EQ(counter.steps, 32);
  EXPECT_EQ(entries, 0);

  TDivideNode nodes[DivideTreeSize(4)];
  std::int32_t nodeCount = 1;
  DivideColorSamples(nullptr, 0, 0, 0, 4, palette, entries, counter.Step(), nodes, nodeCount, 0);
  EXPECT_EQ(counter.steps, 32 + 16);
  EXPECT_EQ(nodeCount, 1);
}

// The tree of two colours: root split on red, the upper child numbered first; single-colour
// boxes split with an empty upper part whose node number is taken but never filled.
TEST(ColorDivide, SampleTreeNumbersUpperChildFirst) {
  std::vector<TColorSample> samples = {0x0A0000, 0xC80000, 0x0A0000};  // red 10, 200, 10
  TDivideNode nodes[DivideTreeSize(1)];
  for (TDivideNode& n : nodes) n.DivideID = kDivideUnfilled;
  RGBQUAD palette[256]{};
  int entries = 0;
  std::int32_t nodeCount = 1;
  DivideColorSamples(samples.data(), 0, 3, 0, 1, palette, entries, {}, nodes, nodeCount, 0);
  EXPECT_EQ(nodeCount, 3);
  EXPECT_EQ(nodes[0].DivideID, kRed);
  EXPECT_EQ(nodes[0].Threshold, 220.0L / 3);
  EXPECT_EQ(nodes[0].Upper, 1);
  EXPECT_EQ(nodes[0].Lower, 2);
  EXPECT_EQ(nodes[1].DivideID, kDivideLeaf);
  EXPECT_EQ(nodes[1].PaletteIndex, 0);
  EXPECT_EQ(nodes[2].DivideID, kDivideLeaf);
  EXPECT_EQ(nodes[2].PaletteIndex, 1);
  EXPECT_EQ(RgbOf(palette[0]), (Rgb{200, 0, 0}));
}

// --- The 8-to-4-bit merge ---

TEST(Merge8To4, UsedEntriesOnlyWeightedByUse) {
  const Rgb X{0, 0, 0}, Y{100, 0, 0}, Z{0, 90, 0};
  std::vector<Rgb> palette(256, Rgb{7, 7, 7});  // unused entries play no part
  palette[3] = X;
  palette[9] = Y;
  palette[200] = Z;
  palette[201] = Y;  // the same colour at a second position keeps its own record
  // X three times, Y twice (at 9 and 201), Z once: red varies most after weighting
  // (2222 x 3 > 1125 x 4), so Y comes first, then Z above the green mean.
  const Picture source = Make8({{3, 9, 201}, {200, 3, 3}}, palette);
  Result result;
  EXPECT_EQ(Reduce(Convert8BitRGBTo4BitRGB, source, result), 16);
  EXPECT_EQ(result.infos.Header.biBitCount, 4);
  EXPECT_EQ(result.Palette(), (std::vector<Rgb>{Y, Z, X}));
  EXPECT_EQ(result.Indices(), (std::vector<std::vector<int>>{{2, 0, 0}, {1, 2, 2}}));
}

// --- Refused sources, failure and an untouched source ---

TEST(Reduce, WrongSourceIsRefusedWithItsMessage) {
  struct Case {
    Routine routine;
    int bitCount;
    std::uint32_t compression;
    const char* message;
  };
  const Case cases[] = {
      {ConvertTrueColorTo8BitRGBLow, 8, 0, "ConvertTrueColorTo8BitRGBLow: Invalid Bitcount"},
      {ConvertTrueColorTo4BitRGBLow, 4, 0, "ConvertTrueColorTo4BitRGBLow: Invalid Bitcount"},
      {ConvertTrueColorTo8BitRGBHigh, 1, 0, "ConvertTrueColorTo8BitRGBHigh: Invalid Bitcount"},
      {ConvertTrueColorTo4BitRGBHigh, 32, 0, "ConvertTrueColorTo4BitRGBHigh: Invalid Bitcount"},
      {Convert8BitRGBTo4BitRGB, 24, 0, "Convert8BitRGBTo4BitRGB: Invalid Bitcount or Compression"},
      {Convert8BitRGBTo4BitRGB, 4, 0, "Convert8BitRGBTo4BitRGB: Invalid Bitcount or Compression"},
      {Convert8BitRGBTo4BitRGB, 8, BI_RLE8,
       "Convert8BitRGBTo4BitRGB: Invalid Bitcount or Compression"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Picture source(4, 4, c.bitCount);
    source.infos.Header.biCompression = c.compression;
    Result result;
    result.infos.Header.biWidth = 4321;
    const MemoryCounters before = LiveMemory();
    Counted counter;
    try {
      c.routine(source.infos, result.infos, false, counter.Step());
      ADD_FAILURE() << "no error";
    } catch (const EVxDIBBadDIBType& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(counter.steps, 0);
    EXPECT_EQ(result.infos.Bits, nullptr);
    EXPECT_EQ(result.infos.Header.biWidth, 4321);
    EXPECT_EQ(LiveMemory().heapBlocks, before.heapBlocks);
  }
}

Picture Random24(int width, int height, unsigned seed, int kind);

struct AnyRoutine {
  const char* name;
  Routine routine;
  int sourceBits;
};
const AnyRoutine kAllRoutines[] = {
    {"Low8", ConvertTrueColorTo8BitRGBLow, 24},   {"Low4", ConvertTrueColorTo4BitRGBLow, 24},
    {"High8", ConvertTrueColorTo8BitRGBHigh, 24}, {"High4", ConvertTrueColorTo4BitRGBHigh, 24},
    {"Merge", Convert8BitRGBTo4BitRGB, 8},
};

Picture SourceFor(const AnyRoutine& r) {
  // Two colours over 20,467 pixels: each cell's packed counter fills and moves on once.
  if (r.sourceBits == 24) return Random24(211, 97, 11, 3);
  std::vector<Rgb> palette;
  for (int i = 0; i < 256; ++i) palette.push_back({i, (i * 7) % 256, (i * 13) % 256});
  std::vector<std::vector<int>> rows(7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x)
      rows[static_cast<std::size_t>(y)].push_back((x * 29 + y * 31) % 256);
  return Make8(rows, palette);
}

// Every allocation in turn fails, in both memory kinds; then a progress step that throws. Each
// time the error passes unchanged, every buffer is given back, and result and source stay as
// they were.
TEST(Reduce, FailureReleasesEverythingAndChangesNothing) {
  for (const AnyRoutine& r : kAllRoutines) {
    const Picture source = SourceFor(r);
    const std::vector<Byte> pixelsBefore = source.PixelBytes();
    for (bool fmo : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (fmo ? " fmo" : " heap"));
      int failures = 0;
      for (long n = 1;; ++n) {
        const MemoryCounters before = LiveMemory();
        Result result(fmo);
        result.infos.Header.biWidth = 4321;
        AllocationSeam::FailAt(n);
        bool failed = false;
        try {
          r.routine(source.infos, result.infos, fmo, {});
        } catch (const EOutOfMemory&) {
          failed = true;
        } catch (const EOutOfResources&) {
          failed = fmo;
          EXPECT_TRUE(fmo);
        }
        AllocationSeam::Reset();
        if (!failed) break;
        ++failures;
        EXPECT_EQ(result.infos.Bits, nullptr);
        EXPECT_EQ(result.infos.Header.biWidth, 4321);
        const MemoryCounters after = LiveMemory();
        EXPECT_EQ(after.heapBlocks, before.heapBlocks);
        EXPECT_EQ(after.fileMappings, before.fileMappings);
        EXPECT_EQ(after.mappedViews, before.mappedViews);
        ASSERT_LT(n, 20);
      }
      EXPECT_GE(failures, 1);

      const MemoryCounters before = LiveMemory();
      Result result(fmo);
      int calls = 0;
      const TProgressStep failing = [&calls] {
        if (++calls == 3) throw std::runtime_error("stop");
      };
      EXPECT_THROW(r.routine(source.infos, result.infos, fmo, failing), std::runtime_error);
      EXPECT_EQ(result.infos.Bits, nullptr);
      EXPECT_EQ(LiveMemory().heapBlocks, before.heapBlocks);
      EXPECT_EQ(LiveMemory().fileMappings, before.fileMappings);
    }
    EXPECT_EQ(source.PixelBytes(), pixelsBefore);
  }
}

// --- The plain model, for larger pictures ---

// Random pictures: colours over the whole cube (many cells, leaves mixing many colours), from a
// few dozen colours (fewer colours than entries), narrow ramps (many near ties), and two colours
// over many pixels (cells counted past the point where their packed counters move on).
Picture Random24(int width, int height, unsigned seed, int kind) {
  std::mt19937 random(seed);
  std::vector<Rgb> few;
  for (int i = 0; i < 40; ++i)
    few.push_back({static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                   static_cast<int>(random() % 256)});
  std::vector<std::vector<Rgb>> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgb c;
      switch (kind) {
        case 0:
          c = {static_cast<int>(random() % 256), static_cast<int>(random() % 256),
               static_cast<int>(random() % 256)};
          break;
        case 1:
          c = few[random() % few.size()];
          break;
        case 3:
          c = few[random() % 2];
          break;
        default:
          c = {100 + x % 9, 50 + static_cast<int>(random() % 4), 200 + (x + y) % 6};
          break;
      }
      rows[static_cast<std::size_t>(y)].push_back(c);
    }
  return Make24(rows, seed % 2 == 0);
}

TEST(Reduce, TrueColourFormsMatchThePlainModel) {
  struct Case {
    int width, height, kind;
    unsigned seed;
  };
  const Case cases[] = {{61, 47, 0, 1},
                        {33, 20, 0, 2},
                        {17, 9, 1, 3},
                        {40, 31, 1, 4},
                        {23, 23, 2, 5},
                        {1, 1, 0, 6},
                        {5, 1, 2, 7},
                        {1, 64, 0, 8},
                        // large enough for the High forms to map most pixels through cells
                        {301, 220, 0, 9},
                        {257, 256, 2, 10},
                        {211, 97, 3, 11}};
  for (const Case& c : cases) {
    const Picture source = Random24(c.width, c.height, c.seed, c.kind);
    const std::vector<Byte> before = source.PixelBytes();
    for (const Form& form : kTrueColorForms) {
      SCOPED_TRACE(std::string(form.name) + " seed " + std::to_string(c.seed));
      const bool low = form.routine == ConvertTrueColorTo8BitRGBLow ||
                       form.routine == ConvertTrueColorTo4BitRGBLow;
      const reference::Reduction e = low ? reference::ReduceLow(source.infos, form.bits)
                                         : reference::ReduceHigh(source.infos, form.bits);
      Result result(c.seed % 3 == 0);
      EXPECT_EQ(Reduce(form.routine, source, result), e.steps);
      EXPECT_EQ(result.Palette(), e.palette);
      EXPECT_EQ(result.Indices(), e.indices);
    }
    EXPECT_EQ(source.PixelBytes(), before);
  }
}

TEST(Merge8To4, MatchesThePlainModel) {
  for (unsigned seed : {11u, 12u, 13u, 14u}) {
    std::mt19937 random(seed);
    std::vector<Rgb> palette;
    for (int i = 0; i < 256; ++i)
      palette.push_back({static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                         static_cast<int>(random() % 256)});
    palette[5] = palette[6];                 // duplicate colours at two positions
    const int used = seed == 11 ? 12 : 256;  // fewer used entries than 16, or all of them
    std::vector<std::vector<int>> rows(19);
    for (auto& row : rows)
      for (int x = 0; x < 27; ++x) row.push_back(static_cast<int>(random() % used));
    const Picture source = Make8(rows, palette);
    SCOPED_TRACE(seed);
    const reference::Reduction e = reference::Merge8To4(source.infos);
    Result result;
    EXPECT_EQ(Reduce(Convert8BitRGBTo4BitRGB, source, result), 16);
    EXPECT_EQ(result.Palette(), e.palette);
    EXPECT_EQ(result.Indices(), e.indices);
    EXPECT_EQ(result.infos.Header.biClrUsed, e.palette.size());
  }
}

// The road of every 24-bit card: loaded from a file and set to 8 bits with the default settings.
TEST(Reduce, CardFileReducesThroughThePixelFormat) {
  const Picture card = Random24(74, 94, 21, 0);
  test::BmpSpec spec;
  spec.width = 74;
  spec.height = 94;
  spec.bitCount = 24;
  spec.pixels = card.PixelBytes();
  TVxDIB dib;
  test::LoadBytes(dib, test::BuildBmp(spec));
  dib.SetPixelFormat(vxPf8Bit);

  const reference::Reduction e = reference::ReduceLow(card.infos, 8);
  ASSERT_EQ(dib.GetBitCount(), 8);
  ASSERT_EQ(dib.ColorCount(), static_cast<int>(e.palette.size()));
  for (int i = 0; i < dib.ColorCount(); ++i) {
    const Rgb& c = e.palette[static_cast<std::size_t>(i)];
    EXPECT_EQ(dib.GetColors(i),
              ColorValue(static_cast<Byte>(c.r), static_cast<Byte>(c.g), static_cast<Byte>(c.b)));
  }
  for (int y = 0; y < 94; ++y)
    for (int x = 0; x < 74; ++x)
      ASSERT_EQ(dib.GetPixels(x, y),
                e.indices[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
          << x << "," << y;
}

}  // namespace
}  // namespace korvel
