// A decoded picture built straight into a DIB's own pixel memory. The readers fill in the colour
// table and the rows; the finished picture then replaces the caller's DIB in one step, so a
// picture is held once while it is decoded, and the caller's DIB is untouched by a failure.
#pragma once

#include <cstdint>
#include <span>

#include "VxDIB/VxDIB.h"

namespace korvel {

class TDibAssembly {
public:
  // Width x Height pixels of BitCount (1, 4, 8 or 24) bits and Colors colour-table entries (0
  // for 24 bits), every pixel 0 and every entry black, in pixel memory of Like's kind: bottom-up,
  // uncompressed, with the library's default resolution, as the library makes its own pictures.
  // The caller has checked the size with PictureSizeProblem.
  TDibAssembly(const TVxDIB& Like, int Width, int Height, int BitCount, int Colors);

  void SetColor(int Index, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
  // 0 leaves the library's default resolution.
  void SetPelsPerMeter(std::int32_t X, std::int32_t Y);

  // Row Y counted from the top, RowStride(Width, BitCount) bytes.
  std::uint8_t* Row(int Y);
  // Sets the pixels of a 1-, 4- or 8-bit row from X on to Indices, one index a byte. The caller
  // keeps X + Indices.size() within the width and every index within the bit count.
  void PutIndices(std::uint8_t* Row, int X, std::span<const std::uint8_t> Indices) const;

  // Puts the finished picture in place of Dib's, which keeps its conversion settings. Called
  // once, last.
  void LoadInto(TVxDIB& Dib);

private:
  int FHeight;
  int FBitCount;
  int FColors;
  TVxDIB FDib;  // the picture being built; nobody else holds its storage
};

}  // namespace korvel
