// The colour divide, over weighted histogram records and over unweighted pixel samples.
#include "VxDIB/VxColorDivide.h"

#include <algorithm>
#include <utility>

#include "platform/Errors.h"

namespace korvel {

namespace {

constexpr const char* kTreeFull = "DivideColorSamples: Divide Tree Overflow";

TColorSums Difference(const TColorSums& whole, const TColorSums& part) {
  TColorSums rest;
  rest.Weight = whole.Weight - part.Weight;
  for (int c = 0; c < 3; ++c) {
    rest.Sum[c] = whole.Sum[c] - part.Sum[c];
    rest.Squares[c] = whole.Squares[c] - part.Squares[c];
  }
  return rest;
}

// An empty box still stands for all the leaves below it, so that a whole divide always calls the
// progress step exactly 2^depth times.
void StepEmptyBox(const TProgressStep& step, int level, int depth) {
  if (!step) return;
  for (long n = 1L << (depth - level); n > 0; --n) step();
}

// The largest integer not above threshold, within -1..255: comparing a component (0..255) with
// it is the same as comparing with the threshold itself.
std::int16_t LimitOf(const ExtendedReal& threshold) {
  if (threshold < 0) return -1;
  if (threshold >= 255) return 255;
  return static_cast<std::int16_t>(FloorToInteger(threshold));
}

// True when every record of the box has the same colour: then each variance is exactly 0, the
// split is on red at that colour's red, and the whole box goes to the lower part. A component
// is constant exactly when its mean m is a whole number and the squares sum to W x m^2 (their
// weighted sum of (c - m)^2 is then 0); m is at most 255 and W below 2^31, so nothing here can
// wrap.
bool IsOneColor(const TColorSums& sums) {
  if (sums.Weight == 0) return false;
  for (int c = 0; c < 3; ++c) {
    const std::uint64_t mean = sums.Sum[c] / sums.Weight;
    if (mean * sums.Weight != sums.Sum[c] || mean * mean * sums.Weight != sums.Squares[c])
      return false;
  }
  return true;
}

// Divides the box [start, end) of records, whose statistics are sums, from level down to depth.
// Records is what a kind of record brings to it:
// - Index, the type of record positions;
// - Sum(start, end), the exact statistics of a range;
// - Partition(start, end, component, limit), which moves the records whose component is at
//   most limit to the front of the range and returns where they end;
// - Leaf(start, end, node, index): the box became palette entry index;
// - Branch(node, component, limit, threshold, depth): the box splits;
// - Child(node, upper): the node of the upper or lower part, taken just before that part is
//   divided.
// The part above the split is divided first, so palette entries come in that order.
template <class Records>
void Divide(Records& records, typename Records::Index start, typename Records::Index end,
            const TColorSums& sums, int level, int depth, RGBQUAD* palette, int& entries,
            const TProgressStep& step, std::int32_t node) {
  using Index = typename Records::Index;
  if (start == end) {
    StepEmptyBox(step, level, depth);
    return;
  }
  const TColorStats stats = StatsOf(sums);
  if (level == depth) {
    const int index = entries++;
    palette[index] = LeafColor(stats);
    records.Leaf(start, end, node, index);
    if (step) step();
    return;
  }

  const int component = ChooseSplitComponent(stats.Variance);
  const ExtendedReal threshold = stats.Mean[component];
  const std::int16_t limit = LimitOf(threshold);
  records.Branch(node, component, limit, threshold, depth);

  // A box of one colour (common in drawings) needs no pass over its records.
  const bool oneColor = IsOneColor(sums);
  const Index split = oneColor ? end : records.Partition(start, end, component, limit);
  // The sums are exact, so the larger part's follow from the smaller part's.
  const TColorSums lower = oneColor ? sums
                           : split - start <= end - split
                               ? records.Sum(start, split)
                               : Difference(sums, records.Sum(split, end));
  const TColorSums upper = Difference(sums, lower);

  Divide(records, split, end, upper, level + 1, depth, palette, entries, step,
         records.Child(node, true));
  Divide(records, start, split, lower, level + 1, depth, palette, entries, step,
         records.Child(node, false));
}

// --- Cells ---

// Histogram records, each weighing its Count; a leaf writes its palette index into the Count of
// each of its records. No tree is kept.
struct CellRecords {
  using Index = std::int32_t;
  TColorCell* records;

  static std::int32_t Component(const TColorCell& record, int component) {
    switch (component) {
      case kRed:
        return record.Red;
      case kGreen:
        return record.Green;
      default:
        return record.Blue;
    }
  }

  TColorSums Sum(Index start, Index end) const {
    TColorSums sums;
    for (Index k = start; k < end; ++k) {
      const TColorCell& r = records[k];
      sums.Add(static_cast<std::uint32_t>(r.Red), static_cast<std::uint32_t>(r.Green),
               static_cast<std::uint32_t>(r.Blue), static_cast<std::uint64_t>(r.Count));
    }
    return sums;
  }

  // Swaps only the records that lie on the wrong side.
  Index Partition(Index start, Index end, int component, int limit) {
    Index i = start;
    Index j = end;
    while (i < j) {
      while (i < j && Component(records[i], component) <= limit) ++i;
      while (i < j && Component(records[j - 1], component) > limit) --j;
      if (i != j) std::swap(records[i], records[j - 1]);
    }
    return i;
  }

  void Leaf(Index start, Index end, std::int32_t, int index) {
    for (Index k = start; k < end; ++k) records[k].Count = index;
  }
  void Branch(std::int32_t, int, std::int16_t, const ExtendedReal&, int) {}
  std::int32_t Child(std::int32_t, bool) { return 0; }
};

// --- Samples ---

// GCC vectorises only its cheapest loops at -O2; this one pays back many times over.
#if defined(__GNUC__) && !defined(__clang__)
#define KORVEL_VECTORISE __attribute__((optimize("tree-vectorize")))
#else
#define KORVEL_VECTORISE
#endif

KORVEL_VECTORISE
TColorSums SumSamples(const TColorSample* samples, std::int64_t start, std::int64_t end) {
  // 32-bit partial sums over blocks short enough that a square sum cannot wrap (4096 x 255^2
  // < 2^32): the inner loop then vectorises.
  constexpr std::int64_t kBlock = 4096;
  TColorSums sums;
  sums.Weight = static_cast<std::uint64_t>(end - start);
  for (std::int64_t from = start; from < end; from += kBlock) {
    const std::int64_t to = std::min(end, from + kBlock);
    std::uint32_t sumR = 0, sumG = 0, sumB = 0, sqR = 0, sqG = 0, sqB = 0;
    for (std::int64_t k = from; k < to; ++k) {
      const TColorSample v = samples[k];
      const std::uint32_t r = v >> 16 & 0xFF, g = v >> 8 & 0xFF, b = v & 0xFF;
      sumR += r;
      sumG += g;
      sumB += b;
      sqR += r * r;
      sqG += g * g;
      sqB += b * b;
    }
    sums.Sum[kRed] += sumR;
    sums.Sum[kGreen] += sumG;
    sums.Sum[kBlue] += sumB;
    sums.Squares[kRed] += sqR;
    sums.Squares[kGreen] += sqG;
    sums.Squares[kBlue] += sqB;
  }
  return sums;
}

// Pixel samples, each weighing 1, and the divide tree that the pixels are mapped through.
struct SampleRecords {
  using Index = std::int64_t;
  TColorSample* samples;
  TDivideNode* nodes;
  std::int32_t& nodeCount;

  TColorSums Sum(Index start, Index end) const { return SumSamples(samples, start, end); }

  // Branch-free, since on a photograph the comparison is a coin toss; the order within each
  // part is of no consequence to any result.
  Index Partition(Index start, Index end, int component, int limit) {
    const int shift = kSampleShift[component];
    Index p = start;
    for (Index k = start; k < end; ++k) {
      const TColorSample v = samples[k];
      samples[k] = samples[p];
      samples[p] = v;
      p += static_cast<int>(v >> shift & 0xFF) <= limit ? 1 : 0;
    }
    return p;
  }

  void Leaf(Index, Index, std::int32_t node, int index) {
    nodes[node] = {kDivideLeaf, static_cast<std::uint8_t>(index), 0, 0, 0, 0};
  }
  void Branch(std::int32_t node, int component, std::int16_t limit, const ExtendedReal& threshold,
              int depth) {
    nodes[node] = {static_cast<std::uint8_t>(component), 0, limit, 0, 0, threshold};
    VX_ASSERT(nodeCount + 2 <= DivideTreeSize(depth), kTreeFull);
  }
  std::int32_t Child(std::int32_t node, bool upper) {
    const std::int32_t child = nodeCount++;
    (upper ? nodes[node].Upper : nodes[node].Lower) = child;
    return child;
  }
};

}  // namespace

TColorStats StatsOf(const TColorSums& sums) {
  TColorStats stats;
  const ExtendedReal weight = static_cast<ExtendedReal>(sums.Weight);
  for (int c = 0; c < 3; ++c) {
    const ExtendedReal mean = static_cast<ExtendedReal>(sums.Sum[c]) / weight;
    const ExtendedReal meanOfSquares = static_cast<ExtendedReal>(sums.Squares[c]) / weight;
    stats.Mean[c] = mean;
    stats.Variance[c] = meanOfSquares - mean * mean;
  }
  return stats;
}

int ChooseSplitComponent(const ExtendedReal variance[3]) {
  // Weighted by how strongly the eye tells apart differences in each component.
  const ExtendedReal wR = 3 * variance[kRed];
  const ExtendedReal wG = 4 * variance[kGreen];
  const ExtendedReal wB = 2 * variance[kBlue];
  if (wR >= wG && wR >= wB) return kRed;
  if (wR > wG || wB > wG) return kBlue;
  return kGreen;
}

RGBQUAD LeafColor(const TColorStats& stats) {
  // To the nearest integer, exact halves to even; means lie within 0..255.
  auto round = [](const ExtendedReal& v) { return static_cast<std::uint8_t>(RoundToInteger(v)); };
  return {round(stats.Mean[kBlue]), round(stats.Mean[kGreen]), round(stats.Mean[kRed]), 0};
}

void DivideColorCells(TColorCell* Records, std::int32_t Start, std::int32_t End, int Level,
                      int Depth, RGBQUAD* Palette, int& Entries, const TProgressStep& Step) {
  CellRecords records{Records};
  Divide(records, Start, End, records.Sum(Start, End), Level, Depth, Palette, Entries, Step, 0);
}

void DivideColorSamples(TColorSample* Samples, std::int64_t Start, std::int64_t End, int Level,
                        int Depth, RGBQUAD* Palette, int& Entries, const TProgressStep& Step,
                        TDivideNode* Nodes, std::int32_t& NodeCount, std::int32_t Node) {
  SampleRecords records{Samples, Nodes, NodeCount};
  Divide(records, Start, End, records.Sum(Start, End), Level, Depth, Palette, Entries, Step,
         Node);
}

}  // namespace korvel
