#include "compose/PixelReader.h"

#include "compose/CardSize.h"
#include "platform/Streams.h"

namespace korvel {

TDIBPixelReader::TDIBPixelReader(const std::string& FileName) {
  TFileStream file(FileName, TFileMode::fmOpenRead);
  Load(file);
}

TDIBPixelReader::TDIBPixelReader(TStream& Stream) { Load(Stream); }

void TDIBPixelReader::Load(TStream& Stream) {
  const TPictureSize size = FDIB.LoadTopLeftFromStream(Stream, kStampSourceWidth, kStampSourceHeight);
  // A file the library keeps as stored (no plain form of its compression) cannot be read pixel
  // by pixel; GetPixelFormat refuses it here, as it refuses it for any reader.
  FDIB.GetPixelFormat();
  FWidth = size.Width;
  FHeight = size.Height;
  FPartWidth = FDIB.GetWidth();
  FPartHeight = FDIB.GetHeight();
  FTrueColor = FDIB.GetBitCount() == 24;
  const int colors = FDIB.ColorCount();
  for (int i = 0; i < colors && i < kMaxColors; ++i) FPalette[i] = FDIB.GetColors(i);
}

TColor TDIBPixelReader::GetPixelColor(int X, int Y) const {
  if (X < 0 || X >= FPartWidth || Y < 0 || Y >= FPartHeight) return 0;
  const std::int32_t value = FDIB.GetPixels(X, Y);
  if (FTrueColor) return static_cast<TColor>(value);
  return value >= 0 && value < kMaxColors ? FPalette[value] : 0;
}

std::unique_ptr<TPixelReader> ReadBmpImage(const std::string& FileName) {
  return std::make_unique<TDIBPixelReader>(FileName);
}

}  // namespace korvel
