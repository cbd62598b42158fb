// 16- and 32-bit pixels described by three channel masks, and their conversion to 24-bit rows.
// BMP files and clipboard blocks of these depths are both stored as 24-bit pictures.
#pragma once

#include <cstdint>

#include "VxDIB/VxDIBTypes.h"

namespace korvel {

// Masks (red, green, blue) of 16- and 32-bit pictures without bit fields: 5-5-5 and 8-8-8.
inline constexpr std::uint32_t kDefaultMasks16[3] = {0x7C00, 0x03E0, 0x001F};
inline constexpr std::uint32_t kDefaultMasks32[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// The three masks (red, green, blue) that a bit-field picture carries right after its header,
// where they were read into the first three colour-table slots.
void MasksFromColorTable(const TDIBInfos& infos, std::uint32_t masks[3]);

// After the rows of a 16- or 32-bit picture became 24-bit rows: the colour entries that followed
// the masks of a bit-field picture move to the start of the table, and the header describes the
// stored 24-bit picture (biClrUsed stays as read).
void FinishTrueColorInfos(TDIBInfos& infos);

class BitFieldRows {
public:
  // BitCount 16 or 32; every mask non-zero (callers refuse zero masks first).
  BitFieldRows(int BitCount, std::int64_t Width, const std::uint32_t Masks[3]);

  // Bytes of one source row: 2 x width rounded up to 4, or 4 x width.
  std::int64_t SourceStride() const { return sourceStride_; }
  // Bytes of one 24-bit result row.
  std::int64_t ResultStride() const { return resultStride_; }

  // Converts one row of SourceStride() bytes into ResultStride() bytes. Each component becomes
  // (pixel and mask) brought into 128..255 by the mask's shift, times 255 div the shifted mask;
  // the row's pad bytes are 0.
  void ConvertRow(const std::uint8_t* Source, std::uint8_t* Result) const;

private:
  int bytesPerPixel_;
  std::int64_t width_;
  std::int64_t sourceStride_;
  std::int64_t resultStride_;
  std::uint32_t masks_[3];
  int shift_[3];
  std::uint32_t max_[3];
};

}  // namespace korvel
