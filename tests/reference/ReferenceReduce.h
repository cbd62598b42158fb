// The palette reductions as their rules state them: the divide over long double sums taken
// record by record, the two-ended partition, the part above the split first, a tree with
// floating-point thresholds walked per pixel.
//
// Where the host's long double has a 64-bit significand the model computes in it, which is what
// the library's own arithmetic (native or TExtended) must reproduce bit for bit; elsewhere it
// computes in TExtended.
#pragma once

#include <ostream>
#include <vector>

#include "VxDIB/VxDIBTypes.h"
#include "tests/reference/ReferenceOutcome.h"

namespace korvel::reference {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);

// A reduction's palette, its pixels as palette indices (top row first) and the number of
// progress steps it takes.
struct Reduction {
  std::vector<Rgb> palette;
  std::vector<std::vector<int>> indices;
  int steps;
};

// The 24-bit Low forms (depth 8 or 4): the divide over the 5-6-5 cell histogram.
Reduction ReduceLow(const TDIBInfos& source, int depth);
// The 24-bit High forms (depth 8 or 4): the divide over every pixel, pixels mapped by the tree.
Reduction ReduceHigh(const TDIBInfos& source, int depth);
// The 8-to-4-bit merge: the divide over the used palette positions, weighted by use.
Reduction Merge8To4(const TDIBInfos& source);

// The result record a reduction of source to bitCount bits makes.
Outcome ReductionResult(const TDIBInfos& source, const Reduction& reduction, int bitCount);

}  // namespace korvel::reference
