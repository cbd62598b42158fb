// Expansions to more bits per pixel. The palette expansions keep every index and the colour
// table; the expansions to 24 bits replace each index by its colour-table entry. Indices are
// used as stored, whatever biClrUsed says: the colour table has room for every 8-bit index.
//
// Rows are expanded a source byte at a time through lookup tables, in storage order (a top-down
// picture stays top-down); only the width's pixels are read, and result padding stays 0 because
// pixel memory arrives zero-filled.
#include <array>
#include <cstring>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxConvertShape.h"
#include "VxDIB/VxDIBErrors.h"

namespace korvel {

namespace {

using Byte = std::uint8_t;

// One 1-bit source byte as eight 8-bit indices, leftmost pixel first.
constexpr auto kBitsToBytes = [] {
  std::array<std::array<Byte, 8>, 256> table{};
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < 8; ++i) table[v][i] = static_cast<Byte>((v >> (7 - i)) & 1);
  return table;
}();

// One 1-bit source byte as four 4-bit bytes: the left pixel of each pair in the high nibble.
constexpr auto kBitsToNibbles = [] {
  std::array<std::array<Byte, 4>, 256> table{};
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < 4; ++i)
      table[v][i] = static_cast<Byte>(((v >> (7 - 2 * i)) & 1) << 4 | ((v >> (6 - 2 * i)) & 1));
  return table;
}();

// Bits of a source byte that belong to its first n pixels (n = 1..7).
constexpr Byte LeadingPixels1(int n) { return static_cast<Byte>(0xFF << (8 - n)); }

// A colour-table entry as the three bytes of a 24-bit pixel, plus one spare byte so that a
// pixel can be stored with one 4-byte copy when the next pixel overwrites the spare.
using Pixel24 = std::array<Byte, 4>;

Pixel24 EntryPixel(const TDIBInfos& source, int index) {
  const RGBQUAD& q = source.ColorTable[index];
  return {q.rgbBlue, q.rgbGreen, q.rgbRed, 0};
}

}  // namespace

void Convert1BitRGBTo4BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  CheckSource(Source, 1, BI_RGB,
              "Convert1BitRGBTo4BitRGB: Invalid Bitcount & Compression Combination");
  ConvertRows(Source, Result, UseFMO, 1, 4, [](const Byte* in, Byte* out, std::int32_t width) {
    const std::int32_t whole = width / 8;
    for (std::int32_t i = 0; i < whole; ++i)
      std::memcpy(out + 4 * i, kBitsToNibbles[in[i]].data(), 4);
    if (const int rest = width % 8) {
      // Masking off the padding bits keeps the unused low nibble of an odd width at 0.
      const Byte last = in[whole] & LeadingPixels1(rest);
      std::memcpy(out + 4 * whole, kBitsToNibbles[last].data(),
                  static_cast<std::size_t>((rest + 1) / 2));
    }
  });
}

void Convert1BitRGBTo8BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  CheckSource(Source, 1, BI_RGB,
              "Convert1BitRGBTo8BitRGB: Invalid Bitcount & Compression Combination");
  ConvertRows(Source, Result, UseFMO, 1, 8, [](const Byte* in, Byte* out, std::int32_t width) {
    const std::int32_t whole = width / 8;
    for (std::int32_t i = 0; i < whole; ++i)
      std::memcpy(out + 8 * i, kBitsToBytes[in[i]].data(), 8);
    if (const int rest = width % 8)
      std::memcpy(out + 8 * whole, kBitsToBytes[in[whole]].data(), static_cast<std::size_t>(rest));
  });
}

void Convert4BitRGBTo8BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  CheckSource(Source, 4, BI_RGB,
              "Convert4BitRGBTo8BitRGB: Invalid Bitcount & Compression Combination");
  ConvertRows(Source, Result, UseFMO, 4, 8, [](const Byte* in, Byte* out, std::int32_t width) {
    const std::int32_t whole = width / 2;
    for (std::int32_t i = 0; i < whole; ++i) {
      out[2 * i] = in[i] >> 4;
      out[2 * i + 1] = in[i] & 0x0F;
    }
    if (width % 2) out[2 * whole] = in[whole] >> 4;
  });
}

void Convert1BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  CheckSource(Source, 1, BI_RGB,
              "Convert1BitRGBToTrueColor: Invalid Bitcount & Compression Combination");
  // Each source byte value as its eight 24-bit pixels: 6 KB, cheaper to build than to walk
  // 12 megapixels bit by bit.
  std::array<std::array<Byte, 24>, 256> octets;
  const Pixel24 colors[2] = {EntryPixel(Source, 0), EntryPixel(Source, 1)};
  for (int v = 0; v < 256; ++v)
    for (int i = 0; i < 8; ++i)
      std::memcpy(&octets[v][3 * i], colors[(v >> (7 - i)) & 1].data(), 3);
  ConvertRows(Source, Result, UseFMO, 1, 24, [&](const Byte* in, Byte* out, std::int32_t width) {
    const std::int32_t whole = width / 8;
    for (std::int32_t i = 0; i < whole; ++i) std::memcpy(out + 24 * i, octets[in[i]].data(), 24);
    if (const int rest = width % 8)
      std::memcpy(out + 24 * whole, octets[in[whole]].data(), static_cast<std::size_t>(3 * rest));
  });
}

void Convert4BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  CheckSource(Source, 4, BI_RGB,
              "Convert4BitRGBToTrueColor: Invalid Bitcount & Compression Combination");
  // Each source byte value as its two 24-bit pixels.
  std::array<std::array<Byte, 6>, 256> pairs;
  for (int v = 0; v < 256; ++v) {
    std::memcpy(&pairs[v][0], EntryPixel(Source, v >> 4).data(), 3);
    std::memcpy(&pairs[v][3], EntryPixel(Source, v & 0x0F).data(), 3);
  }
  ConvertRows(Source, Result, UseFMO, 4, 24, [&](const Byte* in, Byte* out, std::int32_t width) {
    const std::int32_t whole = width / 2;
    for (std::int32_t i = 0; i < whole; ++i) std::memcpy(out + 6 * i, pairs[in[i]].data(), 6);
    if (width % 2) std::memcpy(out + 6 * whole, pairs[in[whole]].data(), 3);
  });
}

void Convert8BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  CheckSource(Source, 8, BI_RGB,
              "Convert8BitRGBToTrueColor: Invalid Bitcount & Compression Combination");
  std::array<Pixel24, 256> colors;
  for (int i = 0; i < 256; ++i) colors[i] = EntryPixel(Source, i);
  ConvertRows(Source, Result, UseFMO, 8, 24, [&](const Byte* in, Byte* out, std::int32_t width) {
    // Four bytes per pixel, the spare overwritten by the next pixel; the last pixel takes three
    // so that the row's padding stays 0.
    for (std::int32_t x = 0; x + 1 < width; ++x) std::memcpy(out + 3 * x, colors[in[x]].data(), 4);
    std::memcpy(out + 3 * (width - 1), colors[in[width - 1]].data(), 3);
  });
}

}  // namespace korvel
