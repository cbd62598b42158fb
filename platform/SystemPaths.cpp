/*
 * Keeps file names UTF-8 in the program. On Windows the conversions go through the system's own
 * converter in two passes and FinalPathOf asks the system for a resolved name; elsewhere a path is
 * the UTF-8 string unchanged. FolderOf, FileNameOf and WithSeparator work on the text alone, all
 * through FolderLength and IsPathSeparator.
 */
#include "platform/SystemPaths.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvel {

#ifdef _WIN32

std::wstring WideFromUtf8(const std::string& Utf8) {
  if (Utf8.empty()) return {};
  const int size = static_cast<int>(Utf8.size());
  // The first call only measures the result in UTF-16 units and the second fills it; the explicit
  // size means no terminator is counted or stored.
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

std::wstring FinalPathOf(const std::wstring& Name) {
  // Opening with no access at all still resolves the links; backup semantics opens a folder too.
  const HANDLE file = ::CreateFileW(Name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
  // For a 300-unit path the first call returns 301, the buffer grows to 301, and the second call
  // returns 300.
  if (length >= path.size()) {  // too short: length is the size needed, terminator included
    path.resize(length);
    length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
  }
  ::CloseHandle(file);
  // This rejects a failed call, or a path that grew again between the two calls.
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  return path;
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

bool IsPathSeparator(char C) {
#ifdef _WIN32
  return C == '/' || C == '\\';
#else
  return C == '/';
#endif
}

namespace {

// The length of Path's folder part (FolderOf).
std::size_t FolderLength(const std::string& Path) {
  // Scans back from the end and returns the length just past the last separator: "/a/b/c.bmp"
  // gives 5, so FolderOf is "/a/b/" and FileNameOf "c.bmp".
  for (std::size_t i = Path.size(); i > 0; --i)
    if (IsPathSeparator(Path[i - 1])) return i;
#ifdef _WIN32
  // "C:name": the name in the drive's current folder.
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Reached only without any separator, so "C:\x" still splits after the backslash at 3.
  if (Path.size() >= 2 && Path[1] == ':' && isLetter(Path[0])) return 2;
#endif
  return 0;
}

}  // namespace

std::string FolderOf(const std::string& Path) { return Path.substr(0, FolderLength(Path)); }

std::string FileNameOf(const std::string& Path) { return Path.substr(FolderLength(Path)); }

std::string WithSeparator(const std::string& Folder) {
  // '/' is appended on Windows too, where it is a separator as well; "" stays "" so it keeps
  // meaning the current folder.
  return Folder.empty() || IsPathSeparator(Folder.back()) ? Folder : Folder + '/';
}

}  // namespace korvel
