// The two colour divides: weighted over histogram records and unweighted over pixel samples.
#include "VxColorDivide.h"

#include <algorithm>
#include <utility>

#include "Errors.h"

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

// --- Cells ---

std::int32_t CellComponent(const TColorCell& record, int component) {
  switch (component) {
    case kRed:
      return record.Red;
    case kGreen:
      return record.Green;
    default:
      return record.Blue;
  }
}

TColorSums SumCells(const TColorCell* records, std::int32_t start, std::int32_t end) {
  TColorSums sums;
  for (std::int32_t k = start; k < end; ++k) {
    const TColorCell& r = records[k];
    sums.Add(static_cast<std::uint32_t>(r.Red), static_cast<std::uint32_t>(r.Green),
             static_cast<std::uint32_t>(r.Blue), static_cast<std::uint64_t>(r.Count));
  }
  return sums;
}

void DivideCells(TColorCell* records, std::int32_t start, std::int32_t end, const TColorSums& sums,
                 int level, int depth, RGBQUAD* palette, int& entries, const TProgressStep& step) {
  if (start == end) {
    StepEmptyBox(step, level, depth);
    return;
  }
  const TColorStats stats = StatsOf(sums);
  if (level == depth) {
    const int index = entries++;
    palette[index] = LeafColor(stats);
    for (std::int32_t k = start; k < end; ++k) records[k].Count = index;
    if (step) step();
    return;
  }

  const int component = ChooseSplitComponent(stats.Variance);
  const std::int16_t limit = LimitOf(stats.Mean[component]);
  std::int32_t i = start;
  std::int32_t j = end;
  while (i < j) {
    while (i < j && CellComponent(records[i], component) <= limit) ++i;
    while (i < j && CellComponent(records[j - 1], component) > limit) --j;
    if (i != j) std::swap(records[i], records[j - 1]);
  }

  const TColorSums lower = SumCells(records, start, i);
  const TColorSums upper = Difference(sums, lower);
  DivideCells(records, i, end, upper, level + 1, depth, palette, entries, step);
  DivideCells(records, start, i, lower, level + 1, depth, palette, entries, step);
}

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

// True when every sample of the box has the same colour: then each variance is exactly 0, the
// split is on red at that colour's red, and the whole box goes to the lower part. A component
// is constant exactly when its mean m is a whole number and the squares sum to W x m^2 (their
// sum of (c - m)^2 is then 0); m is at most 255, so nothing here can wrap.
bool IsOneColor(const TColorSums& sums) {
  for (int c = 0; c < 3; ++c) {
    const std::uint64_t mean = sums.Sum[c] / sums.Weight;
    if (mean * sums.Weight != sums.Sum[c] || mean * mean * sums.Weight != sums.Squares[c])
      return false;
  }
  return true;
}

// Moves the samples whose component (at shift) is at most limit to the front and returns where
// they end. Branch-free, since on a photograph the comparison is a coin toss; the order within
// each part is of no consequence to any result.
std::int64_t PartitionSamples(TColorSample* samples, std::int64_t start, std::int64_t end,
                              int shift, int limit) {
  std::int64_t p = start;
  for (std::int64_t k = start; k < end; ++k) {
    const TColorSample v = samples[k];
    samples[k] = samples[p];
    samples[p] = v;
    p += static_cast<int>(v >> shift & 0xFF) <= limit ? 1 : 0;
  }
  return p;
}

void DivideSamples(TColorSample* samples, std::int64_t start, std::int64_t end,
                   const TColorSums& sums, int level, int depth, RGBQUAD* palette, int& entries,
                   const TProgressStep& step, TDivideNode* nodes, std::int32_t& nodeCount,
                   std::int32_t node) {
  if (start == end) {
    StepEmptyBox(step, level, depth);
    return;
  }
  const TColorStats stats = StatsOf(sums);
  if (level == depth) {
    const int index = entries++;
    palette[index] = LeafColor(stats);
    nodes[node] = {kDivideLeaf, static_cast<std::uint8_t>(index), 0, 0, 0, 0};
    if (step) step();
    return;
  }

  const int component = ChooseSplitComponent(stats.Variance);
  const ExtendedReal threshold = stats.Mean[component];
  const std::int16_t limit = LimitOf(threshold);
  nodes[node] = {static_cast<std::uint8_t>(component), 0, limit, 0, 0, threshold};

  // A box of one colour (common in drawings) needs no pass over its samples.
  const bool oneColor = IsOneColor(sums);
  const std::int64_t split =
      oneColor ? end : PartitionSamples(samples, start, end, kSampleShift[component], limit);
  // The sums are exact, so the larger part's follow from the smaller part's.
  const TColorSums lower = oneColor ? sums
                           : split - start <= end - split
                               ? SumSamples(samples, start, split)
                               : Difference(sums, SumSamples(samples, split, end));
  const TColorSums upper = Difference(sums, lower);

  VX_ASSERT(nodeCount + 2 <= DivideTreeSize(depth), kTreeFull);
  const std::int32_t upperNode = nodeCount++;
  nodes[node].Upper = upperNode;
  DivideSamples(samples, split, end, upper, level + 1, depth, palette, entries, step, nodes,
                nodeCount, upperNode);
  const std::int32_t lowerNode = nodeCount++;
  nodes[node].Lower = lowerNode;
  DivideSamples(samples, start, split, lower, level + 1, depth, palette, entries, step, nodes,
                nodeCount, lowerNode);
}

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
  DivideCells(Records, Start, End, SumCells(Records, Start, End), Level, Depth, Palette, Entries,
              Step);
}

void DivideColorSamples(TColorSample* Samples, std::int64_t Start, std::int64_t End, int Level,
                        int Depth, RGBQUAD* Palette, int& Entries, const TProgressStep& Step,
                        TDivideNode* Nodes, std::int32_t& NodeCount, std::int32_t Node) {
  DivideSamples(Samples, Start, End, SumSamples(Samples, Start, End), Level, Depth, Palette,
                Entries, Step, Nodes, NodeCount, Node);
}

}  // namespace korvel
