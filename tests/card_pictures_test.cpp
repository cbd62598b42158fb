// Cards from other programs: PNG and GIF cards taken by the composer as their BMP twins are,
// written back as PNG, and the same through korvel-cli.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "compose/CardComposer.h"
#include "formats/Picture.h"
#include "tests/BmpBuilder.h"
#include "tests/ComposeFixtures.h"
#include "tests/PictureBuilders.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::PictureBytes;

// The build supplies KORVEL_SOURCE_DIR; the tag, font, SO and sample images are read from its data
// folder.
const std::string kData = std::string(KORVEL_SOURCE_DIR) + "/data/";

// A 74 x 94 card: a full colour table whose entries all differ, and a figure over a background.
void MakeCard(TVxDIB& card, int bitCount) {
  std::vector<TColor> palette;
  // 24-bit cards have no palette; otherwise the table has 2^bitCount entries.
  const int colors = bitCount == 24 ? 0 : 1 << bitCount;
  for (int i = 0; i < colors; ++i) palette.push_back(test::TripleColor(test::Triples(colors), i));
  test::MakePicture(card, bitCount, palette, [&](int x, int y) {
    const bool figure = x > 15 && x < 60 && y > 10 && y < 70;
    if (bitCount == 24) return static_cast<std::int32_t>(figure ? ColorValue(200, 40 + x, 30) : 0x406080);
    // The figure covers x 16..59 and y 11..69. The background is index 0 and figure indices run
    // from 1 to colors - 1; at 4 bits, for example, that is (x * 7 + y) % 15 + 1. At 24 bits green
    // 40 + x varies across the figure.
    return figure ? 1 + (x * 7 + y) % (colors - 1) : 0;
  });
}

class CardPictures : public ::testing::Test {
protected:
  // Both composers get the same tag, font and SO images, so any difference between them comes from
  // the loaded card.
  CardPictures() : folder_("card-pictures") {
    for (TCardComposer* c : {&composer_, &twin_}) {
      c->SetTagImagePath(kData + "tag00.bmp");
      c->SetFontImagePath(kData + "font00.bmp");
      c->SetSOImagePath(kData + "so00.bmp");
    }
  }

  // Writes the bytes into the fixture's temporary folder and returns the full path.
  std::string Write(const std::string& name, const PictureBytes& bytes) {
    std::ofstream(File(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return File(name);
  }
  std::string File(const std::string& name) const { return folder_.File(name); }

  test::TempFolder folder_;
  TCardComposer composer_;
  TCardComposer twin_;  // takes the BMP twin of each card
};

TEST_F(CardPictures, PngAndGifCardsAreTakenAsTheirBmpTwins) {
  struct Case {
    const char* name;
    int bitCount;
    bool gif;
    const char* formatText;
    const char* twinText;
  } cases[] = {
      {"card4.png", 4, false, "PNG 4bpp", "非圧縮4bpp"},
      {"card8.png", 8, false, "PNG 8bpp", "非圧縮8bpp"},
      // A true-colour card goes through the same reduction to 8 bits as a 24-bit BMP card.
      {"card24.png", 24, false, "PNG 24bpp", "非圧縮24bpp"},
      {"card4.gif", 4, true, "GIF 4bpp", "非圧縮4bpp"},
      {"card8.gif", 8, true, "GIF 8bpp", "非圧縮8bpp"},
  };
  for (const Case& c : cases) {
    TVxDIB card;
    MakeCard(card, c.bitCount);
    const std::string twinPath = File(std::string(c.name) + ".bmp");
    // The BMP twin is saved from the same picture the PNG or GIF is built from.
    card.SaveToFile(twinPath);
    const std::string path =
        Write(c.name, c.gif ? test::BuildGif(test::GifSpecOf(card)) : test::BuildPng(test::PngSpecOf(card)));

    // The PNG or GIF and its BMP twin must give the same format, colour availability, original
    // picture bytes and index pairs. Only the format text and the source name differ.
    const TAcceptResult r = composer_.LoadImage(path);
    const TAcceptResult t = twin_.LoadImage(twinPath);
    ASSERT_TRUE(r.Accepted) << c.name << ": " << r.Message;
    ASSERT_TRUE(t.Accepted) << c.name;
    EXPECT_EQ(r.FormatText, c.formatText);
    EXPECT_EQ(t.FormatText, c.twinText) << c.name;
    EXPECT_EQ(r.LoadedFormat, t.LoadedFormat) << c.name;
    EXPECT_EQ(r.AnyColorAvailable, t.AnyColorAvailable) << c.name;
    EXPECT_EQ(composer_.SourceName(), path);
    EXPECT_EQ(test::SaveBytes(composer_.OriginalDIB()), test::SaveBytes(twin_.OriginalDIB())) << c.name;
    EXPECT_EQ(IndexPairText(composer_.UsedIndexHigh(), composer_.UsedIndexLow()),
              IndexPairText(twin_.UsedIndexHigh(), twin_.UsedIndexLow())) << c.name;
    EXPECT_EQ(IndexPairText(composer_.PaletteIndexHigh(), composer_.PaletteIndexLow()),
              IndexPairText(twin_.PaletteIndexHigh(), twin_.PaletteIndexLow())) << c.name;
  }
}

TEST_F(CardPictures, WrongSizeIsRefusedAsForABmpAndKeepsTheCard) {
  TVxDIB card;
  MakeCard(card, 8);
  const std::string good = Write("good.png", test::BuildPng(test::PngSpecOf(card)));
  // A good card is held first, so each refusal can be checked against it.
  ASSERT_TRUE(composer_.LoadImage(good).Accepted);
  const PictureBytes held = test::SaveBytes(composer_.ResultDIB());

  TVxDIB wide, short_;
  // One pixel too wide at 8 bits, then one row too short at 4 bits; 74 x 94 is the size accepted.
  test::MakePicture(wide, 8, {0xFFFFFF}, [](int, int) { return 0; }, 75, 94);
  test::MakePicture(short_, 4, {0xFFFFFF}, [](int, int) { return 0; }, 74, 93);
  for (const std::string& path : {Write("wide.png", test::BuildPng(test::PngSpecOf(wide))),
                                  Write("short.gif", test::BuildGif(test::GifSpecOf(short_)))}) {
    bool shown = false;
    // The callback runs only if a picture is shown, and a refused card must not reach it.
    const TAcceptResult r = composer_.LoadImage(path, {[&](TVxDIB&) { shown = true; }});
    EXPECT_FALSE(r.Accepted) << path;
    EXPECT_EQ(r.Message, kNotCardSizeText) << path;
    EXPECT_FALSE(shown) << path;
    // The held card's source name and result bytes stay as they were.
    EXPECT_EQ(composer_.SourceName(), good);
    EXPECT_EQ(test::SaveBytes(composer_.ResultDIB()), held);
  }
}

TEST_F(CardPictures, SaveResultWritesPngForAPngNameAndKeepsBmpAsItWas) {
  // A run-length-encoded card: its BMP result is encoded again, its PNG result holds the pixels.
  TVxDIB card;
  MakeCard(card, 8);
  // The card is written RLE8-encoded, so the test can check that its BMP result keeps that
  // encoding.
  card.SetPixelFormat(vxPf8BitRLE);
  card.SaveToFile(File("rle.bmp"));
  ASSERT_TRUE(composer_.LoadImage(File("rle.bmp")).Accepted);
  composer_.Draw(TTagKind::Price, TColorMode::Used, 1280);

  // The upper-case extension still selects PNG.
  composer_.SaveResult(File("out.PNG"));
  composer_.SaveResult(File("out.bmp"));
  TVxDIB png, bmp;
  EXPECT_EQ(LoadPicture(png, File("out.PNG")).Kind, TPictureKind::Png);
  // Both are compared as BMP bytes from SaveBytes, so this checks the pixels, not the PNG
  // encoding.
  EXPECT_EQ(test::SaveBytes(png), test::SaveBytes(composer_.ResultDIB()));
  bmp.LoadFromFile(File("out.bmp"));
  EXPECT_EQ(bmp.GetPixelFormat(), vxPf8BitRLE);
}

// --- korvel-cli ---

struct CliRun {
  // The exit code, or -1 if the process did not exit normally. out and err hold its captured
  // stdout and stderr.
  int status;
  std::string out;
  std::string err;
};

// Shell single-quoting: each quote becomes '\'', so a'b, for example, is passed as 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Reads the whole file as a string; a missing file gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CliPictures : public CardPictures {
protected:
  CliRun Run(const std::vector<std::string>& args) {
    std::string command = Quote(KORVEL_BIN_DIR "/korvel-cli");
    for (const auto& a : args) command += " " + Quote(a);
    const std::string out = File("stdout"), err = File("stderr");
    // Runs the command through the shell with stdout and stderr redirected into the test folder.
    // WEXITSTATUS takes the exit code out of the wait status.
    const int raw = std::system((command + " >" + Quote(out) + " 2>" + Quote(err)).c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
  }
};

TEST_F(CliPictures, StampsAPngCardToPngOrBmpByTheOutputName) {
  TVxDIB card;
  card.LoadFromFile(kData + "samples/card8.bmp");
  const std::string png = Write("card.png", test::BuildPng(test::PngSpecOf(card)));
  // The expected bytes come from the library composer with the same images and price, so the CLI
  // must match them for either output format.
  ASSERT_TRUE(composer_.LoadImage(png).Accepted);
  composer_.Draw(TTagKind::Price, TColorMode::Used, 1280);
  const PictureBytes expected = test::SaveBytes(composer_.ResultDIB());
  const std::string pair = IndexPairText(composer_.UsedIndexHigh(), composer_.UsedIndexLow());

  for (const char* name : {"out.png", "out.bmp"}) {
    const CliRun r = Run({"stamp", png, "-o", File(name), "--price", "1280", "--tag", kData + "tag00.bmp",
                          "--font", kData + "font00.bmp", "--so", kData + "so00.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The CLI prints the input, the output and the used index pair on one line.
    EXPECT_EQ(r.out, png + " -> " + File(name) + " " + pair + "\n");
    TVxDIB out;
    EXPECT_EQ(LoadPicture(out, File(name)).Kind, name == std::string("out.png") ? TPictureKind::Png : TPictureKind::Bmp);
    EXPECT_EQ(test::SaveBytes(out), expected) << name;
  }
}

TEST_F(CliPictures, InfoDescribesAGifAsTheDibItLoadsAs) {
  test::GifFrame frame;
  frame.width = 3;
  frame.height = 2;
  // Top row 0 1 2, then 3 2 1. The 4-entry global table gives a 4-bit DIB with 4 colours.
  frame.pixels = {0, 1, 2, 3, 2, 1};
  test::GifSpec gif;
  gif.width = 3;
  gif.height = 2;
  gif.globalTable = {0, 0, 0, 255, 0, 0, 0, 255, 0, 10, 20, 30};
  gif.frames = {frame};
  const CliRun r = Run({"info", Write("small.gif", test::BuildGif(gif)), "--palette", "--pixels"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The GIF loads bottom-up, so top-down reads no, while the pixel lines still print the top row
  // first.
  EXPECT_EQ(r.out,
            "size: 3x2\nbit-count: 4\ncompression: 0\npixel-format: 4bit\ncolors: 4\ntop-down: no\n"
            "palette:\n0: 0 0 0\n1: 255 0 0\n2: 0 255 0\n3: 10 20 30\n"
            "pixels:\n0 1 2\n3 2 1\n");
}

TEST_F(CliPictures, ConvertReadsGifWritesPngAndRefusesACutOffFile) {
  TVxDIB card;
  MakeCard(card, 4);
  const std::string gif = Write("card.gif", test::BuildGif(test::GifSpecOf(card)));
  CliRun r = Run({"convert", gif, "-o", File("card.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  TVxDIB back;
  LoadPicture(back, File("card.png"));
  EXPECT_EQ(test::SaveBytes(back), test::SaveBytes(card));

  const PictureBytes whole = test::ReadFile(File("card.png"));
  // The first 60 bytes of a valid PNG.
  const std::string cut = Write("cut.png", PictureBytes(whole.begin(), whole.begin() + 60));
  r = Run({"convert", cut, "-o", File("never.png")});
  // Exit status 1, the exact message on stderr, and no output file left behind.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "korvel-cli: " + cut + ": Cannot read PNG file \"" + cut + "\": the file ends early\n");
  EXPECT_FALSE(fs::exists(File("never.png")));
}

}  // namespace
}  // namespace korvel
