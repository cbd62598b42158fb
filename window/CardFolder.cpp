#include "window/CardFolder.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/AsciiText.h"
#include "platform/Errors.h"
#include "platform/SystemPaths.h"
#include "window/WindowPaths.h"

namespace korvel {

namespace {

constexpr const char* kCardExtensions[] = {".bmp", ".png", ".gif"};

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

unsigned char Folded(char C) {
  const auto u = static_cast<unsigned char>(C);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// -1, 0 or 1 as A comes before, with or after B in natural order, ignoring ties.
int NaturalCompare(const std::string& A, const std::string& B) {
  std::size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    if (IsDigit(A[i]) && IsDigit(B[j])) {
      // Two numbers: leading zeros aside, the longer one is larger, else the first digit differing.
      while (i < A.size() && A[i] == '0') ++i;
      while (j < B.size() && B[j] == '0') ++j;
      std::size_t endA = i, endB = j;
      while (endA < A.size() && IsDigit(A[endA])) ++endA;
      while (endB < B.size() && IsDigit(B[endB])) ++endB;
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      for (; i < endA; ++i, ++j)
        if (A[i] != B[j]) return A[i] < B[j] ? -1 : 1;
      continue;
    }
    const unsigned char a = Folded(A[i]), b = Folded(B[j]);
    if (a != b) return a < b ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < A.size()) return 1;
  if (j < B.size()) return -1;
  return 0;
}

}  // namespace

bool HasCardExtension(const std::string& Path) {
  const std::string extension = Extension(Path);
  return std::any_of(std::begin(kCardExtensions), std::end(kCardExtensions),
                     [&](const char* e) { return SameIgnoringCase(extension, e); });
}

bool NaturalLess(const std::string& A, const std::string& B) {
  const int order = NaturalCompare(A, B);
  return order != 0 ? order < 0 : A < B;
}

std::optional<std::string> NextCardFile(const std::string& Path) {
  const std::string folder = FolderOf(Path);
  const std::string after = FileNameOf(Path);
  std::optional<std::string> next;
  std::error_code error;
  std::filesystem::directory_iterator entries(PathFromUtf8(folder.empty() ? "." : folder), error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    // A name that cannot be asked about is passed over.
    std::error_code asked;
    if (entries->is_directory(asked) || asked) continue;
    const std::string name = Utf8FromPath(entries->path().filename());
    if (!HasCardExtension(name) || !NaturalLess(after, name)) continue;
    if (!next || NaturalLess(name, *next)) next = name;
  }
  if (error) {
    // The errno behind it, where the system's error has one, for the window's words.
    const std::error_condition condition = error.default_error_condition();
    throw Exception("Cannot read the folder: " + error.message(),
                    condition.category() == std::generic_category() ? condition.value() : 0);
  }
  if (!next) return std::nullopt;
  return folder + *next;
}

}  // namespace korvel
