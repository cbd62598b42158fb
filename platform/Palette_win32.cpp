// Logical palettes on Windows: HPALETTE objects behind the platform's handles, so a deleted or
// made-up handle is refused the same way as on POSIX.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "platform/HandleTable.h"
#include "platform/Palette.h"

namespace korvel {

// The layouts match, so entries are reinterpret_cast to and from PALETTEENTRY without converting
// each one.
static_assert(sizeof(TPaletteEntry) == sizeof(PALETTEENTRY));
static_assert(offsetof(TPaletteEntry, peBlue) == offsetof(PALETTEENTRY, peBlue));

namespace {

long gFailAt = 0;
long gCreated = 0;

HPALETTE Find(THandle handle) {
  const auto* palette = handles::Find<handles::PaletteObject>(handle);
  return palette ? static_cast<HPALETTE>(palette->native) : nullptr;
}

}  // namespace

void FailPaletteCreationAt(long n) {
  gFailAt = n;
  gCreated = 0;
}

THandle CreatePalette(const TPaletteEntry* entries, int count) {
  ++gCreated;
  // The test counter counts every call, as the portable version does, so the same N fails on both
  // systems.
  if (gFailAt > 0 && gCreated == gFailAt) return 0;
  if (count <= 0 || count > 256 || !entries) return 0;
  // LOGPALETTE ends in a one-entry array: room for count entries follows it.
  std::vector<std::byte> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (count - 1));
  // The vector owns the storage, so it is freed on every return path, including the one where the
  // system refuses the palette.
  auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(count);
  std::copy_n(reinterpret_cast<const PALETTEENTRY*>(entries), count, logical->palPalEntry);
  HPALETTE palette = ::CreatePalette(logical);
  if (!palette) return 0;
  // The table object keeps only the HPALETTE; entries and size are read back from the system,
  // never from the object.
  handles::PaletteObject object;
  object.native = palette;
  const THandle handle = handles::Insert(std::move(object));
  // When the handle table cannot take the palette, the system object is deleted so it is not left
  // without an owner.
  if (!handle) ::DeleteObject(palette);
  return handle;
}

int GetPaletteEntries(THandle handle, int start, int count, TPaletteEntry* out) {
  HPALETTE palette = Find(handle);
  if (!palette || start < 0 || count <= 0) return 0;
  // The size comes from the system, so n is clamped exactly as on POSIX: 16 entries, start 14,
  // count 4 gives 2.
  const int size = GetPaletteSize(handle);
  const int n = std::max(0, std::min(count, size - start));
  // A start at or past the end returns 0 without calling the system.
  if (n == 0) return 0;
  return static_cast<int>(::GetPaletteEntries(palette, static_cast<UINT>(start),
                                              static_cast<UINT>(n),
                                              reinterpret_cast<PALETTEENTRY*>(out)));
}

int GetPaletteSize(THandle handle) {
  HPALETTE palette = Find(handle);
  // A null buffer makes GetPaletteEntries return the number of entries instead of copying any.
  return palette ? static_cast<int>(::GetPaletteEntries(palette, 0, 0, nullptr)) : 0;
}

bool DeleteObject(THandle handle) {
  // The handle leaves the table first, so it is unknown from here on; only then is the system
  // palette deleted.
  const auto palette = handles::Remove<handles::PaletteObject>(handle);
  if (!palette) return false;
  ::DeleteObject(static_cast<HPALETTE>(palette->native));
  return true;
}

long LivePalettes() { return handles::Count<handles::PaletteObject>(); }

}  // namespace korvel
