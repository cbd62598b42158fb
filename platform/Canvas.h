// The drawing surface: what the library's Draw and the window paint with.
//
// TCanvas is the contract a device implements (the window over QPainter, the DIB canvas over a
// picture's own pixel memory, TMemoryCanvas for tests). It is deliberately small: palette select
// and realise, stretch mode, copy mode, a stretch-blit of an uncompressed picture, pen lines and
// filled rectangles. Coordinates are device pixels, x to the right and y downwards.
//
// Packed pictures with a header and run-length-encoded data are not part of this contract: the
// library unpacks them (StretchDIBits in VxDIB/VxDraw.h) and hands the canvas plain rows.
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

namespace korvel {

// Colour value: red in bits 0-7, green 8-15, blue 16-23, top byte 0 (the library's TColor).
using TColor = std::uint32_t;

// Stretch modes (SetStretchBltMode). Every canvas here samples the nearest source pixel
// whatever the mode; the value is kept so that a caller can set and restore it.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

// Raster operations of a stretch-blit (the canvas's CopyMode). They combine colour values bit
// by bit: source S, destination D.
using TCopyMode = std::uint32_t;
inline constexpr TCopyMode cmSrcCopy = 0x00CC0020;     // S
inline constexpr TCopyMode cmSrcPaint = 0x00EE0086;    // S or D
inline constexpr TCopyMode cmSrcAnd = 0x008800C6;      // S and D
inline constexpr TCopyMode cmSrcInvert = 0x00660046;   // S xor D
inline constexpr TCopyMode cmNotSrcCopy = 0x00330008;  // not S
inline constexpr TCopyMode cmBlackness = 0x00000042;   // black
inline constexpr TCopyMode cmWhiteness = 0x00FF0062;   // white

// Combines source and destination colour values by a raster operation; an operation not
// listed above copies the source.
TColor ApplyCopyMode(TCopyMode Mode, TColor Source, TColor Dest);

// An uncompressed picture handed to a canvas: rows of Stride() bytes, each starting on a
// 4-byte boundary. Indices of 1-, 4- and 8-bit pictures name ColorTable entries; 24-bit pixels
// are (blue, green, red) byte triples.
struct TCanvasImage {
  int Width = 0;
  int Height = 0;    // > 0: rows stored bottom-up; < 0: top-down, |Height| rows
  int BitCount = 0;  // 1, 4, 8 or 24
  const std::uint8_t* ColorTable = nullptr;  // ColorCount (blue, green, red, 0) quads
  int ColorCount = 0;
  const std::uint8_t* Bits = nullptr;  // |Height| x Stride() bytes

  std::int64_t Stride() const { return (static_cast<std::int64_t>(Width) * BitCount + 31) / 32 * 4; }
  int AbsHeight() const { return Height < 0 ? -Height : Height; }
  // Colour of the pixel shown at (X, Y), (0, 0) being the top-left pixel. An index past the
  // colour table reads as black. X and Y must lie inside the picture.
  TColor PixelColor(int X, int Y) const;
};

class TCanvas {
public:
  virtual ~TCanvas() = default;

  // Selects a logical palette (0 for none) and returns the one selected before. Background
  // selection asks the device not to take over the system palette.
  virtual THandle SelectPalette(THandle Palette, bool ForceBackground) = 0;
  // Maps the selected palette onto the device; returns how many entries changed.
  virtual int RealizePalette() = 0;
  // Sets the stretch mode and returns the previous one.
  virtual int SetStretchBltMode(int Mode) = 0;

  // Draws the Source rectangle of Image (picture coordinates, y downwards from the top row)
  // stretched into Dest, combining each pixel with what is there by Rop. A negative width or
  // height of Dest mirrors the picture; an empty Dest draws nothing. Pixels outside the canvas
  // are clipped.
  virtual void StretchImage(const TRect& Dest, const TRect& Source, const TCanvasImage& Image,
                            TCopyMode Rop) = 0;

  // A line of the pen colour from the pen position to (X, Y), the end point itself excluded;
  // the pen position moves to (X, Y).
  virtual void LineTo(int X, int Y) = 0;
  // Fills Rect (Right and Bottom excluded) with the brush colour.
  virtual void FillRect(const TRect& Rect) = 0;

  void MoveTo(int X, int Y) {
    PenX = X;
    PenY = Y;
  }

  TCopyMode CopyMode = cmSrcCopy;  // the raster operation Draw uses
  TColor PenColor = 0;             // black
  TColor BrushColor = 0xFFFFFF;    // white
  int PenX = 0;
  int PenY = 0;
};

}  // namespace korvel
