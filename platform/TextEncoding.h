// Text written by other programs, in the encodings they write: UTF-8, and Shift_JIS as a
// Japanese Windows writes it (code page 932, the default of a spreadsheet's "CSV" there).
// Conversions go through the system's own converter, so both builds read the same bytes the
// same way the rest of the system does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// The UTF-8 byte-order mark some programs write at the start of a file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Whether Bytes are well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing past U+10FFFF. Plain ASCII is.
bool IsUtf8(std::string_view Bytes);

// Bytes in code page 932 as UTF-8, through iconv's "CP932" on Linux and MultiByteToWideChar(932)
// on Windows; nullopt when Bytes are not code page 932 text (a lead byte without its trail byte,
// a pair the code page does not define).
std::optional<std::string> Utf8FromCodePage932(std::string_view Bytes);

}  // namespace korvel
