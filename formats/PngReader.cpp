// PNG files into DIBs, decoded with libspng. The stages: header, sizes checked, pixels decoded,
// the rest of the file read to its end, colour table and rows laid out for the DIB library.
#include <spng.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "VxDIB/VxLibrary.h"
#include "formats/DibAssembly.h"
#include "formats/PictureCodecs.h"
#include "platform/Errors.h"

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
  if (depth == 8) return *std::max_element(row, row + width);
  int largest = 0;
  const int mask = (1 << depth) - 1;
  for (std::int64_t x = 0; x < width; ++x) {
    const std::int64_t bit = x * depth;
    const int index = row[bit / 8] >> (8 - depth - bit % 8) & mask;
    if (index > largest) largest = index;
  }
  return largest;
}

// One file's decoding, stage by stage.
class PngReader {
public:
  PngReader(std::span<const std::uint8_t> file, const std::string& sourceName)
      : file_(file), sourceName_(sourceName), ctx_(spng_ctx_new(0), spng_ctx_free) {
    if (!ctx_) throw EOutOfMemory(kOutOfMemoryText);
  }

  TPictureFormat Read(TVxDIB& dib) {
    ReadHeader();
    Decode();
    TDibAssembly assembly(static_cast<int>(width_), static_cast<int>(height_), layout_.bitCount,
                          Colors());
    FillColorTable(assembly);
    spng_phys phys{};
    constexpr std::uint32_t kMaxPels = std::numeric_limits<std::int32_t>::max();
    if (spng_get_phys(ctx_.get(), &phys) == 0 && phys.unit_specifier == 1 &&
        phys.ppu_x <= kMaxPels && phys.ppu_y <= kMaxPels)
      assembly.SetPelsPerMeter(static_cast<std::int32_t>(phys.ppu_x),
                               static_cast<std::int32_t>(phys.ppu_y));
    CopyRows(assembly);
    assembly.LoadInto(dib);
    return {TPictureKind::Png, layout_.storedBitCount};
  }

private:
  [[noreturn]] void Fail(const std::string& reason) const {
    RaiseUnreadable(kKind, sourceName_, reason);
  }
  void Check(int error) const {
    if (error != 0) Fail(Reason(error));
  }

  // The header, and the sizes it announces checked before anything is allocated for them.
  void ReadHeader() {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzer mutates bytes without mending checksums; checking them would end nearly every
    // input at its first chunk, before any of the decoding it is meant to reach.
    spng_set_crc_action(ctx_.get(), SPNG_CRC_USE, SPNG_CRC_USE);
#endif
    // No chunk can be longer than the file that holds it.
    Check(spng_set_chunk_limits(ctx_.get(), file_.size(), kChunkCacheLimit));
    Check(spng_set_png_buffer(ctx_.get(), file_.data(), file_.size()));
    Check(spng_get_ihdr(ctx_.get(), &ihdr_));
    width_ = ihdr_.width;
    height_ = ihdr_.height;
    if (const std::string problem = PictureSizeProblem(width_, height_); !problem.empty()) Fail(problem);
    CheckVxDIBPixelLimit(width_, height_, "ReadPng");
    layout_ = LayoutOf(ihdr_);
    storedRowBytes_ = (width_ * layout_.storedBitCount + 7) / 8;
    if (height_ * (1 + storedRowBytes_) >
        kDeflateMaxRatio * static_cast<std::int64_t>(file_.size()) + 258)
      Fail("the file is too short to hold a picture of " + std::to_string(width_) + " x " +
           std::to_string(height_) + " pixels");
  }

  // The pixels, the rest of the file up to IEND, and the palette with every index checked.
  void Decode() {
    std::size_t size = 0;
    Check(spng_decoded_image_size(ctx_.get(), layout_.decodeFormat, &size));
    decoded_.resize(size);
    Check(spng_decode_image(ctx_.get(), decoded_.data(), size, layout_.decodeFormat, 0));
    // A file cut off after its pixels is as broken as any other cut-off file.
    Check(spng_decode_chunks(ctx_.get()));
    if (!ReachesIend(file_)) Fail(Reason(SPNG_EOF));
    decodedRow_ = size / static_cast<std::size_t>(height_);
    if (ihdr_.color_type != SPNG_COLOR_TYPE_INDEXED) return;

    Check(spng_get_plte(ctx_.get(), &plte_));
    // A pixel whose index has no palette entry has no colour to keep. With every entry the bit
    // depth can address present, no index can lack one.
    if (plte_.n_entries >= (1u << ihdr_.bit_depth)) return;
    int largest = 0;
    for (std::int64_t y = 0; y < height_; ++y)
      largest = std::max(largest, LargestIndex(DecodedRow(y), width_, ihdr_.bit_depth));
    if (largest >= static_cast<int>(plte_.n_entries))
      Fail("pixel index " + std::to_string(largest) + " is outside the " +
           std::to_string(plte_.n_entries) + "-entry palette");
  }

  int Colors() const {
    return ihdr_.color_type == SPNG_COLOR_TYPE_INDEXED ? static_cast<int>(plte_.n_entries)
                                                        : layout_.colors;
  }

  void FillColorTable(TDibAssembly& assembly) const {
    if (ihdr_.color_type == SPNG_COLOR_TYPE_INDEXED) {
      for (std::uint32_t i = 0; i < plte_.n_entries; ++i)
        assembly.SetColor(static_cast<int>(i), plte_.entries[i].red, plte_.entries[i].green,
                          plte_.entries[i].blue);
    } else if (layout_.greyRamp) {
      for (int i = 0; i < layout_.colors; ++i) {
        const auto grey = static_cast<std::uint8_t>(i * 255 / (layout_.colors - 1));
        assembly.SetColor(i, grey, grey, grey);
      }
    }
  }

  void CopyRows(TDibAssembly& assembly) const {
    std::vector<std::uint8_t> unpacked(ihdr_.bit_depth == 2 ? width_ : 0);  // a byte a pixel
    for (std::int64_t y = 0; y < height_; ++y) {
      const std::uint8_t* in = DecodedRow(y);
      std::uint8_t* out = assembly.Row(static_cast<int>(y));
      if (layout_.bitCount == 24) {
        for (std::int64_t x = 0; x < width_; ++x) {  // RGB in the file, BGR in a DIB
          out[3 * x] = in[3 * x + 2];
          out[3 * x + 1] = in[3 * x + 1];
          out[3 * x + 2] = in[3 * x];
        }
      } else if (ihdr_.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) {
        for (std::int64_t x = 0; x < width_; ++x) out[x] = in[2 * x];  // the grey of each pair
      } else if (ihdr_.bit_depth == 2) {
        for (std::int64_t x = 0; x < width_; ++x) unpacked[x] = in[x / 4] >> (6 - 2 * (x % 4)) & 3;
        assembly.PutIndices(out, 0, unpacked);
      } else {
        // 1, 4 and 8 bits are packed alike in both; the bits past the last pixel are left 0.
        std::memcpy(out, in, static_cast<std::size_t>(storedRowBytes_));
        if (const int spare = static_cast<int>(storedRowBytes_ * 8 - width_ * ihdr_.bit_depth))
          out[storedRowBytes_ - 1] &= static_cast<std::uint8_t>(0xFF << spare);
      }
    }
  }

  const std::uint8_t* DecodedRow(std::int64_t y) const {
    return decoded_.data() + static_cast<std::size_t>(y) * decodedRow_;
  }

  std::span<const std::uint8_t> file_;
  const std::string& sourceName_;
  SpngContext ctx_;
  spng_ihdr ihdr_{};
  spng_plte plte_{};
  Layout layout_{};
  std::int64_t width_ = 0, height_ = 0, storedRowBytes_ = 0;
  std::vector<std::uint8_t> decoded_;
  std::size_t decodedRow_ = 0;
};

}  // namespace

TPictureFormat ReadPng(TVxDIB& Dib, std::span<const std::uint8_t> File,
                       const std::string& SourceName) {
  return PngReader(File, SourceName).Read(Dib);
}

}  // namespace korvel
