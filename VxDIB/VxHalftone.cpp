// Conversions to 1 bit by exact match with one colour, and the two error-diffusion halftones:
// to the fixed 215-colour palette (8 bit) and to black and white (1 bit).
#include "VxDIB/VxHalftone.h"

#include <array>
#include <bit>
#include <cstring>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxConvertShape.h"
#include "VxDIB/VxDIBErrors.h"

namespace korvel {

namespace {

using Byte = std::uint8_t;

// A fixed palette as colour-table entries.
template <std::size_t N>
constexpr std::array<RGBQUAD, N> ColorTableOf(const std::array<THalftoneColor, N>& palette) {
  std::array<RGBQUAD, N> table{};
  for (std::size_t i = 0; i < N; ++i)
    table[i] = {palette[i].blue, palette[i].green, palette[i].red, 0};
  return table;
}

constexpr auto kBlackWhiteTable = ColorTableOf(kBlackWhitePalette);
constexpr auto kHalftoneTable = ColorTableOf(kHalftonePalette);

// Packs one 1-bit row from the left, pixel x becoming bit 7 - (x mod 8) of byte x / 8; the
// unused low bits of the last byte stay 0. isMono(x) is 0 or 1.
template <class IsMono>
void PackRow(Byte* out, std::int32_t width, IsMono isMono) {
  std::int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    unsigned bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 1 | isMono(x + i);
    *out++ = static_cast<Byte>(bits);
  }
  if (x < width) {
    unsigned bits = 0;
    for (int i = 0; x + i < width; ++i) bits |= static_cast<unsigned>(isMono(x + i)) << (7 - i);
    *out = static_cast<Byte>(bits);
  }
}

// Runs packRow(sourceRow, resultRow, width) over every row and installs the 1-bit result with
// its black-and-white palette.
template <class PackOneRow>
void ConvertRowsTo1Bit(const TDIBInfos& source, TDIBInfos& result, bool useFMO, int sourceBits,
                       PackOneRow packRow) {
  ConvertRows(source, result, useFMO, sourceBits, 1, packRow, kBlackWhiteTable.data(),
              static_cast<int>(kBlackWhiteTable.size()));
}

bool EntryIs(const RGBQUAD& q, TColor mono) {
  return q.rgbRed == (mono & 0xFF) && q.rgbGreen == ((mono >> 8) & 0xFF) &&
         q.rgbBlue == ((mono >> 16) & 0xFF);
}

// --- Error diffusion ---
//
// Each pixel's wanted value per component is its colour less (12 x error above + 12 x error of
// the pixel just done + 5 x error diagonally behind above) / 32, truncated towards zero. The
// loop is bound both by that chain from pixel to pixel and by the work per pixel, so it carries
// the errors in the forms it adds them in:
// - Errors are kept negated (wanted value less level value): then the truncated quotient adds
//   to the colour, and the table entry of a pixel is found from its colour and the quotient
//   without a subtraction on the chain.
// - The table gives 12 x and 5 x that negated error, so the running term needs no multiply.
// - While row k runs, the row below gets, per pixel x, the finished sum of the two terms it
//   takes from row k: 12 x (negated) error at x + 5 x that at the pixel after x in row k's
//   direction, which is the diagonal of x in the next row, run the other way. The next row loads one
//   value per component instead of two and adds once.
// - That carry row is one buffer updated in place: pixel x of a row reads its own entry and
//   overwrites the entry of the pixel done before it, which nothing reads any more.

// In the colour halftone no error exceeds the widest half step between two levels (32), and
// the weights sum to 29/32, so wanted values stay within -29..284. The level tables cover
// -256..512, indexed by v + kSpanOffset.
constexpr int kSpanOffset = 256;
constexpr int kSpan = 769;

// For one wanted value v of a component: the level's contribution to the palette index (level
// number times the component's index weight) and the pixel's error, negated (v less the level's
// intensity) and taken 12 and 5 times, the weights of the two rows' terms. The twelvefold term
// is on the chain from pixel to pixel, so it is a full int that loads without widening.
struct alignas(8) LevelEntry {
  std::int32_t twelve;
  std::int16_t five;
  Byte index;
};

using LevelTable = std::array<LevelEntry, kSpan>;

// thresholds[i] is the smallest v that reaches level i + 1.
template <std::size_t N>
constexpr LevelTable MakeLevelTable(const std::array<std::uint8_t, N>& levels,
                                    const std::array<int, N - 1>& thresholds, int weight) {
  LevelTable table{};
  for (int i = 0; i < kSpan; ++i) {
    const int v = i - kSpanOffset;
    std::size_t level = 0;
    while (level < N - 1 && v >= thresholds[level]) ++level;
    const int negatedError = v - levels[level];
    table[i] = {12 * negatedError, static_cast<std::int16_t>(5 * negatedError),
                static_cast<Byte>(level * weight)};
  }
  return table;
}

// The three tables in one object, so that one register addresses all of them.
struct LevelTables {
  LevelTable red, green, blue;
};

constexpr LevelTables kLevels{
    MakeLevelTable(kHalftoneRedLevels, std::array<int, 5>{26, 77, 128, 179, 231}, 35),
    MakeLevelTable(kHalftoneGreenLevels, std::array<int, 6>{22, 64, 107, 150, 193, 234}, 5),
    MakeLevelTable(kHalftoneBlueLevels, std::array<int, 4>{32, 96, 160, 224}, 1)};
static_assert(kLevels.red[kSpanOffset + 25].index == 0 &&
              kLevels.red[kSpanOffset + 26].index == 35);
static_assert(kLevels.green[kSpanOffset + 233].twelve == 12 * (233 - 214) &&
              kLevels.green[kSpanOffset + 234].five == 5 * (234 - 255));
static_assert(kLevels.blue[kSpan - 1].index == 4 && kLevels.blue[0].index == 0);

// Colour of pixel x of a source row as (red, green, blue).
struct RGB {
  int c[3];
};

template <int Bits>
struct PixelReader {
  std::array<RGB, 256> colors;  // colour-table entries by index (indexed sources)

  explicit PixelReader(const TDIBInfos& source) {
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& q = source.ColorTable[i];
      colors[i] = {{q.rgbRed, q.rgbGreen, q.rgbBlue}};
    }
  }

  RGB operator()(const Byte* row, std::int32_t x) const {
    if constexpr (Bits == 24) {
      const Byte* p = row + 3 * static_cast<std::size_t>(x);
      return {{p[2], p[1], p[0]}};
    } else if constexpr (Bits == 8) {
      return colors[row[x]];
    } else if constexpr (Bits == 4) {
      return colors[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
    } else {
      return colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
    }
  }
};

// The terms one quantised pixel passes on, per component: 12 x and 5 x its negated error.
struct Terms {
  int twelve[3];
  int five[3];
};

// A quantiser turns each pixel's wanted values into its result and the terms it passes on.
// Per row, Target gives the bytes it writes per pixel x, and Finish turns them into the result
// row once the row is done. kPalette is the result's palette.

// Quantises a pixel to the halftone palette: the byte of pixel x is its palette index. Carry
// sums stay within 17 x 32, so 16 bits hold them.
class ColourQuantizer {
 public:
  static constexpr int kResultBits = 8;
  static constexpr const std::array<RGBQUAD, kHalftoneColors>& kPalette = kHalftoneTable;
  using CarryValue = std::int16_t;

  explicit ColourQuantizer(std::int32_t) {}
  Byte* Target(Byte* resultRow) const { return resultRow; }
  void Finish(Byte*) const {}

  // color: the pixel's colour; quotients: the truncated (sum of negated terms) / 32, which
  // added to the colour give the wanted values.
  Terms operator()(const RGB& color, const int (&quotients)[3], Byte* target,
                   std::int32_t x) const {
    const LevelEntry& r = kLevels.red[Position(color.c[0], quotients[0])];
    const LevelEntry& g = kLevels.green[Position(color.c[1], quotients[1])];
    const LevelEntry& b = kLevels.blue[Position(color.c[2], quotients[2])];
    target[x] = static_cast<Byte>(r.index + g.index + b.index);
    return {{r.twelve, g.twelve, b.twelve}, {r.five, g.five, b.five}};
  }

 private:
  // Table position of the wanted value colour + quotient. It is never negative; as unsigned it
  // indexes without a sign extension on the chain from pixel to pixel.
  static unsigned Position(int colour, int quotient) {
    return static_cast<unsigned>(kSpanOffset + colour + quotient);
  }
};

// Quantises a pixel to black or white by the sum of its wanted components. Errors here are not
// bounded by a level spacing (a saturated colour keeps pushing one component): each stays
// within about 2720, so carry sums need 32 bits.
//
// A row first gets one byte per pixel, 1 for white, and is packed to bits when done: cheaper
// than gathering bits in the serpentine order, and the same bits.
class BlackWhiteQuantizer {
 public:
  static constexpr int kResultBits = 1;
  static constexpr const std::array<RGBQUAD, 2>& kPalette = kBlackWhiteTable;
  using CarryValue = std::int32_t;

  // Whole groups of eight; the bytes past the width stay 0, as do the unused low bits they
  // pack into.
  explicit BlackWhiteQuantizer(std::int32_t width)
      : bytes_((static_cast<std::size_t>(width) + 7) / 8), white_(8 * bytes_) {}
  Byte* Target(Byte*) const { return white_.Data(); }

  void Finish(Byte* resultRow) const {
    const Byte* white = white_.Data();
    for (std::size_t i = 0; i < bytes_; ++i, white += 8) {
      if constexpr (std::endian::native == std::endian::little) {
        // The eight 0/1 bytes, pixel x at bit 8x of the word; the product gathers bit 8x into
        // bit 63 - x without carries, so the top byte holds the first pixel at bit 7.
        std::uint64_t word;
        std::memcpy(&word, white, 8);
        resultRow[i] = static_cast<Byte>((word * 0x8040201008040201u) >> 56);
      } else {
        unsigned bits = 0;
        for (int j = 0; j < 8; ++j) bits = bits << 1 | white[j];
        resultRow[i] = static_cast<Byte>(bits);
      }
    }
  }

  Terms operator()(const RGB& color, const int (&quotients)[3], Byte* target,
                   std::int32_t x) const {
    const int vr = color.c[0] + quotients[0];
    const int vg = color.c[1] + quotients[1];
    const int vb = color.c[2] + quotients[2];
    // White when the sum reaches 384: all ones then, else 0. Black or white is close to random
    // in a picture, so this is arithmetic, not a branch.
    const int whiteMask = (383 - (vr + vg + vb)) >> 31;
    target[x] = static_cast<Byte>(whiteMask & 1);
    // The multiples of the wanted values are formed while the sum is compared; the mask then
    // takes off the multiples of 255 for white.
    return {{12 * vr - (whiteMask & 12 * 255), 12 * vg - (whiteMask & 12 * 255),
             12 * vb - (whiteMask & 12 * 255)},
            {5 * vr - (whiteMask & 5 * 255), 5 * vg - (whiteMask & 5 * 255),
             5 * vb - (whiteMask & 5 * 255)}};
  }

 private:
  std::size_t bytes_;
  WorkArray<Byte> white_;
};

// Per pixel, per component, the carry sum the row below takes from the row above (see the top
// of this section).
template <class Value>
struct CarryEntry {
  Value c[3];
};

// One row of the diffusion, Step 1 left to right, -1 right to left. carry holds the sums from
// the row above on entry and the sums for the row below on return; its entries at -1 and width
// absorb the store a row makes before its first pixel and are never read.
template <int Step, class Reader, class Quantizer, class Entry>
void DiffuseRow(const Reader& read, const Quantizer& quantize, const Byte* in, Byte* target,
                std::int32_t width, Entry* carry) {
  using Value = typename Quantizer::CarryValue;
  // 12 x the negated errors of the pixel just done; they stay in registers, since each pixel
  // waits on the one before.
  int twelve[3] = {0, 0, 0};
  std::int32_t x = Step > 0 ? 0 : width - 1;
  for (std::int32_t n = 0; n < width; ++n, x += Step) {
    const RGB color = read(in, x);
    const Entry above = carry[x];
    const int quotients[3] = {(above.c[0] + twelve[0]) / 32, (above.c[1] + twelve[1]) / 32,
                              (above.c[2] + twelve[2]) / 32};
    const Terms terms = quantize(color, quotients, target, x);
    // The pixel before this one is now complete; for the first pixel this lands in a spare.
    carry[x - Step] = {{static_cast<Value>(twelve[0] + terms.five[0]),
                        static_cast<Value>(twelve[1] + terms.five[1]),
                        static_cast<Value>(twelve[2] + terms.five[2])}};
    twelve[0] = terms.twelve[0];
    twelve[1] = terms.twelve[1];
    twelve[2] = terms.twelve[2];
  }
  // The row's last pixel has no pixel after it.
  carry[x - Step] = {{static_cast<Value>(twelve[0]), static_cast<Value>(twelve[1]),
                      static_cast<Value>(twelve[2])}};
}

// Serpentine error diffusion in storage order: even rows left to right, odd rows right to left.
template <int SourceBits, class Quantizer>
void Diffuse(const TDIBInfos& source, TDIBInfos& result, bool useFMO) {
  const TConversionShape shape = ShapeOf(source, SourceBits, Quantizer::kResultBits);
  PixelMemory pixels(shape.resultSize, useFMO);
  using Entry = CarryEntry<typename Quantizer::CarryValue>;
  WorkArray<Entry> carryBlock(static_cast<std::size_t>(shape.width) + 2);
  Entry* const carry = carryBlock.Data() + 1;  // pixel x at carry[x], x from -1 to width
  const Quantizer quantize(shape.width);
  const PixelReader<SourceBits> read(source);

  ForEachRow(source, shape, pixels.Bits(), [&](const Byte* in, Byte* out, std::int64_t k) {
    Byte* const target = quantize.Target(out);
    if (k % 2 == 0)
      DiffuseRow<1>(read, quantize, in, target, shape.width, carry);
    else
      DiffuseRow<-1>(read, quantize, in, target, shape.width, carry);
    quantize.Finish(out);
  });
  CommitResult(source, result, Quantizer::kResultBits, pixels, Quantizer::kPalette.data(),
               static_cast<int>(Quantizer::kPalette.size()));
}

// Any uncompressed source of 1, 4, 8 or 24 bits: a compressed one, or one whose record does not
// hold its rows, is refused with formatText, another bit count with bitCountText.
template <class Quantizer>
void DiffuseAnyDepth(const TDIBInfos& source, TDIBInfos& result, bool useFMO,
                     const char* formatText, const char* bitCountText) {
  const BITMAPINFOHEADER& h = source.Header;
  if (h.biCompression != BI_RGB) throw EVxDIBBadDIBType(formatText);
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) throw EVxDIBBadDIBType(bitCountText);
  CheckSource(source, bits, BI_RGB, formatText);
  switch (bits) {
    case 1:
      Diffuse<1, Quantizer>(source, result, useFMO);
      break;
    case 4:
      Diffuse<4, Quantizer>(source, result, useFMO);
      break;
    case 8:
      Diffuse<8, Quantizer>(source, result, useFMO);
      break;
    default:
      Diffuse<24, Quantizer>(source, result, useFMO);
      break;
  }
}

}  // namespace

void ConvertTrueColorTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                               TColor Mono) {
  CheckSource(Source, 24, BI_RGB, "ConvertTrueColorTo1BitRGB: Invalid Bitcount");
  const Byte red = Mono & 0xFF, green = (Mono >> 8) & 0xFF, blue = (Mono >> 16) & 0xFF;
  ConvertRowsTo1Bit(Source, Result, UseFMO, 24, [&](const Byte* in, Byte* out, std::int32_t width) {
    PackRow(out, width, [&](std::int32_t x) {
      const Byte* p = in + 3 * static_cast<std::size_t>(x);
      return static_cast<unsigned>(p[0] == blue && p[1] == green && p[2] == red);
    });
  });
}

void Convert8BitTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, TColor Mono) {
  CheckSource(Source, 8, BI_RGB, "Convert8BitTo1BitRGB: Invalid Bitcount or Compression");
  std::array<Byte, 256> isMono;
  for (int i = 0; i < 256; ++i) isMono[i] = EntryIs(Source.ColorTable[i], Mono);
  ConvertRowsTo1Bit(Source, Result, UseFMO, 8, [&](const Byte* in, Byte* out, std::int32_t width) {
    PackRow(out, width, [&](std::int32_t x) { return static_cast<unsigned>(isMono[in[x]]); });
  });
}

void Convert4BitRGBTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, TColor Mono) {
  CheckSource(Source, 4, BI_RGB, "Convert4BitRGBTo1BitRGB: Invalid Bitcount");
  // Each source byte value (two pixels) as its two result bits.
  std::array<Byte, 256> pairBits;
  for (int v = 0; v < 256; ++v)
    pairBits[v] = static_cast<Byte>(EntryIs(Source.ColorTable[v >> 4], Mono) << 1 |
                                    EntryIs(Source.ColorTable[v & 0x0F], Mono));
  ConvertRowsTo1Bit(Source, Result, UseFMO, 4, [&](const Byte* in, Byte* out, std::int32_t width) {
    const std::int32_t whole = width / 8;
    for (std::int32_t i = 0; i < whole; ++i, in += 4)
      out[i] = static_cast<Byte>(pairBits[in[0]] << 6 | pairBits[in[1]] << 4 |
                                 pairBits[in[2]] << 2 | pairBits[in[3]]);
    PackRow(out + whole, width - 8 * whole, [&](std::int32_t x) {
      return static_cast<unsigned>(pairBits[in[x >> 1]] >> ((x & 1) ? 0 : 1) & 1);
    });
  });
}

void ConvertToHalfTone(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  DiffuseAnyDepth<ColourQuantizer>(Source, Result, UseFMO,
                  "ConvertToHalfTone: Invalid DIB Format", "ConvertToHalfTone: Invalid Bit Count");
}

void ConvertToHalfToneBW(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  DiffuseAnyDepth<BlackWhiteQuantizer>(Source, Result, UseFMO,
                  "ConvertToHalfToneBW: Invalid DIB Format",
                  "ConvertToHalfToneBW: Invalid Bit Count");
}

}  // namespace korvel
