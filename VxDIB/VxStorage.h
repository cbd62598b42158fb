// Pixel memory, palettes from colour tables, TVxInternalDIB (the picture storage) and
// TVxStorageHandle, the shared ownership of one.
#pragma once

#include <cstdint>
#include <memory>

#include "VxDIB/VxDIBTypes.h"

namespace korvel {

class TStream;

// Library-wide memory kind of the first picture of every TVxDIB. Nothing in the program
// changes it, so all pixel memory comes from file-mapping objects.
extern bool UseFMODefault;

// Size zeroed bytes from the heap (UseFMO false, FMOHandle 0) or from a new file mapping.
// Raises EOutOfMemory, or EOutOfResources with the library's message for a mapping.
void GetMemory(std::int32_t Size, THandle& FMOHandle, std::uint8_t*& Bits, bool UseFMO);
void ReleaseMemory(THandle FMOHandle, std::uint8_t* Bits, bool UseFMO);

// Owns pixel memory from GetMemory until it is handed to a DIBInfos record; releases it
// otherwise. This is how every operation keeps "release on the way out" without handwork.
class PixelMemory {
public:
  PixelMemory(std::int32_t size, bool useFMO) : size_(size), useFMO_(useFMO) {
    GetMemory(size, handle_, bits_, useFMO);
  }
  // Takes over the view of a mapping made elsewhere (a file's bytes, mapped privately).
  PixelMemory(std::int32_t size, THandle mapping, std::uint8_t* view)
      : size_(size), useFMO_(true), handle_(mapping), bits_(view) {}
  ~PixelMemory() {
    if (bits_) ReleaseMemory(handle_, bits_, useFMO_);
  }
  PixelMemory(const PixelMemory&) = delete;
  PixelMemory& operator=(const PixelMemory&) = delete;

  std::uint8_t* Bits() const { return bits_; }
  std::int32_t Size() const { return size_; }

  // Hands BitsSize, FMOHandle and Bits over to infos; this object no longer owns them.
  void CommitTo(TDIBInfos& infos) {
    infos.BitsSize = size_;
    infos.FMOHandle = handle_;
    infos.Bits = bits_;
    bits_ = nullptr;
    handle_ = 0;
  }

private:
  std::int32_t size_;
  bool useFMO_;
  THandle handle_ = 0;
  std::uint8_t* bits_ = nullptr;
};

// 2, 16 or 256 for 1, 4 or 8 bits; 0 for any other bit count.
int BitCountToColorCount(int BitCount);

// A new logical palette of the valid colour-table entries, or 0 when biClrUsed is 0. The caller
// owns it. Raises EOutOfResources when the palette cannot be made.
THandle GetPaletteFromDIBInfos(const TDIBInfos& DIBInfos);

// Size of the pixel data of an uncompressed picture, or -1 when it does not fit the signed
// 32-bit BitsSize (or the dimensions are not a picture at all).
std::int64_t UncompressedSize(std::int64_t width, std::int64_t height, std::int64_t bitCount);

// For a non-zero mask, the places to shift it right (negative: left) to bring it into 128..255.
int MaskShift(std::uint32_t Mask);

class TVxInternalDIB {
public:
  explicit TVxInternalDIB(bool UseFMO);  // a valid 1 x 1, 8-bit picture with 256 black entries
  ~TVxInternalDIB();
  TVxInternalDIB(const TVxInternalDIB&) = delete;
  TVxInternalDIB& operator=(const TVxInternalDIB&) = delete;

  std::int32_t Width = 0;
  std::int32_t Height = 0;  // absolute value of biHeight
  THandle PaletteHandle = 0;
  TDIBInfos DIBInfos;
  bool PaletteChanged = false;
  bool UseFMO;

  // How many pictures share this storage: the one that made it, then the TVxDIB objects whose
  // handles hold it. Canvases drawing on it keep it alive without being counted here.
  std::int32_t RefCount() const { return FRefCount; }

  // Replaces the DIB by a blank one: every pixel 0, every palette entry black. Callers call
  // FreeDIB first. Height < 0 makes a top-down DIB.
  void CreateDIB(int Width, int Height, int BitCount, int ClrUsed);
  // Releases pixel memory and palette handle; header and colour table stay.
  void FreeDIB();
  // After the colour table changed in place: drops the palette handle, sets PaletteChanged.
  void UpdatePalette();

  // BMP files. On failure the previous DIB is untouched.
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;
  // The top-left part of a BMP file (TVxDIB::LoadTopLeftFromStream); returns the file's size.
  TPictureSize LoadTopLeftFromStream(TStream& Stream, int Width, int Height);

  TVxPixelFormat GetPixelFormat() const;
  // Converts in place (RefCount must be 1). Mono is the colour that becomes 1 in 1-bit results.
  void SetPixelFormat(TVxPixelFormat Request, std::uint8_t ReductionMode,
                      const TProgressStep& Step, TColor Mono);

private:
  friend class TVxStorageHandle;
  // Replaces the DIB by Infos, a complete picture whose pixel memory it takes over.
  void Install(const TDIBInfos& Infos);
  std::int32_t FRefCount = 1;     // the maker's reference, which the first handle takes over
  std::int32_t FCanvasHolds = 0;  // canvas handles
};

// Shared ownership of a TVxInternalDIB: the only code that changes its reference count. Copying
// a handle shares the storage; the storage is freed when its last handle goes. A canvas handle
// (ForCanvas) keeps the storage alive while a canvas draws on its pixels without counting as a
// sharer, so the picture's owner still writes in place, and a picture the owner has given up
// stays valid for the canvas until the canvas closes.
class TVxStorageHandle {
public:
  TVxStorageHandle() noexcept = default;
  // Takes over a storage nobody else holds (RefCount 1).
  explicit TVxStorageHandle(std::unique_ptr<TVxInternalDIB> Storage) noexcept;
  TVxStorageHandle(const TVxStorageHandle& Other) noexcept;
  TVxStorageHandle(TVxStorageHandle&& Other) noexcept;
  // Takes the other's storage before letting go of its own, so that assigning a handle of the
  // same storage never frees it on the way.
  TVxStorageHandle& operator=(TVxStorageHandle Other) noexcept;
  ~TVxStorageHandle() { Reset(); }

  // A canvas handle on the same storage.
  TVxStorageHandle ForCanvas() const noexcept;
  // Lets go of the storage; freed when this was its last handle.
  void Reset() noexcept;

  explicit operator bool() const noexcept { return FStorage != nullptr; }
  TVxInternalDIB* Get() const noexcept { return FStorage; }
  TVxInternalDIB& operator*() const noexcept { return *FStorage; }
  TVxInternalDIB* operator->() const noexcept { return FStorage; }
  // True while a canvas draws on the storage.
  bool HeldByCanvas() const noexcept { return FStorage && FStorage->FCanvasHolds > 0; }

private:
  TVxInternalDIB* FStorage = nullptr;
  bool FCanvas = false;
};

}  // namespace korvel
