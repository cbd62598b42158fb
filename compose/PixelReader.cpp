#include "PixelReader.h"

namespace korvel {

TDIBPixelReader::TDIBPixelReader(const std::string& FileName) {
  FDIB.LoadFromFile(FileName);
  Prepare();
}

TDIBPixelReader::TDIBPixelReader(TStream& Stream) {
  FDIB.LoadFromStream(Stream);
  Prepare();
}

void TDIBPixelReader::Prepare() {
  // Compressed pixels cannot be read one by one; decode them to the plain form of the same
  // bit count.
  switch (FDIB.GetPixelFormat()) {
    case vxPf8BitRLE: FDIB.SetPixelFormat(vxPf8Bit); break;
    case vxPf4BitRLE: FDIB.SetPixelFormat(vxPf4Bit); break;
    default: break;
  }
  FWidth = FDIB.GetWidth();
  FHeight = FDIB.GetHeight();
  FTrueColor = FDIB.GetBitCount() == 24;
  const int colors = FDIB.ColorCount();
  for (int i = 0; i < colors && i < kMaxColors; ++i) FPalette[i] = FDIB.GetColors(i);
}

TColor TDIBPixelReader::GetPixelColor(int X, int Y) const {
  if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight) return 0;
  const std::int32_t value = FDIB.GetPixels(X, Y);
  if (FTrueColor) return static_cast<TColor>(value);
  return value >= 0 && value < kMaxColors ? FPalette[value] : 0;
}

std::unique_ptr<TPixelReader> ReadBmpImage(const std::string& FileName) {
  return std::make_unique<TDIBPixelReader>(FileName);
}

}  // namespace korvel
