// Reading a price as a person types it or as a spreadsheet writes it: the one rule for the
// window's price box and for price lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "compose/CardComposer.h"

namespace korvel {

// What is said of a text that is not a price.
inline constexpr const char* kNotAPriceText = "金額は 0 から 99999 までの整数で入力してください";
// The prices a tag can show.
inline constexpr std::int32_t kLowestPrice = 0;
inline constexpr std::int32_t kHighestPrice = 99999;

// Text (UTF-8) as a price from kLowestPrice to kHighestPrice, or nullopt. A price is a whole
// number in ASCII or full-width digits, perhaps with thousands commas (ASCII or full-width, each
// followed by exactly three digits: "1,280", "12,345"), after an optional "+" (or "＋") and
// either a leading "¥" (or "￥") or a trailing "円", with blanks (space, tab, ideographic space)
// around it. Leading zeros are allowed. Empty text, a minus sign, a fraction, a number above
// kHighestPrice and anything else is not a price.
std::optional<std::int32_t> ReadPriceText(std::string_view Text);

// Whether Text names the sold-out tag: "完売" or "sold-out" (any case), blanks around it allowed.
bool IsSoldOutText(std::string_view Text);

// Text as the tag it asks for: a price tag at ReadPriceText's price, or the sold-out tag.
std::optional<TStampedTag> ReadTagText(std::string_view Text);

}  // namespace korvel
