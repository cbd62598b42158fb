#include "Palette.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

namespace korvel {

namespace {

// Handles are numbers handed out once and looked up, so a deleted or made-up handle reads as
// unknown instead of pointing at freed memory.
std::unordered_map<THandle, std::vector<TPaletteEntry>> gPalettes;
THandle gNextHandle = 0;
long gFailAt = 0;
long gCreated = 0;

const std::vector<TPaletteEntry>* Find(THandle handle) {
  const auto it = gPalettes.find(handle);
  return it == gPalettes.end() ? nullptr : &it->second;
}

}  // namespace

void FailPaletteCreationAt(long n) {
  gFailAt = n;
  gCreated = 0;
}

THandle CreatePalette(const TPaletteEntry* entries, int count) {
  ++gCreated;
  if (gFailAt > 0 && gCreated == gFailAt) return 0;
  if (count <= 0 || count > 256 || !entries) return 0;
  try {
    const THandle handle = ++gNextHandle;
    gPalettes.emplace(handle, std::vector<TPaletteEntry>(entries, entries + count));
    return handle;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int GetPaletteEntries(THandle handle, int start, int count, TPaletteEntry* out) {
  const auto* palette = Find(handle);
  if (!palette || start < 0 || count <= 0) return 0;
  const int size = static_cast<int>(palette->size());
  const int n = std::max(0, std::min(count, size - start));
  std::copy_n(palette->begin() + std::min(start, size), n, out);
  return n;
}

int GetPaletteSize(THandle handle) {
  const auto* palette = Find(handle);
  return palette ? static_cast<int>(palette->size()) : 0;
}

bool DeleteObject(THandle handle) { return gPalettes.erase(handle) != 0; }

long LivePalettes() { return static_cast<long>(gPalettes.size()); }

}  // namespace korvel
