// The batch window's behaviour without a toolkit: a recording view answers the dialogs from a
// script and keeps the rows it was shown; the cards and masks are the sample files.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "compose/ImagePaths.h"
#include "compose/PriceList.h"
#include "compose/PriceText.h"
#include "platform/SystemPaths.h"
#include "tests/BmpBuilder.h"
#include "tests/ComposeFixtures.h"
#include "tests/ScopedEnv.h"
#include "window/BatchWindowModel.h"
#include "window/ErrorText.h"
#include "window/MainWindowModel.h"

namespace korvel {
namespace {

using test::TempFolder;

// Sample cards live under samples/ here, and the tag, font and sold-out masks sit directly in this
// folder under their standard names.
const std::string kData = std::string(KORVEL_SOURCE_DIR) + "/data/";

// Reads the whole file as bytes and returns them unchanged as a string. The settings test needs it
// because it has no fixture and so no ReadText.
std::string ReadFileText(const std::string& path) {
  const test::Bytes bytes = test::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// Stands in for the batch window. It keeps every row text, preview, progress and error it is
// given, and answers each dialog from the fields the test fills in beforehand.
class RecordingBatchView : public TBatchView {
public:
  // Replaces every kept state, so States[i] always matches row i of the last full list.
  void ShowRows(const std::vector<TBatchRow>& Value) override {
    States.clear();
    for (const TBatchRow& row : Value) States.push_back(BatchStateText(row));
  }
  void ShowRow(int Index, const TBatchRow& Row) override {
    // at() throws for an index the last ShowRows did not cover, so a stray row update fails the
    // test instead of writing past the end.
    States.at(static_cast<std::size_t>(Index)) = BatchStateText(Row);
  }
  void ShowPreview(const TVxDIB& Card) override {
    PreviewWidth = Card.GetWidth();
    // Clearing the error lets a test tell a shown preview from a cleared one.
    PreviewError.clear();
  }
  void ClearPreview(const std::string& Why) override {
    PreviewWidth = 0;
    // A width of 0 together with a reason marks a cleared preview, as opposed to a picture that
    // was shown.
    PreviewError = Why;
  }
  void ShowOutputFolder(const std::string& Folder) override { OutputFolder = Folder; }
  void ShowProgress(int Done, int Total) override { Progress = {Done, Total}; }
  void ShowRunning(bool Value) override { Running = Value; }
  std::vector<std::string> ChooseOpenFiles(const std::string&) override { return Files; }
  // The open, save and folder choosers share one answer queue, so Answers must list the replies in
  // the order the model asks.
  std::optional<std::string> ChooseOpenFile(const std::string&, const std::string&) override {
    return Next();
  }
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override {
    return Next();
  }
  std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
    return Next();
  }
  TExistingAnswer AskExisting(const std::string& Text) override {
    Questions.push_back(Text);
    return Existing;
  }
  bool Confirm(const std::string&, const std::string&) override { return true; }
  void ShowError(const std::string& Text) override { Errors.push_back(Text); }

  // An empty queue answers std::nullopt, which a test uses to stand for a cancelled dialog.
  std::optional<std::string> Next() {
    if (Answers.empty()) return std::nullopt;
    std::optional<std::string> a = Answers.front();
    Answers.pop_front();
    return a;
  }

  std::deque<std::optional<std::string>> Answers;
  std::vector<std::string> Files;
  // Applies to every existing-output question until a test changes it. Each question's text is
  // still kept in Questions.
  TExistingAnswer Existing = TExistingAnswer::Overwrite;
  std::vector<std::string> States;
  int PreviewWidth = 0;
  std::string PreviewError;
  std::string OutputFolder;
  std::pair<int, int> Progress;
  bool Running = false;
  std::vector<std::string> Questions;
  std::vector<std::string> Errors;
};

// Copies the three sample cards into a fresh temporary folder and makes an empty out folder. It
// then builds the model on lambdas that read masks_, mode_ and outputFolder_ at each call, so a
// test that changes those fields changes what the next model call sees. The fourth lambda stores a
// chosen folder back into outputFolder_.
class BatchModelTest : public ::testing::Test {
protected:
  // Members start in declaration order: folder_ exists before out_ names a path inside it. model_
  // is declared after view_, so it is destroyed before the view it refers to.
  BatchModelTest() : folder_("batchmodel"), out_(folder_.File("out")) {
    std::filesystem::create_directories(folder_.Path() / "out");
    for (const char* card : {"card4.bmp", "card8.bmp", "card24.bmp"})
      std::filesystem::copy_file(kData + "samples/" + card, folder_.File(card));
    masks_ = {kData + kTagImageName, kData + kFontImageName, kData + kSOImageName};
    model_ = std::make_unique<TBatchWindowModel>(
        view_, TBatchSource{[this] { return masks_; }, [this] { return mode_; },
                            [this] { return outputFolder_; },
                            [this](const std::string& f) { outputFolder_ = f; }});
    model_->Start();
  }

  void WriteText(const std::string& name, const std::string& text) {
    // Binary mode keeps the text's bytes as written, including UTF-8 and any line endings.
    std::ofstream(PathFromUtf8(folder_.File(name)), std::ios::binary) << text;
  }
  std::string ReadText(const std::string& path) {
    const test::Bytes bytes = test::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
  }

  TempFolder folder_;
  std::string out_;
  TImagePaths masks_;
  TColorMode mode_ = TColorMode::Used;
  std::string outputFolder_;
  RecordingBatchView view_;
  std::unique_ptr<TBatchWindowModel> model_;
};

TEST_F(BatchModelTest, ListRowsStampEveryCardAsTheWindowDoes) {
  WriteText("list.csv",
            "card,price\n"
            "card4.bmp,1280\n"
            "card8.bmp,完売\n"
            "card24.bmp,abc\n"
            "missing.bmp,5\n");
  model_->OpenList(folder_.File("list.csv"));
  ASSERT_EQ(model_->Rows().size(), 4u);
  EXPECT_EQ(view_.States[0], kBatchPendingText);
  EXPECT_EQ(view_.States[1], kBatchPendingText);
  EXPECT_NE(view_.States[2].find("list.csv 4 行目"), std::string::npos) << view_.States[2];
  // missing.bmp has no file in the folder, so its row cannot be pending.
  EXPECT_NE(model_->Rows()[3].State, TBatchState::Pending);  // the card cannot be read
  ASSERT_TRUE(model_->Rows()[0].Thumbnail);

  // Saved back, the unreadable line stays an error rather than becoming a price of 0.
  model_->SaveList(folder_.File("again.csv"));
  // The list is written with CRLF line ends. The row whose price could not be read gets an empty
  // price field.
  EXPECT_NE(ReadText(folder_.File("again.csv")).find("\r\ncard24.bmp,\r\n"), std::string::npos);

  // No output folder is kept yet, so the one queued answer is used by the folder chooser. The
  // setter lambda then stores it in outputFolder_.
  view_.Answers = {out_};  // no folder kept yet: asked once, then kept
  model_->RunAll();
  EXPECT_EQ(outputFolder_, out_);
  EXPECT_EQ(view_.OutputFolder, out_);
  EXPECT_FALSE(view_.Running);
  // Three of the four rows are counted, and all three have finished.
  EXPECT_EQ(view_.Progress, std::make_pair(3, 3));
  EXPECT_EQ(view_.States[0], kBatchDoneText);
  EXPECT_EQ(view_.States[1], kBatchDoneText);
  EXPECT_EQ(model_->Rows()[3].State, TBatchState::Failed);
  EXPECT_NE(view_.States[3].find("missing.bmp"), std::string::npos) << view_.States[3];

  // A price typed for the unreadable line makes it a row of its card.
  model_->SetPriceText(2, "90");
  EXPECT_EQ(view_.States[2], kBatchPendingText);
  EXPECT_TRUE(model_->Rows()[2].Thumbnail);

  // Each output is what the main window's Draw and Save write for that card.
  const struct {
    const char* card;
    const char* output;
    TTagKind kind;
    std::int32_t price;
  } cases[] = {{"card4.bmp", "card4-1280.bmp", TTagKind::Price, 1280},
               {"card8.bmp", "card8-完売.bmp", TTagKind::SoldOut, 0}};
  // Each expected file is rebuilt by a separate composer using the same masks and the Used mode.
  // Its bytes must match the batch output exactly.
  for (const auto& c : cases) {
    TCardComposer composer;
    composer.SetTagImagePath(masks_.TagImage);
    composer.SetFontImagePath(masks_.FontImage);
    composer.SetSOImagePath(masks_.SOImage);
    ASSERT_TRUE(composer.LoadImage(folder_.File(c.card)).Accepted);
    composer.Draw(c.kind, TColorMode::Used, c.price);
    const std::string output = WithSeparator(out_) + c.output;
    EXPECT_EQ(test::ReadFile(output), composer.ResultFileBytes(output)) << c.output;
  }
}

TEST_F(BatchModelTest, SavedListReadsBackAsItWasWithBomAndRelativeCards) {
  // A card elsewhere keeps its whole name, quoted for its comma.
  const TempFolder elsewhere("batchelsewhere");
  const std::string other = elsewhere.File("a,b.png");
  model_->AddFiles({folder_.File("card4.bmp"), folder_.File("card8.bmp"), other});
  // The yen sign and the thousands comma are read past, and the price becomes 1280.
  model_->SetPriceText(0, "¥1,280");
  model_->SetPriceText(1, "完売");
  // Run returns false when the action raises an error. The error is shown through ShowError, and
  // the row keeps its old price of 0.
  EXPECT_FALSE(model_->Run([&] { model_->SetPriceText(2, "-5"); }));
  EXPECT_EQ(view_.Errors.back(), ErrorDisplayText(kNotAPriceText));
  EXPECT_EQ(model_->Rows()[2].Tag.Price, 0);

  model_->SaveList(folder_.File("saved.csv"));
  const std::string text = ReadText(folder_.File("saved.csv"));
  // The saved list starts with a UTF-8 BOM and has a Japanese header. Cards in the list's folder
  // are written by name only.
  EXPECT_EQ(text,
            "\xEF\xBB\xBF"
            "カード,金額\r\ncard4.bmp,1280\r\ncard8.bmp,完売\r\n\"" + other + "\",0\r\n");
  // Given the list's folder, the relative names resolve back to the same full paths the rows hold.
  const std::vector<TPriceListEntry> read = ReadPriceList(text, Utf8FromPath(folder_.Path()));
  ASSERT_EQ(read.size(), 3u);
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].Error, "");
    EXPECT_EQ(read[i].Card, model_->Rows()[i].Card);
    EXPECT_EQ(read[i].Tag.Kind, model_->Rows()[i].Tag.Kind);
    EXPECT_EQ(read[i].Tag.Price, model_->Rows()[i].Tag.Price);
  }
}

TEST_F(BatchModelTest, ExistingOutputsAreAskedAboutOnce) {
  outputFolder_ = out_;
  model_->AddFiles({folder_.File("card4.bmp"), folder_.File("card8.bmp")});
  // No price was set for these rows, so the outputs are named with price 0.
  WriteText("out/card4-0.bmp", "old");
  WriteText("out/card8-0.bmp", "old");

  view_.Existing = TExistingAnswer::Abort;
  // Abort stops the run before anything is written. Both existing files go into a single question
  // that counts them.
  EXPECT_FALSE(model_->StartRun());
  ASSERT_EQ(view_.Questions.size(), 1u);
  EXPECT_NE(view_.Questions[0].find(" 2 個"), std::string::npos);
  EXPECT_EQ(ReadText(folder_.File("out/card4-0.bmp")), "old");

  view_.Existing = TExistingAnswer::Skip;
  model_->RunAll();
  // Each run asks again, so a second run gives a second question. Skip leaves both old files as
  // they were.
  EXPECT_EQ(view_.Questions.size(), 2u);
  EXPECT_EQ(view_.States, std::vector<std::string>(2, kBatchSkippedText));
  EXPECT_EQ(ReadText(folder_.File("out/card8-0.bmp")), "old");

  view_.Existing = TExistingAnswer::Overwrite;
  model_->RunAll();
  EXPECT_EQ(view_.States, std::vector<std::string>(2, kBatchDoneText));
  EXPECT_NE(ReadText(folder_.File("out/card8-0.bmp")), "old");
}

TEST_F(BatchModelTest, AMissingOutputFolderIsMadeAndTagsStayPutWhileRunning) {
  // Neither level of this folder exists yet. The run must create both.
  outputFolder_ = folder_.File("gone/again");
  model_->AddFiles({folder_.File("card4.bmp"), folder_.File("card8.bmp")});
  ASSERT_TRUE(model_->StartRun());
  // The run named its outputs by the tags as they were.
  model_->SetPriceText(1, "700");
  model_->SetKind(1, TTagKind::SoldOut);
  EXPECT_EQ(model_->Rows()[1].Tag.Price, 0);
  EXPECT_EQ(model_->Rows()[1].Tag.Kind, TTagKind::Price);
  // RunNext returns false once no row is left to process.
  while (model_->RunNext()) {
  }
  EXPECT_EQ(view_.States, std::vector<std::string>(2, kBatchDoneText));
  EXPECT_TRUE(std::filesystem::exists(folder_.Path() / "gone" / "again" / "card8-0.bmp"));

  WriteText("file", "x");
  // A folder cannot be made below a regular file, so StartRun has to report the output-folder
  // error.
  outputFolder_ = folder_.File("file/sub");
  ASSERT_FALSE(model_->Run([&] { model_->StartRun(); }));
  ASSERT_FALSE(view_.Errors.empty());
  EXPECT_EQ(view_.Errors.back().substr(0, std::string(kOutputFolderErrorText).size()),
            kOutputFolderErrorText);
}

TEST_F(BatchModelTest, ALaterRowWritingTheSameFileIsRefused) {
  outputFolder_ = out_;
  // The third row would write card4-0.bmp again. It is refused and not counted, which is why
  // progress ends at 2 of 2.
  model_->AddFiles({folder_.File("card4.bmp"), folder_.File("card8.bmp"), folder_.File("card4.bmp")});
  model_->RunAll();
  EXPECT_EQ(view_.States[0], kBatchDoneText);
  EXPECT_EQ(view_.States[1], kBatchDoneText);
  EXPECT_EQ(view_.States[2], DuplicateOutputText(1, "card4-0.bmp"));
  EXPECT_EQ(view_.Progress, std::make_pair(2, 2));
}

TEST_F(BatchModelTest, AnErrorMarksItsRowAndTheRunGoesOnAbortLeavesTheRestPending) {
  outputFolder_ = out_;
  // The file starts with "BM" but holds no picture. Its row fails, and the rest of the run still
  // goes on.
  WriteText("broken.bmp", "BM not a picture");
  model_->AddFiles({folder_.File("broken.bmp"), folder_.File("card4.bmp"), folder_.File("card8.bmp")});
  model_->RunAll();
  EXPECT_EQ(model_->Rows()[0].State, TBatchState::Failed);
  EXPECT_EQ(view_.States[1], kBatchDoneText);
  EXPECT_EQ(view_.States[2], kBatchDoneText);

  // A mask that cannot be read fails every row, naming the file; the run still ends.
  masks_.TagImage = folder_.File("nomask.bmp");
  // New prices put the finished rows back to pending, so the next run processes them again.
  model_->SetPriceText(1, "10");
  model_->SetPriceText(2, "20");
  model_->RunAll();
  EXPECT_NE(view_.States[1].find("nomask.bmp"), std::string::npos) << view_.States[1];
  EXPECT_NE(view_.States[2].find("nomask.bmp"), std::string::npos);

  masks_.TagImage = kData + kTagImageName;
  ASSERT_TRUE(model_->StartRun());
  EXPECT_TRUE(view_.Running);
  EXPECT_TRUE(model_->RunNext());
  // After one step, Abort ends the run. Row 2 is never written and stays pending.
  model_->Abort();
  EXPECT_FALSE(view_.Running);
  EXPECT_FALSE(model_->RunNext());
  EXPECT_EQ(view_.States[2], kBatchPendingText);
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "out" / "card8-20.bmp"));
}

TEST_F(BatchModelTest, DroppedFolderAddsItsCardsByNameAndSelectionShowsTheStampedCard) {
  std::filesystem::create_directories(folder_.Path() / "drop" / "sub");
  // Only a.bmp is a real card; it is overwritten below with a copy of card8. The others hold a
  // single "x".
  for (const char* name : {"b.PNG", "a.bmp", "notes.txt", "c.gif"})
    WriteText(std::string("drop/") + name, "x");
  std::filesystem::copy_file(kData + "samples/card8.bmp", folder_.File("drop/a.bmp"),
                             std::filesystem::copy_options::overwrite_existing);
  model_->DropFiles({folder_.File("drop"), folder_.File("card4.bmp")});
  std::vector<std::string> names;
  for (const TBatchRow& row : model_->Rows()) names.push_back(FileNameOf(row.Card));
  // The dropped folder adds its picture files in name order, with the extension's case ignored.
  // notes.txt is left out, and nothing comes from the empty sub folder. The card dropped by itself
  // follows them.
  EXPECT_EQ(names, (std::vector<std::string>{"a.bmp", "b.PNG", "c.gif", "card4.bmp"}));

  model_->Select(0);
  EXPECT_EQ(view_.PreviewWidth, 74);
  model_->Select(1);
  // b.PNG is not a readable picture, so the preview is cleared with a reason.
  EXPECT_EQ(view_.PreviewWidth, 0);
  EXPECT_FALSE(view_.PreviewError.empty());
  mode_ = TColorMode::Picked;  // another card's picked pair: stamped with its used pair
  model_->Select(3);
  EXPECT_EQ(view_.PreviewWidth, 74);
}

// The main window stands in for the batch window's settings: a view that shows nothing.
class SilentMainView : public TWindowView {
public:
  void ShowCard(const TVxDIB&) override {}
  void ClearCard() override {}
  void ShowInformation(const std::string&) override {}
  void ShowFormat(const std::string&) override {}
  void ShowStatus(const std::string&) override {}
  void ShowActions(const TActionStates&) override {}
  void ShowAnyColorMode(bool) override {}
  void ShowSwatch(int, TColor) override {}
  void ShowMaskPath(TMaskKind, const std::string&) override {}
  void ShowPalettePanels(const TPalettePanels&) override {}
  void SelectPriceText() override {}
  std::optional<std::string> ChooseOpenFile(const std::string&, const std::string&) override { return {}; }
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&) override { return {}; }
  bool Confirm(const std::string&, const std::string&) override { return false; }
  void ShowError(const std::string& Text) override { ADD_FAILURE() << Text; }
  int ShowPaletteWindow() override { return 0; }
};

TEST(BatchSettingsTest, TheOutputFolderIsKeptInTheSettingsFileOnlyOnceChosen) {
  TempFolder folder("batchsettings");
  // The configuration variable points into the temporary folder, so the settings file is written
  // there and not to the user's own folder.
  test::ScopedEnv config(test::kUserConfigVariable, folder.File("config"));
  SilentMainView view;
  const std::string exe = folder.File("korvel");
  {
    TMainWindowModel main(view, exe);
    main.Start({0, 0});
    main.SaveSettings({1, 2});
    // The first save writes no Batch entry, because no output folder has been chosen yet.
    EXPECT_EQ(ReadFileText(main.IniFileName()).find("Batch"), std::string::npos);
    main.SetBatchOutputFolder(folder.File("出力"));
    main.SaveSettings({1, 2});
  }
  // A second model reads the file back and finds the non-ASCII folder name unchanged.
  TMainWindowModel main(view, exe);
  main.Start({0, 0});
  EXPECT_EQ(main.BatchOutputFolder(), folder.File("出力"));
}

}  // namespace
}  // namespace korvel
