#include "window/WindowTexts.h"

#include <stdexcept>

namespace korvel {

const TCommandText& CommandText(TCommand Command) {
  for (const TCommandText& text : kCommands)
    if (text.Command == Command) return text;
  throw std::out_of_range("no text for this command");
}

// '|' is ASCII, so in UTF-8 it never occurs inside another character's bytes.
std::string ShortHint(const std::string& Hint) { return Hint.substr(0, Hint.find('|')); }

std::string LongHint(const std::string& Hint) {
  const auto bar = Hint.find('|');
  return bar == std::string::npos ? Hint : Hint.substr(bar + 1);
}

}  // namespace korvel
