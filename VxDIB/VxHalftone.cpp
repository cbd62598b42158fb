// Conversions to 1 bit by exact match with one colour, and the two error-diffusion halftones:
// to the fixed 215-colour palette (8 bit) and to black and white (1 bit).
#include "VxDIB/VxHalftone.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxConvertShape.h"
#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxThreads.h"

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

// The terms one quantised pixel passes on, per component it diffuses: 12 x and 5 x its negated
// error.
template <int N>
struct Terms {
  int twelve[N];
  int five[N];
};

// A quantiser turns each pixel's wanted values into its result and the terms it passes on.
// Per row, Target gives the bytes it writes per pixel x, and Finish turns them into the result
// row once the row is done. kPalette is the result's palette.

// Quantises a pixel to the halftone palette: the byte of pixel x is its palette index. Carry
// sums stay within 17 x 32, so 16 bits hold them.
//
// The components never meet before the index, which is the sum of each one's part: a quantizer
// may take Count components from First on and write the sum of their parts, and the parts of
// the other components are added in afterwards. So the components can be diffused on threads
// of their own and give the same index.
template <int First = 0, int Count = 3>
class ColourQuantizer {
 public:
  static constexpr int kResultBits = 8;
  static constexpr int kComponents = Count;
  static constexpr const std::array<RGBQUAD, kHalftoneColors>& kPalette = kHalftoneTable;
  using CarryValue = std::int16_t;

  explicit ColourQuantizer(std::int32_t) {}
  Byte* Target(Byte* resultRow) const { return resultRow; }
  void Finish(Byte*) const {}

  // color: the pixel's colour; quotients: the truncated (sum of negated terms) / 32 of each
  // component taken, which added to the colour give the wanted values.
  Terms<Count> operator()(const RGB& color, const int (&quotients)[Count], Byte* target,
                          std::int32_t x) const {
    Terms<Count> terms;
    int index = 0;
    [&]<int... I>(std::integer_sequence<int, I...>) {
      ((Take<I>(color, quotients, terms, index)), ...);
    }(std::make_integer_sequence<int, Count>{});
    target[x] = static_cast<Byte>(index);
    return terms;
  }

 private:
  // Table position of the wanted value colour + quotient. It is never negative; as unsigned it
  // indexes without a sign extension on the chain from pixel to pixel.
  static unsigned Position(int colour, int quotient) {
    return static_cast<unsigned>(kSpanOffset + colour + quotient);
  }
  // The level table entry of the I-th component taken.
  template <int I>
  static void Take(const RGB& color, const int (&quotients)[Count], Terms<Count>& terms,
                   int& index) {
    constexpr int component = First + I;
    const LevelTable& table =
        component == 0 ? kLevels.red : component == 1 ? kLevels.green : kLevels.blue;
    const LevelEntry& e = table[Position(color.c[component], quotients[I])];
    index += e.index;
    terms.twelve[I] = e.twelve;
    terms.five[I] = e.five;
  }
};

// Per pixel, per component diffused, the carry sum the row below takes from the row above (see
// the top of this section).
template <class Value, int N>
struct CarryEntry {
  Value c[N];
};

// One row of the diffusion, Step 1 left to right, -1 right to left. carry holds the sums from
// the row above on entry and the sums for the row below on return; its entries at -1 and width
// absorb the store a row makes before its first pixel and are never read.
template <int Step, class Reader, class Quantizer, class Entry>
void DiffuseRow(const Reader& read, const Quantizer& quantize, const Byte* in, Byte* target,
                std::int32_t width, Entry* carry) {
  using Value = typename Quantizer::CarryValue;
  constexpr int N = Quantizer::kComponents;
  // 12 x the negated errors of the pixel just done; they stay in registers, since each pixel
  // waits on the one before.
  int twelve[N] = {};
  std::int32_t x = Step > 0 ? 0 : width - 1;
  for (std::int32_t n = 0; n < width; ++n, x += Step) {
    const RGB color = read(in, x);
    const Entry above = carry[x];
    int quotients[N];
    for (int i = 0; i < N; ++i) quotients[i] = (above.c[i] + twelve[i]) / 32;
    const Terms<N> terms = quantize(color, quotients, target, x);
    // The pixel before this one is now complete; for the first pixel this lands in a spare.
    Entry done;
    for (int i = 0; i < N; ++i) done.c[i] = static_cast<Value>(twelve[i] + terms.five[i]);
    carry[x - Step] = done;
    for (int i = 0; i < N; ++i) twelve[i] = terms.twelve[i];
  }
  // The row's last pixel has no pixel after it.
  Entry last;
  for (int i = 0; i < N; ++i) last.c[i] = static_cast<Value>(twelve[i]);
  carry[x - Step] = last;
}

// Serpentine error diffusion of the rows in storage order (even rows left to right, odd rows
// right to left) into out, a row of outStride bytes for each source row.
template <int SourceBits, class Quantizer>
void DiffuseRows(const TDIBInfos& source, const TConversionShape& shape, Byte* out,
                 std::size_t outStride) {
  using Entry = CarryEntry<typename Quantizer::CarryValue, Quantizer::kComponents>;
  WorkArray<Entry> carryBlock(static_cast<std::size_t>(shape.width) + 2);
  Entry* const carry = carryBlock.Data() + 1;  // pixel x at carry[x], x from -1 to width
  const Quantizer quantize(shape.width);
  const PixelReader<SourceBits> read(source);
  const Byte* in = source.Bits;
  for (std::int64_t k = 0; k < shape.rows; ++k, in += shape.sourceStride, out += outStride) {
    Byte* const target = quantize.Target(out);
    if (k % 2 == 0)
      DiffuseRow<1>(read, quantize, in, target, shape.width, carry);
    else
      DiffuseRow<-1>(read, quantize, in, target, shape.width, carry);
    quantize.Finish(out);
  }
}

// The colour halftone. On one thread the three components run together; on more, red runs on
// one thread into the result and green and blue on another into a plane of their own, which is
// then added to the result (in bands of rows). Each component's errors stay its own, so every
// part, and the sum, is what one thread would make.
template <int SourceBits>
void DiffuseColour(const TDIBInfos& source, TDIBInfos& result, bool useFMO) {
  const TConversionShape shape = ShapeOf(source, SourceBits, 8);
  PixelMemory pixels(shape.resultSize, useFMO);
  const std::int64_t work = shape.rows * static_cast<std::int64_t>(shape.sourceStride + shape.resultStride);
  if (ConversionThreads(work) < 2 || shape.rows < 2) {
    DiffuseRows<SourceBits, ColourQuantizer<>>(source, shape, pixels.Bits(), shape.resultStride);
  } else {
    WorkArray<Byte> greenBlue(static_cast<std::size_t>(shape.resultSize));
    RunBands(2, 2, [&](int band, std::int64_t, std::int64_t) {
      if (band == 0)
        DiffuseRows<SourceBits, ColourQuantizer<0, 1>>(source, shape, pixels.Bits(), shape.resultStride);
      else
        DiffuseRows<SourceBits, ColourQuantizer<1, 2>>(source, shape, greenBlue.Data(), shape.resultStride);
    });
    Byte* const to = pixels.Bits();
    const Byte* const from = greenBlue.Data();
    RunBands(shape.resultSize, ConversionThreads(work), [&](int, std::int64_t begin, std::int64_t end) {
      for (std::int64_t i = begin; i < end; ++i) to[i] = static_cast<Byte>(to[i] + from[i]);
    });
  }
  CommitResult(source, result, 8, pixels, kHalftoneTable.data(),
               static_cast<int>(kHalftoneTable.size()));
}

// --- Black and white ---
//
// A pixel is white when the sum of its wanted components reaches 384. Errors here are not
// bounded by a level spacing (a saturated colour keeps pushing one component): each stays
// within about 2720, so carry sums need 32 bits.
//
// The three components meet in every pixel's decision and each row waits on the one before
// (serpentine order), so the diffusion runs on one thread. Its loop carries only what the rules
// make it carry; reading a pixel and the sums of its colour are off that chain, and its
// result, one byte per pixel, is packed into bits when the row is done. (Reading ahead and
// packing behind on a second thread was tried: the loop is bound by its chain from pixel to
// pixel, not by that work, and on a machine shared with other programs the two threads waited
// on each other more than they gained.)

// One source pixel as the diffusion takes it: its components, and 383 less their sum. The pixel
// is white when the sum of its three quotients is more than rest, which keeps the colour's sum
// out of the chain from pixel to pixel.
struct BlackWhitePixel {
  std::int16_t c[3];
  std::int16_t rest;
};

using BlackWhiteCarry = CarryEntry<std::int32_t, 3>;

// One row of the diffusion (Step 1 left to right, -1 right to left), as DiffuseRow: white[x]
// becomes 1 for a white pixel and 0 for black.
//
// GCC's straight-line vectoriser would put two of the components into vector registers: that
// moves each pixel's values between vector and integer registers on the chain from pixel to
// pixel, which costs more than the instructions it saves.
#if defined(__GNUC__) && !defined(__clang__)
#define KORVEL_SCALAR_CHAIN __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define KORVEL_SCALAR_CHAIN
#endif
template <int Step, class Reader>
KORVEL_SCALAR_CHAIN void DiffuseBlackWhiteRow(const Reader& read, const Byte* in, Byte* white,
                                              std::int32_t width, BlackWhiteCarry* carry) {
  int twelve[3] = {0, 0, 0};
  std::int32_t x = Step > 0 ? 0 : width - 1;
  for (std::int32_t n = 0; n < width; ++n, x += Step) {
    const RGB c = read(in, x);
    const BlackWhitePixel p{{static_cast<std::int16_t>(c.c[0]), static_cast<std::int16_t>(c.c[1]),
                             static_cast<std::int16_t>(c.c[2])},
                            static_cast<std::int16_t>(383 - (c.c[0] + c.c[1] + c.c[2]))};
    const BlackWhiteCarry above = carry[x];
    const int q0 = (above.c[0] + twelve[0]) / 32;
    const int q1 = (above.c[1] + twelve[1]) / 32;
    const int q2 = (above.c[2] + twelve[2]) / 32;
    // All ones for white, else 0: black or white is close to random in a picture, so this is
    // arithmetic, not a branch. Summed as two pairs, so the sum is two steps after the
    // quotients, not three.
    const int whiteMask = ((p.rest - q0) - (q1 + q2)) >> 31;
    white[x] = static_cast<Byte>(whiteMask & 1);
    const int v0 = p.c[0] + q0;
    const int v1 = p.c[1] + q1;
    const int v2 = p.c[2] + q2;
    // The multiples of the wanted values less, for white, those of 255.
    carry[x - Step] = {{twelve[0] + 5 * v0 - (whiteMask & 5 * 255),
                        twelve[1] + 5 * v1 - (whiteMask & 5 * 255),
                        twelve[2] + 5 * v2 - (whiteMask & 5 * 255)}};
    twelve[0] = 12 * v0 - (whiteMask & 12 * 255);
    twelve[1] = 12 * v1 - (whiteMask & 12 * 255);
    twelve[2] = 12 * v2 - (whiteMask & 12 * 255);
  }
  carry[x - Step] = {{twelve[0], twelve[1], twelve[2]}};
}

// Packs a row of white bytes (whole groups of eight; those past the width are 0) into bits,
// the first pixel at bit 7.
void PackWhiteRow(const Byte* white, Byte* resultRow, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i, white += 8) {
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

template <int SourceBits>
void DiffuseBlackWhite(const TDIBInfos& source, TDIBInfos& result, bool useFMO) {
  const TConversionShape shape = ShapeOf(source, SourceBits, 1);
  PixelMemory pixels(shape.resultSize, useFMO);
  const auto width = static_cast<std::size_t>(shape.width);
  const std::size_t packedBytes = (width + 7) / 8;
  // A row of white bytes, whole groups of eight (those past the width stay 0).
  WorkArray<Byte> white(8 * packedBytes);
  WorkArray<BlackWhiteCarry> carryBlock(width + 2);
  BlackWhiteCarry* const carry = carryBlock.Data() + 1;  // pixel x at carry[x], x from -1 to width
  const PixelReader<SourceBits> read(source);

  const Byte* in = source.Bits;
  Byte* out = pixels.Bits();
  for (std::int64_t k = 0; k < shape.rows; ++k, in += shape.sourceStride, out += shape.resultStride) {
    if (k % 2 == 0)
      DiffuseBlackWhiteRow<1>(read, in, white.Data(), shape.width, carry);
    else
      DiffuseBlackWhiteRow<-1>(read, in, white.Data(), shape.width, carry);
    PackWhiteRow(white.Data(), out, packedBytes);
  }
  CommitResult(source, result, 1, pixels, kBlackWhiteTable.data(),
               static_cast<int>(kBlackWhiteTable.size()));
}

// Which halftone Diffuse makes: the black-and-white one (the colour one is ColourQuantizer<>).
struct BlackWhite {
  static constexpr int kResultBits = 1;
};

template <int SourceBits, class Quantizer>
void Diffuse(const TDIBInfos& source, TDIBInfos& result, bool useFMO) {
  if constexpr (Quantizer::kResultBits == 8)
    DiffuseColour<SourceBits>(source, result, useFMO);
  else
    DiffuseBlackWhite<SourceBits>(source, result, useFMO);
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
  DiffuseAnyDepth<ColourQuantizer<>>(Source, Result, UseFMO,
                  "ConvertToHalfTone: Invalid DIB Format", "ConvertToHalfTone: Invalid Bit Count");
}

void ConvertToHalfToneBW(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  DiffuseAnyDepth<BlackWhite>(Source, Result, UseFMO,
                  "ConvertToHalfToneBW: Invalid DIB Format",
                  "ConvertToHalfToneBW: Invalid Bit Count");
}

}  // namespace korvel
