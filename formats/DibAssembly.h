// A decoded picture laid out as a BMP file, for the DIB library to read. The readers fill in the
// colour table and the rows; the library's own BMP reader then makes the DIB, so a picture from
// a PNG or GIF file is exactly the DIB its BMP twin would give, and the library stays a BMP
// library.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "VxDIB/VxDIB.h"

namespace korvel {

class TDibAssembly {
public:
  // Width x Height pixels of BitCount (1, 4, 8 or 24) bits and Colors colour-table entries (0
  // for 24 bits), every pixel 0 and every entry black. The caller has checked the size with
  // PictureSizeProblem.
  TDibAssembly(int Width, int Height, int BitCount, int Colors);

  void SetColor(int Index, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
  // 0 leaves the library's default resolution.
  void SetPelsPerMeter(std::int32_t X, std::int32_t Y);

  // Row Y counted from the top, RowStride(Width, BitCount) bytes.
  std::uint8_t* Row(int Y);
  // Sets the pixels of a 1-, 4- or 8-bit row from X on to Indices, one index a byte. The caller
  // keeps X + Indices.size() within the width and every index within the bit count.
  void PutIndices(std::uint8_t* Row, int X, std::span<const std::uint8_t> Indices) const;

  // Hands the file to the library's BMP reader. Dib changes only when that succeeds.
  void LoadInto(TVxDIB& Dib);

private:
  int FHeight;
  int FBitCount;
  int FColors;
  std::int64_t FStride;
  std::vector<std::uint8_t> FFile;
};

}  // namespace korvel
