// Palette reductions: 24 bit to 8 or 4 bit (the Low forms over a 5-6-5 cell histogram, the High
// forms over every pixel through a divide tree) and 8 bit to 4 bit by merging used entries.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "VxDIB/VxColorDivide.h"
#include "VxDIB/VxConvert.h"
#include "VxDIB/VxConvertShape.h"
#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxStorage.h"
#include "VxDIB/VxProcessor.h"
#include "platform/Errors.h"

namespace korvel {

namespace {

using Byte = std::uint8_t;

// The message of each routine for a source it does not take.
constexpr const char* k8Low = "ConvertTrueColorTo8BitRGBLow: Invalid Bitcount";
constexpr const char* k4Low = "ConvertTrueColorTo4BitRGBLow: Invalid Bitcount";
constexpr const char* k8High = "ConvertTrueColorTo8BitRGBHigh: Invalid Bitcount";
constexpr const char* k4High = "ConvertTrueColorTo4BitRGBHigh: Invalid Bitcount";
constexpr const char* kMerge = "Convert8BitRGBTo4BitRGB: Invalid Bitcount or Compression";
constexpr const char* kInvalidDivideID = "ConvertTrueColorTo8BitRGBHigh: Invalid DivideID";

// 32 x 64 x 32 cells: the top 5 bits of red, 6 of green, 5 of blue.
constexpr int kCellCount = 65536;

// Pixel x of a source row as a number: the palette index for 8 bits; blue, green and red in
// bits 0-7, 8-15 and 16-23 for 24 bits. All but a row's last pixel are read with one 4-byte
// load; the last one byte by byte, so that no read passes the end of the buffer.
template <int SourceBytes>
inline std::uint32_t PixelAt(const Byte* row, std::int64_t x, std::int64_t width) {
  const Byte* p = row + SourceBytes * x;
  if constexpr (SourceBytes == 1) {
    return *p;
  } else {
    if (x + 1 < width) {
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      return v & 0xFFFFFF;
    }
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16;
  }
}

// The cell number (R shr 3) x 2048 + (G shr 2) x 32 + (B shr 3) of a 24-bit pixel value.
constexpr std::uint32_t CellOfSample(TColorSample v) {
  return (v >> 8 & 0xF800) | (v >> 5 & 0x7E0) | (v >> 3 & 0x1F);
}
static_assert(CellOfSample(200 << 16 | 100 << 8 | 50) == 52006);

// A sample's cell and the low bits its cell drops, as the counting word holds them (blue in
// bits 0-2, green in 16-17, red in 32-34), with shifts and masks.
struct ShiftCells {
  static std::uint32_t Cell(TColorSample v) { return CellOfSample(v); }
  static std::uint64_t LowBits(TColorSample v) {
    return (v & 7) | (v >> 8 & 3) << 16 | std::uint64_t{v >> 16 & 7} << 32;
  }
};

#if KORVEL_BIT_GATHER
// The same with the processor's bit gather and scatter, one instruction in place of a dozen:
// the cell's bits 0xF8FCF8 of the sample gathered in order, the low bits 0x070307 gathered and
// scattered into the word's three fields. Only called where UseBitGather() says the processor
// has them.
struct GatherCells {
  [[gnu::target("bmi2")]] static std::uint32_t Cell(TColorSample v) {
    return _pext_u32(v, 0xF8FCF8);
  }
  [[gnu::target("bmi2")]] static std::uint64_t LowBits(TColorSample v) {
    return _pdep_u64(_pext_u32(v, 0x070307), 0x0000000700030007);
  }
};
#endif

// Calls a conversion's loop with the cells of the processor at hand.
template <class Loop>
void WithCells(Loop&& loop) {
#if KORVEL_BIT_GATHER
  if (UseBitGather()) {
    loop(GatherCells{});
    return;
  }
#endif
  loop(ShiftCells{});
}

// Writes each row's indices, indexOf(pixel value) per pixel: one byte each for 8 bits, two a
// byte for 4 bits (the left pixel in the high nibble; an odd width leaves the last low nibble 0).
// Rows are mapped in bands on several threads, each with its own copy of indexOf (which may
// keep a cache of its own, but must give each value the same index wherever it is asked).
template <int ResultBits, int SourceBytes, class IndexOf>
void MapPixels(const TDIBInfos& source, const TConversionShape& shape, Byte* out,
               const IndexOf& mapping) {
  const std::int64_t width = shape.width;
  ForEachRowInBands(source, shape, out, [&] {
    return [&, indexOf = mapping](const Byte* in, Byte* row, std::int64_t) mutable {
    if constexpr (ResultBits == 8) {
      for (std::int64_t x = 0; x < width; ++x) row[x] = indexOf(PixelAt<SourceBytes>(in, x, width));
    } else {
      std::int64_t x = 0;
      for (; x + 1 < width; x += 2) {
        const Byte left = indexOf(PixelAt<SourceBytes>(in, x, width));
        const Byte right = indexOf(PixelAt<SourceBytes>(in, x + 1, width));
        row[x >> 1] = static_cast<Byte>(left << 4 | right);
      }
      if (x < width)
        row[x >> 1] = static_cast<Byte>(indexOf(PixelAt<SourceBytes>(in, x, width)) << 4);
    }
    };
  });
}

// --- Low forms ---

// Counting keeps one 64-bit word per cell (512 KB in all, so the table stays in cache next to
// the streaming pixels): the pixel count in bits 48-63 and the sums of the dropped low bits,
// red in 32-47, green in 16-31, blue in 0-15. A cell whose count reaches kFlushCount moves its
// word into the 64-bit totals and starts again, so no field ever carries into the next.
constexpr std::uint64_t kCountOne = std::uint64_t{1} << 48;
constexpr std::uint64_t kFlushCount = 9000;
static_assert(7 * kFlushCount < 65536);

struct CellTotals {
  std::uint64_t red;
  std::uint64_t green;
  std::uint64_t blue;
  std::uint64_t count;

  void Add(std::uint64_t word) {
    red += word >> 32 & 0xFFFF;
    green += word >> 16 & 0xFFFF;
    blue += word & 0xFFFF;
    count += word >> 48;
  }
};

// The 64-bit totals of every cell, taken from the heap only when a cell first fills its word:
// small pictures never need them.
class CellTotalsTable {
public:
  CellTotals& At(std::uint32_t cell) {
    if (!totals_) totals_.emplace(kCellCount);
    return (*totals_)[cell];
  }
  // The counts of a cell: its totals so far plus what its word still holds.
  CellTotals Total(std::uint32_t cell, std::uint64_t word) const {
    CellTotals t = totals_ ? (*totals_)[cell] : CellTotals{0, 0, 0, 0};
    t.Add(word);
    return t;
  }

private:
  std::optional<WorkArray<CellTotals>> totals_;
};

template <class Cells>
[[gnu::always_inline]] inline void CountPixel(std::uint64_t* words, CellTotalsTable& totals,
                                              TColorSample v) {
  const std::uint32_t cell = Cells::Cell(v);
  std::uint64_t word = words[cell] + Cells::LowBits(v) + kCountOne;
  if (word >= kFlushCount * kCountOne) [[unlikely]] {
    totals.At(cell).Add(word);
    word = 0;
  }
  words[cell] = word;
}

// Counts rows [begin, end). Neighbouring pixels mostly share a cell, and each update of a cell
// waits for the one before; counting a row of the upper half and one of the lower half side by
// side interleaves two such chains. The sums are the same in any order. All but a row's last
// pixel are read with one 4-byte load.
template <class Cells>
[[gnu::always_inline]] inline void CountCellsWith(const TDIBInfos& source,
                                                  const TConversionShape& shape, std::int64_t begin,
                                                  std::int64_t end, std::uint64_t* words,
                                                  CellTotalsTable& totals) {
  const std::int64_t width = shape.width;
  const std::int64_t half = (end - begin) / 2;
  for (std::int64_t y = begin; y < begin + half; ++y) {
    const Byte* upper = source.Bits + y * shape.sourceStride;
    const Byte* lower = source.Bits + (y + half) * shape.sourceStride;
    std::int64_t x = 0;
    for (; x + 1 < width; ++x) {
      std::uint32_t u, l;
      std::memcpy(&u, upper + 3 * x, 4);
      std::memcpy(&l, lower + 3 * x, 4);
      CountPixel<Cells>(words, totals, u & 0xFFFFFF);
      CountPixel<Cells>(words, totals, l & 0xFFFFFF);
    }
    if (x < width) {
      CountPixel<Cells>(words, totals, PixelAt<3>(upper, x, width));
      CountPixel<Cells>(words, totals, PixelAt<3>(lower, x, width));
    }
  }
  if ((end - begin) % 2) {
    const Byte* last = source.Bits + (end - 1) * shape.sourceStride;
    for (std::int64_t x = 0; x < width; ++x)
      CountPixel<Cells>(words, totals, PixelAt<3>(last, x, width));
  }
}

// Maps one row through the table of cells: one index a byte for 8 bits, two for 4 bits.
template <int ResultBits, class Cells>
[[gnu::always_inline]] inline void MapRowWith(const Byte* in, Byte* row, std::int64_t width,
                                              const Byte* table) {
  std::int64_t x = 0;
  if constexpr (ResultBits == 8) {
    for (; x + 1 < width; ++x) {
      std::uint32_t v;
      std::memcpy(&v, in + 3 * x, 4);
      row[x] = table[Cells::Cell(v & 0xFFFFFF)];
    }
    if (x < width) row[x] = table[Cells::Cell(PixelAt<3>(in, x, width))];
  } else {
    for (; x + 2 < width; x += 2) {
      std::uint32_t left, right;
      std::memcpy(&left, in + 3 * x, 4);
      std::memcpy(&right, in + 3 * x + 3, 4);
      row[x >> 1] = static_cast<Byte>(table[Cells::Cell(left & 0xFFFFFF)] << 4 |
                                      table[Cells::Cell(right & 0xFFFFFF)]);
    }
    if (x + 1 < width) {
      row[x >> 1] = static_cast<Byte>(table[Cells::Cell(PixelAt<3>(in, x, width))] << 4 |
                                      table[Cells::Cell(PixelAt<3>(in, x + 1, width))]);
    } else if (x < width) {
      row[x >> 1] = static_cast<Byte>(table[Cells::Cell(PixelAt<3>(in, x, width))] << 4);
    }
  }
}

// The loops compiled once with shifts and once with the bit gather (for the processors that
// have it: the bit-gather forms must not run on the others).
void CountCells(ShiftCells, const TDIBInfos& source, const TConversionShape& shape,
                std::int64_t begin, std::int64_t end, std::uint64_t* words, CellTotalsTable& totals) {
  CountCellsWith<ShiftCells>(source, shape, begin, end, words, totals);
}
template <int ResultBits>
void MapRow(ShiftCells, const Byte* in, Byte* row, std::int64_t width, const Byte* table) {
  MapRowWith<ResultBits, ShiftCells>(in, row, width, table);
}
#if KORVEL_BIT_GATHER
[[gnu::target("bmi2")]] void CountCells(GatherCells, const TDIBInfos& source,
                                        const TConversionShape& shape, std::int64_t begin,
                                        std::int64_t end, std::uint64_t* words,
                                        CellTotalsTable& totals) {
  CountCellsWith<GatherCells>(source, shape, begin, end, words, totals);
}
template <int ResultBits>
[[gnu::target("bmi2")]] void MapRow(GatherCells, const Byte* in, Byte* row, std::int64_t width,
                                    const Byte* table) {
  MapRowWith<ResultBits, GatherCells>(in, row, width, table);
}
#endif

// The counts of one band of rows: every band has tables of its own, added up cell by cell
// afterwards (integer sums, so the totals do not depend on the bands).
struct BandCounts {
  WorkArray<std::uint64_t> words{kCellCount};
  CellTotalsTable totals;
};

template <int ResultBits>
void ReduceLow(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, const TProgressStep& Step,
               const char* message) {
  constexpr int depth = ResultBits;
  CheckSource(Source, 24, BI_RGB, message);
  const TConversionShape shape = ShapeOf(Source, 24, ResultBits);
  PixelMemory pixels(shape.resultSize, UseFMO);
  const int threads = ConversionThreads(shape.rows * static_cast<std::int64_t>(shape.sourceStride));
  std::vector<std::unique_ptr<BandCounts>> bands;
  for (int b = 0; b < std::max<std::int64_t>(1, std::min<std::int64_t>(threads, shape.rows)); ++b)
    bands.push_back(std::make_unique<BandCounts>());
  RunBands(shape.rows, static_cast<int>(bands.size()),
           [&](int band, std::int64_t begin, std::int64_t end) {
             BandCounts& counts = *bands[static_cast<std::size_t>(band)];
             WithCells([&](auto cells) {
               CountCells(cells, Source, shape, begin, end, counts.words.Data(), counts.totals);
             });
           });
  auto cellTotal = [&](std::uint32_t cell) {
    CellTotals c = bands[0]->totals.Total(cell, bands[0]->words[cell]);
    for (std::size_t b = 1; b < bands.size(); ++b) {
      const CellTotals more = bands[b]->totals.Total(cell, bands[b]->words[cell]);
      c.red += more.red;
      c.green += more.green;
      c.blue += more.blue;
      c.count += more.count;
    }
    return c;
  };

  // Each used cell's colour is the integer part of the mean of its pixels; the used cells go to
  // the front of the histogram in cell order.
  std::int32_t used = 0;
  for (std::uint32_t cell = 0; cell < kCellCount; ++cell)
    used += cellTotal(cell).count != 0 ? 1 : 0;
  WorkArray<TColorCell> histogram(static_cast<std::size_t>(std::max(used, 1)));
  std::size_t k = 0;
  for (std::uint32_t cell = 0; cell < kCellCount; ++cell) {
    const CellTotals c = cellTotal(cell);
    if (c.count == 0) continue;
    TColorCell& record = histogram[k++];
    record.Red = static_cast<std::int32_t>(c.red / c.count + (cell >> 11) * 8);
    record.Green = static_cast<std::int32_t>(c.green / c.count + (cell >> 5 & 63) * 4);
    record.Blue = static_cast<std::int32_t>(c.blue / c.count + (cell & 31) * 8);
    record.Count = static_cast<std::int32_t>(c.count);
    record.Cell = static_cast<std::int32_t>(cell);
  }
  WorkArray<Byte> cellTable(kCellCount);

  RGBQUAD palette[kMaxColors]{};
  int entries = 0;
  DivideColorCells(histogram.Data(), 0, used, 0, depth, palette, entries, Step);
  for (std::size_t r = 0; r < static_cast<std::size_t>(used); ++r)
    cellTable[static_cast<std::size_t>(histogram[r].Cell)] = static_cast<Byte>(histogram[r].Count);

  const Byte* table = cellTable.Data();
  WithCells([&](auto cells) {
    ForEachRowInBands(Source, shape, pixels.Bits(), [&] {
      return [&](const Byte* in, Byte* row, std::int64_t) {
        MapRow<ResultBits>(cells, in, row, shape.width, table);
      };
    });
  });
  CommitResult(Source, Result, ResultBits, pixels, palette, entries);
}

// --- High forms ---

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

// Pictures of at least this many pixels map through a table of cells; filling it costs about as
// much as walking that many pixels.
constexpr std::int64_t kCellTableFrom = kCellCount;

// For each 5-6-5 cell, the palette index of the leaf the whole cell falls into, or -1 when the
// tree's thresholds cut through the cell (or the walk meets a node it must not meet): those
// pixels take the full walk. Every colour of a cell that lies wholly on one side of each
// threshold on its path takes that same path, so the table gives the walk's own answer.
void FillCellLeaves(const TDivideNode* nodes, std::int16_t* cellLeaf) {
  for (std::uint32_t cell = 0; cell < kCellCount; ++cell) {
    const int low[3] = {static_cast<int>(cell >> 11) * 8, static_cast<int>(cell >> 5 & 63) * 4,
                        static_cast<int>(cell & 31) * 8};
    const int high[3] = {low[kRed] + 7, low[kGreen] + 3, low[kBlue] + 7};
    std::int32_t k = 0;
    std::int16_t leaf = -1;
    for (;;) {
      const TDivideNode& node = nodes[k];
      if (node.DivideID == kDivideLeaf) {
        leaf = node.PaletteIndex;
        break;
      }
      if (node.DivideID > kBlue) break;
      if (high[node.DivideID] <= node.Limit) {
        k = node.Lower;
      } else if (low[node.DivideID] > node.Limit) {
        k = node.Upper;
      } else {
        break;
      }
    }
    cellLeaf[cell] = leaf;
  }
}

template <int ResultBits>
void ReduceHigh(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, const TProgressStep& Step,
                const char* message) {
  constexpr int depth = ResultBits;
  CheckSource(Source, 24, BI_RGB, message);
  const TConversionShape shape = ShapeOf(Source, 24, ResultBits);
  PixelMemory pixels(shape.resultSize, UseFMO);

  TDivideNode nodes[DivideTreeSize(depth)];
  for (TDivideNode& node : nodes) node = {kDivideUnfilled, 0, 0, 0, 0, 0};
  RGBQUAD palette[kMaxColors]{};
  int entries = 0;
  {
    // The source holds 3 bytes a pixel within a signed 32-bit size, so the count and the
    // array's byte size are far from overflowing.
    const std::int64_t count = shape.width * shape.rows;
    WorkArray<TColorSample> samples(static_cast<std::size_t>(count));
    RunBands(shape.rows,
             ConversionThreads(shape.rows * static_cast<std::int64_t>(shape.sourceStride) * 2),
             [&](int, std::int64_t begin, std::int64_t end) {
               TColorSample* s = samples.Data() + begin * shape.width;
               for (std::int64_t y = begin; y < end; ++y) {
                 const Byte* p = Source.Bits + y * shape.sourceStride;
                 for (std::int64_t x = 0; x < shape.width; ++x) *s++ = PixelAt<3>(p, x, shape.width);
               }
             });
    std::int32_t nodeCount = 1;  // node 0 is the root
    DivideColorSamples(samples.Data(), 0, count, 0, depth, palette, entries, Step, nodes, nodeCount,
                       0);
  }

  // Neighbouring pixels of one colour share the walk (each band of rows remembers its own last
  // colour). In larger pictures most pixels find their leaf through their cell, and only the
  // rest walk.
  const TDivideNode* const tree = nodes;
  auto walk = [tree, last = TColorSample{0xFFFFFFFF}, lastIndex = Byte{0}](TColorSample v) mutable {
    if (v != last) {
      last = v;
      lastIndex = WalkTree(tree, v);
    }
    return lastIndex;
  };
  if (shape.width * shape.rows < kCellTableFrom) {
    MapPixels<ResultBits, 3>(Source, shape, pixels.Bits(), walk);
  } else {
    WorkArray<std::int16_t> cellLeaf(kCellCount);
    FillCellLeaves(nodes, cellLeaf.Data());
    const std::int16_t* leaves = cellLeaf.Data();
    MapPixels<ResultBits, 3>(Source, shape, pixels.Bits(), [leaves, walk](TColorSample v) mutable {
      const std::int16_t leaf = leaves[CellOfSample(v)];
      return leaf >= 0 ? static_cast<Byte>(leaf) : walk(v);
    });
  }
  CommitResult(Source, Result, ResultBits, pixels, palette, entries);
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
  CheckSource(Source, 8, BI_RGB, kMerge);
  const TConversionShape shape = ShapeOf(Source, 8, 4);
  PixelMemory pixels(shape.resultSize, UseFMO);

  // Four counters per index, so that runs of one index do not wait on one memory cell; one set
  // per band of rows, added up afterwards.
  using Counts = std::array<std::array<std::uint32_t, kMaxColors>, 4>;
  const int threads = static_cast<int>(std::min<std::int64_t>(
      ConversionThreads(shape.rows * static_cast<std::int64_t>(shape.sourceStride)),
      std::max<std::int64_t>(shape.rows, 1)));
  std::vector<Counts> bandCounts(static_cast<std::size_t>(threads), Counts{});
  RunBands(shape.rows, threads, [&](int band, std::int64_t begin, std::int64_t end) {
    Counts& counts = bandCounts[static_cast<std::size_t>(band)];
    for (std::int64_t y = begin; y < end; ++y) {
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
  });
  Counts counts{};
  for (const Counts& band : bandCounts)
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < kMaxColors; ++i) counts[j][i] += band[j][i];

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

  MapPixels<4, 1>(Source, shape, pixels.Bits(), [&map](std::uint32_t i) { return map[i]; });
  CommitResult(Source, Result, 4, pixels, palette, entries);
}

}  // namespace korvel
