// What the main window model asks of a window: to show what changed, and to ask the user. A
// view implements it over its toolkit's widgets and dialogs; the model calls it in the order the
// user is meant to see things change (the picture as loaded is on screen before its format is
// judged, say).
#pragma once

#include <optional>
#include <string>

#include "VxDIB/VxDIB.h"
#include "window/PaletteChoice.h"

namespace korvel {

// Whether each command may run now. Open, Paste and Exit always may.
struct TActionStates {
  bool Save = false;
  bool Copy = false;
  bool Draw = false;
  bool Undo = false;
  // The next card of the folder: the card came from a file.
  bool NextCard = false;
  friend bool operator==(const TActionStates&, const TActionStates&) = default;
};

// The three mask files, in the order the window lists them.
enum class TMaskKind { Tag, Font, SoldOut };

class TWindowView {
public:
  virtual ~TWindowView() = default;

  // The card picture box: a picture, or empty.
  virtual void ShowCard(const TVxDIB& Card) = 0;
  virtual void ClearCard() = 0;
  // The information line, the format display and the status bar.
  virtual void ShowInformation(const std::string& Text) = 0;
  virtual void ShowFormat(const std::string& Text) = 0;
  virtual void ShowStatus(const std::string& Text) = 0;
  virtual void ShowActions(const TActionStates& Actions) = 0;
  // Whether the any-colour mode may be chosen. When it may not, it cannot stay chosen either:
  // a view whose any-colour mode is chosen then chooses the used-colours mode.
  virtual void ShowAnyColorMode(bool Available) = 0;
  // Swatch I (0..5): high and low of the used, palette and picked pair.
  virtual void ShowSwatch(int I, TColor Color) = 0;
  virtual void ShowMaskPath(TMaskKind Kind, const std::string& Path) = 0;
  // The palette window's panels.
  virtual void ShowPalettePanels(const TPalettePanels& Panels) = 0;
  // Gives the price box the focus with all its text selected, so that typing replaces the price.
  virtual void SelectPriceText() = 0;

  // The file the user chose in an open or save dialog, or nothing when cancelled. Filter is
  // "DESCRIPTION (*.ext *.ext)"; Initial the file the dialog comes up with.
  virtual std::optional<std::string> ChooseOpenFile(const std::string& Filter,
                                                    const std::string& Initial) = 0;
  virtual std::optional<std::string> ChooseSaveFile(const std::string& Filter,
                                                    const std::string& Initial) = 0;
  // A yes/no question; true for yes.
  virtual bool Confirm(const std::string& Title, const std::string& Text) = 0;
  // An error that ended a command: a message box with the error icon, captioned with the
  // application title (kApplicationTitle), showing Text as it stands.
  virtual void ShowError(const std::string& Text) = 0;
  // Runs the palette window at the mouse cursor; its result (TPaletteChoice).
  virtual int ShowPaletteWindow() = 0;
};

}  // namespace korvel
