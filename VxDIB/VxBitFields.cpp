/*
 * Converts pixels described by three channel masks into 24-bit rows. MaskShift finds the shift
 * that brings a mask's top bit to bit 7. BitFieldRows keeps each mask, its shift and its shifted
 * maximum, so ConvertRow only masks, shifts and scales. FinishTrueColorInfos must follow
 * conversion, since it rewrites the header as 24-bit.
 */
#include "VxDIB/VxBitFields.h"

#include <cstring>

#include "VxDIB/VxDIBTypes.h"
#include "VxDIB/VxStorage.h"
#include "platform/Errors.h"

namespace korvel {

// The colour table keeps 256 entries behind the three masks, and one slot to spare.
static_assert(kColorTableEntries == kMaxColors + 4);

// Example: 0x7C00 shifts right 7 to 248, giving 7; 0x1F shifts left 3 to 248, giving -3.
int MaskShift(std::uint32_t Mask) {
  int s = 0;
  std::uint32_t v = Mask;
  while (v >= 256) {
    v >>= 1;
    ++s;
  }
  while (v < 128) {
    v <<= 1;
    --s;
  }
  return s;
}

void MasksFromColorTable(const TDIBInfos& infos, std::uint32_t masks[3]) {
  for (int c = 0; c < 3; ++c) {
    const RGBQUAD& q = infos.ColorTable[c];
    masks[c] = q.rgbBlue | q.rgbGreen << 8 | q.rgbRed << 16 |
               static_cast<std::uint32_t>(q.rgbReserved) << 24;
  }
}

void FinishTrueColorInfos(TDIBInfos& infos) {
  BITMAPINFOHEADER& h = infos.Header;
  if (h.biCompression == BI_BITFIELDS) {
    // Slots 3 onward move down to 0, and the now-unused tail slots are zeroed.
    std::memmove(&infos.ColorTable[0], &infos.ColorTable[3], kMaxColors * sizeof(RGBQUAD));
    std::memset(&infos.ColorTable[kMaxColors], 0, 4 * sizeof(RGBQUAD));
  }
  h.biCompression = BI_RGB;
  h.biBitCount = 24;
  h.biSizeImage = 0;
}

BitFieldRows::BitFieldRows(int BitCount, std::int64_t Width, const std::uint32_t Masks[3])
    : bytesPerPixel_(BitCount / 8),
      width_(Width),
      sourceStride_(BitCount == 16 ? (Width * 2 + 3) / 4 * 4 : Width * 4),
      resultStride_(RowStride(Width, 24)) {
  VX_ASSERT(BitCount == 16 || BitCount == 32, "BitFieldRows: Invalid BitCount");
  for (int c = 0; c < 3; ++c) {
    VX_ASSERT(Masks[c] != 0, "BitFieldRows: Mask Must not be 0");
    masks_[c] = Masks[c];
    shift_[c] = MaskShift(Masks[c]);
    max_[c] = shift_[c] >= 0 ? Masks[c] >> shift_[c] : Masks[c] << -shift_[c];
  }
}

void BitFieldRows::ConvertRow(const std::uint8_t* Source, std::uint8_t* Result) const {
  // This runs before the loop because the last 4 bytes can hold pixel bytes, which the loop then
  // overwrites.
  std::memset(Result + resultStride_ - 4, 0, 4);  // the row's pad bytes
  const std::uint8_t* src = Source;
  std::uint8_t* dst = Result;
  for (std::int64_t x = 0; x < width_; ++x, src += bytesPerPixel_, dst += 3) {
    const std::uint32_t v = bytesPerPixel_ == 2
                                ? static_cast<std::uint32_t>(src[0] | src[1] << 8)
                                : src[0] | src[1] << 8 | src[2] << 16 |
                                      static_cast<std::uint32_t>(src[3]) << 24;
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t bits = v & masks_[c];
      const std::uint32_t level = shift_[c] >= 0 ? bits >> shift_[c] : bits << -shift_[c];
      // A full component (level equal to max) gives 255. Red (c=0) lands at byte 2, so the bytes
      // come out blue, green, red.
      dst[2 - c] = static_cast<std::uint8_t>(level * 255 / max_[c]);
    }
  }
}

}  // namespace korvel
