// Source and result records for tests of the conversion routines: pictures built pixel by
// pixel, pixel memory that is released when the test ends, and a plain per-pixel reader to
// compare results with.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Errors.h"
#include "Memory.h"
#include "VxDIBTypes.h"
#include "VxStorage.h"

namespace korvel::test {

// A DIBInfos record that owns its pixel memory.
class OwnedInfos {
 public:
  OwnedInfos() = default;
  OwnedInfos(const OwnedInfos&) = delete;
  OwnedInfos& operator=(const OwnedInfos&) = delete;
  ~OwnedInfos() { Release(); }

  void Release() {
    if (infos.Bits) ReleaseMemory(infos.FMOHandle, infos.Bits, useFMO);
    infos.Bits = nullptr;
    infos.FMOHandle = 0;
  }

  TDIBInfos infos;
  bool useFMO = false;
};

// Value of pixel x of storage row k of an uncompressed picture: the index, or for 24 bits the
// colour value (red in the low byte).
inline std::uint32_t PixelAt(const TDIBInfos& d, std::int64_t k, std::int64_t x) {
  const int bits = d.Header.biBitCount;
  const std::uint8_t* row = d.Bits + k * RowStride(d.Header.biWidth, bits);
  switch (bits) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
    case 8:
      return row[x];
    default:
      return ColorValue(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
}

// Builds a picture: pixel(x, k) gives the value of pixel x of storage row k (as PixelAt reads
// it). Padding bytes and unused low bits are filled with 1s, so a routine that reads them shows.
// Colour-table entry i is (blue i, green 255 - i, red i * 7 mod 256) unless the test sets it.
inline void MakePicture(OwnedInfos& out, std::int32_t width, std::int32_t height, int bitCount,
                        std::function<std::uint32_t(std::int32_t, std::int64_t)> pixel,
                        std::uint32_t clrUsed = 0) {
  TDIBInfos& d = out.infos;
  d = TDIBInfos{};
  d.Header.biSize = 40;
  d.Header.biWidth = width;
  d.Header.biHeight = height;
  d.Header.biPlanes = 1;
  d.Header.biBitCount = static_cast<std::uint16_t>(bitCount);
  d.Header.biXPelsPerMeter = 2835;
  d.Header.biYPelsPerMeter = 1234;
  d.Header.biClrUsed =
      clrUsed ? clrUsed : static_cast<std::uint32_t>(BitCountToColorCount(bitCount));
  d.Header.biClrImportant = 7;
  for (int i = 0; i < kColorTableEntries; ++i)
    d.ColorTable[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                       static_cast<std::uint8_t>(i * 7), 0};
  const std::int64_t rows = AbsHeight(d.Header);
  const std::int64_t stride = RowStride(width, bitCount);
  const std::int64_t size = stride * rows;
  GetMemory(static_cast<std::int32_t>(size), d.FMOHandle, d.Bits, out.useFMO);
  d.BitsSize = static_cast<std::int32_t>(size);
  std::memset(d.Bits, 0xFF, static_cast<std::size_t>(size));
  for (std::int64_t k = 0; k < rows; ++k) {
    std::uint8_t* row = d.Bits + k * stride;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint32_t v = pixel(x, k);
      switch (bitCount) {
        case 1:
          row[x / 8] =
              static_cast<std::uint8_t>((row[x / 8] & ~(0x80 >> x % 8)) | (v & 1) << (7 - x % 8));
          break;
        case 4: {
          const int shift = x % 2 ? 0 : 4;
          row[x / 2] =
              static_cast<std::uint8_t>((row[x / 2] & ~(0x0F << shift)) | (v & 0x0F) << shift);
          break;
        }
        case 8:
          row[x] = static_cast<std::uint8_t>(v);
          break;
        default:
          row[3 * x] = static_cast<std::uint8_t>(v >> 16);
          row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(v);
      }
    }
  }
}

// The bytes of storage row k.
inline std::vector<std::uint8_t> RowBytes(const TDIBInfos& d, std::int64_t k) {
  const std::int64_t stride = RowStride(d.Header.biWidth, d.Header.biBitCount);
  return {d.Bits + k * stride, d.Bits + (k + 1) * stride};
}

inline bool SameHeader(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Which errors a failed allocation may raise.
enum class FailureKinds {
  // The out-of-memory error for heap memory, the out-of-resources error for mappings.
  ByMemoryKind,
  // The out-of-memory error (work buffers come from the heap), or for mappings also the
  // out-of-resources error.
  HeapOrMapping,
};

// Runs run(source, result, useFMO) once to count its allocations, then fails each of them in
// turn: the error passes on, nothing stays allocated, the result stays empty, and the source,
// record and pixels, is as it was.
template <class Run>
void ExpectEachFailedAllocationLeavesNothing(const std::string& name, const OwnedInfos& source,
                                             bool useFMO, FailureKinds kinds, Run run) {
  long allocations = 0;
  {
    OwnedInfos done;
    done.useFMO = useFMO;
    AllocationSeam::Reset();
    run(source.infos, done.infos, useFMO);
    allocations = AllocationSeam::Count();
  }
  ASSERT_GE(allocations, 1);
  for (long failAt = 1; failAt <= allocations; ++failAt) {
    SCOPED_TRACE(name + " allocation " + std::to_string(failAt) + (useFMO ? " mapping" : " heap"));
    OwnedInfos result;
    const TDIBInfos before = source.infos;
    const std::vector<std::uint8_t> pixels(before.Bits, before.Bits + before.BitsSize);
    const MemoryCounters live = LiveMemory();
    AllocationSeam::FailAt(failAt);
    try {
      run(source.infos, result.infos, useFMO);
      ADD_FAILURE() << "no error";
    } catch (const EOutOfMemory&) {
      if (kinds == FailureKinds::ByMemoryKind) {
        EXPECT_FALSE(useFMO);
      }
    } catch (const EOutOfResources&) {
      EXPECT_TRUE(useFMO);
    }
    AllocationSeam::Reset();
    const MemoryCounters after = LiveMemory();
    EXPECT_EQ(after.heapBlocks, live.heapBlocks);
    EXPECT_EQ(after.fileMappings, live.fileMappings);
    EXPECT_EQ(after.mappedViews, live.mappedViews);
    EXPECT_EQ(result.infos.Bits, nullptr);
    EXPECT_EQ(std::memcmp(&source.infos, &before, sizeof before), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(before.Bits, before.Bits + before.BitsSize), pixels);
  }
}

}  // namespace korvel::test
