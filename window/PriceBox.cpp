/*
 * Filters what is typed or pasted into the price box, steps the price for the arrows, and pulls an
 * out-of-range whole number back into range when the box loses the focus. PriceBoxInput walks the
 * UTF-8 text piece by piece. SteppedPriceText reads the price with ReadPriceText, and
 * PriceTextOnLeaving uses its own digit parser.
 */
#include "window/PriceBox.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "compose/CardSize.h"
#include "compose/PriceText.h"
#include "window/WindowTexts.h"

namespace korvel {

namespace {

// Characters the box keeps as they are, besides ASCII digits.
constexpr std::string_view kKept[] = {"+", "-", ",", ".", "¥", "￥", "円", "，", "＋"};

// A whole number with an optional sign in ASCII digits, if Text is one (of any size).
std::optional<std::int64_t> WholeNumber(const std::string& Text) {
  std::size_t i = Text.size() > 0 && (Text[0] == '+' || Text[0] == '-') ? 1 : 0;
  // Empty text or a lone sign is no number.
  if (i == Text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (std::size_t j = i; j < Text.size(); ++j) {
    if (Text[j] < '0' || Text[j] > '9') return std::nullopt;
    // Capping at INT32_MAX keeps a long run of digits from overflowing the 64-bit value.
    value = std::min<std::int64_t>(value * 10 + (Text[j] - '0'), INT32_MAX);
  }
  return Text[0] == '-' ? -value : value;
}

}  // namespace

std::optional<std::string> PriceBoxInput(const std::string& Typed) {
  std::string kept;
  std::string_view rest = Typed;
  while (!rest.empty()) {
    if (rest[0] >= '0' && rest[0] <= '9') {
      kept += rest[0];
      rest.remove_prefix(1);
      continue;
    }
    // Full-width digits U+FF10..U+FF19: EF BC 90..99.
    if (rest.size() >= 3 && rest.substr(0, 2) == "\xEF\xBC" &&
        static_cast<unsigned char>(rest[2]) >= 0x90 && static_cast<unsigned char>(rest[2]) <= 0x99) {
      // Byte 0x93 gives '3', so "１２" becomes "12".
      kept += static_cast<char>('0' + (static_cast<unsigned char>(rest[2]) - 0x90));
      rest.remove_prefix(3);
      continue;
    }
    const auto* k = std::find_if(std::begin(kKept), std::end(kKept),
                                 [&](std::string_view c) { return rest.starts_with(c); });
    // A letter or a space anywhere returns nothing, even after digits that were kept.
    if (k == std::end(kKept)) return std::nullopt;
    kept += *k;
    rest.remove_prefix(k->size());
  }
  return kept;
}

std::string SteppedPriceText(const std::string& Text, int Steps) {
  const std::int64_t price = ReadPriceText(Text).value_or(0);
  // Steps may be negative: a price of 250 with Steps -3 gives 250 - 300 = -50, clamped to 0.
  const std::int64_t next = price + static_cast<std::int64_t>(Steps) * kPriceStep;
  return std::to_string(std::clamp<std::int64_t>(next, 0, kMaxPrice));
}

std::optional<std::string> PriceTextOnLeaving(const std::string& Text) {
  const std::optional<std::int64_t> value = WholeNumber(Text);
  // Numbers in range and non-numbers both return nothing, so the text stays as it is; "-5" becomes
  // "0".
  if (!value || (*value >= 0 && *value <= kMaxPrice)) return std::nullopt;
  return std::to_string(std::clamp<std::int64_t>(*value, 0, kMaxPrice));
}

}  // namespace korvel
