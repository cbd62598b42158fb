// Drawing DIBs: the device's stretch-blit of a stored picture, and TVxDIBCanvas, a drawing
// surface whose pixels are the very bytes of a DIB's own pixel memory.
#pragma once

#include <array>

#include "VxDIB/VxDIB.h"
#include "platform/Canvas.h"
#include "platform/RasterCanvas.h"

namespace korvel {

// Draws the whole picture of Infos stretched into Dest of Canvas, the way a display device
// takes a packed DIB: run-length-encoded data (BI_RLE8 with 8 bits, BI_RLE4 with 4 bits) is
// decoded on the way; a picture the device cannot show (another compression or bit count,
// fewer pixel bytes than its rows, run-length data that does not decode) draws nothing.
void StretchDIBits(TCanvas& Canvas, const TRect& Dest, const TDIBInfos& Infos, TCopyMode Rop);

// Deletes the library-wide halftone and black-and-white palettes that GetPalette makes on
// first use. Called when the library shuts down.
void DeleteSharedPalettes();

// While it exists, whatever is drawn on it is in the DIB's pixels at once, without copying.
// Opening it gives the DIB its own storage, which the canvas then holds: when the DIB takes
// another picture while the canvas is open (a size, format or load change, an assignment), the
// canvas goes on drawing on the one it opened on, which lives until the canvas is destroyed and
// is seen only by objects that share it. The DIB object itself must outlive the canvas.
// Destroying the canvas announces the DIB's change, so views of the DIB repaint; that runs in a
// destructor, so the DIB's OnChange handler must not throw. On 1-, 4- and 8-bit pictures a
// colour becomes the nearest entry of the picture's colour table.
class TVxDIBCanvas : public TRasterCanvas {
public:
  // Raises EVxDIBCanvasFailed when DIB is missing or its pixels are heap memory, and
  // EOutOfResources "TVxDIBCanvas.Create: Cannot Create Memory DC" when the picture cannot be
  // drawn on in place (run-length encoded, or no plain 1-, 4-, 8- or 24-bit rows).
  explicit TVxDIBCanvas(TVxDIB* DIB);
  ~TVxDIBCanvas() override;
  TVxDIBCanvas(const TVxDIBCanvas&) = delete;
  TVxDIBCanvas& operator=(const TVxDIBCanvas&) = delete;

  TVxDIB* DIB() const { return FDIB; }

protected:
  int SurfaceWidth() const override { return FSection.Width; }
  int SurfaceHeight() const override { return FSection.AbsHeight(); }
  TColor GetPixel(int X, int Y) const override;
  void SetPixel(int X, int Y, TColor Color) override;

private:
  void CleanUp();
  int NearestIndex(TColor Color) const;

  TVxDIB* FDIB = nullptr;
  TVxStorageHandle FStorage;  // the picture drawn on, held until the canvas is destroyed
  TCanvasImage FSection;      // its header facts over its pixel memory
  std::uint8_t* FBits = nullptr;
  THandle FOldPalette = 0;
  bool FPaletteSelected = false;
  // Colours already mapped to an index, by a hash of the colour: a picture drawn onto another
  // holds few distinct colours, and the table search costs up to 256 comparisons.
  struct CachedColor {
    TColor color = 0xFFFFFFFF;  // no colour value has a top byte
    int index = 0;
  };
  mutable std::array<CachedColor, 1024> FColorCache{};
};

}  // namespace korvel
