// Reading mask and font images pixel by pixel as colours. Stamping only needs each pixel's RGB
// colour, so it works against this small interface; the window may hand in its own reader.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "VxDIB/VxDIB.h"

namespace korvel {

class TPixelReader {
public:
  virtual ~TPixelReader() = default;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  // The colour value of pixel (X, Y), (0, 0) being the top-left pixel as shown. Positions
  // outside the picture read as black.
  virtual TColor GetPixelColor(int X, int Y) const = 0;
};

// A BMP file read with the DIB library: every bit count the library reads (16- and 32-bit files
// arrive as 24-bit), run-length-encoded files included. Only the top-left part that stamping can
// use (kStampSourceWidth x kStampSourceHeight) is read and decoded; pixels past it read as
// black, and GetWidth and GetHeight give the file's own size. A small file that claims a huge
// picture so costs no more than its own bytes.
class TDIBPixelReader : public TPixelReader {
public:
  explicit TDIBPixelReader(const std::string& FileName);
  // The same for BMP file bytes in a stream.
  explicit TDIBPixelReader(TStream& Stream);

  int GetWidth() const override { return FWidth; }
  int GetHeight() const override { return FHeight; }
  TColor GetPixelColor(int X, int Y) const override;

private:
  void Load(TStream& Stream);

  TVxDIB FDIB;  // the part read
  int FWidth = 0;
  int FHeight = 0;
  int FPartWidth = 0;
  int FPartHeight = 0;
  bool FTrueColor = false;
  // The valid palette entries; indices past them (which a hostile file can hold) read as black.
  TColor FPalette[kMaxColors] = {};
};

// Opens a mask or font image. Raises whatever the reader raises for a missing or bad file.
using TImageReader = std::function<std::unique_ptr<TPixelReader>(const std::string& FileName)>;

std::unique_ptr<TPixelReader> ReadBmpImage(const std::string& FileName);

}  // namespace korvel
