// TCardComposer: the card the main window works on and everything it does to it, without the
// window. The window loads a picture and hands it to AcceptImage, and shows what the results
// say; Draw stamps FResultDIB; Undo takes the stamps back; SaveResult writes the
// stamped card in the card's own format. Its state changes only through these steps, so that what
// it holds always belongs together: the three pairs are those of the accepted card, no pair
// holds an index outside the card's colour table, and FResultDIB is FOriginalDIB as accepted (or
// after Undo) or as the last Draw stamped it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <utility>

#include "VxDIB/VxDIB.h"
#include "compose/IndexScan.h"
#include "compose/PixelReader.h"
#include "compose/TagImages.h"
#include "formats/Picture.h"

namespace korvel {

// Information-line text for a picture that is not 74 x 94.
inline constexpr const char* kNotCardSizeText = "画像がカードサイズではありません";

// The colour-mode radio buttons: used colours, palette colours, picked colours.
enum class TColorMode : std::uint8_t { Used, Palette, Picked };
// The tag-kind radio buttons: a price tag or a sold-out tag.
enum class TTagKind : std::uint8_t { Price, SoldOut };

// The window's own step inside AcceptImage.
struct TAcceptHooks {
  // After the size check, before the card is prepared: show the picture as loaded, its source
  // and the text of its format as loaded, in that order (a header of no known format fails on
  // the last step, with the picture and its source already on screen).
  std::function<void(TVxDIB& Loaded)> ShowAsLoaded;
};

struct TAcceptResult {
  bool Accepted = false;
  // Refused: the information-line text.
  std::string Message;
  // Accepted: the pixel format as loaded, before a 24-bit picture is reduced or a run-length
  // encoded one decoded.
  TVxPixelFormat LoadedFormat = vxPf8Bit;
  // Accepted: the format display's text for the picture as loaded (PictureFormatText).
  std::string FormatText;
  // Accepted: the picture has 4 bits per pixel, so the any-colour mode is available.
  bool AnyColorAvailable = false;
};

// A tag as Draw stamped it: its kind and, for a price tag, the price shown (clamped to
// 0..kMaxPrice as the digits are); 0 for a sold-out tag.
struct TStampedTag {
  TTagKind Kind = TTagKind::Price;
  std::int32_t Price = 0;
};

// "ih:15 il:0", the status-bar text of a pair.
std::string IndexPairText(std::uint8_t High, std::uint8_t Low);
// The format display's text for a pixel format ("非圧縮8bpp", ...); empty for a request-only
// format.
std::string PixelFormatText(TVxPixelFormat Format);
// The format display's text for a picture as loaded: a BMP file's pixel format as above (a
// header of no known format raises the library's error), otherwise the file's kind and the bits
// per pixel it stores ("PNG 8bpp", "PNG 24bpp", "GIF 4bpp").
std::string PictureFormatText(const TPictureFormat& Format, const TVxDIB& Loaded);

class TCardComposer {
public:
  TCardComposer() = default;
  TCardComposer(const TCardComposer&) = delete;
  TCardComposer& operator=(const TCardComposer&) = delete;

  static bool IsCardSize(const TVxDIB& DIB);

  // Takes a loaded picture as the card: the size check, then the card is prepared (a 24-bit
  // picture reduced to 8 bits with its own conversion settings, a run-length-encoded one decoded
  // to the plain format of its bit count), then it becomes FOriginalDIB and FResultDIB, both
  // colour scans run and the picked pair becomes the used pair. Nothing changes unless all of
  // this succeeds: a refused picture, or an error from the library, leaves the earlier card, its
  // indices and its result as they were. Format is what the picture's file was (LoadPicture).
  TAcceptResult AcceptImage(TVxDIB& Loaded, const std::string& SourceName,
                            const TAcceptHooks& Hooks = {}, const TPictureFormat& Format = {});

  // Reads a picture file of any kind LoadPicture reads and accepts it as above, with the file
  // name as its source. A file that cannot be read changes nothing.
  TAcceptResult LoadImage(const std::string& FileName, const TAcceptHooks& Hooks = {});

  // The card as accepted and the card as stamped, read-only: every change goes through the
  // steps above and below.
  const TVxDIB& OriginalDIB() const { return FOriginalDIB; }
  const TVxDIB& ResultDIB() const { return FResultDIB; }
  // What the information line shows for the card: the source AcceptImage was given.
  const std::string& SourceName() const { return FSourceName; }

  // The three pairs of the accepted card (all 0 before the first one).
  std::uint8_t UsedIndexHigh() const { return FUsedIndexHigh; }
  std::uint8_t UsedIndexLow() const { return FUsedIndexLow; }
  std::uint8_t PaletteIndexHigh() const { return FPaletteIndexHigh; }
  std::uint8_t PaletteIndexLow() const { return FPaletteIndexLow; }
  std::uint8_t PickedIndexHigh() const { return FPickedIndexHigh; }
  std::uint8_t PickedIndexLow() const { return FPickedIndexLow; }

  // The mask and font files Draw reads. Any path is taken: Draw reads and checks the file.
  const std::string& TagImagePath() const { return FTagImagePath; }
  const std::string& FontImagePath() const { return FFontImagePath; }
  const std::string& SOImagePath() const { return FSOImagePath; }
  void SetTagImagePath(const std::string& Path) { FTagImagePath = Path; }
  void SetFontImagePath(const std::string& Path) { FFontImagePath = Path; }
  void SetSOImagePath(const std::string& Path) { FSOImagePath = Path; }

  // How mask and font files are read; the DIB library by default.
  void SetImageReader(TImageReader Reader) { FReadImage = std::move(Reader); }
  // Reads a mask or font file as Draw reads it (the window checks a chosen font's size with it).
  std::unique_ptr<TPixelReader> ReadImage(const std::string& FileName) const {
    return FReadImage(FileName);
  }

  // Whether a card has been accepted.
  bool HasCard() const { return FHasCard; }
  // The number of palette entries of the accepted card (0 before the first one); no index at or
  // above it is ever painted.
  int CardColorCount() const { return FHasCard ? FOriginalDIB.ColorCount() : 0; }

  // The swatch colours from FResultDIB, in the order high and low of the used, palette and
  // picked pair.
  std::array<TColor, 6> SwatchColors() const;

  TIndexPair PairOf(TColorMode Mode) const;

  // Sets the high or low index of the picked pair; an index outside the card's colour table is
  // refused (returns false) and changes nothing.
  bool PickIndex(bool High, int Index);

  // Stamps a fresh copy of FOriginalDIB with the pair of Mode and returns that pair. The mask,
  // and for a price tag the font, are read afresh and checked before anything is stamped, and
  // the stamp is made on a copy: an error leaves FResultDIB exactly as it was.
  TIndexPair Draw(TTagKind Kind, TColorMode Mode, std::int32_t Price);
  // The same with the mask and font taken from Images, which reads each file once and keeps it
  // (or the error reading it raised) for every later Draw: for stamping a batch of cards.
  TIndexPair Draw(TTagKind Kind, TColorMode Mode, std::int32_t Price, TTagImages& Images);
  // The tag FResultDIB carries: none for a card as accepted or after Undo, else the one of the
  // last Draw.
  const std::optional<TStampedTag>& ResultTag() const { return FResultTag; }

  // Takes the stamps back: FResultDIB is FOriginalDIB again (sharing its pixels), so that what
  // Save and Copy write is the unstamped card the window then shows. Returns that picture.
  const TVxDIB& Undo();

  // Writes FResultDIB whole or not at all: as PNG when the name ends in ".png" (SavePicture),
  // otherwise as BMP in the format the card came in: a run-length-encoded card is encoded again
  // (or, in the rare case that the stamped picture does not fit the encoding, written
  // uncompressed with the same bit count and palette).
  void SaveResult(const std::string& FileName);
  // The bytes SaveResult writes to FileName, encoded before any file is touched (for standard
  // output, or for files written together, TWholeFileBatch).
  std::vector<std::uint8_t> ResultFileBytes(const std::string& FileName);
  // The pixel format SaveResult writes a BMP file in.
  TVxPixelFormat CardFormat() const { return FCardFormat; }

private:
  // FResultDIB as SaveResult writes it to a BMP file: in the card's own format.
  void ResultForBmp(TVxDIB& Bmp);

  TVxDIB FOriginalDIB;
  TVxDIB FResultDIB;
  std::string FSourceName;
  std::uint8_t FUsedIndexHigh = 0;
  std::uint8_t FUsedIndexLow = 0;
  std::uint8_t FPaletteIndexHigh = 0;
  std::uint8_t FPaletteIndexLow = 0;
  std::uint8_t FPickedIndexHigh = 0;
  std::uint8_t FPickedIndexLow = 0;
  std::string FTagImagePath;
  std::string FFontImagePath;
  std::string FSOImagePath;
  TImageReader FReadImage = ReadBmpImage;

  bool FHasCard = false;
  std::optional<TStampedTag> FResultTag;
  TVxPixelFormat FCardFormat = vxPf8Bit;
};

}  // namespace korvel
