// The identifiers of the native window's commands and controls: WM_COMMAND carries a command's
// identifier from its menu item, tool button and key; GetDlgItem finds a control by its own.
// Programs that drive the window through messages (its smoke test) use the same numbers.
#pragma once

#include "window/WindowTexts.h"

namespace korvel::win32 {

// The main window's class name, for FindWindow.
inline constexpr const wchar_t* kMainWindowClass = L"KorvelMainWindow";
inline constexpr const wchar_t* kPaletteWindowClass = L"KorvelPaletteWindow";
inline constexpr const wchar_t* kBatchWindowClass = L"KorvelBatchWindow";

// Commands: kCommandBase + the position of the command in kCommands (Open, Save, Copy, Paste,
// Draw, Undo, Exit, ReadMe, Version, NextCard, Batch), then the File menu's own exit item.
enum : int {
  kCommandBase = 100,
  kCmdOpen = kCommandBase,
  kCmdSave,
  kCmdCopy,
  kCmdPaste,
  kCmdDraw,
  kCmdUndo,
  kCmdExit,
  kCmdReadMe,
  kCmdVersion,
  kCmdNextCard,
  kCmdBatch,
  kCmdExit1,
};
// The exit item follows the commands: a command added to kCommands needs its identifier above.
static_assert(kCmdExit1 == kCommandBase + static_cast<int>(kCommands.size()));

// The identifier of Command, and the command of an identifier: nothing for the exit item and any
// other identifier.
inline int CommandId(TCommand Command) { return kCommandBase + static_cast<int>(Command); }
inline const TCommandText* CommandOf(int Id) {
  const int index = Id - kCommandBase;
  if (index < 0 || index >= static_cast<int>(kCommands.size())) return nullptr;
  return &kCommands[static_cast<std::size_t>(index)];
}

// The tool image of a command's menu item or tool button, -1 for none.
inline int ImageOf(int Id) {
  if (Id == kCmdExit1) return kExit1Image;
  const TCommandText* command = CommandOf(Id);
  return command ? command->Image : -1;
}

// Controls of the main window (children of the main window itself).
enum : int {
  kIdToolBar = 200,
  kIdInformation,   // StaticText1, the information line
  kIdPicture,       // OpenImage
  kIdFormat,        // StaticText5, the picture's format
  kIdPriceTag,      // RadioButton1
  kIdSoldOutTag,    // RadioButton2
  kIdPrice,         // SpinEdit1's text box
  kIdPriceUpDown,   // SpinEdit1's up-down buttons
  kIdUsedColors,    // RadioButton3
  kIdPaletteColors, // RadioButton4
  kIdPickedColors,  // RadioButton5
  kIdSwatch2,       // Panel2 .. Panel7: kIdSwatch2 + 0 .. 5
  kIdTagPath = kIdSwatch2 + 6,  // StaticText2
  kIdFontPath,      // StaticText3
  kIdSoldOutPath,   // StaticText4
  kIdTagButton,     // Button3
  kIdFontButton,    // Button4
  kIdSoldOutButton, // Button5
  kIdStatusBar,     // StatusBar1
  kIdGroupBox1,
  kIdGroupBox2,
  kIdGroupBox3,
  kIdGroupBox4,
  kIdBevel1,
  kIdLabel1,
  kIdLabel2,
  kIdLabel3,
  kIdLabel4,
};

// The palette window: panel k (1..16) has the identifier kPalettePanelBase + k, and Cancel is
// IDCANCEL, which Escape clicks too. (The dialog keys send IDOK and IDCANCEL, 1 and 2, so the
// panels stay clear of the small numbers.)
inline constexpr int kPalettePanelBase = 100;

// Controls of the batch window. The price editor and the tag box are shown over a row's cell
// while it is edited, hidden otherwise.
enum : int {
  kIdBatchList = 300,
  kIdBatchPreview,
  kIdBatchPreviewText,
  kIdBatchOutputLabel,
  kIdBatchOutputFolder,
  kIdBatchProgress,
  kIdBatchAdd,
  kIdBatchRemove,
  kIdBatchOpenList,
  kIdBatchSaveList,
  kIdBatchOutputButton,
  kIdBatchRun,
  kIdBatchAbort,
  kIdBatchPriceEditor,
  kIdBatchTagBox,
};

}  // namespace korvel::win32
