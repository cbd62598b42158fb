// BMP files: the reader (40- and 12-byte info headers; 1, 4, 8 and 24 bits stored as they are,
// 16 and 32 bits converted to 24) and the byte-exact writer. The header part goes through the
// library's one DIB header reader; this file adds the 14-byte file header and the pixel data.
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "VxDIB/VxBitFields.h"
#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxDIBHeader.h"
#include "VxDIB/VxLibrary.h"
#include "VxDIB/VxStorage.h"
#include "platform/Errors.h"
#include "platform/Memory.h"
#include "platform/Streams.h"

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

namespace {

constexpr const char* kLoadRoutine = "TVxInternalDIB.LoadFromStream";

// The headers of a BMP file, read and checked; the stream then stands at the pixel data.
struct FileHead {
  TDIBInfos infos;
  std::int64_t bfSize = 0;
  std::int64_t bfOffBits = 0;
  std::int64_t plainSize = 0;  // the picture as plain rows (24-bit ones for 16 and 32 bits)
};

FileHead ReadFileHead(TStream& Stream) {
  FileHead head;
  DIBByteReader in(Stream);
  const std::uint8_t* fileHeader = in.Read(kFileHeaderSize);
  if (LoadLe16(fileHeader) != kBM) throw EVxDIBInvalidDIBFile(kFileTypeInvalid);
  head.bfSize = LoadLe32(fileHeader + 2);
  head.bfOffBits = LoadLe32(fileHeader + 10);

  const std::int64_t headerEnd =
      kFileHeaderSize + ReadDIBHeaderPart(in, TDIBSource::BmpFile, head.infos);
  if (head.bfOffBits < headerEnd) throw EVxDIBInvalidDIB(kOffBitsTooSmall);
  Stream.Skip(head.bfOffBits - headerEnd);
  head.plainSize = CheckDIBHeader(head.infos.Header, TDIBSource::BmpFile);
  return head;
}

bool IsBitFieldDepth(int bitCount) { return bitCount == 16 || bitCount == 32; }

// Pixel data of at least this many bytes is mapped rather than read: below it, making the
// mapping costs more than copying the bytes (measured: a 64 KB file loads in about half the time
// by reading, a 256 KB one about as fast either way, larger ones faster mapped).
constexpr std::int64_t kMapPixelsFrom = std::int64_t{1} << 18;

// The size bytes of pixel data the stream stands at, as the picture's own memory: a private,
// copy-on-write mapping of the file (the file never changes; a write to the picture copies the
// pages it touches), or when that cannot be had (no file, small data, heap storage, a system
// that refuses) bytes read into new memory. The stream then stands after them.
std::unique_ptr<PixelMemory> StoredPixels(TStream& Stream, std::int64_t size, bool useFMO) {
  if (useFMO && size >= kMapPixelsFrom) {
    if (auto* file = dynamic_cast<TFileStream*>(&Stream)) {
      const std::int64_t at = Stream.Position();
      if (const THandle mapping = CreatePrivateFileMapping(
              file->Descriptor(), static_cast<std::uint64_t>(at), static_cast<std::size_t>(size))) {
        if (void* view = MapViewOfFile(mapping)) {
          Stream.Seek(at + size, TSeekOrigin::soBeginning);
          return std::make_unique<PixelMemory>(static_cast<std::int32_t>(size), mapping,
                                               static_cast<std::uint8_t*>(view));
        }
        CloseHandle(mapping);
      }
    }
  }
  auto pixels = std::make_unique<PixelMemory>(static_cast<std::int32_t>(size), useFMO);
  Stream.ReadBuffer(pixels->Bits(), static_cast<std::size_t>(size));
  return pixels;
}

// Bytes of pixel data a 1-, 4-, 8- or 24-bit file holds, checked against what the stream has.
std::int64_t StoredSize(TStream& Stream, const FileHead& head) {
  const BITMAPINFOHEADER& h = head.infos.Header;
  // Many writers set bfSize carelessly: plain rows always take at least stride x height, and
  // compressed data without a usable size falls back on biSizeImage.
  std::int64_t size = head.bfSize - head.bfOffBits;
  if (h.biCompression == BI_RGB) {
    if (size < head.plainSize) size = head.plainSize;
  } else if (size <= 0) {
    size = h.biSizeImage;
    if (size == 0) throw EVxDIBInvalidDIB(kNoImageSize);
  }
  if (size > Stream.Remaining()) throw EReadError(kReadErrorText);
  if (size > std::numeric_limits<std::int32_t>::max()) RaiseBitmapTooLarge(TDIBSource::BmpFile);
  return size;
}

// Bytes of one stored row of a 16- or 32-bit file.
std::int64_t BitFieldStride(const BITMAPINFOHEADER& h) {
  return h.biBitCount == 16 ? (h.biWidth * 2LL + 3) / 4 * 4 : h.biWidth * 4LL;
}

// The top-left part LoadTopLeftFromStream keeps: its width and rows, the first stored row it
// takes, and where the file's pixels start in the stream.
struct TopLeftPart {
  std::int64_t width = 0;
  std::int64_t rows = 0;
  std::int64_t firstStored = 0;
  std::int64_t start = 0;
};

// A run-length-encoded file: read whole, decoded only as far as the part reaches.
void ReadRleTopLeft(TStream& Stream, const FileHead& head, TDIBInfos& infos, bool useFMO,
                    const TopLeftPart& part) {
  const std::int64_t size = StoredSize(Stream, head);
  PixelMemory coded(static_cast<std::int32_t>(size), false);
  Stream.ReadBuffer(coded.Bits(), static_cast<std::size_t>(size));
  TDIBInfos stored = infos;  // borrows coded's bytes for the decoder
  stored.Bits = coded.Bits();
  stored.BitsSize = coded.Size();
  DecodeRLETopLeft(stored, infos, useFMO, static_cast<int>(part.width), static_cast<int>(part.rows));
}

// Plain rows: only the part's rows are read, each cut to the part's width.
void ReadPlainTopLeft(TStream& Stream, const FileHead& head, TDIBInfos& infos, bool useFMO,
                      const TopLeftPart& part) {
  const BITMAPINFOHEADER& h = infos.Header;
  const int bitCount = h.biBitCount;
  const std::int64_t size = StoredSize(Stream, head);
  const std::int64_t stride = RowStride(h.biWidth, bitCount);
  const std::int64_t partStride = RowStride(part.width, bitCount);
  PixelMemory pixels(static_cast<std::int32_t>(partStride * part.rows), useFMO);
  for (std::int64_t r = 0; r < part.rows; ++r) {
    Stream.Seek(part.start + (part.firstStored + r) * stride, TSeekOrigin::soBeginning);
    Stream.ReadBuffer(pixels.Bits() + r * partStride, static_cast<std::size_t>(partStride));
  }
  Stream.Seek(part.start + size, TSeekOrigin::soBeginning);
  pixels.CommitTo(infos);
}

// 16- and 32-bit rows: the part's rows converted to 24 bits as they are read.
void ReadBitFieldsTopLeft(TStream& Stream, TDIBInfos& infos, bool useFMO, const TopLeftPart& part) {
  const BITMAPINFOHEADER& h = infos.Header;
  const int bitCount = h.biBitCount;
  const std::int64_t rows = AbsHeight(h);
  std::uint32_t masks[3];
  DIBMasks(infos, TDIBSource::BmpFile, masks);
  const std::int64_t stride = BitFieldStride(h);
  if (stride * rows > Stream.Remaining()) throw EReadError(kReadErrorText);
  const BitFieldRows converter(bitCount, part.width, masks);
  PixelMemory pixels(static_cast<std::int32_t>(converter.ResultStride() * part.rows), useFMO);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(converter.SourceStride()));
  for (std::int64_t r = 0; r < part.rows; ++r) {
    Stream.Seek(part.start + (part.firstStored + r) * stride, TSeekOrigin::soBeginning);
    Stream.ReadBuffer(row.data(), row.size());
    converter.ConvertRow(row.data(), pixels.Bits() + r * converter.ResultStride());
  }
  Stream.Seek(part.start + stride * rows, TSeekOrigin::soBeginning);
  FinishTrueColorInfos(infos);
  pixels.CommitTo(infos);
}

}  // namespace

void TVxInternalDIB::LoadFromStream(TStream& Stream) {
  FileHead head = ReadFileHead(Stream);  // the record changes only at the commit below
  TDIBInfos& infos = head.infos;
  const BITMAPINFOHEADER& h = infos.Header;
  const std::int64_t rows = AbsHeight(h);
  CheckVxDIBPixelLimit(h.biWidth, rows, kLoadRoutine);

  if (!IsBitFieldDepth(h.biBitCount)) {
    StoredPixels(Stream, StoredSize(Stream, head), UseFMO)->CommitTo(infos);
  } else {
    std::uint32_t masks[3];
    DIBMasks(infos, TDIBSource::BmpFile, masks);
    if (BitFieldStride(h) * rows > Stream.Remaining()) throw EReadError(kReadErrorText);
    PixelMemory pixels(static_cast<std::int32_t>(head.plainSize), UseFMO);
    Convert16Or32To24(Stream, infos, masks, pixels);
    FinishTrueColorInfos(infos);
    pixels.CommitTo(infos);
  }
  Install(infos);
}

TPictureSize TVxInternalDIB::LoadTopLeftFromStream(TStream& Stream, int Width, int Height) {
  VX_ASSERT(Width > 0 && Height > 0, "TVxInternalDIB.LoadTopLeftFromStream: Invalid Size");
  FileHead head = ReadFileHead(Stream);
  TDIBInfos& infos = head.infos;
  BITMAPINFOHEADER& h = infos.Header;
  const std::int64_t rows = AbsHeight(h);
  const TPictureSize full{h.biWidth, static_cast<std::int32_t>(rows)};
  const int bitCount = h.biBitCount;
  const bool rle = (bitCount == 8 && h.biCompression == BI_RLE8) ||
                   (bitCount == 4 && h.biCompression == BI_RLE4);
  if (!IsBitFieldDepth(bitCount) && h.biCompression != BI_RGB && !rle) {
    // No plain form to cut a part from: kept whole as stored, as LoadFromStream keeps it.
    CheckVxDIBPixelLimit(h.biWidth, rows, kLoadRoutine);
    StoredPixels(Stream, StoredSize(Stream, head), UseFMO)->CommitTo(infos);
    Install(infos);
    return full;
  }
  const std::int64_t partWidth = std::min<std::int64_t>(Width, h.biWidth);
  const std::int64_t partRows = std::min<std::int64_t>(Height, rows);
  CheckVxDIBPixelLimit(partWidth, partRows, kLoadRoutine);
  // The top rows as shown are the last stored rows of a bottom-up file.
  const std::int64_t firstStored = h.biHeight > 0 ? rows - partRows : 0;
  const TopLeftPart part{partWidth, partRows, firstStored, Stream.Position()};
  if (rle)
    ReadRleTopLeft(Stream, head, infos, UseFMO, part);
  else if (h.biCompression == BI_RGB && !IsBitFieldDepth(bitCount))
    ReadPlainTopLeft(Stream, head, infos, UseFMO, part);
  else
    ReadBitFieldsTopLeft(Stream, infos, UseFMO, part);
  h.biWidth = static_cast<std::int32_t>(partWidth);
  h.biHeight = static_cast<std::int32_t>(h.biHeight > 0 ? partRows : -partRows);
  Install(infos);
  return full;
}

void TVxInternalDIB::Install(const TDIBInfos& Infos) {
  FreeDIB();
  DIBInfos = Infos;
  Width = Infos.Header.biWidth;
  Height = static_cast<std::int32_t>(AbsHeight(Infos.Header));
  UpdatePalette();
}

void TVxInternalDIB::SaveToStream(TStream& Stream) const {
  const std::uint32_t colors = DIBInfos.Header.biClrUsed;
  VX_ASSERT(colors <= kMaxColors, "TVxInternalDIB.SaveToStream: Invalid Colour Count");
  // A picture kept with its bit-field masks (one of no known format, loaded as it stands) has
  // them in the first three slots of the table, as they were read; they are written back there,
  // so that the file loads again as it was.
  const std::uint32_t slots = colors + (DIBInfos.Header.biCompression == BI_BITFIELDS ? 3 : 0);
  const std::uint32_t offBits = static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize) + 4 * slots;
  // File header, information header and colour table, written at once.
  std::uint8_t head[kFileHeaderSize + kInfoHeaderSize + 4 * (kMaxColors + 3)] = {};
  StoreLe16(head, kBM);
  StoreLe32(head + 2, offBits + static_cast<std::uint32_t>(DIBInfos.BitsSize));
  StoreLe32(head + 10, offBits);
  EncodeInfoHeader(DIBInfos.Header, head + kFileHeaderSize);
  static_assert(kColorTableEntries >= kMaxColors + 3);
  std::memcpy(head + kFileHeaderSize + kInfoHeaderSize, DIBInfos.ColorTable, 4 * slots);
  Stream.WriteBuffer(head, offBits);
  Stream.WriteBuffer(DIBInfos.Bits, static_cast<std::size_t>(DIBInfos.BitsSize));
}

}  // namespace korvel
