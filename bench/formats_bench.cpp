// Loading a card from another program: a 74 x 94, 8-bit card as PNG and GIF against the same card
// as BMP, each from its file as the window and korvel-cli load it. The PNG card should load in
// at most twice the BMP card's time.
// Pictures come from bench/make-images (bench/work/).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "VxDIB/VxDIB.h"
#include "formats/Picture.h"

using namespace korvel;

namespace {

const std::string kWork = std::string(KORVEL_BENCH_WORK);

// The library's own BMP reader, as before PNG and GIF were read.
void BM_LoadBmpCardLibrary(benchmark::State& state) {
  TVxDIB dib;
  for (auto _ : state) dib.LoadFromFile(kWork + "card8.bmp");
}

void BM_LoadCard(benchmark::State& state, const char* name) {
  const std::string path = kWork + name;
  TVxDIB dib;
  for (auto _ : state) LoadPicture(dib, path);
}

void BM_SavePngCard(benchmark::State& state) {
  TVxDIB dib;
  dib.LoadFromFile(kWork + "card8.bmp");
  const std::string out = kWork + "bench-out.png";
  for (auto _ : state) SavePicture(dib, out);
  std::remove(out.c_str());
}

}  // namespace

BENCHMARK(BM_LoadBmpCardLibrary);
BENCHMARK_CAPTURE(BM_LoadCard, bmp, "card8.bmp");
BENCHMARK_CAPTURE(BM_LoadCard, png, "card8.png");
BENCHMARK_CAPTURE(BM_LoadCard, gif, "card8.gif");
BENCHMARK(BM_SavePngCard);
