#include "window/ErrorText.h"

namespace korvel {

std::string ErrorDisplayText(const std::string& Message) {
  // Every byte of a character beyond ASCII is above 0x7F, so the last byte decides as the last
  // character does.
  if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.') return Message + '.';
  return Message;
}

}  // namespace korvel
