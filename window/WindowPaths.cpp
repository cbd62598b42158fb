#include "window/WindowPaths.h"

namespace korvel {

namespace {

// The position of the last separator, or npos.
std::size_t LastSeparator(const std::string& Path) {
  for (std::size_t i = Path.size(); i > 0; --i)
    if (IsPathSeparator(Path[i - 1])) return i - 1;
  return std::string::npos;
}

// The position of the extension's dot, or npos.
std::size_t ExtensionDot(const std::string& Path) {
  const auto dot = Path.rfind('.');
  const auto separator = LastSeparator(Path);
  if (dot == std::string::npos) return dot;
  if (separator != std::string::npos && dot < separator) return std::string::npos;
  return dot;
}

}  // namespace

std::string SettingsFileName(const std::string& ExePath) {
  const auto dot = ExtensionDot(ExePath);
  return (dot == std::string::npos ? ExePath : ExePath.substr(0, dot)) + ".ini";
}

std::string ExeFolder(const std::string& ExePath) { return FolderOf(ExePath); }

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
  if (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
  return IsPathSeparator(folder.back()) ? folder + Name : folder + Near[separator] + Name;
}

}  // namespace korvel
