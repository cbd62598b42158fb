// Choosing the reader by content, reading whole files for the PNG and GIF decoders, and choosing
// the writer by name.
#include "formats/Picture.h"

#include <algorithm>
#include <cstring>

#include "formats/PictureCodecs.h"
#include "platform/AsciiText.h"
#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/WholeFile.h"

namespace korvel {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kHeadBytes = sizeof kPngSignature;

bool StartsWith(const std::uint8_t* head, std::size_t size, const void* signature,
                std::size_t length) {
  return size >= length && std::memcmp(head, signature, length) == 0;
}

const char* KindName(TPictureKind kind) { return kind == TPictureKind::Png ? "PNG" : "GIF"; }

}  // namespace

void RaiseUnreadable(const char* Kind, const std::string& SourceName, const std::string& Reason) {
  throw EInvalidGraphic(std::string("Cannot read ") + Kind + " file \"" + SourceName + "\": " +
                        Reason);
}

std::string PictureSizeProblem(std::int64_t Width, std::int64_t Height) {
  const std::string size = std::to_string(Width) + " x " + std::to_string(Height);
  if (Width <= 0 || Height <= 0) return "a picture of " + size + " pixels has no pixels";
  if (Width > kMaxPicturePixels / Height)
    return "a picture of " + size + " pixels is larger than the " +
           std::to_string(kMaxPicturePixels) + " pixels this program reads";
  return "";
}

TPictureKind PictureKindOf(const std::uint8_t* Head, std::size_t Size) {
  if (StartsWith(Head, Size, kPngSignature, sizeof kPngSignature)) return TPictureKind::Png;
  if (StartsWith(Head, Size, "GIF87a", 6) || StartsWith(Head, Size, "GIF89a", 6))
    return TPictureKind::Gif;
  return TPictureKind::Bmp;
}

TPictureFormat LoadPicture(TVxDIB& Dib, TStream& Stream, const std::string& SourceName) {
  const std::int64_t start = Stream.Position();
  std::uint8_t head[kHeadBytes];
  const std::size_t got = Stream.Read(head, sizeof head);
  Stream.Seek(start, TSeekOrigin::soBeginning);
  const TPictureKind kind = PictureKindOf(head, got);
  if (kind == TPictureKind::Bmp) {
    Dib.LoadFromStream(Stream);
    return {};
  }

  const std::int64_t size = Stream.Remaining();
  if (size > kMaxPictureFileBytes)
    RaiseUnreadable(KindName(kind), SourceName,
                    "the file is larger than " + std::to_string(kMaxPictureFileBytes) + " bytes");
  std::vector<std::uint8_t> file(static_cast<std::size_t>(size));
  Stream.ReadBuffer(file.data(), file.size());
  return kind == TPictureKind::Png ? ReadPng(Dib, file, SourceName)
                                   : ReadGif(Dib, file, SourceName);
}

TPictureFormat LoadPicture(TVxDIB& Dib, const std::string& FileName) {
  TFileStream stream(FileName, TFileMode::fmOpenRead);
  return LoadPicture(Dib, stream, FileName);
}

bool IsPngFileName(const std::string& FileName) { return EndsWithIgnoringCase(FileName, ".png"); }

std::vector<std::uint8_t> PictureFileBytes(TVxDIB& Dib, const std::string& FileName) {
  if (IsPngFileName(FileName)) return EncodePng(Dib, FileName);
  TMemoryStream stream;
  Dib.SaveToStream(stream);
  return std::move(stream.Data());
}

void SavePicture(TVxDIB& Dib, const std::string& FileName) {
  if (!IsPngFileName(FileName)) {
    Dib.SaveToFile(FileName);
    return;
  }
  // Encoded before the file is touched, so a picture that cannot be encoded leaves no trace.
  const std::vector<std::uint8_t> png = EncodePng(Dib, FileName);
  WriteFileWhole(FileName, [&png](TStream& stream) { stream.WriteBuffer(png.data(), png.size()); });
}

}  // namespace korvel
