// Telling UTF-8 from other text, and code page 932 (Shift_JIS as Windows writes it) through the
// system's converter: the same on both systems.
#include <gtest/gtest.h>

#include <string>

#include "platform/TextEncoding.h"

namespace korvel {
namespace {

TEST(TextEncoding, WellFormedUtf8) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"card8.bmp,1280", true},
      {"カード,完売", true},
      {"\xEF\xBB\xBF" "card,1", true},
      {"\xF0\x9F\x8E\xB4", true},           // U+1F3B4, four bytes
      {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF, the last code point
      {"\x83\x4A\x81\x5B\x83\x68", false},  // "カード" in code page 932
      {"\x80", false},                      // a continuation byte alone
      {"\xC0\xAF", false},                  // an overlong "/"
      {"\xE0\x80\xAF", false},              // an overlong "/" in three bytes
      {"\xED\xA0\x80", false},              // a surrogate
      {"\xF4\x90\x80\x80", false},          // past U+10FFFF
      {"\xE3\x82", false},                  // cut short at the end
      {"\xE3\x82" "a", false},              // cut short before ASCII
      {"\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << testing::PrintToString(c.bytes);
}

TEST(TextEncoding, CodePage932ToUtf8) {
  struct Case {
    std::string bytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"", ""},
      {"card8.bmp,1280\t~", "card8.bmp,1280\t~"},  // ASCII is ASCII, tilde and all
      {"\x83\x4A\x81\x5B\x83\x68.bmp", "カード.bmp"},
      {"\x8A\xAE\x94\x84", "完売"},
      {"\x82\x50\x81\x43\x82\x51\x82\x57\x82\x4F\x89\x7E", "１，２８０円"},
      // 0x5C is a backslash on its own and the trail byte of 表: code page 932, not JIS X 0201.
      {"\x95\x5C\\x", "表\\x"},
      {"\xB1", "ｱ"},  // a half-width katakana: one byte, three in UTF-8
  };
  for (const Case& c : cases) {
    const std::optional<std::string> utf8 = Utf8FromCodePage932(c.bytes);
    ASSERT_TRUE(utf8.has_value()) << testing::PrintToString(c.bytes);
    EXPECT_EQ(*utf8, c.utf8);
  }
  // A lead byte at the end, or before a byte that cannot follow it, is not code page 932.
  for (const std::string bytes : {"card\x83", "\x83\x20" "card"})
    EXPECT_FALSE(Utf8FromCodePage932(bytes).has_value()) << testing::PrintToString(bytes);
}

}  // namespace
}  // namespace korvel
