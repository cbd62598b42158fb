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

#include "VxDIB/VxDIBTypes.h"
#include "VxDIB/VxStorage.h"
#include "platform/Errors.h"
#include "platform/Memory.h"
#include "tests/records/DIBRecord.h"

namespace korvel::test {

// A DIBInfos record that owns its pixel memory: a source made by MakePicture, or a result a
// conversion fills.
using OwnedInfos = DIBRecord;

// Builds a picture: pixel(x, k) gives the value of pixel x of storage row k (as PixelAt reads
// it). Padding bytes and unused low bits are filled with 1s, so a routine that reads them shows.
// Colour-table entry i is (blue i, green 255 - i, red i * 7 mod 256) unless the test sets it.
inline void MakePicture(OwnedInfos& out, std::int32_t width, std::int32_t height, int bitCount,
                        const DIBRecord::PixelValue& pixel, std::uint32_t clrUsed = 0) {
  DIBRecordSpec spec{.width = width,
                     .height = height,
                     .bitCount = bitCount,
                     .xPelsPerMeter = 2835,
                     .yPelsPerMeter = 1234,
                     .clrImportant = 7,
                     .padding = 0xFF};
  if (clrUsed) spec.clrUsed = clrUsed;
  out = DIBRecord(spec, pixel);
  for (int i = 0; i < kColorTableEntries; ++i)
    out.infos.ColorTable[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>(i * 7), 0};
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
