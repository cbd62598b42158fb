// TBatchWindowModel: the batch window's behaviour without a toolkit. It holds the list of cards,
// one row each with the tag to stamp and what became of it, reads and writes price lists, shows
// the selected card stamped, and stamps and saves every row into the output folder. A run goes
// one row per RunNext, so that a view can drive it from a timer and stay responsive (and take a
// click on 中止 between two rows) without threads; tests drive it the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/CardComposer.h"
#include "compose/ImagePaths.h"
#include "window/BatchView.h"

namespace korvel {

class TTagImages;

// What the batch window takes from the main window: the mask files and the colour choice it
// stamps with, and the output folder, which the main window keeps in its settings file.
struct TBatchSource {
  std::function<TImagePaths()> MaskPaths;
  std::function<TColorMode()> ColorMode;
  std::function<std::string()> OutputFolder;
  std::function<void(const std::string&)> SetOutputFolder;
};

// A row's state as its column shows it.
std::string BatchStateText(const TBatchRow& Row);
// The tag column: kPriceTagName or kSoldOutTagName.
std::string BatchKindText(const TBatchRow& Row);
// The price column: the price of a price tag, empty for a sold-out tag.
std::string BatchPriceText(const TBatchRow& Row);

// The list as 価格表を保存 writes it: UTF-8 with a byte-order mark, a header line and one line
// CARD,PRICE per row (a sold-out row gets 完売), lines ending in CR LF, so that a spreadsheet
// opens it cleanly and ReadPriceList reads it back. A card in ListFolder or below it is written
// relative to it. Rows with no card are left out; a list line that could not be read is written
// with an empty price, so that it is an error again when read back.
std::string BatchListText(const std::vector<TBatchRow>& Rows, const std::string& ListFolder);

class TBatchWindowModel {
public:
  TBatchWindowModel(TBatchView& View, TBatchSource Source);
  ~TBatchWindowModel();
  TBatchWindowModel(const TBatchWindowModel&) = delete;
  TBatchWindowModel& operator=(const TBatchWindowModel&) = delete;

  // When the window is shown: the rows, the output folder and the buttons.
  void Start();

  // Runs a command as TMainWindowModel::Run does: an exception ends it and the view shows its
  // message. Returns false when it failed.
  bool Run(const std::function<void()>& Command);

  // 追加...: cards chosen in an open dialog that takes many files.
  void AddExecute();
  // Dropped files and folders: a folder adds its BMP, PNG and GIF files, by name; any other file
  // is added as it is, and its row says why it cannot be stamped.
  void DropFiles(const std::vector<std::string>& Paths);
  // Adds one row per file, each with a price tag of 0, read now for its thumbnail.
  void AddFiles(const std::vector<std::string>& Files);
  // 価格表を開く...: the rows of a price list are added after those there.
  void OpenListExecute();
  void OpenList(const std::string& ListFile);
  // 価格表を保存...: BatchListText to a chosen file, written whole.
  void SaveListExecute();
  void SaveList(const std::string& ListFile);
  // 出力フォルダ...: chosen in a folder dialog; kept by the main window.
  void ChooseOutputFolderExecute();
  // Removes the rows of Indices (any order); not while running.
  void RemoveRows(std::vector<int> Indices);

  // The price column edited: a price (ReadTagText; 完売 makes it a sold-out row). Anything else
  // raises EWindowError with kNotAPriceText and the row shows what it held. A price given to a
  // list line that could not be read makes it an ordinary row of its card.
  void SetPriceText(int Row, const std::string& Text);
  void SetKind(int Row, TTagKind Kind);

  // A row selected (-1 for none): the view shows it stamped as the run would stamp it.
  void Select(int Row);

  // すべて描画して保存: asks for the output folder when none is chosen, refuses a later row that
  // would write the file of an earlier one, asks once what to do with outputs already there
  // (上書き / スキップ / 中止), and starts the run. Returns whether a run started.
  bool StartRun();
  // Stamps and saves the next row of the run. An error marks that row and the run goes on.
  // Returns whether rows are left.
  bool RunNext();
  // 中止: the rows not yet done stay 未処理.
  void Abort();
  // StartRun, then RunNext to the end.
  void RunAll();

  const std::vector<TBatchRow>& Rows() const { return FRows; }
  bool Running() const { return FRunning; }
  // The output file a row is saved to in Folder.
  static std::string OutputFile(const std::string& Folder, const TBatchRow& Row);

private:
  struct TRunItem {
    int Row;
    std::string Output;
  };
  TBatchRow LoadedRow(const std::string& Card, TStampedTag Tag) const;
  // Stamps Row's card as a run does, into Composer; raises what went wrong.
  void StampRow(TCardComposer& Composer, const TBatchRow& Row, TTagImages& Images) const;
  void ShowRow(int Row);
  void ShowAll();
  void FinishRun();

  TBatchView& FView;
  TBatchSource FSource;
  std::vector<TBatchRow> FRows;
  std::string FListFile;  // the list opened or saved last, where the list dialogs start
  std::string FLastMaskRequest;  // the mask or font file a stamp asked for last
  // The run: the rows to stamp with their outputs, the next one, and the masks read once.
  bool FRunning = false;
  std::vector<TRunItem> FRun;
  std::size_t FNext = 0;
  bool FSkipExisting = false;
  std::unique_ptr<TTagImages> FImages;
};

}  // namespace korvel
