// Pixel memory, palettes from colour tables, the life of a TVxInternalDIB and its handles.
#include "VxDIB/VxStorage.h"

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxLibrary.h"
#include "platform/Errors.h"
#include "platform/Palette.h"

namespace korvel {

bool UseFMODefault = true;

// The heap path returns zeroed memory with FMOHandle 0. The mapping path closes the mapping when
// its view fails, so nothing leaks, and writes the outputs only after both steps succeed.
void GetMemory(std::int32_t Size, THandle& FMOHandle, std::uint8_t*& Bits, bool UseFMO) {
  VX_ASSERT(Size >= 0, "GetMemory: Size Must not be Negative");
  if (!UseFMO) {
    Bits = static_cast<std::uint8_t*>(HeapAllocZeroed(static_cast<std::size_t>(Size)));
    FMOHandle = 0;
    return;
  }
  const THandle mapping = CreateFileMapping(static_cast<std::size_t>(Size));
  if (!mapping) throw EOutOfResources("GetMemory: Cannot Make File Mapping Object");
  void* view = MapViewOfFile(mapping);
  if (!view) {
    CloseHandle(mapping);
    throw EOutOfResources("GetMemory: Cannot Make View of File Map");
  }
  FMOHandle = mapping;
  Bits = static_cast<std::uint8_t*>(view);
}

// UseFMO must match the GetMemory call that made these bytes; a mapped view is unmapped before its
// handle is closed.
void ReleaseMemory(THandle FMOHandle, std::uint8_t* Bits, bool UseFMO) {
  if (!UseFMO) {
    HeapFree(Bits);
    return;
  }
  // Both always run, and a failure raises nothing: pictures are released from destructors and
  // from noexcept code, where an exception would end the program. Neither fails for a view and
  // a handle that GetMemory made; there is nobody left to tell if one did.
  [[maybe_unused]] const bool unmapped = UnmapViewOfFile(Bits);
  [[maybe_unused]] const bool closed = CloseHandle(FMOHandle);
}

int BitCountToColorCount(int BitCount) {
  switch (BitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

// Copies the first biClrUsed colour-table entries as red, green, blue with flags 0, so biClrUsed 2
// gives a two-entry palette.
THandle GetPaletteFromDIBInfos(const TDIBInfos& DIBInfos) {
  const int n = static_cast<int>(DIBInfos.Header.biClrUsed);
  if (n == 0) return 0;
  std::vector<TPaletteEntry> entries(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const RGBQUAD& q = DIBInfos.ColorTable[i];
    entries[static_cast<std::size_t>(i)] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  const THandle palette = CreatePalette(entries.data(), n);
  if (!palette) throw EOutOfResources("GetPaletteFromDIBInfos: Cannot Make Palette");
  return palette;
}

std::int64_t UncompressedSize(std::int64_t width, std::int64_t height, std::int64_t bitCount) {
  if (width <= 0 || height <= 0 || bitCount <= 0) return -1;
  const std::int64_t stride = RowStride(width, bitCount);
  // Dividing the limit by height keeps the test itself from overflowing: with height 1000, any
  // stride above 2147483 gives -1.
  if (stride > std::numeric_limits<std::int32_t>::max() / height) return -1;
  return stride * height;
}

// --- TVxInternalDIB ---

TVxInternalDIB::TVxInternalDIB(bool UseFMO) : UseFMO(UseFMO) { CreateDIB(1, 1, 8, 256); }

TVxInternalDIB::~TVxInternalDIB() { FreeDIB(); }

void TVxInternalDIB::CreateDIB(int Width, int Height, int BitCount, int ClrUsed) {
  const bool bitCountOk = BitCount == 1 || BitCount == 4 || BitCount == 8 || BitCount == 24;
  // Negated in 64 bits because the most negative int has no positive int; that Height gives
  // 2147483648, which the check rejects.
  const std::int64_t absHeight = Height < 0 ? -static_cast<std::int64_t>(Height) : Height;
  const std::int64_t size = UncompressedSize(Width, absHeight, BitCount);
  // Everything is checked before any memory is taken, so a rejected call changes nothing.
  if (Width <= 0 || Height == 0 || ClrUsed < 0 || ClrUsed > kMaxColors || !bitCountOk ||
      size < 0 || absHeight > std::numeric_limits<std::int32_t>::max())
    throw EVxDIBInvalidDIBPara("TVxInternalDIB.CreateDIB: Invalid Parameters");
  CheckVxDIBPixelLimit(Width, absHeight, "TVxInternalDIB.CreateDIB");

  // GetMemory hands out zeroed memory, so the blank picture needs no fill of its own.
  GetMemory(static_cast<std::int32_t>(size), DIBInfos.FMOHandle, DIBInfos.Bits, UseFMO);
  DIBInfos.BitsSize = static_cast<std::int32_t>(size);
  // The old palette handle, like the old pixel memory, is overwritten without release; calling
  // FreeDIB beforehand is what returns them.
  PaletteHandle = 0;
  this->Width = Width;
  // Height keeps the absolute size while biHeight keeps the sign: Height -10 gives Height 10 and
  // biHeight -10, a top-down picture.
  this->Height = static_cast<std::int32_t>(absHeight);

  BITMAPINFOHEADER& h = DIBInfos.Header;
  h.biSize = 40;
  h.biWidth = Width;
  h.biHeight = Height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(BitCount);
  h.biCompression = BI_RGB;
  h.biSizeImage = 0;
  h.biXPelsPerMeter = kDefaultPelsPerMeter;
  h.biYPelsPerMeter = kDefaultPelsPerMeter;
  h.biClrUsed = static_cast<std::uint32_t>(ClrUsed);
  h.biClrImportant = 0;
  // The whole table is cleared, not just ClrUsed entries, so any entry a later biClrUsed reaches
  // is black.
  std::memset(DIBInfos.ColorTable, 0, kMaxColors * sizeof(RGBQUAD));
  PaletteChanged = true;
}

// Each part is reset after release, so a second call, as from the destructor after an explicit
// free, does nothing.
void TVxInternalDIB::FreeDIB() {
  if (DIBInfos.Bits) {
    ReleaseMemory(DIBInfos.FMOHandle, DIBInfos.Bits, UseFMO);
    DIBInfos.BitsSize = 0;
    DIBInfos.FMOHandle = 0;
    DIBInfos.Bits = nullptr;
  }
  if (PaletteHandle) {
    DeleteObject(PaletteHandle);
    PaletteHandle = 0;
  }
}

void TVxInternalDIB::UpdatePalette() {
  // Only a storage with one sharer may change its palette in place; canvas holds do not count as
  // sharers.
  VX_ASSERT(FRefCount == 1, "TVxInternalDIB.UpdatePalette: RefCount Must be 1");
  if (PaletteHandle) {
    DeleteObject(PaletteHandle);
    PaletteHandle = 0;
  }
  PaletteChanged = true;
}

// --- TVxStorageHandle ---

TVxStorageHandle::TVxStorageHandle(std::unique_ptr<TVxInternalDIB> Storage) noexcept
    : FStorage(Storage.release()) {}

TVxStorageHandle::TVxStorageHandle(const TVxStorageHandle& Other) noexcept
    : FStorage(Other.FStorage), FCanvas(Other.FCanvas) {
  if (!FStorage) return;
  // A copy of a canvas handle is again a canvas handle; a plain copy adds a sharer.
  if (FCanvas)
    ++FStorage->FCanvasHolds;
  else
    ++FStorage->FRefCount;
}

TVxStorageHandle::TVxStorageHandle(TVxStorageHandle&& Other) noexcept
    : FStorage(Other.FStorage), FCanvas(Other.FCanvas) {
  Other.FStorage = nullptr;
}

// Other arrives as a copy that has already counted its storage, and its destructor then releases
// what this held. Self-assignment at RefCount 1 goes to 2 on the copy and back to 1.
TVxStorageHandle& TVxStorageHandle::operator=(TVxStorageHandle Other) noexcept {
  std::swap(FStorage, Other.FStorage);
  std::swap(FCanvas, Other.FCanvas);
  return *this;  // Other lets go of what this held
}

TVxStorageHandle TVxStorageHandle::ForCanvas() const noexcept {
  TVxStorageHandle canvas;
  if (!FStorage) return canvas;
  canvas.FStorage = FStorage;
  canvas.FCanvas = true;
  // Counted in FCanvasHolds only, so RefCount stays 1 and the owner may still change pixels in
  // place.
  ++FStorage->FCanvasHolds;
  return canvas;
}

void TVxStorageHandle::Reset() noexcept {
  if (!FStorage) return;
  if (FCanvas)
    --FStorage->FCanvasHolds;
  else
    --FStorage->FRefCount;
  // Freed only when both counts are 0: with one sharer and one canvas, the sharer's Reset leaves 0
  // and 1, and the canvas's Reset deletes the storage, which runs FreeDIB.
  if (FStorage->FRefCount == 0 && FStorage->FCanvasHolds == 0) delete FStorage;
  FStorage = nullptr;
  FCanvas = false;
}

}  // namespace korvel
