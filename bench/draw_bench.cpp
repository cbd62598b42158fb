// Showing and exchanging the card: Draw in the three halftone modes at the window's scale, the
// DIB canvas, and a clipboard copy and paste. The card is bench/work/card8.bmp (74 x 94, 8 bit).
#include <benchmark/benchmark.h>

#include <string>

#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDraw.h"
#include "platform/Clipboard.h"
#include "platform/RasterCanvas.h"

using namespace korvel;

namespace {

const std::string kWork = std::string(KORVEL_BENCH_WORK);

// The card drawn at 1x, 2x and 4x, as the picture box shows it.
void BM_DrawCard(benchmark::State& state) {
  TVxDIB card;
  card.LoadFromFile(kWork + "card8.bmp");
  card.HalftoneMode = static_cast<std::uint8_t>(state.range(0));
  const int scale = static_cast<int>(state.range(1));
  TMemoryCanvas canvas(74 * scale, 94 * scale);
  for (auto _ : state) card.Draw(canvas, {0, 0, 74 * scale, 94 * scale});
  state.SetItemsProcessed(state.iterations() * 74 * 94 * scale * scale);
}
BENCHMARK(BM_DrawCard)->ArgsProduct({{0, 1, 2}, {1, 2, 4}})->ArgNames({"mode", "scale"});

// Opening a canvas on the card and drawing a frame into its own pixels.
void BM_CanvasFrame(benchmark::State& state) {
  TVxDIB card;
  card.LoadFromFile(kWork + "card8.bmp");
  for (auto _ : state) {
    TVxDIBCanvas canvas(&card);
    canvas.PenColor = 0x0000FF;
    canvas.MoveTo(0, 0);
    canvas.LineTo(73, 0);
    canvas.LineTo(73, 93);
    canvas.LineTo(0, 93);
    canvas.LineTo(0, 0);
  }
}
BENCHMARK(BM_CanvasFrame);

// Copy (a CF_DIB block) and paste (a new picture from it).
void BM_ClipboardCopyPaste(benchmark::State& state) {
  TVxDIB card, pasted;
  card.LoadFromFile(kWork + "card8.bmp");
  for (auto _ : state) {
    std::uint16_t format;
    THandle data, palette;
    card.SaveToClipboardFormat(format, data, palette);
    pasted.LoadFromClipboardFormat(format, data, palette);
    GlobalFree(data);
  }
}
BENCHMARK(BM_ClipboardCopyPaste);

}  // namespace
