#include "app/qt/SystemClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <cstring>
#include <limits>
#include <span>

#include "VxDIB/VxDIB.h"
#include "formats/ClipboardPng.h"
#include "platform/Memory.h"
#include "platform/Palette.h"

namespace korvel::app {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;

std::uint32_t ReadU32(const QByteArray& bytes, qsizetype at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

void AppendU32(QByteArray& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void AppendU16(QByteArray& out, std::uint16_t value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>(value >> 8));
}

// Length of the header part of a DIB that starts at offset `at` of bytes, as the library's
// reader counts it: the header, the masks of a bit-field picture and the colour table. Nothing
// when the header is not recognised or not all there. The result may exceed the bytes present;
// callers compare it with what they have.
std::optional<std::uint64_t> HeaderPartLength(const QByteArray& bytes, qsizetype at) {
  if (at > bytes.size()) return std::nullopt;
  const std::int64_t length = DIBHeaderPartLength(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at,
                static_cast<std::size_t>(bytes.size() - at)));
  if (length < 0) return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

THandle NewGlobalBlock(const QByteArray& bytes) {
  const THandle block = GlobalAlloc(static_cast<std::size_t>(bytes.size()));
  if (block == 0) return 0;
  if (void* data = GlobalLock(block)) {
    std::memcpy(data, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    GlobalUnlock(block);
    return block;
  }
  GlobalFree(block);
  return 0;
}

QByteArray GlobalBlockBytes(THandle block) {
  const std::size_t size = GlobalSize(block);
  const void* data = GlobalLock(block);
  if (!data || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    if (data) GlobalUnlock(block);
    return {};
  }
  QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
  GlobalUnlock(block);
  return bytes;
}

}  // namespace

QByteArray BmpFileFromDIBBlock(const QByteArray& block) {
  const auto headerPart = HeaderPartLength(block, 0);
  if (!headerPart) return {};
  const std::uint64_t offBits =
      std::min<std::uint64_t>(kFileHeaderSize + *headerPart, kFileHeaderSize + block.size());
  QByteArray file;
  file.reserve(kFileHeaderSize + block.size());
  file.append("BM", 2);
  AppendU32(file, static_cast<std::uint32_t>(kFileHeaderSize + block.size()));
  AppendU32(file, 0);  // the two reserved words
  AppendU32(file, static_cast<std::uint32_t>(offBits));
  file.append(block);
  return file;
}

std::optional<QByteArray> DIBBlockFromBmpFile(const QByteArray& file) {
  if (file.size() < kFileHeaderSize || !file.startsWith("BM")) return std::nullopt;
  const auto headerPart = HeaderPartLength(file, kFileHeaderSize);
  if (!headerPart || *headerPart > static_cast<std::uint64_t>(file.size() - kFileHeaderSize))
    return std::nullopt;
  const std::uint64_t headerEnd = kFileHeaderSize + *headerPart;
  const std::uint64_t offBits = ReadU32(file, 10);
  // Pixels follow the header part directly in a CF_DIB block; a gap the file leaves before its
  // pixels is dropped. An offset that points into the header part or past the end is ignored.
  const std::uint64_t pixels =
      (offBits >= headerEnd && offBits <= static_cast<std::uint64_t>(file.size())) ? offBits
                                                                                   : headerEnd;
  QByteArray block = file.mid(kFileHeaderSize, static_cast<qsizetype>(*headerPart));
  block.append(file.mid(static_cast<qsizetype>(pixels)));
  return block;
}

std::optional<QByteArray> DIBBlockFromImage(const QImage& image) {
  if (image.isNull()) return std::nullopt;
  const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
  const std::int64_t width = bgr.width();
  const std::int64_t height = bgr.height();
  const std::int64_t stride = (width * 24 + 31) / 32 * 4;
  if (stride * height > std::numeric_limits<std::int32_t>::max() - 64) return std::nullopt;
  QByteArray block;
  block.reserve(static_cast<qsizetype>(kInfoHeaderSize + stride * height));
  AppendU32(block, kInfoHeaderSize);
  AppendU32(block, static_cast<std::uint32_t>(width));
  AppendU32(block, static_cast<std::uint32_t>(height));  // positive: rows bottom-up
  AppendU16(block, 1);                                    // planes
  AppendU16(block, 24);                                   // bit count
  AppendU32(block, 0);                                    // uncompressed
  AppendU32(block, static_cast<std::uint32_t>(stride * height));
  AppendU32(block, 3780);  // 96 dots per inch, in pixels per metre
  AppendU32(block, 3780);
  AppendU32(block, 0);  // no colour table
  AppendU32(block, 0);
  const QByteArray padding(static_cast<qsizetype>(stride - width * 3), '\0');
  for (std::int64_t y = height - 1; y >= 0; --y) {
    block.append(reinterpret_cast<const char*>(bgr.constScanLine(static_cast<int>(y))),
                 static_cast<qsizetype>(width * 3));
    block.append(padding);
  }
  return block;
}

SystemClipboard::SystemClipboard(QClipboard* clipboard) : FClipboard(clipboard) {}

SystemClipboard::~SystemClipboard() { ReleaseBlocks(); }

void SystemClipboard::Open() { ++FOpenCount; }

void SystemClipboard::Close() {
  if (FOpenCount > 0 && --FOpenCount == 0) ReleaseBlocks();
}

void SystemClipboard::ReleaseBlocks() {
  for (const THandle block : FBlocks) GlobalFree(block);
  FBlocks.clear();
}

bool SystemClipboard::HasFormat(std::uint16_t Format) {
  const QMimeData* mime = FClipboard->mimeData();
  if (!mime) return false;
  switch (Format) {
    case CF_DIB:
    case CF_BITMAP:
      return mime->hasFormat(QString::fromLatin1(kBmpMimeType)) ||
             mime->hasFormat(QString::fromLatin1(kPngMimeType)) || mime->hasImage();
    case CF_METAFILEPICT: return mime->hasFormat(QStringLiteral("image/x-wmf"));
    case CF_ENHMETAFILE: return mime->hasFormat(QStringLiteral("image/x-emf"));
    default: return false;
  }
}

namespace {

// A new CF_DIB block of the clipboard's picture: a BMP file first, then PNG bytes, then any image
// Qt reads; 0 when there is none.
THandle NewDIBBlock(const QMimeData& mime) {
  const QString bmp = QString::fromLatin1(kBmpMimeType), png = QString::fromLatin1(kPngMimeType);
  if (mime.hasFormat(bmp))
    if (const auto block = DIBBlockFromBmpFile(mime.data(bmp))) return NewGlobalBlock(*block);
  if (mime.hasFormat(png)) {
    const QByteArray bytes = mime.data(png);
    return DIBBlockFromPng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())));
  }
  if (mime.hasImage())
    if (const auto block = DIBBlockFromImage(qvariant_cast<QImage>(mime.imageData())))
      return NewGlobalBlock(*block);
  return 0;
}

}  // namespace

THandle SystemClipboard::GetAsHandle(std::uint16_t Format) {
  const QMimeData* mime = FClipboard->mimeData();
  if (Format != CF_DIB || !mime) return 0;
  const THandle handle = NewDIBBlock(*mime);
  if (handle == 0) return 0;
  // Read without opening, a block stays valid until the next read or the next Close.
  if (FOpenCount == 0) ReleaseBlocks();
  FBlocks.push_back(handle);
  return handle;
}

void SystemClipboard::SetAsHandle(std::uint16_t Format, THandle Value) {
  if (Value == 0) return;
  if (Format == CF_PALETTE) {
    DeleteObject(Value);
    return;
  }
  const QByteArray block = GlobalBlockBytes(Value);
  GlobalFree(Value);
  if (Format != CF_DIB) return;
  const QByteArray file = BmpFileFromDIBBlock(block);
  if (file.isEmpty()) return;
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kBmpMimeType), file);
  if (const QImage image = QImage::fromData(file, "BMP"); !image.isNull()) mime->setImageData(image);
  FClipboard->setMimeData(mime);
}

void SystemClipboard::Clear() { FClipboard->clear(); }

}  // namespace korvel::app
