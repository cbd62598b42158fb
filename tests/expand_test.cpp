// Expansions to more bits per pixel: exact rows, the result record, wrong sources and failures.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIBErrors.h"
#include "tests/ConvertFixture.h"

namespace korvel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Routine = void (*)(const TDIBInfos&, TDIBInfos&, bool);

struct Expansion {
  const char* name;
  Routine routine;
  int sourceBits;
  int resultBits;
};

const Expansion kExpansions[] = {
    {"Convert1BitRGBTo4BitRGB", Convert1BitRGBTo4BitRGB, 1, 4},
    {"Convert1BitRGBTo8BitRGB", Convert1BitRGBTo8BitRGB, 1, 8},
    {"Convert4BitRGBTo8BitRGB", Convert4BitRGBTo8BitRGB, 4, 8},
    {"Convert1BitRGBToTrueColor", Convert1BitRGBToTrueColor, 1, 24},
    {"Convert4BitRGBToTrueColor", Convert4BitRGBToTrueColor, 4, 24},
    {"Convert8BitRGBToTrueColor", Convert8BitRGBToTrueColor, 8, 24},
};

// What an expanded pixel must hold: the same index, or the colour-table entry of the index.
std::uint32_t Expected(const TDIBInfos& source, std::uint32_t index, int resultBits) {
  return resultBits == 24 ? ColorValue(source.ColorTable[index]) : index;
}

// Small pictures whose exact bytes are the point: one storage row in, one out (padding included).
struct RowCase {
  const char* what;
  Routine routine;
  int sourceBits;
  std::int32_t width;
  Bytes sourceRow;
  Bytes resultRow;
};

TEST(Expand, RowsHoldExactlyTheExpandedPixels) {
  const RowCase cases[] = {
      // Pixels 1, 0, 1 then padding bits set: the second byte's low nibble stays 0.
      {"1 to 4, width 3",
       Convert1BitRGBTo4BitRGB,
       1,
       3,
       {0xBF, 0xFF, 0xFF, 0xFF},
       {0x10, 0x10, 0, 0}},
      {"1 to 4, width 9",
       Convert1BitRGBTo4BitRGB,
       1,
       9,
       {0x96, 0xFF, 0xFF, 0xFF},
       {0x10, 0x01, 0x01, 0x10, 0x10, 0, 0, 0}},
      {"1 to 8, width 10",
       Convert1BitRGBTo8BitRGB,
       1,
       10,
       {0x5A, 0xBF, 0xFF, 0xFF},
       {0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0}},
      {"4 to 8, width 3",
       Convert4BitRGBTo8BitRGB,
       4,
       3,
       {0xAB, 0xCF, 0xFF, 0xFF},
       {0x0A, 0x0B, 0x0C, 0}},
      // Entry i is (blue i, green 255 - i, red 7i mod 256).
      {"1 to 24, width 1",
       Convert1BitRGBToTrueColor,
       1,
       1,
       {0xFF, 0xFF, 0xFF, 0xFF},
       {1, 254, 7, 0}},
      {"4 to 24, width 3",
       Convert4BitRGBToTrueColor,
       4,
       3,
       {0xF0, 0x5F, 0xFF, 0xFF},
       {15, 240, 105, 0, 255, 0, 5, 250, 35, 0, 0, 0}},
      {"8 to 24, width 2",
       Convert8BitRGBToTrueColor,
       8,
       2,
       {5, 255, 0xFF, 0xFF},
       {5, 250, 35, 255, 0, 0xF9, 0, 0}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    OwnedInfos source, result;
    MakePicture(source, c.width, 1, c.sourceBits, [](std::int32_t, std::int64_t) { return 0u; });
    ASSERT_EQ(source.infos.BitsSize, static_cast<std::int32_t>(c.sourceRow.size()));
    std::copy(c.sourceRow.begin(), c.sourceRow.end(), source.infos.Bits);
    c.routine(source.infos, result.infos, false);
    EXPECT_EQ(RowBytes(result.infos, 0), c.resultRow);
  }
}

// Every width across the byte and word boundaries, both row orders, every index value: each
// result pixel equals its source pixel expanded, and padding and unused bits are 0.
TEST(Expand, EveryWidthAndIndexMatchesThePixelByPixelExpansion) {
  for (const Expansion& e : kExpansions) {
    const std::uint32_t indices = 1u << e.sourceBits;
    for (std::int32_t width = 1; width <= 40; ++width) {
      for (std::int32_t height : {3, -3}) {
        SCOPED_TRACE(std::string(e.name) + " width " + std::to_string(width) + " height " +
                     std::to_string(height));
        OwnedInfos source, result;
        MakePicture(source, width, height, e.sourceBits, [&](std::int32_t x, std::int64_t k) {
          return static_cast<std::uint32_t>(x * 7 + k * 13 + width) % indices;
        });
        e.routine(source.infos, result.infos, false);
        const TDIBInfos& r = result.infos;
        ASSERT_EQ(r.BitsSize, RowStride(width, e.resultBits) * 3);
        bool same = true;
        for (std::int64_t k = 0; k < 3; ++k)
          for (std::int32_t x = 0; x < width; ++x)
            same = same && PixelAt(r, k, x) ==
                               Expected(source.infos, PixelAt(source.infos, k, x), e.resultBits);
        EXPECT_TRUE(same);
        // Bits past the last pixel of each row, up to the row's end, are all 0.
        const std::int64_t usedBits = static_cast<std::int64_t>(width) * e.resultBits;
        for (std::int64_t k = 0; k < 3; ++k) {
          const Bytes row = RowBytes(r, k);
          for (std::size_t i = 0; i < row.size(); ++i) {
            const std::int64_t firstBit = static_cast<std::int64_t>(i) * 8;
            if (firstBit + 8 <= usedBits) continue;
            const int keep = firstBit >= usedBits ? 0 : static_cast<int>(usedBits - firstBit);
            EXPECT_EQ(row[i] & (0xFF >> keep), 0) << "row " << k << " byte " << i;
          }
        }
      }
    }
  }
}

TEST(Expand, EightBitIndicesAllReachTheirColourTableEntries) {
  OwnedInfos source, result;
  MakePicture(
      source, 256, 1, 8, [](std::int32_t x, std::int64_t) { return 255u - x; }, 12);
  Convert8BitRGBToTrueColor(source.infos, result.infos, false);
  for (std::int32_t x = 0; x < 256; ++x)
    ASSERT_EQ(PixelAt(result.infos, 0, x), ColorValue(source.infos.ColorTable[255 - x])) << x;
}

// The result is the source record with bit count, compression, image size and pixels replaced:
// row order, resolution, palette size and every colour-table entry carry over.
TEST(Expand, ResultRecordKeepsEverythingButTheFormat) {
  for (const Expansion& e : kExpansions) {
    for (bool useFMO : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (useFMO ? " mapping" : " heap"));
      OwnedInfos source, result;
      MakePicture(
          source, 5, -2, e.sourceBits, [](std::int32_t, std::int64_t) { return 1u; }, 2);
      source.infos.Header.biSizeImage = 99;
      const TDIBInfos before = source.infos;
      result.useFMO = useFMO;
      e.routine(source.infos, result.infos, useFMO);

      const BITMAPINFOHEADER& h = result.infos.Header;
      BITMAPINFOHEADER want = before.Header;
      want.biBitCount = static_cast<std::uint16_t>(e.resultBits);
      want.biSizeImage = 0;
      EXPECT_TRUE(SameHeader(h, want));
      EXPECT_EQ(h.biHeight, -2);
      EXPECT_EQ(h.biClrUsed, 2u);
      EXPECT_EQ(std::memcmp(result.infos.ColorTable, before.ColorTable, sizeof before.ColorTable),
                0);
      EXPECT_EQ(result.infos.BitsSize, RowStride(5, e.resultBits) * 2);
      EXPECT_EQ(result.infos.FMOHandle != 0, useFMO);
      EXPECT_NE(result.infos.Bits, before.Bits);
      // The source record is untouched.
      EXPECT_EQ(std::memcmp(&source.infos, &before, sizeof before), 0);
    }
  }
}

TEST(Expand, WrongSourceIsRefusedBeforeAnythingIsAllocated) {
  struct Wrong {
    int bitCount;
    std::uint32_t compression;
  };
  for (const Expansion& e : kExpansions) {
    const Wrong wrongs[] = {{e.sourceBits == 1 ? 4 : 1, 0},
                            {8 + 16 * (e.sourceBits == 8), 0},
                            {24, 0},
                            {e.sourceBits, 1},
                            {e.sourceBits, 2},
                            {e.sourceBits, 3}};
    for (const Wrong& w : wrongs) {
      SCOPED_TRACE(std::string(e.name) + " bit count " + std::to_string(w.bitCount) +
                   " compression " + std::to_string(w.compression));
      OwnedInfos source, result;
      MakePicture(source, 4, 4, w.bitCount, [](std::int32_t, std::int64_t) { return 0u; });
      source.infos.Header.biCompression = w.compression;
      const auto live = LiveMemory().heapBlocks;
      AllocationSeam::Reset();
      try {
        e.routine(source.infos, result.infos, false);
        ADD_FAILURE() << "no error";
      } catch (const EVxDIBBadDIBType& error) {
        EXPECT_EQ(error.Message(),
                  std::string(e.name) + ": Invalid Bitcount & Compression Combination");
      }
      EXPECT_EQ(AllocationSeam::Count(), 0);
      EXPECT_EQ(LiveMemory().heapBlocks, live);
      EXPECT_EQ(result.infos.Bits, nullptr);
    }
  }
}

// A record whose buffer is shorter than its header's rows (a hostile or damaged source) is not
// read past its end: it is refused like a source of the wrong kind.
TEST(Expand, SourceBufferShorterThanItsRowsIsRefused) {
  for (const Expansion& e : kExpansions) {
    SCOPED_TRACE(e.name);
    OwnedInfos source, result;
    MakePicture(source, 9, 3, e.sourceBits, [](std::int32_t, std::int64_t) { return 1u; });
    source.infos.BitsSize -= 1;
    EXPECT_THROW(e.routine(source.infos, result.infos, false), EVxDIBBadDIBType);
    EXPECT_EQ(result.infos.Bits, nullptr);
  }
}

TEST(Expand, FailedAllocationLeavesNothingBehind) {
  for (const Expansion& e : kExpansions) {
    for (bool useFMO : {false, true}) {
      OwnedInfos source;
      MakePicture(source, 11, 5, e.sourceBits, [](std::int32_t x, std::int64_t) { return x & 1u; });
      ExpectEachFailedAllocationLeavesNothing(e.name, source, useFMO, FailureKinds::ByMemoryKind,
                                              e.routine);
    }
  }
}

// A 1-bit picture whose rows fit a 32-bit buffer can expand to 24 bits that do not: that is
// memory that cannot be had, reported before anything is allocated or read.
TEST(Expand, ResultTooLargeForAPixelBufferIsOutOfMemory) {
  OwnedInfos source, result;
  MakePicture(source, 1, 1, 1, [](std::int32_t, std::int64_t) { return 0u; });
  // The header claims 60000 x 35000 pixels (262.5 MB of 1-bit rows); the routine must fail on
  // the header alone, so the small real buffer is never read.
  source.infos.Header.biWidth = 60000;
  source.infos.Header.biHeight = 35000;
  source.infos.BitsSize = std::numeric_limits<std::int32_t>::max();
  AllocationSeam::Reset();
  EXPECT_THROW(Convert1BitRGBToTrueColor(source.infos, result.infos, false), EOutOfMemory);
  EXPECT_EQ(AllocationSeam::Count(), 0);
  EXPECT_EQ(result.infos.Bits, nullptr);
  source.infos.BitsSize = 4;  // back to the real size for the release
}

}  // namespace
}  // namespace korvel::test
