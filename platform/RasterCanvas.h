// Canvases that draw pixel by pixel: TRasterCanvas does the drawing over two pixel hooks, and
// TMemoryCanvas is a 24-bit surface in memory that also logs what it was asked to do (tests,
// and any program that wants to draw without a window).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Canvas.h"

namespace korvel {

class TRasterCanvas : public TCanvas {
public:
  THandle SelectPalette(THandle Palette, bool ForceBackground) override;
  int RealizePalette() override;
  int SetStretchBltMode(int Mode) override;
  // Nearest source pixel for every destination pixel, whatever the stretch mode.
  void StretchImage(const TRect& Dest, const TRect& Source, const TCanvasImage& Image,
                    TCopyMode Rop) override;
  void LineTo(int X, int Y) override;
  void FillRect(const TRect& Rect) override;

  THandle SelectedPalette() const { return FPalette; }
  int StretchBltMode() const { return FStretchMode; }

protected:
  // The surface: its size and one pixel's colour. Callers stay inside 0..Width-1, 0..Height-1.
  virtual int SurfaceWidth() const = 0;
  virtual int SurfaceHeight() const = 0;
  virtual TColor GetPixel(int X, int Y) const = 0;
  virtual void SetPixel(int X, int Y, TColor Color) = 0;

private:
  void Plot(int X, int Y, TColor Color);

  THandle FPalette = 0;
  int FStretchMode = BLACKONWHITE;  // a fresh device context starts in this mode
};

class TMemoryCanvas : public TRasterCanvas {
public:
  // A Width x Height surface filled with Background.
  TMemoryCanvas(int Width, int Height, TColor Background = 0xFFFFFF);

  THandle SelectPalette(THandle Palette, bool ForceBackground) override;
  int RealizePalette() override;
  int SetStretchBltMode(int Mode) override;
  void StretchImage(const TRect& Dest, const TRect& Source, const TCanvasImage& Image,
                    TCopyMode Rop) override;
  void LineTo(int X, int Y) override;
  void FillRect(const TRect& Rect) override;

  TColor Pixel(int X, int Y) const { return GetPixel(X, Y); }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  // One line per call, in order, e.g. "SelectPalette 0x1234 background", "RealizePalette",
  // "SetStretchBltMode 3", "StretchImage 0,0,74,94 <- 0,0,74,94 8bit 256 colors rop 0xcc0020",
  // "LineTo 1,2 from 0,0", "FillRect 0,0,4,4".
  std::vector<std::string> Log;

protected:
  int SurfaceWidth() const override { return FWidth; }
  int SurfaceHeight() const override { return FHeight; }
  TColor GetPixel(int X, int Y) const override;
  void SetPixel(int X, int Y, TColor Color) override;

private:
  int FWidth;
  int FHeight;
  std::vector<TColor> FPixels;
};

}  // namespace korvel
