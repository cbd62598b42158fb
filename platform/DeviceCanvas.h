// TCanvas over a Windows device context (Windows build only): pictures go to the device with
// StretchDIBits, palettes are the system's HPALETTE objects behind our handles, and lines and
// rectangles are drawn with GDI pens and brushes.
#pragma once

#include "platform/Canvas.h"

struct HDC__;
struct HPALETTE__;

namespace korvel {

class TDeviceCanvas : public TCanvas {
public:
  // Draws on DC, which stays the caller's and must outlive the canvas.
  explicit TDeviceCanvas(HDC__* DC);
  // Puts the device context's own palette back if another one is selected, so that palette can
  // be deleted.
  ~TDeviceCanvas() override;
  TDeviceCanvas(const TDeviceCanvas&) = delete;
  TDeviceCanvas& operator=(const TDeviceCanvas&) = delete;

  // Palette 0 selects the device context's own palette again. A handle that is no palette of
  // ours selects nothing and returns 0.
  THandle SelectPalette(THandle Palette, bool ForceBackground) override;
  int RealizePalette() override;
  int SetStretchBltMode(int Mode) override;
  void StretchImage(const TRect& Dest, const TRect& Source, const TCanvasImage& Image,
                    TCopyMode Rop) override;
  void LineTo(int X, int Y) override;
  void FillRect(const TRect& Rect) override;

  HDC__* Handle() const { return FDC; }

private:
  HDC__* FDC;
  HPALETTE__* FOwnPalette = nullptr;  // the context's palette before our first selection
  THandle FPalette = 0;
};

}  // namespace korvel
