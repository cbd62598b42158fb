// TCanvas over a QPainter: the library's Draw paints the card into the window through it.
// Pictures arrive unpacked (the library decodes run-length-encoded data on the way); each one is
// turned into a QImage of its source rectangle and drawn with nearest-pixel scaling, the raster
// operation becoming the painter's composition mode.
#pragma once

#include <QImage>

#include "platform/Canvas.h"

class QPainter;

namespace korvel::app {

class QtCanvas : public korvel::TCanvas {
public:
  explicit QtCanvas(QPainter& painter) : FPainter(painter) {}

  THandle SelectPalette(THandle Palette, bool ForceBackground) override;
  // A true-colour device: nothing to map, so no entry changes.
  int RealizePalette() override { return 0; }
  int SetStretchBltMode(int Mode) override;
  void StretchImage(const TRect& Dest, const TRect& Source, const TCanvasImage& Image,
                    TCopyMode Rop) override;
  void LineTo(int X, int Y) override;
  void FillRect(const TRect& Rect) override;

  THandle SelectedPalette() const { return FPalette; }

private:
  QPainter& FPainter;
  THandle FPalette = 0;
  int FStretchMode = BLACKONWHITE;
};

// The source rectangle of Image (clipped to the picture) as a 32-bit QImage; a null image when
// nothing of it lies inside the picture.
QImage ToQImage(const TCanvasImage& Image, const TRect& Source);

inline QRgb ToQRgb(TColor Color) {
  return qRgb(static_cast<int>(Color & 0xFF), static_cast<int>((Color >> 8) & 0xFF),
              static_cast<int>((Color >> 16) & 0xFF));
}

}  // namespace korvel::app
