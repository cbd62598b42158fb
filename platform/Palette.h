// Logical palette objects behind handles (0 means none).
#pragma once

#include <cstdint>

#include "platform/Memory.h"

namespace korvel {

struct TPaletteEntry {
  std::uint8_t peRed;
  std::uint8_t peGreen;
  std::uint8_t peBlue;
  std::uint8_t peFlags;
};

// A new palette of count entries (1..256); 0 when it cannot be made.
THandle CreatePalette(const TPaletteEntry* entries, int count);
// Copies up to count entries from start; returns how many were copied (0 for an unknown handle).
int GetPaletteEntries(THandle palette, int start, int count, TPaletteEntry* out);
int GetPaletteSize(THandle palette);
// Deletes a palette; false for an unknown handle.
bool DeleteObject(THandle palette);
long LivePalettes();

// Makes the Nth palette creation from now fail (0 turns it off), for tests of the failure paths.
void FailPaletteCreationAt(long n);

}  // namespace korvel
