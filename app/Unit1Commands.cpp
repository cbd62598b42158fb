// The image commands of the main window: bringing a card in (Open, drop, Paste), taking the
// result out (Save, Copy), Draw and Undo, the three mask paths and the picked colours.
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QUrl>
#include <algorithm>
#include <iterator>

#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/ErrorDisplay.h"
#include "app/PictureBox.h"
#include "app/PriceSpinEdit.h"
#include "app/QtCanvas.h"
#include "app/SystemClipboard.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "compose/CardSize.h"
#include "compose/SaveName.h"
#include "formats/Picture.h"
#include "platform/Clipboard.h"

namespace korvel::app {

namespace {

const QString kBitmapFilter = QStringLiteral("ビットマップファイル (*.bmp)");
// Cards come as BMP, PNG or GIF files; masks and the font stay BMP files.
const QString kCardFilter = QStringLiteral("画像ファイル (*.bmp *.png *.gif)");
// The names a drop is taken by; the reader then goes by the content.
const QString kCardExtensions[] = {QStringLiteral(".bmp"), QStringLiteral(".png"), QStringLiteral(".gif")};
const QString kOneFileText = QStringLiteral("読み込む画像は一つずつにしてください");
const QString kNotBmpText = QStringLiteral("ファイル形式がBMPではありません");
const QString kNoClipboardPictureText = QStringLiteral("クリップボードに画像がありません");
const char* const kClipboardSourceName = "クリップボードからの画像";

QColor ToQColor(TColor Color) { return QColor(ToQRgb(Color)); }

// The extension of a path: from the last "." after the last separator, "." included; empty
// when there is none.
QString Extension(const QString& Path) {
  const auto separator = Path.lastIndexOf(u'/');
  const auto dot = Path.lastIndexOf(u'.');
  return dot > separator ? Path.mid(dot) : QString();
}

}  // namespace

void TForm1::OpenExecute() {
  // The dialog comes up at the card on screen, in its folder, when the card came from a file;
  // else at the file it chose last.
  const QString card = QString::fromStdString(FComposer.SourceName());
  const QString initial =
      FComposer.HasCard() && QDir::isAbsolutePath(card) ? card : FOpenDialogFileName;
  const auto chosen = FDialogs.OpenFileName(this, kCardFilter, initial);
  if (!chosen) return;
  FOpenDialogFileName = *chosen;
  LoadOriginal(*chosen);
}

void TForm1::LoadOriginal(const QString& Path) {
  TVxDIB loaded;
  const TPictureFormat format = LoadPicture(loaded, LocalPath(Path));
  AcceptImage(loaded, Path.toStdString(), format);
}

// A drop is always taken as a copy: a drag source that honours moves would otherwise delete
// the user's file once the card is read.
bool TForm1::AcceptDropAsCopy(QDropEvent* event) {
  if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return false;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) { AcceptDropAsCopy(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { AcceptDropAsCopy(event); }

void TForm1::dropEvent(QDropEvent* event) {
  if (!AcceptDropAsCopy(event)) return;
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls()) files << url.toLocalFile();
  RunCommand(FDialogs, this, [this, files] { WMDropFiles(files); });
}

void TForm1::WMDropFiles(const QStringList& Files) {
  StatusBar1->showMessage(QString::number(Files.size()));
  if (Files.size() >= 2) {
    StaticText1->setText(kOneFileText);
    ClearImage();
    return;
  }
  // Only the name is judged here; the library judges the content when it loads the file.
  const QString path = Files.isEmpty() ? QString() : Files.first();
  const QString extension = Extension(path);
  if (std::any_of(std::begin(kCardExtensions), std::end(kCardExtensions), [&](const QString& e) {
        return extension.compare(e, Qt::CaseInsensitive) == 0;
      })) {
    LoadOriginal(path);
  } else {
    StaticText1->setText(kNotBmpText);
    ClearImage();
  }
}

void TForm1::EditPaste1Execute() {
  TClipboard& clipboard = Clipboard();
  const bool hasPicture = clipboard.HasFormat(CF_BITMAP) || clipboard.HasFormat(CF_DIB) ||
                          clipboard.HasFormat(CF_METAFILEPICT) ||
                          clipboard.HasFormat(CF_ENHMETAFILE);
  if (!hasPicture) {
    StaticText1->setText(kNoClipboardPictureText);
    ClearImage();
    return;
  }
  TVxDIB loaded;
  loaded.Assign(&clipboard);
  AcceptImage(loaded, kClipboardSourceName);
}

void TForm1::SaveExecute() {
  // Proposed: the card's name with the tag it carries, in the card's folder. A card from no file
  // is proposed where the last save went, else where the open dialog was last.
  const QString card = QString::fromStdString(FComposer.SourceName());
  const bool fromFile = QDir::isAbsolutePath(card);
  const QString name = QString::fromStdString(ProposedSaveName(
      fromFile ? QFileInfo(card).fileName().toStdString() : std::string(), FComposer.ResultTag()));
  const QString near = fromFile                          ? card
                       : !FSaveDialogFileName.isEmpty() ? FSaveDialogFileName
                                                        : FOpenDialogFileName;
  const QString proposed = near.isEmpty() ? name : QFileInfo(near).dir().filePath(name);
  const auto chosen = FDialogs.SaveFileName(this, kBitmapFilter, proposed);
  if (!chosen) return;
  QString path = *chosen;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".bmp");
  if (QFileInfo::exists(path) &&
      !FDialogs.Confirm(this, QStringLiteral("名前を付けて保存"),
                        QStringLiteral("%1 は既に存在します。\n上書きしますか?").arg(path)))
    return;
  FSaveDialogFileName = path;
  FComposer.SaveResult(LocalPath(path));
}

void TForm1::EditCopy1Execute() {
  // The clipboard writes from a picture of its own, which shares the result's storage.
  TVxDIB result;
  result.Assign(const_cast<TVxDIB*>(&FComposer.ResultDIB()));
  CopyToClipboard(Clipboard(), result);
}

void TForm1::UndoExecute() {
  OpenImage->Show(FComposer.Undo());
  Undo->setEnabled(false);
}

void TForm1::DrawExecute() {
  const int price = SpinEdit1->Value();
  const TTagKind kind = RadioButton1->isChecked() ? TTagKind::Price : TTagKind::SoldOut;
  const TColorMode mode = RadioButton4->isChecked()   ? TColorMode::Palette
                          : RadioButton5->isChecked() ? TColorMode::Picked
                                                      : TColorMode::Used;
  const TIndexPair pair = FComposer.Draw(kind, mode, price);
  StatusBar1->showMessage(QString::fromStdString(IndexPairText(pair.High, pair.Low)));
  OpenImage->Show(FComposer.ResultDIB());
  Undo->setEnabled(true);
}

void TForm1::AcceptImage(TVxDIB& Loaded, const std::string& SourceName, const TPictureFormat& Format) {
  bool shown = false;
  TAcceptHooks hooks;
  hooks.ShowAsLoaded = [&](TVxDIB& loaded) {
    shown = true;
    OpenImage->Show(loaded);
    StaticText1->setText(QString::fromStdString(SourceName));
    StaticText5->setText(QString::fromStdString(PictureFormatText(Format, loaded)));
  };
  TAcceptResult result;
  try {
    result = FComposer.AcceptImage(Loaded, SourceName, hooks, Format);
  } catch (...) {
    // The new picture is on screen but is not the card: nothing may be drawn, saved or copied
    // that the user does not see.
    if (shown)
      for (auto* action : {Save, Copy, Draw, Undo}) action->setEnabled(false);
    throw;
  }
  if (!result.Accepted) {
    StaticText1->setText(QString::fromStdString(result.Message));
    ClearImage();
    return;
  }
  RadioButton5->setEnabled(result.AnyColorAvailable);
  if (!result.AnyColorAvailable && RadioButton5->isChecked()) RadioButton3->setChecked(true);
  FillPaletteWindow();
  const auto colors = FComposer.SwatchColors();
  for (std::size_t i = 0; i < colors.size(); ++i) Swatches[i]->SetColor(ToQColor(colors[i]));
  StatusBar1->showMessage(
      QString::fromStdString(IndexPairText(FComposer.UsedIndexHigh(), FComposer.UsedIndexLow())));
  Save->setEnabled(true);
  Copy->setEnabled(true);
  Draw->setEnabled(true);
}

void TForm1::ClearImage() {
  OpenImage->Clear();
  for (auto* action : {Save, Copy, Draw, Undo}) action->setEnabled(false);
}

void TForm1::Button3Click() { ChooseMask(&TCardComposer::SetTagImagePath, StaticText2); }

void TForm1::Button5Click() { ChooseMask(&TCardComposer::SetSOImagePath, StaticText4); }

void TForm1::ChooseMask(void (TCardComposer::*SetPath)(const std::string&), StaticText* Display) {
  const auto chosen = FDialogs.OpenFileName(this, kBitmapFilter, FOpenDialogFileName);
  if (!chosen) return;
  FOpenDialogFileName = *chosen;
  TVxDIB mask;
  mask.LoadFromFile(LocalPath(*chosen));
  if (!TCardComposer::IsCardSize(mask)) return;  // refused without a word
  (FComposer.*SetPath)(LocalPath(*chosen));
  Display->setText(*chosen);
}

void TForm1::Button4Click() {
  const auto chosen = FDialogs.OpenFileName(this, kBitmapFilter, FOpenDialogFileName);
  if (!chosen) return;
  FOpenDialogFileName = *chosen;
  const auto font = FComposer.ReadImage(LocalPath(*chosen));
  if (font->GetWidth() != kFontWidth || font->GetHeight() != kFontHeight) return;
  FComposer.SetFontImagePath(LocalPath(*chosen));
  StaticText3->setText(*chosen);
}

// The palette window always shows the colours of the accepted card, so that a panel gives what
// it shows; entries the card's palette does not have cannot be picked.
void TForm1::FillPaletteWindow() {
  if (!FForm2) return;
  const int colors = FComposer.CardColorCount();
  for (int i = 0; i < TForm2::kPanelCount; ++i) {
    if (i < colors)
      FForm2->SetPanelColor(i + 1, ToQColor(FComposer.ResultDIB().GetColors(i)));
    else
      FForm2->ClearPanel(i + 1);
  }
}

int TForm1::ShowPaletteWindow() {
  if (!FForm2) return TForm2::kCancelResult;
  const QPoint p = FDialogs.CursorPos();
  FForm2->move(p.x(), p.y());
  return FDialogs.ShowModal(*FForm2);
}

void TForm1::PickColor(ColorPanel* Swatch, bool High) {
  const int result = ShowPaletteWindow();
  // Panel k gives palette index k - 1; Cancel and the close box give nothing.
  if (result < 1 || result > TForm2::kPanelCount) return;
  const int index = result - 1;
  if (!FComposer.PickIndex(High, index)) return;
  Swatch->SetColor(ToQColor(FComposer.ResultDIB().GetColors(index)));
}

void TForm1::Panel6Click() { PickColor(Swatches[4], true); }

void TForm1::Panel7Click() { PickColor(Swatches[5], false); }

}  // namespace korvel::app
