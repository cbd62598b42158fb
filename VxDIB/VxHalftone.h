// The fixed palettes of the halftone conversions. Drawing in halftone mode builds its shared
// palettes from exactly these tables, so a halftoned picture and the palette it is shown with
// always agree.
#pragma once

#include <array>
#include <cstdint>

namespace korvel {

// Intensity levels per component. The colour halftone quantises each component to one of them.
inline constexpr std::array<std::uint8_t, 6> kHalftoneRedLevels{0, 51, 102, 153, 204, 255};
inline constexpr std::array<std::uint8_t, 7> kHalftoneGreenLevels{0, 43, 85, 128, 171, 214, 255};
inline constexpr std::array<std::uint8_t, 5> kHalftoneBlueLevels{0, 64, 128, 192, 255};

// Palette index of the level triple (r, g, b): blue varies fastest, then green, then red.
inline constexpr int HalftoneIndex(int r, int g, int b) { return 35 * r + 5 * g + b; }

// Entries made from the levels (0..209) and the whole palette with its five extra colours.
inline constexpr int kHalftoneLevelColors = 6 * 7 * 5;
inline constexpr int kHalftoneColors = kHalftoneLevelColors + 5;
static_assert(HalftoneIndex(5, 6, 4) == kHalftoneLevelColors - 1);
static_assert(kHalftoneColors == 215);

struct THalftoneColor {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend constexpr bool operator==(const THalftoneColor&, const THalftoneColor&) = default;
};

namespace detail {
constexpr std::array<THalftoneColor, kHalftoneColors> MakeHalftonePalette() {
  std::array<THalftoneColor, kHalftoneColors> palette{};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 7; ++g)
      for (int b = 0; b < 5; ++b)
        palette[HalftoneIndex(r, g, b)] = {kHalftoneRedLevels[r], kHalftoneGreenLevels[g],
                                           kHalftoneBlueLevels[b]};
  // Colours the level grid lacks; the diffusion never produces them, drawing offers them.
  palette[210] = {128, 0, 0};
  palette[211] = {128, 128, 0};
  palette[212] = {128, 0, 128};
  palette[213] = {192, 192, 192};
  palette[214] = {128, 128, 128};
  return palette;
}
}  // namespace detail

// The colour halftone palette, in palette order (entry i is palette index i).
inline constexpr std::array<THalftoneColor, kHalftoneColors> kHalftonePalette =
    detail::MakeHalftonePalette();
static_assert(kHalftonePalette[HalftoneIndex(1, 1, 1)] == THalftoneColor{51, 43, 64});

// The palette of every black-and-white result: index 0 black, index 1 white.
inline constexpr std::array<THalftoneColor, 2> kBlackWhitePalette{THalftoneColor{0, 0, 0},
                                                                  THalftoneColor{255, 255, 255}};

}  // namespace korvel
