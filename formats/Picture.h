// Pictures from other programs: PNG and GIF files read into a TVxDIB, and a TVxDIB written as
// PNG. Everything else is a BMP file, read and written by the DIB library itself.
//
// What a reader keeps: an indexed PNG (1, 2, 4 or 8 bits) or a GIF keeps its colour table, in
// its own order, and every pixel's index, as a 1-, 4- or 8-bit DIB (a 2-bit PNG becomes 4-bit)
// whose colour count is the table's length. A grey PNG of up to 8 bits becomes such a picture
// with an even grey ramp as its table. Every other PNG (true colour, with alpha, 16 bits per
// sample) becomes a 24-bit picture. Transparency is not applied anywhere: an alpha channel is
// dropped and the colour under it kept as stored, and a transparent index keeps its colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VxDIB/VxDIB.h"

namespace korvel {

class TStream;

enum class TPictureKind : std::uint8_t { Bmp, Png, Gif };

// What a picture file was, for the format display.
struct TPictureFormat {
  TPictureKind Kind = TPictureKind::Bmp;
  // Bits per pixel as the file stores them: a PNG's bit depth times its channels (8 for an
  // 8-bit indexed file, 24 for RGB, 32 for RGBA, 48 for 16-bit RGB), a GIF's colour-table bits.
  // 0 for a BMP, whose pixel format the loaded DIB itself tells.
  int StoredBitCount = 0;
};

// The reader a file's first bytes call for: PNG for "\x89PNG\r\n\x1a\n", GIF for "GIF87a" or
// "GIF89a", BMP for anything else (including a file too short to tell).
TPictureKind PictureKindOf(const std::uint8_t* Head, std::size_t Size);

// Reads FileName into Dib, choosing the reader by content, not by name. A BMP file loads exactly
// as TVxDIB::LoadFromFile loads it, errors and all. A PNG or GIF file that cannot be read raises
// EInvalidGraphic "Cannot read PNG file \"FileName\": REASON" (GIF alike). On any failure Dib
// is unchanged.
TPictureFormat LoadPicture(TVxDIB& Dib, const std::string& FileName);

// The same for the picture that starts at Stream's position (the clipboard's PNG bytes);
// SourceName stands for the file name in the messages.
TPictureFormat LoadPicture(TVxDIB& Dib, TStream& Stream, const std::string& SourceName);

// The width and height that the header of the picture at Stream's position announces, read
// without its pixels (BMP, PNG or GIF, told by content as LoadPicture tells them); Stream is left
// where it was. Empty when the header is cut off or broken, or announces a size that LoadPicture
// refuses from the header alone (no pixels, beyond a pixel limit, a PNG file too short for it):
// LoadPicture then tells why. A picture with a sound header may still fail to load.
std::optional<TPictureSize> PictureHeaderSize(TStream& Stream);

// As LoadPicture, except that a picture whose header announces another size than Wanted is
// refused before its pixels are read: the result is empty and Dib unchanged. Any other picture
// loads, or fails, exactly as LoadPicture loads it. A missing file raises as LoadPicture does.
std::optional<TPictureFormat> LoadPictureOfSize(TVxDIB& Dib, const std::string& FileName,
                                                TPictureSize Wanted);
std::optional<TPictureFormat> LoadPictureOfSize(TVxDIB& Dib, TStream& Stream,
                                                const std::string& SourceName, TPictureSize Wanted);

// Whether SavePicture writes FileName as PNG: its name ends in ".png", in any case.
bool IsPngFileName(const std::string& FileName);

// The bytes SavePicture writes to FileName (for standard output, or files written together).
std::vector<std::uint8_t> PictureFileBytes(TVxDIB& Dib, const std::string& FileName);

// Writes Dib to FileName, whole or not at all: PNG when IsPngFileName, else BMP as
// TVxDIB::SaveToFile writes it. A 1-, 4- or 8-bit picture becomes an indexed PNG of the same bit
// depth with its colour table and indices; a 24-bit one becomes RGB; a run-length-encoded one is
// decoded first. Dib itself is not changed.
void SavePicture(TVxDIB& Dib, const std::string& FileName);

}  // namespace korvel
