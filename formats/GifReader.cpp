// GIF files into DIBs, decoded with giflib's record-by-record interface, so that every size is
// checked before the pixels it announces are allocated, and the first picture's lines go straight
// into the DIB. The first picture of the file is the card; later pictures of an animation are
// read past, unpacked, to the file's end.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "VxDIB/VxLibrary.h"
#include "formats/DibAssembly.h"
#include "formats/PictureCodecs.h"
#include "platform/Streams.h"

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

// The same over a stream, for the header alone. An exception must not pass through the
// library's frames: a failed read reads as the end of the data.
int ReadStream(GifFileType* gif, GifByteType* out, int count) {
  try {
    return count > 0 ? static_cast<int>(static_cast<TStream*>(gif->UserData)->Read(
                           out, static_cast<std::size_t>(count)))
                     : 0;
  } catch (...) {
    return 0;
  }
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

// The squared distance between two colours, to find the entry nearest to one.
int Distance(const GifColorType& a, const GifColorType& b) {
  const int red = a.Red - b.Red, green = a.Green - b.Green, blue = a.Blue - b.Blue;
  return red * red + green * green + blue * blue;
}

class GifReader {
public:
  explicit GifReader(const std::string& sourceName) : sourceName_(sourceName) {}

  // The signature, the screen and the global colour table, read through read from user, and the
  // screen's size checked before anything is allocated for it.
  TPictureSize ReadScreen(void* user, InputFunc read) {
    int error = 0;
    gif_.reset(DGifOpen(user, read, &error));
    if (!gif_) Fail(Reason(error));
    const int screenWidth = gif_->SWidth, screenHeight = gif_->SHeight;
    if (const std::string problem = PictureSizeProblem(screenWidth, screenHeight); !problem.empty())
      Fail(problem);
    CheckVxDIBPixelLimit(screenWidth, screenHeight, "ReadGif");
    return {screenWidth, screenHeight};
  }

  TPictureFormat Read(TVxDIB& dib, std::span<const std::uint8_t> file) {
    MemoryInput input{file};
    const auto [screenWidth, screenHeight] = ReadScreen(&input, ReadMemory);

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
    const int fileColors = map->ColorCount, tableBits = map->BitsPerPixel;
    std::vector<GifColorType> table(map->Colors, map->Colors + fileColors);
    // Where the first picture does not cover the screen, the screen's background shows.
    const bool covered = frame.Width == screenWidth && frame.Height == screenHeight;
    const int background = covered ? 0 : BackgroundIndex(table, frame.ColorMap != nullptr);

    const int colors = static_cast<int>(table.size());
    const int bitCount = colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
    TDibAssembly assembly(dib, screenWidth, screenHeight, bitCount, colors);
    if (background != 0) {
      const std::vector<std::uint8_t> backgroundRow(screenWidth, static_cast<std::uint8_t>(background));
      for (int y = 0; y < screenHeight; ++y) assembly.PutIndices(assembly.Row(y), 0, backgroundRow);
    }
    // Each line of the first picture goes into its row of the DIB once it is known to index
    // the file's table; the largest index is told after every line has been read.
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    int largest = 0;
    const auto readLine = [&](int row) {
      Check(DGifGetLine(gif_.get(), line.data(), frame.Width));
      const int lineLargest = *std::max_element(line.begin(), line.end());
      largest = std::max(largest, lineLargest);
      if (lineLargest < fileColors) assembly.PutIndices(assembly.Row(frame.Top + row), frame.Left, line);
    };
    if (frame.Interlace) {
      for (int pass = 0; pass < 4; ++pass)
        for (int row = kPassStart[pass]; row < frame.Height; row += kPassStep[pass]) readLine(row);
    } else {
      for (int row = 0; row < frame.Height; ++row) readLine(row);
    }
    if (largest >= fileColors)
      Fail("pixel index " + std::to_string(largest) + " is outside the " +
           std::to_string(fileColors) + "-entry colour table");
    SkipToTrailer();

    for (int i = 0; i < colors; ++i) assembly.SetColor(i, table[i].Red, table[i].Green, table[i].Blue);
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

  // The entry of table that shows the screen's background. Its index belongs to the global
  // table: with no table of its own, the first picture uses that one, and an index past it
  // shows entry 0. A first picture with its own table gets the background's colour from the
  // global table: the first entry of its own of that colour, else the colour added at the end
  // of the table when it has room, else its nearest entry. With no global table to take it
  // from, entry 0 shows.
  int BackgroundIndex(std::vector<GifColorType>& table, bool ownTable) const {
    const int index = gif_->SBackGroundColor;
    if (!ownTable) return index < static_cast<int>(table.size()) ? index : 0;
    const ColorMapObject* global = gif_->SColorMap;
    if (!global || index >= global->ColorCount) return 0;
    const GifColorType colour = global->Colors[index];
    int nearest = 0;
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
      if (Distance(table[i], colour) == 0) return i;
      if (Distance(table[i], colour) < Distance(table[nearest], colour)) nearest = i;
    }
    if (table.size() >= static_cast<std::size_t>(kMaxColors)) return nearest;
    table.push_back(colour);
    return static_cast<int>(table.size()) - 1;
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

  const std::string& sourceName_;
  GifHandle gif_;
};

}  // namespace

TPictureFormat ReadGif(TVxDIB& Dib, std::span<const std::uint8_t> File,
                       const std::string& SourceName) {
  return GifReader(SourceName).Read(Dib, File);
}

TPictureSize GifHeaderSize(TStream& Stream, const std::string& SourceName) {
  return GifReader(SourceName).ReadScreen(&Stream, ReadStream);
}

}  // namespace korvel
