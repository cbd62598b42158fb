#include "compose/CardComposer.h"

#include <algorithm>

#include "compose/CardSize.h"
#include "compose/TagStamp.h"
#include "platform/WholeFile.h"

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

std::string PictureFormatText(const TPictureFormat& Format, const TVxDIB& Loaded) {
  if (Format.Kind == TPictureKind::Bmp) return PixelFormatText(Loaded.GetPixelFormat());
  return std::string(Format.Kind == TPictureKind::Png ? "PNG " : "GIF ") +
         std::to_string(Format.StoredBitCount) + "bpp";
}

namespace {

bool IsRunLengthEncoded(TVxPixelFormat Format) {
  return Format == vxPf4BitRLE || Format == vxPf8BitRLE;
}

// The format a card is worked on in: compressed pixels cannot be read or stamped one by one,
// and a 24-bit picture is reduced to a palette so that stamps can be painted as indices.
TVxPixelFormat WorkingFormat(TVxPixelFormat Loaded) {
  switch (Loaded) {
    case vxPf4BitRLE: return vxPf4Bit;
    case vxPf8BitRLE:
    case vxPf24Bit: return vxPf8Bit;
    default: return Loaded;
  }
}

}  // namespace

bool TCardComposer::IsCardSize(const TVxDIB& DIB) {
  return DIB.GetHeight() == kCardHeight && DIB.GetWidth() == kCardWidth;
}

TAcceptResult TCardComposer::AcceptImage(TVxDIB& Loaded, const std::string& SourceName,
                                         const TAcceptHooks& Hooks, const TPictureFormat& Format) {
  TAcceptResult result;
  if (!IsCardSize(Loaded)) {
    result.Message = kNotCardSizeText;
    return result;
  }
  if (Hooks.ShowAsLoaded) Hooks.ShowAsLoaded(Loaded);

  // The card is prepared on a copy of its own, so that a failure leaves the earlier card whole.
  TVxDIB card;
  card.Assign(&Loaded);
  result.LoadedFormat = card.GetPixelFormat();
  result.FormatText = PictureFormatText(Format, card);
  const TVxPixelFormat working = WorkingFormat(result.LoadedFormat);
  if (working != result.LoadedFormat) card.SetPixelFormat(working);
  const TIndexPair used = ScanUsedIndices(card);
  const TIndexPair palette = ScanPaletteIndices(card);

  // Nothing below can fail.
  FOriginalDIB.Assign(&card);
  FResultDIB.Assign(&card);
  FSourceName = SourceName;
  FResultTag.reset();
  FCardFormat = result.LoadedFormat == vxPf24Bit ? vxPf8Bit : result.LoadedFormat;
  FHasCard = true;
  FUsedIndexHigh = used.High;
  FUsedIndexLow = used.Low;
  FPaletteIndexHigh = palette.High;
  FPaletteIndexLow = palette.Low;
  FPickedIndexHigh = used.High;
  FPickedIndexLow = used.Low;
  result.AnyColorAvailable = card.GetBitCount() == 4;
  result.Accepted = true;
  return result;
}

TAcceptResult TCardComposer::LoadImage(const std::string& FileName, const TAcceptHooks& Hooks) {
  TVxDIB loaded;
  const TPictureFormat format = LoadPicture(loaded, FileName);
  return AcceptImage(loaded, FileName, Hooks, format);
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

bool TCardComposer::PickIndex(bool High, int Index) {
  if (Index < 0 || Index >= CardColorCount()) return false;
  (High ? FPickedIndexHigh : FPickedIndexLow) = static_cast<std::uint8_t>(Index);
  return true;
}

TIndexPair TCardComposer::Draw(TTagKind Kind, TColorMode Mode, std::int32_t Price) {
  TTagImages afresh(FReadImage);
  return Draw(Kind, Mode, Price, afresh);
}

TIndexPair TCardComposer::Draw(TTagKind Kind, TColorMode Mode, std::int32_t Price,
                               TTagImages& Images) {
  const TIndexPair pair = PairOf(Mode);
  const int colors = CardColorCount();
  for (const int index : {pair.High, pair.Low})
    if (index >= colors)
      throw Exception("palette index " + std::to_string(index) + " is not in the card's " +
                      std::to_string(colors) + "-colour palette");

  // Every file is read before anything is stamped, the tag first as the stamps go.
  const TPixelReader& mask = Images.Get(Kind == TTagKind::Price ? FTagImagePath : FSOImagePath);
  const TPixelReader* font = Kind == TTagKind::Price ? &Images.Get(FFontImagePath) : nullptr;

  TVxDIB stamped;
  stamped.Assign(&FOriginalDIB);
  StampMask(stamped, mask, pair.High, pair.Low);
  if (font) StampPriceDigits(stamped, *font, pair.High, pair.Low, Price);
  FResultDIB.Assign(&stamped);
  FResultTag = TStampedTag{Kind, Kind == TTagKind::Price ? std::clamp(Price, 0, kMaxPrice) : 0};
  return pair;
}

const TVxDIB& TCardComposer::Undo() {
  FResultDIB.Assign(&FOriginalDIB);
  FResultTag.reset();
  return FResultDIB;
}

void TCardComposer::SaveResult(const std::string& FileName) {
  const std::vector<std::uint8_t> bytes = ResultFileBytes(FileName);
  WriteFileWhole(FileName, [&bytes](TStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
}

std::vector<std::uint8_t> TCardComposer::ResultFileBytes(const std::string& FileName) {
  // A BMP file keeps the card's own format; PictureFileBytes writes it as it stands.
  TVxDIB picture;
  if (IsPngFileName(FileName))
    picture.Assign(&FResultDIB);
  else
    ResultForBmp(picture);
  return PictureFileBytes(picture, FileName);
}

void TCardComposer::ResultForBmp(TVxDIB& Bmp) {
  Bmp.Assign(&FResultDIB);
  if (!IsRunLengthEncoded(FCardFormat)) return;
  try {
    Bmp.SetPixelFormat(FCardFormat);
  } catch (const EVxDIBCompressionFailed&) {
    // The stamped picture is longer encoded than plain; it is written plain, whole, with the
    // card's bit count and palette, rather than not at all.
  }
}

}  // namespace korvel
