// DIBs as PNG files, encoded with libspng: indexed pictures keep their bit depth, colour table
// and indices; 24-bit pictures become RGB.
#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "formats/PictureCodecs.h"
#include "platform/Errors.h"

namespace korvel {

namespace {

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

// The palette entries the PNG gets: the colour table, grown to reach the largest index a pixel
// uses (the library shows such pixels in the black of the unused entries), and cut to what the
// bit depth can address (a PNG may not carry more).
std::uint32_t PaletteLength(const TDIBInfos& infos, int width, int height) {
  const int bitCount = infos.Header.biBitCount;
  int largest = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = RowPointer(infos, y);
    for (int x = 0; x < width; ++x) {
      const int bit = x * bitCount;
      largest = std::max(largest, row[bit / 8] >> (8 - bitCount - bit % 8) & ((1 << bitCount) - 1));
    }
  }
  const std::uint32_t addressable = 1u << bitCount;
  const std::uint32_t length = std::max<std::uint32_t>(infos.Header.biClrUsed, largest + 1);
  return std::min(length, addressable);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(TVxDIB& Dib, const std::string& FileName) {
  const auto check = [&](int error) {
    if (error != 0)
      throw EInvalidGraphic("Cannot write PNG file \"" + FileName + "\": " + spng_strerror(error));
  };

  // A run-length-encoded picture is decoded on a copy that shares Dib's pixels until then.
  TVxDIB plain;
  plain.Assign(&Dib);
  const TVxPixelFormat format = plain.GetPixelFormat();
  if (format == vxPf4BitRLE) plain.SetPixelFormat(vxPf4Bit);
  if (format == vxPf8BitRLE) plain.SetPixelFormat(vxPf8Bit);
  const TDIBInfos& infos = plain.Storage().DIBInfos;
  const int width = plain.GetWidth(), height = plain.GetHeight();
  const int bitCount = infos.Header.biBitCount;
  const bool indexed = bitCount != 24;

  SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) throw EOutOfMemory(kOutOfMemoryText);
  check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
  spng_ihdr ihdr{};
  ihdr.width = static_cast<std::uint32_t>(width);
  ihdr.height = static_cast<std::uint32_t>(height);
  ihdr.bit_depth = static_cast<std::uint8_t>(indexed ? bitCount : 8);
  ihdr.color_type = indexed ? SPNG_COLOR_TYPE_INDEXED : SPNG_COLOR_TYPE_TRUECOLOR;
  check(spng_set_ihdr(ctx.get(), &ihdr));
  if (indexed) {
    spng_plte plte{};
    plte.n_entries = PaletteLength(infos, width, height);
    for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
      const RGBQUAD& q = infos.ColorTable[i];
      plte.entries[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
    check(spng_set_plte(ctx.get(), &plte));
  }
  // The resolution goes along in the unit both formats share, pixels per metre.
  if (infos.Header.biXPelsPerMeter > 0 && infos.Header.biYPelsPerMeter > 0) {
    spng_phys phys{static_cast<std::uint32_t>(infos.Header.biXPelsPerMeter),
                   static_cast<std::uint32_t>(infos.Header.biYPelsPerMeter), 1};
    check(spng_set_phys(ctx.get(), &phys));
  }

  check(spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG,
                          SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * ihdr.bit_depth * (indexed ? 1 : 3) + 7) / 8;
  std::vector<std::uint8_t> row(rowBytes);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = RowPointer(infos, y);
    if (indexed) {
      std::memcpy(row.data(), in, rowBytes);
      // The bits past the last pixel are whatever the DIB held there; the file gets 0.
      if (const int spare = static_cast<int>(rowBytes * 8 - static_cast<std::size_t>(width) * bitCount))
        row[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF << spare);
    } else {
      for (int x = 0; x < width; ++x) {  // BGR in a DIB, RGB in the file
        row[3 * x] = in[3 * x + 2];
        row[3 * x + 1] = in[3 * x + 1];
        row[3 * x + 2] = in[3 * x];
      }
    }
    const int error = spng_encode_row(ctx.get(), row.data(), row.size());
    if (error != SPNG_EOI) check(error);  // SPNG_EOI: that was the last row
  }

  int error = 0;
  std::size_t length = 0;
  std::unique_ptr<void, decltype(&std::free)> encoded(spng_get_png_buffer(ctx.get(), &length, &error),
                                                      std::free);
  check(error);
  const auto* bytes = static_cast<const std::uint8_t*>(encoded.get());
  return std::vector<std::uint8_t>(bytes, bytes + length);
}

}  // namespace korvel
