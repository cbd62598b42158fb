// PNG files into DIBs, decoded with libspng. The stages: header, sizes checked, pixels decoded,
// the rest of the file read to its end, colour table and rows laid out for the DIB library.
#include <spng.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "DibAssembly.h"
#include "Errors.h"
#include "PictureCodecs.h"

namespace korvel {

namespace {

constexpr const char* kKind = "PNG";

// Deflate turns one 2-bit pair of length and distance codes into at most 258 bytes, so no
// compressed byte stands for more than 1032 bytes. A file shorter than its rows need at that
// rate is cut off or lying about its size, and is refused before its pixels are allocated.
constexpr std::int64_t kDeflateMaxRatio = 1032;

// Ancillary chunks (text, colour profiles) are stored by the decoder even though no DIB keeps
// them; compressed ones must not inflate to more than this.
constexpr std::size_t kChunkCacheLimit = std::size_t{64} << 20;

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

std::string Reason(int error) {
  switch (error) {
    case SPNG_IO_EOF:
    case SPNG_EOF: return "the file ends early";
    default: return spng_strerror(error);
  }
}

// How the file's pixels become the DIB's.
struct Layout {
  int storedBitCount;  // bits per pixel in the file
  int bitCount;        // bits per pixel of the DIB
  int colors;          // colour-table entries of the DIB
  bool greyRamp;       // the table is an even grey ramp rather than the file's palette
  int decodeFormat;    // what libspng hands out
};

Layout LayoutOf(const spng_ihdr& ihdr) {
  const int depth = ihdr.bit_depth;
  switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_INDEXED:
    case SPNG_COLOR_TYPE_GRAYSCALE:
      if (depth <= 8) {
        // A DIB has no 2-bit form: 2-bit indices go into 4-bit pixels, unchanged.
        const bool grey = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE;
        return {depth, depth == 2 ? 4 : depth, grey ? 1 << depth : 0, grey, SPNG_FMT_PNG};
      }
      return {depth, 24, 0, false, SPNG_FMT_RGB8};
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      // The grey sample of each pair is kept as an index into a grey ramp; alpha is dropped.
      if (depth == 8) return {16, 8, 256, true, SPNG_FMT_PNG};
      return {2 * depth, 24, 0, false, SPNG_FMT_RGB8};
    case SPNG_COLOR_TYPE_TRUECOLOR: return {3 * depth, 24, 0, false, SPNG_FMT_RGB8};
    default: return {4 * depth, 24, 0, false, SPNG_FMT_RGB8};  // true colour with alpha
  }
}

// Whether the chunks after the signature run whole up to an IEND chunk. libspng reads the
// chunks after the pixels, but takes a file that stops after any whole chunk as complete.
bool ReachesIend(std::span<const std::uint8_t> file) {
  constexpr std::size_t kSignature = 8, kFraming = 12;  // length, type and checksum
  std::size_t at = kSignature;
  while (at <= file.size() && file.size() - at >= kFraming) {
    const std::uint8_t* chunk = file.data() + at;
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) return true;
    const std::size_t length = static_cast<std::size_t>(chunk[0]) << 24 | chunk[1] << 16 | chunk[2] << 8 | chunk[3];
    if (length > file.size() - at - kFraming) return false;
    at += kFraming + length;
  }
  return false;
}

// The largest index in a row of width indices of depth bits, packed as a PNG stores them.
int LargestIndex(const std::uint8_t* row, std::int64_t width, int depth) {
  int largest = 0;
  const int mask = (1 << depth) - 1;
  for (std::int64_t x = 0; x < width; ++x) {
    const std::int64_t bit = x * depth;
    const int index = row[bit / 8] >> (8 - depth - bit % 8) & mask;
    if (index > largest) largest = index;
  }
  return largest;
}

}  // namespace

TPictureFormat ReadPng(TVxDIB& Dib, std::span<const std::uint8_t> File,
                       const std::string& SourceName) {
  const auto fail = [&](const std::string& reason) { RaiseUnreadable(kKind, SourceName, reason); };
  const auto check = [&](int error) {
    if (error != 0) fail(Reason(error));
  };

  SpngContext ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) throw EOutOfMemory(kOutOfMemoryText);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // A fuzzer mutates bytes without mending checksums; checking them would end nearly every input
  // at its first chunk, before any of the decoding it is meant to reach.
  spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE);
#endif
  // No chunk can be longer than the file that holds it.
  check(spng_set_chunk_limits(ctx.get(), File.size(), kChunkCacheLimit));
  check(spng_set_png_buffer(ctx.get(), File.data(), File.size()));

  spng_ihdr ihdr{};
  check(spng_get_ihdr(ctx.get(), &ihdr));
  const std::int64_t width = ihdr.width, height = ihdr.height;
  if (const std::string problem = PictureSizeProblem(width, height); !problem.empty()) fail(problem);
  const Layout layout = LayoutOf(ihdr);
  const std::int64_t storedRowBytes = (width * layout.storedBitCount + 7) / 8;
  if (height * (1 + storedRowBytes) > kDeflateMaxRatio * static_cast<std::int64_t>(File.size()) + 258)
    fail("the file is too short to hold a picture of " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels");

  std::size_t decodedSize = 0;
  check(spng_decoded_image_size(ctx.get(), layout.decodeFormat, &decodedSize));
  std::vector<std::uint8_t> decoded(decodedSize);
  check(spng_decode_image(ctx.get(), decoded.data(), decoded.size(), layout.decodeFormat, 0));
  // The chunks after the pixels, up to IEND: a file cut off after its pixels is as broken as
  // any other cut-off file.
  check(spng_decode_chunks(ctx.get()));
  if (!ReachesIend(File)) fail(Reason(SPNG_EOF));
  const std::size_t decodedRow = decodedSize / static_cast<std::size_t>(height);

  spng_plte plte{};
  const bool indexed = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;
  if (indexed) {
    check(spng_get_plte(ctx.get(), &plte));
    // A pixel whose index has no palette entry has no colour to keep.
    int largest = 0;
    for (std::int64_t y = 0; y < height; ++y)
      largest = std::max(largest, LargestIndex(&decoded[y * decodedRow], width, ihdr.bit_depth));
    if (largest >= static_cast<int>(plte.n_entries))
      fail("pixel index " + std::to_string(largest) + " is outside the " +
           std::to_string(plte.n_entries) + "-entry palette");
  }

  TDibAssembly dib(static_cast<int>(width), static_cast<int>(height), layout.bitCount,
                   indexed ? static_cast<int>(plte.n_entries) : layout.colors);
  if (indexed) {
    for (std::uint32_t i = 0; i < plte.n_entries; ++i)
      dib.SetColor(static_cast<int>(i), plte.entries[i].red, plte.entries[i].green,
                   plte.entries[i].blue);
  } else if (layout.greyRamp) {
    for (int i = 0; i < layout.colors; ++i) {
      const auto grey = static_cast<std::uint8_t>(i * 255 / (layout.colors - 1));
      dib.SetColor(i, grey, grey, grey);
    }
  }
  spng_phys phys{};
  constexpr std::uint32_t kMaxPels = std::numeric_limits<std::int32_t>::max();
  if (spng_get_phys(ctx.get(), &phys) == 0 && phys.unit_specifier == 1 && phys.ppu_x <= kMaxPels &&
      phys.ppu_y <= kMaxPels)
    dib.SetPelsPerMeter(static_cast<std::int32_t>(phys.ppu_x), static_cast<std::int32_t>(phys.ppu_y));

  for (std::int64_t y = 0; y < height; ++y) {
    const std::uint8_t* in = &decoded[y * decodedRow];
    std::uint8_t* out = dib.Row(static_cast<int>(y));
    if (layout.bitCount == 24) {
      for (std::int64_t x = 0; x < width; ++x) {  // RGB in the file, BGR in a DIB
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    } else if (layout.storedBitCount == 16) {  // grey and alpha: the grey sample
      for (std::int64_t x = 0; x < width; ++x) out[x] = in[2 * x];
    } else if (ihdr.bit_depth == 2) {
      for (std::int64_t x = 0; x < width; ++x)
        dib.PutIndex(out, static_cast<int>(x), static_cast<std::uint8_t>(in[x / 4] >> (6 - 2 * (x % 4)) & 3));
    } else {
      // 1, 4 and 8 bits are packed alike in both; the bits past the last pixel are left 0.
      std::memcpy(out, in, static_cast<std::size_t>(storedRowBytes));
      if (const int spare = static_cast<int>(storedRowBytes * 8 - width * ihdr.bit_depth))
        out[storedRowBytes - 1] &= static_cast<std::uint8_t>(0xFF << spare);
    }
  }
  dib.LoadInto(Dib);
  return {TPictureKind::Png, layout.storedBitCount};
}

}  // namespace korvel
