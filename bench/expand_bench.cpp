// Expansions to more bits per pixel on a card (74 x 94) and on a 12-megapixel photograph, in
// megapixels per second. The 1-, 4- and 8-bit sources are derived from the 24-bit pictures of
// bench/make-images by a fixed rule.
#include "VxDIB/VxConvert.h"
#include "bench/IndexedPictures.h"

namespace {

using namespace korvel;
using Routine = void (*)(const TDIBInfos&, TDIBInfos&, bool);

void Expand(benchmark::State& state, Routine routine, int bits, const char* picture) {
  bench::RunConversion(state, picture, bits,
                       [&](const TDIBInfos& s, TDIBInfos& r) { routine(s, r, false); });
}

#define EXPANSION(routine, bits)                                       \
  BENCHMARK_CAPTURE(Expand, routine##_card, routine, bits, "card24");  \
  BENCHMARK_CAPTURE(Expand, routine##_photo, routine, bits, "photo24") \
      ->Unit(benchmark::kMillisecond)

EXPANSION(Convert1BitRGBTo4BitRGB, 1);
EXPANSION(Convert1BitRGBTo8BitRGB, 1);
EXPANSION(Convert4BitRGBTo8BitRGB, 4);
EXPANSION(Convert1BitRGBToTrueColor, 1);
EXPANSION(Convert4BitRGBToTrueColor, 4);
EXPANSION(Convert8BitRGBToTrueColor, 8);

}  // namespace
