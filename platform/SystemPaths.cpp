#include "platform/SystemPaths.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvel {

#ifdef _WIN32

std::wstring WideFromUtf8(const std::string& Utf8) {
  if (Utf8.empty()) return {};
  const int size = static_cast<int>(Utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(const std::wstring& Wide) {
  if (Wide.empty()) return {};
  const int size = static_cast<int>(Wide.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::filesystem::path PathFromUtf8(const std::string& Utf8) { return WideFromUtf8(Utf8); }
std::string Utf8FromPath(const std::filesystem::path& Path) { return Utf8FromWide(Path.wstring()); }

#else

std::filesystem::path PathFromUtf8(const std::string& Utf8) { return Utf8; }
std::string Utf8FromPath(const std::filesystem::path& Path) { return Path.string(); }

#endif

bool PathExists(const std::string& Utf8) {
  std::error_code error;
  return std::filesystem::exists(PathFromUtf8(Utf8), error);
}

bool IsAbsolutePath(const std::string& Utf8) { return PathFromUtf8(Utf8).is_absolute(); }

}  // namespace korvel
