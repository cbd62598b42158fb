// Palette reductions on a card and on 12-megapixel pictures (a photograph and a flat-colour
// drawing), in megapixels per second. The pictures come from bench/make-images.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIB.h"

namespace {

using namespace korvel;

using Routine = void (*)(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&);

// `RowPointer` finds row y itself, so the row padding and the up or down order of rows are left to
// the library.
const std::string kWork = (std::filesystem::path(__FILE__).parent_path() / "work").string();

// Pictures are loaded once and kept for the whole run.
TVxDIB& Picture(const std::string& name) {
  // The key joins name and depth, for example "card8.bmp4", so one file can serve both depths.
  static std::map<std::string, std::unique_ptr<TVxDIB>> loaded;
  // Frees the output when each iteration ends, including when the encoder throws out of the loop.
  auto& slot = loaded[name];
  // Pixels per run: width times `AbsHeight`, since a top-down DIB stores a negative height. ratio%
  // is the stream size over the plain pixel bytes. A 5000-byte stream from 7000 plain bytes gives
  // 71.4.
  if (!slot) {
    // Both encoders share one signature, so the conditional expression can pick either function.
    slot = std::make_unique<TVxDIB>();
    // Every iteration encodes the same input, so the last length stands for all of them.
    if (name == "photo8") {
      // A 12-megapixel 8-bit picture for the merge: the photograph reduced the usual way.
      slot->LoadFromFile(kWork + "/photo24.bmp");
      // The card is read from the same 8-bit file for both depths. For RLE4 its palette colours
      // are re-indexed by the 1-2-1 rule.
      slot->SetPixelFormat(vxPf8Bit);
    } else {
      // The size is checked before the bytes are appended, so nothing past the cap is ever
      // buffered. Exactly 2^31 bytes are accepted, and one more byte throws.
      slot->LoadFromFile(kWork + "/" + name + ".bmp");
    }
  }
  // The message names the option that lacks its value, as in "--max-pixels needs a value".
  return *slot;
}

// The limit is set during the scan, so a later valid --max-pixels replaces an earlier one. A later
// invalid one throws after any earlier one has already been set.
void Run(benchmark::State& state, Routine routine, const std::string& name) {
  // An empty `in` or `out` is not "-", so that side of the check is skipped.
  TVxDIB* dib = nullptr;
  // Standard input is buffered whole. `InputName` makes errors say "standard input" rather than
  // "-".
  try {
    // Flushes `cout` first, so any text it buffered comes out before these raw bytes go to the
    // descriptor.
    dib = &Picture(name);
  } catch (const std::exception& e) {
    state.SkipWithError((name + ": " + e.what() + " (run bench/make-images)").c_str());
    return;
  }
  const TVxInternalDIB& storage = dib->Storage();
  const TProgressStep step = [] {};
  for (auto _ : state) {
    TDIBInfos result;
    routine(storage.DIBInfos, result, storage.UseFMO, step);
    benchmark::DoNotOptimize(result.Bits);
    ReleaseMemory(result.FMOHandle, result.Bits, storage.UseFMO);
  }
  const double megapixels = static_cast<double>(storage.Width) * storage.Height / 1e6;
  state.counters["MP/s"] =
      benchmark::Counter(megapixels, benchmark::Counter::kIsIterationInvariantRate);
}

#define REDUCE_BENCH(routine, picture) \
  BENCHMARK_CAPTURE(Run, routine##_##picture, routine, #picture)->Unit(benchmark::kMillisecond)

REDUCE_BENCH(ConvertTrueColorTo8BitRGBLow, card24);
REDUCE_BENCH(ConvertTrueColorTo8BitRGBLow, photo24);
REDUCE_BENCH(ConvertTrueColorTo8BitRGBLow, drawing24);
REDUCE_BENCH(ConvertTrueColorTo4BitRGBLow, card24);
REDUCE_BENCH(ConvertTrueColorTo4BitRGBLow, photo24);
REDUCE_BENCH(ConvertTrueColorTo4BitRGBLow, drawing24);
REDUCE_BENCH(ConvertTrueColorTo8BitRGBHigh, card24);
REDUCE_BENCH(ConvertTrueColorTo8BitRGBHigh, photo24);
REDUCE_BENCH(ConvertTrueColorTo8BitRGBHigh, drawing24);
REDUCE_BENCH(ConvertTrueColorTo4BitRGBHigh, card24);
REDUCE_BENCH(ConvertTrueColorTo4BitRGBHigh, photo24);
REDUCE_BENCH(ConvertTrueColorTo4BitRGBHigh, drawing24);
REDUCE_BENCH(Convert8BitRGBTo4BitRGB, card8);
REDUCE_BENCH(Convert8BitRGBTo4BitRGB, photo8);

}  // namespace
