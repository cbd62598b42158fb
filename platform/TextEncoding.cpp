#include "platform/TextEncoding.h"

#include <cstdint>

namespace korvel {

bool IsUtf8(std::string_view Bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(Bytes.data());
  const auto* end = p + Bytes.size();
  while (p < end) {
    const std::uint8_t lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    // The sequence length and the range its second byte must lie in: the narrowed ranges after
    // E0, ED, F0 and F4 are what rule out overlong forms, surrogates and code points past
    // U+10FFFF.
    int length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (end - p < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (int i = 2; i < length; ++i)
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    p += length;
  }
  return true;
}

}  // namespace korvel
