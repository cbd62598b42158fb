// Cards, masks and fonts built in memory for the composition tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "VxDIB/VxDIB.h"
#include "compose/PixelReader.h"
#include "platform/SystemPaths.h"

namespace korvel::test {

// A blank picture with the given palette (the other entries black) whose pixel (x, y) gets
// pixel(x, y).
inline void MakePicture(TVxDIB& dib, int bitCount, const std::vector<TColor>& palette,
                        const std::function<std::int32_t(int, int)>& pixel, int width = 74,
                        int height = 94) {
  dib.SetBitCount(bitCount);
  dib.SetWidth(width);
  dib.SetHeight(height);
  dib.UniqueDIB();
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const TColor c = palette[i];
    dib.EditStorage().DIBInfos.ColorTable[i] = {static_cast<std::uint8_t>(c >> 16),
                                                 static_cast<std::uint8_t>(c >> 8),
                                                 static_cast<std::uint8_t>(c), 0};
  }
  dib.EditStorage().UpdatePalette();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) dib.SetPixels(x, y, pixel(x, y));
}

// A mask or font held as colour values, row by row.
class TArrayReader : public TPixelReader {
public:
  TArrayReader(int width, int height, const std::function<TColor(int, int)>& color)
      : width_(width), height_(height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels_.push_back(color(x, y));
  }
  int GetWidth() const override { return width_; }
  int GetHeight() const override { return height_; }
  TColor GetPixelColor(int x, int y) const override {
    if (x < 0 || x >= width_ || y < 0 || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
  }

private:
  int width_;
  int height_;
  std::vector<TColor> pixels_;
};

// A folder of its own below the temporary directory, removed with the object.
class TempFolder {
public:
  explicit TempFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              ("korvel-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // The path of name in the folder, as the library takes paths: UTF-8 on every system.
  std::string File(const std::string& name) const { return Utf8FromPath(path_ / PathFromUtf8(name)); }
  const std::filesystem::path& Path() const { return path_; }

private:
  std::filesystem::path path_;
};

// Colours the composition fixtures are drawn in (TColor: 0x00BBGGRR).
inline constexpr TColor kGrey = 0x808080;
inline constexpr TColor kBlack = 0x000000;
inline constexpr TColor kWhite = 0xFFFFFF;
inline constexpr TColor kRed = 0x0000FF;
inline constexpr TColor kGreen = 0x00FF00;

// A font whose every pixel tells its digit and position apart: in digit k's cell, pixel (s, r)
// is red, green or black by (s + 2r + k) mod 3.
inline TColor PatternFont(int x, int y) {
  const int k = x / 11, s = x % 11;
  switch ((s + 2 * y + k) % 3) {
    case 0: return kRed;
    case 1: return kGreen;
    default: return kBlack;
  }
}

}  // namespace korvel::test
