// Prices as typed or as a spreadsheet writes them, and price lists read line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compose/PriceList.h"
#include "compose/PriceText.h"
#include "platform/SystemPaths.h"

namespace korvel {
namespace {

TEST(PriceText, WholeNumbersAsPeopleAndSpreadsheetsWriteThem) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> price;
  };
  // The accepted cases show the rules: at most 99999, an optional plus, a yen sign before or 円
  // after but not both, and full-width digits and commas. Commas must split the digits into groups
  // of three, with at most three before the first one, so "1,28" and "1234,567" fail. Too many
  // digits, as in "100000" or "99999999999999999999", are refused rather than wrapped round.
  const Case cases[] = {
      {"0", 0},
      {"1280", 1280},
      {"99999", 99999},
      {"007", 7},
      {"+5", 5},
      {"＋5", 5},
      {"1,280", 1280},
      {"12,345", 12345},
      {"99,999", 99999},
      {"１２８０", 1280},
      {"１，２８０", 1280},
      {"1，280", 1280},
      {"¥1,280", 1280},
      {"￥1280", 1280},
      {"1280円", 1280},
      {"１，２８０円", 1280},
      {"+¥5", 5},
      {"  1280\t", 1280},
      {"\u30001280\u3000", 1280},  // ideographic spaces
      // Not prices.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-500", std::nullopt},
      {"-0", std::nullopt},
      {"12.5", std::nullopt},
      {"100000", std::nullopt},
      {"100,000", std::nullopt},
      {"99999999999999999999", std::nullopt},  // no overflow to a small number
      {"1,28", std::nullopt},
      {"1,2800", std::nullopt},
      {"1280,", std::nullopt},
      {",280", std::nullopt},
      {"1234,567", std::nullopt},
      {"1 280", std::nullopt},
      {"¥1280円", std::nullopt},
      {"1280¥", std::nullopt},
      {"円1280", std::nullopt},
      {"\\1280", std::nullopt},
      {"++5", std::nullopt},
      {"+", std::nullopt},
      {"¥", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"abc", std::nullopt},
      {"完売", std::nullopt},
  };
  // Streaming the text names the failing case in the message.
  for (const Case& c : cases) EXPECT_EQ(ReadPriceText(c.text), c.price) << c.text;
}

TEST(PriceText, TagsArePricesOrSoldOut) {
  // The sold-out words match without regard to case and with spaces around them, so " Sold-Out "
  // counts.
  for (const std::string text : {"完売", "sold-out", "SOLD-OUT", " Sold-Out "}) {
    // This ASSERT stops the test before the optional is dereferenced if it is empty.
    ASSERT_TRUE(ReadTagText(text)) << text;
    EXPECT_EQ(ReadTagText(text)->Kind, TTagKind::SoldOut) << text;
  }
  const std::optional<TStampedTag> price = ReadTagText("¥1,280");
  ASSERT_TRUE(price);
  EXPECT_EQ(price->Kind, TTagKind::Price);
  EXPECT_EQ(price->Price, 1280);
  // Only the exact words count: "soldout", "sold out" and "完売済" are neither a price nor sold-out.
  for (const std::string text : {"soldout", "sold out", "完売済", ""})
    EXPECT_FALSE(ReadTagText(text)) << text;
}

// An entry as a line of text: "LINE CARD TAG" or "LINE CARD! ERROR".
std::string Describe(const TPriceListEntry& e) {
  std::string text = std::to_string(e.Line) + " " + e.Card;
  // An entry with an error shows its error after "!", and its tag is not looked at.
  if (!e.Error.empty()) return text + "! " + e.Error;
  return text + " " + (e.Tag.Kind == TTagKind::SoldOut ? "sold-out" : std::to_string(e.Tag.Price));
}

// The folder goes to ReadPriceList, and the default empty folder leaves card names as written.
std::vector<std::string> Read(const std::string& bytes, const std::string& folder = "") {
  std::vector<std::string> lines;
  for (const TPriceListEntry& e : ReadPriceList(bytes, folder)) lines.push_back(Describe(e));
  return lines;
}

using Lines = std::vector<std::string>;

TEST(PriceList, LinesFieldsAndQuotes) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines entries;
  };
  // kNotAPriceText is copied into a std::string so that the expected lines can join it with +.
  const std::string notAPrice = kNotAPriceText;
  const Case cases[] = {
      {"commas, tabs, CR LF and a missing last line end",
       "a.bmp,1280\r\nb.bmp\t完売\r\nc.bmp, 5 \n/abs/d.png,sold-out",
       {"1 a.bmp 1280", "2 b.bmp sold-out", "3 c.bmp 5", "4 /abs/d.png sold-out"}},
      {"lines ending in CR alone", "a.bmp,1\rb.bmp,2\r", {"1 a.bmp 1", "2 b.bmp 2"}},
      {"a header, blank lines, comments and empty rows are skipped",
       "カード,金額\n\n# a comment\n  # another\n,,\na.bmp,\"¥1,280\",,\n \t\nb.bmp,1",
       {"6 a.bmp 1280", "8 b.bmp 1"}},
      {"a header after comments", "# prices\nCard\tPrice\na.bmp\t3", {"3 a.bmp 3"}},
      {"only the first line can be a header", "a.bmp,1\nCard,Price",
       {"1 a.bmp 1", "2 Card! " + notAPrice}},
      {"a first card line with a bad price is no header", "a.BMP,12.5\nb.gif,abc",
       {"1 a.BMP! " + notAPrice, "2 b.gif! " + notAPrice}},
      {"quotes hold separators and doubled quotes",
       "\"a,b.bmp\",\"1,280\"\n\"say \"\"hi\"\".bmp\" , \"完売\"\n\"t\tab.bmp\",9",
       {"1 a,b.bmp 1280", "2 say \"hi\".bmp sold-out", "3 t\tab.bmp 9"}},
      {"an unquoted price with commas is taken back together",
       "a.bmp,1,280\nb.bmp,1,28\nc.bmp,1280,note\nd.bmp\t1\t2",
       {"1 a.bmp 1280", "2 b.bmp! " + std::string(
            "the line has more than CARD and PRICE; a PRICE with commas goes in quotes (\"1,280\")"),
        "3 c.bmp! the line has more than CARD and PRICE; a PRICE with commas goes in quotes "
        "(\"1,280\")",
        "4 d.bmp! the line has more than CARD and PRICE; a PRICE with commas goes in quotes "
        "(\"1,280\")"}},
      {"lines that cannot be read",
       "a.bmp,1\nb.bmp\n,5\n\"c.bmp,5\n\"d.bmp\"x,5\ne.bmp,-500\nf.bmp,100000",
       {"1 a.bmp 1", "2 b.bmp! the line has no PRICE: write CARD,PRICE or CARD<TAB>PRICE",
        "3 ! the line has no CARD", "4 ! a quoted field is not closed",
        "5 ! text follows a closing quote", "6 e.bmp! " + notAPrice,
        "7 f.bmp! " + notAPrice}},
      {"nothing but a header", "Card,Price\n", {}},
      {"nothing at all", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.bytes), c.entries) << c.name;
}

TEST(PriceList, CardsAreTakenFromTheListsFolder) {
  // A relative card gets the folder and the platform's own separator in front, and its own "/"
  // stays as written. An absolute card is left as it is.
  const std::string lists = std::string("lists") + char(std::filesystem::path::preferred_separator);
  const std::string absolute = Utf8FromPath(std::filesystem::current_path()) + "/c.bmp";
  EXPECT_EQ(Read("a.bmp,1\nsub/b.bmp,2\n" + absolute + ",3", "lists"),
            (Lines{"1 " + lists + "a.bmp 1", "2 " + lists + "sub/b.bmp 2", "3 " + absolute + " 3"}));
  // The folder is the part of the path before the file name. A bare name and "-" both give the
  // empty folder.
  EXPECT_EQ(PriceListFolder("lists/prices.csv"), "lists");
  EXPECT_EQ(PriceListFolder("prices.csv"), "");
  EXPECT_EQ(PriceListFolder("-"), "");
}

TEST(PriceList, Utf8WithOrWithoutAByteOrderMarkElseShiftJis) {
  const Lines expected{"2 カード.bmp 1280", "3 表\\x.bmp sold-out"};
  const std::string utf8 = "カード,金額\nカード.bmp,\"１，２８０円\"\n表\\x.bmp,完売\n";
  EXPECT_EQ(Read(utf8), expected);
  // A leading UTF-8 byte order mark is dropped, and the result is the same.
  EXPECT_EQ(Read("\xEF\xBB\xBF" + utf8), expected);
  // The same list as a spreadsheet on a Japanese Windows saves it (code page 932, CR LF).
  const std::string shiftJis =
      "\x83\x4A\x81\x5B\x83\x68,\x8B\xE0\x8A\x7A\r\n"
      "\x83\x4A\x81\x5B\x83\x68.bmp,\"\x82\x50\x81\x43\x82\x51\x82\x57\x82\x4F\x89\x7E\"\r\n"
      "\x95\x5C\\x.bmp,\x8A\xAE\x94\x84\r\n";
  // Text that is not UTF-8 is read as code page 932, and this gives the same two entries as the
  // UTF-8 list.
  EXPECT_EQ(Read(shiftJis), expected);
  // There a backslash before a price is the yen sign Windows shows for it; in UTF-8 it is not.
  EXPECT_EQ(Read("\x95\x5C.bmp,\\1,280\na.bmp,\" \\5\""),
            (Lines{"1 表.bmp 1280", "2 a.bmp 5"}));
  EXPECT_EQ(Read("a.bmp,\\5"), (Lines{"1 a.bmp! " + std::string(kNotAPriceText)}));
  // A line that is not code page 932 either is an error of its own.
  EXPECT_EQ(Read("\x83\x4A.bmp,1\nb.bmp,2\x83\nc.bmp,3"),
            (Lines{"1 カ.bmp 1",
                   "2 ! the line is neither UTF-8 nor Shift_JIS (code page 932) text",
                   "3 c.bmp 3"}));
}

}  // namespace
}  // namespace korvel
