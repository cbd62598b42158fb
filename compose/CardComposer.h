// TCardComposer: the card the main window works on and everything it does to it, without the
// window. The window loads a picture into FOriginalDIB, calls AcceptImage, and shows what the
// results say; Draw stamps FResultDIB; Undo hands back the unstamped picture.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "PixelReader.h"
#include "VxDIB.h"

namespace korvel {

// Information-line text for a picture that is not 74 x 94.
inline constexpr const char* kNotCardSizeText = "画像がカードサイズではありません";

// The colour-mode radio buttons: used colours, palette colours, picked colours.
enum class TColorMode : std::uint8_t { Used, Palette, Picked };
// The tag-kind radio buttons: a price tag or a sold-out tag.
enum class TTagKind : std::uint8_t { Price, SoldOut };

struct TIndexPair {
  std::uint8_t High = 0;
  std::uint8_t Low = 0;
};

// The window's own steps inside AcceptImage, each optional.
struct TAcceptHooks {
  // After the size check, before anything changes: show the picture as loaded, its source and
  // the text of its format as loaded, in that order (a header of no known format fails on the
  // last step, with the picture and its source already on screen).
  std::function<void()> ShowAsLoaded;
  // After a 24-bit picture was reduced, before the scans: whether the picture now has 4 bits
  // per pixel, which makes the any-colour mode and the palette window available.
  std::function<void(bool AnyColorAvailable)> ShowColorModes;
};

struct TAcceptResult {
  bool Accepted = false;
  // Refused: the information-line text.
  std::string Message;
  // Accepted: the pixel format as loaded, before a 24-bit picture is reduced.
  TVxPixelFormat LoadedFormat = vxPf8Bit;
  // Accepted: the picture has 4 bits per pixel after the reduction, so the any-colour mode and
  // the palette window are available.
  bool AnyColorAvailable = false;
};

// "ih:15 il:0", the status-bar text of a pair.
std::string IndexPairText(std::uint8_t High, std::uint8_t Low);
// The format display's text for a pixel format ("非圧縮8bpp", ...); empty for a request-only
// format.
std::string PixelFormatText(TVxPixelFormat Format);

class TCardComposer {
public:
  TCardComposer() = default;
  TCardComposer(const TCardComposer&) = delete;
  TCardComposer& operator=(const TCardComposer&) = delete;

  static bool IsCardSize(const TVxDIB& DIB);

  // Takes the picture just loaded into FOriginalDIB: the size check, ShowImageFormat (a 24-bit
  // picture is reduced to 8 bits), the copy into FResultDIB, both colour scans and
  // PublishIndices, calling the hooks on the way. A refused picture changes nothing. An error
  // from the library (a run-length-encoded picture cannot be scanned) ends the step where it
  // occurs; the indices stay as they were.
  TAcceptResult AcceptImage(const TAcceptHooks& Hooks = {});

  // Returns the format as loaded; a 24-bit picture is then reduced to 8 bits in FOriginalDIB
  // with its own conversion settings.
  TVxPixelFormat ShowImageFormat();
  void FindUsedIndices();     // over FResultDIB, into the used pair
  void FindPaletteIndices();  // over FOriginalDIB's palette, into the palette pair
  // The picked pair becomes the used pair; returns the status-bar text of the used pair.
  std::string PublishIndices();
  // The swatch colours from FResultDIB, in the order high and low of the used, palette and
  // picked pair.
  std::array<TColor, 6> SwatchColors() const;

  TIndexPair PairOf(TColorMode Mode) const;

  // Stamps a fresh copy of FOriginalDIB into FResultDIB with the pair of Mode and returns that
  // pair. Masks and font are read afresh each time. An error stops it where it occurs, leaving
  // FResultDIB with what was stamped so far.
  TIndexPair Draw(TTagKind Kind, TColorMode Mode, std::int32_t Price);
  void DrawTagMask(std::uint8_t High, std::uint8_t Low);
  void DrawSoldOutMask(std::uint8_t High, std::uint8_t Low);
  void DrawPriceDigits(std::uint8_t High, std::uint8_t Low, std::int32_t Price);

  // The picture to show after Undo; FResultDIB keeps its stamps.
  TVxDIB& Undo() { return FOriginalDIB; }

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

  // How mask and font files are read; the DIB library by default.
  TImageReader ReadImage = ReadBmpImage;
};

}  // namespace korvel
