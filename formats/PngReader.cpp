// PNG files into DIBs, decoded with libspng. The stages: header, sizes checked, pixels decoded
// row by row into the DIB, the rest of the file read to its end, the indices and colour table.
#include <spng.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "VxDIB/VxLibrary.h"
#include "formats/DibAssembly.h"
#include "formats/PictureCodecs.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace korvel {

namespace {

constexpr const char* kKind = "PNG";

// Deflate turns one 2-bit pair of length and distance codes into at most 258 bytes, so no
// compressed byte stands for more than 1032 bytes. A file shorter than its rows need at that
// rate is cut off or lying about its size, and is refused before its pixels are allocated.
constexpr std::int64_t kDeflateMaxRatio = 1032;

// Ancillary chunks (text, colour profiles) are stored by the decoder even though no DIB keeps
// them; compressed ones must not inflate to more than this, or than the file's own size.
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

// The sample of pixel x in a row of depth-bit samples (1, 2, 4 or 8), packed as a PNG stores them.
int SampleAt(const std::uint8_t* row, std::int64_t x, int depth) {
  if (depth == 8) return row[x];
  const std::int64_t bit = x * depth;
  return row[bit / 8] >> (8 - depth - bit % 8) & ((1 << depth) - 1);
}

// The columns an interlaced file's passes fill: pass p holds the pixels kPassFirstColumn[p],
// then every kPassColumnStep[p]-th one.
constexpr int kPassFirstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};

// One file's decoding, stage by stage. The header stage alone also serves PngHeaderSize.
class PngReader {
public:
  explicit PngReader(const std::string& sourceName)
      : sourceName_(sourceName), ctx_(spng_ctx_new(0), spng_ctx_free) {
    if (!ctx_) throw EOutOfMemory(kOutOfMemoryText);
  }

  // The header of the file in memory, or of the file read through read (FileSize bytes long),
  // and the sizes it announces checked before anything is allocated for them.
  void ReadHeader(std::span<const std::uint8_t> file) {
    Check(spng_set_png_buffer(ctx_.get(), file.data(), file.size()));
    CheckHeader(static_cast<std::int64_t>(file.size()));
  }
  void ReadHeader(spng_rw_fn* read, void* user, std::int64_t fileSize) {
    Check(spng_set_png_stream(ctx_.get(), read, user));
    CheckHeader(fileSize);
  }
  TPictureSize Size() const {
    return {static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)};
  }

  // Decodes the file whose header was read, row by row straight into the DIB's pixel memory,
  // then reads the rest of it up to IEND and checks the indices against the palette.
  TPictureFormat Read(TVxDIB& dib, std::span<const std::uint8_t> file) {
    std::size_t size = 0;
    Check(spng_decoded_image_size(ctx_.get(), layout_.decodeFormat, &size));
    Check(spng_decode_image(ctx_.get(), nullptr, 0, layout_.decodeFormat, SPNG_DECODE_PROGRESSIVE));
    if (ihdr_.color_type == SPNG_COLOR_TYPE_INDEXED) Check(spng_get_plte(ctx_.get(), &plte_));

    TDibAssembly assembly(dib, static_cast<int>(width_), static_cast<int>(height_),
                          layout_.bitCount, Colors());
    const int largest = DecodeRows(assembly, size / static_cast<std::size_t>(height_));
    // A file cut off after its pixels is as broken as any other cut-off file.
    Check(spng_decode_chunks(ctx_.get()));
    if (!ReachesIend(file)) Fail(Reason(SPNG_EOF));
    // A pixel whose index has no palette entry has no colour to keep.
    if (largest >= Colors())
      Fail("pixel index " + std::to_string(largest) + " is outside the " +
           std::to_string(plte_.n_entries) + "-entry palette");

    FillColorTable(assembly);
    spng_phys phys{};
    constexpr std::uint32_t kMaxPels = std::numeric_limits<std::int32_t>::max();
    if (spng_get_phys(ctx_.get(), &phys) == 0 && phys.unit_specifier == 1 &&
        phys.ppu_x <= kMaxPels && phys.ppu_y <= kMaxPels)
      assembly.SetPelsPerMeter(static_cast<std::int32_t>(phys.ppu_x),
                               static_cast<std::int32_t>(phys.ppu_y));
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

  void CheckHeader(std::int64_t fileSize) {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzer mutates bytes without mending checksums; checking them would end nearly every
    // input at its first chunk, before any of the decoding it is meant to reach.
    spng_set_crc_action(ctx_.get(), SPNG_CRC_USE, SPNG_CRC_USE);
#endif
    // No chunk can be longer than the file that holds it. The decoder takes no chunk longer than
    // the cache, so a file past the cache's size lets the cache grow to its own size.
    const auto chunkLimit = static_cast<std::size_t>(fileSize);
    Check(spng_set_chunk_limits(ctx_.get(), chunkLimit, std::max(chunkLimit, kChunkCacheLimit)));
    Check(spng_get_ihdr(ctx_.get(), &ihdr_));
    width_ = ihdr_.width;
    height_ = ihdr_.height;
    if (const std::string problem = PictureSizeProblem(width_, height_); !problem.empty()) Fail(problem);
    CheckVxDIBPixelLimit(width_, height_, "ReadPng");
    layout_ = LayoutOf(ihdr_);
    storedRowBytes_ = (width_ * layout_.storedBitCount + 7) / 8;
    if (height_ * (1 + storedRowBytes_) > kDeflateMaxRatio * fileSize + 258)
      Fail("the file is too short to hold a picture of " + std::to_string(width_) + " x " +
           std::to_string(height_) + " pixels");
  }

  // Every row as the decoder hands it out (an interlaced file's rows once per pass, each time
  // with that pass's pixels in place), its pixels put into the DIB's row. Returns the largest
  // index of an indexed file whose palette is shorter than its bit depth can address, else -1.
  int DecodeRows(TDibAssembly& assembly, std::size_t rowBytes) {
    const bool checkIndices = ihdr_.color_type == SPNG_COLOR_TYPE_INDEXED &&
                              plte_.n_entries < (1u << ihdr_.bit_depth);
    const bool interlaced = ihdr_.interlace_method != SPNG_INTERLACE_NONE;
    std::vector<std::uint8_t> row(rowBytes);
    int largest = -1;
    int error = 0;
    do {
      spng_row_info info{};
      Check(spng_get_row_info(ctx_.get(), &info));
      // A pass's pixels of fewer than 8 bits are or-ed into the row they are handed.
      if (interlaced) std::fill(row.begin(), row.end(), 0);
      error = spng_decode_row(ctx_.get(), row.data(), row.size());
      if (error != 0 && error != SPNG_EOI) Fail(Reason(error));
      // Row numbers come from the decoder, which keeps them below the height it was given.
      const int pass = interlaced ? info.pass : 6;
      PutRow(row.data(), assembly.Row(static_cast<int>(info.row_num)), assembly,
             kPassFirstColumn[pass], kPassColumnStep[pass]);
      if (checkIndices)
        for (std::int64_t x = kPassFirstColumn[pass]; x < width_; x += kPassColumnStep[pass])
          largest = std::max(largest, SampleAt(row.data(), x, ihdr_.bit_depth));
    } while (error == 0);
    return largest;
  }

  // Puts the pixels first, first + step, ... of a decoded row into the DIB's row out.
  void PutRow(const std::uint8_t* in, std::uint8_t* out, const TDibAssembly& assembly,
              std::int64_t first, std::int64_t step) const {
    if (layout_.bitCount == 24) {
      for (std::int64_t x = first; x < width_; x += step) {  // RGB in the file, BGR in a DIB
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    } else if (ihdr_.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) {
      for (std::int64_t x = first; x < width_; x += step) out[x] = in[2 * x];  // the grey of each pair
    } else if (step == 1 && ihdr_.bit_depth != 2) {
      // 1, 4 and 8 bits are packed alike in both; the bits past the last pixel are left 0.
      std::memcpy(out, in, static_cast<std::size_t>(storedRowBytes_));
      if (const int spare = static_cast<int>(storedRowBytes_ * 8 - width_ * ihdr_.bit_depth))
        out[storedRowBytes_ - 1] &= static_cast<std::uint8_t>(0xFF << spare);
    } else {
      // 2-bit indices go into 4-bit pixels unchanged; a pass's pixels go one by one.
      for (std::int64_t x = first; x < width_; x += step) {
        const auto index = static_cast<std::uint8_t>(SampleAt(in, x, ihdr_.bit_depth));
        assembly.PutIndices(out, static_cast<int>(x), {&index, 1});
      }
    }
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

  const std::string& sourceName_;
  SpngContext ctx_;
  spng_ihdr ihdr_{};
  spng_plte plte_{};
  Layout layout_{};
  std::int64_t width_ = 0, height_ = 0, storedRowBytes_ = 0;
};

// libspng's read callback over a stream: exactly length bytes, or the end of the file.
// An exception must not pass through the library's frames: a failed read is its I/O error.
int ReadStream(spng_ctx*, void* user, void* out, std::size_t length) {
  try {
    return static_cast<TStream*>(user)->Read(out, length) == length ? 0 : SPNG_IO_EOF;
  } catch (...) {
    return SPNG_IO_ERROR;
  }
}

}  // namespace

TPictureFormat ReadPng(TVxDIB& Dib, std::span<const std::uint8_t> File,
                       const std::string& SourceName) {
  PngReader reader(SourceName);
  reader.ReadHeader(File);
  return reader.Read(Dib, File);
}

TPictureSize PngHeaderSize(TStream& Stream, const std::string& SourceName) {
  PngReader reader(SourceName);
  reader.ReadHeader(ReadStream, &Stream, Stream.Remaining());
  return reader.Size();
}

}  // namespace korvel
