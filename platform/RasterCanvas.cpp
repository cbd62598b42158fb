/*
 * Pixel drawing over four virtual hooks: ApplyCopyMode combines a source and a destination colour
 * per raster operation, TCanvasImage::PixelColor decodes one DIB pixel, and TRasterCanvas builds
 * stretching, lines and fills on SurfaceWidth, SurfaceHeight, GetPixel and SetPixel, clipping to
 * the surface before calling them. Palette selection and stretch mode are only recorded.
 * TMemoryCanvas logs each drawing call and then hands it to the base, keeping its pixels row by
 * row in a vector.
 */
#include "platform/RasterCanvas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvel {

// Colours hold red in the low byte and blue in bits 16 to 23; any mode not listed, source copy
// included, returns the source unchanged.
TColor ApplyCopyMode(TCopyMode Mode, TColor Source, TColor Dest) {
  switch (Mode) {
    case cmSrcPaint: return Source | Dest;
    case cmSrcAnd: return Source & Dest;
    case cmSrcInvert: return Source ^ Dest;
    // Inverting sets the top byte too, so it is masked back to 24 bits.
    case cmNotSrcCopy: return ~Source & 0xFFFFFF;
    case cmBlackness: return 0;
    case cmWhiteness: return 0xFFFFFF;
    default: return Source;
  }
}

TColor TCanvasImage::PixelColor(int X, int Y) const {
  // A positive Height means rows are stored bottom-up: with Height 10, Y 0 reads stored row 9; a
  // negative Height is read top-down.
  const int stored = Height > 0 ? Height - 1 - Y : Y;
  const std::uint8_t* row = Bits + stored * Stride();
  int index;
  switch (BitCount) {
    case 24: {
      // The 64-bit multiply keeps 3 * X from overflowing int for wide rows; bytes are blue, green,
      // red.
      const std::uint8_t* p = row + 3 * static_cast<std::int64_t>(X);
      return p[2] | p[1] << 8 | static_cast<TColor>(p[0]) << 16;
    }
    case 8: index = row[X]; break;
    // The high nibble is the left pixel: X 3 reads the low nibble of byte 1.
    case 4: index = X % 2 == 0 ? row[X / 2] >> 4 : row[X / 2] & 0x0F; break;
    // The most significant bit is the leftmost pixel: X 10 reads bit 5 of byte 1.
    case 1: index = (row[X / 8] >> (7 - X % 8)) & 1; break;
    default: return 0;
  }
  // An index past ColorCount, or a missing table, reads as black.
  if (index >= ColorCount || !ColorTable) return 0;
  const std::uint8_t* q = ColorTable + 4 * index;
  // Table entries are stored blue, green, red, reserved, so the bytes swap as in the 24-bit case.
  return q[2] | q[1] << 8 | static_cast<TColor>(q[0]) << 16;
}

// --- TRasterCanvas ---

THandle TRasterCanvas::SelectPalette(THandle Palette, bool) {
  // The palette is only remembered; RealizePalette maps no colours and reports 0.
  const THandle old = FPalette;
  FPalette = Palette;
  return old;
}

int TRasterCanvas::RealizePalette() { return 0; }

int TRasterCanvas::SetStretchBltMode(int Mode) {
  // The mode is stored and reported back, but StretchImage samples the nearest pixel whatever it
  // is.
  const int old = FStretchMode;
  FStretchMode = Mode;
  return old;
}

namespace {

// For each of count destination pixels, the source pixel nearest to its centre among
// sourceCount pixels, in reverse order when mirrored.
std::int64_t NearestSource(std::int64_t i, std::int64_t count, std::int64_t sourceCount,
                           bool mirrored) {
  // The centre of pixel i maps into the source: count 4 over sourceCount 2 gives 0,0,1,1, or
  // 1,1,0,0 mirrored; since 2i+1 < 2*count, j stays within 0..sourceCount-1.
  const std::int64_t j = (2 * i + 1) * sourceCount / (2 * count);
  return mirrored ? sourceCount - 1 - j : j;
}

bool DrawableImage(const TCanvasImage& image) {
  const int bc = image.BitCount;
  // Height may be negative (top-down) but not 0; the bit depths are exactly those PixelColor
  // decodes.
  return image.Bits && image.Width > 0 && image.Height != 0 &&
         (bc == 1 || bc == 4 || bc == 8 || bc == 24);
}

// Whether the operation reads the destination pixel.
bool ReadsDest(TCopyMode rop) {
  // Only these modes combine with the destination, so the others skip GetPixel.
  return rop == cmSrcPaint || rop == cmSrcAnd || rop == cmSrcInvert;
}

}  // namespace

void TRasterCanvas::StretchImage(const TRect& Dest, const TRect& Source, const TCanvasImage& Image,
                                 TCopyMode Rop) {
  // Differences are taken in 64 bits so extreme coordinates do not overflow int.
  const std::int64_t dw = static_cast<std::int64_t>(Dest.Right) - Dest.Left;
  const std::int64_t dh = static_cast<std::int64_t>(Dest.Bottom) - Dest.Top;
  const std::int64_t sw = static_cast<std::int64_t>(Source.Right) - Source.Left;
  const std::int64_t sh = static_cast<std::int64_t>(Source.Bottom) - Source.Top;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || !DrawableImage(Image)) return;

  // Either rectangle may be given reversed: the loops run from the lower corner over absolute
  // sizes, and the image flips when exactly one of the two is reversed, e.g. Dest.Left 10,
  // Dest.Right 0 with Source 0..5 mirrors horizontally.
  const std::int64_t x0 = std::min<std::int64_t>(Dest.Left, Dest.Right);
  const std::int64_t y0 = std::min<std::int64_t>(Dest.Top, Dest.Bottom);
  const std::int64_t sx0 = std::min<std::int64_t>(Source.Left, Source.Right);
  const std::int64_t sy0 = std::min<std::int64_t>(Source.Top, Source.Bottom);
  const std::int64_t adw = std::abs(dw), adh = std::abs(dh), asw = std::abs(sw), ash = std::abs(sh);
  const bool mirrorX = (dw < 0) != (sw < 0);
  const bool mirrorY = (dh < 0) != (sh < 0);

  // Only the destination pixels on the surface are visited.
  const std::int64_t iBegin = std::max<std::int64_t>(0, -x0);
  // i counts from x0, so with x0 -3, width 10 and a surface 5 wide, i runs 3..7 and x runs 0..4.
  const std::int64_t iEnd = std::min<std::int64_t>(adw, SurfaceWidth() - x0);
  const std::int64_t kBegin = std::max<std::int64_t>(0, -y0);
  const std::int64_t kEnd = std::min<std::int64_t>(adh, SurfaceHeight() - y0);
  if (iBegin >= iEnd || kBegin >= kEnd) return;

  // The source column for each visited destination column is worked out once and reused on every
  // row.
  std::vector<std::int64_t> columns;
  columns.reserve(static_cast<std::size_t>(iEnd - iBegin));
  for (std::int64_t i = iBegin; i < iEnd; ++i)
    columns.push_back(sx0 + NearestSource(i, adw, asw, mirrorX));

  const bool readsDest = ReadsDest(Rop);
  const int imageHeight = Image.AbsHeight();
  for (std::int64_t k = kBegin; k < kEnd; ++k) {
    const std::int64_t sy = sy0 + NearestSource(k, adh, ash, mirrorY);
    // A source rectangle may reach past the image; those rows and columns leave the destination
    // untouched.
    if (sy < 0 || sy >= imageHeight) continue;
    const int y = static_cast<int>(y0 + k);
    for (std::int64_t i = iBegin; i < iEnd; ++i) {
      const std::int64_t sx = columns[static_cast<std::size_t>(i - iBegin)];
      if (sx < 0 || sx >= Image.Width) continue;
      const int x = static_cast<int>(x0 + i);
      const TColor source = Image.PixelColor(static_cast<int>(sx), static_cast<int>(sy));
      // Modes that ignore the destination get 0 in its place.
      SetPixel(x, y, ApplyCopyMode(Rop, source, readsDest ? GetPixel(x, y) : 0));
    }
  }
}

void TRasterCanvas::Plot(int X, int Y, TColor Color) {
  // Plot is the clip that keeps LineTo's SetPixel calls inside the surface.
  if (X >= 0 && Y >= 0 && X < SurfaceWidth() && Y < SurfaceHeight()) SetPixel(X, Y, Color);
}

void TRasterCanvas::LineTo(int X, int Y) {
  // Bresenham from the pen position; the end point is left for the next segment to start on.
  std::int64_t x = PenX, y = PenY;
  const std::int64_t dx = std::abs(static_cast<std::int64_t>(X) - x);
  // dy is kept negative so one error term tracks both axes.
  const std::int64_t dy = -std::abs(static_cast<std::int64_t>(Y) - y);
  const int stepX = x < X ? 1 : -1;
  const int stepY = y < Y ? 1 : -1;
  std::int64_t error = dx + dy;
  // A segment wholly beyond one edge of the surface plots nothing, though the pen still moves to
  // its end.
  const bool outside = (x < 0 && X < 0) || (y < 0 && Y < 0) ||
                       (x >= SurfaceWidth() && X >= SurfaceWidth()) ||
                       (y >= SurfaceHeight() && Y >= SurfaceHeight());
  // From 0,0 to 3,1 (dx 3, dy -1, error 2) this plots 0,0, then 1,0, then 2,1, and stops on
  // reaching 3,1 without plotting it.
  while (!outside && (x != X || y != Y)) {
    Plot(static_cast<int>(x), static_cast<int>(y), PenColor);
    const std::int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y += stepY;
    }
  }
  MoveTo(X, Y);
}

void TRasterCanvas::FillRect(const TRect& Rect) {
  // Right and bottom are exclusive and the rectangle is clipped to the surface; an empty or
  // reversed rectangle draws nothing.
  const int left = std::max(Rect.Left, 0), top = std::max(Rect.Top, 0);
  const int right = std::min(Rect.Right, SurfaceWidth());
  const int bottom = std::min(Rect.Bottom, SurfaceHeight());
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) SetPixel(x, y, BrushColor);
}

// --- TMemoryCanvas ---

namespace {

std::string Hex(std::uint64_t v) {
  char text[24];
  // Lowercase hex with a 0x prefix, the form the log lines use.
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
  return text;
}

std::string RectText(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
         "," + std::to_string(r.Bottom);
}

}  // namespace

// Negative sizes become 0, leaving an empty surface on which every draw is clipped away.
TMemoryCanvas::TMemoryCanvas(int Width, int Height, TColor Background)
    : FWidth(std::max(Width, 0)),
      FHeight(std::max(Height, 0)),
      FPixels(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight), Background) {}

THandle TMemoryCanvas::SelectPalette(THandle Palette, bool ForceBackground) {
  // Each override logs before delegating, so a call is logged even when it draws nothing.
  Log.push_back("SelectPalette " + Hex(Palette) + (ForceBackground ? " background" : ""));
  return TRasterCanvas::SelectPalette(Palette, ForceBackground);
}

int TMemoryCanvas::RealizePalette() {
  Log.push_back("RealizePalette");
  return TRasterCanvas::RealizePalette();
}

int TMemoryCanvas::SetStretchBltMode(int Mode) {
  Log.push_back("SetStretchBltMode " + std::to_string(Mode));
  return TRasterCanvas::SetStretchBltMode(Mode);
}

void TMemoryCanvas::StretchImage(const TRect& Dest, const TRect& Source,
                                 const TCanvasImage& Image, TCopyMode Rop) {
  Log.push_back("StretchImage " + RectText(Dest) + " <- " + RectText(Source) + " " +
                std::to_string(Image.BitCount) + "bit " + std::to_string(Image.ColorCount) +
                " colors rop " + Hex(Rop));
  TRasterCanvas::StretchImage(Dest, Source, Image, Rop);
}

void TMemoryCanvas::LineTo(int X, int Y) {
  Log.push_back("LineTo " + std::to_string(X) + "," + std::to_string(Y) + " from " +
                std::to_string(PenX) + "," + std::to_string(PenY));
  TRasterCanvas::LineTo(X, Y);
}

void TMemoryCanvas::FillRect(const TRect& Rect) {
  Log.push_back("FillRect " + RectText(Rect));
  TRasterCanvas::FillRect(Rect);
}

TColor TMemoryCanvas::GetPixel(int X, int Y) const {
  // Row-major with no bounds check; TRasterCanvas only calls this inside the surface.
  return FPixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(FWidth) +
                 static_cast<std::size_t>(X)];
}

void TMemoryCanvas::SetPixel(int X, int Y, TColor Color) {
  // The top byte is dropped so stored colours compare as 24-bit values.
  FPixels[static_cast<std::size_t>(Y) * static_cast<std::size_t>(FWidth) +
          static_cast<std::size_t>(X)] = Color & 0xFFFFFF;
}

}  // namespace korvel
