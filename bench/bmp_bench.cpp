// Loading and saving BMP files, and pixel access over a card.
// Pictures come from bench/make-images (bench/work/).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "VxDIB/VxDIB.h"
#include "platform/Streams.h"

using namespace korvel;

namespace {

// File names are appended directly to this prefix.
const std::string kWork = std::string(KORVEL_BENCH_WORK);

// The counter is multiplied by the iterations and divided by the time: a 1000 x 1000 picture done
// 500 times in one second reports 500 MP/s.
void SetPixelRate(benchmark::State& state, const TVxDIB& dib) {
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(dib.GetWidth()) * dib.GetHeight() / 1e6,
      benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadFile(benchmark::State& state, const char* name) {
  const std::string path = kWork + name;
  TVxDIB dib;
  for (auto _ : state) dib.LoadFromFile(path);
  SetPixelRate(state, dib);
}

void BM_SaveFile(benchmark::State& state, const char* name) {
  TVxDIB dib;
  dib.LoadFromFile(kWork + name);
  const std::string out = kWork + "bench-out.bmp";
  // Each iteration overwrites the same file, removed once timing ends.
  for (auto _ : state) dib.SaveToFile(out);
  std::remove(out.c_str());
  SetPixelRate(state, dib);
}

// Loading a 24-bit file of about Arg KB: where mapping the pixel data overtakes reading it.
void BM_LoadFileOfSize(benchmark::State& state) {
  // Arg 64 gives sqrt(64 x 1024 / 3) = 147.8, truncated to 147, plus 1 = 148; 148 x 148 x 3 =
  // 65712 bytes, about 64 KB of pixels.
  const std::int64_t side = 1 + static_cast<std::int64_t>(
                                    std::sqrt(static_cast<double>(state.range(0)) * 1024 / 3));
  TVxDIB dib;
  dib.SetPixelFormat(vxPf24Bit);
  dib.SetWidth(static_cast<int>(side));
  dib.SetHeight(static_cast<int>(side));
  const std::string path = kWork + "bench-size.bmp";
  dib.SaveToFile(path);
  for (auto _ : state) {
    dib.LoadFromFile(path);
    // Reading a pixel after each load makes sure the load's pixel data is touched inside the timed
    // loop.
    benchmark::DoNotOptimize(dib.GetPixels(0, 0));
  }
  std::remove(path.c_str());
  SetPixelRate(state, dib);
}

void BM_LoadMemory(benchmark::State& state, const char* name) {
  TVxDIB dib;
  dib.LoadFromFile(kWork + name);
  TMemoryStream file;
  dib.SaveToStream(file);
  for (auto _ : state) {
    // Each load reads from the stream's position, so it is rewound first.
    file.Seek(0, TSeekOrigin::soBeginning);
    dib.LoadFromStream(file);
  }
  SetPixelRate(state, dib);
}

void BM_GetPixelsCard(benchmark::State& state) {
  TVxDIB dib;
  dib.LoadFromFile(kWork + "card8.bmp");
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int y = 0; y < dib.GetHeight(); ++y)
      for (int x = 0; x < dib.GetWidth(); ++x) sum += dib.GetPixels(x, y);
    benchmark::DoNotOptimize(sum);
  }
  SetPixelRate(state, dib);
}

void BM_SetPixelsCard(benchmark::State& state) {
  TVxDIB dib;
  dib.LoadFromFile(kWork + "card8.bmp");
  for (auto _ : state) {
    for (int y = 0; y < dib.GetHeight(); ++y)
      for (int x = 0; x < dib.GetWidth(); ++x) dib.SetPixels(x, y, (x + y) & 0xFF);
  }
  SetPixelRate(state, dib);
}

// The stamp's first write on a shared card pays the copy-on-write.
void BM_FirstWriteOnSharedCard(benchmark::State& state) {
  // result lives outside the loop, so each Assign also drops the copy made by the previous
  // iteration.
  TVxDIB original, result;
  original.LoadFromFile(kWork + "card8.bmp");
  for (auto _ : state) {
    // Assign shares the original's pixels; the SetPixels after it is what pays for the copy.
    result.Assign(&original);
    result.SetPixels(0, 0, 1);
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoadFile, card8, "card8.bmp");
BENCHMARK_CAPTURE(BM_LoadFile, card24, "card24.bmp");
// The 12-megapixel photo takes milliseconds per load, so it is reported in that unit.
BENCHMARK_CAPTURE(BM_LoadFile, photo12MP, "photo24.bmp")->Unit(benchmark::kMillisecond);
// A multiplier of 2 from 64 to 8192 gives eight sizes: 64, 128, 256, 512, 1024, 2048, 4096 and
// 8192 KB.
BENCHMARK(BM_LoadFileOfSize)->RangeMultiplier(2)->Range(64, 8192)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadMemory, photo12MP, "photo24.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveFile, card8, "card8.bmp");
BENCHMARK_CAPTURE(BM_SaveFile, photo12MP, "photo24.bmp")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetPixelsCard);
BENCHMARK(BM_SetPixelsCard);
BENCHMARK(BM_FirstWriteOnSharedCard);
