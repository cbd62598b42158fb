// korvel-cli stamp --prices, run as a program: each list's outputs must be what stamping each
// card alone at its price makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "compose/CardComposer.h"
#include "formats/Picture.h"
#include "tests/BmpBuilder.h"
#include "tests/CliRun.h"
#include "tests/ComposeFixtures.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

using test::kCli;
using test::kData;
using test::RunResult;

// The message expected for a price that is refused; a list line's error carries it after "LINE: ".
constexpr const char* kNotAPrice = "金額は 0 から 99999 までの整数で入力してください";

class CliPricesTest : public ::testing::Test {
protected:
  // Copies the sample cards into cards/, one of them under a non-ASCII name, and writes card4
  // again as c.png. It also builds small.bmp with 74 and 93 as its last MakePicture arguments, for
  // the line refused for its size.
  CliPricesTest() : folder_("cli-prices") {
    fs::create_directory(folder_.Path() / "cards");
    for (const char* name : {"card4.bmp", "card8.bmp", "card24.bmp"})
      fs::copy_file(kData + "samples/" + name, File(std::string("cards/") + name));
    fs::copy_file(kData + "samples/card8.bmp", File("cards/カード.bmp"));
    TVxDIB card;
    card.LoadFromFile(kData + "samples/card4.bmp");
    SavePicture(card, File("cards/c.png"));
    TVxDIB small;
    test::MakePicture(small, 8, {0xFFFFFF}, [](int, int) { return 0; }, 74, 93);
    small.SaveToFile(File("cards/small.bmp"));
  }

  std::string File(const std::string& name) const { return folder_.File(name); }

  // Every run is a stamp, with the same three masks appended after the caller's arguments.
  RunResult Run(std::vector<std::string> args, const std::string& redirections = "") {
    args.insert(args.begin(), "stamp");
    for (const char* mask : {"tag", "font", "so"})
      args.insert(args.end(), {std::string("--") + mask, kData + mask + "00.bmp"});
    return test::RunProgram(kCli, args, File("stdout"), File("stderr"), redirections);
  }

  void WriteList(const std::string& name, const std::string& bytes) {
    std::ofstream(File(name), std::ios::binary) << bytes;
  }

  // The card stamped alone with Tag ("1280" or "sold-out") and Extra: its file and its indices.
  std::pair<std::string, std::string> Alone(const std::string& card, const std::string& tag,
                                            const std::string& extension,
                                            const std::vector<std::string>& extra) {
    // Stamps the card alone to a file with the extension of the list's output, then reads the file
    // and removes it before the next call.
    const std::string out = File("alone" + extension);
    std::vector<std::string> args = {card, "-o", out};
    if (tag == "sold-out")
      args.push_back("--sold-out");
    else
      args.insert(args.end(), {"--price", tag});
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string file = test::Slurp(out);
    fs::remove(out);
    // The report line reads "CARD -> OUT ih:..."; the +1 skips the space, so indices runs from
    // "ih:" up to the first newline.
    const std::size_t indices = r.out.find(" ih:") + 1;
    return {file, r.out.substr(indices, r.out.find('\n') - indices)};
  }

  test::TempFolder folder_;
};

// A line the list is expected to stamp: the card (in cards/), its tag, its output's name.
struct Stamped {
  std::string card;
  std::string tag;
  std::string output;
};

TEST_F(CliPricesTest, ListsAreStampedAsEachCardAlone) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> extra;  // options beside --prices and --out-dir
    std::vector<Stamped> stamped;
    std::vector<std::string> errors;  // "LINE: MESSAGE"
  };
  const std::string absent = File("cards/none.bmp");
  const std::string out = File("out");
  const Case cases[] = {
      {"UTF-8, a header, comments, quotes and both tags",
       "Card,Price\n# summer sale\n\ncards/card8.bmp,\"1,280\"\ncards/card8.bmp,完売\n"
       "\"cards/card4.bmp\",¥980\ncards/c.png,１２円\n",
       {"--colors", "palette"},
       {{"card8.bmp", "1280", "card8-1280.bmp"},
        {"card8.bmp", "sold-out", "card8-完売.bmp"},
        {"card4.bmp", "980", "card4-980.bmp"},
        {"c.png", "12", "c-12.png"}},
       {}},
      {"UTF-8 with a byte-order mark, tabs and CR LF",
       "\xEF\xBB\xBF" "カード\t金額\r\ncards/カード.bmp\t5\r\ncards/card24.bmp\tsold-out\r\n",
       {},
       {{"カード.bmp", "5", "カード-5.bmp"}, {"card24.bmp", "sold-out", "card24-完売.bmp"}},
       {}},
      {"Shift_JIS as a spreadsheet on Windows saves it",
       // カード,金額 / cards/カード.bmp,完売 / cards/card4.bmp,"1,000円"
       "\x83\x4A\x81\x5B\x83\x68,\x8B\xE0\x8A\x7A\r\n"
       "cards/\x83\x4A\x81\x5B\x83\x68.bmp,\x8A\xAE\x94\x84\r\n"
       "cards/card4.bmp,\"1,000\x89\x7E\"\r\n",
       {"--high", "3", "--low", "1"},
       {{"カード.bmp", "sold-out", "カード-完売.bmp"}, {"card4.bmp", "1000", "card4-1000.bmp"}},
       {}},
      {"lines that cannot be stamped are reported, and the rest go on",
       "cards/card8.bmp,5\ncards/none.bmp,5\ncards/card4.bmp,-500\ncards/small.bmp,7\n"
       "cards/card8.bmp,5\ncards/card4.bmp,1,2\ncards/card4.bmp,6\n",
       {},
       {{"card8.bmp", "5", "card8-5.bmp"}, {"card4.bmp", "6", "card4-6.bmp"}},
       {"2: Cannot open file \"" + absent + "\". No such file or directory",
        std::string("3: ") + kNotAPrice, "4: 画像がカードサイズではありません",
        "5: line 1 writes " + out + "/card8-5.bmp already",
        "6: the line has more than CARD and PRICE; a PRICE with commas goes in quotes (\"1,280\")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The output folder is emptied for each case, so the listing at the end sees only that case's
    // files.
    fs::remove_all(out);
    WriteList("list.csv", c.list);
    std::vector<std::string> args = {"--prices", File("list.csv"), "--out-dir", out};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = Run(args);

    std::string expectedErr;
    // Each error follows "korvel-cli: LIST:", so a line reads "korvel-cli: LIST:3: MESSAGE".
    for (const std::string& error : c.errors)
      expectedErr += "korvel-cli: " + File("list.csv") + ":" + error + "\n";
    EXPECT_EQ(r.err, expectedErr);
    // Any failed line makes the exit status 1, though the other lines are still stamped.
    EXPECT_EQ(r.status, c.errors.empty() ? 0 : 1);
    std::string expectedOut;
    std::set<std::string> outputs;
    // Each expected output must equal the same card stamped alone with the same extra options, and
    // the expected report line carries the indices that run printed.
    for (const Stamped& s : c.stamped) {
      const std::string card = File("cards/" + s.card);
      const auto [file, indices] = Alone(card, s.tag, fs::path(s.output).extension().string(), c.extra);
      expectedOut += card + " -> " + out + "/" + s.output + " " + indices + "\n";
      EXPECT_EQ(test::Slurp(out + "/" + s.output), file) << s.output;
      outputs.insert(s.output);
    }
    EXPECT_EQ(r.out, expectedOut);
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(out)) written.insert(entry.path().filename().string());
    // The folder must hold exactly the expected outputs, with nothing for the refused lines.
    EXPECT_EQ(written, outputs);
  }
}

TEST_F(CliPricesTest, AListFromStandardInputAndOneOutput) {
  const std::string card = File("cards/card8.bmp");
  const auto [file, indices] = Alone(card, "1280", ".bmp", {});

  // A list of one card may go to -o.
  WriteList("one.csv", "Card,Price\n" + card + ",1280\n");
  // "-" reads the list from standard input, and a list with one card may name its output with -o.
  RunResult r = Run({"--prices", "-", "-o", File("one.bmp")}, "<" + test::Quote(File("one.csv")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, card + " -> " + File("one.bmp") + " " + indices + "\n");
  EXPECT_EQ(test::Slurp(File("one.bmp")), file);

  // The picture on standard output, its line on standard error.
  r = Run({"--prices", File("one.csv"), "-o", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, file);
  EXPECT_EQ(r.err, card + " -> - " + indices + "\n");

  // A line that cannot be read is reported under standard input.
  WriteList("bad.csv", card + ",12.5\n");
  r = Run({"--prices", "-", "-o", File("bad.bmp")}, "<" + test::Quote(File("bad.csv")));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("korvel-cli: standard input:1: ") + kNotAPrice + "\n");
  EXPECT_FALSE(fs::exists(File("bad.bmp")));

  // A list that cannot be opened makes the run exit 1 with the system's message.
  r = Run({"--prices", File("missing.csv"), "--out-dir", File("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "korvel-cli: " + File("missing.csv") + ": Cannot open file \"" + File("missing.csv") +
                       "\". No such file or directory\n");
}

TEST_F(CliPricesTest, UsageErrors) {
  WriteList("two.csv", "cards/card4.bmp,1\ncards/card8.bmp,2\n");
  WriteList("none.csv", "Card,Price\n");
  const std::string list = File("two.csv");
  // The usage errors are -o with more than one card or with none, neither -o nor --out-dir, both
  // of them, an extra card, --price or --sold-out beside --prices, and --prices without a list.
  const std::vector<std::vector<std::string>> cases = {
      {"--prices", list, "-o", File("o.bmp")},  // -o takes one card
      {"--prices", File("none.csv"), "-o", File("o.bmp")},
      {"--prices", list},
      {"--prices", list, "--out-dir", File("out"), "-o", File("o.bmp")},
      {"--prices", list, "--out-dir", File("out"), File("cards/card4.bmp")},
      {"--prices", list, "--out-dir", File("out"), "--price", "5"},
      {"--prices", list, "--out-dir", File("out"), "--sold-out"},
      {"--prices"},
  };
  for (const auto& args : cases) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.err.rfind("korvel-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(File("o.bmp")));
  EXPECT_FALSE(fs::exists(File("out")));
}

}  // namespace
}  // namespace korvel
