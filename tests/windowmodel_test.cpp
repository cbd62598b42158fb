// The main window's behaviour without a toolkit: a recording view stands for the window, answers
// its dialogs from a script and keeps what it was told to show.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "compose/ImagePaths.h"
#include "platform/Clipboard.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/SystemPaths.h"
#include "tests/BmpBuilder.h"
#include "tests/ComposeFixtures.h"
#include "tests/ScopedEnv.h"
#include "compose/PriceText.h"
#include "window/CardClipboard.h"
#include "window/CardFolder.h"
#include "window/ErrorText.h"
#include "window/PriceBox.h"
#include "window/MainWindowModel.h"
#include "window/WindowPaths.h"
#ifndef _WIN32
#include <sys/resource.h>

#include "platform/WholeFile.h"
#include "tests/ChildProcess.h"
#endif

namespace korvel {
namespace {

using test::BmpSpec;
using test::Bytes;
using test::TempFolder;

// Palette entry i is (10i, 20i, 5i); pixel (x, y) is index 3, except the corners, 1 and 2.
Bytes CardFile(int bitCount, int colors = 16, int width = 74, int height = 94) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitCount = static_cast<std::uint16_t>(bitCount);
  spec.clrUsed = static_cast<std::uint32_t>(colors);
  for (int i = 0; i < colors; ++i) {
    const Bytes quad = test::Quad(static_cast<std::uint8_t>(5 * i), static_cast<std::uint8_t>(20 * i),
                                  static_cast<std::uint8_t>(10 * i));
    spec.colors.insert(spec.colors.end(), quad.begin(), quad.end());
  }
  const int stride = (width * bitCount + 31) / 32 * 4;
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < stride; ++x)
      spec.pixels.push_back(bitCount == 4 ? 0x33 : (x < width ? (row == 0 ? 1 : x == 0 ? 2 : 3) : 0));
  return test::BuildBmp(spec);
}

TColor PaletteColor(int i) {
  return static_cast<TColor>((10 * i) | (20 * i) << 8 | (5 * i) << 16);
}

class RecordingView : public TWindowView {
public:
  void ShowCard(const TVxDIB& Card) override {
    CardShown = true;
    CardWidth = Card.GetWidth();
  }
  void ClearCard() override { CardShown = false; }
  void ShowInformation(const std::string& Text) override { Information = Text; }
  void ShowFormat(const std::string& Text) override { Format = Text; }
  void ShowStatus(const std::string& Text) override { Status = Text; }
  void ShowActions(const TActionStates& Value) override { Actions = Value; }
  void ShowAnyColorMode(bool Available) override { AnyColor = Available; }
  void ShowSwatch(int I, TColor Color) override { Swatches.at(static_cast<std::size_t>(I)) = Color; }
  void ShowMaskPath(TMaskKind Kind, const std::string& Path) override {
    MaskPaths[static_cast<std::size_t>(Kind)] = Path;
  }
  void ShowPalettePanels(const TPalettePanels& Value) override { Panels = Value; }
  void SelectPriceText() override { ++PriceSelections; }
  std::optional<std::string> ChooseOpenFile(const std::string& Filter,
                                            const std::string& Initial) override {
    Asked.push_back("open " + Filter + " " + Initial);
    return Next(OpenAnswers);
  }
  std::optional<std::string> ChooseSaveFile(const std::string& Filter,
                                            const std::string& Initial) override {
    Asked.push_back("save " + Filter + " " + Initial);
    return Next(SaveAnswers);
  }
  bool Confirm(const std::string& Title, const std::string& Text) override {
    Asked.push_back(Title + ": " + Text);
    const bool yes = ConfirmAnswers.front();
    ConfirmAnswers.pop_front();
    return yes;
  }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }
  int ShowPaletteWindow() override {
    const int result = PaletteAnswers.front();
    PaletteAnswers.pop_front();
    return result;
  }

  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers) {
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }

  bool CardShown = false;
  int CardWidth = 0;
  std::string Information, Format, Status;
  TActionStates Actions{true, true, true, true};  // Start must say
  std::optional<bool> AnyColor;
  std::array<TColor, 6> Swatches{};
  std::array<std::string, 3> MaskPaths;
  TPalettePanels Panels;
  int PriceSelections = 0;

  std::deque<std::optional<std::string>> OpenAnswers, SaveAnswers;
  std::deque<bool> ConfirmAnswers;
  std::deque<int> PaletteAnswers;
  std::vector<std::string> Asked;
  std::vector<std::string> Errors;
};

// A program folder with the masks beside the program, and a model started there. The user's
// configuration folder is in the test's folder too.
class WindowModelTest : public ::testing::Test {
protected:
  WindowModelTest() : folder_("windowmodel"), config_(test::kUserConfigVariable, folder_.File("config")) {
    for (const char* name : {kTagImageName, kFontImageName, kSOImageName})
      std::filesystem::copy_file(std::string(KORVEL_SOURCE_DIR) + "/data/" + name, folder_.File(name));
    model_ = std::make_unique<TMainWindowModel>(view_, folder_.File("korvel"));
    place_ = model_->Start({216, 115});
  }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = folder_.File(name);
    std::ofstream(PathFromUtf8(path), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  TActionStates Actions(bool save, bool copy, bool draw, bool undo, bool next = false) {
    return {save, copy, draw, undo, next};
  }

  TempFolder folder_;
  test::ScopedEnv config_;
  RecordingView view_;
  std::unique_ptr<TMainWindowModel> model_;
  TWindowPlace place_;
};

// Which commands may run after each step, and what the window shows then. A failing step raises
// and the view shows its message; what it had shown before stays unless the step says otherwise.
TEST_F(WindowModelTest, ActionStatesFollowEachStep) {
  const std::string card4 = Write("card4.bmp", CardFile(4));
  const std::string card8 = Write("card8.bmp", CardFile(8));
  Bytes oddBytes = CardFile(8);
  oddBytes[30] = 2;  // 8 bits per pixel, run-length encoded as 4-bit data: no known format
  const std::string odd = Write("odd.bmp", oddBytes);
  const std::string smallCard = Write("small.bmp", CardFile(8, 16, 20, 20));
  const std::string missing = folder_.File("missing.bmp");

  struct Step {
    const char* what;
    std::function<void()> run;
    bool raises;
    TActionStates actions;
    bool cardShown;
    std::string information;
  };
  const Step steps[] = {
      {"start", [] {}, false, Actions(false, false, false, false), false, ""},
      {"open a 4-bit card", [&] { model_->OpenFile(card4); }, false, Actions(true, true, true, false, true), true, card4},
      {"draw", [&] { model_->DrawExecute(TTagKind::Price, TColorMode::Used, 1280); }, false, Actions(true, true, true, true, true), true, card4},
      {"undo", [&] { model_->UndoExecute(); }, false, Actions(true, true, true, false, true), true, card4},
      {"draw again", [&] { model_->DrawExecute(TTagKind::SoldOut, TColorMode::Palette, 0); }, false, Actions(true, true, true, true, true), true, card4},
      {"open a card after a draw: Undo keeps its state", [&] { model_->OpenFile(card4); }, false, Actions(true, true, true, true, true), true, card4},
      {"open a missing file", [&] { model_->OpenFile(missing); }, true, Actions(true, true, true, true, true), true, card4},
      {"refuse a picture of the wrong size", [&] { model_->OpenFile(smallCard); }, true, Actions(true, true, true, true, true), true, card4},
      {"open an 8-bit card", [&] { model_->OpenFile(card8); }, false, Actions(true, true, true, true, true), true, card8},
      {"undo", [&] { model_->UndoExecute(); }, false, Actions(true, true, true, false, true), true, card8},
      {"fail to name a loaded picture's format", [&] { model_->OpenFile(odd); }, true, Actions(true, true, true, false, true), true, card8},
      {"draw with a missing mask", [&] {
         std::filesystem::remove(folder_.File(kTagImageName));
         model_->DrawExecute(TTagKind::Price, TColorMode::Used, 5);
       }, true, Actions(true, true, true, false, true), true, card8},
      {"drop a file that is not a card", [&] { model_->DropFiles({card8 + ".txt"}); }, true, Actions(true, true, true, false, true), true, card8},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    bool raised = false;
    try {
      step.run();
    } catch (const std::exception&) {
      raised = true;
    }
    EXPECT_EQ(raised, step.raises);
    EXPECT_EQ(view_.Actions, step.actions);
    EXPECT_EQ(model_->Actions(), step.actions);
    EXPECT_EQ(view_.CardShown, step.cardShown);
    EXPECT_EQ(view_.Information, step.information);
  }
  // The odd picture never became the card, nor was it shown.
  EXPECT_EQ(model_->Composer().SourceName(), card8);
  EXPECT_EQ(view_.Format, "非圧縮8bpp");
  EXPECT_EQ(view_.AnyColor, false);
}

TEST_F(WindowModelTest, LoadedCardShowsFormatColoursAndPair) {
  const std::string card = Write("card.bmp", CardFile(4));
  model_->OpenFile(card);
  EXPECT_EQ(view_.Format, "非圧縮4bpp");
  EXPECT_EQ(view_.AnyColor, true);
  const auto& c = model_->Composer();
  EXPECT_EQ(view_.Status, IndexPairText(c.UsedIndexHigh(), c.UsedIndexLow()));
  EXPECT_EQ(view_.Swatches, c.SwatchColors());
  EXPECT_EQ(model_->OpenDialogFileName(), card);
}

// What the window shows and holds, to compare before and after a step.
struct WindowState {
  std::string information, format, status, source;
  bool cardShown;
  TActionStates actions;
  Bytes result;
  TIndexPair used, picked;
  bool operator==(const WindowState&) const = default;
};

// A picture that is not taken changes nothing: the card, its stamped result, the status line,
// Undo and the colour indices stay as they were, and the error box says why and names the file.
TEST_F(WindowModelTest, RefusedInputsChangeNothing) {
  const std::string card = Write("card.bmp", CardFile(4));
  const std::string named = Write("card.txt", CardFile(8));  // a card under a name not a card's
  const std::string wide = Write("wide.bmp", CardFile(8, 16, 75, 94));
  Bytes oddBytes = CardFile(8);
  oddBytes[30] = 2;  // 8 bits per pixel, run-length encoded as 4-bit data: no known format
  const std::string odd = Write("odd.bmp", oddBytes);
  const std::string junk = Write("junk.bmp", Bytes{'B', 'M', 1, 2, 3});
  const std::string missing = folder_.File("missing.png");
  InProcessClipboard empty;
  InProcessClipboard wrongSize;
  {
    TVxDIB picture;
    test::LoadBytes(picture, CardFile(8, 16, 75, 94));
    CopyToClipboard(wrongSize, picture);
  }
  const std::string wideText = "画像の大きさが 75 x 94 です。カードは 74 x 94 です。\n";
  const struct {
    const char* what;
    std::function<void()> run;
    std::string error;  // the error box's text, or its start when it ends in a detail line
  } cases[] = {
      {"two files dropped", [&] { model_->DropFiles({card, card}); }, "読み込む画像は一つずつにしてください。"},
      {"wrong extension dropped", [&] { model_->DropFiles({named}); },
       std::string(kNotPictureText) + "。\n" + named},
      {"extension only in the folder", [&] { model_->DropFiles({folder_.File("x.bmp/card")}); },
       std::string(kNotPictureText) + "。\n" + folder_.File("x.bmp/card")},
      {"empty drop", [&] { model_->DropFiles({}); }, std::string(kNotPictureText) + "。"},
      {"paste with nothing", [&] { model_->PasteExecute(empty); }, "クリップボードに画像がありません。"},
      {"wrong size opened", [&] { model_->OpenFile(wide); }, wideText + wide},
      {"wrong size dropped", [&] { model_->DropFiles({wide}); }, wideText + wide},
      {"wrong size pasted", [&] { model_->PasteExecute(wrongSize); }, wideText + kClipboardSourceName},
      {"no such file", [&] { model_->OpenFile(missing); },
       kCardReadErrorText + SystemErrorCause(ENOENT) + "\n" + missing + "\n詳細: "},
      {"not a picture inside", [&] { model_->OpenFile(junk); }, std::string(kCardReadErrorText) + "\n" + junk + "\n詳細: "},
      {"no known format", [&] { model_->OpenFile(odd); }, std::string(kCardReadErrorText) + "\n" + odd + "\n詳細: "},
  };
  model_->OpenFile(card);
  ASSERT_TRUE(model_->Run([&] { model_->DrawExecute(TTagKind::Price, TColorMode::Used, 1280); }));
  auto state = [&] {
    const TCardComposer& c = model_->Composer();
    return WindowState{view_.Information, view_.Format, view_.Status, c.SourceName(), view_.CardShown,
                       view_.Actions, test::SaveBytes(c.ResultDIB()), c.PairOf(TColorMode::Used),
                       c.PairOf(TColorMode::Picked)};
  };
  const WindowState before = state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    view_.Errors.clear();
    EXPECT_FALSE(model_->Run(c.run));
    ASSERT_EQ(view_.Errors.size(), 1u);
    EXPECT_EQ(view_.Errors[0].substr(0, c.error.size()), c.error);
    EXPECT_TRUE(state() == before);
  }
  // The extension is judged without regard to case.
  const std::string upper = Write("CARD.BMP", CardFile(8));
  model_->DropFiles({upper});
  EXPECT_EQ(view_.Information, upper);
  EXPECT_TRUE(view_.Actions.Draw);
}

// Save and Copy write the picture the window shows: after Undo, the unstamped card.
TEST_F(WindowModelTest, UndoThenSaveWritesTheCleanCard) {
  const std::string card = Write("card.bmp", CardFile(8));
  model_->OpenFile(card);
  const Bytes clean = test::SaveBytes(model_->Composer().ResultDIB());
  model_->DrawExecute(TTagKind::Price, TColorMode::Used, 1280);
  model_->UndoExecute();
  view_.SaveAnswers = {std::nullopt};
  model_->SaveExecute();  // proposed without a tag: the card carries none
  EXPECT_EQ(view_.Asked.back(), std::string("save ") + kBitmapFilter + " " + card);
  view_.SaveAnswers = {folder_.File("undone.bmp")};
  model_->SaveExecute();
  TVxDIB saved;
  test::LoadBytes(saved, test::ReadFile(folder_.File("undone.bmp")));
  EXPECT_EQ(test::SaveBytes(saved), clean);
  InProcessClipboard clipboard;
  model_->CopyExecute(clipboard);
  TVxDIB copied;
  copied.Assign(&clipboard);
  EXPECT_EQ(test::SaveBytes(copied), clean);
}

// Draw stamps the price the box shows, or nothing: text that is no whole number from 0 to 99999
// leaves the result as it was and says so. A sold-out tag takes no price.
TEST_F(WindowModelTest, DrawStampsOnlyAPrice) {
  model_->OpenFile(Write("card.bmp", CardFile(8)));
  const struct {
    const char* text;
    std::optional<std::int32_t> price;
  } cases[] = {
      {"1280", 1280}, {"1,280", 1280}, {"¥980", 980}, {"+700", 700}, {"１２８０", 1280},
      {"0", 0},       {"99999", 99999}, {"-500", {}}, {"12.5", {}},  {"", {}},
      {"100000", {}}, {"abc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    view_.Errors.clear();
    model_->DrawExecute(TTagKind::SoldOut, TColorMode::Used, 0);
    const bool drawn = model_->Run([&] { model_->DrawExecute(TDrawControls{c.text, 0, 0}); });
    EXPECT_EQ(drawn, c.price.has_value());
    if (c.price) {
      ASSERT_TRUE(model_->Composer().ResultTag());
      EXPECT_EQ(model_->Composer().ResultTag()->Kind, TTagKind::Price);
      EXPECT_EQ(model_->Composer().ResultTag()->Price, *c.price);
    } else {
      EXPECT_EQ(view_.Errors, std::vector<std::string>{std::string(kNotAPriceText) + "。"});
      EXPECT_EQ(model_->Composer().ResultTag()->Kind, TTagKind::SoldOut);
    }
  }
  model_->DrawExecute(TDrawControls{"-500", 1, 2});
  EXPECT_EQ(model_->Composer().ResultTag()->Kind, TTagKind::SoldOut);
}

// A mask or font file that cannot be read is named, with which of the three it is.
TEST_F(WindowModelTest, DrawNamesTheMaskThatFailed) {
  model_->OpenFile(Write("card.bmp", CardFile(8)));
  const struct {
    const char* name;
    TTagKind kind;
    TMaskKind mask;
  } cases[] = {{kTagImageName, TTagKind::Price, TMaskKind::Tag},
               {kFontImageName, TTagKind::Price, TMaskKind::Font},
               {kSOImageName, TTagKind::SoldOut, TMaskKind::SoldOut}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.File(c.name);
    const Bytes good = test::ReadFile(path);
    Write(c.name, Bytes{'B', 'M', 0});
    view_.Errors.clear();
    EXPECT_FALSE(model_->Run([&] { model_->DrawExecute(c.kind, TColorMode::Used, 5); }));
    Write(c.name, good);
    ASSERT_EQ(view_.Errors.size(), 1u);
    EXPECT_EQ(view_.Errors[0].rfind(MaskReadErrorText(c.mask) + "\n" + path + "\n詳細: ", 0), 0u)
        << view_.Errors[0];
  }
}

// Save proposes the card's name with its tag beside it, adds ".bmp" to a bare name, asks before
// overwriting, and remembers where it saved; a failed write leaves the old file.
TEST_F(WindowModelTest, SaveProposesAsksAndKeepsOldOnFailure) {
  const std::string card = Write("card.bmp", CardFile(8));
  model_->OpenFile(card);
  model_->DrawExecute(TTagKind::Price, TColorMode::Used, 1280);

  view_.SaveAnswers = {folder_.File("out")};
  model_->SaveExecute();
  EXPECT_EQ(view_.Asked.back(), std::string("save ") + kBitmapFilter + " " + folder_.File("card-1280.bmp"));
  EXPECT_TRUE(std::filesystem::exists(folder_.File("out.bmp")));
  EXPECT_EQ(model_->SaveDialogFileName(), folder_.File("out.bmp"));

  // Declining to overwrite writes nothing.
  const Bytes before = test::ReadFile(folder_.File("out.bmp"));
  model_->UndoExecute();
  model_->DrawExecute(TTagKind::SoldOut, TColorMode::Used, 0);
  view_.SaveAnswers = {folder_.File("out.bmp")};
  view_.ConfirmAnswers = {false};
  model_->SaveExecute();
  EXPECT_EQ(view_.Asked.back(), std::string(kSaveAsTitle) + ": " + folder_.File("out.bmp") +
                                    " は既に存在します。\n上書きしますか?");
  EXPECT_EQ(test::ReadFile(folder_.File("out.bmp")), before);

  // A target that cannot be replaced (a folder holding a file): the error, and the old stays.
  std::filesystem::create_directories(folder_.File("taken.bmp"));
  Write("taken.bmp/old", Bytes{1, 2, 3});
  view_.SaveAnswers = {folder_.File("taken.bmp")};
  view_.ConfirmAnswers = {true};
  EXPECT_THROW(model_->SaveExecute(), std::exception);
  EXPECT_EQ(test::ReadFile(folder_.File("taken.bmp/old")), (Bytes{1, 2, 3}));

  // Cancel changes nothing.
  view_.SaveAnswers = {std::nullopt};
  model_->SaveExecute();
  EXPECT_EQ(model_->SaveDialogFileName(), folder_.File("taken.bmp"));

  // A pasted card is proposed as "カード" where the last save went.
  InProcessClipboard clipboard;
  model_->CopyExecute(clipboard);
  model_->PasteExecute(clipboard);
  EXPECT_EQ(view_.Information, kClipboardSourceName);
  EXPECT_EQ(view_.Actions, Actions(true, true, true, true));  // Undo keeps its state
  view_.SaveAnswers = {std::nullopt};
  model_->SaveExecute();
  EXPECT_EQ(view_.Asked.back(), std::string("save ") + kBitmapFilter + " " + folder_.File("カード.bmp"));
  // Open starts at the card's file; a pasted card has none, so at the file chosen last.
  view_.OpenAnswers = {std::nullopt};
  model_->OpenExecute();
  EXPECT_EQ(view_.Asked.back(), std::string("open ") + kCardFilter + " " + card);
}

// The overwrite question comes for a Japanese name and in a Japanese folder as for any other. On
// Windows such a name, read in the wrong code page, would name no file, and the old card would be
// replaced without a word.
TEST_F(WindowModelTest, SaveAsksBeforeOverwritingUnderAJapaneseName) {
  model_->OpenFile(Write("card.bmp", CardFile(8)));
  model_->DrawExecute(TTagKind::Price, TColorMode::Used, 1280);
  std::filesystem::create_directories(PathFromUtf8(folder_.File("田中のフォルダ")));
  for (const std::string name : {"カード.bmp", "田中のフォルダ/card4.bmp"}) {
    const std::string path = Write(name, Bytes{1, 2, 3});
    view_.SaveAnswers = {path};
    view_.ConfirmAnswers = {false};
    model_->SaveExecute();
    EXPECT_EQ(view_.Asked.back(), std::string(kSaveAsTitle) + ": " + OverwriteQuestion(path));
    EXPECT_EQ(test::ReadFile(path), (Bytes{1, 2, 3})) << name;
  }
}

#ifndef _WIN32
// A write that fails (here the file-size limit, as a full disk fails it) names the file and the
// cause, and the old file stays as it was.
TEST_F(WindowModelTest, SaveThatFailsNamesFileAndCause) {
  model_->OpenFile(Write("card.bmp", CardFile(8)));
  model_->DrawExecute(TTagKind::Price, TColorMode::Used, 1280);
  const std::string target = Write("カード.bmp", Bytes(100, 7));
  const std::string seen = test::ReportFromChild([&] {
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    IgnoreFileSizeSignal();
    view_.SaveAnswers = {target};
    view_.ConfirmAnswers = {true};
    model_->Run([&] { model_->SaveExecute(); });
    return view_.Errors.empty() ? std::string("no error") : view_.Errors.back();
  });
  EXPECT_EQ(seen.rfind(std::string(kCardSaveErrorText) + SystemErrorCause(EFBIG) + "\n" + target +
                           "\n詳細: ", 0), 0u) << seen;
  EXPECT_EQ(test::ReadFile(target), Bytes(100, 7));
}
#endif

// The palette window shows the card's entries only; a panel picks its entry for the picked
// pair, and Cancel or an entry the card lacks picks nothing.
TEST_F(WindowModelTest, PalettePicks) {
  for (int panel = 1; panel <= kPalettePanelCount; ++panel)
    EXPECT_EQ(model_->Panels()[static_cast<std::size_t>(panel - 1)], std::nullopt);
  model_->OpenFile(Write("card.bmp", CardFile(4, 6)));
  for (int i = 0; i < kPalettePanelCount; ++i)
    EXPECT_EQ(view_.Panels[static_cast<std::size_t>(i)],
              i < 6 ? std::optional<TColor>(PaletteColor(i)) : std::nullopt) << i;

  struct Pick {
    bool high;
    int result;
    int pickedHigh, pickedLow;
  };
  const auto& c = model_->Composer();
  const int low = c.PickedIndexLow();
  const Pick picks[] = {
      {true, 5, 4, low},           // panel 5 is entry 4
      {false, 1, 4, 0},
      {true, kPaletteCancel, 4, 0},  // Cancel, the close box
      {true, 7, 4, 0},             // an entry the card does not have
      {false, 0, 4, 0},
      {false, 6, 4, 5},            // the last entry
  };
  for (const Pick& p : picks) {
    SCOPED_TRACE(p.result);
    view_.Swatches[4] = view_.Swatches[5] = 0xABCDEF;
    view_.PaletteAnswers = {p.result};
    model_->PickColor(p.high);
    EXPECT_EQ(c.PickedIndexHigh(), p.pickedHigh);
    EXPECT_EQ(c.PickedIndexLow(), p.pickedLow);
    const bool picked = p.result >= 1 && p.result <= 6;
    EXPECT_EQ(view_.Swatches[p.high ? 4 : 5], picked ? PaletteColor(p.result - 1) : 0xABCDEF);
  }
  // One index for both colours would paint an unseen tag: the status line says so.
  view_.PaletteAnswers = {5};
  model_->PickColor(false);
  EXPECT_EQ(c.PickedIndexLow(), c.PickedIndexHigh());
  EXPECT_EQ(view_.Status, std::string(kSameColorsText) + "。");
  for (const auto& [result, index] : std::vector<std::pair<int, std::optional<int>>>{
           {-1, {}}, {0, {}}, {1, 0}, {16, 15}, {17, {}}, {18, {}}})
    EXPECT_EQ(PickedPaletteIndex(result), index) << result;
}

// The settings file: the window's place and the three masks go round; a mask of the wrong size
// is refused without a word; a file that cannot be written names itself.
TEST_F(WindowModelTest, SettingsRoundTrip) {
  EXPECT_EQ(model_->IniFileName(), folder_.File("korvel.ini"));
  EXPECT_EQ(place_.Left, 216);
  EXPECT_EQ(place_.Top, 115);
  EXPECT_EQ(view_.Actions, TActionStates{});
  EXPECT_EQ(view_.MaskPaths[0], folder_.File(kTagImageName));
  EXPECT_EQ(view_.MaskPaths[1], folder_.File(kFontImageName));
  EXPECT_EQ(view_.MaskPaths[2], folder_.File(kSOImageName));

  const std::string tag = Write("tag01.bmp", CardFile(8));
  const std::string small = Write("small.bmp", CardFile(8, 16, 20, 20));
  const std::string font = folder_.File("font01.bmp");
  std::filesystem::copy_file(folder_.File(kFontImageName), font);
  view_.OpenAnswers = {small, tag, small, tag, font, std::nullopt};
  model_->ChooseMask(TMaskKind::Tag);   // wrong size: nothing
  EXPECT_EQ(model_->Composer().TagImagePath(), folder_.File(kTagImageName));
  model_->ChooseMask(TMaskKind::Tag);
  model_->ChooseMask(TMaskKind::Font);  // a card-size picture is no font
  model_->ChooseMask(TMaskKind::SoldOut);
  model_->ChooseMask(TMaskKind::Font);
  model_->ChooseMask(TMaskKind::SoldOut);  // cancelled
  EXPECT_EQ(view_.Asked[1], std::string("open ") + kBitmapFilter + " " + small);
  EXPECT_EQ(view_.MaskPaths, (std::array<std::string, 3>{tag, font, tag}));
  model_->SaveSettings({30, -40});

  RecordingView second;
  TMainWindowModel again(second, folder_.File("korvel"));
  const TWindowPlace place = again.Start({216, 115});
  EXPECT_EQ(place.Left, 30);
  EXPECT_EQ(place.Top, -40);
  EXPECT_EQ(second.MaskPaths, (std::array<std::string, 3>{tag, font, tag}));
  EXPECT_EQ(again.Composer().FontImagePath(), font);

  // The settings file's name taken by a folder: nothing is written, and the message says where.
  std::filesystem::remove(folder_.File("korvel.ini"));
  std::filesystem::create_directories(folder_.File("korvel.ini/x"));
  try {
    again.SaveSettings({1, 2});
    FAIL() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_STREQ(e.what(), (folder_.File("korvel.ini") + " に書き込めません").c_str());
  }
}

#ifndef _WIN32
// A settings file the window may not read is said once, the window starts with the defaults, and
// closing the window leaves the file as it was.
TEST_F(WindowModelTest, SettingsFileThatCannotBeReadIsKept) {
  const std::string ini = folder_.File("korvel.ini");
  const std::string before = "[Window]\nTop=7\nLeft=8\n; mine\n";
  std::ofstream(ini, std::ios::binary) << before;
  std::filesystem::permissions(ini, std::filesystem::perms::none);
  std::filesystem::permissions(folder_.Path(), std::filesystem::perms::all);
  const std::string seen = test::ReportFromChild([&] {
    if (!test::DropRootRights()) return std::string("no rights to drop");
    RecordingView view;
    TMainWindowModel model(view, folder_.File("korvel"));
    const TWindowPlace place = model.Start({216, 115});
    const bool saved = model.Run([&] { model.SaveSettings({1, 2}); });
    std::string report = std::to_string(place.Left) + "," + std::to_string(place.Top) + " " +
                         view.MaskPaths[0] + " " + std::to_string(saved);
    for (const std::string& error : view.Errors) report += " | " + error;
    return report;
  });
  EXPECT_EQ(seen, "216,115 " + folder_.File(kTagImageName) + " 1 | " +
                      SettingsReadErrorText(ini, std::strerror(EACCES)));
  EXPECT_NE(SettingsReadErrorText(ini, "x").find("\n" + ini + "\n"), std::string::npos);
  std::filesystem::permissions(ini, std::filesystem::perms::owner_read);
  std::ifstream in(ini, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}
#endif

// A settings file beside the program that the user may not write (marked read-only; under root,
// in root's folder) is read; closing the window writes the settings to the user's own file
// without a word, keeping the other lines, and the next window reads that one.
TEST_F(WindowModelTest, SettingsTheUserMayNotWriteBesideTheProgramGoToTheUsersFolder) {
  namespace fs = std::filesystem;
  const std::string ini = folder_.File("korvel.ini");
  const std::string before = "[Window]\nTop=7\nLeft=8\n; mine\n";
  std::ofstream(PathFromUtf8(ini), std::ios::binary) << before;
  fs::permissions(PathFromUtf8(ini), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(PathFromUtf8(folder_.File("config")));
  fs::permissions(PathFromUtf8(folder_.File("config")), fs::perms::all);
  const std::string user = folder_.File("config") + "/korvel/korvel.ini";

  auto body = [&] {
    RecordingView view;
    TMainWindowModel model(view, folder_.File("korvel"));
    const TWindowPlace place = model.Start({216, 115});
    const bool saved = model.Run([&] { model.SaveSettings({1, 2}); });
    RecordingView nextView;
    TMainWindowModel next(nextView, folder_.File("korvel"));
    const TWindowPlace nextPlace = next.Start({216, 115});
    std::string report = model.IniFileName() + " " + std::to_string(place.Left) + "," +
                         std::to_string(place.Top) + " " + std::to_string(saved) + " " +
                         next.IniFileName() + " " + std::to_string(nextPlace.Left) + "," +
                         std::to_string(nextPlace.Top);
    for (const std::string& error : view.Errors) report += " | " + error;
    for (const std::string& error : nextView.Errors) report += " | " + error;
    return report;
  };
#ifdef _WIN32
  const std::string seen = body();
#else
  const std::string seen = test::ReportFromChild([&] {
    return test::DropRootRights() ? body() : std::string("no rights to drop");
  });
#endif
  EXPECT_EQ(seen, ini + " 8,7 1 " + user + " 1,2");
  auto content = [](const std::string& file) {
    std::ifstream in(PathFromUtf8(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(content(ini), before);
  EXPECT_EQ(content(user).rfind("[Window]\nTop=2\nLeft=1\n; mine\n[ImageFile]\n", 0), 0u) << content(user);
  fs::permissions(PathFromUtf8(ini), fs::perms::owner_all);
}

// A command's error ends it and is shown once, as the window shows errors.
TEST_F(WindowModelTest, RunShowsWhatACommandRaised) {
  EXPECT_TRUE(model_->Run([] {}));
  EXPECT_FALSE(model_->Run([] { throw EReadError("Stream read error"); }));
  EXPECT_FALSE(model_->Run([] { throw std::bad_alloc(); }));
  EXPECT_EQ(view_.Errors, (std::vector<std::string>{"Stream read error.", ErrorDisplayText(kOutOfMemoryText)}));
}

// The price box: what it takes, how the arrows step, and what leaving it does.
// Next card walks the card's folder in natural name order, passing over what is no card file;
// a refused file is named and passed over by the next step; the last card says so on the status
// line and changes nothing.
TEST_F(WindowModelTest, NextCardWalksTheFolder) {
  std::filesystem::create_directories(PathFromUtf8(folder_.File("店")));
  std::filesystem::create_directories(PathFromUtf8(folder_.File("店/card5.bmp")));  // a folder
  const auto shop = [&](const std::string& name) { return folder_.File("店/" + name); };
  const std::string card1 = Write("店/card1.bmp", CardFile(4));
  const std::string card2 = Write("店/Card2.BMP", CardFile(8));
  const std::string card3 = Write("店/card3.bmp", CardFile(8, 16, 75, 94));  // refused
  const std::string card10 = Write("店/card10.bmp", CardFile(8));
  const std::string card11 = Write("店/card11.bmp", CardFile(4));
  Write("店/card4.txt", CardFile(8));
  Write("card6.bmp", CardFile(8));  // another folder

  // No card yet: nothing to go on from.
  EXPECT_FALSE(view_.Actions.NextCard);
  model_->NextCardExecute();
  EXPECT_FALSE(view_.CardShown);

  model_->OpenFile(card1);
  EXPECT_TRUE(view_.Actions.NextCard);
  EXPECT_EQ(view_.PriceSelections, 0);  // only next card selects the price

  struct Step {
    std::string information;  // the card on screen afterwards
    std::string error;        // the file the error box names, "" for none
  };
  const Step steps[] = {{card2, ""}, {card2, card3}, {card10, ""}, {card11, ""}};
  int selections = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.information + " " + step.error);
    const std::size_t errors = view_.Errors.size();
    const bool ran = model_->Run([&] { model_->NextCardExecute(); });
    EXPECT_EQ(ran, step.error.empty());
    EXPECT_EQ(view_.Information, step.information);
    EXPECT_EQ(model_->Composer().SourceName(), step.information);
    if (step.error.empty()) {
      EXPECT_EQ(view_.PriceSelections, ++selections);
      EXPECT_EQ(view_.Errors.size(), errors);
    } else {
      EXPECT_EQ(view_.PriceSelections, selections);
      ASSERT_EQ(view_.Errors.size(), errors + 1);
      EXPECT_NE(view_.Errors.back().find(step.error), std::string::npos) << view_.Errors.back();
    }
  }

  // The last card: said on the status line, nothing else changes.
  const std::string status = view_.Status;
  model_->NextCardExecute();
  EXPECT_EQ(view_.Status, kLastCardText);
  EXPECT_NE(status, kLastCardText);
  EXPECT_EQ(model_->Composer().SourceName(), card11);
  EXPECT_EQ(view_.PriceSelections, selections);

  // A folder that has gone: the error names it, the card stays.
  model_->OpenFile(card10);
  const std::string moved = folder_.File("移動");
  std::filesystem::rename(PathFromUtf8(folder_.File("店")), PathFromUtf8(moved));
  try {
    model_->NextCardExecute();
    FAIL() << "no error";
  } catch (const EWindowError& e) {
    EXPECT_EQ(std::string(e.what()).rfind(kNextCardErrorText, 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find(shop("")), std::string::npos) << e.what();
  }
  EXPECT_EQ(model_->Composer().SourceName(), card10);

  // A pasted card comes from no file: nothing to go on from.
  InProcessClipboard clipboard;
  model_->CopyExecute(clipboard);
  model_->PasteExecute(clipboard);
  EXPECT_FALSE(view_.Actions.NextCard);
  model_->NextCardExecute();
  EXPECT_EQ(view_.Information, kClipboardSourceName);
}

// The folder of the last card is kept in the settings file; Open starts there after a restart
// until a card is on screen or a file was chosen.
TEST_F(WindowModelTest, OpenStartsInTheLastCardFolderAfterARestart) {
  const std::string card = Write("card.bmp", CardFile(4));
  const std::string mask = Write("mask.bmp", CardFile(8));
  std::filesystem::create_directories(PathFromUtf8(folder_.File("棚")));
  const std::string shelved = Write("棚/card.bmp", CardFile(4));
  const std::string shelf = folder_.File("棚/");

  model_->OpenFile(shelved);
  InProcessClipboard clipboard;
  model_->CopyExecute(clipboard);
  model_->PasteExecute(clipboard);  // from no file: the folder stays
  EXPECT_EQ(model_->LastCardFolder(), shelf);
  model_->SaveSettings({1, 2});

  // Read again, written again without a card: kept.
  {
    RecordingView view;
    TMainWindowModel again(view, folder_.File("korvel"));
    again.Start({216, 115});
    again.SaveSettings({1, 2});
  }
  RecordingView view;
  TMainWindowModel again(view, folder_.File("korvel"));
  again.Start({216, 115});
  EXPECT_EQ(again.LastCardFolder(), shelf);
  const std::string open = std::string("open ") + kCardFilter + " ";
  view.OpenAnswers = {std::nullopt, mask, std::nullopt, card, std::nullopt};
  again.OpenExecute();
  EXPECT_EQ(view.Asked.back(), open + shelf);
  // A file chosen this session (a mask here) comes first, then the card on screen.
  again.ChooseMask(TMaskKind::Tag);
  again.OpenExecute();
  EXPECT_EQ(view.Asked.back(), open + mask);
  again.OpenExecute();
  again.OpenExecute();
  EXPECT_EQ(view.Asked.back(), open + card);
  EXPECT_EQ(again.LastCardFolder(), FolderOf(card));
}

TEST(CardFolder, NaturalNameOrder) {
  // Each name comes before the next.
  const std::vector<std::string> order = {
      "a.bmp", "a1.bmp", "a01b.bmp", "a1b.bmp", "A2.bmp", "a9.bmp", "a10.bmp", "a10b.bmp",
      "a099999999999999999999.bmp", "a100000000000000000000.bmp", "B.bmp", "b_1.bmp", "カード1.bmp",
      "カード2.bmp", "カード10.bmp"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_FALSE(NaturalLess(order[i], order[i])) << order[i];
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      EXPECT_TRUE(NaturalLess(order[i], order[j])) << order[i] << " < " << order[j];
      EXPECT_FALSE(NaturalLess(order[j], order[i])) << order[j] << " < " << order[i];
    }
  }
  // Equal but for case or leading zeros: still one order, whichever way it is asked.
  for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
           {"Card1.bmp", "card1.bmp"}, {"card02.bmp", "card2.bmp"}})
    EXPECT_NE(NaturalLess(a, b), NaturalLess(b, a)) << a << " " << b;
  for (const char* name : {"x.bmp", "x.PNG", "x.Gif", "a/b.c/x.bmp"}) EXPECT_TRUE(HasCardExtension(name)) << name;
  for (const char* name : {"x.bmpx", "x.jpg", "bmp", "x.bmp/y", ""}) EXPECT_FALSE(HasCardExtension(name)) << name;
}

TEST(PriceBox, TakesStepsAndLeaves) {
  const std::pair<std::string, std::optional<std::string>> typed[] = {
      {"1280", "1280"}, {"１２８０", "1280"}, {"¥1,280", "¥1,280"}, {"+7", "+7"}, {"-3", "-3"},
      {"1.5", "1.5"},   {"980円", "980円"},   {"a", {}},          {"1 2", {}}, {"٥", {}},
  };
  for (const auto& [text, kept] : typed) EXPECT_EQ(PriceBoxInput(text), kept) << text;

  const struct {
    const char* text;
    int steps;
    const char* stepped;
  } steps[] = {{"0", 1, "100"},          {"250", -1, "150"}, {"50", -1, "0"}, {"99950", 1, "99999"},
               {"abc", 1, "100"},        {"1,280", 2, "1480"}, {"-500", 1, "100"}, {"0", -2147483647, "0"}};
  for (const auto& c : steps) EXPECT_EQ(SteppedPriceText(c.text, c.steps), c.stepped) << c.text;

  const std::pair<std::string, std::optional<std::string>> leaving[] = {
      {"-5", "0"}, {"123456", "99999"}, {"99999999999", "99999"}, {"+99", {}}, {"12.5", {}}, {"", {}}, {"-", {}},
  };
  for (const auto& [text, left] : leaving) EXPECT_EQ(PriceTextOnLeaving(text), left) << text;
}

// The batch window takes this window's masks, its colour choice and its kept output folder.
TEST_F(WindowModelTest, BatchSourceIsThisWindowsChoice) {
  int button = 0;
  const TBatchSource source = model_->BatchSource([&button] { return button; });
  EXPECT_EQ(source.MaskPaths().TagImage, model_->Composer().TagImagePath());
  EXPECT_EQ(source.MaskPaths().SOImage, model_->Composer().SOImagePath());
  for (const auto& [checked, mode] : std::vector<std::pair<int, TColorMode>>{
           {0, TColorMode::Used}, {1, TColorMode::Palette}, {2, TColorMode::Picked}}) {
    button = checked;
    EXPECT_EQ(source.ColorMode(), mode) << checked;
  }
  source.SetOutputFolder(folder_.File("出力"));
  EXPECT_EQ(source.OutputFolder(), folder_.File("出力"));
  EXPECT_EQ(model_->BatchOutputFolder(), folder_.File("出力"));
}

TEST(WindowPaths, NamesFromPaths) {
  EXPECT_EQ(SettingsFileName("/opt/k/korvel"), "/opt/k/korvel.ini");
  EXPECT_EQ(SettingsFileName("/opt/k/korvel.exe"), "/opt/k/korvel.ini");
  EXPECT_EQ(SettingsFileName("/opt/k.d/korvel"), "/opt/k.d/korvel.ini");
  EXPECT_EQ(ExeFolder("/opt/k/korvel"), "/opt/k/");
  EXPECT_EQ(Extension("/a.b/c"), "");
  EXPECT_EQ(Extension("/a/c.BMP"), ".BMP");
  EXPECT_EQ(BesideFile("/a/b/c.bmp", "n.bmp"), "/a/b/n.bmp");
  EXPECT_EQ(BesideFile("/c.bmp", "n.bmp"), "/n.bmp");
  EXPECT_EQ(BesideFile("c.bmp", "n.bmp"), "./n.bmp");
  EXPECT_EQ(BesideFile("a//c.bmp", "n.bmp"), "a/n.bmp");
  EXPECT_EQ(BesideFile("a///c.bmp", "n.bmp"), "a/n.bmp");
}

// A full stop follows a last character above "." in code-point order, however many bytes
// it takes.
TEST(ErrorText, FullStopAfterHigherCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"No Data", "No Data."},
      {"に書き込めません", "に書き込めません。"},
      {"ありません。", "ありません。"},
      {"text (Unit1.cpp, 3 行)", "text (Unit1.cpp, 3 行)"},
      {"Done.", "Done."},
      {"a-", "a-"},
      {"", ""},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(ErrorDisplayText(message), shown) << message;
}

// A window error: what failed, the file, the detail; the cause in words where the system gave it.
TEST(ErrorText, WindowErrorLines) {
  EXPECT_EQ(WindowErrorText("カード画像を読み込めません。", "/カード/a.bmp", "Stream read error"),
            "カード画像を読み込めません。\n/カード/a.bmp\n詳細: Stream read error.");
  EXPECT_EQ(WindowErrorText("x", "", ""), "x");
  EXPECT_EQ(SystemErrorCause(ENOSPC), "ディスクに空きがありません。");
  EXPECT_EQ(SystemErrorCause(EACCES), "このファイルを扱う権限がありません。");
  EXPECT_EQ(SystemErrorCause(0), "");
}

}  // namespace
}  // namespace korvel
