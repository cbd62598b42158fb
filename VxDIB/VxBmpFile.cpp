// BMP files: the reader (40- and 12-byte info headers; 1, 4, 8 and 24 bits stored as they are,
// 16 and 32 bits converted to 24) and the byte-exact writer.
#include <cstring>
#include <limits>
#include <vector>

#include "Streams.h"
#include "VxBitFields.h"
#include "VxDIBErrors.h"
#include "VxStorage.h"

namespace korvel {

namespace {

constexpr std::uint16_t kBM = 0x4D42;
constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::int64_t kInfoHeaderSize = 40;
constexpr std::int64_t kCoreHeaderSize = 12;
constexpr std::int64_t kMaskBytes = 12;  // three 32-bit masks of a bit-field file

constexpr const char* kFileTypeInvalid = "TVxInternalDIB.LoadFromFile: File type is invalid";
constexpr const char* kHeaderSizeInvalid =
    "TVxInternalDIB.LoadFromStream: Invalid Bitmap Header Size";
constexpr const char* kBitCoutInvalid = "TVxInternalDIB.LoadFromStream: Invalid BitCout";
constexpr const char* kBitCountInvalid = "TVxInternalDIB.LoadFromStream: Invalid BitCount";
constexpr const char* kOffBitsTooSmall = "TVxInternalDIB.LoadFromFile: bfOffBits is too small";
constexpr const char* kWidthHeightInvalid =
    "TVxInternalDIB.LoadFromStream: Invalid Width or Height";
constexpr const char* kMasksInvalid = "TVxInternalDIB.LoadFromStream: Invalid Masks";
constexpr const char* kTooLarge = "TVxInternalDIB.LoadFromStream: Bitmap is too Large";
constexpr const char* kNoImageSize = "TVxInternalDIB.LoadFromStream: Invalid Image Size";

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void PutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads the 36 bytes of a BITMAPINFOHEADER after biSize.
void ReadInfoHeaderRest(TStream& stream, BITMAPINFOHEADER& h) {
  std::uint8_t b[36];
  stream.ReadBuffer(b, sizeof b);
  h.biSize = 40;
  h.biWidth = static_cast<std::int32_t>(Le32(b));
  h.biHeight = static_cast<std::int32_t>(Le32(b + 4));
  h.biPlanes = Le16(b + 8);
  h.biBitCount = Le16(b + 10);
  h.biCompression = Le32(b + 12);
  h.biSizeImage = Le32(b + 16);
  h.biXPelsPerMeter = static_cast<std::int32_t>(Le32(b + 20));
  h.biYPelsPerMeter = static_cast<std::int32_t>(Le32(b + 24));
  h.biClrUsed = Le32(b + 28);
  h.biClrImportant = Le32(b + 32);
}

// Reads count RGBQUAD-sized slots (or masks) into the colour-table area from entry first on.
void ReadColorSlots(TStream& stream, TDIBInfos& infos, int first, std::int64_t count) {
  stream.ReadBuffer(&infos.ColorTable[first], static_cast<std::size_t>(count) * sizeof(RGBQUAD));
}

// Converts the 16- or 32-bit rows that follow in the stream to 24-bit rows, in stream order.
void Convert16Or32To24(TStream& stream, TDIBInfos& infos, const std::uint32_t masks[3],
                       PixelMemory& pixels) {
  const BITMAPINFOHEADER& h = infos.Header;
  const BitFieldRows converter(h.biBitCount, h.biWidth, masks);
  const std::int64_t rows = AbsHeight(h);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(converter.SourceStride()));
  for (std::int64_t r = 0; r < rows; ++r) {
    stream.ReadBuffer(row.data(), row.size());
    converter.ConvertRow(row.data(), pixels.Bits() + r * converter.ResultStride());
  }
}

}  // namespace

int MaskShift(std::uint32_t Mask) {
  int s = 0;
  std::uint32_t v = Mask;
  while (v >= 256) {
    v >>= 1;
    ++s;
  }
  while (v < 128) {
    v <<= 1;
    --s;
  }
  return s;
}

void ConvertCoreInfos(TDIBInfos& DIBInfos) {
  // The header area holds bcSize, bcWidth, bcHeight, bcPlanes, bcBitCount (12 bytes) followed by
  // RGB triples. Build the new layout aside so that no triple is overwritten before it is read.
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&DIBInfos.Header);
  TDIBInfos out = DIBInfos;
  BITMAPINFOHEADER& h = out.Header;
  const std::uint16_t bitCount = Le16(raw + 10);
  const int k = BitCountToColorCount(bitCount);
  h.biSize = 40;
  h.biWidth = Le16(raw + 4);
  h.biHeight = Le16(raw + 6);
  h.biPlanes = Le16(raw + 8);
  h.biBitCount = bitCount;
  h.biCompression = BI_RGB;
  h.biSizeImage = 0;
  h.biXPelsPerMeter = kDefaultPelsPerMeter;
  h.biYPelsPerMeter = kDefaultPelsPerMeter;
  h.biClrUsed = static_cast<std::uint32_t>(k);
  h.biClrImportant = 0;
  std::memset(out.ColorTable, 0, sizeof out.ColorTable);
  const std::uint8_t* triple = raw + kCoreHeaderSize;
  for (int i = 0; i < k; ++i, triple += 3) out.ColorTable[i] = {triple[0], triple[1], triple[2], 0};
  DIBInfos = out;
}

void TVxInternalDIB::LoadFromStream(TStream& Stream) {
  TDIBInfos infos;  // built aside; the record changes only at the commit below

  std::uint8_t fileHeader[kFileHeaderSize];
  Stream.ReadBuffer(fileHeader, sizeof fileHeader);
  if (Le16(fileHeader) != kBM) throw EVxDIBInvalidDIBFile(kFileTypeInvalid);
  const std::int64_t bfSize = Le32(fileHeader + 2);
  const std::int64_t bfOffBits = Le32(fileHeader + 10);

  std::uint8_t sizeField[4];
  Stream.ReadBuffer(sizeField, sizeof sizeField);
  const std::uint32_t headerSize = Le32(sizeField);
  BITMAPINFOHEADER& h = infos.Header;

  if (headerSize == kInfoHeaderSize) {
    ReadInfoHeaderRest(Stream, h);
    if (h.biXPelsPerMeter == 0) h.biXPelsPerMeter = kDefaultPelsPerMeter;
    if (h.biYPelsPerMeter == 0) h.biYPelsPerMeter = kDefaultPelsPerMeter;
    const int bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32)
      throw EVxDIBInvalidDIB(kBitCoutInvalid);
    if (h.biClrUsed == 0) h.biClrUsed = static_cast<std::uint32_t>(BitCountToColorCount(bc));
    const std::int64_t n = h.biClrUsed;
    const bool bitFields = h.biCompression == BI_BITFIELDS;
    const int maskSlots = bitFields ? 3 : 0;
    const std::int64_t stored = n <= kMaxColors ? n : kMaxColors;
    ReadColorSlots(Stream, infos, 0, stored + maskSlots);
    if (n > kMaxColors) Stream.Skip((n - kMaxColors) * 4);
    const std::int64_t h0 = kFileHeaderSize + kInfoHeaderSize + n * 4 + (bitFields ? kMaskBytes : 0);
    if (bfOffBits < h0) throw EVxDIBInvalidDIB(kOffBitsTooSmall);
    Stream.Skip(bfOffBits - h0);
    if (n > kMaxColors) h.biClrUsed = kMaxColors;
  } else if (headerSize == kCoreHeaderSize) {
    auto* raw = reinterpret_cast<std::uint8_t*>(&infos.Header);
    std::memcpy(raw, sizeField, 4);
    Stream.ReadBuffer(raw + 4, 8);
    const int bc = Le16(raw + 10);
    if (bc != 1 && bc != 4 && bc != 8 && bc != 24) throw EVxDIBInvalidDIB(kBitCountInvalid);
    const int k = BitCountToColorCount(bc);
    // The triples go right after the 12 header bytes; 768 bytes fit in the 1064 of the record.
    Stream.ReadBuffer(raw + kCoreHeaderSize, static_cast<std::size_t>(3 * k));
    const std::int64_t h0 = kFileHeaderSize + kCoreHeaderSize + 3 * k;
    if (bfOffBits < h0) throw EVxDIBInvalidDIB(kOffBitsTooSmall);
    Stream.Skip(bfOffBits - h0);
    ConvertCoreInfos(infos);
  } else {
    throw EVxDIBInvalidDIB(kHeaderSizeInvalid);
  }

  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<std::int32_t>::min())
    throw EVxDIBInvalidDIB(kWidthHeightInvalid);

  const int bitCount = h.biBitCount;
  const std::int64_t rows = AbsHeight(h);
  const bool expand = bitCount == 16 || bitCount == 32;
  // Every picture must be addressable as plain rows of a signed 32-bit size: the stored form,
  // the 24-bit result of an expansion, and what a run-length decoder will produce.
  const std::int64_t plainSize = UncompressedSize(h.biWidth, rows, expand ? 24 : bitCount);
  if (plainSize < 0) throw EVxDIBInvalidDIB(kTooLarge);

  if (!expand) {
    // Many writers set bfSize carelessly: plain rows always take at least stride x height, and
    // compressed data without a usable size falls back on biSizeImage.
    std::int64_t size = bfSize - bfOffBits;
    if (h.biCompression == BI_RGB) {
      if (size < plainSize) size = plainSize;
    } else if (size <= 0) {
      size = h.biSizeImage;
      if (size == 0) throw EVxDIBInvalidDIB(kNoImageSize);
    }
    if (size > Stream.Remaining()) throw EReadError(kReadErrorText);
    if (size > std::numeric_limits<std::int32_t>::max()) throw EVxDIBInvalidDIB(kTooLarge);
    PixelMemory pixels(static_cast<std::int32_t>(size), UseFMO);
    Stream.ReadBuffer(pixels.Bits(), static_cast<std::size_t>(size));
    pixels.CommitTo(infos);
  } else {
    std::uint32_t masks[3] = {0, 0, 0};
    if (h.biCompression == BI_RGB) {
      std::memcpy(masks, bitCount == 16 ? kDefaultMasks16 : kDefaultMasks32, sizeof masks);
    } else if (h.biCompression == BI_BITFIELDS) {
      MasksFromColorTable(infos, masks);
    }
    if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0) throw EVxDIBInvalidDIB(kMasksInvalid);
    const std::int64_t srcStride = bitCount == 16 ? (h.biWidth * 2LL + 3) / 4 * 4 : h.biWidth * 4LL;
    if (srcStride * rows > Stream.Remaining()) throw EReadError(kReadErrorText);
    PixelMemory pixels(static_cast<std::int32_t>(plainSize), UseFMO);
    Convert16Or32To24(Stream, infos, masks, pixels);
    FinishTrueColorInfos(infos);
    pixels.CommitTo(infos);
  }

  FreeDIB();
  DIBInfos = infos;
  Width = h.biWidth;
  Height = static_cast<std::int32_t>(rows);
  UpdatePalette();
}

void TVxInternalDIB::SaveToStream(TStream& Stream) const {
  const std::uint32_t colors = DIBInfos.Header.biClrUsed;
  const std::uint32_t offBits = 54 + 4 * colors;
  std::uint8_t fileHeader[kFileHeaderSize] = {};
  PutLe16(fileHeader, kBM);
  PutLe32(fileHeader + 2, offBits + static_cast<std::uint32_t>(DIBInfos.BitsSize));
  PutLe32(fileHeader + 10, offBits);
  Stream.WriteBuffer(fileHeader, sizeof fileHeader);
  // Header and colour table are adjacent in the record: one write for both.
  Stream.WriteBuffer(&DIBInfos.Header, sizeof(BITMAPINFOHEADER) + 4 * colors);
  Stream.WriteBuffer(DIBInfos.Bits, static_cast<std::size_t>(DIBInfos.BitsSize));
}

}  // namespace korvel
