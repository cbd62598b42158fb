// The PNG and GIF codecs of a build without libspng and giflib (the Windows build: neither
// library is available for it). LoadPicture and SavePicture still tell the formats apart by
// content and name, and refuse them with a reason instead of reading them as broken BMPs.
#include "formats/PictureCodecs.h"
#include "platform/Errors.h"

namespace korvel {

namespace {

std::string Unsupported(const char* Kind) {
  return std::string(Kind) + " pictures are not supported in this build";
}

}  // namespace

TPictureFormat ReadPng(TVxDIB&, std::span<const std::uint8_t>, const std::string& SourceName) {
  RaiseUnreadable("PNG", SourceName, Unsupported("PNG"));
}

TPictureFormat ReadGif(TVxDIB&, std::span<const std::uint8_t>, const std::string& SourceName) {
  RaiseUnreadable("GIF", SourceName, Unsupported("GIF"));
}

TPictureSize PngHeaderSize(TStream&, const std::string& SourceName) {
  RaiseUnreadable("PNG", SourceName, Unsupported("PNG"));
}

TPictureSize GifHeaderSize(TStream&, const std::string& SourceName) {
  RaiseUnreadable("GIF", SourceName, Unsupported("GIF"));
}

std::vector<std::uint8_t> EncodePng(TVxDIB&, const std::string& FileName) {
  throw EInvalidGraphic("Cannot write PNG file \"" + FileName + "\": " + Unsupported("PNG"));
}

}  // namespace korvel
