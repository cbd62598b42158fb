// Clipboard exchange: a DIB travels as one CF_DIB global block holding the 40-byte header, the
// colour table and the pixel bytes exactly as stored.
#include <cstring>
#include <limits>

#include "Clipboard.h"
#include "Errors.h"
#include "VxBitFields.h"
#include "VxDIB.h"

namespace korvel {

namespace {

constexpr const char* kNoData =
    "TVxDIB.LoadFromClipboardFormat: Invalid Clipboard Format or No Data";
constexpr const char* kInvalidData = "TVxDIB.LoadFromClipboardFormat: Invalid Clipboard Data";
// A block that ends inside its headers and colour table, or before the rows its header needs.
constexpr const char* kHeaderTooShort =
    "TVxDIB.LoadFromClipboardFormat: Clipboard Data is too Short";
constexpr const char* kPixelsTooShort = "TVxDIB.LoadFromClipboardFormat: Not Enough Pixel Data";
constexpr const char* kTooLarge = "TVxDIB.LoadFromClipboardFormat: Bitmap is too Large";
constexpr const char* kWidthHeightInvalid =
    "TVxInternalDIB.LoadFromStream: Invalid Width or Height";
constexpr const char* kBitCountInvalid =
    "TVxInternalDIB.LoadFromClipboardFormat: Invalid biBitCount";
constexpr const char* kMasksInvalid = "TVxInternalDIB.LoadFromStream: Invalid Masks";
constexpr const char* kSaveOutOfMemory = "TVxInternalDIB.SaveToClipboardFormat: Out Of Memory";

constexpr std::int64_t kInfoHeaderSize = 40;
constexpr std::int64_t kCoreHeaderSize = 12;
constexpr std::int64_t kMaskBytes = 12;  // three 32-bit masks after a bit-field header
// What of an information header's part the record keeps: header, masks and 256 entries.
constexpr std::int64_t kMaxHeaderPart = 1076;
static_assert(kMaxHeaderPart == kInfoHeaderSize + kMaskBytes + 4 * kMaxColors);
static_assert(kMaxHeaderPart - kInfoHeaderSize <= sizeof(TDIBInfos::ColorTable));
// A core header and 256 triples fit in the record's header and colour-table area, where
// ConvertCoreInfos expects them.
static_assert(kCoreHeaderSize + 3 * kMaxColors <=
              sizeof(BITMAPINFOHEADER) + sizeof(TDIBInfos::ColorTable));

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A global block, locked while this object lives. Every read asks for the bytes it needs.
class LockedBlock {
public:
  explicit LockedBlock(THandle block)
      : handle_(block),
        bytes_(static_cast<const std::uint8_t*>(GlobalLock(block))),
        size_(bytes_ ? static_cast<std::int64_t>(GlobalSize(block)) : 0) {}
  ~LockedBlock() {
    if (bytes_) GlobalUnlock(handle_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;

  std::int64_t Size() const { return size_; }
  // The count bytes from offset on; raises message when the block ends before them.
  const std::uint8_t* Bytes(std::int64_t offset, std::int64_t count, const char* message) const {
    if (offset < 0 || count < 0 || offset > size_ || count > size_ - offset)
      throw EVxDIBInvalidDIB(message);
    return bytes_ + offset;
  }

private:
  THandle handle_;
  const std::uint8_t* bytes_;
  std::int64_t size_;
};

// Reads the header part (header, masks, colour table) into infos; returns its length in the
// block.
std::int64_t ReadHeaderPart(const LockedBlock& block, TDIBInfos& infos) {
  const std::uint32_t headerSize = Le32(block.Bytes(0, 4, kHeaderTooShort));
  BITMAPINFOHEADER& h = infos.Header;
  if (headerSize == kInfoHeaderSize) {
    std::memcpy(&h, block.Bytes(0, kInfoHeaderSize, kHeaderTooShort), sizeof h);
    // The colour count may be any 32-bit value; 64-bit arithmetic keeps the length exact.
    const std::int64_t n = h.biClrUsed != 0 ? h.biClrUsed : BitCountToColorCount(h.biBitCount);
    const std::int64_t part =
        kInfoHeaderSize + 4 * n + (h.biCompression == BI_BITFIELDS ? kMaskBytes : 0);
    const std::uint8_t* p = block.Bytes(0, part, kHeaderTooShort);
    const std::int64_t kept = (part < kMaxHeaderPart ? part : kMaxHeaderPart) - kInfoHeaderSize;
    std::memcpy(infos.ColorTable, p + kInfoHeaderSize, static_cast<std::size_t>(kept));
    if (h.biXPelsPerMeter == 0) h.biXPelsPerMeter = kDefaultPelsPerMeter;
    if (h.biYPelsPerMeter == 0) h.biYPelsPerMeter = kDefaultPelsPerMeter;
    h.biClrUsed = static_cast<std::uint32_t>(n < kMaxColors ? n : kMaxColors);
    return part;
  }
  if (headerSize == kCoreHeaderSize) {
    const std::uint8_t* core = block.Bytes(0, kCoreHeaderSize, kHeaderTooShort);
    const std::int64_t part = kCoreHeaderSize + 3 * BitCountToColorCount(Le16(core + 10));
    // ConvertCoreInfos reads the core header and its triples from the start of the record.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&infos.Header),
                block.Bytes(0, part, kHeaderTooShort), static_cast<std::size_t>(part));
    ConvertCoreInfos(infos);
    return part;
  }
  throw EVxDIBInvalidDIB(kInvalidData);
}

// Reads the whole block into infos, pixel memory included (from GetMemory with useFMO). On
// failure nothing stays allocated.
void ReadBlock(const LockedBlock& block, TDIBInfos& infos, bool useFMO) {
  const std::int64_t headerPart = ReadHeaderPart(block, infos);
  const std::int64_t pixelSize = block.Size() - headerPart;
  BITMAPINFOHEADER& h = infos.Header;

  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<std::int32_t>::min())
    throw EVxDIBInvalidDIB(kWidthHeightInvalid);
  const int bitCount = h.biBitCount;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
      bitCount != 32)
    throw EVxDIBInvalidDIB(kBitCountInvalid);

  const std::int64_t rows = AbsHeight(h);
  const bool expand = bitCount == 16 || bitCount == 32;
  // Every picture must be addressable as plain rows of a signed 32-bit size, including what a
  // run-length decoder will make of a compressed one.
  const std::int64_t plainSize = UncompressedSize(h.biWidth, rows, expand ? 24 : bitCount);
  if (plainSize < 0) throw EVxDIBInvalidDIB(kTooLarge);
  const std::uint8_t* pixelData = block.Bytes(headerPart, pixelSize, kPixelsTooShort);

  if (!expand) {
    // Stored as they are, a compressed block too; the surplus past the rows stays with them.
    if (h.biCompression == BI_RGB && pixelSize < plainSize) throw EVxDIBInvalidDIB(kPixelsTooShort);
    if (pixelSize > std::numeric_limits<std::int32_t>::max()) throw EVxDIBInvalidDIB(kTooLarge);
    PixelMemory pixels(static_cast<std::int32_t>(pixelSize), useFMO);
    std::memcpy(pixels.Bits(), pixelData, static_cast<std::size_t>(pixelSize));
    pixels.CommitTo(infos);
    return;
  }

  std::uint32_t masks[3];
  if (h.biCompression == BI_RGB) {
    std::memcpy(masks, bitCount == 16 ? kDefaultMasks16 : kDefaultMasks32, sizeof masks);
  } else {
    // The three values after the header, as far as the header part holds them.
    MasksFromColorTable(infos, masks);
  }
  if (masks[0] == 0 || masks[1] == 0 || masks[2] == 0) throw EVxDIBInvalidDIB(kMasksInvalid);
  const BitFieldRows converter(bitCount, h.biWidth, masks);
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
    ReadBlock(block, infos, fresh->UseFMO);
    fresh->FreeDIB();
    fresh->DIBInfos = infos;
    fresh->Width = infos.Header.biWidth;
    fresh->Height = static_cast<std::int32_t>(AbsHeight(infos.Header));
    fresh->UpdatePalette();
  }
  ReplaceInternalDIB(std::move(fresh));
}

void TVxDIB::SaveToClipboardFormat(std::uint16_t& Format, THandle& Data, THandle& Palette) {
  VX_ASSERT(InternalDIB, "TVxDIB.SaveToClipboardFormat: InternalDIB Should not be Nil");
  Format = CF_DIB;
  Palette = 0;
  const TDIBInfos& infos = InternalDIB->DIBInfos;
  // Every CF_DIB reader, this one included, takes a colour count of 0 on a 1-, 4- or 8-bit
  // picture to mean the full table; without it there, the pixels would be read from the wrong
  // place. Such a picture therefore goes out with its full table (the header as stored).
  std::uint32_t entries = infos.Header.biClrUsed;
  if (entries == 0) entries = static_cast<std::uint32_t>(BitCountToColorCount(infos.Header.biBitCount));
  const std::size_t tableSize = 4 * static_cast<std::size_t>(entries);
  const std::size_t bitsSize = static_cast<std::size_t>(infos.BitsSize);
  const THandle block = GlobalAlloc(sizeof(BITMAPINFOHEADER) + tableSize + bitsSize);
  if (!block) throw EOutOfMemory(kSaveOutOfMemory);
  auto* p = static_cast<std::uint8_t*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    throw EOutOfMemory(kSaveOutOfMemory);
  }
  std::memcpy(p, &infos.Header, sizeof(BITMAPINFOHEADER));
  std::memcpy(p + sizeof(BITMAPINFOHEADER), infos.ColorTable, tableSize);
  if (bitsSize) std::memcpy(p + sizeof(BITMAPINFOHEADER) + tableSize, infos.Bits, bitsSize);
  GlobalUnlock(block);
  Data = block;
}

}  // namespace korvel
