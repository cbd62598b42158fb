// The file name the window's Save proposes for a stamped card.
#pragma once

#include <optional>
#include <string>

#include "compose/CardComposer.h"

namespace korvel {

// What a card from no file (the clipboard) is called in a proposed name.
inline constexpr const char* kUnnamedCardName = "カード";
// What a sold-out tag is called in a proposed name.
inline constexpr const char* kSoldOutName = "完売";

// NAME-TAG.EXT for a card whose file name (without its folder) is CardFileName, empty for a card
// from no file: NAME is that name without its extension, or kUnnamedCardName; TAG the price
// ("1280") or kSoldOutName, and "-TAG" is left out while nothing is stamped; EXT ".png" for a
// PNG card, whose name ends in ".png", else ".bmp" (GIF is read but not written).
std::string ProposedSaveName(const std::string& CardFileName, const std::optional<TStampedTag>& Tag);

}  // namespace korvel
