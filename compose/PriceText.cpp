#include "compose/PriceText.h"

#include <array>

namespace korvel {

namespace {

// Reads a UTF-8 text front to back, a token at a time.
class TTextCursor {
public:
  explicit TTextCursor(std::string_view Text) : FRest(Text) {}

  bool AtEnd() const { return FRest.empty(); }

  // Takes one of Tokens when the text goes on with it.
  template <std::size_t N>
  bool TakeAny(const std::array<std::string_view, N>& Tokens) {
    for (std::string_view token : Tokens)
      if (FRest.starts_with(token)) {
        FRest.remove_prefix(token.size());
        return true;
      }
    return false;
  }

  // Takes a digit, ASCII or full-width (U+FF10..U+FF19, EF BC 90..99), and returns its value.
  std::optional<int> TakeDigit() {
    if (!FRest.empty() && FRest[0] >= '0' && FRest[0] <= '9') {
      const int digit = FRest[0] - '0';
      FRest.remove_prefix(1);
      return digit;
    }
    if (FRest.size() >= 3 && FRest[0] == '\xEF' && FRest[1] == '\xBC' &&
        static_cast<unsigned char>(FRest[2]) >= 0x90 && static_cast<unsigned char>(FRest[2]) <= 0x99) {
      const int digit = static_cast<unsigned char>(FRest[2]) - 0x90;
      FRest.remove_prefix(3);
      return digit;
    }
    return std::nullopt;
  }

private:
  std::string_view FRest;
};

constexpr std::array<std::string_view, 3> kBlanks = {" ", "\t", "\u3000"};
constexpr std::array<std::string_view, 2> kPlusSigns = {"+", "\uFF0B"};
constexpr std::array<std::string_view, 2> kYenSigns = {"\u00A5", "\uFFE5"};
constexpr std::array<std::string_view, 1> kYenWord = {"\u5186"};  // 円
constexpr std::array<std::string_view, 2> kCommas = {",", "\uFF0C"};

std::string_view TrimBlanks(std::string_view Text) {
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (std::string_view blank : kBlanks) {
      if (Text.starts_with(blank)) Text.remove_prefix(blank.size()), trimmed = true;
      if (Text.ends_with(blank)) Text.remove_suffix(blank.size()), trimmed = true;
    }
  }
  return Text;
}

}  // namespace

std::optional<std::int32_t> ReadPriceText(std::string_view Text) {
  TTextCursor text(TrimBlanks(Text));
  text.TakeAny(kPlusSigns);
  const bool yenSign = text.TakeAny(kYenSigns);

  // Digits in groups: the first of one or more digits, each later one a comma and three digits,
  // and then a first group longer than three digits cannot take commas. The value stops growing
  // past the highest price, so a long run of digits cannot overflow it.
  std::int32_t value = 0;
  bool tooHigh = false;
  auto addDigit = [&](int digit) {
    value = value * 10 + digit;
    if (value > kHighestPrice) tooHigh = true, value = kHighestPrice + 1;
  };
  int firstGroup = 0;
  while (const std::optional<int> digit = text.TakeDigit()) addDigit(*digit), ++firstGroup;
  if (firstGroup == 0) return std::nullopt;
  bool grouped = false;
  while (text.TakeAny(kCommas)) {
    if (firstGroup > 3) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
      const std::optional<int> digit = text.TakeDigit();
      if (!digit) return std::nullopt;
      addDigit(*digit);
    }
    grouped = true;
  }
  // A group of three followed by a fourth digit ("1,2800") is not a thousands group.
  if (grouped && text.TakeDigit()) return std::nullopt;

  if (!yenSign) text.TakeAny(kYenWord);
  if (!text.AtEnd() || tooHigh) return std::nullopt;
  return value;
}

bool IsSoldOutText(std::string_view Text) {
  Text = TrimBlanks(Text);
  if (Text == "\u5B8C\u58F2") return true;  // 完売
  constexpr std::string_view kSoldOut = "sold-out";
  if (Text.size() != kSoldOut.size()) return false;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i] >= 'A' && Text[i] <= 'Z' ? static_cast<char>(Text[i] - 'A' + 'a') : Text[i];
    if (c != kSoldOut[i]) return false;
  }
  return true;
}

std::optional<TStampedTag> ReadTagText(std::string_view Text) {
  if (IsSoldOutText(Text)) return TStampedTag{TTagKind::SoldOut, 0};
  if (const std::optional<std::int32_t> price = ReadPriceText(Text))
    return TStampedTag{TTagKind::Price, *price};
  return std::nullopt;
}

}  // namespace korvel
