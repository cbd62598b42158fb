/*
 * Compares names byte by byte, lowering only the ASCII letters A-Z before each comparison.
 */
#include "platform/AsciiText.h"

#include <algorithm>

namespace korvel {

namespace {

char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

}  // namespace

bool SameIgnoringCase(std::string_view A, std::string_view B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                    [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

bool EndsWithIgnoringCase(std::string_view Text, std::string_view Suffix) {
  // The size check comes first, so substr never starts before Text; "photo.BMP" against ".bmp"
  // compares its last four bytes.
  return Text.size() >= Suffix.size() && SameIgnoringCase(Text.substr(Text.size() - Suffix.size()), Suffix);
}

}  // namespace korvel
