// Builds BMP files byte by byte for tests, so each fixture shows exactly the field it is about.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VxDIB/VxDIB.h"

namespace korvel::test {

using Bytes = std::vector<std::uint8_t>;

struct BmpSpec {
  std::uint32_t headerSize = 40;  // 40 or 12 (core header); anything else is written as given
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 8;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 3780;
  std::int32_t yPelsPerMeter = 3780;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;
  std::vector<std::uint32_t> masks;  // written after the header when not empty
  Bytes colors;                       // colour data as written (quads, or triples for core)
  Bytes gap;                          // bytes between the colour data and the pixels
  Bytes pixels;                       // pixel data as written
  std::optional<std::uint32_t> bfSize;     // default: the real file size
  std::optional<std::uint32_t> bfOffBits;  // default: where the pixels really start
};

Bytes BuildBmp(const BmpSpec& spec);

// count quads (blue, green, red, 0) where entry i is (i, 2i, 3i) modulo 256, or the given colours.
Bytes GreyishQuads(int count);
Bytes Quad(std::uint8_t blue, std::uint8_t green, std::uint8_t red);

// Rows of stride bytes, row r (in file order) filled by fill(r, byteIndex).
template <class F>
Bytes MakeRows(int rows, int stride, F fill) {
  Bytes out;
  for (int r = 0; r < rows; ++r)
    for (int b = 0; b < stride; ++b) out.push_back(static_cast<std::uint8_t>(fill(r, b)));
  return out;
}

void LoadBytes(TVxDIB& dib, const Bytes& bytes);
Bytes SaveBytes(const TVxDIB& dib);
Bytes ReadFile(const std::string& path);

}  // namespace korvel::test
