// Error-diffusion halftones and exact-match conversions to 1 bit on a card (74 x 94) and on
// 12-megapixel pictures, in megapixels per second. Indexed sources are derived from the 24-bit
// pictures of bench/make-images by a fixed rule.
#include "VxDIB/VxConvert.h"
#include "bench/IndexedPictures.h"

namespace {

using namespace korvel;
using Routine = void (*)(const TDIBInfos&, TDIBInfos&, bool);
using MonoRoutine = void (*)(const TDIBInfos&, TDIBInfos&, bool, TColor);

void Halftone(benchmark::State& state, Routine routine, int bits, const char* picture) {
  bench::RunConversion(state, picture, bits,
                       [&](const TDIBInfos& s, TDIBInfos& r) { routine(s, r, false); });
}

void ToOneBit(benchmark::State& state, MonoRoutine routine, int bits, const char* picture) {
  // Mid grey: in the rule palettes and in the drawing some pixels match, most do not.
  bench::RunConversion(state, picture, bits,
                       [&](const TDIBInfos& s, TDIBInfos& r) { routine(s, r, false, 0x808080); });
}

BENCHMARK_CAPTURE(Halftone, ConvertToHalfTone_card24, ConvertToHalfTone, 24, "card24");
BENCHMARK_CAPTURE(Halftone, ConvertToHalfTone_photo24, ConvertToHalfTone, 24, "photo24")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Halftone, ConvertToHalfTone_photo8, ConvertToHalfTone, 8, "photo24")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Halftone, ConvertToHalfToneBW_card24, ConvertToHalfToneBW, 24, "card24");
BENCHMARK_CAPTURE(Halftone, ConvertToHalfToneBW_photo24, ConvertToHalfToneBW, 24, "photo24")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Halftone, ConvertToHalfToneBW_photo1, ConvertToHalfToneBW, 1, "photo24")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(ToOneBit, ConvertTrueColorTo1BitRGB_card24, ConvertTrueColorTo1BitRGB, 24,
                  "card24");
BENCHMARK_CAPTURE(ToOneBit, ConvertTrueColorTo1BitRGB_photo24, ConvertTrueColorTo1BitRGB, 24,
                  "photo24")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToOneBit, ConvertTrueColorTo1BitRGB_drawing24, ConvertTrueColorTo1BitRGB, 24,
                  "drawing24")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToOneBit, Convert8BitTo1BitRGB_photo8, Convert8BitTo1BitRGB, 8, "photo24")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ToOneBit, Convert4BitRGBTo1BitRGB_photo4, Convert4BitRGBTo1BitRGB, 4, "photo24")
    ->Unit(benchmark::kMillisecond);

}  // namespace
