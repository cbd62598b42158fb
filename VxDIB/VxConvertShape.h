// What the conversion routines share: the check of a source before anything is allocated, the
// row geometry of a conversion from one uncompressed picture to another, the loop over its rows,
// the result record, and zero-filled work arrays.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxDIBTypes.h"
#include "VxDIB/VxStorage.h"
#include "VxDIB/VxThreads.h"
#include "platform/Errors.h"

namespace korvel {

// True when the record holds the picture its header describes: plain rows that its buffer holds
// whole, or, for a run-length picture, real dimensions and a stream that is there (any length,
// an empty one included: a stream may end early).
inline bool SourceHoldsPicture(const TDIBInfos& source) {
  const BITMAPINFOHEADER& h = source.Header;
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)
    return h.biWidth > 0 && h.biHeight != 0 && source.BitsSize >= 0 &&
           (source.Bits != nullptr || source.BitsSize == 0);
  const std::int64_t size = UncompressedSize(h.biWidth, AbsHeight(h), h.biBitCount);
  return size >= 0 && source.Bits != nullptr && size <= source.BitsSize;
}

// The check every conversion routine starts with, before it allocates anything: a source of
// another bit count or compression than the routine takes, or one whose record does not hold
// its picture, is refused with the routine's message, and Result stays as it was.
inline void CheckSource(const TDIBInfos& source, int bitCount, std::uint32_t compression,
                        const char* message) {
  const BITMAPINFOHEADER& h = source.Header;
  if (h.biBitCount != bitCount || h.biCompression != compression || !SourceHoldsPicture(source))
    throw EVxDIBBadDIBType(message);
}

struct TConversionShape {
  std::int32_t width;        // pixels per row
  std::int64_t rows;         // |biHeight|
  std::size_t sourceStride;  // bytes per source row
  std::size_t resultStride;  // bytes per result row
  std::int32_t resultSize;   // bytes of the result buffer
};

// Call only after CheckSource. A result too large for a pixel buffer is memory that cannot be
// had, reported as such; fewer bits a pixel never need more bytes than the source rows.
inline TConversionShape ShapeOf(const TDIBInfos& source, int sourceBits, int resultBits) {
  const std::int64_t rows = AbsHeight(source.Header);
  const std::int32_t width = source.Header.biWidth;
  const std::int64_t resultSize = UncompressedSize(width, rows, resultBits);
  if (resultSize < 0) RaiseOutOfMemory();
  return {width, rows, static_cast<std::size_t>(RowStride(width, sourceBits)),
          static_cast<std::size_t>(RowStride(width, resultBits)),
          static_cast<std::int32_t>(resultSize)};
}

// Calls rowFn(sourceRow, resultRow, k) for every row k of the source and of the result buffer,
// in storage order, so a top-down picture stays top-down.
template <class RowFn>
void ForEachRow(const TDIBInfos& source, const TConversionShape& shape, std::uint8_t* result,
                RowFn rowFn) {
  const std::uint8_t* in = source.Bits;
  for (std::int64_t k = 0; k < shape.rows; ++k) {
    rowFn(in, result, k);
    in += shape.sourceStride;
    result += shape.resultStride;
  }
}

// The same over bands of rows on ConversionThreads threads, for a rowFn whose rows do not
// depend on each other (each band writes only its own result rows). makeRowFn() gives each band
// a row function of its own, so one that keeps state between rows keeps it per band.
template <class MakeRowFn>
void ForEachRowInBands(const TDIBInfos& source, const TConversionShape& shape,
                       std::uint8_t* result, MakeRowFn makeRowFn) {
  const int threads = ConversionThreads(
      shape.rows * static_cast<std::int64_t>(shape.sourceStride + shape.resultStride));
  RunBands(shape.rows, threads, [&](int, std::int64_t begin, std::int64_t end) {
    auto rowFn = makeRowFn();
    const std::uint8_t* in = source.Bits + begin * static_cast<std::int64_t>(shape.sourceStride);
    std::uint8_t* out = result + begin * static_cast<std::int64_t>(shape.resultStride);
    for (std::int64_t k = begin; k < end; ++k) {
      rowFn(in, out, k);
      in += shape.sourceStride;
      out += shape.resultStride;
    }
  });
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

// The same with a palette of its own: its entries go to the front of the colour table (the
// entries after them stay the source's) and biClrUsed counts them.
inline void CommitResult(const TDIBInfos& source, TDIBInfos& result, int resultBits,
                         PixelMemory& pixels, const RGBQUAD* palette, int entries) {
  CommitResult(source, result, resultBits, pixels);
  std::copy(palette, palette + entries, result.ColorTable);
  result.Header.biClrUsed = static_cast<std::uint32_t>(entries);
}

// A whole conversion row by row: convertRow(sourceRow, resultRow, width) fills each row of the
// new pixels, which then become the result; it keeps the source's colour table, or takes the
// given palette. Rows run in bands on several threads, so convertRow only reads what it shares.
template <class ConvertRow>
void ConvertRows(const TDIBInfos& source, TDIBInfos& result, bool useFMO, int sourceBits,
                 int resultBits, ConvertRow convertRow, const RGBQUAD* palette = nullptr,
                 int entries = 0) {
  const TConversionShape shape = ShapeOf(source, sourceBits, resultBits);
  PixelMemory pixels(shape.resultSize, useFMO);
  ForEachRowInBands(source, shape, pixels.Bits(), [&] {
    return [&](const std::uint8_t* in, std::uint8_t* out, std::int64_t) {
      convertRow(in, out, shape.width);
    };
  });
  if (palette)
    CommitResult(source, result, resultBits, pixels, palette, entries);
  else
    CommitResult(source, result, resultBits, pixels);
}

// A zero-filled work array from the heap, released on the way out.
template <class T>
class WorkArray {
public:
  explicit WorkArray(std::size_t count)
      : data_(static_cast<T*>(HeapAllocZeroed(count * sizeof(T)))) {}
  ~WorkArray() { HeapFree(data_); }
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;
  T* Data() const { return data_; }
  T& operator[](std::size_t i) const { return data_[i]; }

private:
  T* data_;
};

}  // namespace korvel
