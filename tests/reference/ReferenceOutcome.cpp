/*
 * Builds and compares the outcomes of reference conversions and of the library's own conversions.
 * PlainResult prepares a zero-filled result that copies the source header and colour table, and
 * SetPixel and SetEntry then fill it, while SourcePixel reads source pixels by bit depth. Capture
 * runs a library conversion, counting its progress callbacks and turning an EVxDIBError into a
 * failure outcome. Difference reports the first way two outcomes differ, or an empty string when
 * they agree.
 */
#include "tests/reference/ReferenceOutcome.h"

#include <algorithm>
#include <cstring>

#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxStorage.h"

namespace korvel::reference {

Outcome Failure(const std::string& message) {
  Outcome o;
  o.error = message;
  return o;
}

// The pixel bytes start at zero because SetPixel only ORs bits in; their count is one stride per
// row times the absolute height.
Outcome PlainResult(const TDIBInfos& source, int bitCount) {
  Outcome o;
  o.header = source.Header;
  o.header.biBitCount = static_cast<std::uint16_t>(bitCount);
  o.header.biCompression = BI_RGB;
  o.header.biSizeImage = 0;
  std::copy(source.ColorTable, source.ColorTable + kColorTableEntries, o.colorTable.begin());
  o.bits.assign(static_cast<std::size_t>(RowStride(source.Header.biWidth, bitCount) *
                                         AbsHeight(source.Header)),
                0);
  return o;
}

std::uint8_t* ResultRow(Outcome& outcome, std::int64_t k) {
  return outcome.bits.data() + k * RowStride(outcome.header.biWidth, outcome.header.biBitCount);
}

void SetPixel(Outcome& outcome, std::int64_t k, std::int64_t x, std::uint32_t value) {
  std::uint8_t* row = ResultRow(outcome, k);
  switch (outcome.header.biBitCount) {
    case 1:
      // Bits fill from the high end of each byte, so x = 10 sets 0x20 in byte 1.
      if (value) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);
      break;
    case 4:
      // Even x takes the high nibble, so x = 3 goes to the low nibble of byte 1.
      row[x / 2] |= static_cast<std::uint8_t>(x % 2 ? value : value << 4);
      break;
    default:
      row[x] = static_cast<std::uint8_t>(value);
      break;
  }
}

std::uint32_t SourcePixel(const TDIBInfos& source, std::int64_t k, std::int64_t x) {
  const int bits = source.Header.biBitCount;
  const std::uint8_t* row = source.Bits + k * RowStride(source.Header.biWidth, bits);
  switch (bits) {
    case 1:
      return row[x / 8] >> (7 - x % 8) & 1;
    case 4:
      return row[x / 2] >> (x % 2 ? 0 : 4) & 0x0F;
    case 8:
      return row[x];
    default:
      // Stored byte 0 lands in the low byte and byte 2 in bits 16 to 23, the position ColourAt
      // reads as red.
      return static_cast<std::uint32_t>(row[3 * x]) | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
  }
}

void SetEntry(Outcome& outcome, int i, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // The fields go in RGBQUAD order, blue first, with the reserved byte 0.
  outcome.colorTable[static_cast<std::size_t>(i)] = {blue, green, red, 0};
}

Outcome Capture(const Conversion& convert, bool useFMO) {
  Outcome o;
  TDIBInfos result{};
  try {
    // Each progress callback from the conversion adds one to steps.
    convert(result, [&o] { ++o.steps; });
  } catch (const EVxDIBError& e) {
    return Failure(e.what());
  }
  o.header = result.Header;
  std::copy(result.ColorTable, result.ColorTable + kColorTableEntries, o.colorTable.begin());
  o.bits.assign(result.Bits, result.Bits + result.BitsSize);
  ReleaseMemory(result.FMOHandle, result.Bits, useFMO);
  return o;
}

// Checks run in a fixed order and stop at the first difference: error text, then header bytes,
// table entries, pixel byte count, pixel bytes and progress steps.
std::string Difference(const Outcome& expected, const Outcome& actual) {
  if (expected.error != actual.error)
    return "error \"" + actual.error + "\", expected \"" + expected.error + "\"";
  // Two equal error messages count as a match without comparing anything else.
  if (!expected.error.empty()) return "";
  if (std::memcmp(&expected.header, &actual.header, sizeof expected.header) != 0) return "header";
  for (std::size_t i = 0; i < expected.colorTable.size(); ++i)
    if (std::memcmp(&expected.colorTable[i], &actual.colorTable[i], sizeof(RGBQUAD)) != 0)
      return "colour-table entry " + std::to_string(i);
  if (expected.bits.size() != actual.bits.size())
    return std::to_string(actual.bits.size()) + " pixel bytes, expected " +
           std::to_string(expected.bits.size());
  const auto at = std::mismatch(expected.bits.begin(), expected.bits.end(), actual.bits.begin());
  if (at.first != expected.bits.end())
    return "pixel byte " + std::to_string(at.first - expected.bits.begin()) + ": " +
           std::to_string(*at.second) + ", expected " + std::to_string(*at.first);
  if (expected.steps != actual.steps)
    return std::to_string(actual.steps) + " progress steps, expected " +
           std::to_string(expected.steps);
  return "";
}

}  // namespace korvel::reference
