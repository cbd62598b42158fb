// GIF files into DIBs, decoded with giflib's record-by-record interface, so that every size is
// checked before the pixels it announces are allocated. The first picture of the file is the
// card; later pictures of an animation are read past, unpacked, to the file's end.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "VxDIB/VxLibrary.h"
#include "formats/DibAssembly.h"
#include "formats/PictureCodecs.h"

namespace korvel {

namespace {

constexpr const char* kKind = "GIF";

struct MemoryInput {
  std::span<const std::uint8_t> file;
  std::size_t position = 0;
};

// giflib's read callback: copies what is left up to count; a short count is giflib's end of data.
int ReadMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t left = input->file.size() - input->position;
  const std::size_t n = count > 0 ? std::min(static_cast<std::size_t>(count), left) : 0;
  std::memcpy(out, input->file.data() + input->position, n);
  input->position += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

std::string Reason(int error) {
  switch (error) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_EOF_TOO_SOON: return "the file ends early";
    default: {
      const char* text = GifErrorString(error);
      return text ? text : "error " + std::to_string(error);
    }
  }
}

// Interlaced pictures store every 8th row from row 0, then every 8th from row 4, every 4th from
// row 2, and every 2nd from row 1.
constexpr int kPassStart[] = {0, 4, 2, 1};
constexpr int kPassStep[] = {8, 8, 4, 2};

class GifReader {
public:
  GifReader(std::span<const std::uint8_t> file, const std::string& sourceName)
      : input_{file}, sourceName_(sourceName) {}

  TPictureFormat Read(TVxDIB& dib) {
    int error = 0;
    gif_.reset(DGifOpen(&input_, ReadMemory, &error));  // signature, screen, global colour table
    if (!gif_) Fail(Reason(error));
    const int screenWidth = gif_->SWidth, screenHeight = gif_->SHeight;
    if (const std::string problem = PictureSizeProblem(screenWidth, screenHeight); !problem.empty())
      Fail(problem);
    CheckVxDIBPixelLimit(screenWidth, screenHeight, "ReadGif");

    if (!NextImage()) Fail("the file holds no picture");
    const GifImageDesc frame = gif_->Image;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
        frame.Left > screenWidth - frame.Width || frame.Top > screenHeight - frame.Height)
      Fail("the first picture (" + std::to_string(frame.Width) + " x " +
           std::to_string(frame.Height) + " at " + std::to_string(frame.Left) + ", " +
           std::to_string(frame.Top) + ") is not inside the " + std::to_string(screenWidth) +
           " x " + std::to_string(screenHeight) + " screen");
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif_->SColorMap;
    if (!map) Fail("the first picture has no colour table");
    // Copied now: reading past later pictures replaces the current picture's table.
    const int colors = map->ColorCount, tableBits = map->BitsPerPixel;
    const std::vector<GifColorType> table(map->Colors, map->Colors + colors);

    std::vector<GifPixelType> pixels(static_cast<std::size_t>(frame.Width) * frame.Height);
    const auto line = [&](int row) { return &pixels[static_cast<std::size_t>(row) * frame.Width]; };
    if (frame.Interlace) {
      for (int pass = 0; pass < 4; ++pass)
        for (int row = kPassStart[pass]; row < frame.Height; row += kPassStep[pass])
          Check(DGifGetLine(gif_.get(), line(row), frame.Width));
    } else {
      for (int row = 0; row < frame.Height; ++row) Check(DGifGetLine(gif_.get(), line(row), frame.Width));
    }
    const int largest = *std::max_element(pixels.begin(), pixels.end());
    if (largest >= colors)
      Fail("pixel index " + std::to_string(largest) + " is outside the " + std::to_string(colors) +
           "-entry colour table");
    SkipToTrailer();

    const int bitCount = colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
    TDibAssembly assembly(screenWidth, screenHeight, bitCount, colors);
    for (int i = 0; i < colors; ++i) assembly.SetColor(i, table[i].Red, table[i].Green, table[i].Blue);
    // Where the first picture does not cover the screen, the screen's background shows.
    const bool covered = frame.Width == screenWidth && frame.Height == screenHeight;
    const int background = gif_->SBackGroundColor < colors ? gif_->SBackGroundColor : 0;
    const std::vector<std::uint8_t> backgroundRow(covered || background == 0 ? 0 : screenWidth,
                                                  static_cast<std::uint8_t>(background));
    for (int y = 0; y < screenHeight; ++y) {
      std::uint8_t* out = assembly.Row(y);
      if (!backgroundRow.empty()) assembly.PutIndices(out, 0, backgroundRow);
      if (y >= frame.Top && y < frame.Top + frame.Height)
        assembly.PutIndices(out, frame.Left, {line(y - frame.Top), static_cast<std::size_t>(frame.Width)});
    }
    assembly.LoadInto(dib);
    return {TPictureKind::Gif, tableBits};
  }

private:
  [[noreturn]] void Fail(const std::string& reason) const {
    RaiseUnreadable(kKind, sourceName_, reason);
  }
  void Check(int result) const {
    if (result == GIF_ERROR) Fail(Reason(gif_->Error));
  }

  // Reads records up to the next picture's descriptor (true) or the trailer (false); extensions
  // (comments, graphic controls, application data) are read past.
  bool NextImage() {
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      Check(DGifGetRecordType(gif_.get(), &type));
      if (type == TERMINATE_RECORD_TYPE) return false;
      if (type == IMAGE_DESC_RECORD_TYPE) {
        // The header only: giflib's DGifGetImageDesc would also keep a record of every picture.
        Check(DGifGetImageHeader(gif_.get()));
        return true;
      }
      int code = 0;
      GifByteType* block = nullptr;
      Check(DGifGetExtension(gif_.get(), &code, &block));
      while (block) Check(DGifGetExtensionNext(gif_.get(), &block));
    }
  }

  // Reads the rest of the file, pictures as their packed data, to the trailer: a file cut off
  // anywhere is refused, like any other cut-off file.
  void SkipToTrailer() {
    while (NextImage()) {
      int codeSize = 0;
      GifByteType* block = nullptr;
      Check(DGifGetCode(gif_.get(), &codeSize, &block));
      while (block) Check(DGifGetCodeNext(gif_.get(), &block));
    }
  }

  MemoryInput input_;
  const std::string& sourceName_;
  GifHandle gif_;
};

}  // namespace

TPictureFormat ReadGif(TVxDIB& Dib, std::span<const std::uint8_t> File,
                       const std::string& SourceName) {
  return GifReader(File, SourceName).Read(Dib);
}

}  // namespace korvel
