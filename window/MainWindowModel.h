// TMainWindowModel: the main window's behaviour without a toolkit. It owns the card (the
// composer), what the dialogs remember, the settings file, which commands may run, and the texts
// the window shows; each command runs its steps here in order and tells the view what to show
// (TWindowView). A view passes on what the user did and chose; an exception a command raises
// ends it where it was raised, and the view shows its message.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "compose/CardComposer.h"
#include "platform/Clipboard.h"
#include "window/BatchWindowModel.h"
#include "window/PaletteChoice.h"
#include "window/WindowView.h"

namespace korvel {

// What the window says of a picture it does not take. A refused picture changes nothing: the
// card, its result, the status line, Undo and the colour indices stay as they were.
inline constexpr const char* kOneFileText = "読み込む画像は一つずつにしてください";
inline constexpr const char* kNotPictureText =
    "BMP、PNG、GIF のファイルではないため、カード画像として読み込めません";
inline constexpr const char* kNoClipboardPictureText = "クリップボードに画像がありません";
// What could not be done, for the error box (WindowErrorText).
inline constexpr const char* kCardReadErrorText = "カード画像を読み込めません。";
inline constexpr const char* kCardSaveErrorText = "カード画像を保存できません。";
inline constexpr const char* kPasteErrorText = "クリップボードの画像を読み込めません。";
inline constexpr const char* kCopyErrorText = "クリップボードに画像をコピーできません。";
inline constexpr const char* kNextCardErrorText = "次のカードを探せません。";
// The status line when the card is the last of its folder.
inline constexpr const char* kLastCardText = "このフォルダの最後のカードです";
// Draw with a price and colours that would stamp a tag nobody sees.
inline constexpr const char* kSameColorsText =
    "明るい色と暗い色が同じ色番号です。この組み合わせでは札が見えません";
// The information line's source of a pasted card.
inline constexpr const char* kClipboardSourceName = "クリップボードからの画像";
// The dialogs' filters: cards come as BMP, PNG or GIF files; results, masks and the font are
// BMP files.
inline constexpr const char* kBitmapFilter = "ビットマップファイル (*.bmp)";
inline constexpr const char* kCardFilter = "画像ファイル (*.bmp *.png *.gif)";
// The overwrite question's caption.
inline constexpr const char* kSaveAsTitle = "名前を付けて保存";

// The overwrite question for Path.
std::string OverwriteQuestion(const std::string& Path);
// A picture that is not a card's size: "画像の大きさが 75 x 94 です。カードは 74 x 94 です。".
std::string WrongSizeText(int Width, int Height);
// "値札用画像ファイルを読み込めません。" and so on, for a mask or font file that fails.
std::string MaskReadErrorText(TMaskKind Kind);

// What the window's controls say when Draw runs: the price box's text as it stands, and which
// button of each group is checked, in the order the window shows them (tag: price, sold out;
// colours: used, palette, picked).
// The colour mode the colour group's checked button stands for: used, palette, picked.
TColorMode ColorModeOfButton(int ColorButton);

struct TDrawControls {
  std::string PriceText;
  int TagButton = 0;
  int ColorButton = 0;
};
// The message of a settings file that cannot be written.
std::string SettingsWriteErrorText(const std::string& IniFileName);
// The message of a settings file that is there but cannot be read; Reason is the system's.
std::string SettingsReadErrorText(const std::string& IniFileName, const std::string& Reason);

// The window's place: the top-left of its frame, as the settings file keeps it.
struct TWindowPlace {
  int Left = 0;
  int Top = 0;
};

class TMainWindowModel {
public:
  // ExePath decides where the settings file and the default masks are: the file is ExePath with
  // the extension ".ini" when that folder is the program's own (SettingsFilePath says when),
  // else korvel.ini in the user's configuration folder; the masks are in ExePath's folder, else
  // in the installed data folder.
  TMainWindowModel(TWindowView& View, const std::string& ExePath);
  TMainWindowModel(const TMainWindowModel&) = delete;
  TMainWindowModel& operator=(const TMainWindowModel&) = delete;

  // When the window is made: reads the settings and shows the mask paths and the commands'
  // states. Returns the window's place, Designed where the file has none. A settings file that
  // is there but cannot be read is reported once (ShowError); the window then starts with the
  // defaults and never writes over that file.
  TWindowPlace Start(TWindowPlace Designed);
  // When the window goes: writes the window's place and the mask paths to the settings file, in
  // one replacement of the file. Raises EIniFileException naming the file when it cannot be
  // written.
  void SaveSettings(TWindowPlace Place);

  // Runs one of the commands (or any step a view takes for the user): an exception it raises
  // ends it where it was raised, and the view shows its message (ShowError). Returns false
  // when it failed.
  bool Run(const std::function<void()>& Command);

  // The commands.
  void OpenExecute();
  // Opens Path as Open opens a chosen file (the next Open starts there too): a card named on the
  // command line.
  void OpenFile(const std::string& Path);
  void DropFiles(const std::vector<std::string>& Files);
  // Opens the card file after the current one in its folder (NextCardFile: natural name order)
  // as Open does, then selects the price box's text; the price and the buttons stay as they are.
  // It goes on from the file it tried last, so a refused file (the error box names it) is passed
  // over by the next call. At the last card the status line says so and nothing else changes.
  // Does nothing when the card came from no file.
  void NextCardExecute();
  void PasteExecute(TClipboard& Clipboard);
  void SaveExecute();
  void CopyExecute(TClipboard& Clipboard);
  // Draw as the controls stand. A price tag needs a price in the box (ReadPriceText): anything
  // else stamps nothing and raises EWindowError with kNotAPriceText, the result unchanged.
  void DrawExecute(const TDrawControls& Controls);
  // What the batch window takes from this window: the masks, the colour choice (the checked
  // button of the colour group, as ColorButton reads it from the view) and the kept output folder.
  TBatchSource BatchSource(std::function<int()> ColorButton);
  void DrawExecute(TTagKind Kind, TColorMode Mode, std::int32_t Price);
  void UndoExecute();
  void ChooseMask(TMaskKind Kind);
  // A click on the picked pair's high or low swatch: the palette window picks its index.
  void PickColor(bool High);
  // Accepts a loaded picture as the card; Format is what its file was. A picture that is not
  // taken raises EWindowError saying why, and changes nothing.
  void AcceptImage(TVxDIB& Loaded, const std::string& SourceName,
                   const TPictureFormat& Format = {});

  // The state, for views and tests.
  const TCardComposer& Composer() const { return FComposer; }
  const std::string& IniFileName() const { return FIniFileName; }
  const TActionStates& Actions() const { return FActions; }
  const std::string& OpenDialogFileName() const { return FOpenDialogFileName; }
  const std::string& SaveDialogFileName() const { return FSaveDialogFileName; }
  // The folder of the last card taken from a file, this session or (kept in the settings file)
  // an earlier one; Open starts there when there is no card and no file chosen yet.
  const std::string& LastCardFolder() const { return FLastCardFolder; }
  TPalettePanels Panels() const { return PalettePanels(FComposer); }
  // The batch window's output folder, kept in the settings file with the rest.
  const std::string& BatchOutputFolder() const { return FBatchOutputFolder; }
  void SetBatchOutputFolder(const std::string& Folder) { FBatchOutputFolder = Folder; }

private:
  void LoadOriginal(const std::string& Path);
  void SetActions(const TActionStates& Actions);

  TWindowView& FView;
  TCardComposer FComposer;
  std::string FExePath;
  std::string FIniFileName;
  std::string FOpenDialogFileName;  // the file the open dialog chose last
  std::string FSaveDialogFileName;
  std::string FNextCardFrom;    // the card file NextCardExecute goes on from; "" for none
  std::string FLastCardFolder;  // ends with a separator
  TActionStates FActions;
  bool FSettingsUnreadable = false;  // the settings file is there but could not be read
  std::string FBatchOutputFolder;
};

}  // namespace korvel
