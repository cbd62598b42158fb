#include "compose/PriceList.h"

#include <algorithm>
#include <optional>

#include "compose/PriceText.h"
#include "platform/SystemPaths.h"
#include "platform/TextEncoding.h"

namespace korvel {

namespace {

// Why a line could not be read.
constexpr const char* kNotText = "the line is neither UTF-8 nor Shift_JIS (code page 932) text";
constexpr const char* kOpenQuote = "a quoted field is not closed";
constexpr const char* kAfterQuote = "text follows a closing quote";
constexpr const char* kNoCard = "the line has no CARD";
constexpr const char* kNoPrice = "the line has no PRICE: write CARD,PRICE or CARD<TAB>PRICE";
constexpr const char* kExtraFields =
    "the line has more than CARD and PRICE; a PRICE with commas goes in quotes (\"1,280\")";

// The lines of Text without their ends (LF, CR LF or CR).
std::vector<std::string_view> SplitLines(std::string_view Text) {
  std::vector<std::string_view> lines;
  while (!Text.empty()) {
    const std::size_t end = Text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      lines.push_back(Text);
      break;
    }
    lines.push_back(Text.substr(0, end));
    const std::size_t next = Text.substr(end, 2) == "\r\n" ? end + 2 : end + 1;
    Text.remove_prefix(next);
  }
  return lines;
}

std::string_view TrimSpaces(std::string_view Text) {
  while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
  while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
  return Text;
}

// Splits Line at Separator with CSV's quoting, or returns why it cannot.
struct TFields {
  std::vector<std::string> Fields;
  const char* Error = nullptr;
};

TFields SplitFields(std::string_view Line, char Separator) {
  TFields result;
  std::size_t i = 0;
  for (;;) {
    while (i < Line.size() && Line[i] == ' ') ++i;
    std::string field;
    if (i < Line.size() && Line[i] == '"') {
      for (++i;; ++i) {
        if (i >= Line.size()) return {{}, kOpenQuote};
        if (Line[i] == '"') {
          if (i + 1 < Line.size() && Line[i + 1] == '"') {
            field += '"';
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          field += Line[i];
        }
      }
      while (i < Line.size() && Line[i] == ' ') ++i;
      if (i < Line.size() && Line[i] != Separator) return {{}, kAfterQuote};
    } else {
      const std::size_t end = std::min(Line.find(Separator, i), Line.size());
      field = TrimSpaces(Line.substr(i, end - i));
      i = end;
    }
    result.Fields.push_back(std::move(field));
    if (i >= Line.size()) return result;
    ++i;  // past the separator
  }
}

// A line holding a tab outside quotes is split at tabs, any other at commas.
char Separator(std::string_view Line) {
  bool quoted = false;
  for (char c : Line) {
    if (c == '"') quoted = !quoted;
    if (c == '\t' && !quoted) return '\t';
  }
  return ',';
}

bool NamesPicture(const std::string& Card) {
  if (Card.size() < 4) return false;
  std::string extension = Card.substr(Card.size() - 4);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension == ".bmp" || extension == ".png" || extension == ".gif";
}

// In code page 932, 0x5C is the backslash of paths, and a Japanese Windows shows it as a yen
// sign: a spreadsheet there writes a price of currency format as "\1,280". In front of a
// price it can only be the yen sign.
std::string YenSignFromBackslash(std::string PriceText) {
  const std::size_t first = PriceText.find_first_not_of(" \t");
  if (first != std::string::npos && PriceText[first] == '\\') PriceText.replace(first, 1, "\u00A5");
  return PriceText;
}

std::string ResolveCard(const std::string& ListFolder, const std::string& Card) {
  if (ListFolder.empty()) return Card;
  return Utf8FromPath(PathFromUtf8(ListFolder) / PathFromUtf8(Card));
}

}  // namespace

std::vector<TPriceListEntry> ReadPriceList(std::string_view Bytes, const std::string& ListFolder) {
  if (Bytes.starts_with(kUtf8ByteOrderMark)) Bytes.remove_prefix(kUtf8ByteOrderMark.size());
  // A code page 932 file is rarely well-formed UTF-8: its lead bytes 81..9F are UTF-8
  // continuation bytes. Code page 932 keeps CR, LF, tab, comma and the quote out of its two-byte
  // characters, so its lines and fields can be found before converting.
  const bool utf8 = IsUtf8(Bytes);

  std::vector<TPriceListEntry> entries;
  bool headerPossible = true;
  std::int64_t number = 0;
  for (std::string_view raw : SplitLines(Bytes)) {
    TPriceListEntry entry;
    entry.Line = ++number;
    std::string line;
    if (utf8) {
      line = raw;
    } else if (std::optional<std::string> converted = Utf8FromCodePage932(raw)) {
      line = std::move(*converted);
    } else {
      entry.Error = kNotText;
      entries.push_back(std::move(entry));
      headerPossible = false;
      continue;
    }

    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    const char separator = Separator(line);
    TFields split = SplitFields(line, separator);
    std::vector<std::string>& fields = split.Fields;
    while (!fields.empty() && fields.back().empty()) fields.pop_back();
    if (!split.Error && fields.empty()) continue;  // a row of empty cells
    const bool mayBeHeader = headerPossible;
    headerPossible = false;
    if (split.Error) {
      entry.Error = split.Error;
      entries.push_back(std::move(entry));
      continue;
    }

    // Fields after the card are one price split at its commas, or too many.
    std::string priceText;
    for (std::size_t f = 1; f < fields.size(); ++f) {
      if (f > 1) priceText += separator;
      priceText += fields[f];
    }
    if (!utf8) priceText = YenSignFromBackslash(std::move(priceText));
    const std::optional<TStampedTag> tag =
        fields.size() > 1 ? ReadTagText(priceText) : std::nullopt;
    if (!tag && mayBeHeader && !NamesPicture(fields[0])) continue;

    if (!fields[0].empty()) entry.Card = ResolveCard(ListFolder, fields[0]);
    if (fields[0].empty())
      entry.Error = kNoCard;
    else if (tag)
      entry.Tag = *tag;
    else if (fields.size() == 1)
      entry.Error = kNoPrice;
    else if (fields.size() > 2)
      entry.Error = kExtraFields;
    else
      entry.Error = kNotAPriceText;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string PriceListFolder(const std::string& ListFile) {
  return Utf8FromPath(PathFromUtf8(ListFile).parent_path());
}

}  // namespace korvel
