/*
 * Carries out the library's TCanvas calls on a QPainter. StretchImage turns the source rectangle
 * into a QImage with ToQImage, mirrors it for a negative destination size and draws it, mapping
 * the raster operation to a composition mode. LineTo draws lines that leave out the end point, and
 * FillRect fills with the brush colour. SelectPalette and SetStretchBltMode only record the new
 * value and return the previous one. No drawing in this file reads those recorded values.
 */
#include "app/qt/QtCanvas.h"

#include <QPainter>
#include <algorithm>

namespace korvel::app {

namespace {

// Raster operations not listed here, a plain copy included, become CompositionMode_Source, which
// replaces the destination pixels.
QPainter::CompositionMode CompositionFor(TCopyMode Rop) {
  switch (Rop) {
    case cmSrcPaint: return QPainter::RasterOp_SourceOrDestination;
    case cmSrcAnd: return QPainter::RasterOp_SourceAndDestination;
    case cmSrcInvert: return QPainter::RasterOp_SourceXorDestination;
    case cmNotSrcCopy: return QPainter::RasterOp_NotSource;
    default: return QPainter::CompositionMode_Source;
  }
}

QColor ToQColor(TColor Color) { return QColor(ToQRgb(Color)); }

}  // namespace

QImage ToQImage(const TCanvasImage& Image, const TRect& Source) {
  // The source is clipped to the picture. For example, Source {-2,0,10,5} on an 8-pixel-wide image
  // gives columns 0 to 8. An empty result gives a null QImage.
  const int left = std::max(Source.Left, 0);
  const int top = std::max(Source.Top, 0);
  const int right = std::min(Source.Right, Image.Width);
  const int bottom = std::min(Source.Bottom, Image.AbsHeight());
  if (left >= right || top >= bottom) return {};
  QImage out(right - left, bottom - top, QImage::Format_RGB32);
  for (int y = top; y < bottom; ++y) {
    // Format_RGB32 holds one QRgb per pixel, so each row is written straight into the image's
    // scanline.
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y - top));
    for (int x = left; x < right; ++x) line[x - left] = ToQRgb(Image.PixelColor(x, y));
  }
  return out;
}

THandle QtCanvas::SelectPalette(THandle Palette, bool) {
  // The previous handle is returned so the caller can select it back.
  return std::exchange(FPalette, Palette);
}

int QtCanvas::SetStretchBltMode(int Mode) { return std::exchange(FStretchMode, Mode); }

void QtCanvas::StretchImage(const TRect& Dest, const TRect& Source, const TCanvasImage& Image,
                            TCopyMode Rop) {
  // A zero-width or zero-height destination draws nothing. Negative sizes are handled below.
  if (Dest.Width() == 0 || Dest.Height() == 0) return;
  // The target is normalised. For example, Dest Left 10 and Right 4 gives width -6, so the target
  // starts at x 4, is 6 pixels wide, and the picture is mirrored.
  const QRect target = QRect(QPoint(std::min(Dest.Left, Dest.Right), std::min(Dest.Top, Dest.Bottom)),
                             QSize(std::abs(Dest.Width()), std::abs(Dest.Height())));
  // save() and restore() keep the hint and composition mode from carrying over into later
  // painting.
  FPainter.save();
  FPainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Blackness and whiteness fill the target without reading the image.
  if (Rop == cmBlackness || Rop == cmWhiteness) {
    FPainter.fillRect(target, Rop == cmBlackness ? Qt::black : Qt::white);
  } else {
    QImage picture = ToQImage(Image, Source);
    if (!picture.isNull()) {
      // A negative destination width or height mirrors the picture.
      picture = picture.mirrored(Dest.Width() < 0, Dest.Height() < 0);
      FPainter.setCompositionMode(CompositionFor(Rop));
      FPainter.drawImage(target, picture);
    }
  }
  FPainter.restore();
}

void QtCanvas::LineTo(int X, int Y) {
  if (X != PenX || Y != PenY) {
    // The end point itself is not drawn: stop one pixel short along the longer axis.
    const int dx = X - PenX;
    const int dy = Y - PenY;
    // steps is the length along the longer axis.
    const int steps = std::max(std::abs(dx), std::abs(dy));
    FPainter.save();
    // Pen width 0 is Qt's cosmetic pen, one pixel wide at any scale.
    FPainter.setPen(QPen(ToQColor(PenColor), 0));
    FPainter.setRenderHint(QPainter::Antialiasing, false);
    // A line one step long draws only its starting pixel.
    if (steps == 1) {
      FPainter.drawPoint(PenX, PenY);
    } else {
      // For example, from (0,0) to (4,2): steps is 4 and t is 0.75, so the line ends at (3,1.5).
      const double t = static_cast<double>(steps - 1) / steps;
      FPainter.drawLine(QPointF(PenX, PenY), QPointF(PenX + dx * t, PenY + dy * t));
    }
    FPainter.restore();
  }
  // The pen moves to (X,Y) even when nothing was drawn, so the next LineTo starts there.
  MoveTo(X, Y);
}

void QtCanvas::FillRect(const TRect& Rect) {
  // The rectangle is filled with the brush colour, with Width() and Height() taken as its size.
  FPainter.fillRect(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), ToQColor(BrushColor));
}

}  // namespace korvel::app
