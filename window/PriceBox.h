// The price box's rules, for every view: which characters it takes, the arrows' steps and what it
// does when it loses the focus. A view hands over the box's text (UTF-8) and shows what comes
// back; Draw reads the text itself (TDrawControls).
#pragma once

#include <optional>
#include <string>

namespace korvel {

// Text typed or pasted into the box as the box keeps it: full-width digits, which a Japanese
// input method types, become the digits they stand for; digits, signs, commas, a decimal point
// and the yen signs stay (Draw judges the whole). Nothing when the box refuses a character of
// it: the view then beeps and keeps its text, so a paste goes in whole or not at all.
std::optional<std::string> PriceBoxInput(const std::string& Typed);

// The box's text after the arrows: the price in Text (0 when it holds none) stepped by Steps x
// kPriceStep and kept within 0..kMaxPrice.
std::string SteppedPriceText(const std::string& Text, int Steps);

// The box's text when it loses the focus: a whole number beyond 0..kMaxPrice is pulled into that
// range; anything else stays as typed (nothing), for Draw to refuse.
std::optional<std::string> PriceTextOnLeaving(const std::string& Text);

}  // namespace korvel
