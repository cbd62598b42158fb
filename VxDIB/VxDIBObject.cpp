// TVxDIB: sharing, copy-on-write, assignment, size and bit count, streams, pixel access.
#include <cstring>

#include "Errors.h"
#include "Streams.h"
#include "VxDIB.h"

namespace korvel {

TVxDIB::TVxDIB() {
  InternalDIB = new TVxInternalDIB(UseFMODefault);
  UpdatePaletteModified();
}

TVxDIB::~TVxDIB() {
  if (InternalDIB) ReleaseInternalDIB();
}

std::unique_ptr<TGraphic> TVxDIB::NewInstance() const { return std::make_unique<TVxDIB>(); }

void TVxDIB::ReleaseInternalDIB() {
  VX_ASSERT(InternalDIB, "TVXDIB.ReleaseInternalDIB: InternalDIB should not be Nil");
  if (--InternalDIB->RefCount == 0) delete InternalDIB;
  InternalDIB = nullptr;
}

void TVxDIB::UpdatePaletteModified() {
  VX_ASSERT(InternalDIB->RefCount == 1, "TVxDIB.UpdatePaletteModified RefCount Must be 1");
  if (InternalDIB->PaletteChanged) {
    InternalDIB->PaletteChanged = false;
    SetPaletteModified(true);
  }
}

void TVxDIB::ReplaceInternalDIB(std::unique_ptr<TVxInternalDIB> New) {
  ReleaseInternalDIB();
  InternalDIB = New.release();
  UpdatePaletteModified();
  SetModified(true);
}

std::unique_ptr<TVxInternalDIB> TVxDIB::NewBlank(int Width, int Height, int BitCount,
                                                 int ClrUsed) const {
  auto fresh = std::make_unique<TVxInternalDIB>(GetUseFMO());
  fresh->FreeDIB();
  fresh->CreateDIB(Width, Height, BitCount, ClrUsed);
  return fresh;
}

void TVxDIB::UniqueDIB() {
  VX_ASSERT(InternalDIB, "TVxDIB.UniqueDIB: InternalDIB Should not be Nil");
  if (InternalDIB->RefCount == 1) return;
  const TVxInternalDIB& shared = *InternalDIB;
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
  ReleaseInternalDIB();
  InternalDIB = copy.release();
  UpdatePaletteModified();
}

void TVxDIB::Assign(TPersistent* Source) {
  VX_ASSERT(InternalDIB, "TVxDIB.Assign: InternalDIB Should not be Nil");
  if (!Source) {
    ReplaceInternalDIB(std::make_unique<TVxInternalDIB>(GetUseFMO()));
    return;
  }
  if (auto* other = dynamic_cast<TVxDIB*>(Source)) {
    if (other == this) return;
    TVxInternalDIB* shared = other->InternalDIB;
    ++shared->RefCount;  // before the release, so a picture both already share survives it
    ReleaseInternalDIB();
    InternalDIB = shared;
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

void TVxDIB::AssignTo(TPersistent* Dest) {
  VX_ASSERT(InternalDIB, "TVxDIB.AssignTo: InternalDIB Should not be Nil");
  if (auto* other = dynamic_cast<TVxDIB*>(Dest)) {
    other->Assign(this);
    return;
  }
  TVxGraphic::AssignTo(Dest);
}

void TVxDIB::SetWidth(int Value) {
  if (Value <= 0) throw EVxDIBInvalidDIBPara("TVxDIB.SetWidth: Invalid Width");
  VX_ASSERT(InternalDIB, "TVxDIB.SetWidth: InternalDIB Should not be Nil");
  if (Value == InternalDIB->Width) return;
  const BITMAPINFOHEADER& h = InternalDIB->DIBInfos.Header;
  ReplaceInternalDIB(
      NewBlank(Value, InternalDIB->Height, h.biBitCount, static_cast<int>(h.biClrUsed)));
}

void TVxDIB::SetHeight(int Value) {
  if (Value == 0) throw EVxDIBInvalidDIBPara("TVxDIB.SetWidth: Invalid Height");
  VX_ASSERT(InternalDIB, "TVxDIB.SetWidth: InternalDIB Should not be Nil");
  if (Value == InternalDIB->Height) return;
  const BITMAPINFOHEADER& h = InternalDIB->DIBInfos.Header;
  ReplaceInternalDIB(
      NewBlank(InternalDIB->Width, Value, h.biBitCount, static_cast<int>(h.biClrUsed)));
}

void TVxDIB::SetBitCount(int Value) {
  if (Value != 1 && Value != 4 && Value != 8 && Value != 24)
    throw EVxDIBInvalidDIBPara("TVxDIB.SetBitCount: Invalid BitCount");
  VX_ASSERT(InternalDIB, "TVxDIB.SetBitCount: InternalDIB Should not be Nil");
  if (Value == InternalDIB->DIBInfos.Header.biBitCount) return;
  ReplaceInternalDIB(
      NewBlank(InternalDIB->Width, InternalDIB->Height, Value, BitCountToColorCount(Value)));
}

// --- streams ---

void TVxDIB::LoadFromStream(TStream& Stream) {
  auto fresh = std::make_unique<TVxInternalDIB>(GetUseFMO());
  fresh->LoadFromStream(Stream);
  ReplaceInternalDIB(std::move(fresh));
}

void TVxDIB::SaveToStream(TStream& Stream) {
  VX_ASSERT(InternalDIB, "TVxDIB.SaveToStream: InternalDIB Should not be Nil");
  InternalDIB->SaveToStream(Stream);
}

// --- pixel and palette access ---

int TVxDIB::GetWidth() const {
  VX_ASSERT(InternalDIB, "TVxDIB.GetWidth: InternalDIB Should not be Nil");
  return InternalDIB->Width;
}

int TVxDIB::GetHeight() const {
  VX_ASSERT(InternalDIB, "TVxDIB.GetHeight: InternalDIB Should not be Nil");
  return InternalDIB->Height;
}

bool TVxDIB::GetEmpty() const {
  VX_ASSERT(InternalDIB, "TVxDIB.GetEmpty: InternalDIB Should not be Nil");
  return false;
}

int TVxDIB::GetBitCount() const {
  VX_ASSERT(InternalDIB, "TVxDIB.GetBitCount: InternalDIB Should not be Nil");
  return InternalDIB->DIBInfos.Header.biBitCount;
}

int TVxDIB::ColorCount() const {
  VX_ASSERT(InternalDIB, "TVxDIB.GetPalette: InternalDIB Should not be Nil");
  return static_cast<int>(InternalDIB->DIBInfos.Header.biClrUsed);
}

TColor TVxDIB::GetColors(int Index) const {
  VX_ASSERT(InternalDIB, "TVxDIB.GetColors: InternalDIB Should not be Nil");
  if (Index < 0 || Index > 255)
    throw EVxDIBPaletteIndexRange("TVxDIB.GetColors: Palette Index is Out of Range");
  return ColorValue(InternalDIB->DIBInfos.ColorTable[Index]);
}

bool TVxDIB::GetUseFMO() const {
  VX_ASSERT(InternalDIB, "TVxDIB.GetUseFMO: InternalDIB Should not be Nil");
  return InternalDIB->UseFMO;
}

namespace {

// The row of an uncompressed DIB after the compression and position checks; message names
// the operation ("TVxDIB.GetPixels" or "TVxDIB.SetPixels").
std::uint8_t* CheckedRow(const TDIBInfos& infos, int X, int Y, const char* op) {
  const BITMAPINFOHEADER& h = infos.Header;
  if (h.biCompression != BI_RGB) throw EVxDIBBadDIBType(std::string(op) + ": Bad DIB Type");
  if (X < 0 || X >= h.biWidth || Y < 0 || Y >= AbsHeight(h))
    throw EVxDIBPixelPositionRange(std::string(op) + ": Pixel Position is Out of Range");
  return RowPointer(infos, Y);
}

}  // namespace

std::int32_t TVxDIB::GetPixels(int X, int Y) const {
  const TDIBInfos& infos = InternalDIB->DIBInfos;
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
  if (InternalDIB->RefCount != 1) UniqueDIB();
  const TDIBInfos& infos = InternalDIB->DIBInfos;
  std::uint8_t* row = CheckedRow(infos, X, Y, "TVxDIB.SetPixels");
  switch (infos.Header.biBitCount) {
    case 8:
      if (Value < 0 || Value > 255) RaiseRangeError();
      row[X] = static_cast<std::uint8_t>(Value);
      return;
    case 24: {
      if (Value < 0) RaiseRangeError();
      std::uint8_t* p = row + 3 * X;
      p[2] = static_cast<std::uint8_t>(Value);
      p[1] = static_cast<std::uint8_t>(Value >> 8);
      p[0] = static_cast<std::uint8_t>(Value >> 16);
      return;
    }
    case 4: {
      std::uint8_t& b = row[X / 2];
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
