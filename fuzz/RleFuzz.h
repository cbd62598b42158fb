// Shared body of the run-length fuzz targets.
//
// Input: byte 0 and bit 0 of byte 1 give the width (1..512), the low 6 bits of byte 2 the height
// (1..64);
// bit 7 of byte 1 makes the picture top-down. Bit 6 of byte 1 chooses what the rest is:
// - clear: a run-length stream. It is decoded; a decoded picture is encoded again, and when
//   that fits, decoded once more and compared pixel by pixel.
// - set: plain pixel bytes, repeated to fill the picture, which is encoded and decoded back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "VxConvert.h"
#include "VxDIBErrors.h"
#include "VxStorage.h"

namespace korvel::fuzz {

using Routine = void (*)(const TDIBInfos&, TDIBInfos&, bool);

struct Owned {
  TDIBInfos infos{};
  ~Owned() {
    if (infos.Bits) ReleaseMemory(infos.FMOHandle, infos.Bits, false);
  }
};

inline TDIBInfos Header(int width, int height, int bitCount, std::uint32_t compression) {
  TDIBInfos infos{};
  BITMAPINFOHEADER& h = infos.Header;
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(bitCount);
  h.biCompression = compression;
  h.biClrUsed = bitCount == 8 ? 256 : 16;
  return infos;
}

// Pixels of two plain pictures agree as shown (pad nibbles of odd 4-bit rows are not pixels).
inline void ComparePixels(const TDIBInfos& a, const TDIBInfos& b, int width, int height, int bitCount) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* ra = RowPointer(a, y);
    const std::uint8_t* rb = RowPointer(b, y);
    for (int x = 0; x < width; ++x) {
      const int pa = bitCount == 8 ? ra[x] : (x & 1 ? ra[x / 2] & 15 : ra[x / 2] >> 4);
      const int pb = bitCount == 8 ? rb[x] : (x & 1 ? rb[x / 2] & 15 : rb[x / 2] >> 4);
      if (pa != pb) std::abort();
    }
  }
}

// Encodes plain, decodes the stream again and compares. A stream too long for the picture is an
// expected outcome.
inline void RoundTrip(const TDIBInfos& plain, int width, int height, int bitCount, Routine encode,
                      Routine decode) {
  Owned rle;
  try {
    encode(plain, rle.infos, false);
  } catch (const EVxDIBCompressionFailed&) {
    return;
  }
  if (rle.infos.Header.biHeight != height || rle.infos.BitsSize > plain.BitsSize ||
      rle.infos.Header.biSizeImage != static_cast<std::uint32_t>(rle.infos.BitsSize))
    std::abort();
  Owned back;
  decode(rle.infos, back.infos, false);  // our own stream must decode
  ComparePixels(plain, back.infos, width, height, bitCount);
}

inline int Run(const std::uint8_t* data, std::size_t size, int bitCount, Routine encode,
               Routine decode) {
  if (size < 3) return 0;
  const int width = 1 + (data[0] | ((data[1] & 1) << 8));
  const int height = 1 + (data[2] & 0x3F);
  const int signedHeight = (data[1] & 0x80) ? -height : height;
  const bool plainInput = data[1] & 0x40;
  // An exact-size copy, so that any read past the stream is caught.
  const std::vector<std::uint8_t> rest(data + 3, data + size);

  if (plainInput) {
    if (rest.empty()) return 0;
    const auto stride = static_cast<std::size_t>(RowStride(width, bitCount));
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = rest[i % rest.size()];
    TDIBInfos plain = Header(width, signedHeight, bitCount, BI_RGB);
    plain.Bits = pixels.data();
    plain.BitsSize = static_cast<std::int32_t>(pixels.size());
    RoundTrip(plain, width, height, bitCount, encode, decode);
    return 0;
  }

  TDIBInfos stream = Header(width, signedHeight, bitCount, bitCount == 8 ? BI_RLE8 : BI_RLE4);
  std::vector<std::uint8_t> copy = rest;
  stream.Bits = copy.empty() ? nullptr : copy.data();
  stream.BitsSize = static_cast<std::int32_t>(copy.size());
  Owned plain;
  try {
    decode(stream, plain.infos, false);
  } catch (const EVxDIBInvalidDIB&) {
    return 0;
  }
  RoundTrip(plain.infos, width, height, bitCount, encode, decode);
  return 0;
}

}  // namespace korvel::fuzz
