#include "formats/DibAssembly.h"

#include <cstring>

#include "platform/Errors.h"
#include "platform/Streams.h"

namespace korvel {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

void PutLe(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

TDibAssembly::TDibAssembly(int Width, int Height, int BitCount, int Colors)
    : FHeight(Height), FBitCount(BitCount), FColors(Colors),
      FStride(RowStride(Width, BitCount)) {
  VX_ASSERT(Width > 0 && Height > 0 && Colors >= 0 && Colors <= kMaxColors,
            "TDibAssembly: invalid picture size");
  const std::size_t offBits = kFileHeaderSize + kInfoHeaderSize + 4 * static_cast<std::size_t>(Colors);
  FFile.assign(offBits + static_cast<std::size_t>(FStride * Height), 0);
  PutLe(FFile, 0, 0x4D42, 2);  // "BM"
  PutLe(FFile, 2, static_cast<std::uint32_t>(FFile.size()), 4);
  PutLe(FFile, 10, static_cast<std::uint32_t>(offBits), 4);
  // The header as the library makes its own pictures: bottom-up, uncompressed, biSizeImage 0,
  // biClrUsed the table's length.
  const std::size_t h = kFileHeaderSize;
  PutLe(FFile, h + 0, kInfoHeaderSize, 4);
  PutLe(FFile, h + 4, static_cast<std::uint32_t>(Width), 4);
  PutLe(FFile, h + 8, static_cast<std::uint32_t>(Height), 4);
  PutLe(FFile, h + 12, 1, 2);
  PutLe(FFile, h + 14, static_cast<std::uint32_t>(BitCount), 2);
  PutLe(FFile, h + 32, static_cast<std::uint32_t>(Colors), 4);
}

void TDibAssembly::SetColor(int Index, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
  VX_ASSERT(Index >= 0 && Index < FColors, "TDibAssembly: colour index out of the table");
  std::uint8_t* quad = FFile.data() + kFileHeaderSize + kInfoHeaderSize + 4 * Index;
  quad[0] = Blue;
  quad[1] = Green;
  quad[2] = Red;
}

void TDibAssembly::SetPelsPerMeter(std::int32_t X, std::int32_t Y) {
  PutLe(FFile, kFileHeaderSize + 24, static_cast<std::uint32_t>(X), 4);
  PutLe(FFile, kFileHeaderSize + 28, static_cast<std::uint32_t>(Y), 4);
}

std::uint8_t* TDibAssembly::Row(int Y) {
  VX_ASSERT(Y >= 0 && Y < FHeight, "TDibAssembly: row out of the picture");
  const std::size_t pixels = FFile.size() - static_cast<std::size_t>(FStride * FHeight);
  return FFile.data() + pixels + static_cast<std::size_t>(FStride * (FHeight - 1 - Y));
}

void TDibAssembly::PutIndices(std::uint8_t* Row, int X, std::span<const std::uint8_t> Indices) const {
  const int count = static_cast<int>(Indices.size());
  switch (FBitCount) {
    case 8:
      std::memcpy(Row + X, Indices.data(), Indices.size());
      return;
    case 4:
      for (int i = 0; i < count; ++i) {
        const int x = X + i;
        std::uint8_t& b = Row[x / 2];
        b = static_cast<std::uint8_t>(x % 2 == 0 ? (b & 0x0F) | Indices[i] << 4 : (b & 0xF0) | Indices[i]);
      }
      return;
    case 1:
      for (int i = 0; i < count; ++i) {
        const int x = X + i, shift = 7 - x % 8;
        std::uint8_t& b = Row[x / 8];
        b = static_cast<std::uint8_t>((b & ~(1 << shift)) | Indices[i] << shift);
      }
      return;
    default: VX_ASSERT(false, "TDibAssembly: PutIndices needs an indexed picture");
  }
}

void TDibAssembly::LoadInto(TVxDIB& Dib) {
  TMemoryStream file(std::move(FFile));
  Dib.LoadFromStream(file);
}

}  // namespace korvel
