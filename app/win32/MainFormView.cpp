// The native main window as the model's view: what the model shows goes to the controls, and
// what it asks goes to the system's dialogs and message boxes.
// After the library's headers (see NativeControls.h).
#include "app/win32/MainForm.h"
#include "app/win32/WindowIds.h"

#include "app/win32/FileDialogs.h"

namespace korvel::win32 {

// What the model shows and asks.

void TForm1::ShowCard(const TVxDIB& Card) { ShowPicture(OpenImage, Card); }

void TForm1::ClearCard() { ShowPicture(OpenImage, TVxDIB()); }

void TForm1::ShowInformation(const std::string& Text) {
  ::SetWindowTextW(StaticText1, Wide(Text).c_str());
}

void TForm1::ShowFormat(const std::string& Text) { ::SetWindowTextW(StaticText5, Wide(Text).c_str()); }

// The converted text is a temporary that lives until the end of the full expression, so its
// pointer stays valid for the whole SendMessageW call.
void TForm1::ShowStatus(const std::string& Text) {
  ::SendMessageW(StatusBar1, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(Text).c_str()));
}

// Each action is enabled or grayed in the menu bar, the pop-up menu and the tool bar together.
// DrawMenuBar then redraws the menu bar so that grayed top-level items show the change.
void TForm1::ShowActions(const TActionStates& Actions) {
  const std::pair<int, bool> states[] = {
      {kCmdSave, Actions.Save}, {kCmdCopy, Actions.Copy}, {kCmdDraw, Actions.Draw}, {kCmdUndo, Actions.Undo},
      {kCmdNextCard, Actions.NextCard}};
  for (const auto& [id, enabled] : states) {
    const UINT flags = MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED);
    ::EnableMenuItem(FMainMenu, static_cast<UINT>(id), flags);
    ::EnableMenuItem(FPopupMenu, static_cast<UINT>(id), flags);
    ::SendMessageW(ToolBar1, TB_ENABLEBUTTON, static_cast<WPARAM>(id), MAKELPARAM(enabled, 0));
  }
  ::DrawMenuBar(FWindow);
}

void TForm1::ShowAnyColorMode(bool Available) {
  ::EnableWindow(RadioButton5, Available);
  // If any-colour mode goes away while it is chosen, the choice falls back to RadioButton3, which
  // ColorButton reports as 0.
  if (!Available && Checked(RadioButton5)) {
    Check(RadioButton5, false);
    Check(RadioButton3, true);
  }
}

void TForm1::ShowSwatch(int I, TColor Color) {
  SetPanelColor(Swatches.at(static_cast<std::size_t>(I)), ToColorRef(Color));
}

void TForm1::ShowMaskPath(TMaskKind Kind, const std::string& Path) {
  ::SetWindowTextW(PathTexts.at(static_cast<std::size_t>(Kind)), Wide(Path).c_str());
}

void TForm1::ShowPalettePanels(const TPalettePanels& Panels) { FForm2.ShowPanels(Panels); }

std::optional<std::string> TForm1::ChooseOpenFile(const std::string& Filter, const std::string& Initial) {
  return RunFileDialog(::GetOpenFileNameW, FWindow, Filter, Initial, OFN_FILEMUSTEXIST, nullptr);
}

std::optional<std::string> TForm1::ChooseSaveFile(const std::string& Filter, const std::string& Initial) {
  // The window asks before overwriting, in its own words (Confirm).
  return RunFileDialog(::GetSaveFileNameW, FWindow, Filter, Initial, OFN_NOREADONLYRETURN, L"bmp");
}

bool TForm1::Confirm(const std::string& Title, const std::string& Text) {
  // Any answer other than Yes counts as no.
  return ::MessageBoxW(FWindow, Wide(Text).c_str(), Wide(Title).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void TForm1::SelectPriceText() {
  ::SetFocus(SpinEdit1);
  ::SendMessageW(SpinEdit1, EM_SETSEL, 0, -1);
}

// The palette window is shown modally, owned by this window, and its result goes straight back to
// the model.
int TForm1::ShowPaletteWindow() { return FForm2.ShowModal(FWindow); }

}  // namespace korvel::win32
