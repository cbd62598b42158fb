// In-memory DIB records for tests, fuzz targets and benchmarks: a TDIBInfos whose header is
// filled from a few fields and whose pixel memory is released with it. Sources are made here,
// from pixel values or from the stored bytes; results are records a conversion routine fills
// with memory of its own, which the record gives back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "VxDIB/VxDIBTypes.h"
#include "VxDIB/VxStorage.h"

namespace korvel::test {

// The header fields a record is made with; every other field is 0 (biSize 40, biPlanes 1).
struct DIBRecordSpec {
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: rows stored top-down
  int bitCount = 8;
  std::uint32_t compression = BI_RGB;
  // Valid colour-table entries; by default 2, 16 or 256 at 1, 4 or 8 bits, and 0 otherwise.
  std::optional<std::uint32_t> clrUsed = std::nullopt;
  std::int32_t xPelsPerMeter = kDefaultPelsPerMeter;
  std::int32_t yPelsPerMeter = kDefaultPelsPerMeter;
  std::uint32_t clrImportant = 0;
  // What a record made from pixel values holds in its row padding and unused low bits. 0xFF
  // (not a likely pixel) makes a routine that reads them show.
  std::uint8_t padding = 0xFF;
};

// Value of pixel x in storage row k (0 = first in memory) of an uncompressed picture: the
// palette index, or at 24 bits the colour value (red in the low byte).
inline std::uint32_t PixelAt(const TDIBInfos& d, std::int64_t k, std::int64_t x) {
  const int bits = d.Header.biBitCount;
  const std::uint8_t* row = d.Bits + k * RowStride(d.Header.biWidth, bits);
  switch (bits) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
    case 8:
      return row[x];
    default:
      return ColorValue(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
}

// A TDIBInfos record that owns its pixel memory. The memory is either bytes the record was made
// with, or memory from GetMemory that a routine put into infos (of the kind useFMO says), which
// goes back through ReleaseMemory.
class DIBRecord {
 public:
  // pixel(x, k) gives the value of pixel x of storage row k, as PixelAt reads it.
  using PixelValue = std::function<std::uint32_t(std::int32_t x, std::int64_t k)>;

  TDIBInfos infos;
  bool useFMO = false;

  // An empty record, for a routine to fill.
  DIBRecord() = default;

  // A record over bytes as stored: the rows of an uncompressed picture or a run-length stream,
  // exactly their size (so that a read past them shows under AddressSanitizer), and no memory
  // at all when there are none. A compressed record's biSizeImage is the stream's length.
  DIBRecord(const DIBRecordSpec& spec, std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
    SetHeader(spec);
    infos.Bits = bytes_.empty() ? nullptr : bytes_.data();
    infos.BitsSize = static_cast<std::int32_t>(bytes_.size());
    if (spec.compression != BI_RGB)
      infos.Header.biSizeImage = static_cast<std::uint32_t>(bytes_.size());
  }

  // An uncompressed picture at 1, 4, 8 or 24 bits from its pixel values. pixel is called row by
  // row in storage order, left to right within a row, so a generator may draw from a stream.
  DIBRecord(const DIBRecordSpec& spec, const PixelValue& pixel) {
    const int bits = spec.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
      throw std::invalid_argument("DIBRecord: pixel values are written at 1, 4, 8 or 24 bits");
    SetHeader(spec);
    const std::int64_t rows = AbsHeight(infos.Header);
    const std::int64_t stride = RowStride(spec.width, bits);
    bytes_.assign(static_cast<std::size_t>(stride * rows), spec.padding);
    for (std::int64_t k = 0; k < rows; ++k) {
      std::uint8_t* row = bytes_.data() + k * stride;
      for (std::int32_t x = 0; x < spec.width; ++x) {
        const std::uint32_t v = pixel(x, k);
        switch (bits) {
          case 1:
            row[x / 8] = static_cast<std::uint8_t>((row[x / 8] & ~(0x80 >> x % 8)) |
                                                   (v & 1) << (7 - x % 8));
            break;
          case 4: {
            const int shift = x % 2 ? 0 : 4;
            row[x / 2] =
                static_cast<std::uint8_t>((row[x / 2] & ~(0x0F << shift)) | (v & 0x0F) << shift);
            break;
          }
          case 8:
            row[x] = static_cast<std::uint8_t>(v);
            break;
          default:
            row[3 * x] = static_cast<std::uint8_t>(v >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(v);
        }
      }
    }
    infos.Bits = bytes_.empty() ? nullptr : bytes_.data();
    infos.BitsSize = static_cast<std::int32_t>(bytes_.size());
  }

  DIBRecord(const DIBRecord&) = delete;
  DIBRecord& operator=(const DIBRecord&) = delete;
  // A moved vector keeps its buffer, so Bits stays valid in the new record.
  DIBRecord(DIBRecord&& other) noexcept
      : infos(other.infos), useFMO(other.useFMO), bytes_(std::move(other.bytes_)) {
    other.Forget();
  }
  DIBRecord& operator=(DIBRecord&& other) noexcept {
    if (this != &other) {
      Release();
      infos = other.infos;
      useFMO = other.useFMO;
      bytes_ = std::move(other.bytes_);
      other.Forget();
    }
    return *this;
  }
  ~DIBRecord() { Release(); }

  // Gives the pixel memory back; infos is left without any.
  void Release() {
    if (infos.Bits && infos.Bits != bytes_.data())
      ReleaseMemory(infos.FMOHandle, infos.Bits, useFMO);
    std::vector<std::uint8_t>().swap(bytes_);
    Forget();
  }

  // A copy of the BitsSize bytes at Bits.
  std::vector<std::uint8_t> PixelBytes() const {
    if (!infos.Bits) return {};
    return {infos.Bits, infos.Bits + infos.BitsSize};
  }

 private:
  void SetHeader(const DIBRecordSpec& spec) {
    BITMAPINFOHEADER& h = infos.Header;
    h.biSize = 40;
    h.biWidth = spec.width;
    h.biHeight = spec.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(spec.bitCount);
    h.biCompression = spec.compression;
    h.biXPelsPerMeter = spec.xPelsPerMeter;
    h.biYPelsPerMeter = spec.yPelsPerMeter;
    h.biClrUsed = spec.clrUsed ? *spec.clrUsed
                               : static_cast<std::uint32_t>(BitCountToColorCount(spec.bitCount));
    h.biClrImportant = spec.clrImportant;
  }

  void Forget() {
    infos.Bits = nullptr;
    infos.FMOHandle = 0;
    infos.BitsSize = 0;
  }

  std::vector<std::uint8_t> bytes_;
};

}  // namespace korvel::test
