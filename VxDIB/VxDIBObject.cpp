// TVxDIB: sharing, copy-on-write, assignment, size and bit count, streams, pixel access.
#include <cstring>

#include "VxDIB/VxDIB.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace korvel {

// A new DIB gets its own storage using the default memory choice. UpdatePaletteModified asserts a
// reference count of 1, which a fresh storage always has.
TVxDIB::TVxDIB() : FStorage(std::make_unique<TVxInternalDIB>(UseFMODefault)) {
  UpdatePaletteModified();
}

TVxDIB::~TVxDIB() = default;

std::unique_ptr<TGraphic> TVxDIB::NewInstance() const { return std::make_unique<TVxDIB>(); }

const TVxInternalDIB& TVxDIB::Storage() const {
  VX_ASSERT(FStorage, "TVxDIB.Storage: InternalDIB Should not be Nil");
  return *FStorage;
}

// Every path that writes goes through here, so a storage shared with another TVxDIB after Assign
// is copied before it changes. Readers use Storage() and keep sharing it.
TVxInternalDIB& TVxDIB::EditStorage() {
  UniqueDIB();
  return *FStorage;
}

void TVxDIB::ReleaseInternalDIB() {
  VX_ASSERT(FStorage, "TVXDIB.ReleaseInternalDIB: InternalDIB should not be Nil");
  FStorage.Reset();
}

// Clears the storage's flag before setting the object's palette-modified state, so one palette
// change in a storage is reported once. It must own the storage alone, because the flag lives
// there.
void TVxDIB::UpdatePaletteModified() {
  VX_ASSERT(FStorage->RefCount() == 1, "TVxDIB.UpdatePaletteModified RefCount Must be 1");
  if (FStorage->PaletteChanged) {
    FStorage->PaletteChanged = false;
    SetPaletteModified(true);
  }
}

// Size, bit-count, load and reset changes all replace the picture here. Only this object's handle
// moves, so objects still sharing the old storage keep their picture. SetModified announces the
// change.
void TVxDIB::ReplaceInternalDIB(std::unique_ptr<TVxInternalDIB> New) {
  FStorage = TVxStorageHandle(std::move(New));
  UpdatePaletteModified();
  SetModified(true);
}

// The blank storage takes this object's memory choice (file mapping or heap), so a resize or
// bit-count change keeps it.
std::unique_ptr<TVxInternalDIB> TVxDIB::NewBlank(int Width, int Height, int BitCount,
                                                 int ClrUsed) const {
  auto fresh = std::make_unique<TVxInternalDIB>(GetUseFMO());
  fresh->FreeDIB();
  fresh->CreateDIB(Width, Height, BitCount, ClrUsed);
  return fresh;
}

// Copy-on-write: copies only when another object holds the same storage.
void TVxDIB::UniqueDIB() {
  VX_ASSERT(FStorage, "TVxDIB.UniqueDIB: InternalDIB Should not be Nil");
  if (FStorage->RefCount() == 1) return;
  CopyInternalDIB();
}

// infos starts as the shared record, whose Bits still point at the shared pixels. CommitTo hands
// it the newly filled memory of the same kind. The header and colour table travel by value inside
// TDIBInfos.
void TVxDIB::CopyInternalDIB() {
  const TVxInternalDIB& shared = *FStorage;
  auto copy = std::make_unique<TVxInternalDIB>(GetUseFMO());
  copy->FreeDIB();
  copy->Width = shared.Width;
  copy->Height = shared.Height;
  copy->UseFMO = shared.UseFMO;
  TDIBInfos infos = shared.DIBInfos;
  PixelMemory pixels(infos.BitsSize, copy->UseFMO);
  std::memcpy(pixels.Bits(), shared.DIBInfos.Bits, static_cast<std::size_t>(infos.BitsSize));
  pixels.CommitTo(infos);
  copy->DIBInfos = infos;
  FStorage = TVxStorageHandle(std::move(copy));
  UpdatePaletteModified();
}

// A null source resets to a fresh empty storage. Another TVxDIB shares its storage without copying
// pixels, along with its display settings. Assigning an object to itself returns early, with no
// change announced.
void TVxDIB::Assign(TPersistent* Source) {
  VX_ASSERT(FStorage, "TVxDIB.Assign: InternalDIB Should not be Nil");
  if (!Source) {
    ReplaceInternalDIB(std::make_unique<TVxInternalDIB>(GetUseFMO()));
    return;
  }
  if (auto* other = dynamic_cast<TVxDIB*>(Source)) {
    if (other == this) return;
    FStorage = other->FStorage;
    MonoColor = other->MonoColor;
    ReductionMode = other->ReductionMode;
    HalftoneMode = other->HalftoneMode;
    SetPaletteModified(true);
    SetModified(true);
    return;
  }
  // Framework bitmaps are not part of this system; the clipboard and everything else go on to
  // the graphic base class.
  TVxGraphic::Assign(Source);
}

// Assignment to another TVxDIB runs through its Assign, so the sharing rules live in one place.
void TVxDIB::AssignTo(TPersistent* Dest) {
  VX_ASSERT(FStorage, "TVxDIB.AssignTo: InternalDIB Should not be Nil");
  if (auto* other = dynamic_cast<TVxDIB*>(Dest)) {
    other->Assign(this);
    return;
  }
  TVxGraphic::AssignTo(Dest);
}

// Any change of width discards the pixels: the result is a blank picture with the same bit count
// and colour count. For example, a 100x50 8-bit picture with 256 colours becomes a blank 200x50
// 8-bit picture with 256 colours after SetWidth(200).
void TVxDIB::SetWidth(int Value) {
  if (Value <= 0) throw EVxDIBInvalidDIBPara("TVxDIB.SetWidth: Invalid Width");
  VX_ASSERT(FStorage, "TVxDIB.SetWidth: InternalDIB Should not be Nil");
  if (Value == FStorage->Width) return;
  const BITMAPINFOHEADER& h = FStorage->DIBInfos.Header;
  ReplaceInternalDIB(
      NewBlank(Value, FStorage->Height, h.biBitCount, static_cast<int>(h.biClrUsed)));
}

// Only 0 is refused here; a negative value passes on to the new blank picture.
void TVxDIB::SetHeight(int Value) {
  if (Value == 0) throw EVxDIBInvalidDIBPara("TVxDIB.SetWidth: Invalid Height");
  VX_ASSERT(FStorage, "TVxDIB.SetWidth: InternalDIB Should not be Nil");
  if (Value == FStorage->Height) return;
  const BITMAPINFOHEADER& h = FStorage->DIBInfos.Header;
  ReplaceInternalDIB(
      NewBlank(FStorage->Width, Value, h.biBitCount, static_cast<int>(h.biClrUsed)));
}

// The new blank picture has the colour count BitCountToColorCount gives for Value; old pixels and
// colours are dropped.
void TVxDIB::SetBitCount(int Value) {
  if (Value != 1 && Value != 4 && Value != 8 && Value != 24)
    throw EVxDIBInvalidDIBPara("TVxDIB.SetBitCount: Invalid BitCount");
  VX_ASSERT(FStorage, "TVxDIB.SetBitCount: InternalDIB Should not be Nil");
  if (Value == FStorage->DIBInfos.Header.biBitCount) return;
  ReplaceInternalDIB(
      NewBlank(FStorage->Width, FStorage->Height, Value, BitCountToColorCount(Value)));
}

// --- streams ---

void TVxDIB::LoadFromStream(TStream& Stream) {
  // The load fills a fresh storage first, so a load that throws leaves the current picture
  // untouched.
  auto fresh = std::make_unique<TVxInternalDIB>(GetUseFMO());
  fresh->LoadFromStream(Stream);
  ReplaceInternalDIB(std::move(fresh));
}

TPictureSize TVxDIB::LoadTopLeftFromStream(TStream& Stream, int Width, int Height) {
  auto fresh = std::make_unique<TVxInternalDIB>(GetUseFMO());
  const TPictureSize size = fresh->LoadTopLeftFromStream(Stream, Width, Height);
  ReplaceInternalDIB(std::move(fresh));
  return size;
}

void TVxDIB::SaveToStream(TStream& Stream) {
  VX_ASSERT(FStorage, "TVxDIB.SaveToStream: InternalDIB Should not be Nil");
  FStorage->SaveToStream(Stream);
}

// --- pixel and palette access ---

int TVxDIB::GetWidth() const {
  VX_ASSERT(FStorage, "TVxDIB.GetWidth: InternalDIB Should not be Nil");
  return FStorage->Width;
}

int TVxDIB::GetHeight() const {
  VX_ASSERT(FStorage, "TVxDIB.GetHeight: InternalDIB Should not be Nil");
  return FStorage->Height;
}

bool TVxDIB::GetEmpty() const {
  VX_ASSERT(FStorage, "TVxDIB.GetEmpty: InternalDIB Should not be Nil");
  return false;
}

int TVxDIB::GetBitCount() const {
  VX_ASSERT(FStorage, "TVxDIB.GetBitCount: InternalDIB Should not be Nil");
  return FStorage->DIBInfos.Header.biBitCount;
}

int TVxDIB::ColorCount() const {
  VX_ASSERT(FStorage, "TVxDIB.GetPalette: InternalDIB Should not be Nil");
  return static_cast<int>(FStorage->DIBInfos.Header.biClrUsed);
}

// The index is checked against the 256 table slots, not against biClrUsed, so a slot past the
// colour count returns whatever it holds.
TColor TVxDIB::GetColors(int Index) const {
  VX_ASSERT(FStorage, "TVxDIB.GetColors: InternalDIB Should not be Nil");
  if (Index < 0 || Index > 255)
    throw EVxDIBPaletteIndexRange("TVxDIB.GetColors: Palette Index is Out of Range");
  return ColorValue(FStorage->DIBInfos.ColorTable[Index]);
}

bool TVxDIB::GetUseFMO() const {
  VX_ASSERT(FStorage, "TVxDIB.GetUseFMO: InternalDIB Should not be Nil");
  return FStorage->UseFMO;
}

namespace {

// The row of an uncompressed DIB after the compression and position checks; message names
// the operation ("TVxDIB.GetPixels" or "TVxDIB.SetPixels").
std::uint8_t* CheckedRow(const TDIBInfos& infos, int X, int Y, const char* op) {
  // Y counts from the top; RowPointer maps it to the stored row. For a bottom-up picture of height
  // 10, Y=0 is stored row 9.
  const BITMAPINFOHEADER& h = infos.Header;
  if (h.biCompression != BI_RGB) throw EVxDIBBadDIBType(std::string(op) + ": Bad DIB Type");
  if (X < 0 || X >= h.biWidth || Y < 0 || Y >= AbsHeight(h))
    throw EVxDIBPixelPositionRange(std::string(op) + ": Pixel Position is Out of Range");
  return RowPointer(infos, Y);
}

}  // namespace

// Returns a palette index for 1-, 4- and 8-bit pictures, and a TColor for 24-bit ones. At 4 bits
// the high nibble is the left pixel, so X=3 reads the low nibble of row[1]. At 1 bit, X=10 reads
// row[1] & 0x20.
std::int32_t TVxDIB::GetPixels(int X, int Y) const {
  const TDIBInfos& infos = FStorage->DIBInfos;
  const std::uint8_t* row = CheckedRow(infos, X, Y, "TVxDIB.GetPixels");
  switch (infos.Header.biBitCount) {
    case 8: return row[X];
    case 24: {
      const std::uint8_t* p = row + 3 * X;
      return static_cast<std::int32_t>(ColorValue(p[2], p[1], p[0]));
    }
    case 4: return X % 2 == 0 ? row[X / 2] >> 4 : row[X / 2] & 0x0F;
    case 1: return (row[X / 8] & (0x80 >> (X % 8))) ? 1 : 0;
    default:
      throw EVxDIBInvalidDIB("TVxDIB.GetPixels: GetPixel supports only Uncompressed DIB");
  }
}

void TVxDIB::SetPixels(int X, int Y, std::int32_t Value) {
  // Unsharing first keeps the write out of every other object that held this storage.
  if (FStorage->RefCount() != 1) UniqueDIB();
  const TDIBInfos& infos = FStorage->DIBInfos;
  std::uint8_t* row = CheckedRow(infos, X, Y, "TVxDIB.SetPixels");
  switch (infos.Header.biBitCount) {
    case 8:
      if (Value < 0 || Value > 255) RaiseRangeError();
      row[X] = static_cast<std::uint8_t>(Value);
      return;
    case 24: {
      // Value is a TColor with red in the low byte, stored as blue, green, red; its top byte is
      // dropped.
      if (Value < 0) RaiseRangeError();
      std::uint8_t* p = row + 3 * X;
      p[2] = static_cast<std::uint8_t>(Value);
      p[1] = static_cast<std::uint8_t>(Value >> 8);
      p[0] = static_cast<std::uint8_t>(Value >> 16);
      return;
    }
    case 4: {
      std::uint8_t& b = row[X / 2];
      // Value is masked to its low nibble and placed high for even X. For 1 bit, any non-zero
      // Value sets the pixel.
      b = X % 2 == 0 ? static_cast<std::uint8_t>((b & 0x0F) | ((Value << 4) & 0xF0))
                     : static_cast<std::uint8_t>((b & 0xF0) | (Value & 0x0F));
      return;
    }
    case 1: {
      const int m = 0x80 >> (X % 8);
      std::uint8_t& b = row[X / 8];
      b = static_cast<std::uint8_t>(Value != 0 ? b | m : b & ~m);
      return;
    }
    default:
      throw EVxDIBInvalidDIB("TVxDIB.SetPixels: GetPixel supports only Uncompressed 8 or 24 bit DIB");
  }
}

}  // namespace korvel
