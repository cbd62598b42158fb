// What the main window and the palette window are made of, the same in every view: their
// captions, the commands with their captions, hints, keys and images, the menus, the controls'
// texts and places, the fonts they ask for, and the texts of the help commands. A view lays the
// controls out with its toolkit from these (UTF-8 texts, places in pixels at 96 dots per inch).
#pragma once

#include <array>
#include <string>

namespace korvel {

inline constexpr const char* kMainWindowCaption = "Korvel(03/08/31版)";
// The client area, below the menu bar, and the frame's designed top-left.
inline constexpr int kClientWidth = 412;
inline constexpr int kClientHeight = 384;
inline constexpr int kDesignedLeft = 216;
inline constexpr int kDesignedTop = 115;

// The fonts the layout names, and their sizes in pixels.
inline constexpr const char* kPGothic = "ＭＳ Ｐゴシック";
inline constexpr const char* kGothic = "ＭＳ ゴシック";
inline constexpr const char* kUIGothic = "MS UI Gothic";
inline constexpr int kWindowFontSize = 12;
inline constexpr int kInformationFontSize = 13;

// The commands of the window.
enum class TCommand { Open, Save, Copy, Paste, Draw, Undo, Exit, ReadMe, Version, NextCard, Batch };

// A command as menus and the tool bar show it. Hint is "short|long"; Shortcut is written
// "Ctrl+O" or "F9" (empty for none); Image indexes the tool images (-1 for none).
struct TCommandText {
  TCommand Command;
  const char* Name;
  const char* Caption;
  const char* Hint;
  const char* Shortcut;
  int Image;
  const char* Category;
  bool EnabledAtStart;
};

inline constexpr std::array<TCommandText, 11> kCommands = {{
    {TCommand::Open, "Open", "開く(&O)", "開く|既存のファイルを開く", "Ctrl+O", 0, "File", true},
    {TCommand::Save, "Save", "保存(&S)", "保存|画像をファイルに保存する", "Ctrl+S", 1, "File", false},
    {TCommand::Copy, "Copy", "コピー(&C)", "コピー|画像をクリップボードにコピー", "Ctrl+C", 5,
     "Clipboard", false},
    {TCommand::Paste, "Paste", "貼り付け(&P)", "貼り付け|クリップボードから画像を貼り付け",
     "Ctrl+V", 6, "Clipboard", true},
    {TCommand::Draw, "Draw", "描画(&D)", "描画|画像に値札を描画する", "Ctrl+D", 2, "Run", false},
    {TCommand::Undo, "Undo", "元に戻す(&U)", "元に戻す|画像を元の状態に戻す", "Ctrl+Z", 3, "Run",
     false},
    {TCommand::Exit, "Exit", "終了(&X)", "終了|アプリケーションを終了する", "F9", 4, "File", true},
    {TCommand::ReadMe, "ReadMe", "ReadMeを表示(&D)", "", "F1", -1, "Help", true},
    {TCommand::Version, "Version", "バージョン情報(&A)", "", "", -1, "Help", true},
    {TCommand::NextCard, "NextCard", "次のカード(&N)", "次のカード|同じフォルダの次のカード画像を開く",
     "Ctrl+N", 7, "File", false},
    {TCommand::Batch, "Batch", "一括処理(&B)...", "一括処理|複数のカードに札を描画して保存する",
     "Ctrl+B", -1, "Run", true},
}};

// The text of Command.
const TCommandText& CommandText(TCommand Command);

// The File menu's own exit item: it closes the window as Exit does, with a hint of its own.
inline constexpr const char* kExit1Caption = "終了(&X)";
inline constexpr const char* kExit1Hint = "終了|アプリケーションを終了";
inline constexpr int kExit1Image = 4;

// The menu bar: File (Open, NextCard, Save, a separator, the exit item), Clipboard (Copy, Paste)
// and Run (Draw, Undo, a separator, Batch). The pop-up menu: Open, NextCard, Save | Copy, Paste |
// Draw, Undo | Exit. The tool bar: Open, NextCard, Save | Copy, Paste | Draw, Undo.
inline constexpr const char* kFileMenuCaption = "ファイル(&F)";
inline constexpr const char* kClipboardMenuCaption = "クリップボード(&C)";
inline constexpr const char* kRunMenuCaption = "実行(&R)";

// The short and the long part of a hint "short|long"; a hint without "|" is both.
std::string ShortHint(const std::string& Hint);
std::string LongHint(const std::string& Hint);

// The controls' texts and hints.
inline constexpr const char* kNoPictureText = "画像がありません";
inline constexpr const char* kCardGroupCaption = "カード画像";
inline constexpr const char* kFormatLabel = "画像形式：";
inline constexpr const char* kPriceGroupCaption = "金額の設定";
inline constexpr const char* kPriceTagCaption = "値札を描画";
inline constexpr const char* kSoldOutTagCaption = "完売札を描画";
inline constexpr const char* kColorGroupCaption = "色の設定";
inline constexpr const char* kUsedColorsCaption = "画像に使用されている色で描画";
inline constexpr const char* kPaletteColorsCaption = "画像のパレットから色を取得して描画";
inline constexpr const char* kPickedColorsCaption = "パレット内の任意の色で描画";
inline constexpr const char* kFilesGroupCaption = "画像ファイルの指定";
inline constexpr const char* kTagFileLabel = "値札用画像ファイル：";
inline constexpr const char* kFontFileLabel = "フォント画像ファイル：";
inline constexpr const char* kSoldOutFileLabel = "完売札用画像ファイル：";
inline constexpr const char* kPathButtonCaption = "...";
inline constexpr const char* kPathButtonHint = "ダイアログを開き、画像のパスを指定します";
inline constexpr const char* kSwatchHint = "パレットウィンドウを開き、使用する色を選択します";
inline constexpr const char* kColorGroupHint =
    "「任意の色で描画」は4bpp（16色）の画像でのみ選択できます";
inline constexpr const char* kPriceHint =
    "0-99999の範囲で金額を設定します（上下で100刻みに増減、ダブルクリックで0に戻る）";
// The price box: its step and its longest text.
inline constexpr int kPriceStep = 100;
inline constexpr int kPriceMaxLength = 5;

// A control's place in its parent's client area.
struct TPlace {
  int Left, Top, Width, Height;
};
inline constexpr TPlace kToolBarPlace{0, 0, 412, 24};
inline constexpr TPlace kInformationPlace{0, 24, 411, 17};
inline constexpr TPlace kCardGroupPlace{10, 47, 101, 169};
inline constexpr TPlace kBevelPlace{11, 19, 78, 98};
inline constexpr TPlace kPicturePlace{13, 21, 74, 94};
inline constexpr TPlace kFormatLabelPlace{10, 125, 81, 14};
inline constexpr TPlace kFormatPlace{10, 140, 81, 16};
inline constexpr TPlace kPriceGroupPlace{125, 47, 276, 69};
inline constexpr TPlace kPriceTagPlace{10, 20, 120, 17};
inline constexpr TPlace kSoldOutTagPlace{10, 40, 120, 17};
inline constexpr TPlace kPricePlace{138, 19, 121, 21};
inline constexpr TPlace kColorGroupPlace{125, 125, 276, 91};
// The colour-mode buttons: used, palette, picked, one row each.
inline constexpr std::array<TPlace, 3> kColorModePlaces = {{
    {10, 20, 215, 17}, {10, 40, 215, 17}, {10, 60, 215, 17}}};
// The swatches Panel2 .. Panel7: high and low of the used, palette and picked pair.
inline constexpr TPlace SwatchPlace(int I) {
  return {I % 2 == 0 ? 230 : 250, 20 + 20 * (I / 2), 16, 16};
}
inline constexpr TPlace kFilesGroupPlace{10, 225, 391, 136};
// The three rows of the files group (Row 0..2: tag, font, sold-out): a label, the path below it,
// and the path's "..." button at its right end.
inline constexpr std::array<int, 3> kFileRowTops = {18, 54, 90};
inline constexpr TPlace FileLabelPlace(int Row) { return {10, kFileRowTops[Row], 361, 14}; }
inline constexpr TPlace FilePathPlace(int Row) { return {8, kFileRowTops[Row] + 16, 361, 16}; }
inline constexpr TPlace FileButtonPlace(int Row) { return {367, kFileRowTops[Row] + 16, 16, 16}; }
inline constexpr TPlace kStatusBarPlace{0, 365, 412, 19};

// The palette window: sixteen panels in two rows of eight, and Cancel.
inline constexpr const char* kPaletteWindowCaption = "パレットウィンドウ";
inline constexpr const char* kPaletteCancelCaption = "キャンセル";
// Wide enough for the caption in a fixed dialog frame; the panels and Cancel (165 wide with their
// margins) stand in the middle.
inline constexpr int kPaletteClientWidth = 229;
inline constexpr int kPaletteClientHeight = 70;
inline constexpr int kPaletteLeft = (kPaletteClientWidth - 165) / 2 + 5;
// Panel k (1..16).
inline constexpr TPlace PalettePanelPlace(int K) {
  return {kPaletteLeft + 20 * ((K - 1) % 8), 5 + 20 * ((K - 1) / 8), 16, 16};
}
inline constexpr TPlace kPaletteCancelPlace{kPaletteLeft, 45, 156, 21};

// The help commands' windows.
inline constexpr const char* kReadMeTitle = "Korvel の使い方";
inline constexpr const char* kReadMeText =
    "1. 「開く」(Ctrl+O)、画像ファイル(BMP・PNG・GIF)のドロップ、または「貼り付け」(Ctrl+V)で"
    "74×94ドットのカード画像を読み込みます。「次のカード」(Ctrl+N)は同じフォルダの次の画像"
    "(名前順、card2 は card10 の前)を開きます。金額はそのまま選択されるので、打てば置き換わります。\n"
    "2. 「金額の設定」で値札か完売札かを選び、金額(0-99999)を入力します。\n"
    "3. 「色の設定」で描画に使う色を選びます。16色の画像では右端の色見本を"
    "クリックしてパレットから色を選べます。\n"
    "4. 「描画」(Ctrl+D)で札を描き込みます。「元に戻す」(Ctrl+Z)で札を取り消し、"
    "元の画像に戻します。\n"
    "5. 「保存」(Ctrl+S)でBMPファイル(名前が .png ならPNGファイル)に保存するか、"
    "「コピー」(Ctrl+C)でクリップボードに送ります。\n"
    "値札・フォント・完売札の画像は「画像ファイルの指定」の「...」ボタンで"
    "変更できます。";
inline constexpr const char* kVersionTitle = "バージョン情報";
inline constexpr const char* kVersionText = "Korvel バージョン 1.0（03/08/31版）";

}  // namespace korvel
