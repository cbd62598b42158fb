#include "platform/DeviceCanvas.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/HandleTable.h"

namespace korvel {

namespace {

// The information block StretchDIBits reads: the header and a full colour table.
struct ImageInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};

bool DrawableImage(const TCanvasImage& image) {
  const int bc = image.BitCount;
  return image.Bits && image.Width > 0 && image.Height != 0 &&
         (bc == 1 || bc == 4 || bc == 8 || bc == 24);
}

bool FitsInt(std::int64_t v) {
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

}  // namespace

TDeviceCanvas::TDeviceCanvas(HDC__* DC) : FDC(DC) {}

TDeviceCanvas::~TDeviceCanvas() {
  if (FPalette && FOwnPalette) ::SelectPalette(FDC, FOwnPalette, TRUE);
}

THandle TDeviceCanvas::SelectPalette(THandle Palette, bool ForceBackground) {
  HPALETTE target;
  if (Palette) {
    const auto* palette = handles::Find<handles::PaletteObject>(Palette);
    if (!palette || !palette->native) return 0;
    target = static_cast<HPALETTE>(palette->native);
  } else {
    target = FOwnPalette ? FOwnPalette : static_cast<HPALETTE>(::GetStockObject(DEFAULT_PALETTE));
  }
  HPALETTE before = ::SelectPalette(FDC, target, ForceBackground ? TRUE : FALSE);
  if (!before) return 0;
  if (!FOwnPalette) FOwnPalette = before;
  const THandle old = FPalette;
  FPalette = Palette;
  return old;
}

int TDeviceCanvas::RealizePalette() {
  const UINT changed = ::RealizePalette(FDC);
  return changed == GDI_ERROR ? 0 : static_cast<int>(changed);
}

int TDeviceCanvas::SetStretchBltMode(int Mode) { return ::SetStretchBltMode(FDC, Mode); }

void TDeviceCanvas::StretchImage(const TRect& Dest, const TRect& Source, const TCanvasImage& Image,
                                 TCopyMode Rop) {
  if (!DrawableImage(Image)) return;
  std::int64_t dx = Dest.Left, dy = Dest.Top;
  std::int64_t dw = static_cast<std::int64_t>(Dest.Right) - Dest.Left;
  std::int64_t dh = static_cast<std::int64_t>(Dest.Bottom) - Dest.Top;
  std::int64_t sx = Source.Left, sy = Source.Top;
  std::int64_t sw = static_cast<std::int64_t>(Source.Right) - Source.Left;
  std::int64_t sh = static_cast<std::int64_t>(Source.Bottom) - Source.Top;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  // The destination goes to the device with positive extents; mirroring is asked for with a
  // negative source extent.
  if (dw < 0) {
    dx += dw;
    dw = -dw;
    sx += sw;
    sw = -sw;
  }
  // A negative source width reads leftwards from the column at xSrc, that column included.
  if (sw < 0) --sx;
  if (dh < 0) {
    dy += dh;
    dh = -dh;
    sy += sh;
    sh = -sh;
  }
  // The device counts source rows from the picture's bottom row, whichever way it is stored.
  const std::int64_t ySrc = Image.AbsHeight() - sy - sh;
  for (const std::int64_t v : {dx, dy, dw, dh, sx, ySrc, sw, sh})
    if (!FitsInt(v)) return;

  ImageInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = Image.Width;
  info.header.biHeight = Image.Height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(Image.BitCount);
  info.header.biCompression = BI_RGB;
  // biClrUsed 0: a full table of the bit count follows; entries past the picture's own colours
  // stay black, as an index past the table reads on every canvas.
  if (Image.BitCount <= 8 && Image.ColorTable) {
    const int entries = std::clamp(Image.ColorCount, 0, 1 << Image.BitCount);
    std::memcpy(info.colors, Image.ColorTable, 4 * static_cast<std::size_t>(entries));
  }
  ::StretchDIBits(FDC, static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(dw),
                  static_cast<int>(dh), static_cast<int>(sx), static_cast<int>(ySrc),
                  static_cast<int>(sw), static_cast<int>(sh), Image.Bits,
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, Rop);
}

void TDeviceCanvas::LineTo(int X, int Y) {
  // A cosmetic pen: one pixel wide whatever the mapping.
  if (HPEN pen = ::CreatePen(PS_SOLID, 0, PenColor & 0xFFFFFF)) {
    HGDIOBJ before = ::SelectObject(FDC, pen);
    ::MoveToEx(FDC, PenX, PenY, nullptr);
    ::LineTo(FDC, X, Y);
    ::SelectObject(FDC, before);
    ::DeleteObject(pen);
  }
  MoveTo(X, Y);
}

void TDeviceCanvas::FillRect(const TRect& Rect) {
  // An inverted rectangle is empty here, as on every canvas; GDI would fill it turned round.
  if (Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) return;
  if (HBRUSH brush = ::CreateSolidBrush(BrushColor & 0xFFFFFF)) {
    const RECT r{Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
    ::FillRect(FDC, &r, brush);
    ::DeleteObject(brush);
  }
}

}  // namespace korvel
