// Row geometry of a conversion from one uncompressed picture to another, checked before any
// memory is taken: the source buffer must really hold its rows, and the result must fit the
// signed 32-bit size of a pixel buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Errors.h"
#include "VxDIBTypes.h"
#include "VxStorage.h"

namespace korvel {

struct TConversionShape {
  std::int32_t width;        // pixels per row
  std::int64_t rows;         // |biHeight|
  std::size_t sourceStride;  // bytes per source row
  std::size_t resultStride;  // bytes per result row
  std::int32_t resultSize;   // bytes of the result buffer
};

// False when the source's header does not describe plain rows that its buffer holds.
inline bool SourceHoldsRows(const TDIBInfos& source, int bitCount) {
  const std::int64_t size =
      UncompressedSize(source.Header.biWidth, AbsHeight(source.Header), bitCount);
  return size >= 0 && source.Bits != nullptr && size <= source.BitsSize;
}

// Call only after SourceHoldsRows. A result too large for a pixel buffer is memory that cannot
// be had, reported as such.
inline TConversionShape ShapeOf(const TDIBInfos& source, int sourceBits, int resultBits) {
  const std::int64_t rows = AbsHeight(source.Header);
  const std::int32_t width = source.Header.biWidth;
  const std::int64_t resultSize = UncompressedSize(width, rows, resultBits);
  if (resultSize < 0) RaiseOutOfMemory();
  return {width, rows, static_cast<std::size_t>(RowStride(width, sourceBits)),
          static_cast<std::size_t>(RowStride(width, resultBits)),
          static_cast<std::int32_t>(resultSize)};
}

// The result record: the source record with the new pixel format and the new pixels.
inline void CommitResult(const TDIBInfos& source, TDIBInfos& result, int resultBits,
                         PixelMemory& pixels) {
  result = source;
  result.Header.biBitCount = static_cast<std::uint16_t>(resultBits);
  result.Header.biCompression = BI_RGB;
  result.Header.biSizeImage = 0;
  pixels.CommitTo(result);
}

}  // namespace korvel
