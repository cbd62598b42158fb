// Shared body of the run-length fuzz targets.
//
// Input: byte 0 and bit 0 of byte 1 give the width (1..512), the low 6 bits of byte 2 the height
// (1..64);
// bit 7 of byte 1 makes the picture top-down. Bit 6 of byte 1 chooses what the rest is:
// - clear: a run-length stream. It is decoded, whole and as a top-left part that must agree
//   with the whole; a decoded picture is encoded again, and when that fits, decoded once more
//   and compared pixel by pixel.
// - set: plain pixel bytes, repeated to fill the picture, which is encoded and decoded back.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxStorage.h"
#include "tests/records/DIBRecord.h"

namespace korvel::fuzz {

using Routine = void (*)(const TDIBInfos&, TDIBInfos&, bool);

// A record that gives back the pixel memory a routine put into it.
using Owned = test::DIBRecord;

inline test::DIBRecordSpec Spec(int width, int height, int bitCount, std::uint32_t compression) {
  return {.width = width,
          .height = height,
          .bitCount = bitCount,
          .compression = compression,
          .clrUsed = bitCount == 8 ? 256u : 16u};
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
    const test::DIBRecord plain(Spec(width, signedHeight, bitCount, BI_RGB), std::move(pixels));
    RoundTrip(plain.infos, width, height, bitCount, encode, decode);
    return 0;
  }

  const test::DIBRecord streamRecord(
      Spec(width, signedHeight, bitCount, bitCount == 8 ? BI_RLE8 : BI_RLE4), rest);
  const TDIBInfos& stream = streamRecord.infos;
  Owned plain;
  // The top-left part the bytes choose, decoded on its own: the same error as the whole picture,
  // or the same pixels as that part of it.
  const int partWidth = 1 + data[2] * 7 % width;
  const int partHeight = 1 + data[0] % height;
  Owned part;
  std::string partError;
  try {
    DecodeRLETopLeft(stream, part.infos, false, partWidth, partHeight);
  } catch (const EVxDIBInvalidDIB& e) {
    partError = e.what();
  }
  try {
    decode(stream, plain.infos, false);
  } catch (const EVxDIBInvalidDIB& e) {
    if (partError != e.what()) std::abort();
    return 0;
  }
  if (!partError.empty() || part.infos.Header.biWidth != partWidth ||
      part.infos.Header.biHeight != (signedHeight < 0 ? -partHeight : partHeight))
    std::abort();
  ComparePixels(plain.infos, part.infos, partWidth, partHeight, bitCount);
  RoundTrip(plain.infos, width, height, bitCount, encode, decode);
  return 0;
}

}  // namespace korvel::fuzz
