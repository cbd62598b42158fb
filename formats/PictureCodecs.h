// The PNG and GIF codecs behind LoadPicture and SavePicture, for them, the tests and the fuzz
// targets.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/Picture.h"

namespace korvel {

// The largest picture either reader decodes, in pixels: 8192 x 8192, four 16-megapixel photos.
// A larger one is refused before any pixel memory is taken. Even at 24 bits its DIB stays far
// inside the library's signed 32-bit pixel-data size.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;
static_assert(kMaxPicturePixels * 6 < INT32_MAX, "rows of 24-bit pixels plus padding must fit");

// A PNG or GIF file longer than this is refused before it is read into memory: no picture of
// kMaxPicturePixels needs that much, even stored uncompressed at 64 bits per pixel.
inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{1} << 30;

// Decode the whole PNG or GIF file File into Dib, or raise EInvalidGraphic
// "Cannot read PNG file \"SourceName\": REASON" (GIF alike). A picture within the size above but
// beyond the library's pixel limit raises its EVxDIBPixelLimit (routine "ReadPng" or "ReadGif")
// before any pixel memory is taken. Dib changes only on success.
TPictureFormat ReadPng(TVxDIB& Dib, std::span<const std::uint8_t> File,
                       const std::string& SourceName);
TPictureFormat ReadGif(TVxDIB& Dib, std::span<const std::uint8_t> File,
                       const std::string& SourceName);

// The size a PNG or GIF file's header announces (a GIF's screen), read through Stream without the
// pixels, after the same checks of it that ReadPng and ReadGif make, with the same errors
// (Stream's remaining bytes counting as the file). Stream is left past what was read.
TPictureSize PngHeaderSize(TStream& Stream, const std::string& SourceName);
TPictureSize GifHeaderSize(TStream& Stream, const std::string& SourceName);

// The PNG file SavePicture writes for Dib. FileName is only named in errors.
std::vector<std::uint8_t> EncodePng(TVxDIB& Dib, const std::string& FileName);

// Raises EInvalidGraphic "Cannot read KIND file \"SourceName\": Reason".
[[noreturn]] void RaiseUnreadable(const char* Kind, const std::string& SourceName,
                                  const std::string& Reason);

// The reason for a picture of Width x Height pixels that the readers refuse, or "" when they
// take it.
std::string PictureSizeProblem(std::int64_t Width, std::int64_t Height);

}  // namespace korvel
