// What the PNG and GIF fuzz targets share: read the input, walk the picture, write it as PNG,
// read that back, and trap unless the two DIBs are the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "VxDIB/VxDIBErrors.h"
#include "formats/PictureCodecs.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace korvel::fuzz {

using Reader = TPictureFormat (*)(TVxDIB&, std::span<const std::uint8_t>, const std::string&);

inline std::vector<std::uint8_t> DibBytes(TVxDIB& dib) {
  TMemoryStream out;
  dib.SaveToStream(out);
  return out.Data();
}

inline int ReadWriteRead(Reader read, const std::uint8_t* data, std::size_t size) {
  TVxDIB dib;
  try {
    read(dib, std::span<const std::uint8_t>(data, size), "fuzz");
  } catch (const EInvalidGraphic&) {
    return 0;
  } catch (const EVxDIBPixelLimit&) {
    return 0;
  }
  // Corners and a diagonal keep the walk cheap on large pictures.
  const int w = dib.GetWidth(), h = dib.GetHeight();
  for (int i = 0; i < 64; ++i)
    dib.GetPixels(static_cast<int>(static_cast<std::int64_t>(w - 1) * i / 63),
                  static_cast<int>(static_cast<std::int64_t>(h - 1) * i / 63));

  // Encoding a picture of tens of megapixels would take most of the fuzzer's time; the round
  // trip is checked on pictures up to a megapixel.
  if (static_cast<std::int64_t>(w) * h > (1 << 20)) return 0;
  const std::vector<std::uint8_t> png = EncodePng(dib, "fuzz.png");
  TVxDIB again;
  ReadPng(again, png, "fuzz.png");
  if (DibBytes(again) != DibBytes(dib)) __builtin_trap();
  return 0;
}

}  // namespace korvel::fuzz
