// Benchmark pictures: the 24-bit pictures of bench/make-images, and 1-, 4- and 8-bit pictures
// derived from them by a fixed rule (so the figures do not depend on the colour reductions).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "VxDIB/VxDIB.h"
#include "VxDIB/VxStorage.h"
#include "tests/records/DIBRecord.h"

namespace korvel::bench {

// Index of a colour at 8 bits (3-3-2), 4 bits (one bit per component plus a brightness bit) and
// 1 bit (brightness at least half).
inline int IndexOf(int bits, int r, int g, int b) {
  const int sum = r + g + b;
  switch (bits) {
    case 8:
      return (r >> 5) << 5 | (g >> 5) << 2 | b >> 6;
    case 4:
      return (r >> 7) << 3 | (g >> 7) << 2 | (b >> 7) << 1 | (sum >= 384);
    default:
      return sum >= 384;
  }
}

inline void SetRulePalette(TDIBInfos& d, int bits) {
  const int n = 1 << bits;
  d.Header.biClrUsed = static_cast<std::uint32_t>(n);
  for (int i = 0; i < n; ++i) {
    std::uint8_t r, g, b;
    if (bits == 8) {
      r = static_cast<std::uint8_t>((i >> 5) * 36);
      g = static_cast<std::uint8_t>(((i >> 2) & 7) * 36);
      b = static_cast<std::uint8_t>((i & 3) * 85);
    } else if (bits == 4) {
      const int lift = (i & 1) * 64;
      r = static_cast<std::uint8_t>(((i >> 3) & 1) * 191 + lift);
      g = static_cast<std::uint8_t>(((i >> 2) & 1) * 191 + lift);
      b = static_cast<std::uint8_t>(((i >> 1) & 1) * 191 + lift);
    } else {
      r = g = b = static_cast<std::uint8_t>(i * 255);
    }
    d.ColorTable[i] = {b, g, r, 0};
  }
}

// The 24-bit picture bench/work/NAME.bmp, loaded once.
inline const TDIBInfos& TrueColor(const std::string& name) {
  static std::map<std::string, std::unique_ptr<TVxDIB>> loaded;
  auto& slot = loaded[name];
  if (!slot) {
    auto dib = std::make_unique<TVxDIB>();
    dib->LoadFromFile(std::string(KORVEL_BENCH_WORK) + name + ".bmp");
    slot = std::move(dib);
  }
  return slot->Storage().DIBInfos;
}

// NAME at the given bit count (1, 4, 8 by the rule above; 24 as loaded), made once.
inline const TDIBInfos& Picture(const std::string& name, int bits) {
  const TDIBInfos& source = TrueColor(name);
  if (bits == 24) return source;
  static std::map<std::pair<std::string, int>, std::unique_ptr<test::DIBRecord>> made;
  auto& slot = made[{name, bits}];
  if (!slot) {
    const BITMAPINFOHEADER& h = source.Header;
    const std::int64_t inStride = RowStride(h.biWidth, 24);
    // The source's header at the new bit count, with zero padding.
    auto picture = std::make_unique<test::DIBRecord>(
        test::DIBRecordSpec{.width = h.biWidth,
                            .height = h.biHeight,
                            .bitCount = bits,
                            .compression = h.biCompression,
                            .xPelsPerMeter = h.biXPelsPerMeter,
                            .yPelsPerMeter = h.biYPelsPerMeter,
                            .clrImportant = h.biClrImportant,
                            .padding = 0},
        [&](std::int32_t x, std::int64_t k) {
          const std::uint8_t* in = source.Bits + k * inStride;
          return static_cast<std::uint32_t>(IndexOf(bits, in[3 * x + 2], in[3 * x + 1], in[3 * x]));
        });
    SetRulePalette(picture->infos, bits);
    slot = std::move(picture);
  }
  return slot->infos;
}

// Runs convert(source, result) per iteration and reports megapixels per second.
template <class Convert>
void RunConversion(benchmark::State& state, const std::string& name, int bits, Convert convert) {
  const TDIBInfos* source = nullptr;
  try {
    source = &Picture(name, bits);
  } catch (const std::exception& e) {
    state.SkipWithError((name + ": " + e.what() + " (run bench/make-images)").c_str());
    return;
  }
  for (auto _ : state) {
    TDIBInfos result;
    convert(*source, result);
    benchmark::DoNotOptimize(result.Bits);
    ReleaseMemory(result.FMOHandle, result.Bits, false);
  }
  const double pixels = static_cast<double>(source->Header.biWidth) * AbsHeight(source->Header);
  state.counters["MP/s"] = benchmark::Counter(
      pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace korvel::bench
