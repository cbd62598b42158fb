// Choosing the palette indices a stamp is painted with: a bright one (high) and a dark one
// (low), never the background index of the top-left pixel when the card offers another choice.
#pragma once

#include <cstdint>
#include <optional>

#include "VxDIB/VxDIB.h"

namespace korvel {

// Brightness of a colour value: R + G + B, 0 to 765.
inline int Brightness(TColor Color) {
  return static_cast<int>((Color & 0xFF) + ((Color >> 8) & 0xFF) + ((Color >> 16) & 0xFF));
}

struct TIndexPair {
  std::uint8_t High = 0;
  std::uint8_t Low = 0;
  friend bool operator==(const TIndexPair&, const TIndexPair&) = default;
};

// What a scan found; an index stays empty when nothing qualified for it.
struct TScanResult {
  std::optional<std::uint8_t> High;
  std::optional<std::uint8_t> Low;
};

// Scans every pixel of the 74 x 94 card, top row first, left to right, for the brightest and
// the darkest index other than the background. Comparisons are strict, so the first pixel of a
// brightness wins; black can never become High and white never Low, since the search starts
// from those limits. Pixels whose index lies outside the card's colour table (a hostile file can
// hold them) are not candidates.
TScanResult FindUsedColors(const TVxDIB& Card);

// The same over the card's valid palette entries, used or not; ties go to the lower index.
TScanResult FindPaletteColors(const TVxDIB& Card);

// Makes a scan result a pair to paint with that depends on the card alone: an index the scan
// left empty is taken from the card itself (its background index, else the other end of the
// palette's brightness order), and when both came out the same although the card has two or
// more colours, the background (or the entry that contrasts most) takes the darker or brighter
// side. Every index of the result lies inside the card's colour table, and High differs from Low
// whenever the table has two entries or more.
TIndexPair CompletePair(const TVxDIB& Card, const TScanResult& Found);

// The scans with their completion: the used-colour pair and the palette pair of a card.
inline TIndexPair ScanUsedIndices(const TVxDIB& Card) {
  return CompletePair(Card, FindUsedColors(Card));
}
inline TIndexPair ScanPaletteIndices(const TVxDIB& Card) {
  return CompletePair(Card, FindPaletteColors(Card));
}

}  // namespace korvel
