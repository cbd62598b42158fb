// The colour divides behind the palette reductions: a recursive binary division of a set of
// colours into at most 2^depth boxes, each non-empty box becoming one palette entry.
//
// Both divides give the same boxes for the same multiset of colours: the box statistics are
// taken from exact 64-bit integer sums (weights, sums and sums of squares), converted to
// extended precision only for the mean and variance, so the order of the records never changes
// a result.
// Internal to the library; declared here so that the tests can drive the divides directly.
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>

#include "VxDIB/VxDIBTypes.h"
#include "VxDIB/VxExtended.h"

namespace korvel {

// The arithmetic of means, variances and thresholds: binary floating point with a 64-bit
// significand, each operation rounded to nearest with ties to even. Where the host's long double
// is that format, it computes them; elsewhere TExtended gives the same bits in integer
// arithmetic. Windows takes TExtended too: code there may run the x87 unit at 53-bit precision.
// Defining KORVEL_PORTABLE_EXTENDED forces TExtended everywhere.
//
// Range: weights stay below 2^31, sums below 2^39 and sums of squares below 2^47, so every mean,
// mean of squares and variance lies between 2^-130 and 2^18 in magnitude (or is 0), far inside
// the normal range of either arithmetic: no overflow and no denormal can occur.
#if !defined(KORVEL_PORTABLE_EXTENDED) && !defined(_WIN32) && LDBL_MANT_DIG == 64
#define KORVEL_NATIVE_EXTENDED 1
static_assert(std::numeric_limits<long double>::digits == 64);
using ExtendedReal = long double;
#else
#define KORVEL_NATIVE_EXTENDED 0
using ExtendedReal = TExtended;
#endif

// Component numbers of the divides: 0 red, 1 green, 2 blue.
inline constexpr int kRed = 0;
inline constexpr int kGreen = 1;
inline constexpr int kBlue = 2;

// Exact statistics of a weighted set of colours.
struct TColorSums {
  std::uint64_t Weight = 0;
  std::uint64_t Sum[3] = {0, 0, 0};
  std::uint64_t Squares[3] = {0, 0, 0};

  void Add(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint64_t weight) {
    Weight += weight;
    Sum[kRed] += weight * red;
    Sum[kGreen] += weight * green;
    Sum[kBlue] += weight * blue;
    Squares[kRed] += weight * red * red;
    Squares[kGreen] += weight * green * green;
    Squares[kBlue] += weight * blue * blue;
  }
};

// Mean and variance per component, in extended precision: mean = S1 / W and
// variance = S2 / W - mean^2, each a single rounded operation as written.
struct TColorStats {
  ExtendedReal Mean[3];
  ExtendedReal Variance[3];
};
TColorStats StatsOf(const TColorSums& sums);

// The component a box is split on: the largest of 3 x red, 4 x green and 2 x blue variance;
// ties go to red first, then to green.
int ChooseSplitComponent(const ExtendedReal variance[3]);
// The same for variances given as host long doubles, each first rounded to extended precision.
#if !KORVEL_NATIVE_EXTENDED
inline int ChooseSplitComponent(const long double variance[3]) {
  const ExtendedReal rounded[3] = {variance[0], variance[1], variance[2]};
  return ChooseSplitComponent(rounded);
}
#endif

// The palette colour of a box: its means rounded to the nearest integer, halves to even.
RGBQUAD LeafColor(const TColorStats& stats);

// One record of the cell histogram, and of the used-entry table of the 8-to-4-bit merge: a
// colour (0..255 per component), its weight and the cell number or palette position it stands
// for. A leaf of the divide overwrites Count with the palette index the record went to.
struct TColorCell {
  std::int32_t Red;
  std::int32_t Green;
  std::int32_t Blue;
  std::int32_t Count;
  std::int32_t Cell;
};

// Divides the records [Start, End) (each weighing its Count) from Level down to Depth, appending
// palette entries at Palette[Entries] in depth-first order, the part above the split visited
// first. Calls Step 2^(Depth - Level) times in all.
void DivideColorCells(TColorCell* Records, std::int32_t Start, std::int32_t End, int Level,
                      int Depth, RGBQUAD* Palette, int& Entries, const TProgressStep& Step);

// A node of the divide tree of the pixel samples. Lower is taken for components not above the
// threshold; Limit is the threshold as the largest component value that goes lower (-1..255),
// which is the same test for integer components.
struct TDivideNode {
  std::uint8_t DivideID;  // 0 red, 1 green, 2 blue split; 3 leaf; anything else: never filled
  std::uint8_t PaletteIndex;
  std::int16_t Limit;
  std::int32_t Lower;
  std::int32_t Upper;
  ExtendedReal Threshold;
};
inline constexpr std::uint8_t kDivideLeaf = 3;
inline constexpr std::uint8_t kDivideUnfilled = 0xFF;

// A pixel sample: blue in bits 0-7, green 8-15, red 16-23.
using TColorSample = std::uint32_t;
inline constexpr int kSampleShift[3] = {16, 8, 0};

// Number of nodes a tree of the given depth may need.
inline constexpr int DivideTreeSize(int depth) { return (2 << depth) - 1; }

// Divides the samples [Start, End) (each weighing 1) from Level down to Depth, filling node Node
// and taking the numbers of new nodes from NodeCount. Palette and Step as for DivideColorCells.
void DivideColorSamples(TColorSample* Samples, std::int64_t Start, std::int64_t End, int Level,
                        int Depth, RGBQUAD* Palette, int& Entries, const TProgressStep& Step,
                        TDivideNode* Nodes, std::int32_t& NodeCount, std::int32_t Node);

}  // namespace korvel
