// What the batch window model asks of a window, the rows it shows and the window's texts, the
// same in every view (UTF-8).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "compose/CardComposer.h"

namespace korvel {

inline constexpr const char* kBatchWindowCaption = "一括処理";
inline constexpr const char* kBatchAddCaption = "追加...";
inline constexpr const char* kBatchRemoveCaption = "削除";
inline constexpr const char* kBatchOpenListCaption = "価格表を開く...";
inline constexpr const char* kBatchSaveListCaption = "価格表を保存...";
inline constexpr const char* kBatchOutputLabel = "出力フォルダ：";
inline constexpr const char* kBatchOutputButtonCaption = "出力フォルダ...";
inline constexpr const char* kBatchRunCaption = "すべて描画して保存";
inline constexpr const char* kBatchAbortCaption = "中止";
inline constexpr const char* kBatchNoFolderText = "（未設定）";
// The columns: thumbnail, file name, price, tag, state.
inline constexpr const char* kBatchColumnCaptions[] = {"", "ファイル名", "金額", "札", "状態"};
inline constexpr const char* kPriceTagName = "値札";
inline constexpr const char* kSoldOutTagName = "完売";
inline constexpr const char* kBatchPendingText = "未処理";
inline constexpr const char* kBatchDoneText = "済";
inline constexpr const char* kBatchSkippedText = "スキップ（既存）";
// The list dialogs' filter and the list's header line.
inline constexpr const char* kPriceListFilter = "価格表 (*.csv *.txt)";
inline constexpr const char* kPriceListHeader = "カード,金額";
inline constexpr const char* kListReadErrorText = "価格表を読み込めません。";
inline constexpr const char* kListSaveErrorText = "価格表を保存できません。";
// The question about outputs already there: its buttons, in order (TExistingAnswer's order).
inline constexpr const char* kExistingButtonCaptions[] = {"上書き", "スキップ", "中止"};
inline constexpr const char* kOutputFolderErrorText = "出力フォルダを作成できません。";
inline constexpr const char* kChooseOutputFolderTitle = "出力フォルダの選択";
// The selected card is shown stamped, this many times its size, without smoothing.
inline constexpr int kBatchPreviewScale = 3;
// The thumbnails' height in pixels; a card is 94 high.
inline constexpr int kBatchThumbnailHeight = 47;

enum class TBatchState : std::uint8_t { Pending, Done, Skipped, Failed };

// One card of the list.
struct TBatchRow {
  std::string Card;  // the card's file; empty for a list line that names none
  TStampedTag Tag;
  TBatchState State = TBatchState::Pending;
  std::string Error;  // Failed: why, in one line
  // A list line that cannot be read: it stays failed with this text, whatever is done.
  std::string ListError;
  // The card as read when the row was added, for its thumbnail; null when it could not be read.
  std::shared_ptr<const TCardComposer> Thumbnail;
};

// The answer to the question about outputs already in the folder.
enum class TExistingAnswer { Overwrite, Skip, Abort };

class TBatchView {
public:
  virtual ~TBatchView() = default;
  // Every row anew (rows added or removed), or one row changed.
  virtual void ShowRows(const std::vector<TBatchRow>& Rows) = 0;
  virtual void ShowRow(int Index, const TBatchRow& Row) = 0;
  // The selected card stamped (the view enlarges it kBatchPreviewScale times, no smoothing), or
  // none, with the reason when it cannot be stamped.
  virtual void ShowPreview(const TVxDIB& Card) = 0;
  virtual void ClearPreview(const std::string& Why) = 0;
  virtual void ShowOutputFolder(const std::string& Folder) = 0;
  // Done of Total rows of the run; whether a run is going (中止 enabled, the rest disabled).
  virtual void ShowProgress(int Done, int Total) = 0;
  virtual void ShowRunning(bool Running) = 0;
  // Dialogs: files to add (empty when cancelled), a list to open or save, a folder, and the
  // question about outputs already there.
  virtual std::vector<std::string> ChooseOpenFiles(const std::string& Filter) = 0;
  virtual std::optional<std::string> ChooseOpenFile(const std::string& Filter,
                                                    const std::string& Initial) = 0;
  virtual std::optional<std::string> ChooseSaveFile(const std::string& Filter,
                                                    const std::string& Initial) = 0;
  virtual std::optional<std::string> ChooseFolder(const std::string& Title,
                                                  const std::string& Initial) = 0;
  virtual TExistingAnswer AskExisting(const std::string& Text) = 0;
  // A yes/no question; true for yes.
  virtual bool Confirm(const std::string& Title, const std::string& Text) = 0;
  // An error that ended a command.
  virtual void ShowError(const std::string& Text) = 0;
};

// The question for Count outputs already in Folder.
std::string ExistingOutputsQuestion(int Count, const std::string& Folder);
// The error of a row whose output an earlier row (Row, counted from 1) writes already.
std::string DuplicateOutputText(int Row, const std::string& Output);

}  // namespace korvel
