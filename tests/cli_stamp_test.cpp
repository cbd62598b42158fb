// korvel-cli stamp, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "compose/CardComposer.h"
#include "compose/ImagePaths.h"
#include "compose/ProgramFolders.h"
#include "compose/TagStamp.h"
#include "tests/BmpBuilder.h"
#include "tests/CliRun.h"
#include "tests/ComposeFixtures.h"
#include "tests/PictureBuilders.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

using test::kCli;
using test::kData;
using test::Quote;
using test::RunResult;
using test::Slurp;

// Fixture that runs the stamp subcommand of the command-line program as a child process. Every
// path handed to it through File() lies inside one temporary folder, and each run's stdout and
// stderr are captured to fixed files in that folder, so each run overwrites the last run's
// capture.
class CliStampTest : public ::testing::Test {
protected:
  CliStampTest() : folder_("cli-stamp") {}

  // Prepends the subcommand word, so callers pass only the subcommand's own arguments. The program
  // parameter defaults to kCli but can name a copied binary, which the folder-lookup tests use to
  // control where the program looks for masks and settings.
  RunResult Run(const std::vector<std::string>& args, const std::string& program = kCli) {
    std::vector<std::string> words{"stamp"};
    words.insert(words.end(), args.begin(), args.end());
    return test::RunProgram(program, words, folder_.File("stdout"), folder_.File("stderr"));
  }

  std::string File(const std::string& name) const { return folder_.File(name); }

  // What the window would make of card with the default masks of data/.
  test::Bytes Expected(const std::string& card, TTagKind kind, TColorMode mode, std::int32_t price) {
    // The composer gets the same three mask files that Masks() passes on the command line. A
    // byte-for-byte comparison with the program's output then checks only the program's handling
    // of the card, not a different choice of masks.
    TCardComposer composer;
    composer.SetTagImagePath(kData + "tag00.bmp");
    composer.SetFontImagePath(kData + "font00.bmp");
    composer.SetSOImagePath(kData + "so00.bmp");
    // A refused card fails here loudly rather than quietly producing an expectation that no real
    // run could match.
    EXPECT_TRUE(composer.LoadImage(card).Accepted);
    composer.Draw(kind, mode, price);
    return test::SaveBytes(composer.ResultDIB());
  }

  // The order matters: index 1 is the tag path, which the huge-mask test overwrites in place.
  std::vector<std::string> Masks() const {
    return {"--tag", kData + "tag00.bmp", "--font", kData + "font00.bmp", "--so", kData + "so00.bmp"};
  }

  test::TempFolder folder_;
};

// Three cards of 4, 8 and 24 bits go through one run into an output folder that does not exist
// yet. Each card gives one stdout line of the form "input -> output index-pair", with the pair
// taken from a fresh composer's used-colour choice, and its file must equal the composer's own
// result.
TEST_F(CliStampTest, StampsABatchAsTheWindowWould) {
  const std::string out = File("out/new");  // the output folder is made
  std::vector<std::string> args = {kData + "samples/card4.bmp", kData + "samples/card8.bmp",
                                   kData + "samples/card24.bmp", "--out-dir", out, "--price", "1280"};
  const auto masks = Masks();
  args.insert(args.end(), masks.begin(), masks.end());
  const RunResult r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::string expectedOut;
  for (const char* name : {"card4.bmp", "card8.bmp", "card24.bmp"}) {
    const std::string card = kData + "samples/" + name;
    TCardComposer composer;
    composer.LoadImage(card);
    // The index pair is what the composer picks for Used mode, since no --colors flag was given.
    expectedOut += card + " -> " + out + "/" + name + " " +
                   IndexPairText(composer.UsedIndexHigh(), composer.UsedIndexLow()) + "\n";
    EXPECT_EQ(test::ReadFile(out + "/" + name), Expected(card, TTagKind::Price, TColorMode::Used, 1280))
        << name;
  }
  EXPECT_EQ(r.out, expectedOut);
  // Exactly three entries: the folder holds the three stamped cards and nothing else, such as a
  // leftover temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 3);
}

// Palette mode with --sold-out reports the palette indices in place of the used ones. Explicit
// --high and --low are printed as given ("ih:9 il:3") and painted as given. An index outside the
// card's palette is refused with status 1.
TEST_F(CliStampTest, ColourModesSoldOutAndExplicitIndices) {
  const std::string card = kData + "samples/card4.bmp";
  std::vector<std::string> common = Masks();
  auto run = [&](std::vector<std::string> extra) {
    extra.insert(extra.begin(), {card, "-o", File("o.bmp")});
    extra.insert(extra.end(), common.begin(), common.end());
    return Run(extra);
  };
  TCardComposer composer;
  composer.LoadImage(card);

  // Palette mode with a sold-out tag must match the composer drawing SoldOut with price 0.
  RunResult r = run({"--colors", "palette", "--sold-out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, card + " -> " + File("o.bmp") + " " +
                       IndexPairText(composer.PaletteIndexHigh(), composer.PaletteIndexLow()) + "\n");
  EXPECT_EQ(test::ReadFile(File("o.bmp")), Expected(card, TTagKind::SoldOut, TColorMode::Palette, 0));

  // A negative price is accepted, with exit status 0.
  r = run({"--high", "9", "--low", "3", "--price", "-20"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, card + " -> " + File("o.bmp") + " ih:9 il:3\n");
  TVxDIB stamped;
  stamped.LoadFromFile(File("o.bmp"));
  EXPECT_EQ(stamped.GetPixels(40, 85), 9);  // the tag's bright face
  EXPECT_EQ(stamped.GetPixels(1, 80), 3);   // its dark rim

  // A 16-colour card has no entry 16.
  fs::remove(File("o.bmp"));
  // The card has 16 colours, so valid indices run from 0 to 15, and 16 is the first out of range.
  r = run({"--high", "16", "--low", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "korvel-cli: " + card + ": palette index 16 is not in the card's 16-colour palette\n");
  EXPECT_FALSE(fs::exists(File("o.bmp")));
}

// One run gets four inputs: a card of the wrong size, a missing file, a text file and a good card.
// Each failure gets its own stderr line in input order, the good card is still stamped, and the
// exit status is 1 because at least one card failed.
TEST_F(CliStampTest, FailedCardsAreReportedAndTheBatchGoesOn) {
  TVxDIB small;
  // An 8-bit picture made with sizes 74 and 93, which the program refuses as not card-sized.
  test::MakePicture(small, 8, {0xFFFFFF}, [](int, int) { return 0; }, 74, 93);
  small.SaveToFile(File("small.bmp"));
  std::ofstream(File("junk.bmp")) << "This is a text file, not a picture of any kind.";
  const std::string out = File("out");
  fs::create_directory(out);
  const std::string good = kData + "samples/card8.bmp";

  std::vector<std::string> args = {File("small.bmp"), File("missing.bmp"), File("junk.bmp"), good,
                                   "--out-dir", out};
  const auto masks = Masks();
  args.insert(args.end(), masks.begin(), masks.end());
  const RunResult r = Run(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "korvel-cli: " + File("small.bmp") + ": 画像がカードサイズではありません\n"
            "korvel-cli: " + File("missing.bmp") + ": Cannot open file \"" + File("missing.bmp") +
                "\". No such file or directory\n"
            "korvel-cli: " + File("junk.bmp") + ": TVxInternalDIB.LoadFromFile: File type is invalid\n");
  // Only the start of the good card's stdout line is checked; the index pair that follows is not
  // pinned here.
  EXPECT_EQ(r.out.substr(0, good.size() + 4), good + " -> ");
  // One entry only: the failed cards leave nothing behind in the output folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::exists(out + "/card8.bmp"));
}

// A card of the wrong size is refused from its header: these have sound headers and broken
// pixels, which a decoder would have reported instead.
TEST_F(CliStampTest, AWrongSizeCardIsRefusedBeforeItsPixelsAreRead) {
  // A 100 by 80 truecolour PNG (colour type 2, three samples per pixel).
  test::PngSpec png;
  png.width = 100;
  png.height = 80;
  png.colorType = 2;
  png.samples.assign(100 * 80 * 3, 7);
  test::Bytes pngFile = test::BuildPng(png);
  // The last 12 bytes of a PNG are its IEND chunk, and the 4 bytes before that are the preceding
  // chunk's CRC. Going 5 bytes further back from the IEND start lands on pixel data, so the header
  // stays readable while the pixels cannot be decoded.
  pngFile[pngFile.size() - 12 - 5] ^= 0xFF;  // inside the compressed rows
  test::BmpSpec bmp;
  bmp.width = 100;
  bmp.height = 80;
  bmp.bitCount = 24;
  // A 24-bit row of 100 pixels is 300 bytes, already a multiple of 4, so 80 rows need 24000 bytes.
  // Only 300 are supplied, while bfSize claims the full 54 + 24000, so the header alone looks
  // consistent.
  bmp.pixels.assign(300, 0);  // of 24000 bytes
  bmp.bfSize = 54 + 24000;
  const std::pair<const char*, test::Bytes> cards[] = {{"wide.png", pngFile}, {"wide.bmp", test::BuildBmp(bmp)}};
  // Both files must give the size message, not a decoding error, and must produce no output.
  for (const auto& [name, bytes] : cards) {
    std::ofstream(File(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::vector<std::string> args = {File(name), "-o", File("out.bmp")};
    const auto masks = Masks();
    args.insert(args.end(), masks.begin(), masks.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.err, "korvel-cli: " + File(name) + ": 画像がカードサイズではありません\n") << name;
    EXPECT_FALSE(fs::exists(File("out.bmp"))) << name;
  }
}

// The error line names the file that failed: a missing mask, an output path in a folder that does
// not exist, or an output folder that cannot be created. None of these produce output on stdout.
TEST_F(CliStampTest, UnreadableMaskAndUnwritableOutputNameTheFile) {
  const std::string card = kData + "samples/card4.bmp";
  RunResult r = Run({card, "-o", File("o.bmp"), "--tag", File("nothing.bmp"), "--font",
                     kData + "font00.bmp"});
  // No --so flag is given, so the sold-out mask comes from the default lookup; only the missing
  // tag causes this failure.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "korvel-cli: " + File("nothing.bmp") + ": Cannot open file \"" +
                       File("nothing.bmp") + "\". No such file or directory\n");
  EXPECT_FALSE(fs::exists(File("o.bmp")));

  const std::string target = File("no-such-folder/o.bmp");
  r = Run({card, "-o", target, "--tag", kData + "tag00.bmp", "--font", kData + "font00.bmp"});
  EXPECT_EQ(r.status, 1);
  // The message names the file asked for, not the temporary file written first.
  EXPECT_EQ(r.err, "korvel-cli: " + target + ": Cannot create file \"" + target +
                       "\". No such file or directory\n");
  // The stdout line is written only after the card is saved, so a failed save prints nothing.
  EXPECT_EQ(r.out, "");

  // An output folder that cannot be made fails the call before any card is read.
  std::ofstream(File("plain")) << "a file, not a folder";
  r = Run({card, "--out-dir", File("plain/out")});
  EXPECT_EQ(r.status, 1);
  // rfind with position 0 is a prefix test. The system's text after ". " is left unchecked because
  // it depends on the platform.
  EXPECT_EQ(r.err.rfind("korvel-cli: " + File("plain/out") + ": Cannot create folder \"" +
                            File("plain/out") + "\". ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
}

// A bad tag (missing) or a bad font (a 9 by 14 picture) fails every card. small.bmp is never
// created in this test, so it fails on opening instead. The bad file's line appears once for each
// card that reaches it, both before and after that card, so the failure is not reported just once
// per batch.
TEST_F(CliStampTest, AMaskOrFontThatCannotBeReadFailsEveryCardOfTheBatch) {
  TVxDIB narrow;
  // A 24-bit picture filled with 0x0000FF, made with sizes 9 and 14, which the program rejects
  // with kInvalidFontText.
  test::MakePicture(narrow, 24, {}, [](int, int) { return 0x0000FF; }, 9, 14);
  narrow.SaveToFile(File("narrow.bmp"));
  const std::string out = File("out");
  const std::string card4 = kData + "samples/card4.bmp", card8 = kData + "samples/card8.bmp";
  const std::string missing = File("nothing.bmp");
  // named is the path the error line must blame, and message is the text that follows it.
  const struct {
    std::string tag, font, named, message;
  } cases[] = {
      {missing, kData + "font00.bmp", missing,
       "Cannot open file \"" + missing + "\". No such file or directory"},
      {kData + "tag00.bmp", File("narrow.bmp"), File("narrow.bmp"), kInvalidFontText},
  };
  for (const auto& c : cases) {
    // A card that fails before it is stamped is reported as itself, before and after the first
    // card that reads the bad file.
    const RunResult r = Run({card4, File("small.bmp"), card8, "--out-dir", out, "--tag", c.tag,
                             "--font", c.font});
    EXPECT_EQ(r.status, 1);
    const std::string line = "korvel-cli: " + c.named + ": " + c.message + "\n";
    EXPECT_EQ(r.err, line + "korvel-cli: " + File("small.bmp") + ": Cannot open file \"" +
                         File("small.bmp") + "\". No such file or directory\n" + line);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(out + "/card4.bmp"));
    EXPECT_FALSE(fs::exists(out + "/card8.bmp"));
  }
}

TEST_F(CliStampTest, MaskPathsComeFromFlagsThenSettingsThenTheProgramsFolder) {
  // A copy of the program in a folder of its own, with its own masks and settings file. Each
  // sold-out mask paints a different row red, which shows which one was read.
  const fs::path bin = folder_.Path() / "bin";
  fs::create_directory(bin);
  fs::copy_file(kCli, bin / "korvel-cli");
  // Builds a 24-bit mask whose single painted row is row. The first differing row in the output
  // then shows which mask file was read.
  auto makeMask = [](const std::string& path, int row) {
    TVxDIB mask;
    test::MakePicture(mask, 24, {}, [row](int, int y) { return y == row ? 0x0000FF : 0; });
    mask.SaveToFile(path);
  };
  makeMask((bin / "so00.bmp").string(), 1);
  makeMask(File("settings-so.bmp"), 2);
  makeMask(File("flag-so.bmp"), 3);
  const std::string card = kData + "samples/card4.bmp";
  const std::string program = (bin / "korvel-cli").string();

  // Stamps a sold-out tag with the copied program and returns the first row y, scanning top to
  // bottom at column 40, where the output differs from the original card. It returns -1 if no row
  // differs.
  auto paintedRow = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {card, "-o", File("o.bmp"), "--sold-out"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = Run(args, program);
    EXPECT_EQ(r.status, 0) << r.err;
    TVxDIB result, original;
    result.LoadFromFile(File("o.bmp"));
    original.LoadFromFile(card);
    for (int y = 0; y < 94; ++y)
      if (result.GetPixels(40, y) != original.GetPixels(40, y)) return y;
    return -1;
  };
  // No flag and no settings file: the mask beside the copied program is used, which paints row 1.
  EXPECT_EQ(paintedRow({}), 1);
  // A settings file beside the program names the second mask. The [Window] section is unrelated
  // content that the reader must get past.
  std::ofstream(bin / "korvel.ini") << "[Window]\nTop=1\n[ImageFile]\nSOImage=" << File("settings-so.bmp")
                                    << "\n";
  EXPECT_EQ(paintedRow({}), 2);
  // A --so flag overrides the settings file, giving row 3.
  EXPECT_EQ(paintedRow({"--so", File("flag-so.bmp")}), 3);
}

// An installed korvel-cli (a bin folder with the installed data folder beside it) takes its
// default pictures from the data folder and its settings from the user's configuration folder,
// as the window does.
TEST_F(CliStampTest, InstalledProgramUsesTheDataFolderAndTheUsersSettings) {
  const fs::path bin = folder_.Path() / "prefix" / "bin";
  fs::create_directories(bin);
  fs::copy_file(kCli, bin / "korvel-cli");
  // The trailing slash gives InstalledDataFolder a folder path with its separator.
  const fs::path data = InstalledDataFolder(bin.string() + "/");
  fs::create_directories(data);
  for (const char* name : {kTagImageName, kFontImageName, kSOImageName})
    fs::copy_file(kData + name, data / name);
  const std::string config = File("config");
  // The caller's XDG_CONFIG_HOME is saved here and put back at the end. Only EXPECT checks come in
  // between, so the restore is always reached. The child processes inherit the changed variable.
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string kept = oldConfig ? oldConfig : "";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  const std::string card = kData + "samples/card8.bmp";
  const std::string program = (bin / "korvel-cli").string();
  RunResult r = Run({card, "-o", File("o.bmp"), "--price", "1280"}, program);
  EXPECT_EQ(r.status, 0) << r.err;
  // The config folder does not exist yet, so the defaults come from the installed data folder.
  // Those are copies of the data/ masks, so the output matches Expected byte for byte.
  EXPECT_EQ(test::ReadFile(File("o.bmp")), Expected(card, TTagKind::Price, TColorMode::Used, 1280));

  // The settings file in the user's folder names another sold-out mask, which paints row 2.
  TVxDIB mask;
  test::MakePicture(mask, 24, {}, [](int, int y) { return y == 2 ? 0x0000FF : 0; });
  mask.SaveToFile(File("settings-so.bmp"));
  fs::create_directories(config + "/korvel");
  std::ofstream(config + "/korvel/korvel.ini") << "[ImageFile]\nSOImage=" << File("settings-so.bmp") << "\n";
  r = Run({card, "-o", File("o.bmp"), "--sold-out"}, program);
  EXPECT_EQ(r.status, 0) << r.err;
  TVxDIB result, original;
  result.LoadFromFile(File("o.bmp"));
  original.LoadFromFile(card);
  // Row 2 changed and row 1 did not, so the user's settings file was read rather than the copied
  // data-folder mask.
  EXPECT_NE(result.GetPixels(40, 2), original.GetPixels(40, 2));
  EXPECT_EQ(result.GetPixels(40, 1), original.GetPixels(40, 1));

  if (oldConfig)
    ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(CliStampTest, AMixedBatchPaintsEachCardInsideItsOwnPalette) {
  // A 16-colour card, then a 1-bit card of dark blue with an orange drawing, then the same
  // drawing as a run-length-encoded 8-bit card with a two-entry table.
  test::BmpSpec rle;
  // Same 74 by 94 size as the sample cards. Entry 0 is dark blue and entry 1 is orange, written as
  // blue, green, red quads.
  rle.width = 74;
  rle.height = 94;
  rle.compression = BI_RLE8;
  rle.clrUsed = 2;
  rle.colors = test::Quad(0x40, 0x10, 0x10);
  const test::Bytes orange = test::Quad(0, 0x80, 0xFF);
  rle.colors.insert(rle.colors.end(), orange.begin(), orange.end());
  // Each row is a run of 30 pixels of index 0, then 44 of index 1 (30 + 44 = 74), then the escape
  // 0,0 that ends the line.
  for (int row = 0; row < 94; ++row) rle.pixels.insert(rle.pixels.end(), {30, 0, 44, 1, 0, 0});
  // The escape 0,1 ends the bitmap.
  rle.pixels.insert(rle.pixels.end(), {0, 1});
  rle.sizeImage = static_cast<std::uint32_t>(rle.pixels.size());
  std::ofstream(File("rle.bmp"), std::ios::binary)
      .write(reinterpret_cast<const char*>(test::BuildBmp(rle).data()),
             static_cast<std::streamsize>(test::BuildBmp(rle).size()));
  TVxDIB mono;
  // The same drawing as a 1-bit picture: x from 30 upward uses entry 1 (orange), and the rest uses
  // entry 0 (dark blue).
  test::MakePicture(mono, 1, {0x401010, 0x0080FF}, [](int x, int) { return x >= 30 ? 1 : 0; });
  mono.SaveToFile(File("mono.bmp"));

  const std::string out = File("out");
  std::vector<std::string> args = {kData + "samples/card4.bmp", File("mono.bmp"), File("rle.bmp"),
                                   "--out-dir", out, "--price", "1280"};
  const auto masks = Masks();
  args.insert(args.end(), masks.begin(), masks.end());
  const RunResult r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  // The orange drawing is the bright side, the dark-blue background the dark one.
  EXPECT_NE(r.out.find(File("mono.bmp") + " -> " + out + "/mono.bmp ih:1 il:0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(File("rle.bmp") + " -> " + out + "/rle.bmp ih:1 il:0\n"), std::string::npos) << r.out;

  TVxDIB stampedMono, stampedRle;
  stampedMono.LoadFromFile(out + "/mono.bmp");
  stampedRle.LoadFromFile(out + "/rle.bmp");
  EXPECT_EQ(stampedMono.GetPixelFormat(), vxPf1Bit);
  EXPECT_EQ(stampedRle.GetPixelFormat(), vxPf8BitRLE);  // saved as it came
  // Converted to plain 8-bit so that GetPixels returns palette indices rather than reading RLE
  // data.
  stampedRle.SetPixelFormat(vxPf8Bit);
  // The tag's face and rim got different indices, both inside the two-entry table.
  std::set<std::int32_t> monoIndices, rleIndices;
  // Rows 76 to 93 are the bottom 18 rows, the band where the tag is painted.
  for (int y = 76; y < 94; ++y)
    for (int x = 0; x < 74; ++x) {
      monoIndices.insert(stampedMono.GetPixels(x, y));
      rleIndices.insert(stampedRle.GetPixels(x, y));
    }
  EXPECT_EQ(monoIndices, (std::set<std::int32_t>{0, 1}));
  EXPECT_EQ(rleIndices, (std::set<std::int32_t>{0, 1}));
  // The converted stamp must also equal what the composer produces for the same RLE file.
  EXPECT_EQ(test::SaveBytes(stampedRle), Expected(File("rle.bmp"), TTagKind::Price, TColorMode::Used, 1280));
}

// Every argument list here is a usage error. Each must exit with status 2, print a "korvel-cli: "
// prefix and a usage text, leave stdout empty and create no output file. The cases cover a missing
// card, a missing output, both output forms at once, two cards for one -o, two cards with the same
// file name in one folder, price together with sold-out, a malformed or missing price, only one
// index, index 256, indices together with a colour mode, an unknown mode and an unknown flag.
TEST_F(CliStampTest, UsageErrors) {
  const std::string card = kData + "samples/card4.bmp";
  const std::vector<std::vector<std::string>> cases = {
      {},
      {card},
      {"-o", File("o.bmp")},
      {card, "-o", File("o.bmp"), "--out-dir", File("")},
      {card, card, "-o", File("o.bmp")},
      {card, kData + "card4.bmp", "--out-dir", File("")},
      {card, "-o", File("o.bmp"), "--price", "5", "--sold-out"},
      {card, "-o", File("o.bmp"), "--price", "12x"},
      {card, "-o", File("o.bmp"), "--price"},
      {card, "-o", File("o.bmp"), "--high", "1"},
      {card, "-o", File("o.bmp"), "--high", "256", "--low", "0"},
      {card, "-o", File("o.bmp"), "--high", "1", "--low", "0", "--colors", "used"},
      {card, "-o", File("o.bmp"), "--colors", "picked"},
      {card, "-o", File("o.bmp"), "--frame"},
  };
  for (const auto& args : cases) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.err.rfind("korvel-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(File("o.bmp")));
}

// A run-length-encoded mask of a few hundred bytes whose rows are stripes of red and green over
// their first 30 pixels, claiming width pixels per row.
void WriteStripedRleMask(const std::string& path, int width) {
  // 94 rows as on a card, with a three-entry table of black, red and green.
  test::BmpSpec s;
  s.width = width;
  s.height = 94;
  s.compression = BI_RLE8;
  s.clrUsed = 3;
  for (const auto& q : {test::Quad(0, 0, 0), test::Quad(0, 0, 255), test::Quad(0, 255, 0)})
    s.colors.insert(s.colors.end(), q.begin(), q.end());
  // Each row is one run of 30 pixels, in index 1 on even rows and index 2 on odd rows, then an
  // end-of-line escape. The rest of the claimed width is never encoded, so the file stays small
  // whatever width says.
  for (int r = 0; r < 94; ++r) s.pixels.insert(s.pixels.end(), {30, static_cast<std::uint8_t>(1 + r % 2), 0, 0});
  s.pixels.insert(s.pixels.end(), {0, 1});
  // The end-of-bitmap escape 0,1 follows the last row.
  s.sizeImage = static_cast<std::uint32_t>(s.pixels.size());
  const test::Bytes bytes = test::BuildBmp(s);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Only the part of a mask the card covers is read: a mask claiming 14681930 x 94 pixels stamps
// what its 74-pixel twin stamps, under a limit of a megapixel that the whole would exceed.
TEST_F(CliStampTest, AMaskClaimingAHugePictureIsReadOnlyAsFarAsTheCard) {
  // 14681930 × 94 is about 1.38 billion pixels, far over the 1048576 limit given with
  // --max-pixels.
  WriteStripedRleMask(File("huge.bmp"), 14681930);
  WriteStripedRleMask(File("twin.bmp"), 74);
  // The claimed width does not change the file size, which stays under 2 KB.
  ASSERT_LT(fs::file_size(File("huge.bmp")), 2048u);
  const std::string card = kData + "samples/card8.bmp";
  std::vector<std::string> args = Masks();
  for (const char* mask : {"huge.bmp", "twin.bmp"}) {
    // Index 1 of Masks() is the value after --tag.
    args[1] = File(mask);
    std::vector<std::string> command = {card, "-o", File(std::string("out-") + mask), "--max-pixels", "1048576"};
    command.insert(command.end(), args.begin(), args.end());
    const RunResult r = Run(command);
    EXPECT_EQ(r.status, 0) << mask << ": " << r.err;
    EXPECT_EQ(r.err, "");
  }
  // Identical output shows that only the 74 columns a card covers were read from the huge mask.
  EXPECT_EQ(test::ReadFile(File("out-huge.bmp")), test::ReadFile(File("out-twin.bmp")));
  // And the mask did stamp something, so identical output is not just two untouched copies of the
  // card.
  EXPECT_NE(test::ReadFile(File("out-huge.bmp")), test::ReadFile(card));
}

}  // namespace
}  // namespace korvel
