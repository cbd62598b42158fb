// Run-length encoding and decoding, RLE8 and RLE4, on a card and on 12-megapixel pictures.
// Pictures come from bench/make-images (bench/work/).
//
// The indexed sources are made here from the 24-bit pictures by a fixed rule, so that these
// figures do not depend on the colour reduction:
//   8 bit: index = red >> 5 << 5 | green >> 5 << 2 | blue >> 6   (3-3-2 bits)
//   4 bit: index = red >> 7 << 3 | green >> 6 << 1 | blue >> 7   (1-2-1 bits)
// The card is card8.bmp as it is for 8 bits, and its palette colours by the 1-2-1 rule for 4.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxStorage.h"

using namespace korvel;

namespace {

const std::string kWork = std::string(KORVEL_BENCH_WORK);

int Index332(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (r >> 5 << 5) | (g >> 5 << 2) | (b >> 6);
}
int Index121(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (r >> 7 << 3) | (g >> 6 << 1) | (b >> 7);
}

// An indexed picture of the given depth made from a picture file.
std::unique_ptr<TVxInternalDIB> Indexed(const std::string& name, int bitCount) {
  TVxDIB file;
  file.LoadFromFile(kWork + name);
  const int width = file.GetWidth(), height = file.GetHeight();
  auto dib = std::make_unique<TVxInternalDIB>(false);
  dib->FreeDIB();
  dib->CreateDIB(width, height, bitCount, bitCount == 8 ? 256 : 16);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = RowPointer(dib->DIBInfos, y);
    for (int x = 0; x < width; ++x) {
      const TColor c = file.GetBitCount() == 24 ? static_cast<TColor>(file.GetPixels(x, y))
                                                : file.GetColors(file.GetPixels(x, y));
      const auto r = static_cast<std::uint8_t>(c), g = static_cast<std::uint8_t>(c >> 8),
                 b = static_cast<std::uint8_t>(c >> 16);
      if (bitCount == 8) {
        row[x] = static_cast<std::uint8_t>(file.GetBitCount() == 24 ? Index332(r, g, b)
                                                                    : file.GetPixels(x, y));
      } else {
        const int p = Index121(r, g, b);
        row[x / 2] = static_cast<std::uint8_t>(x & 1 ? row[x / 2] | p : p << 4);
      }
    }
  }
  return dib;
}

// Pictures are made once per process.
const TDIBInfos& Picture(const std::string& name, int bitCount) {
  static std::map<std::string, std::unique_ptr<TVxInternalDIB>> cache;
  const std::string key = name + std::to_string(bitCount);
  auto& slot = cache[key];
  if (!slot) slot = Indexed(name, bitCount);
  return slot->DIBInfos;
}

struct Owned {
  TDIBInfos infos{};
  ~Owned() {
    if (infos.Bits) ReleaseMemory(infos.FMOHandle, infos.Bits, false);
  }
};

void SetRate(benchmark::State& state, const TDIBInfos& plain, std::int32_t streamBytes) {
  const double pixels = static_cast<double>(plain.Header.biWidth) * AbsHeight(plain.Header);
  state.counters["MP/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ratio%"] = 100.0 * streamBytes / plain.BitsSize;
}

void BM_Encode(benchmark::State& state, const char* name, int bitCount) {
  const TDIBInfos& plain = Picture(name, bitCount);
  const auto encode = bitCount == 8 ? Convert8BitRGBTo8BitRLE : Convert4BitRGBTo4BitRLE;
  std::int32_t length = 0;
  try {
    for (auto _ : state) {
      Owned rle;
      encode(plain, rle.infos, false);
      length = rle.infos.BitsSize;
    }
  } catch (const EVxDIBCompressionFailed&) {
    state.SkipWithError("stream longer than the pixels");
    return;
  }
  SetRate(state, plain, length);
}

void BM_Decode(benchmark::State& state, const char* name, int bitCount) {
  const TDIBInfos& plain = Picture(name, bitCount);
  const auto encode = bitCount == 8 ? Convert8BitRGBTo8BitRLE : Convert4BitRGBTo4BitRLE;
  const auto decode = bitCount == 8 ? Convert8BitRLETo8BitRGB : Convert4BitRLETo4BitRGB;
  Owned rle;
  try {
    encode(plain, rle.infos, false);
  } catch (const EVxDIBCompressionFailed&) {
    state.SkipWithError("stream longer than the pixels");
    return;
  }
  for (auto _ : state) {
    Owned back;
    decode(rle.infos, back.infos, false);
    benchmark::DoNotOptimize(back.infos.Bits);
  }
  SetRate(state, plain, rle.infos.BitsSize);
}

BENCHMARK_CAPTURE(BM_Encode, rle8_card, "card8.bmp", 8);
BENCHMARK_CAPTURE(BM_Decode, rle8_card, "card8.bmp", 8);
BENCHMARK_CAPTURE(BM_Encode, rle4_card, "card8.bmp", 4);
BENCHMARK_CAPTURE(BM_Decode, rle4_card, "card8.bmp", 4);
BENCHMARK_CAPTURE(BM_Encode, rle8_drawing_12mp, "drawing24.bmp", 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, rle8_drawing_12mp, "drawing24.bmp", 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, rle4_drawing_12mp, "drawing24.bmp", 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, rle4_drawing_12mp, "drawing24.bmp", 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, rle8_photo_12mp, "photo24.bmp", 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, rle8_photo_12mp, "photo24.bmp", 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Encode, rle4_photo_12mp, "photo24.bmp", 4)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, rle4_photo_12mp, "photo24.bmp", 4)->Unit(benchmark::kMillisecond);

}  // namespace
