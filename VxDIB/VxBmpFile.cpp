// BMP files: the reader (40- and 12-byte info headers; 1, 4, 8 and 24 bits stored as they are,
// 16 and 32 bits converted to 24) and the byte-exact writer. The header part goes through the
// library's one DIB header reader; this file adds the 14-byte file header and the pixel data.
#include <cstring>
#include <limits>
#include <vector>

#include "Errors.h"
#include "Streams.h"
#include "VxBitFields.h"
#include "VxDIBErrors.h"
#include "VxDIBHeader.h"
#include "VxStorage.h"

namespace korvel {

namespace {

constexpr std::uint16_t kBM = 0x4D42;
constexpr std::int64_t kFileHeaderSize = 14;

constexpr const char* kFileTypeInvalid = "TVxInternalDIB.LoadFromFile: File type is invalid";
constexpr const char* kOffBitsTooSmall = "TVxInternalDIB.LoadFromFile: bfOffBits is too small";
constexpr const char* kNoImageSize = "TVxInternalDIB.LoadFromStream: Invalid Image Size";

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

void TVxInternalDIB::LoadFromStream(TStream& Stream) {
  TDIBInfos infos;  // built aside; the record changes only at the commit below
  DIBByteReader in(Stream);

  const std::uint8_t* fileHeader = in.Read(kFileHeaderSize);
  if (LoadLe16(fileHeader) != kBM) throw EVxDIBInvalidDIBFile(kFileTypeInvalid);
  const std::int64_t bfSize = LoadLe32(fileHeader + 2);
  const std::int64_t bfOffBits = LoadLe32(fileHeader + 10);

  const std::int64_t headerEnd =
      kFileHeaderSize + ReadDIBHeaderPart(in, TDIBSource::BmpFile, infos);
  if (bfOffBits < headerEnd) throw EVxDIBInvalidDIB(kOffBitsTooSmall);
  Stream.Skip(bfOffBits - headerEnd);

  const BITMAPINFOHEADER& h = infos.Header;
  const std::int64_t plainSize = CheckDIBHeader(h, TDIBSource::BmpFile);
  const int bitCount = h.biBitCount;
  const std::int64_t rows = AbsHeight(h);

  if (bitCount != 16 && bitCount != 32) {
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
    if (size > std::numeric_limits<std::int32_t>::max()) RaiseBitmapTooLarge(TDIBSource::BmpFile);
    PixelMemory pixels(static_cast<std::int32_t>(size), UseFMO);
    Stream.ReadBuffer(pixels.Bits(), static_cast<std::size_t>(size));
    pixels.CommitTo(infos);
  } else {
    std::uint32_t masks[3];
    DIBMasks(infos, TDIBSource::BmpFile, masks);
    const std::int64_t srcStride = bitCount == 16 ? (h.biWidth * 2LL + 3) / 4 * 4 : h.biWidth * 4LL;
    if (srcStride * rows > Stream.Remaining()) throw EReadError(kReadErrorText);
    PixelMemory pixels(static_cast<std::int32_t>(plainSize), UseFMO);
    Convert16Or32To24(Stream, infos, masks, pixels);
    FinishTrueColorInfos(infos);
    pixels.CommitTo(infos);
  }

  FreeDIB();
  DIBInfos = infos;
  Width = infos.Header.biWidth;
  Height = static_cast<std::int32_t>(rows);
  UpdatePalette();
}

void TVxInternalDIB::SaveToStream(TStream& Stream) const {
  const std::uint32_t colors = DIBInfos.Header.biClrUsed;
  VX_ASSERT(colors <= kMaxColors, "TVxInternalDIB.SaveToStream: Invalid Colour Count");
  const std::uint32_t offBits = static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize) + 4 * colors;
  // File header, information header and colour table, written at once.
  std::uint8_t head[kFileHeaderSize + kInfoHeaderSize + 4 * kMaxColors] = {};
  StoreLe16(head, kBM);
  StoreLe32(head + 2, offBits + static_cast<std::uint32_t>(DIBInfos.BitsSize));
  StoreLe32(head + 10, offBits);
  EncodeInfoHeader(DIBInfos.Header, head + kFileHeaderSize);
  std::memcpy(head + kFileHeaderSize + kInfoHeaderSize, DIBInfos.ColorTable, 4 * colors);
  Stream.WriteBuffer(head, offBits);
  Stream.WriteBuffer(DIBInfos.Bits, static_cast<std::size_t>(DIBInfos.BitsSize));
}

}  // namespace korvel
