// The in-memory DIB: the bitmap information header, the colour table and the DIBInfos record
// that every part of the library reads and writes, and the pixel-format enumeration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/Memory.h"

namespace korvel {

// BITMAPINFOHEADER, field order as in the file. Files and blocks hold it as 40 little-endian
// bytes, which VxDIBHeader.h decodes and encodes field by field.
struct BITMAPINFOHEADER {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;  // > 0: rows stored bottom-up; < 0: top-down
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;  // number of valid ColorTable entries, 0..256
  std::uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// A colour table is a run of these, copied to and from files and blocks as bytes, and read as
// bytes (blue, green, red, unused) by canvases.
struct RGBQUAD {
  std::uint8_t rgbBlue;
  std::uint8_t rgbGreen;
  std::uint8_t rgbRed;
  std::uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4 && offsetof(RGBQUAD, rgbBlue) == 0 &&
              offsetof(RGBQUAD, rgbGreen) == 1 && offsetof(RGBQUAD, rgbRed) == 2);

inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

// 96 dots per inch, the resolution of every DIB the library makes.
inline constexpr std::int32_t kDefaultPelsPerMeter = 3780;
// 256 palette entries plus room for the three bit-field masks while a file is read.
inline constexpr int kColorTableEntries = 260;
inline constexpr int kMaxColors = 256;

// The DIB proper, copied as a whole when a DIB is duplicated, loaded or converted.
struct TDIBInfos {
  std::int32_t BitsSize = 0;  // bytes of pixel data at Bits
  THandle FMOHandle = 0;      // file mapping holding Bits; 0 for heap memory
  std::uint8_t* Bits = nullptr;
  BITMAPINFOHEADER Header{};
  RGBQUAD ColorTable[kColorTableEntries]{};
};

enum TVxPixelFormat : std::uint8_t {
  vxPf1Bit = 0,
  vxPf4Bit = 1,
  vxPf4BitRLE = 2,
  vxPf8Bit = 3,
  vxPf8BitRLE = 4,
  vxPf24Bit = 5,
  vxPfHalftone = 6,    // request only: convert to the 215-colour halftone palette (8 bit)
  vxPfHalftoneBW = 7,  // request only: black and white by error diffusion (1 bit)
};

// Colour value: red in bits 0-7, green 8-15, blue 16-23, top byte 0.
using TColor = std::uint32_t;
inline constexpr TColor kWhite = 0xFFFFFF;

inline constexpr TColor ColorValue(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return red | (green << 8) | (static_cast<TColor>(blue) << 16);
}
inline constexpr TColor ColorValue(const RGBQUAD& q) {
  return ColorValue(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// The progress step a colour reduction calls once per palette entry it divides off.
using TProgressStep = std::function<void()>;

// Row stride in bytes: rows start on 4-byte boundaries. 64-bit so that a hostile header cannot
// wrap it.
inline constexpr std::int64_t RowStride(std::int64_t width, std::int64_t bitCount) {
  return (width * bitCount + 31) / 32 * 4;
}

// Start of the row shown as row y (0 = top) in an uncompressed DIB.
inline std::uint8_t* RowPointer(const TDIBInfos& infos, std::int64_t y) {
  const std::int64_t stride = RowStride(infos.Header.biWidth, infos.Header.biBitCount);
  const std::int64_t height = infos.Header.biHeight;
  const std::int64_t stored = height > 0 ? height - 1 - y : y;
  return infos.Bits + stored * stride;
}

inline std::int64_t AbsHeight(const BITMAPINFOHEADER& header) {
  return header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
}

// A picture's width and height (absolute) in pixels.
struct TPictureSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

}  // namespace korvel
