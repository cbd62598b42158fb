// The image commands of the main window: bringing a card in (Open, drop, Paste), taking the
// result out (Save, Copy), Draw and Undo, the three mask paths and the picked colours.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QUrl>

#include "CardSize.h"
#include "Clipboard.h"
#include "Controls.h"
#include "Dialogs.h"
#include "ErrorDisplay.h"
#include "PictureBox.h"
#include "PriceSpinEdit.h"
#include "QtCanvas.h"
#include "SystemClipboard.h"
#include "Unit1.h"
#include "Unit2.h"

namespace korvel::app {

namespace {

const QString kBitmapFilter = QStringLiteral("ビットマップファイル (*.bmp)");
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
  const auto chosen = FDialogs.OpenFileName(this, kBitmapFilter, FOpenDialogFileName);
  if (!chosen) return;
  FOpenDialogFileName = *chosen;
  LoadOriginal(*chosen);
}

void TForm1::LoadOriginal(const QString& Path) {
  FComposer.FOriginalDIB.LoadFromFile(LocalPath(Path));
  FComposer.FSourceName = Path.toStdString();
  AcceptImage();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls()) files << url.toLocalFile();
  event->acceptProposedAction();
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
  if (Extension(path).compare(QStringLiteral(".bmp"), Qt::CaseInsensitive) == 0) {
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
  FComposer.FOriginalDIB.Assign(&clipboard);
  FComposer.FSourceName = kClipboardSourceName;
  AcceptImage();
}

void TForm1::SaveExecute() {
  const auto chosen = FDialogs.SaveFileName(this, kBitmapFilter, FSaveDialogFileName);
  if (!chosen) return;
  QString path = *chosen;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".bmp");
  if (QFileInfo::exists(path) &&
      !FDialogs.Confirm(this, QStringLiteral("名前を付けて保存"),
                        QStringLiteral("%1 は既に存在します。\n上書きしますか?").arg(path)))
    return;
  FSaveDialogFileName = path;
  FComposer.FResultDIB.SaveToFile(LocalPath(path));
}

void TForm1::EditCopy1Execute() { CopyToClipboard(Clipboard(), FComposer.FResultDIB); }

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
  OpenImage->Show(FComposer.FResultDIB);
  Undo->setEnabled(true);
}

void TForm1::AcceptImage() {
  TAcceptHooks hooks;
  hooks.ShowAsLoaded = [this] {
    OpenImage->Show(FComposer.FOriginalDIB);
    StaticText1->setText(QString::fromStdString(FComposer.FSourceName));
    StaticText5->setText(
        QString::fromStdString(PixelFormatText(FComposer.FOriginalDIB.GetPixelFormat())));
  };
  hooks.ShowColorModes = [this](bool anyColorAvailable) {
    RadioButton5->setEnabled(anyColorAvailable);
    if (anyColorAvailable)
      FillPaletteWindow();
    else if (RadioButton5->isChecked())
      RadioButton3->setChecked(true);
  };
  const TAcceptResult result = FComposer.AcceptImage(hooks);
  if (!result.Accepted) {
    StaticText1->setText(QString::fromStdString(result.Message));
    ClearImage();
    return;
  }
  const auto colors = FComposer.SwatchColors();
  for (std::size_t i = 0; i < colors.size(); ++i) Swatches[i]->SetColor(ToQColor(colors[i]));
  StatusBar1->showMessage(
      QString::fromStdString(IndexPairText(FComposer.FUsedIndexHigh, FComposer.FUsedIndexLow)));
  Save->setEnabled(true);
  Copy->setEnabled(true);
  Draw->setEnabled(true);
}

void TForm1::ClearImage() {
  OpenImage->Clear();
  for (auto* action : {Save, Copy, Draw, Undo}) action->setEnabled(false);
}

void TForm1::Button3Click() { ChooseMask(FComposer.FTagImagePath, StaticText2); }

void TForm1::Button5Click() { ChooseMask(FComposer.FSOImagePath, StaticText4); }

void TForm1::ChooseMask(std::string& Path, StaticText* Display) {
  const auto chosen = FDialogs.OpenFileName(this, kBitmapFilter, FOpenDialogFileName);
  if (!chosen) return;
  FOpenDialogFileName = *chosen;
  TVxDIB mask;
  mask.LoadFromFile(LocalPath(*chosen));
  if (!TCardComposer::IsCardSize(mask)) return;  // refused without a word
  Path = LocalPath(*chosen);
  Display->setText(*chosen);
}

void TForm1::Button4Click() {
  const auto chosen = FDialogs.OpenFileName(this, kBitmapFilter, FOpenDialogFileName);
  if (!chosen) return;
  FOpenDialogFileName = *chosen;
  const auto font = FComposer.ReadImage(LocalPath(*chosen));
  if (font->GetWidth() != kFontWidth || font->GetHeight() != kFontHeight) return;
  FComposer.FFontImagePath = LocalPath(*chosen);
  StaticText3->setText(*chosen);
}

void TForm1::FillPaletteWindow() {
  if (!FForm2) return;
  for (int i = 0; i < 16; ++i)
    FForm2->SetPanelColor(i + 1, ToQColor(FComposer.FOriginalDIB.GetColors(i)));
}

int TForm1::ShowPaletteWindow() {
  if (!FForm2) return TForm2::kCancelResult;
  const QPoint p = FDialogs.CursorPos();
  FForm2->move(p.x(), p.y());
  return FDialogs.ShowModal(*FForm2);
}

void TForm1::PickColor(ColorPanel* Swatch, std::uint8_t& PickedIndex) {
  const int result = ShowPaletteWindow();
  const auto index = static_cast<std::uint8_t>(result - 1);
  // Panels 2 to 16 give indices 1 to 15; the first panel and Cancel change nothing.
  if (index < 1 || index > 15) return;
  Swatch->SetColor(ToQColor(FComposer.FOriginalDIB.GetColors(index)));
  PickedIndex = index;
}

void TForm1::Panel6Click() { PickColor(Swatches[4], FComposer.FPickedIndexHigh); }

void TForm1::Panel7Click() { PickColor(Swatches[5], FComposer.FPickedIndexLow); }

}  // namespace korvel::app
