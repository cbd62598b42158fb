// Palette reductions: 24 bit to 8 or 4 bit (the Low forms over a 5-6-5 cell histogram, the High
// forms over every pixel through a divide tree) and 8 bit to 4 bit by merging used entries.
#include <algorithm>
#include <cstring>

#include "Errors.h"
#include "VxColorDivide.h"
#include "VxConvert.h"
#include "VxDIBErrors.h"
#include "VxStorage.h"

namespace korvel {

namespace {

using Byte = std::uint8_t;

// The messages of one routine: a source of the wrong format, and the internal check that the
// source buffer holds the rows its header describes.
struct Texts {
  const char* badType;
  const char* badSource;
};
constexpr Texts k8Low = {"ConvertTrueColorTo8BitRGBLow: Invalid Bitcount",
                         "ConvertTrueColorTo8BitRGBLow: Source Pixels Missing"};
constexpr Texts k4Low = {"ConvertTrueColorTo4BitRGBLow: Invalid Bitcount",
                         "ConvertTrueColorTo4BitRGBLow: Source Pixels Missing"};
constexpr Texts k8High = {"ConvertTrueColorTo8BitRGBHigh: Invalid Bitcount",
                          "ConvertTrueColorTo8BitRGBHigh: Source Pixels Missing"};
constexpr Texts k4High = {"ConvertTrueColorTo4BitRGBHigh: Invalid Bitcount",
                          "ConvertTrueColorTo4BitRGBHigh: Source Pixels Missing"};
constexpr Texts kMerge = {"Convert8BitRGBTo4BitRGB: Invalid Bitcount or Compression",
                          "Convert8BitRGBTo4BitRGB: Source Pixels Missing"};
constexpr const char* kInvalidDivideID = "ConvertTrueColorTo8BitRGBHigh: Invalid DivideID";

// 32 x 64 x 32 cells: the top 5 bits of red, 6 of green, 5 of blue.
constexpr int kCellCount = 65536;

inline std::uint32_t CellOf(std::uint32_t blue, std::uint32_t green, std::uint32_t red) {
  return (red & 0xF8) << 8 | (green & 0xFC) << 3 | blue >> 3;
}
static_assert(25 * 2048 + 25 * 32 + 6 == 52006);

// A zero-filled work array from the heap, released on the way out.
template <class T>
class WorkArray {
public:
  explicit WorkArray(std::size_t count)
      : data_(static_cast<T*>(HeapAllocZeroed(count * sizeof(T)))) {}
  ~WorkArray() { HeapFree(data_); }
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;
  T* Data() const { return data_; }
  T& operator[](std::size_t i) const { return data_[i]; }

private:
  T* data_;
};

// Rows of a plain source and of the result, checked before any memory is taken.
struct Shape {
  std::int64_t width;
  std::int64_t rows;
  std::int64_t sourceStride;
  std::int64_t resultStride;
  std::int32_t resultSize;
};

Shape ShapeOf(const TDIBInfos& source, int sourceBits, int resultBits, const char* badSource) {
  const BITMAPINFOHEADER& h = source.Header;
  const std::int64_t rows = AbsHeight(h);
  const std::int64_t sourceSize = UncompressedSize(h.biWidth, rows, sourceBits);
  // Every picture the library reads or makes holds its rows; anything else is a broken caller.
  VX_ASSERT(sourceSize >= 0 && source.Bits && sourceSize <= source.BitsSize, badSource);
  // Fewer bits a pixel never need more bytes than the source rows.
  const std::int64_t resultSize = UncompressedSize(h.biWidth, rows, resultBits);
  return {h.biWidth, rows, RowStride(h.biWidth, sourceBits), RowStride(h.biWidth, resultBits),
          static_cast<std::int32_t>(resultSize)};
}

// The result record: the source record with the new format, palette and pixels.
void Commit(const TDIBInfos& source, TDIBInfos& result, int resultBits, const RGBQUAD* palette,
            int entries, PixelMemory& pixels) {
  TDIBInfos made = source;
  made.Header.biBitCount = static_cast<std::uint16_t>(resultBits);
  made.Header.biCompression = BI_RGB;
  made.Header.biSizeImage = 0;
  made.Header.biClrUsed = static_cast<std::uint32_t>(entries);
  std::copy(palette, palette + entries, made.ColorTable);
  pixels.CommitTo(made);
  result = made;
}

// Writes each row's indices, index(sourcePixel) per pixel: one byte each for 8 bits, two a byte
// for 4 bits (the left pixel in the high nibble; an odd width leaves the last low nibble 0).
template <int ResultBits, int SourceBytes, class IndexOf>
void MapPixels(const TDIBInfos& source, const Shape& shape, Byte* out, IndexOf indexOf) {
  for (std::int64_t y = 0; y < shape.rows; ++y) {
    const Byte* in = source.Bits + y * shape.sourceStride;
    Byte* row = out + y * shape.resultStride;
    if constexpr (ResultBits == 8) {
      for (std::int64_t x = 0; x < shape.width; ++x, in += SourceBytes) row[x] = indexOf(in);
    } else {
      std::int64_t x = 0;
      for (; x + 1 < shape.width; x += 2, in += 2 * SourceBytes)
      {
        const Byte left = indexOf(in);
        const Byte right = indexOf(in + SourceBytes);
        row[x >> 1] = static_cast<Byte>(left << 4 | right);
      }
      if (x < shape.width) row[x >> 1] = static_cast<Byte>(indexOf(in) << 4);
    }
  }
}

// --- Low forms ---

// Per cell while counting: the sums of the dropped low bits and the pixel count. 64-bit, so
// that no picture a 32-bit pixel buffer can hold makes them wrap.
struct CellCounter {
  std::uint64_t red;
  std::uint64_t green;
  std::uint64_t blue;
  std::uint64_t count;
};

void CountCells(const TDIBInfos& source, const Shape& shape, CellCounter* counters) {
  for (std::int64_t y = 0; y < shape.rows; ++y) {
    const Byte* p = source.Bits + y * shape.sourceStride;
    for (std::int64_t x = 0; x < shape.width; ++x, p += 3) {
      const std::uint32_t b = p[0], g = p[1], r = p[2];
      CellCounter& c = counters[CellOf(b, g, r)];
      c.red += r & 7;
      c.green += g & 3;
      c.blue += b & 7;
      c.count += 1;
    }
  }
}

template <int ResultBits>
void ReduceLow(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, const TProgressStep& Step,
               const Texts& texts) {
  constexpr int depth = ResultBits;
  if (Source.Header.biBitCount != 24) throw EVxDIBBadDIBType(texts.badType);
  const Shape shape = ShapeOf(Source, 24, ResultBits, texts.badSource);
  PixelMemory pixels(shape.resultSize, UseFMO);
  WorkArray<TColorCell> histogram(kCellCount);
  WorkArray<Byte> cellTable(kCellCount);

  std::int32_t used = 0;
  {
    WorkArray<CellCounter> counters(kCellCount);
    CountCells(Source, shape, counters.Data());
    // Each used cell's colour is the integer part of the mean of its pixels; the used cells go
    // to the front in cell order.
    for (std::uint32_t cell = 0; cell < kCellCount; ++cell) {
      const CellCounter& c = counters[cell];
      if (c.count == 0) continue;
      TColorCell& record = histogram[static_cast<std::size_t>(used++)];
      record.Red = static_cast<std::int32_t>(c.red / c.count + (cell >> 11) * 8);
      record.Green = static_cast<std::int32_t>(c.green / c.count + (cell >> 5 & 63) * 4);
      record.Blue = static_cast<std::int32_t>(c.blue / c.count + (cell & 31) * 8);
      record.Count = static_cast<std::int32_t>(c.count);
      record.Cell = static_cast<std::int32_t>(cell);
    }
  }

  RGBQUAD palette[kMaxColors]{};
  int entries = 0;
  DivideColorCells(histogram.Data(), 0, used, 0, depth, palette, entries, Step);
  for (std::int32_t k = 0; k < used; ++k)
    cellTable[static_cast<std::size_t>(histogram[static_cast<std::size_t>(k)].Cell)] =
        static_cast<Byte>(histogram[static_cast<std::size_t>(k)].Count);

  const Byte* table = cellTable.Data();
  MapPixels<ResultBits, 3>(Source, shape, pixels.Bits(),
                           [table](const Byte* p) { return table[CellOf(p[0], p[1], p[2])]; });
  Commit(Source, Result, ResultBits, palette, entries, pixels);
}

// --- High forms ---

inline TColorSample SampleOf(const Byte* p) {
  return static_cast<TColorSample>(p[0]) | static_cast<TColorSample>(p[1]) << 8 |
         static_cast<TColorSample>(p[2]) << 16;
}

// Follows the tree from the root to the leaf of the sample's colour.
inline Byte WalkTree(const TDivideNode* nodes, TColorSample v) {
  std::int32_t k = 0;
  for (;;) {
    const TDivideNode& node = nodes[k];
    if (node.DivideID == kDivideLeaf) return node.PaletteIndex;
    VX_ASSERT(node.DivideID <= kBlue, kInvalidDivideID);
    const int component = static_cast<int>(v >> (16 - 8 * node.DivideID) & 0xFF);
    k = component <= node.Limit ? node.Lower : node.Upper;
  }
}

template <int ResultBits>
void ReduceHigh(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, const TProgressStep& Step,
                const Texts& texts) {
  constexpr int depth = ResultBits;
  if (Source.Header.biBitCount != 24) throw EVxDIBBadDIBType(texts.badType);
  const Shape shape = ShapeOf(Source, 24, ResultBits, texts.badSource);
  PixelMemory pixels(shape.resultSize, UseFMO);

  TDivideNode nodes[DivideTreeSize(depth)];
  for (TDivideNode& node : nodes) node = {kDivideUnfilled, 0, 0, 0, 0, 0.0L};
  RGBQUAD palette[kMaxColors]{};
  int entries = 0;
  {
    // The source holds 3 bytes a pixel within a signed 32-bit size, so the count and the
    // array's byte size are far from overflowing.
    const std::int64_t count = shape.width * shape.rows;
    WorkArray<TColorSample> samples(static_cast<std::size_t>(count));
    TColorSample* s = samples.Data();
    for (std::int64_t y = 0; y < shape.rows; ++y) {
      const Byte* p = Source.Bits + y * shape.sourceStride;
      for (std::int64_t x = 0; x < shape.width; ++x, p += 3) *s++ = SampleOf(p);
    }
    std::int32_t nodeCount = 1;  // node 0 is the root
    DivideColorSamples(samples.Data(), 0, count, 0, depth, palette, entries, Step, nodes,
                       nodeCount, 0);
  }

  // Neighbouring pixels often share a colour; they share the walk too.
  TColorSample last = 0xFFFFFFFF;
  Byte lastIndex = 0;
  MapPixels<ResultBits, 3>(Source, shape, pixels.Bits(), [&](const Byte* p) {
    const TColorSample v = SampleOf(p);
    if (v != last) {
      last = v;
      lastIndex = WalkTree(nodes, v);
    }
    return lastIndex;
  });
  Commit(Source, Result, ResultBits, palette, entries, pixels);
}

}  // namespace

void ConvertTrueColorTo8BitRGBLow(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                                  const TProgressStep& Step) {
  ReduceLow<8>(Source, Result, UseFMO, Step, k8Low);
}

void ConvertTrueColorTo4BitRGBLow(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                                  const TProgressStep& Step) {
  ReduceLow<4>(Source, Result, UseFMO, Step, k4Low);
}

void ConvertTrueColorTo8BitRGBHigh(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                                   const TProgressStep& Step) {
  ReduceHigh<8>(Source, Result, UseFMO, Step, k8High);
}

void ConvertTrueColorTo4BitRGBHigh(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                                   const TProgressStep& Step) {
  ReduceHigh<4>(Source, Result, UseFMO, Step, k4High);
}

void Convert8BitRGBTo4BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                             const TProgressStep& Step) {
  const BITMAPINFOHEADER& h = Source.Header;
  if (h.biBitCount != 8 || h.biCompression != BI_RGB)
    throw EVxDIBBadDIBType(kMerge.badType);
  const Shape shape = ShapeOf(Source, 8, 4, kMerge.badSource);
  PixelMemory pixels(shape.resultSize, UseFMO);

  // Four counters per index, so that runs of one index do not wait on one memory cell.
  std::uint32_t counts[4][kMaxColors]{};
  for (std::int64_t y = 0; y < shape.rows; ++y) {
    const Byte* p = Source.Bits + y * shape.sourceStride;
    std::int64_t x = 0;
    for (; x + 4 <= shape.width; x += 4) {
      ++counts[0][p[x]];
      ++counts[1][p[x + 1]];
      ++counts[2][p[x + 2]];
      ++counts[3][p[x + 3]];
    }
    for (; x < shape.width; ++x) ++counts[0][p[x]];
  }

  // One record per used palette position, in index order; two positions with the same colour
  // stay two records with their own weights.
  TColorCell records[kMaxColors];
  std::int32_t used = 0;
  for (int i = 0; i < kMaxColors; ++i) {
    const std::uint32_t n = counts[0][i] + counts[1][i] + counts[2][i] + counts[3][i];
    if (n == 0) continue;
    const RGBQUAD& q = Source.ColorTable[i];
    records[used++] = {q.rgbRed, q.rgbGreen, q.rgbBlue, static_cast<std::int32_t>(n), i};
  }

  RGBQUAD palette[kMaxColors]{};
  int entries = 0;
  DivideColorCells(records, 0, used, 0, 4, palette, entries, Step);
  Byte map[kMaxColors]{};
  for (std::int32_t k = 0; k < used; ++k)
    map[records[k].Cell] = static_cast<Byte>(records[k].Count);

  MapPixels<4, 1>(Source, shape, pixels.Bits(), [&map](const Byte* p) { return map[*p]; });
  Commit(Source, Result, 4, palette, entries, pixels);
}

}  // namespace korvel
