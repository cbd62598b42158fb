// Choosing the reader by content, reading whole files for the PNG and GIF decoders, reading a
// picture's size from its header alone, and choosing the writer by name.
#include "formats/Picture.h"

#include <algorithm>
#include <cstring>

#include "VxDIB/VxDIBHeader.h"
#include "VxDIB/VxLibrary.h"
#include "formats/PictureCodecs.h"
#include "platform/AsciiText.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/WholeFile.h"

namespace korvel {

namespace {

// The PNG signature, eight bytes; its length also sets how many bytes KindAt reads, which covers
// the six-byte GIF signatures as well.
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kHeadBytes = sizeof kPngSignature;

bool StartsWith(const std::uint8_t* head, std::size_t size, const void* signature,
                std::size_t length) {
  // The length test comes first, so a head shorter than the signature (a three-byte stream, say)
  // is never compared past what was read, and PictureKindOf then falls through to BMP.
  return size >= length && std::memcmp(head, signature, length) == 0;
}

// Callers pass only PNG or GIF here; any other kind would be named GIF.
const char* KindName(TPictureKind kind) { return kind == TPictureKind::Png ? "PNG" : "GIF"; }

}  // namespace

void RaiseUnreadable(const char* Kind, const std::string& SourceName, const std::string& Reason) {
  throw EInvalidGraphic(std::string("Cannot read ") + Kind + " file \"" + SourceName + "\": " +
                        Reason);
}

std::string PictureSizeProblem(std::int64_t Width, std::int64_t Height) {
  const std::string size = std::to_string(Width) + " x " + std::to_string(Height);
  // Tested before the division below, so that division never divides by zero or a negative height.
  if (Width <= 0 || Height <= 0) return "a picture of " + size + " pixels has no pixels";
  // Dividing instead of multiplying keeps Width times Height from overflowing: with 2^26 pixels
  // allowed, 8192 x 8192 passes (8192 is not above 8192) while 8193 x 8192 fails.
  if (Width > kMaxPicturePixels / Height)
    return "a picture of " + size + " pixels is larger than the " +
           std::to_string(kMaxPicturePixels) + " pixels this program reads";
  // An empty reason means the readers take this size.
  return "";
}

TPictureKind PictureKindOf(const std::uint8_t* Head, std::size_t Size) {
  if (StartsWith(Head, Size, kPngSignature, sizeof kPngSignature)) return TPictureKind::Png;
  if (StartsWith(Head, Size, "GIF87a", 6) || StartsWith(Head, Size, "GIF89a", 6))
    return TPictureKind::Gif;
  return TPictureKind::Bmp;
}

namespace {

// The reader the picture at Stream's position calls for; Stream stays where it is.
TPictureKind KindAt(TStream& Stream) {
  const std::int64_t start = Stream.Position();
  std::uint8_t head[kHeadBytes];
  // got is less than eight at the stream's end, and such a short head counts as BMP.
  const std::size_t got = Stream.Read(head, sizeof head);
  // Seeking back lets the chosen reader start at the picture's first byte, signature included.
  Stream.Seek(start, TSeekOrigin::soBeginning);
  return PictureKindOf(head, got);
}

void CheckFileSize(TPictureKind kind, std::int64_t size, const std::string& SourceName) {
  // Checked before LoadPicture allocates a buffer of this size, so an oversized stream is refused
  // without taking its memory.
  if (size > kMaxPictureFileBytes)
    RaiseUnreadable(KindName(kind), SourceName,
                    "the file is larger than " + std::to_string(kMaxPictureFileBytes) + " bytes");
}

// A BMP file's size from its file and information headers, after the checks the library's
// reader makes of them before it reads any pixel.
TPictureSize BmpHeaderSize(TStream& Stream) {
  constexpr std::uint16_t kBM = 0x4D42;
  constexpr std::size_t kFileHeaderSize = 14;
  DIBByteReader in(Stream);
  // Only the first two bytes of the 14-byte file header are checked here; the rest is skipped.
  if (LoadLe16(in.Read(kFileHeaderSize)) != kBM) throw EInvalidGraphic("not a BMP file");
  TDIBInfos infos{};
  ReadDIBHeaderPart(in, TDIBSource::BmpFile, infos);
  CheckDIBHeader(infos.Header, TDIBSource::BmpFile);
  CheckVxDIBPixelLimit(infos.Header.biWidth, AbsHeight(infos.Header), "BmpHeaderSize");
  // AbsHeight reports the height as a positive count even when the header stores it as negative.
  return {infos.Header.biWidth, static_cast<std::int32_t>(AbsHeight(infos.Header))};
}

}  // namespace

std::optional<TPictureSize> PictureHeaderSize(TStream& Stream) {
  // The header readers move the stream; this position is restored below whatever they do.
  const std::int64_t start = Stream.Position();
  std::optional<TPictureSize> size;
  try {
    switch (const TPictureKind kind = KindAt(Stream)) {
      case TPictureKind::Bmp: size = BmpHeaderSize(Stream); break;
      case TPictureKind::Png:
      case TPictureKind::Gif:
        // The source name stays empty because any error raised here is discarded by the catch
        // below.
        CheckFileSize(kind, Stream.Remaining(), "");
        size = kind == TPictureKind::Png ? PngHeaderSize(Stream, "") : GifHeaderSize(Stream, "");
        break;
    }
  } catch (const Exception&) {
    size.reset();  // the load tells what is wrong, in its own words
  }
  // Restored on success and failure alike, so a following LoadPicture reads from the picture's
  // start.
  Stream.Seek(start, TSeekOrigin::soBeginning);
  return size;
}

std::optional<TPictureFormat> LoadPictureOfSize(TVxDIB& Dib, TStream& Stream,
                                                const std::string& SourceName, TPictureSize Wanted) {
  const std::optional<TPictureSize> size = PictureHeaderSize(Stream);
  // A header that cannot be read refuses nothing: the load below then raises its own error. Only a
  // readable header announcing another size gives an empty result.
  if (size && (size->Width != Wanted.Width || size->Height != Wanted.Height)) return std::nullopt;
  return LoadPicture(Dib, Stream, SourceName);
}

std::optional<TPictureFormat> LoadPictureOfSize(TVxDIB& Dib, const std::string& FileName,
                                                TPictureSize Wanted) {
  TFileStream stream(FileName, TFileMode::fmOpenRead);
  return LoadPictureOfSize(Dib, stream, FileName, Wanted);
}

TPictureFormat LoadPicture(TVxDIB& Dib, TStream& Stream, const std::string& SourceName) {
  const TPictureKind kind = KindAt(Stream);
  if (kind == TPictureKind::Bmp) {
    // A BMP goes to the library from the current position; the default format reports Kind Bmp and
    // StoredBitCount 0.
    Dib.LoadFromStream(Stream);
    return {};
  }

  // The bytes from the current position to the stream's end count as the file; KindAt has already
  // seeked back, so the signature is among them.
  const std::int64_t size = Stream.Remaining();
  CheckFileSize(kind, size, SourceName);
  std::vector<std::uint8_t> file(static_cast<std::size_t>(size));
  // The decoders take the whole file as one span, so it is read completely before either of them
  // runs.
  Stream.ReadBuffer(file.data(), file.size());
  return kind == TPictureKind::Png ? ReadPng(Dib, file, SourceName)
                                   : ReadGif(Dib, file, SourceName);
}

TPictureFormat LoadPicture(TVxDIB& Dib, const std::string& FileName) {
  TFileStream stream(FileName, TFileMode::fmOpenRead);
  return LoadPicture(Dib, stream, FileName);
}

// The match ignores case, so ".PNG" and ".Png" also choose PNG.
bool IsPngFileName(const std::string& FileName) { return EndsWithIgnoringCase(FileName, ".png"); }

std::vector<std::uint8_t> PictureFileBytes(TVxDIB& Dib, const std::string& FileName) {
  // Every name that does not end in .png gets the library's BMP bytes.
  if (IsPngFileName(FileName)) return EncodePng(Dib, FileName);
  TMemoryStream stream;
  Dib.SaveToStream(stream);
  return std::move(stream.Data());
}

void SavePicture(TVxDIB& Dib, const std::string& FileName) {
  if (!IsPngFileName(FileName)) {
    // Any name other than a .png one is written by the library itself, as BMP.
    Dib.SaveToFile(FileName);
    return;
  }
  // Encoded before the file is touched, so a picture that cannot be encoded leaves no trace.
  const std::vector<std::uint8_t> png = EncodePng(Dib, FileName);
  WriteFileWhole(FileName, [&png](TStream& stream) { stream.WriteBuffer(png.data(), png.size()); });
}

}  // namespace korvel
