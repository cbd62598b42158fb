// Loading a card from another program: a 74 x 94, 8-bit card as PNG and GIF against the same card
// as BMP, each from its file as the window and korvel-cli load it. The PNG card should load in
// at most twice the BMP card's time.
// A large picture: a 4096 x 4096 true-colour PNG loads holding at most the file and one and a
// half times its DIB at its peak (counters peak_MB against budget_MB), and a card of the wrong
// size is refused from its header.
// Pictures come from bench/make-images (bench/work/); the large PNG is made here, once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// A 4096 x 4096 24-bit picture of noise in its low bits, as PNG: about 25 MB that deflate
// cannot squeeze much, like a photograph's.
std::string LargePng() {
  const std::string path = kWork + "large4096.png";
  if (std::filesystem::exists(path)) return path;
  TVxDIB dib;
  dib.SetBitCount(24);
  dib.SetWidth(4096);
  dib.SetHeight(4096);
  TVxInternalDIB& storage = dib.EditStorage();
  std::uint32_t state = 12345;
  for (std::int32_t i = 0; i < storage.DIBInfos.BitsSize; ++i) {
    state = state * 1103515245 + 12345;
    storage.DIBInfos.Bits[i] = static_cast<std::uint8_t>((i & 0xF0) | (state >> 28));
  }
  SavePicture(dib, path);
  return path;
}

// Linux's accounting of this process's resident memory (VmRSS, VmHWM) in bytes.
std::int64_t StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, field.size() + 1, field + ":") == 0)
      return std::stoll(line.substr(field.size() + 1)) * 1024;
  return 0;
}

// Resets VmHWM to the current resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_LoadLargePngPeak(benchmark::State& state) {
  const std::string path = LargePng();
  TVxDIB dib;
  std::int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dib.Assign(nullptr);  // the previous picture is not held while the next one loads
    const std::int64_t before = StatusBytes("VmRSS");
    ResetPeak();
    state.ResumeTiming();
    LoadPicture(dib, path);
    state.PauseTiming();
    peak = std::max(peak, StatusBytes("VmHWM") - before);
    state.ResumeTiming();
  }
  constexpr double kMB = 1 << 20;
  const double file = static_cast<double>(std::filesystem::file_size(path)) / kMB;
  const double picture = dib.Storage().DIBInfos.BitsSize / kMB;
  state.counters["file_MB"] = file;
  state.counters["dib_MB"] = picture;
  state.counters["peak_MB"] = static_cast<double>(peak) / kMB;
  state.counters["budget_MB"] = file + 1.5 * picture;
}

void BM_RefuseLargePngAsCard(benchmark::State& state) {
  const std::string path = LargePng();
  TVxDIB dib;
  for (auto _ : state) benchmark::DoNotOptimize(LoadPictureOfSize(dib, path, {74, 94}));
}

}  // namespace

BENCHMARK(BM_LoadBmpCardLibrary);
BENCHMARK_CAPTURE(BM_LoadCard, bmp, "card8.bmp");
BENCHMARK_CAPTURE(BM_LoadCard, png, "card8.png");
BENCHMARK_CAPTURE(BM_LoadCard, gif, "card8.gif");
BENCHMARK(BM_SavePngCard);
BENCHMARK(BM_LoadLargePngPeak)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefuseLargePngAsCard);
