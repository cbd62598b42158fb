// Clipboard exchange: a DIB travels as one CF_DIB global block holding the 40-byte header, the
// colour table and the pixel bytes exactly as stored. The header part goes through the
// library's one DIB header reader; this file adds the block and its pixel data.
#include <cstring>
#include <limits>
#include <span>

#include "VxDIB/VxBitFields.h"
#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDIBHeader.h"
#include "VxDIB/VxLibrary.h"
#include "platform/Clipboard.h"
#include "platform/Errors.h"

namespace korvel {

namespace {

constexpr const char* kNoData =
    "TVxDIB.LoadFromClipboardFormat: Invalid Clipboard Format or No Data";
// A block that ends inside its headers and colour table, or before the rows its header needs.
constexpr const char* kHeaderTooShort =
    "TVxDIB.LoadFromClipboardFormat: Clipboard Data is too Short";
constexpr const char* kPixelsTooShort = "TVxDIB.LoadFromClipboardFormat: Not Enough Pixel Data";
constexpr const char* kSaveOutOfMemory = "TVxInternalDIB.SaveToClipboardFormat: Out Of Memory";

// A global block, locked while this object lives.
class LockedBlock {
public:
  explicit LockedBlock(THandle block)
      : handle_(block), bytes_(static_cast<const std::uint8_t*>(GlobalLock(block))) {
    if (bytes_) size_ = GlobalSize(block);
  }
  ~LockedBlock() {
    if (bytes_) GlobalUnlock(handle_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;

  // The block's bytes; none when it could not be locked.
  std::span<const std::uint8_t> Bytes() const { return {bytes_, size_}; }

private:
  THandle handle_;
  const std::uint8_t* bytes_;
  std::size_t size_ = 0;
};

// Reads the whole block into infos, pixel memory included (from GetMemory with useFMO). On
// failure nothing stays allocated.
void ReadBlock(std::span<const std::uint8_t> block, TDIBInfos& infos, bool useFMO) {
  DIBByteReader in(block, kHeaderTooShort);
  const std::int64_t headerPart = ReadDIBHeaderPart(in, TDIBSource::ClipboardBlock, infos);
  // The reader refused a block that ends inside its header part.
  const std::uint8_t* pixelData = block.data() + headerPart;
  const std::int64_t pixelSize = static_cast<std::int64_t>(block.size()) - headerPart;
  const BITMAPINFOHEADER& h = infos.Header;
  const std::int64_t plainSize = CheckDIBHeader(h, TDIBSource::ClipboardBlock);
  CheckVxDIBPixelLimit(h.biWidth, AbsHeight(h), "TVxDIB.LoadFromClipboardFormat");
  const int bitCount = h.biBitCount;

  if (bitCount != 16 && bitCount != 32) {
    // Stored as they are, a compressed block too; the surplus past the rows stays with them.
    if (h.biCompression == BI_RGB && pixelSize < plainSize) throw EVxDIBInvalidDIB(kPixelsTooShort);
    if (pixelSize > std::numeric_limits<std::int32_t>::max())
      RaiseBitmapTooLarge(TDIBSource::ClipboardBlock);
    PixelMemory pixels(static_cast<std::int32_t>(pixelSize), useFMO);
    if (pixelSize) std::memcpy(pixels.Bits(), pixelData, static_cast<std::size_t>(pixelSize));
    pixels.CommitTo(infos);
    return;
  }

  std::uint32_t masks[3];
  DIBMasks(infos, TDIBSource::ClipboardBlock, masks);
  const BitFieldRows converter(bitCount, h.biWidth, masks);
  const std::int64_t rows = AbsHeight(h);
  if (pixelSize < converter.SourceStride() * rows) throw EVxDIBInvalidDIB(kPixelsTooShort);

  PixelMemory pixels(static_cast<std::int32_t>(plainSize), useFMO);
  for (std::int64_t r = 0; r < rows; ++r)
    converter.ConvertRow(pixelData + r * converter.SourceStride(),
                         pixels.Bits() + r * converter.ResultStride());
  FinishTrueColorInfos(infos);
  pixels.CommitTo(infos);
}

}  // namespace

void TVxDIB::LoadFromClipboardFormat(std::uint16_t Format, THandle Data, THandle) {
  if (Format != CF_DIB || Data == 0) throw EInvalidGraphic(kNoData);
  auto fresh = std::make_unique<TVxInternalDIB>(GetUseFMO());
  {
    const LockedBlock block(Data);
    TDIBInfos infos;
    ReadBlock(block.Bytes(), infos, fresh->UseFMO);
    fresh->FreeDIB();
    fresh->DIBInfos = infos;
    fresh->Width = infos.Header.biWidth;
    fresh->Height = static_cast<std::int32_t>(AbsHeight(infos.Header));
    fresh->UpdatePalette();
  }
  ReplaceInternalDIB(std::move(fresh));
}

void TVxDIB::SaveToClipboardFormat(std::uint16_t& Format, THandle& Data, THandle& Palette) {
  VX_ASSERT(FStorage, "TVxDIB.SaveToClipboardFormat: InternalDIB Should not be Nil");
  Format = CF_DIB;
  Palette = 0;
  const TDIBInfos& infos = FStorage->DIBInfos;
  // Every CF_DIB reader, this one included, takes a colour count of 0 on a 1-, 4- or 8-bit
  // picture to mean the full table; without it there, the pixels would be read from the wrong
  // place. Such a picture therefore goes out with its full table (the header as stored).
  std::uint32_t entries = infos.Header.biClrUsed;
  if (entries == 0) entries = static_cast<std::uint32_t>(BitCountToColorCount(infos.Header.biBitCount));
  VX_ASSERT(entries <= kMaxColors, "TVxDIB.SaveToClipboardFormat: Invalid Colour Count");
  const std::size_t tableSize = 4 * static_cast<std::size_t>(entries);
  const std::size_t bitsSize = static_cast<std::size_t>(infos.BitsSize);
  const THandle block = GlobalAlloc(kInfoHeaderSize + tableSize + bitsSize);
  if (!block) throw EOutOfMemory(kSaveOutOfMemory);
  auto* p = static_cast<std::uint8_t*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    throw EOutOfMemory(kSaveOutOfMemory);
  }
  EncodeInfoHeader(infos.Header, p);
  std::memcpy(p + kInfoHeaderSize, infos.ColorTable, tableSize);
  if (bitsSize) std::memcpy(p + kInfoHeaderSize + tableSize, infos.Bits, bitsSize);
  GlobalUnlock(block);
  Data = block;
}

}  // namespace korvel
