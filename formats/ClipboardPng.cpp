/*
 * Copies the PNG bytes into a memory stream, reads them as a picture under the clipboard's name,
 * and returns only the block that DIB's clipboard form produces.
 */
#include "formats/ClipboardPng.h"

#include <vector>

#include "VxDIB/VxDIB.h"
#include "formats/Picture.h"
#include "platform/Streams.h"

namespace korvel {

THandle DIBBlockFromPng(std::span<const std::uint8_t> Png) {
  TMemoryStream stream(std::vector<std::uint8_t>(Png.begin(), Png.end()));
  TVxDIB dib;
  LoadPicture(dib, stream, kClipboardPngName);
  std::uint16_t format = 0;
  THandle block = 0, palette = 0;  // a DIB hands on no palette object
  dib.SaveToClipboardFormat(format, block, palette);
  return block;
}

}  // namespace korvel
