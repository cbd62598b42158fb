// Code page 932 through the system's own table.
#include <windows.h>

#include <climits>

#include "platform/SystemPaths.h"
#include "platform/TextEncoding.h"

namespace korvel {

std::optional<std::string> Utf8FromCodePage932(std::string_view Bytes) {
  if (Bytes.empty()) return std::string();
  if (Bytes.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(Bytes.size());
  // MB_ERR_INVALID_CHARS fails the call on a byte sequence the code page does not define,
  // instead of putting a default character in its place.
  const int length = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, Bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, Bytes.data(), size, wide.data(), length) != length)
    return std::nullopt;
  return Utf8FromWide(wide);
}

}  // namespace korvel
