#include "CardComposer.h"

#include "CardSize.h"
#include "IndexScan.h"
#include "TagStamp.h"

namespace korvel {

std::string IndexPairText(std::uint8_t High, std::uint8_t Low) {
  return "ih:" + std::to_string(High) + " il:" + std::to_string(Low);
}

std::string PixelFormatText(TVxPixelFormat Format) {
  switch (Format) {
    case vxPf1Bit: return "非圧縮1bpp";
    case vxPf4Bit: return "非圧縮4bpp";
    case vxPf4BitRLE: return "RLE圧縮4bpp";
    case vxPf8Bit: return "非圧縮8bpp";
    case vxPf8BitRLE: return "RLE圧縮8bpp";
    case vxPf24Bit: return "非圧縮24bpp";
    default: return "";
  }
}

bool TCardComposer::IsCardSize(const TVxDIB& DIB) {
  return DIB.GetHeight() == kCardHeight && DIB.GetWidth() == kCardWidth;
}

TAcceptResult TCardComposer::AcceptImage(const TAcceptHooks& Hooks) {
  TAcceptResult result;
  if (!IsCardSize(FOriginalDIB)) {
    result.Message = kNotCardSizeText;
    return result;
  }
  if (Hooks.ShowAsLoaded) Hooks.ShowAsLoaded();
  result.LoadedFormat = ShowImageFormat();
  result.AnyColorAvailable = FOriginalDIB.GetBitCount() == 4;
  if (Hooks.ShowColorModes) Hooks.ShowColorModes(result.AnyColorAvailable);
  FResultDIB.Assign(&FOriginalDIB);
  FindUsedIndices();
  FindPaletteIndices();
  PublishIndices();
  result.Accepted = true;
  return result;
}

TVxPixelFormat TCardComposer::ShowImageFormat() {
  const TVxPixelFormat loaded = FOriginalDIB.GetPixelFormat();
  if (loaded == vxPf24Bit) FOriginalDIB.SetPixelFormat(vxPf8Bit);
  return loaded;
}

void TCardComposer::FindUsedIndices() { ScanUsedIndices(FResultDIB, FUsedIndexHigh, FUsedIndexLow); }

void TCardComposer::FindPaletteIndices() {
  ScanPaletteIndices(FOriginalDIB, FPaletteIndexHigh, FPaletteIndexLow);
}

std::string TCardComposer::PublishIndices() {
  FPickedIndexHigh = FUsedIndexHigh;
  FPickedIndexLow = FUsedIndexLow;
  return IndexPairText(FUsedIndexHigh, FUsedIndexLow);
}

std::array<TColor, 6> TCardComposer::SwatchColors() const {
  return {FResultDIB.GetColors(FUsedIndexHigh),    FResultDIB.GetColors(FUsedIndexLow),
          FResultDIB.GetColors(FPaletteIndexHigh), FResultDIB.GetColors(FPaletteIndexLow),
          FResultDIB.GetColors(FPickedIndexHigh),  FResultDIB.GetColors(FPickedIndexLow)};
}

TIndexPair TCardComposer::PairOf(TColorMode Mode) const {
  switch (Mode) {
    case TColorMode::Palette: return {FPaletteIndexHigh, FPaletteIndexLow};
    case TColorMode::Picked: return {FPickedIndexHigh, FPickedIndexLow};
    case TColorMode::Used: break;
  }
  return {FUsedIndexHigh, FUsedIndexLow};
}

TIndexPair TCardComposer::Draw(TTagKind Kind, TColorMode Mode, std::int32_t Price) {
  FResultDIB.Assign(&FOriginalDIB);
  const TIndexPair pair = PairOf(Mode);
  if (Kind == TTagKind::Price) {
    DrawTagMask(pair.High, pair.Low);
    DrawPriceDigits(pair.High, pair.Low, Price);
  } else {
    DrawSoldOutMask(pair.High, pair.Low);
  }
  return pair;
}

void TCardComposer::DrawTagMask(std::uint8_t High, std::uint8_t Low) {
  StampMask(FResultDIB, *ReadImage(FTagImagePath), High, Low);
}

void TCardComposer::DrawSoldOutMask(std::uint8_t High, std::uint8_t Low) {
  StampMask(FResultDIB, *ReadImage(FSOImagePath), High, Low);
}

void TCardComposer::DrawPriceDigits(std::uint8_t High, std::uint8_t Low, std::int32_t Price) {
  StampPriceDigits(FResultDIB, *ReadImage(FFontImagePath), High, Low, Price);
}

}  // namespace korvel
