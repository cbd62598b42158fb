// Pixel memory, palettes from colour tables, and TVxInternalDIB: the shared, reference-counted
// picture storage.
#pragma once

#include <cstdint>

#include "VxDIBTypes.h"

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

// Turns a DIBInfos whose header area holds a 12-byte core header and RGB triples into the
// stored form: 40-byte header, RGBQUAD entries, bottom-up.
void ConvertCoreInfos(TDIBInfos& DIBInfos);

// For a non-zero mask, the places to shift it right (negative: left) to bring it into 128..255.
int MaskShift(std::uint32_t Mask);

class TVxInternalDIB {
public:
  explicit TVxInternalDIB(bool UseFMO);  // a valid 1 x 1, 8-bit picture with 256 black entries
  ~TVxInternalDIB();
  TVxInternalDIB(const TVxInternalDIB&) = delete;
  TVxInternalDIB& operator=(const TVxInternalDIB&) = delete;

  std::int32_t RefCount = 1;
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // absolute value of biHeight
  THandle PaletteHandle = 0;
  TDIBInfos DIBInfos;
  bool PaletteChanged = false;
  bool UseFMO;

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

  TVxPixelFormat GetPixelFormat() const;
  // Converts in place (RefCount must be 1). Mono is the colour that becomes 1 in 1-bit results.
  void SetPixelFormat(TVxPixelFormat Request, std::uint8_t ReductionMode,
                      const TProgressStep& Step, TColor Mono);
};

}  // namespace korvel
