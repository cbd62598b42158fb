// The main window as the model's view: what the model shows goes to the controls, and what it
// asks goes to the dialogs.
#include <QAction>
#include <QRadioButton>
#include <QStatusBar>

#include "app/qt/Controls.h"
#include "app/qt/Dialogs.h"
#include "app/qt/PictureBox.h"
#include "app/qt/QtCanvas.h"
#include "app/qt/MainWindow.h"
#include "app/qt/PaletteWindow.h"
#include "app/qt/PriceSpinEdit.h"
#include "window/ErrorText.h"

namespace korvel::app {

namespace {

// ToQRgb reads the low byte of the TColor as red, the next as green and the third as blue.
QColor ToQColor(TColor Color) { return QColor(ToQRgb(Color)); }

// A cancelled dialog stays nullopt. A chosen name is turned into the local encoding the model's
// paths use.
std::optional<std::string> ToLocal(const std::optional<QString>& Chosen) {
  if (!Chosen) return std::nullopt;
  return LocalPath(*Chosen);
}

}  // namespace

// OpenImage keeps its own TVxDIB that shares the card's storage, so later changes to the window's
// DIBs do not alter the picture shown.
void TForm1::ShowCard(const TVxDIB& Card) { OpenImage->Show(Card); }

void TForm1::ClearCard() { OpenImage->Clear(); }

void TForm1::ShowInformation(const std::string& Text) {
  StaticText1->setText(QString::fromStdString(Text));
}

void TForm1::ShowFormat(const std::string& Text) { StaticText5->setText(QString::fromStdString(Text)); }

void TForm1::ShowStatus(const std::string& Text) {
  StatusBar1->showMessage(QString::fromStdString(Text));
}

// Disabling an action here also hands its shortcut back to the price box: PriceSpinEdit lets the
// window take a key only while an enabled action carries it.
void TForm1::ShowActions(const TActionStates& Actions) {
  Save->setEnabled(Actions.Save);
  Copy->setEnabled(Actions.Copy);
  Draw->setEnabled(Actions.Draw);
  Undo->setEnabled(Actions.Undo);
  NextCard->setEnabled(Actions.NextCard);
}

// Focus comes first and then the whole text is selected, so the next key typed replaces the entire
// price.
void TForm1::SelectPriceText() {
  SpinEdit1->setFocus(Qt::OtherFocusReason);
  SpinEdit1->selectAll();
}

void TForm1::ShowAnyColorMode(bool Available) {
  RadioButton5->setEnabled(Available);
  // When RadioButton5 is turned off while it is checked, RadioButton3 is checked instead, so
  // ColorButton returns 0 rather than 2 for a mode that is no longer available.
  if (!Available && RadioButton5->isChecked()) RadioButton3->setChecked(true);
}

void TForm1::ShowSwatch(int I, TColor Color) {
  // at() throws std::out_of_range for an index that has no swatch, instead of writing past the
  // end.
  Swatches.at(static_cast<std::size_t>(I))->SetColor(ToQColor(Color));
}

void TForm1::ShowMaskPath(TMaskKind Kind, const std::string& Path) {
  // Any kind other than Tag or Font, which means SoldOut, goes to StaticText4.
  StaticText* display = Kind == TMaskKind::Tag ? StaticText2 : Kind == TMaskKind::Font ? StaticText3 : StaticText4;
  display->setText(QString::fromStdString(Path));
}

// The palette window always shows the colours of the accepted card, so that a panel gives what
// it shows; entries the card's palette does not have cannot be picked.
void TForm1::ShowPalettePanels(const TPalettePanels& Panels) {
  // Nothing is shown when there is no palette window.
  if (FForm2) FForm2->ShowPanels(Panels);
}

std::optional<std::string> TForm1::ChooseOpenFile(const std::string& Filter, const std::string& Initial) {
  return ToLocal(FDialogs.OpenFileName(this, QString::fromStdString(Filter), FromLocalPath(Initial)));
}

std::optional<std::string> TForm1::ChooseSaveFile(const std::string& Filter, const std::string& Initial) {
  return ToLocal(FDialogs.SaveFileName(this, QString::fromStdString(Filter), FromLocalPath(Initial)));
}

bool TForm1::Confirm(const std::string& Title, const std::string& Text) {
  return FDialogs.Confirm(this, QString::fromStdString(Title), QString::fromStdString(Text));
}

void TForm1::ShowError(const std::string& Text) {
  // Error boxes take the application title rather than a title chosen by the caller.
  FDialogs.ShowError(this, QString::fromLatin1(kApplicationTitle), QString::fromStdString(Text));
}

// Without a palette window the result is kPaletteCancel, as if the user had cancelled. Otherwise
// the window's top-left is moved to the mouse cursor and the modal loop's result is returned: a
// panel number from 1 to 16, or the cancel value.
int TForm1::ShowPaletteWindow() {
  if (!FForm2) return kPaletteCancel;
  const QPoint p = FDialogs.CursorPos();
  FForm2->move(p.x(), p.y());
  return FDialogs.ShowModal(*FForm2);
}

}  // namespace korvel::app
