/*
 * Keeps the batch window's rows and drives stamping without a toolkit. Commands add rows from
 * files, dropped folders or a price list, each card read once for its thumbnail, and tag edits
 * send rows back to Pending. StartRun names each row's output, fails a later row that would write
 * an earlier row's file, and asks once about files already there. RunNext then stamps and writes
 * one row per call with one shared set of masks, until FinishRun clears the run. FLastMaskRequest
 * is set by the mask reader's callback, so an error can name the mask or font file last asked for.
 */
#include "window/BatchWindowModel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "compose/PriceList.h"
#include "compose/PriceText.h"
#include "compose/SaveName.h"
#include "compose/TagImages.h"
#include "platform/AsciiText.h"
#include "platform/Errors.h"
#include "platform/SystemFiles.h"
#include "platform/SystemPaths.h"
#include "platform/WholeFile.h"
#include "window/ErrorText.h"
#include "window/MainWindowModel.h"
#include "window/WindowPaths.h"

namespace korvel {

namespace {

constexpr const char* kCardExtensions[] = {".bmp", ".png", ".gif"};

// Matched on the end of the whole path, ignoring case, so C:\x\Card.PNG counts.
bool IsCardName(const std::string& Path) {
  return std::any_of(std::begin(kCardExtensions), std::end(kCardExtensions),
                     [&](const char* e) { return EndsWithIgnoringCase(Path, e); });
}

bool IsFolder(const std::string& Path) {
  // With an error_code, a missing or unreadable path reads as not a folder rather than raising.
  std::error_code error;
  return std::filesystem::is_directory(PathFromUtf8(Path), error);
}

// The card files directly in Folder, by name.
std::vector<std::string> CardsInFolder(const std::string& Folder) {
  std::vector<std::string> cards;
  std::error_code error;
  // A folder that cannot be opened gives an end iterator and sets error, which is raised below as
  // a window error naming the folder.
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(Folder), error)) {
    const std::string name = Utf8FromPath(entry.path());
    // entry.path() is the full path, so rows get each card's whole path; a folder named like a
    // card is passed over.
    if (IsCardName(name) && !IsFolder(name)) cards.push_back(name);
  }
  if (error) throw EWindowError(WindowErrorText(kCardReadErrorText, Folder, error.message()));
  // Plain byte order of the full paths, so within one folder uppercase names come before lowercase
  // ones.
  std::sort(cards.begin(), cards.end());
  return cards;
}

// One line of text for the state column.
std::string OneLine(std::string Text) {
  std::replace(Text.begin(), Text.end(), '\n', ' ');
  return Text;
}

// A CSV field, quoted when it holds what the reader would take apart or drop.
std::string CsvField(const std::string& Text) {
  // Example: a b,c.bmp is written with quotes around it, and say"x".bmp becomes "say""x"".bmp",
  // the inner quotes doubled by the loop below.
  const bool quote = Text.find_first_of(",\"\t\r\n") != std::string::npos || Text.empty() ||
                     Text.front() == ' ' || Text.back() == ' ' || Text.front() == '#';
  if (!quote) return Text;
  std::string field = "\"";
  for (char c : Text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

}  // namespace

std::string BatchStateText(const TBatchRow& Row) {
  switch (Row.State) {
    case TBatchState::Pending: return kBatchPendingText;
    case TBatchState::Done: return kBatchDoneText;
    case TBatchState::Skipped: return kBatchSkippedText;
    // A failed row shows its own one-line error in the state column instead of a fixed word.
    case TBatchState::Failed: return Row.Error;
  }
  return {};
}

std::string BatchKindText(const TBatchRow& Row) {
  return Row.Tag.Kind == TTagKind::SoldOut ? kSoldOutTagName : kPriceTagName;
}

std::string BatchPriceText(const TBatchRow& Row) {
  // SetKind leaves Price as it was, so switching a sold-out row back to a price tag shows its old
  // price again.
  return Row.Tag.Kind == TTagKind::SoldOut ? std::string() : std::to_string(Row.Tag.Price);
}

std::string ExistingOutputsQuestion(int Count, const std::string& Folder) {
  return "出力フォルダに同じ名前のファイルが " + std::to_string(Count) + " 個あります。\n" + Folder +
         "\n上書きしますか、スキップしますか？";
}

std::string DuplicateOutputText(int Row, const std::string& Output) {
  return std::to_string(Row) + " 行目と同じファイルに保存されます: " + FileNameOf(Output);
}

std::string BatchListText(const std::vector<TBatchRow>& Rows, const std::string& ListFolder) {
  std::string text = "\xEF\xBB\xBF";
  text += kPriceListHeader;
  text += "\r\n";
  // The folder without its last separator: a card below it has a separator right after it, of
  // either kind on Windows.
  std::string folder = ListFolder;
  while (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
  for (const TBatchRow& row : Rows) {
    if (row.Card.empty()) continue;
    std::string card = row.Card;
    // Example: folder C:\lists and card C:\lists\a\x.bmp give a\x.bmp. C:\listsX\y.bmp keeps its
    // full path, because the character after the prefix is no separator. The comparison is byte
    // for byte, so a folder spelled in another case is not matched.
    if (!folder.empty() && card.size() > folder.size() + 1 &&
        card.compare(0, folder.size(), folder) == 0 && IsPathSeparator(card[folder.size()]))
      card.erase(0, folder.size() + 1);
    // A line that could not be read keeps no price: read back, it is an error again rather than
    // a price nobody gave.
    const std::string price = !row.ListError.empty()               ? std::string()
                              : row.Tag.Kind == TTagKind::SoldOut ? std::string(kSoldOutTagName)
                                                                  : std::to_string(row.Tag.Price);
    text += CsvField(card) + ',' + price + "\r\n";
  }
  return text;
}

TBatchWindowModel::TBatchWindowModel(TBatchView& View, TBatchSource Source)
    : FView(View), FSource(std::move(Source)) {}

TBatchWindowModel::~TBatchWindowModel() = default;

// The run controls start idle, with a progress of 0 of 0.
void TBatchWindowModel::Start() {
  ShowAll();
  FView.ShowOutputFolder(FSource.OutputFolder());
  FView.ShowProgress(0, 0);
  FView.ShowRunning(false);
}

// std::bad_alloc is caught before std::exception, so out of memory shows its own fixed text rather
// than the library's what().
bool TBatchWindowModel::Run(const std::function<void()>& Command) {
  try {
    Command();
    return true;
  } catch (const EWindowError& e) {
    FView.ShowError(e.Message());
  } catch (const std::bad_alloc&) {
    FView.ShowError(ErrorDisplayText(kOutOfMemoryText));
  } catch (const std::exception& e) {
    FView.ShowError(ErrorDisplayText(e.what()));
  }
  return false;
}

// Returns the row either way: a refused or unreadable card gives a Failed row with the reason, so
// one bad file does not stop the rest being added. Only out of memory propagates.
TBatchRow TBatchWindowModel::LoadedRow(const std::string& Card, TStampedTag Tag) const {
  TBatchRow row;
  row.Card = Card;
  row.Tag = Tag;
  auto composer = std::make_shared<TCardComposer>();
  try {
    const TAcceptResult accepted = composer->LoadImage(Card);
    if (accepted.Accepted)
      row.Thumbnail = std::move(composer);
    else {
      row.State = TBatchState::Failed;
      row.Error = OneLine(accepted.Message);
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    row.State = TBatchState::Failed;
    row.Error = OneLine(ErrorDisplayText(e.what()));
  }
  return row;
}

void TBatchWindowModel::AddFiles(const std::vector<std::string>& Files) {
  // Ignored during a run, and for a cancelled dialog's empty list.
  if (FRunning || Files.empty()) return;
  for (const std::string& file : Files) FRows.push_back(LoadedRow(file, {}));
  ShowAll();
}

void TBatchWindowModel::AddExecute() { AddFiles(FView.ChooseOpenFiles(kCardFilter)); }

// A folder that cannot be read raises before AddFiles, so a failing drop adds nothing at all.
void TBatchWindowModel::DropFiles(const std::vector<std::string>& Paths) {
  std::vector<std::string> files;
  for (const std::string& path : Paths) {
    if (IsFolder(path)) {
      const std::vector<std::string> cards = CardsInFolder(path);
      files.insert(files.end(), cards.begin(), cards.end());
    } else {
      files.push_back(path);
    }
  }
  AddFiles(files);
}

void TBatchWindowModel::OpenListExecute() {
  // The dialog starts at the list opened or saved last.
  const auto chosen = FView.ChooseOpenFile(kPriceListFilter, FListFile);
  if (chosen) OpenList(*chosen);
}

void TBatchWindowModel::OpenList(const std::string& ListFile) {
  if (FRunning) return;
  std::string bytes;
  // The file is read whole before any state changes, so a read error leaves FListFile and the rows
  // as they were.
  if (const int error = system::ReadWholeFile(ListFile, bytes); error != 0)
    throw EWindowError(WindowErrorText(std::string(kListReadErrorText) + SystemErrorCause(error),
                                       ListFile, std::strerror(error)));
  FListFile = ListFile;
  for (const TPriceListEntry& entry : ReadPriceList(bytes, PriceListFolder(ListFile))) {
    if (entry.Error.empty()) {
      FRows.push_back(LoadedRow(entry.Card, entry.Tag));
    } else {
      TBatchRow row;
      row.Card = entry.Card;
      row.State = TBatchState::Failed;
      row.ListError = row.Error =
          OneLine(FileNameOf(ListFile) + " " + std::to_string(entry.Line) + " 行目: " + entry.Error);
      FRows.push_back(std::move(row));
    }
  }
  ShowAll();
}

void TBatchWindowModel::SaveListExecute() {
  const auto chosen = FView.ChooseSaveFile(kPriceListFilter, FListFile);
  if (!chosen) return;
  std::string path = *chosen;
  // A name without an extension, e.g. prices, is saved as prices.csv.
  if (Extension(path).size() <= 1) path += ".csv";
  if (PathExists(path) && !FView.Confirm(kBatchSaveListCaption, OverwriteQuestion(path))) return;
  SaveList(path);
}

void TBatchWindowModel::SaveList(const std::string& ListFile) {
  // Card paths are made relative to the folder of the file being written, the same folder OpenList
  // reads them against.
  const std::string text = BatchListText(FRows, PriceListFolder(ListFile));
  try {
    WriteFileWhole(ListFile, [&](TStream& stream) { stream.WriteBuffer(text.data(), text.size()); });
  } catch (const Exception& e) {
    throw EWindowError(WindowErrorText(std::string(kListSaveErrorText) + SystemErrorCause(e.SystemError()),
                                       ListFile, e.what()));
  }
  FListFile = ListFile;
}

void TBatchWindowModel::ChooseOutputFolderExecute() {
  const auto chosen = FView.ChooseFolder(kChooseOutputFolderTitle, FSource.OutputFolder());
  if (!chosen) return;
  FSource.SetOutputFolder(*chosen);
  FView.ShowOutputFolder(*chosen);
}

void TBatchWindowModel::RemoveRows(std::vector<int> Indices) {
  if (FRunning) return;
  // Sorted high to low and made unique, so each erase leaves the indices still to come in place.
  // Removing 5 before 2 keeps row 2 where it was. Indices out of range are ignored.
  std::sort(Indices.rbegin(), Indices.rend());
  Indices.erase(std::unique(Indices.begin(), Indices.end()), Indices.end());
  for (int i : Indices)
    if (i >= 0 && static_cast<std::size_t>(i) < FRows.size()) FRows.erase(FRows.begin() + i);
  ShowAll();
}

void TBatchWindowModel::SetPriceText(int Row, const std::string& Text) {
  // at() raises for an index out of range before anything else happens.
  TBatchRow& row = FRows.at(static_cast<std::size_t>(Row));
  // A run has named its outputs by the tags as they were: no tag changes under it.
  if (FRunning) return ShowRow(Row);
  const std::optional<TStampedTag> tag = ReadTagText(Text);
  if (!tag) {
    ShowRow(Row);
    // The row is redrawn first, so the cell returns to its old text before the error reaches Run.
    throw EWindowError(ErrorDisplayText(kNotAPriceText));
  }
  if (!row.ListError.empty()) {
    // A list line with a card and a price it could not read is mended by a price typed here.
    if (row.Card.empty()) return ShowRow(Row);
    // Rebuilt as a fresh row: ListError and Error go, and the card is read for its thumbnail.
    row = LoadedRow(row.Card, *tag);
    return ShowRow(Row);
  }
  row.Tag = *tag;
  // The output name depends on the tag, so a finished row goes back to Pending; a Failed row stays
  // failed.
  if (row.State != TBatchState::Failed) row.State = TBatchState::Pending;
  ShowRow(Row);
}

void TBatchWindowModel::SetKind(int Row, TTagKind Kind) {
  TBatchRow& row = FRows.at(static_cast<std::size_t>(Row));
  if (FRunning) return ShowRow(Row);
  row.Tag.Kind = Kind;
  if (row.State != TBatchState::Failed) row.State = TBatchState::Pending;
  ShowRow(Row);
}

void TBatchWindowModel::StampRow(TCardComposer& Composer, const TBatchRow& Row,
                                 TTagImages& Images) const {
  // The masks and colour mode are asked for on every stamp, so a change in the main window applies
  // to the next row.
  const TImagePaths masks = FSource.MaskPaths();
  Composer.SetTagImagePath(masks.TagImage);
  Composer.SetFontImagePath(masks.FontImage);
  Composer.SetSOImagePath(masks.SOImage);
  const TAcceptResult accepted = Composer.LoadImage(Row.Card);
  if (!accepted.Accepted) throw EWindowError(OneLine(accepted.Message));
  // The picked pair belongs to the main window's card; another card stamps with its used pair.
  TColorMode mode = FSource.ColorMode();
  if (mode == TColorMode::Picked) mode = TColorMode::Used;
  Composer.Draw(Row.Tag.Kind, mode, Row.Tag.Price, Images);
}

void TBatchWindowModel::Select(int Row) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= FRows.size()) return FView.ClearPreview("");
  const TBatchRow& row = FRows[static_cast<std::size_t>(Row)];
  if (!row.ListError.empty()) return FView.ClearPreview(row.ListError);
  // A fresh set of masks: a file changed since the last selection is shown as it is now.
  TTagImages images(ReadBmpImage, [this](const std::string& File) { FLastMaskRequest = File; });
  TCardComposer composer;
  // Cleared before stamping, so a name shown with an error is one this stamp asked for.
  FLastMaskRequest.clear();
  try {
    StampRow(composer, row, images);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    // Empty when no mask file was asked for; otherwise, e.g. font00.bmp: followed by the error.
    const std::string file = FLastMaskRequest.empty() ? std::string() : FileNameOf(FLastMaskRequest) + ": ";
    return FView.ClearPreview(OneLine(file + ErrorDisplayText(e.what())));
  }
  FView.ShowPreview(composer.ResultDIB());
}

std::string TBatchWindowModel::OutputFile(const std::string& Folder, const TBatchRow& Row) {
  // Two rows of one card with the same tag therefore get the same output.
  return WithSeparator(Folder) + ProposedSaveName(FileNameOf(Row.Card), Row.Tag);
}

bool TBatchWindowModel::StartRun() {
  if (FRunning || FRows.empty()) return false;
  std::string folder = FSource.OutputFolder();
  if (folder.empty()) {
    const auto chosen = FView.ChooseFolder(kChooseOutputFolderTitle, "");
    if (!chosen) return false;
    folder = *chosen;
    FSource.SetOutputFolder(folder);
    FView.ShowOutputFolder(folder);
  }
  // A folder kept from an earlier session may have gone: made again, as korvel-cli makes its
  // --out-dir, so that the rows do not all fail for the want of it.
  // Made with the ordinary rights (the umask's), like any folder of pictures.
  if (!IsFolder(folder)) {
    std::filesystem::path path = PathFromUtf8(folder);
    path.make_preferred();
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // Asked again: the system's answer is what counts, whatever the call said.
    if (error || !IsFolder(folder))
      throw EWindowError(WindowErrorText(kOutputFolderErrorText, folder,
                                         error ? error.message() : std::strerror(ENOTDIR)));
  }
  // The outputs first: nothing is stamped before the user has answered.
  std::vector<TRunItem> run;
  // duplicates[i] holds row i's error when an earlier row already writes its output; firstRow maps
  // each output to its first row, counted from 1. Example: rows 1 and 3 both naming out\a.bmp
  // leave row 3 out of the run with DuplicateOutputText(1, …).
  std::vector<std::string> duplicates(FRows.size());
  std::map<std::string, int> firstRow;  // output, the row (from 1) that writes it
  int existing = 0;
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    const TBatchRow& row = FRows[i];
    // List-error rows are neither run nor reset.
    if (!row.ListError.empty()) continue;
    const std::string output = OutputFile(folder, row);
    if (const auto [first, added] = firstRow.emplace(output, static_cast<int>(i) + 1); !added) {
      duplicates[i] = DuplicateOutputText(first->second, output);
      continue;
    }
    // Only the first row of each output is counted, so the question gives a number of distinct
    // files.
    if (PathExists(output)) ++existing;
    run.push_back({static_cast<int>(i), output});
  }
  // Reset on each run, so an earlier Skip answer does not carry over.
  FSkipExisting = false;
  if (existing > 0) {
    switch (FView.AskExisting(ExistingOutputsQuestion(existing, folder))) {
      // Abort returns before any row's state has changed.
      case TExistingAnswer::Abort: return false;
      case TExistingAnswer::Skip: FSkipExisting = true; break;
      case TExistingAnswer::Overwrite: break;
    }
  }
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    TBatchRow& row = FRows[i];
    if (!row.ListError.empty()) continue;
    // Only after the answer: each runnable row, Done or Failed before, goes back to Pending with
    // its error cleared, and a duplicate becomes Failed with its message.
    row.State = duplicates[i].empty() ? TBatchState::Pending : TBatchState::Failed;
    row.Error = duplicates[i];
  }
  ShowAll();
  FRun = std::move(run);
  FNext = 0;
  // The masks are read once for the whole run and dropped by FinishRun.
  FImages = std::make_unique<TTagImages>(
      ReadBmpImage, [this](const std::string& File) { FLastMaskRequest = File; });
  FRunning = true;
  FView.ShowRunning(true);
  FView.ShowProgress(0, static_cast<int>(FRun.size()));
  // When every row is a duplicate or a list error, the run ends at once, while StartRun still
  // returns true.
  if (FRun.empty()) FinishRun();
  return true;
}

bool TBatchWindowModel::RunNext() {
  if (!FRunning) return false;
  // FNext is always below FRun.size() here, because FinishRun clears FRunning as soon as the last
  // item is done.
  const TRunItem& item = FRun[FNext];
  TBatchRow& row = FRows[static_cast<std::size_t>(item.Row)];
  FLastMaskRequest.clear();
  try {
    // Checked per row, so under Skip a file that appeared since the question is skipped too.
    if (FSkipExisting && PathExists(item.Output)) {
      row.State = TBatchState::Skipped;
    } else {
      TCardComposer composer;
      StampRow(composer, row, *FImages);
      // Cleared after stamping, so a write error is not put down to the last mask read.
      FLastMaskRequest.clear();
      const std::vector<std::uint8_t> bytes = composer.ResultFileBytes(item.Output);
      WriteFileWhole(item.Output,
                     [&](TStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
      row.State = TBatchState::Done;
    }
    row.Error.clear();
  } catch (const std::bad_alloc&) {
    row.State = TBatchState::Failed;
    row.Error = OneLine(ErrorDisplayText(kOutOfMemoryText));
  } catch (const std::exception& e) {
    const std::string file =
        FLastMaskRequest.empty() ? std::string() : FileNameOf(FLastMaskRequest) + ": ";
    row.State = TBatchState::Failed;
    row.Error = OneLine(file + ErrorDisplayText(e.what()));
  }
  ShowRow(item.Row);
  ++FNext;
  FView.ShowProgress(static_cast<int>(FNext), static_cast<int>(FRun.size()));
  // Finishing on the last row makes this call return false, which ends RunAll's loop.
  if (FNext == FRun.size()) FinishRun();
  return FRunning;
}

void TBatchWindowModel::Abort() {
  // Rows not reached keep the Pending state StartRun gave them.
  if (FRunning) FinishRun();
}

void TBatchWindowModel::RunAll() {
  if (!StartRun()) return;
  while (RunNext()) {
  }
}

void TBatchWindowModel::FinishRun() {
  // With FRunning false, a later RunNext returns false at once.
  FRunning = false;
  FRun.clear();
  FImages.reset();
  FView.ShowRunning(false);
}

// at() raises for an index no longer in FRows.
void TBatchWindowModel::ShowRow(int Row) { FView.ShowRow(Row, FRows.at(static_cast<std::size_t>(Row))); }

void TBatchWindowModel::ShowAll() { FView.ShowRows(FRows); }

}  // namespace korvel
