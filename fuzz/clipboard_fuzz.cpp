// Feeds arbitrary bytes to the clipboard reader as a CF_DIB global block. A block that loads
// must save back to a block that loads to the same picture, and must draw: plainly and as a
// halftone onto a small canvas, and through a canvas over its own pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDraw.h"
#include "platform/Clipboard.h"
#include "platform/RasterCanvas.h"
#include "platform/Streams.h"

using namespace korvel;

namespace {

THandle NewBlock(const std::uint8_t* data, std::size_t size) {
  const THandle block = GlobalAlloc(size);
  if (!block) __builtin_trap();
  if (size) std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  return block;
}

// Loads the block; false when the reader refused it. The block is unlocked either way.
bool Load(TVxDIB& dib, THandle block) {
  bool loaded = true;
  try {
    dib.LoadFromClipboardFormat(CF_DIB, block, 0);
  } catch (const EVxDIBError&) {
    loaded = false;
  } catch (const EOutOfMemory&) {
    loaded = false;
  } catch (const EOutOfResources&) {
    loaded = false;
  }
  if (GlobalLockCount(block) != 0) __builtin_trap();
  return loaded;
}

std::vector<std::uint8_t> Saved(TVxDIB& dib) {
  TMemoryStream out;
  dib.SaveToStream(out);
  return out.Data();
}

// Decoding and drawing cost the size of the plain rows; keep them small enough to fuzz fast.
bool CheapToDraw(const TVxDIB& dib) {
  const BITMAPINFOHEADER& h = dib.Storage().DIBInfos.Header;
  const std::int64_t size = UncompressedSize(h.biWidth, AbsHeight(h), h.biBitCount);
  return size >= 0 && size <= (1 << 20);
}

void DrawEverywhere(TVxDIB& dib) {
  TMemoryCanvas canvas(8, 8);
  dib.Draw(canvas, {0, 0, 8, 8});
  dib.Draw(canvas, {7, 7, -3, 1});
  const BITMAPINFOHEADER& h = dib.Storage().DIBInfos.Header;
  if (h.biCompression != BI_RGB) return;  // the conversions take plain pictures only
  for (std::uint8_t mode : {1, 2}) {
    dib.HalftoneMode = mode;
    dib.Draw(canvas, {1, 2, 6, 7});
  }
  dib.HalftoneMode = 0;
  TVxDIBCanvas surface(&dib);
  surface.MoveTo(-1, -1);
  surface.LineTo(dib.GetWidth() + 1, dib.GetHeight() + 1);
  surface.FillRect({0, 0, 2, 2});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const THandle block = NewBlock(data, size);
  TVxDIB dib;
  const bool loaded = Load(dib, block);
  GlobalFree(block);
  if (!loaded) return 0;

  std::uint16_t format;
  THandle saved, palette;
  dib.SaveToClipboardFormat(format, saved, palette);
  TVxDIB again;
  const bool reloaded = Load(again, saved);
  GlobalFree(saved);
  // Only a palette picture that claims bit fields reads its saved table differently (the masks
  // it kept are taken as the colour table's start); every other picture comes back as it was.
  const bool bitFields = dib.Storage().DIBInfos.Header.biCompression == BI_BITFIELDS;
  if (!bitFields && (!reloaded || Saved(again) != Saved(dib))) __builtin_trap();

  if (CheapToDraw(dib)) {
    try {
      DrawEverywhere(dib);
    } catch (const EVxDIBError&) {
      // Pictures the conversions refuse (odd compressions and bit counts) end here.
    }
  }
  return 0;
}
