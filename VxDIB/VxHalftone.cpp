// Conversions to 1 bit by exact match with one colour, and the two error-diffusion halftones:
// to the fixed 215-colour palette (8 bit) and to black and white (1 bit).
#include "VxHalftone.h"

#include <array>
#include <cstring>

#include "VxConvert.h"
#include "VxConvertShape.h"
#include "VxDIBErrors.h"

namespace korvel {

namespace {

using Byte = std::uint8_t;

// The two-entry palette of every 1-bit result.
void SetBlackWhitePalette(TDIBInfos& result) {
  for (int i = 0; i < 2; ++i)
    result.ColorTable[i] = {kBlackWhitePalette[i].blue, kBlackWhitePalette[i].green,
                            kBlackWhitePalette[i].red, 0};
  result.Header.biClrUsed = 2;
}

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

// Runs packRow(sourceRow, resultRow, width) over every row in storage order and installs the
// 1-bit result with its black-and-white palette.
template <class PackOneRow>
void ConvertRowsTo1Bit(const TDIBInfos& source, TDIBInfos& result, bool useFMO, int sourceBits,
                       PackOneRow packRow) {
  const TConversionShape shape = ShapeOf(source, sourceBits, 1);
  PixelMemory pixels(shape.resultSize, useFMO);
  const Byte* in = source.Bits;
  Byte* out = pixels.Bits();
  for (std::int64_t k = 0; k < shape.rows; ++k) {
    packRow(in, out, shape.width);
    in += shape.sourceStride;
    out += shape.resultStride;
  }
  CommitResult(source, result, 1, pixels);
  SetBlackWhitePalette(result);
}

bool EntryIs(const RGBQUAD& q, TColor mono) {
  return q.rgbRed == (mono & 0xFF) && q.rgbGreen == ((mono >> 8) & 0xFF) &&
         q.rgbBlue == ((mono >> 16) & 0xFF);
}

// --- Error diffusion ---

// In the colour halftone no error exceeds the widest half step between two levels (32), and
// the weights sum to 29/32, so wanted values stay within -29..284. The level tables cover
// -256..512, indexed by v + kSpanOffset.
constexpr int kSpanOffset = 256;
constexpr int kSpan = 769;

// For every wanted value v: the level's contribution to the palette index (level number times
// the component's index weight) and the error left, the level's intensity less v.
// thresholds[i] is the smallest v that reaches level i + 1.
struct LevelTable {
  std::array<Byte, kSpan> index;
  std::array<std::int16_t, kSpan> error;
};

template <std::size_t N>
constexpr LevelTable MakeLevelTable(const std::array<std::uint8_t, N>& levels,
                                    const std::array<int, N - 1>& thresholds, int weight) {
  LevelTable table{};
  for (int i = 0; i < kSpan; ++i) {
    const int v = i - kSpanOffset;
    std::size_t level = 0;
    while (level < N - 1 && v >= thresholds[level]) ++level;
    table.index[i] = static_cast<Byte>(level * weight);
    table.error[i] = static_cast<std::int16_t>(levels[level] - v);
  }
  return table;
}

constexpr LevelTable kRedTable =
    MakeLevelTable(kHalftoneRedLevels, std::array<int, 5>{26, 77, 128, 179, 231}, 35);
constexpr LevelTable kGreenTable =
    MakeLevelTable(kHalftoneGreenLevels, std::array<int, 6>{22, 64, 107, 150, 193, 234}, 5);
constexpr LevelTable kBlueTable =
    MakeLevelTable(kHalftoneBlueLevels, std::array<int, 4>{32, 96, 160, 224}, 1);
static_assert(kRedTable.index[kSpanOffset + 25] == 0 && kRedTable.index[kSpanOffset + 26] == 35);
static_assert(kGreenTable.error[kSpanOffset + 233] == 214 - 233 &&
              kGreenTable.error[kSpanOffset + 234] == 255 - 234);
static_assert(kBlueTable.index[kSpan - 1] == 4 && kBlueTable.index[0] == 0);

// One entry of an error row: red, green, blue error of one pixel.
struct TError {
  std::int16_t c[3];
};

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

// Quantises a pixel to the halftone palette: writes its index byte, sets its errors.
struct ColourQuantizer {
  static constexpr int kResultBits = 8;
  void operator()(int vr, int vg, int vb, int& er, int& eg, int& eb, Byte* out,
                  std::int32_t x) const {
    const int ir = vr + kSpanOffset, ig = vg + kSpanOffset, ib = vb + kSpanOffset;
    out[x] = static_cast<Byte>(kRedTable.index[ir] + kGreenTable.index[ig] + kBlueTable.index[ib]);
    er = kRedTable.error[ir];
    eg = kGreenTable.error[ig];
    eb = kBlueTable.error[ib];
  }
};

// Quantises a pixel to black or white by the sum of its wanted components. Errors here are not
// bounded by a level spacing (a saturated colour keeps pushing one component), but each stays
// within a few thousand, well inside the 16-bit error rows.
struct BlackWhiteQuantizer {
  static constexpr int kResultBits = 1;
  void operator()(int vr, int vg, int vb, int& er, int& eg, int& eb, Byte* out,
                  std::int32_t x) const {
    const bool white = vr + vg + vb >= 384;
    const int target = white ? 255 : 0;
    er = target - vr;
    eg = target - vg;
    eb = target - vb;
    if (white) out[x >> 3] |= static_cast<Byte>(0x80 >> (x & 7));
  }
};

// Holds two error rows of width + 2 entries from the heap; pixel x uses entry x + 1, so the
// entries either side of a row stay 0.
class ErrorRows {
 public:
  explicit ErrorRows(std::int32_t width)
      : entries_(static_cast<std::size_t>(width) + 2),
        block_(static_cast<TError*>(HeapAllocZeroed(2 * entries_ * sizeof(TError)))) {}
  ~ErrorRows() { HeapFree(block_); }
  ErrorRows(const ErrorRows&) = delete;
  ErrorRows& operator=(const ErrorRows&) = delete;

  TError* Previous() const { return block_; }
  TError* Current() const { return block_ + entries_; }
  std::size_t Entries() const { return entries_; }

 private:
  std::size_t entries_;
  TError* block_;
};

// One row of the diffusion, Step 1 left to right, -1 right to left. The wanted value of each
// component is its colour less (12 x error above + 12 x error of the pixel just done + 5 x
// error diagonally behind above) / 32, truncated towards zero.
template <int Step, class Reader, class Quantizer>
void DiffuseRow(const Reader& read, const Quantizer& quantize, const Byte* in, Byte* out,
                std::int32_t width, const TError* previous, TError* current) {
  // The running errors stay in registers: each pixel waits on the one before.
  int er = 0, eg = 0, eb = 0;
  std::int32_t x = Step > 0 ? 0 : width - 1;
  for (std::int32_t n = 0; n < width; ++n, x += Step) {
    const RGB color = read(in, x);
    const TError& above = previous[x + 1];
    const TError& diagonal = previous[x + 1 - Step];
    const int vr = color.c[0] - (12 * above.c[0] + 12 * er + 5 * diagonal.c[0]) / 32;
    const int vg = color.c[1] - (12 * above.c[1] + 12 * eg + 5 * diagonal.c[1]) / 32;
    const int vb = color.c[2] - (12 * above.c[2] + 12 * eb + 5 * diagonal.c[2]) / 32;
    quantize(vr, vg, vb, er, eg, eb, out, x);
    current[x + 1] = {{static_cast<std::int16_t>(er), static_cast<std::int16_t>(eg),
                       static_cast<std::int16_t>(eb)}};
  }
}

// Serpentine error diffusion in storage order: even rows left to right, odd rows right to left.
// Each row starts from a copy of the errors the row before left.
template <int SourceBits, class Quantizer>
void Diffuse(const TDIBInfos& source, TDIBInfos& result, bool useFMO, Quantizer quantize) {
  const TConversionShape shape = ShapeOf(source, SourceBits, Quantizer::kResultBits);
  PixelMemory pixels(shape.resultSize, useFMO);
  ErrorRows errors(shape.width);
  const PixelReader<SourceBits> read(source);
  TError* const previous = errors.Previous();
  TError* const current = errors.Current();

  const Byte* in = source.Bits;
  Byte* out = pixels.Bits();
  for (std::int64_t k = 0; k < shape.rows; ++k) {
    std::memcpy(previous, current, errors.Entries() * sizeof(TError));
    if (k % 2 == 0)
      DiffuseRow<1>(read, quantize, in, out, shape.width, previous, current);
    else
      DiffuseRow<-1>(read, quantize, in, out, shape.width, previous, current);
    in += shape.sourceStride;
    out += shape.resultStride;
  }
  CommitResult(source, result, Quantizer::kResultBits, pixels);
}

template <class Quantizer>
void DiffuseAnyDepth(const TDIBInfos& source, TDIBInfos& result, bool useFMO, Quantizer quantize,
                     const char* formatText, const char* bitCountText) {
  const BITMAPINFOHEADER& h = source.Header;
  VX_ASSERT(h.biCompression == BI_RGB, formatText);
  const int bits = h.biBitCount;
  VX_ASSERT(bits == 1 || bits == 4 || bits == 8 || bits == 24, bitCountText);
  // Uncompressed pictures always hold their rows; a record that does not is not a picture.
  VX_ASSERT(SourceHoldsRows(source, bits), formatText);
  switch (bits) {
    case 1:
      Diffuse<1>(source, result, useFMO, quantize);
      break;
    case 4:
      Diffuse<4>(source, result, useFMO, quantize);
      break;
    case 8:
      Diffuse<8>(source, result, useFMO, quantize);
      break;
    default:
      Diffuse<24>(source, result, useFMO, quantize);
      break;
  }
}

}  // namespace

void ConvertTrueColorTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                               TColor Mono) {
  if (Source.Header.biBitCount != 24 || !SourceHoldsRows(Source, 24))
    throw EVxDIBBadDIBType("ConvertTrueColorTo1BitRGB: Invalid Bitcount");
  const Byte red = Mono & 0xFF, green = (Mono >> 8) & 0xFF, blue = (Mono >> 16) & 0xFF;
  ConvertRowsTo1Bit(Source, Result, UseFMO, 24, [&](const Byte* in, Byte* out, std::int32_t width) {
    PackRow(out, width, [&](std::int32_t x) {
      const Byte* p = in + 3 * static_cast<std::size_t>(x);
      return static_cast<unsigned>(p[0] == blue && p[1] == green && p[2] == red);
    });
  });
}

void Convert8BitTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, TColor Mono) {
  const BITMAPINFOHEADER& h = Source.Header;
  if (h.biBitCount != 8 || h.biCompression != BI_RGB || !SourceHoldsRows(Source, 8))
    throw EVxDIBBadDIBType("Convert8BitTo1BitRGB: Invalid Bitcount or Compression");
  std::array<Byte, 256> isMono;
  for (int i = 0; i < 256; ++i) isMono[i] = EntryIs(Source.ColorTable[i], Mono);
  ConvertRowsTo1Bit(Source, Result, UseFMO, 8, [&](const Byte* in, Byte* out, std::int32_t width) {
    PackRow(out, width, [&](std::int32_t x) { return static_cast<unsigned>(isMono[in[x]]); });
  });
}

void Convert4BitRGBTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, TColor Mono) {
  const BITMAPINFOHEADER& h = Source.Header;
  if (h.biBitCount != 4 || h.biCompression != BI_RGB || !SourceHoldsRows(Source, 4))
    throw EVxDIBBadDIBType("Convert4BitRGBTo1BitRGB: Invalid Bitcount");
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
  DiffuseAnyDepth(Source, Result, UseFMO, ColourQuantizer{},
                  "ConvertToHalfTone: Invalid DIB Format", "ConvertToHalfTone: Invalid Bit Count");
  for (int i = 0; i < kHalftoneColors; ++i)
    Result.ColorTable[i] = {kHalftonePalette[i].blue, kHalftonePalette[i].green,
                            kHalftonePalette[i].red, 0};
  Result.Header.biClrUsed = kHalftoneColors;
}

void ConvertToHalfToneBW(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  DiffuseAnyDepth(Source, Result, UseFMO, BlackWhiteQuantizer{},
                  "ConvertToHalfToneBW: Invalid DIB Format",
                  "ConvertToHalfToneBW: Invalid Bit Count");
  SetBlackWhitePalette(Result);
}

}  // namespace korvel
