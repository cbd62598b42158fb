/*
 * Portable palettes: each palette's entries are copied into a vector owned by the handle table,
 * and lookups go through Find, so every read clamps to that vector. FailPaletteCreationAt arms a
 * counter that CreatePalette bumps on every call, valid or not, before checking its input; after
 * FailPaletteCreationAt(2), the first call proceeds, the second returns 0 and the third proceeds
 * again.
 */
#include "platform/Palette.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/HandleTable.h"

namespace korvel {

namespace {

// Palettes live in the platform's handle table, so a deleted or made-up handle reads as
// unknown instead of pointing at freed memory.
long gFailAt = 0;
long gCreated = 0;

const std::vector<TPaletteEntry>* Find(THandle handle) {
  const auto* palette = handles::Find<handles::PaletteObject>(handle);
  return palette ? &palette->entries : nullptr;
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
    // Copying the entries can throw bad_alloc; that becomes 0 like any other failed creation.
    return handles::Insert(handles::PaletteObject{{entries, entries + count}});
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int GetPaletteEntries(THandle handle, int start, int count, TPaletteEntry* out) {
  const auto* palette = Find(handle);
  if (!palette || start < 0 || count <= 0) return 0;
  const int size = static_cast<int>(palette->size());
  // With 16 entries, start 14 and count 4 copy 2 entries, and start 20 copies none; min(start,
  // size) keeps the begin iterator inside the vector even then.
  const int n = std::max(0, std::min(count, size - start));
  std::copy_n(palette->begin() + std::min(start, size), n, out);
  return n;
}

int GetPaletteSize(THandle handle) {
  const auto* palette = Find(handle);
  return palette ? static_cast<int>(palette->size()) : 0;
}

bool DeleteObject(THandle handle) {
  return handles::Remove<handles::PaletteObject>(handle).has_value();
}

long LivePalettes() { return handles::Count<handles::PaletteObject>(); }

}  // namespace korvel
