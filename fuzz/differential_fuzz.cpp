// The optimised reductions, halftones and run-length codecs against the plain models of
// tests/reference: a picture and a request built from the input go through both, and anything
// but the same bytes (result header, colour table, pixels or stream, progress steps, or the
// same error message) aborts.
//
// Input: byte 0 the request (see kRequests); bytes 1-2 the width (1..512: byte 1 and bit 0 of
// byte 2), bits 4-5 of byte 2 the source depth of the halftones (1, 4, 8, 24 bits), bit 6 memory
// from file mappings, bit 7 a top-down picture; byte 3 the height (1..256); byte 4 how the rest
// makes the pixels (bits 0-1: 0 raw values, 1 runs, 2 and 3 a few colours, their number 1 + bits
// 2-6; bit 7 takes the mono colour from the data rather than from the first pixel). For the
// decoders the rest is the run-length stream itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "VxDIB/VxConvert.h"
#include "tests/records/DIBRecord.h"
#include "tests/reference/ReferenceHalftone.h"
#include "tests/reference/ReferenceOutcome.h"
#include "tests/reference/ReferenceRLE.h"
#include "tests/reference/ReferenceReduce.h"

using namespace korvel;

namespace {

using Bytes = std::vector<std::uint8_t>;

enum Request {
  kLow8,
  kLow4,
  kHigh8,
  kHigh4,
  kMerge,
  kHalftone,
  kHalftoneBW,
  kToOneBit,
  kEncode8,
  kEncode4,
  kDecode8,
  kDecode4,
  kRequests
};

// Endless reading of the input's tail; an empty tail reads as zeros.
class Cycle {
public:
  Cycle(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return size_ ? data_[at_++ % size_] : 0; }
  // Three bytes in order, the first in bits 0-7.
  std::uint32_t Next3() {
    const std::uint32_t a = Next(), b = Next(), c = Next();
    return a | b << 8 | c << 16;
  }

private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A source picture's header: the picture is over a buffer of exactly its size, so that a read
// past it shows.
test::DIBRecordSpec SourceSpec(int width, int height, int bitCount, std::uint32_t compression) {
  return {.width = width,
          .height = height,
          .bitCount = bitCount,
          .compression = compression,
          .clrImportant = 7,
          .padding = 0xFF};
}

// A plain picture made from the input: its colour table, then its pixels; padding bytes and
// unused low bits are 0xFF, which no routine may read as pixels.
test::DIBRecord MakePicture(int width, int height, int bitCount, std::uint8_t how, Cycle& in) {
  const int mode = how & 3;
  const int few = 1 + (how >> 2 & 31);
  std::vector<std::uint32_t> colours;  // blue, green, red in bits 0-7, 8-15, 16-23
  for (int i = 0; i < (mode >= 2 ? few : 0); ++i)
    colours.push_back(in.Next3());
  RGBQUAD table[kColorTableEntries];
  for (int i = 0; i < kColorTableEntries; ++i) {
    const std::uint32_t c = mode >= 2 ? colours[static_cast<std::size_t>(i % few)]
                                      : in.Next3();
    table[i] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(i)};
  }

  const std::uint32_t mask = bitCount == 24 ? 0xFFFFFF : (1u << bitCount) - 1;
  int runLeft = 0;
  std::uint32_t value = 0;
  // A pixel's value: an index, or blue, green, red in bits 0-7, 8-15, 16-23.
  auto nextValue = [&]() -> std::uint32_t {
    if (mode == 1) {  // runs of 1..64 pixels of one value
      if (runLeft == 0) {
        runLeft = 1 + (in.Next() & 63);
        value = bitCount == 24 ? in.Next3() : in.Next();
      }
      --runLeft;
      return value & mask;
    }
    if (mode >= 2) {
      const std::uint32_t k = in.Next() % static_cast<std::uint32_t>(few);
      return bitCount == 24 ? colours[k] : k & mask;
    }
    return (bitCount == 24 ? in.Next3() : in.Next()) & mask;
  };
  // Pixels are drawn from the input row by row in storage order; a 24-bit value's bytes are
  // stored in the order they were read.
  test::DIBRecord s(SourceSpec(width, height, bitCount, BI_RGB),
                    [&](std::int32_t, std::int64_t) -> std::uint32_t {
                      const std::uint32_t v = nextValue();
                      if (bitCount != 24) return v;
                      return ColorValue(static_cast<std::uint8_t>(v >> 16),
                                        static_cast<std::uint8_t>(v >> 8),
                                        static_cast<std::uint8_t>(v));
                    });
  std::copy(std::begin(table), std::end(table), s.infos.ColorTable);
  return s;
}

void Check(const reference::Outcome& expected, const reference::Outcome& actual, int request) {
  const std::string difference = reference::Difference(expected, actual);
  if (difference.empty()) return;
  std::fprintf(stderr, "request %d differs from the plain model: %s\n", request,
               difference.c_str());
  std::abort();
}

using Routine = void (*)(const TDIBInfos&, TDIBInfos&, bool);
using ReduceRoutine = void (*)(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const int request = data[0] % kRequests;
  const int width = 1 + (data[1] | (data[2] & 1) << 8);
  const int depths[4] = {1, 4, 8, 24};
  const int halftoneDepth = depths[data[2] >> 4 & 3];
  const bool useFMO = data[2] & 0x40;
  const int rows = 1 + data[3];
  const int height = data[2] & 0x80 ? -rows : rows;
  const std::uint8_t how = data[4];
  Cycle in(data + 5, size - 5);

  auto capture = [useFMO](auto convert) {
    return reference::Capture(
        [&](TDIBInfos& result, const TProgressStep& step) { convert(result, step); }, useFMO);
  };
  auto reduce = [&](ReduceRoutine routine, const TDIBInfos& source) {
    return capture([&](TDIBInfos& r, const TProgressStep& step) {
      routine(source, r, useFMO, step);
    });
  };
  auto convert = [&](Routine routine, const TDIBInfos& source) {
    return capture([&](TDIBInfos& r, const TProgressStep&) { routine(source, r, useFMO); });
  };

  switch (request) {
    case kLow8:
    case kLow4:
    case kHigh8:
    case kHigh4: {
      const test::DIBRecord s = MakePicture(width, height, 24, how, in);
      const int depth = request == kLow8 || request == kHigh8 ? 8 : 4;
      const bool low = request == kLow8 || request == kLow4;
      const reference::Reduction model =
          low ? reference::ReduceLow(s.infos, depth) : reference::ReduceHigh(s.infos, depth);
      const ReduceRoutine routine = request == kLow8    ? ConvertTrueColorTo8BitRGBLow
                                    : request == kLow4  ? ConvertTrueColorTo4BitRGBLow
                                    : request == kHigh8 ? ConvertTrueColorTo8BitRGBHigh
                                                        : ConvertTrueColorTo4BitRGBHigh;
      Check(reference::ReductionResult(s.infos, model, depth), reduce(routine, s.infos), request);
      break;
    }
    case kMerge: {
      const test::DIBRecord s = MakePicture(width, height, 8, how, in);
      Check(reference::ReductionResult(s.infos, reference::Merge8To4(s.infos), 4),
            reduce(Convert8BitRGBTo4BitRGB, s.infos), request);
      break;
    }
    case kHalftone:
    case kHalftoneBW: {
      const test::DIBRecord s = MakePicture(width, height, halftoneDepth, how, in);
      if (request == kHalftone)
        Check(reference::HalftoneColour(s.infos), convert(ConvertToHalfTone, s.infos), request);
      else
        Check(reference::HalftoneBlackWhite(s.infos), convert(ConvertToHalfToneBW, s.infos),
              request);
      break;
    }
    case kToOneBit: {
      const int bits = halftoneDepth == 1 ? 24 : halftoneDepth;
      const test::DIBRecord s = MakePicture(width, height, bits, how, in);
      // The first pixel's colour, so that matches happen, or one from the data.
      const std::uint32_t given = in.Next3();
      TColor mono = ColorValue(static_cast<std::uint8_t>(given), static_cast<std::uint8_t>(given >> 8),
                               static_cast<std::uint8_t>(given >> 16));
      if (!(how & 0x80)) {
        const std::uint8_t* p = s.infos.Bits;
        const std::uint32_t v = bits == 24 ? p[0] | p[1] << 8 | p[2] << 16
                                : bits == 8 ? p[0]
                                            : p[0] >> 4;
        const RGBQUAD q = bits == 24 ? RGBQUAD{static_cast<std::uint8_t>(v),
                                               static_cast<std::uint8_t>(v >> 8),
                                               static_cast<std::uint8_t>(v >> 16), 0}
                                     : s.infos.ColorTable[v];
        mono = ColorValue(q);
      }
      const auto routine = bits == 24  ? ConvertTrueColorTo1BitRGB
                           : bits == 8 ? Convert8BitTo1BitRGB
                                       : Convert4BitRGBTo1BitRGB;
      Check(reference::ToOneBit(s.infos, mono), capture([&](TDIBInfos& r, const TProgressStep&) {
              routine(s.infos, r, useFMO, mono);
            }),
            request);
      break;
    }
    case kEncode8:
    case kEncode4: {
      const int bits = request == kEncode8 ? 8 : 4;
      const test::DIBRecord s = MakePicture(width, height, bits, how, in);
      Check(reference::EncodeRLE(s.infos),
            convert(bits == 8 ? Convert8BitRGBTo8BitRLE : Convert4BitRGBTo4BitRLE, s.infos),
            request);
      break;
    }
    default: {
      const int bits = request == kDecode8 ? 8 : 4;
      const test::DIBRecord s(SourceSpec(width, height, bits, bits == 8 ? BI_RLE8 : BI_RLE4),
                              Bytes(data + 5, data + size));
      Check(reference::DecodeRLE(s.infos),
            convert(bits == 8 ? Convert8BitRLETo8BitRGB : Convert4BitRLETo4BitRGB, s.infos),
            request);
      break;
    }
  }
  return 0;
}
