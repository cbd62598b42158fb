#include "VxDIB/VxDIBHeader.h"

#include <cstring>
#include <limits>

#include "VxDIB/VxBitFields.h"
#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxStorage.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace korvel {

namespace {

constexpr const char* kWidthHeightInvalid =
    "TVxInternalDIB.LoadFromStream: Invalid Width or Height";
constexpr const char* kMasksInvalid = "TVxInternalDIB.LoadFromStream: Invalid Masks";

// How the two sources of a DIB differ; everything else is the same for both.
struct SourceRules {
  const char* headerSizeInvalid;
  // A file's bit count is checked as soon as its header is read, before its colour table: 1,
  // 4, 8, 16, 24 or 32 bits with an information header, 1, 4, 8 or 24 with a core header. A
  // block's is checked after the whole header part and the width and height: 1, 4, 8, 16, 24
  // or 32 bits with either header (a 16- or 32-bit core block is expanded with the default
  // masks).
  bool bitCountWithHeader;
  const char* bitCountInvalid;
  const char* coreBitCountInvalid;  // checked with the header only
  const char* tooLarge;
  // A file has masks only with BI_BITFIELDS; a block takes the three values after its header as
  // masks for any compression but BI_RGB.
  bool masksWithAnyCompression;
};

constexpr SourceRules kBmpFileRules = {
    "TVxInternalDIB.LoadFromStream: Invalid Bitmap Header Size",
    true,
    "TVxInternalDIB.LoadFromStream: Invalid BitCout",
    "TVxInternalDIB.LoadFromStream: Invalid BitCount",
    "TVxInternalDIB.LoadFromStream: Bitmap is too Large",
    false,
};

constexpr SourceRules kClipboardBlockRules = {
    "TVxDIB.LoadFromClipboardFormat: Invalid Clipboard Data",
    false,
    "TVxInternalDIB.LoadFromClipboardFormat: Invalid biBitCount",
    nullptr,
    "TVxDIB.LoadFromClipboardFormat: Bitmap is too Large",
    true,
};

const SourceRules& RulesOf(TDIBSource source) {
  return source == TDIBSource::BmpFile ? kBmpFileRules : kClipboardBlockRules;
}

bool StoredOrExpandedBitCount(int bc) {
  return bc == 1 || bc == 4 || bc == 8 || bc == 16 || bc == 24 || bc == 32;
}

// The colour entries an information header announces: biClrUsed, or for 0 the full table of a
// 1-, 4- or 8-bit picture. Any 32-bit value; 64-bit arithmetic keeps lengths exact.
std::int64_t AnnouncedColors(const BITMAPINFOHEADER& h) {
  return h.biClrUsed != 0 ? h.biClrUsed : BitCountToColorCount(h.biBitCount);
}

// The 36 bytes of an information header after biSize.
BITMAPINFOHEADER DecodeInfoHeader(const std::uint8_t* b) {
  BITMAPINFOHEADER h{};
  h.biSize = kInfoHeaderSize;
  h.biWidth = static_cast<std::int32_t>(LoadLe32(b));
  h.biHeight = static_cast<std::int32_t>(LoadLe32(b + 4));
  h.biPlanes = LoadLe16(b + 8);
  h.biBitCount = LoadLe16(b + 10);
  h.biCompression = LoadLe32(b + 12);
  h.biSizeImage = LoadLe32(b + 16);
  h.biXPelsPerMeter = static_cast<std::int32_t>(LoadLe32(b + 20));
  h.biYPelsPerMeter = static_cast<std::int32_t>(LoadLe32(b + 24));
  h.biClrUsed = LoadLe32(b + 28);
  h.biClrImportant = LoadLe32(b + 32);
  return h;
}

// The 8 bytes of a core header after bcSize (bcWidth, bcHeight, bcPlanes, bcBitCount: unsigned
// 16-bit words), as the information header of the stored form. Its colour count is the full
// table of the bit count: a core header has no field for it.
BITMAPINFOHEADER DecodeCoreHeader(const std::uint8_t* b) {
  BITMAPINFOHEADER h{};
  h.biSize = kInfoHeaderSize;
  h.biWidth = LoadLe16(b);
  h.biHeight = LoadLe16(b + 2);
  h.biPlanes = LoadLe16(b + 4);
  h.biBitCount = LoadLe16(b + 6);
  h.biCompression = BI_RGB;
  h.biXPelsPerMeter = kDefaultPelsPerMeter;
  h.biYPelsPerMeter = kDefaultPelsPerMeter;
  h.biClrUsed = static_cast<std::uint32_t>(BitCountToColorCount(h.biBitCount));
  return h;
}

std::int64_t InfoHeaderPartLength(const BITMAPINFOHEADER& h) {
  return kInfoHeaderSize + 4 * AnnouncedColors(h) + (h.biCompression == BI_BITFIELDS ? kMaskBytes : 0);
}

std::int64_t CoreHeaderPartLength(const BITMAPINFOHEADER& h) {
  return kCoreHeaderSize + 3 * static_cast<std::int64_t>(h.biClrUsed);
}

}  // namespace

// --- DIBByteReader ---

const std::uint8_t* DIBByteReader::Read(std::size_t Count) {
  VX_ASSERT(Count <= kMaxRead, "DIBByteReader.Read: Count is too Large");
  if (FStream) {
    FStream->ReadBuffer(FBuffer, Count);
    return FBuffer;
  }
  if (Count > FBytes.size()) throw EVxDIBInvalidDIB(FShortMessage);
  const std::uint8_t* bytes = FBytes.data();
  FBytes = FBytes.subspan(Count);
  return bytes;
}

void DIBByteReader::Skip(std::int64_t Count) {
  if (FStream) {
    FStream->Skip(Count);
    return;
  }
  if (Count < 0 || static_cast<std::uint64_t>(Count) > FBytes.size())
    throw EVxDIBInvalidDIB(FShortMessage);
  FBytes = FBytes.subspan(static_cast<std::size_t>(Count));
}

// --- the header part ---

std::int64_t ReadDIBHeaderPart(DIBByteReader& In, TDIBSource Source, TDIBInfos& Infos) {
  const SourceRules& rules = RulesOf(Source);
  const std::uint32_t headerSize = LoadLe32(In.Read(4));
  BITMAPINFOHEADER& h = Infos.Header;

  if (headerSize == kInfoHeaderSize) {
    h = DecodeInfoHeader(In.Read(kInfoHeaderSize - 4));
    if (rules.bitCountWithHeader && !StoredOrExpandedBitCount(h.biBitCount))
      throw EVxDIBInvalidDIB(rules.bitCountInvalid);
    const std::int64_t n = AnnouncedColors(h);
    const std::int64_t length = InfoHeaderPartLength(h);
    // The masks and at most 256 entries are kept; the record has no room for more, and no
    // pixel can name an entry past 255.
    const std::int64_t kept = (h.biCompression == BI_BITFIELDS ? 3 : 0) +
                              (n <= kMaxColors ? n : kMaxColors);
    static_assert(sizeof(RGBQUAD) == 4);
    std::memcpy(Infos.ColorTable, In.Read(static_cast<std::size_t>(4 * kept)),
                static_cast<std::size_t>(4 * kept));
    if (n > kMaxColors) In.Skip((n - kMaxColors) * 4);
    if (h.biXPelsPerMeter == 0) h.biXPelsPerMeter = kDefaultPelsPerMeter;
    if (h.biYPelsPerMeter == 0) h.biYPelsPerMeter = kDefaultPelsPerMeter;
    h.biClrUsed = static_cast<std::uint32_t>(n <= kMaxColors ? n : kMaxColors);
    return length;
  }

  if (headerSize == kCoreHeaderSize) {
    h = DecodeCoreHeader(In.Read(kCoreHeaderSize - 4));
    const int bc = h.biBitCount;
    if (rules.bitCountWithHeader && bc != 1 && bc != 4 && bc != 8 && bc != 24)
      throw EVxDIBInvalidDIB(rules.coreBitCountInvalid);
    // RGB triples (blue, green, red), at most 256 of them.
    const int k = static_cast<int>(h.biClrUsed);
    const std::uint8_t* triple = In.Read(static_cast<std::size_t>(3 * k));
    for (int i = 0; i < k; ++i, triple += 3) Infos.ColorTable[i] = {triple[0], triple[1], triple[2], 0};
    return CoreHeaderPartLength(h);
  }

  throw EVxDIBInvalidDIB(rules.headerSizeInvalid);
}

std::int64_t CheckDIBHeader(const BITMAPINFOHEADER& Header, TDIBSource Source) {
  const SourceRules& rules = RulesOf(Source);
  const BITMAPINFOHEADER& h = Header;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<std::int32_t>::min())
    throw EVxDIBInvalidDIB(kWidthHeightInvalid);
  const int bitCount = h.biBitCount;
  if (!rules.bitCountWithHeader && !StoredOrExpandedBitCount(bitCount))
    throw EVxDIBInvalidDIB(rules.bitCountInvalid);
  // Every picture must be addressable as plain rows of a signed 32-bit size: the stored form,
  // the 24-bit result of an expansion, and what a run-length decoder will produce.
  const bool expand = bitCount == 16 || bitCount == 32;
  const std::int64_t plainSize = UncompressedSize(h.biWidth, AbsHeight(h), expand ? 24 : bitCount);
  if (plainSize < 0) throw EVxDIBInvalidDIB(rules.tooLarge);
  return plainSize;
}

void DIBMasks(const TDIBInfos& Infos, TDIBSource Source, std::uint32_t Masks[3]) {
  const BITMAPINFOHEADER& h = Infos.Header;
  const std::uint32_t* defaults = h.biBitCount == 16 ? kDefaultMasks16 : kDefaultMasks32;
  if (h.biCompression == BI_RGB) {
    for (int c = 0; c < 3; ++c) Masks[c] = defaults[c];
  } else if (h.biCompression == BI_BITFIELDS || RulesOf(Source).masksWithAnyCompression) {
    // The three values after the header, as far as the header part holds them.
    MasksFromColorTable(Infos, Masks);
  } else {
    for (int c = 0; c < 3; ++c) Masks[c] = 0;
  }
  if (Masks[0] == 0 || Masks[1] == 0 || Masks[2] == 0) throw EVxDIBInvalidDIB(kMasksInvalid);
}

void RaiseBitmapTooLarge(TDIBSource Source) { throw EVxDIBInvalidDIB(RulesOf(Source).tooLarge); }

void EncodeInfoHeader(const BITMAPINFOHEADER& Header, std::uint8_t* Out) {
  const BITMAPINFOHEADER& h = Header;
  StoreLe32(Out, h.biSize);
  StoreLe32(Out + 4, static_cast<std::uint32_t>(h.biWidth));
  StoreLe32(Out + 8, static_cast<std::uint32_t>(h.biHeight));
  StoreLe16(Out + 12, h.biPlanes);
  StoreLe16(Out + 14, h.biBitCount);
  StoreLe32(Out + 16, h.biCompression);
  StoreLe32(Out + 20, h.biSizeImage);
  StoreLe32(Out + 24, static_cast<std::uint32_t>(h.biXPelsPerMeter));
  StoreLe32(Out + 28, static_cast<std::uint32_t>(h.biYPelsPerMeter));
  StoreLe32(Out + 32, h.biClrUsed);
  StoreLe32(Out + 36, h.biClrImportant);
}

// --- the public length of a block's header part ---

std::int64_t DIBHeaderPartLength(std::span<const std::uint8_t> Bytes) {
  if (Bytes.size() < 4) return -1;
  const std::uint32_t headerSize = LoadLe32(Bytes.data());
  const auto have = static_cast<std::int64_t>(Bytes.size());
  if (headerSize == kInfoHeaderSize && have >= kInfoHeaderSize)
    return InfoHeaderPartLength(DecodeInfoHeader(Bytes.data() + 4));
  if (headerSize == kCoreHeaderSize && have >= kCoreHeaderSize)
    return CoreHeaderPartLength(DecodeCoreHeader(Bytes.data() + 4));
  return -1;
}

}  // namespace korvel
