// What a conversion makes, as plain values, so that a model's result and the library's can be
// compared byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "VxDIB/VxDIBTypes.h"

namespace korvel::reference {

using Bytes = std::vector<std::uint8_t>;

// The result record of a conversion (header, the whole colour table and the pixel bytes or
// stream), or the text of the error it raises instead.
struct Outcome {
  std::string error;  // empty when the conversion succeeds
  BITMAPINFOHEADER header{};
  std::array<RGBQUAD, kColorTableEntries> colorTable{};
  Bytes bits;
  int steps = 0;  // progress steps of a colour reduction
};

// A failed conversion.
Outcome Failure(const std::string& message);

// A successful one: the source's header and colour table, and result pixels of bitCount bits
// per pixel, all 0 (rows padded to 4 bytes, as many as the source has).
Outcome PlainResult(const TDIBInfos& source, int bitCount);

// The result's stored row k (0 = first in memory) and pixel x in it, for writing.
std::uint8_t* ResultRow(Outcome& outcome, std::int64_t k);
void SetPixel(Outcome& outcome, std::int64_t k, std::int64_t x, std::uint32_t value);

// Pixel x of the source's stored row k: the palette index, or for 24 bits blue, green and red
// in bits 0-7, 8-15 and 16-23.
std::uint32_t SourcePixel(const TDIBInfos& source, std::int64_t k, std::int64_t x);

// Colour-table entry i, written as a plain colour with reserved byte 0.
void SetEntry(Outcome& outcome, int i, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Runs a library conversion into a fresh result record, given the progress step to pass on,
// and takes its outcome: the record (its pixel memory then released), or the message of the
// library error it raises.
using Conversion = std::function<void(TDIBInfos& result, const TProgressStep& step)>;
Outcome Capture(const Conversion& convert, bool useFMO);

// Empty when two outcomes agree byte for byte; else where they first differ, in words.
std::string Difference(const Outcome& expected, const Outcome& actual);

}  // namespace korvel::reference
