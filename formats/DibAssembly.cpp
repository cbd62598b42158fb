/*
 * A private TVxDIB's storage is allocated by the constructor and filled through SetColor,
 * SetPelsPerMeter, Row and PutIndices. LoadInto then rebuilds the palette and hands that storage
 * to the caller's DIB, so it must come after all the filling. The constructor and Row check their
 * arguments with VX_ASSERT, and PutIndices trusts its caller for the bounds of X and of each
 * index.
 */
#include "formats/DibAssembly.h"

#include <cstring>

#include "platform/Errors.h"

namespace korvel {

TDibAssembly::TDibAssembly(const TVxDIB& Like, int Width, int Height, int BitCount, int Colors)
    : FHeight(Height), FBitCount(BitCount), FColors(Colors) {
  VX_ASSERT(Width > 0 && Height > 0 && Colors >= 0 && Colors <= kMaxColors,
            "TDibAssembly: invalid picture size");
  TVxInternalDIB& storage = FDib.EditStorage();
  storage.FreeDIB();
  // UseFMO is taken from Like so the new pixel memory is of the caller's kind.
  storage.UseFMO = Like.GetUseFMO();
  storage.CreateDIB(Width, Height, BitCount, Colors);
}

void TDibAssembly::SetColor(int Index, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
  VX_ASSERT(Index >= 0 && Index < FColors, "TDibAssembly: colour index out of the table");
  RGBQUAD& quad = FDib.EditStorage().DIBInfos.ColorTable[Index];
  quad.rgbBlue = Blue;
  quad.rgbGreen = Green;
  quad.rgbRed = Red;
}

void TDibAssembly::SetPelsPerMeter(std::int32_t X, std::int32_t Y) {
  // Both zero keep the library's default; one zero gets kDefaultPelsPerMeter, e.g. (2835, 0) sets
  // X to 2835 and Y to the default.
  if (X == 0 && Y == 0) return;
  BITMAPINFOHEADER& header = FDib.EditStorage().DIBInfos.Header;
  header.biXPelsPerMeter = X == 0 ? kDefaultPelsPerMeter : X;
  header.biYPelsPerMeter = Y == 0 ? kDefaultPelsPerMeter : Y;
}

std::uint8_t* TDibAssembly::Row(int Y) {
  VX_ASSERT(Y >= 0 && Y < FHeight, "TDibAssembly: row out of the picture");
  return RowPointer(FDib.EditStorage().DIBInfos, Y);
}

void TDibAssembly::PutIndices(std::uint8_t* Row, int X, std::span<const std::uint8_t> Indices) const {
  const int count = static_cast<int>(Indices.size());
  switch (FBitCount) {
    case 8:
      // One index already fills one byte, so the row takes them as they are.
      std::memcpy(Row + X, Indices.data(), Indices.size());
      return;
    case 4:
      for (int i = 0; i < count; ++i) {
        const int x = X + i;
        // Even x goes into the high nibble and odd x into the low one, keeping the other nibble: x
        // = 5 writes the low nibble of byte 2.
        std::uint8_t& b = Row[x / 2];
        b = static_cast<std::uint8_t>(x % 2 == 0 ? (b & 0x0F) | Indices[i] << 4 : (b & 0xF0) | Indices[i]);
      }
      return;
    case 1:
      for (int i = 0; i < count; ++i) {
        // The leftmost pixel is bit 7: x = 10 lands in byte 1 at shift 5, and the other seven bits
        // are kept.
        const int x = X + i, shift = 7 - x % 8;
        std::uint8_t& b = Row[x / 8];
        b = static_cast<std::uint8_t>((b & ~(1 << shift)) | Indices[i] << shift);
      }
      return;
    // 24-bit pictures have no indices; they are written through Row.
    default: VX_ASSERT(false, "TDibAssembly: PutIndices needs an indexed picture");
  }
}

void TDibAssembly::LoadInto(TVxDIB& Dib) {
  // The colour table was filled in place: the picture's palette is made afresh from it, as for
  // any picture just read.
  FDib.EditStorage().UpdatePalette();
  FDib.UpdatePaletteModified();
  // Copied onto the new picture so Dib ends the Assign with the conversion settings it had.
  FDib.ReductionMode = Dib.ReductionMode;
  FDib.MonoColor = Dib.MonoColor;
  FDib.HalftoneMode = Dib.HalftoneMode;
  Dib.Assign(&FDib);  // shares the storage, which this object then lets go of
}

}  // namespace korvel
