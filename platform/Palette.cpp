#include "Palette.h"

#include <algorithm>
#include <new>
#include <vector>

namespace korvel {

namespace {

struct LogicalPalette {
  std::vector<TPaletteEntry> entries;
};

long gLivePalettes = 0;
long gFailAt = 0;
long gCreated = 0;

}  // namespace

void FailPaletteCreationAt(long n) {
  gFailAt = n;
  gCreated = 0;
}

THandle CreatePalette(const TPaletteEntry* entries, int count) {
  ++gCreated;
  if (gFailAt > 0 && gCreated == gFailAt) return 0;
  if (count <= 0 || count > 256 || !entries) return 0;
  auto* palette = new (std::nothrow) LogicalPalette{{entries, entries + count}};
  if (!palette) return 0;
  ++gLivePalettes;
  return reinterpret_cast<THandle>(palette);
}

int GetPaletteEntries(THandle handle, int start, int count, TPaletteEntry* out) {
  auto* palette = reinterpret_cast<LogicalPalette*>(handle);
  if (!palette || start < 0 || count <= 0) return 0;
  const int size = static_cast<int>(palette->entries.size());
  const int n = std::max(0, std::min(count, size - start));
  std::copy_n(palette->entries.begin() + start, n, out);
  return n;
}

int GetPaletteSize(THandle handle) {
  auto* palette = reinterpret_cast<LogicalPalette*>(handle);
  return palette ? static_cast<int>(palette->entries.size()) : 0;
}

bool DeleteObject(THandle handle) {
  auto* palette = reinterpret_cast<LogicalPalette*>(handle);
  if (!palette) return false;
  delete palette;
  --gLivePalettes;
  return true;
}

long LivePalettes() { return gLivePalettes; }

}  // namespace korvel
