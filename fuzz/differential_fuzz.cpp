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
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ReferenceHalftone.h"
#include "ReferenceOutcome.h"
#include "ReferenceRLE.h"
#include "ReferenceReduce.h"
#include "VxConvert.h"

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

// A source picture over a buffer of exactly its size, so that a read past it shows.
struct Source {
  Bytes bits;
  TDIBInfos infos{};
};

void SetHeader(Source& s, int width, int height, int bitCount, std::uint32_t compression) {
  BITMAPINFOHEADER& h = s.infos.Header;
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(bitCount);
  h.biCompression = compression;
  h.biXPelsPerMeter = h.biYPelsPerMeter = kDefaultPelsPerMeter;
  h.biClrUsed = bitCount <= 8 ? 1u << bitCount : 0;
  h.biClrImportant = 7;
}

void Attach(Source& s) {
  s.infos.Bits = s.bits.empty() ? nullptr : s.bits.data();
  s.infos.BitsSize = static_cast<std::int32_t>(s.bits.size());
}

// A plain picture made from the input: its colour table, then its pixels; padding bytes and
// unused low bits are 0xFF, which no routine may read as pixels.
Source MakePicture(int width, int height, int bitCount, std::uint8_t how, Cycle& in) {
  Source s;
  SetHeader(s, width, height, bitCount, BI_RGB);
  const int mode = how & 3;
  const int few = 1 + (how >> 2 & 31);
  std::vector<std::uint32_t> colours;  // blue, green, red in bits 0-7, 8-15, 16-23
  for (int i = 0; i < (mode >= 2 ? few : 0); ++i)
    colours.push_back(in.Next3());
  for (int i = 0; i < kColorTableEntries; ++i) {
    const std::uint32_t c = mode >= 2 ? colours[static_cast<std::size_t>(i % few)]
                                      : in.Next3();
    s.infos.ColorTable[i] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(i)};
  }

  const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  const std::int64_t stride = RowStride(width, bitCount);
  s.bits.assign(static_cast<std::size_t>(stride * rows), 0xFF);
  const std::uint32_t mask = bitCount == 24 ? 0xFFFFFF : (1u << bitCount) - 1;
  int runLeft = 0;
  std::uint32_t value = 0;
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
  for (std::int64_t k = 0; k < rows; ++k) {
    std::uint8_t* row = s.bits.data() + k * stride;
    for (std::int64_t x = 0; x < width; ++x) {
      const std::uint32_t v = nextValue();
      switch (bitCount) {
        case 1:
          row[x / 8] = static_cast<std::uint8_t>((row[x / 8] & ~(0x80 >> x % 8)) |
                                                 (v << (7 - x % 8)));
          break;
        case 4:
          row[x / 2] = static_cast<std::uint8_t>(x % 2 ? (row[x / 2] & 0xF0) | v
                                                       : (row[x / 2] & 0x0F) | v << 4);
          break;
        case 8:
          row[x] = static_cast<std::uint8_t>(v);
          break;
        default:
          row[3 * x] = static_cast<std::uint8_t>(v);
          row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
          break;
      }
    }
  }
  Attach(s);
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
      const Source s = MakePicture(width, height, 24, how, in);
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
      const Source s = MakePicture(width, height, 8, how, in);
      Check(reference::ReductionResult(s.infos, reference::Merge8To4(s.infos), 4),
            reduce(Convert8BitRGBTo4BitRGB, s.infos), request);
      break;
    }
    case kHalftone:
    case kHalftoneBW: {
      const Source s = MakePicture(width, height, halftoneDepth, how, in);
      if (request == kHalftone)
        Check(reference::HalftoneColour(s.infos), convert(ConvertToHalfTone, s.infos), request);
      else
        Check(reference::HalftoneBlackWhite(s.infos), convert(ConvertToHalfToneBW, s.infos),
              request);
      break;
    }
    case kToOneBit: {
      const int bits = halftoneDepth == 1 ? 24 : halftoneDepth;
      const Source s = MakePicture(width, height, bits, how, in);
      // The first pixel's colour, so that matches happen, or one from the data.
      const std::uint32_t given = in.Next3();
      TColor mono = ColorValue(static_cast<std::uint8_t>(given), static_cast<std::uint8_t>(given >> 8),
                               static_cast<std::uint8_t>(given >> 16));
      if (!(how & 0x80)) {
        const std::uint8_t* p = s.bits.data();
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
      const Source s = MakePicture(width, height, bits, how, in);
      Check(reference::EncodeRLE(s.infos),
            convert(bits == 8 ? Convert8BitRGBTo8BitRLE : Convert4BitRGBTo4BitRLE, s.infos),
            request);
      break;
    }
    default: {
      const int bits = request == kDecode8 ? 8 : 4;
      Source s;
      SetHeader(s, width, height, bits, bits == 8 ? BI_RLE8 : BI_RLE4);
      s.bits.assign(data + 5, data + size);
      s.infos.Header.biSizeImage = static_cast<std::uint32_t>(s.bits.size());
      Attach(s);
      Check(reference::DecodeRLE(s.infos),
            convert(bits == 8 ? Convert8BitRLETo8BitRGB : Convert4BitRLETo4BitRGB, s.infos),
            request);
      break;
    }
  }
  return 0;
}
