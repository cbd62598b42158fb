// The jobs of the side-by-side comparison (bench/compare) inside one process, on one thread and
// on two (the argument): colour reductions, both halftones and the RLE8 codec on the
// 12-megapixel pictures of bench/make-images, and the card, which stays on one thread whatever
// is asked of it unless the count is forced, to show what a thread would cost it.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIB.h"
#include "VxDIB/VxStorage.h"
#include "VxDIB/VxProcessor.h"
#include "VxDIB/VxThreads.h"

namespace {

using namespace korvel;

using Job = std::function<void(const TDIBInfos&, TDIBInfos&)>;

// NAME.bmp of bench/work at the given pixel format (made once with the library's own
// conversions: the photograph reduced to 8 bits, the drawing to 8 bits and RLE8).
const TDIBInfos& Source(const std::string& name, TVxPixelFormat format) {
  static std::map<std::pair<std::string, int>, std::unique_ptr<TVxDIB>> made;
  auto& slot = made[{name, static_cast<int>(format)}];
  if (!slot) {
    slot = std::make_unique<TVxDIB>();
    slot->LoadFromFile(std::string(KORVEL_BENCH_WORK) + name + ".bmp");
    if (format != vxPf24Bit) slot->SetPixelFormat(format);
  }
  return slot->Storage().DIBInfos;
}

void Run(benchmark::State& state, const std::string& name, TVxPixelFormat format, Job job) {
  const TDIBInfos* source = nullptr;
  try {
    source = &Source(name, format);
  } catch (const std::exception& e) {
    state.SkipWithError((name + ": " + e.what() + " (run bench/make-images)").c_str());
    return;
  }
  SetConversionThreads(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TDIBInfos result;
    job(*source, result);
    benchmark::DoNotOptimize(result.Bits);
    ReleaseMemory(result.FMOHandle, result.Bits, false);
  }
  SetConversionThreads(0);
  const double megapixels =
      static_cast<double>(source->Header.biWidth) * AbsHeight(source->Header) / 1e6;
  state.counters["MP/s"] =
      benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

const TProgressStep kNoStep = [] {};

// The 24 to 8 bit Low reduction finding the cells with shifts, as on processors without the
// bit gather.
void To8LowWithShifts(const TDIBInfos& s, TDIBInfos& r) {
  SetBitGather(false);
  ConvertTrueColorTo8BitRGBLow(s, r, false, kNoStep);
  SetBitGather(true);
}

#define THREADS_BENCH(label, picture, format, call)                                    \
  BENCHMARK_CAPTURE(Run, label##_##picture, #picture, format,                          \
                    [](const TDIBInfos& s, TDIBInfos& r) { call; })                    \
      ->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->UseRealTime()

THREADS_BENCH(to8Low, photo24, vxPf24Bit, ConvertTrueColorTo8BitRGBLow(s, r, false, kNoStep));
THREADS_BENCH(to8LowShifts, photo24, vxPf24Bit, To8LowWithShifts(s, r));
THREADS_BENCH(to4Low, photo24, vxPf24Bit, ConvertTrueColorTo4BitRGBLow(s, r, false, kNoStep));
THREADS_BENCH(to8High, photo24, vxPf24Bit, ConvertTrueColorTo8BitRGBHigh(s, r, false, kNoStep));
THREADS_BENCH(halftone, photo24, vxPf24Bit, ConvertToHalfTone(s, r, false));
THREADS_BENCH(halftoneBW, photo24, vxPf24Bit, ConvertToHalfToneBW(s, r, false));
THREADS_BENCH(to24, photo24, vxPf8Bit, Convert8BitRGBToTrueColor(s, r, false));
THREADS_BENCH(rle8Encode, drawing24, vxPf8Bit, Convert8BitRGBTo8BitRLE(s, r, false));
THREADS_BENCH(rle8Decode, drawing24, vxPf8BitRLE, Convert8BitRLETo8BitRGB(s, r, false));
// The card: 0 is the size rule (one thread), 2 forces two.
BENCHMARK_CAPTURE(Run, to8Low_card24, "card24", vxPf24Bit,
                  [](const TDIBInfos& s, TDIBInfos& r) {
                    ConvertTrueColorTo8BitRGBLow(s, r, false, kNoStep);
                  })
    ->Arg(0)->Arg(2)->ArgName("threads")->UseRealTime();
BENCHMARK_CAPTURE(Run, halftone_card24, "card24", vxPf24Bit,
                  [](const TDIBInfos& s, TDIBInfos& r) { ConvertToHalfTone(s, r, false); })
    ->Arg(0)->Arg(2)->ArgName("threads")->UseRealTime();

}  // namespace
