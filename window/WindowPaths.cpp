#include "window/WindowPaths.h"

#include <algorithm>
#include <string_view>

namespace korvel {

namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

// The position of the last separator, or npos.
std::size_t LastSeparator(const std::string& Path) { return Path.find_last_of(kSeparators); }

// The position of the extension's dot, or npos.
std::size_t ExtensionDot(const std::string& Path) {
  const auto dot = Path.rfind('.');
  const auto separator = LastSeparator(Path);
  if (dot == std::string::npos) return dot;
  if (separator != std::string::npos && dot < separator) return std::string::npos;
  return dot;
}

bool IsSeparator(char C) { return std::string_view(kSeparators).find(C) != std::string_view::npos; }

char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

}  // namespace

std::string SettingsFileName(const std::string& ExePath) {
  const auto dot = ExtensionDot(ExePath);
  return (dot == std::string::npos ? ExePath : ExePath.substr(0, dot)) + ".ini";
}

std::string ExeFolder(const std::string& ExePath) {
  const auto separator = LastSeparator(ExePath);
  return separator == std::string::npos ? std::string() : ExePath.substr(0, separator + 1);
}

std::string FileNameOf(const std::string& Path) {
  const auto separator = LastSeparator(Path);
  return separator == std::string::npos ? Path : Path.substr(separator + 1);
}

std::string Extension(const std::string& Path) {
  const auto dot = ExtensionDot(Path);
  return dot == std::string::npos ? std::string() : Path.substr(dot);
}

std::string BesideFile(const std::string& Near, const std::string& Name) {
  const auto separator = LastSeparator(Near);
  if (separator == std::string::npos) return "./" + Name;
  if (separator == 0) return Near.substr(0, 1) + Name;
  // The folder without the separator before the name; a doubled one counts once.
  std::string folder = Near.substr(0, separator);
  if (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
  return IsSeparator(folder.back()) ? folder + Name : folder + Near[separator] + Name;
}

bool SameIgnoringCase(const std::string& A, const std::string& B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                    [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

}  // namespace korvel
