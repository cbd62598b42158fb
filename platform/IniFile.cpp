#include "platform/IniFile.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/SystemFiles.h"
#include "platform/SystemPaths.h"
#include "platform/WholeFile.h"

namespace korvel {

namespace {

// One line of the file: its text without the line break, and the break as it was ("\n",
// "\r\n" or nothing for a last line without one).
struct Line {
  std::string text;
  std::string ending;
};

// The file's bytes, none for a missing file: 0, or the errno of why a file that is there cannot
// be read (no permission, a folder of that name, an error of the disk).
int ReadContent(const std::string& fileName, std::string& data) {
  const int error = system::ReadWholeFile(fileName, data);
  return error == ENOENT || error == ENOTDIR ? 0 : error;
}

// The file's lines, or nothing when it cannot be read.
std::optional<std::vector<Line>> ReadLines(const std::string& fileName) {
  std::vector<Line> lines;
  std::string data;
  if (ReadContent(fileName, data) != 0) return std::nullopt;
  std::size_t start = 0;
  while (start < data.size()) {
    const std::size_t nl = data.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back({data.substr(start), ""});
      break;
    }
    const bool crlf = nl > start && data[nl - 1] == '\r';
    const std::size_t end = crlf ? nl - 1 : nl;
    lines.push_back({data.substr(start, end - start), crlf ? "\r\n" : "\n"});
    start = nl + 1;
  }
  return lines;
}

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r";
  const std::size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  const std::size_t last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

// The name of a section header line, or nothing when the line is not one.
std::optional<std::string> SectionName(const std::string& line) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return std::nullopt;
  const std::size_t close = t.find(']');
  return Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
}

// The key of a "key=value" line; comment lines and lines without '=' have none.
std::optional<std::string> KeyName(const std::string& line) {
  const std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return std::nullopt;
  const std::size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return Trim(t.substr(0, eq));
}

// Where a key sits: the line of its section header and the line of the key itself.
struct Place {
  std::optional<std::size_t> section;
  std::optional<std::size_t> key;
  std::size_t sectionEnd = 0;  // one past the last non-blank line of the section
};

Place Find(const std::vector<Line>& lines, const std::string& section, const std::string& ident) {
  Place place;
  const std::string wantedSection = Trim(section);
  const std::string wantedKey = Trim(ident);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto name = SectionName(lines[i].text)) {
      if (place.section) break;  // the section ended; later repeats of it are not read
      if (SameIgnoringCase(*name, wantedSection)) {
        place.section = i;
        place.sectionEnd = i + 1;
      }
      continue;
    }
    if (!place.section) continue;
    if (!Trim(lines[i].text).empty()) place.sectionEnd = i + 1;
    const auto key = KeyName(lines[i].text);
    if (key && SameIgnoringCase(*key, wantedKey)) {
      place.key = i;
      break;
    }
  }
  return place;
}

std::optional<std::int32_t> ParseInteger(const std::string& s) {
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    std::uint64_t v = 0;
    for (std::size_t i = 2; i < s.size(); ++i) {
      const char c = s[i];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return std::nullopt;
      v = v * 16 + static_cast<std::uint64_t>(digit);
      if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  std::size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) i = 1;
  if (i == s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  const std::vector<Line> lines = ReadLines(FFileName).value_or(std::vector<Line>());
  const Place place = Find(lines, Section, Ident);
  if (!place.key) return Default;
  const std::string& text = lines[*place.key].text;
  std::string value = Trim(text.substr(text.find('=') + 1));
  // Quotes let a value keep blanks at its ends; one pair around the whole value is not part of it.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
  return value;
}

std::int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                                   std::int32_t Default) const {
  return ParseInteger(ReadString(Section, Ident, "")).value_or(Default);
}

int TIniFile::ReadError() const {
  std::string data;
  return ReadContent(FFileName, data);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value) {
  WriteValues({{Section, Ident, Value}});
}

void TIniFile::WriteValues(const std::vector<TIniValue>& Values) { WriteValues(Values, FFileName); }

void TIniFile::WriteValues(const std::vector<TIniValue>& Values, const std::string& StartFrom) {
  const std::string failure = "Unable to write to " + FFileName;
  for (const TIniValue& v : Values)
    if (v.Value.find_first_of("\r\n") != std::string::npos) throw EIniFileException(failure);

  // A file that is there but cannot be read is never replaced: its lines would be lost.
  std::optional<std::vector<Line>> read =
      ReadLines(StartFrom == FFileName || PathExists(FFileName) ? FFileName : StartFrom);
  if (!read) throw EIniFileException(failure);
  std::vector<Line>& lines = *read;
  // New lines follow the file's own style.
  const std::string newline =
      !lines.empty() && lines.front().ending == "\r\n" ? std::string("\r\n") : std::string("\n");
  if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = newline;

  for (const TIniValue& v : Values) {
    const Place place = Find(lines, v.Section, v.Ident);
    if (place.key) {
      // Keep the key as the file spells it, with any indentation before it.
      std::string& text = lines[*place.key].text;
      std::string key = text.substr(0, text.find('='));
      key.erase(key.find_last_not_of(" \t") + 1);
      text = key + "=" + v.Value;
    } else if (place.section) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.sectionEnd),
                   Line{v.Ident + "=" + v.Value, newline});
    } else {
      lines.push_back({"[" + v.Section + "]", newline});
      lines.push_back({v.Ident + "=" + v.Value, newline});
    }
  }

  std::string content;
  for (const Line& line : lines) content += line.text + line.ending;
  try {
    WriteFileWhole(FFileName, [&content](TStream& out) {
      out.WriteBuffer(content.data(), content.size());
    });
  } catch (const EStreamError&) {
    throw EIniFileException(failure);
  }
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident,
                            std::int32_t Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

}  // namespace korvel
