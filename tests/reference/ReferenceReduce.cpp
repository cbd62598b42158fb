/*
 * Computes palette reductions for comparison with the library. ReduceLow, ReduceHigh and Merge8To4
 * turn a picture into weighted colour records, and Model::Divide splits them again and again at
 * the weighted mean of one component. Each leaf at the given depth becomes one palette entry. Low
 * and merge map pixels through a table keyed by each record's tag, while High builds a split tree
 * and walks it for each pixel. ReductionResult then writes a Reduction into a result record.
 */
#include "tests/reference/ReferenceReduce.h"

#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "VxDIB/VxExtended.h"
#include "VxDIB/VxStorage.h"

namespace korvel::reference {

namespace {

using Real = std::conditional_t<std::numeric_limits<long double>::digits == 64, long double,
                                TExtended>;

// One colour to divide: its components (red, green, blue), its weight in the sums, and index, the
// palette entry it ends in (-1 until a leaf assigns it).
struct ModelColor {
  int c[3];
  long weight;
  int tag;  // cell number, palette position or pixel number
  int index = -1;
};
// A tree node: id 0-2 is the component a split tests and 3 marks a leaf whose palette entry is
// index; -1 marks a node not yet filled. lower and upper are node numbers.
struct ModelNode {
  int id = -1;
  Real threshold = 0;
  int index = 0;
  int lower = 0, upper = 0;
};

// Divide's shared state: the palette and tree nodes it appends to, and the step count.
struct Model {
  int depth;
  bool tree;
  std::vector<Rgb> palette;
  std::vector<ModelNode> nodes;
  int steps = 0;

  // Splits v[start, end) until level reaches depth. Every branch, empty or not, recurses down to
  // depth and counts one step there, so steps always ends as 2^depth (256 for depth 8, 16 for
  // depth 4).
  void Divide(std::vector<ModelColor>& v, std::size_t start, std::size_t end, int level, int node) {
    // An empty range makes no palette entry and writes no node, but still counts its steps.
    if (start == end) {
      if (level == depth) {
        ++steps;
        return;
      }
      Divide(v, start, end, level + 1, -1);
      Divide(v, start, end, level + 1, -1);
      return;
    }
    // Weighted sums: mean = Σw·c / Σw and variance = Σw·c² / Σw − mean².
    Real s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0}, w = 0;
    for (std::size_t k = start; k < end; ++k) {
      w += v[k].weight;
      for (int c = 0; c < 3; ++c) {
        s1[c] += static_cast<Real>(v[k].weight) * v[k].c[c];
        s2[c] += static_cast<Real>(v[k].weight) * v[k].c[c] * v[k].c[c];
      }
    }
    Real mean[3], variance[3];
    for (int c = 0; c < 3; ++c) {
      mean[c] = s1[c] / w;
      variance[c] = s2[c] / w - mean[c] * mean[c];
    }
    if (level == depth) {
      const int index = static_cast<int>(palette.size());
      palette.push_back({static_cast<int>(RoundToInteger(mean[0])),
                         static_cast<int>(RoundToInteger(mean[1])),
                         static_cast<int>(RoundToInteger(mean[2]))});
      for (std::size_t k = start; k < end; ++k) v[k].index = index;
      if (tree) nodes[static_cast<std::size_t>(node)] = {3, 0, index, 0, 0};
      ++steps;
      return;
    }
    // Scales the variances by 3, 4 and 2. Red wins any tie, and green beats blue on a tie between
    // them. With equal variances 1, 1, 1 the scaled values are 3, 4, 2, so green is chosen.
    const Real wR = 3 * variance[0], wG = 4 * variance[1], wB = 2 * variance[2];
    const int comp = (wR >= wG && wR >= wB) ? 0 : (wR > wG || wB > wG) ? 2 : 1;
    const Real t = mean[comp];
    // Two-ended partition: records with component <= t end in [start, i) and the rest in [i, end).
    // Records are swapped in place, so v's order changes.
    std::size_t i = start, j = end;
    while (i < j) {
      while (i < j && v[i].c[comp] <= t) ++i;
      while (i < j && v[j - 1].c[comp] > t) --j;
      if (i != j) std::swap(v[i], v[j - 1]);
    }
    // The upper node is made before the upper part is divided and the lower node only after it.
    // Nodes are therefore numbered depth first, upper side first, and the upper side also takes
    // the lower palette indices.
    int upper = -1, lower = -1;
    if (tree) {
      nodes[static_cast<std::size_t>(node)] = {comp, t, 0, 0, 0};
      upper = static_cast<int>(nodes.size());
      nodes.emplace_back();
      nodes[static_cast<std::size_t>(node)].upper = upper;
    }
    Divide(v, i, end, level + 1, upper);
    if (tree) {
      lower = static_cast<int>(nodes.size());
      nodes.emplace_back();
      nodes[static_cast<std::size_t>(node)].lower = lower;
    }
    Divide(v, start, i, level + 1, lower);
  }

  // Starts at root node 0. Since the partition sent components <= t to the lower side, the test
  // threshold >= component picks the lower child, so each sampled colour ends at its own leaf.
  int Walk(const Rgb& colour) const {
    const int c[3] = {colour.r, colour.g, colour.b};
    int k = 0;
    while (nodes[static_cast<std::size_t>(k)].id != 3) {
      const ModelNode& n = nodes[static_cast<std::size_t>(k)];
      k = n.threshold >= c[n.id] ? n.lower : n.upper;
    }
    return nodes[static_cast<std::size_t>(k)].index;
  }
};

// Rows in RowPointer order, three bytes a pixel stored blue, green, red.
std::vector<std::vector<Rgb>> PixelsOf(const TDIBInfos& p) {
  std::vector<std::vector<Rgb>> rows;
  for (std::int64_t y = 0; y < AbsHeight(p.Header); ++y) {
    std::vector<Rgb> row;
    const std::uint8_t* px = RowPointer(p, y);
    for (int x = 0; x < p.Header.biWidth; ++x, px += 3) row.push_back({px[2], px[1], px[0]});
    rows.push_back(row);
  }
  return rows;
}

// A 5-6-5 cell number, 0 to 65535. For example, (255, 255, 255) gives 31·2048 + 63·32 + 31 =
// 65535.
int CellOf(const Rgb& c) { return (c.r >> 3) * 2048 + (c.g >> 2) * 32 + (c.b >> 3); }

}  // namespace

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

Reduction ReduceLow(const TDIBInfos& p, int depth) {
  const auto pixels = PixelsOf(p);
  // Per cell: the sums of the dropped low bits of red, green and blue, and the pixel count.
  std::vector<std::array<long long, 4>> cells(65536);
  for (const auto& row : pixels)
    for (const Rgb& c : row) {
      auto& cell = cells[static_cast<std::size_t>(CellOf(c))];
      cell[0] += c.r & 7;
      cell[1] += c.g & 3;
      cell[2] += c.b & 7;
      ++cell[3];
    }
  std::vector<ModelColor> records;
  for (int k = 0; k < 65536; ++k) {
    const auto& c = cells[static_cast<std::size_t>(k)];
    if (!c[3]) continue;
    // A cell's colour is its base plus the truncated mean of the low bits. Red sums 3 + 4 over two
    // pixels in cell red 20 give 160 + 3 = 163.
    records.push_back({{static_cast<int>(c[0] / c[3] + (k >> 11) * 8),
                        static_cast<int>(c[1] / c[3] + ((k >> 5) & 63) * 4),
                        static_cast<int>(c[2] / c[3] + (k & 31) * 8)},
                       static_cast<long>(c[3]),
                       k});
  }
  Model model{depth, false, {}, {}, 0};
  model.Divide(records, 0, records.size(), 0, -1);
  // Only cells that hold pixels are looked up, so the 0 default is never read.
  std::vector<int> table(65536, 0);
  for (const ModelColor& r : records) table[static_cast<std::size_t>(r.tag)] = r.index;
  Reduction e{model.palette, {}, model.steps};
  for (const auto& row : pixels) {
    e.indices.emplace_back();
    for (const Rgb& c : row) e.indices.back().push_back(table[static_cast<std::size_t>(CellOf(c))]);
  }
  return e;
}

Reduction ReduceHigh(const TDIBInfos& p, int depth) {
  const auto pixels = PixelsOf(p);
  std::vector<ModelColor> samples;
  for (const auto& row : pixels)
    for (const Rgb& c : row) samples.push_back({{c.r, c.g, c.b}, 1, 0});
  // Node 0 is the root that Divide fills first.
  Model model{depth, true, {}, {ModelNode{}}, 0};
  model.Divide(samples, 0, samples.size(), 0, 0);
  Reduction e{model.palette, {}, model.steps};
  for (const auto& row : pixels) {
    e.indices.emplace_back();
    for (const Rgb& c : row) e.indices.back().push_back(model.Walk(c));
  }
  return e;
}

// Records are the palette positions in use, weighted by their pixel count. Depth 4 gives at most
// 16 entries.
Reduction Merge8To4(const TDIBInfos& p) {
  std::vector<long> counts(256, 0);
  std::vector<std::vector<int>> rows;
  for (std::int64_t y = 0; y < AbsHeight(p.Header); ++y) {
    rows.emplace_back();
    for (int x = 0; x < p.Header.biWidth; ++x) {
      const int i = RowPointer(p, y)[x];
      rows.back().push_back(i);
      ++counts[static_cast<std::size_t>(i)];
    }
  }
  std::vector<ModelColor> records;
  for (int i = 0; i < 256; ++i)
    if (counts[static_cast<std::size_t>(i)]) {
      const RGBQUAD& q = p.ColorTable[i];
      records.push_back(
          {{q.rgbRed, q.rgbGreen, q.rgbBlue}, counts[static_cast<std::size_t>(i)], i});
    }
  Model model{4, false, {}, {}, 0};
  model.Divide(records, 0, records.size(), 0, -1);
  std::vector<int> map(256, 0);
  for (const ModelColor& r : records) map[static_cast<std::size_t>(r.tag)] = r.index;
  Reduction e{model.palette, {}, model.steps};
  for (const auto& row : rows) {
    e.indices.emplace_back();
    for (int i : row) e.indices.back().push_back(map[static_cast<std::size_t>(i)]);
  }
  return e;
}

Outcome ReductionResult(const TDIBInfos& source, const Reduction& reduction, int bitCount) {
  Outcome o = PlainResult(source, bitCount);
  // Only the first palette.size() colour-table entries are written, and the rest keep the source's
  // values.
  o.header.biClrUsed = static_cast<std::uint32_t>(reduction.palette.size());
  for (std::size_t i = 0; i < reduction.palette.size(); ++i) {
    const Rgb& c = reduction.palette[i];
    SetEntry(o, static_cast<int>(i), static_cast<std::uint8_t>(c.r),
             static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b));
  }
  // Indices are top row first; a bottom-up picture stores the top row last.
  const std::int64_t rows = AbsHeight(source.Header);
  for (std::int64_t y = 0; y < rows; ++y) {
    // A bottom-up picture with 3 rows stores shown row 0 as stored row 2.
    const std::int64_t stored = source.Header.biHeight > 0 ? rows - 1 - y : y;
    const std::vector<int>& line = reduction.indices[static_cast<std::size_t>(y)];
    for (std::size_t x = 0; x < line.size(); ++x)
      SetPixel(o, stored, static_cast<std::int64_t>(x), static_cast<std::uint32_t>(line[x]));
  }
  o.steps = reduction.steps;
  return o;
}

}  // namespace korvel::reference
