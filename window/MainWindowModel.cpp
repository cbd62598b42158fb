// The commands of the main window: bringing a card in (Open, drop, Paste), taking the result
// out (Save, Copy), Draw and Undo, the three mask paths and the picked colours.
#include "window/MainWindowModel.h"

#include <memory>
#include <new>
#include <optional>

#include "compose/CardSize.h"
#include "compose/PriceText.h"
#include "compose/ProgramFolders.h"
#include "compose/SaveName.h"
#include "compose/TagImages.h"
#include "formats/Picture.h"
#include "platform/Streams.h"
#include "platform/SystemPaths.h"
#include "window/CardClipboard.h"
#include "window/CardFolder.h"
#include "window/ErrorText.h"
#include "window/WindowPaths.h"

namespace korvel {

namespace {

// Runs Step; an error it raises becomes one a person reads: What (with the cause in the window's
// words where the system gave one), File, and the error's own text as the detail. A window error
// and running out of memory pass unchanged.
template <typename Step>
void Explained(const std::string& What, const std::string& File, Step&& Do) {
  try {
    Do();
  } catch (const EWindowError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const Exception& e) {
    throw EWindowError(WindowErrorText(What + SystemErrorCause(e.SystemError()), File, e.what()));
  } catch (const std::exception& e) {
    throw EWindowError(WindowErrorText(What, File, e.what()));
  }
}

}  // namespace

std::string OverwriteQuestion(const std::string& Path) {
  return Path + " は既に存在します。\n上書きしますか?";
}

std::string WrongSizeText(int Width, int Height) {
  return "画像の大きさが " + std::to_string(Width) + " x " + std::to_string(Height) +
         " です。カードは " + std::to_string(kCardWidth) + " x " + std::to_string(kCardHeight) +
         " です。";
}

std::string MaskReadErrorText(TMaskKind Kind) {
  switch (Kind) {
    case TMaskKind::Tag: return "値札用画像ファイルを読み込めません。";
    case TMaskKind::Font: return "フォント画像ファイルを読み込めません。";
    case TMaskKind::SoldOut: break;
  }
  return "完売札用画像ファイルを読み込めません。";
}

TMainWindowModel::TMainWindowModel(TWindowView& View, const std::string& ExePath)
    : FView(View), FExePath(ExePath), FIniFileName(SettingsFilePath(SettingsFileName(ExePath))) {}

bool TMainWindowModel::Run(const std::function<void()>& Command) {
  std::string message;
  try {
    Command();
    return true;
  } catch (const EWindowError& e) {
    message = e.what();  // says all it means to, as it stands
  } catch (const std::bad_alloc&) {
    message = ErrorDisplayText(kOutOfMemoryText);
  } catch (const std::exception& e) {
    message = ErrorDisplayText(e.what());
  }
  FView.ShowError(message);
  return false;
}

void TMainWindowModel::SetActions(const TActionStates& Actions) {
  FActions = Actions;
  FView.ShowActions(FActions);
}

void TMainWindowModel::OpenExecute() {
  // The dialog comes up at the card on screen, in its folder, when the card came from a file;
  // else at the file it chose last; else in the folder of the last card, kept from before.
  const std::string& card = FComposer.SourceName();
  const std::string initial = FComposer.HasCard() && IsAbsolutePath(card) ? card
                              : !FOpenDialogFileName.empty()               ? FOpenDialogFileName
                                                                           : FLastCardFolder;
  const auto chosen = FView.ChooseOpenFile(kCardFilter, initial);
  if (!chosen) return;
  OpenFile(*chosen);
}

void TMainWindowModel::OpenFile(const std::string& Path) {
  FOpenDialogFileName = Path;
  LoadOriginal(Path);
}

void TMainWindowModel::NextCardExecute() {
  if (FNextCardFrom.empty()) return;
  std::optional<std::string> next;
  Explained(kNextCardErrorText, FolderOf(FNextCardFrom), [&] { next = NextCardFile(FNextCardFrom); });
  if (!next) {
    FView.ShowStatus(kLastCardText);
    return;
  }
  // Tried, taken or not: the next call goes on after it.
  FNextCardFrom = *next;
  OpenFile(*next);
  FView.SelectPriceText();
}

void TMainWindowModel::LoadOriginal(const std::string& Path) {
  // A picture of another size than a card's is refused from its header, before its pixels are
  // read: a photo of many megapixels costs nothing then.
  TVxDIB loaded;
  std::optional<TPictureFormat> format;
  std::optional<TPictureSize> announced;
  Explained(kCardReadErrorText, Path, [&] {
    format = LoadPictureOfSize(loaded, Path, {kCardWidth, kCardHeight});
    if (format) return;
    TFileStream stream(Path, TFileMode::fmOpenRead);
    announced = PictureHeaderSize(stream);
  });
  if (!format)
    throw EWindowError(WindowErrorText(
        announced ? WrongSizeText(announced->Width, announced->Height) : ErrorDisplayText(kNotCardSizeText),
        Path, ""));
  AcceptImage(loaded, Path, *format);
}

void TMainWindowModel::DropFiles(const std::vector<std::string>& Files) {
  if (Files.size() >= 2) throw EWindowError(ErrorDisplayText(kOneFileText));
  // Only the name is judged here; the library judges the content when it loads the file.
  const std::string path = Files.empty() ? std::string() : Files.front();
  if (!HasCardExtension(path))
    throw EWindowError(WindowErrorText(ErrorDisplayText(kNotPictureText), path, ""));
  LoadOriginal(path);
}

void TMainWindowModel::PasteExecute(TClipboard& Clipboard) {
  const bool hasPicture = Clipboard.HasFormat(CF_BITMAP) || Clipboard.HasFormat(CF_DIB) ||
                          Clipboard.HasFormat(CF_METAFILEPICT) ||
                          Clipboard.HasFormat(CF_ENHMETAFILE);
  if (!hasPicture) throw EWindowError(ErrorDisplayText(kNoClipboardPictureText));
  TVxDIB loaded;
  Explained(kPasteErrorText, "", [&] { loaded.Assign(&Clipboard); });
  AcceptImage(loaded, kClipboardSourceName);
}

void TMainWindowModel::SaveExecute() {
  // Proposed: the card's name with the tag it carries, in the card's folder. A card from no file
  // is proposed where the last save went, else where the open dialog was last.
  const std::string& card = FComposer.SourceName();
  const bool fromFile = IsAbsolutePath(card);
  const std::string name =
      ProposedSaveName(fromFile ? FileNameOf(card) : std::string(), FComposer.ResultTag());
  const std::string& near = fromFile                       ? card
                            : !FSaveDialogFileName.empty() ? FSaveDialogFileName
                                                           : FOpenDialogFileName;
  const std::string proposed = near.empty() ? name : BesideFile(near, name);
  const auto chosen = FView.ChooseSaveFile(kBitmapFilter, proposed);
  if (!chosen) return;
  std::string path = *chosen;
  const std::string extension = Extension(path);
  if (extension.size() <= 1) path += ".bmp";
  if (PathExists(path) &&
      !FView.Confirm(kSaveAsTitle, OverwriteQuestion(path)))
    return;
  FSaveDialogFileName = path;
  Explained(kCardSaveErrorText, path, [&] { FComposer.SaveResult(path); });
}

void TMainWindowModel::CopyExecute(TClipboard& Clipboard) {
  // The clipboard writes from a picture of its own, which shares the result's storage.
  TVxDIB result;
  result.Assign(const_cast<TVxDIB*>(&FComposer.ResultDIB()));
  Explained(kCopyErrorText, "", [&] { CopyToClipboard(Clipboard, result); });
}

void TMainWindowModel::UndoExecute() {
  FView.ShowCard(FComposer.Undo());
  TActionStates actions = FActions;
  actions.Undo = false;
  SetActions(actions);
}

TColorMode ColorModeOfButton(int ColorButton) {
  return ColorButton == 1 ? TColorMode::Palette : ColorButton == 2 ? TColorMode::Picked : TColorMode::Used;
}

TBatchSource TMainWindowModel::BatchSource(std::function<int()> ColorButton) {
  return {[this] {
            return TImagePaths{FComposer.TagImagePath(), FComposer.FontImagePath(),
                               FComposer.SOImagePath()};
          },
          [ColorButton = std::move(ColorButton)] { return ColorModeOfButton(ColorButton()); },
          [this] { return FBatchOutputFolder; },
          [this](const std::string& Folder) { FBatchOutputFolder = Folder; }};
}

void TMainWindowModel::DrawExecute(const TDrawControls& Controls) {
  const TTagKind kind = Controls.TagButton == 1 ? TTagKind::SoldOut : TTagKind::Price;
  const TColorMode mode = ColorModeOfButton(Controls.ColorButton);
  std::int32_t price = 0;
  if (kind == TTagKind::Price) {
    // The price stamped is the price shown: text that is no price stamps nothing.
    const std::optional<std::int32_t> read = ReadPriceText(Controls.PriceText);
    if (!read) throw EWindowError(ErrorDisplayText(kNotAPriceText));
    price = *read;
  }
  DrawExecute(kind, mode, price);
}

void TMainWindowModel::DrawExecute(TTagKind Kind, TColorMode Mode, std::int32_t Price) {
  // The files are read through a set that notes each one asked for, so that an error reading
  // one names it; each Draw reads them afresh, as the user may have changed them.
  std::string requested;
  TTagImages images([this](const std::string& File) { return FComposer.ReadImage(File); },
                    [&requested](const std::string& File) { requested = File; });
  TIndexPair pair;
  try {
    pair = FComposer.Draw(Kind, Mode, Price, images);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    if (requested.empty()) throw;
    const TMaskKind mask = requested == FComposer.FontImagePath() ? TMaskKind::Font
                           : Kind == TTagKind::Price            ? TMaskKind::Tag
                                                                : TMaskKind::SoldOut;
    // Rethrows the error being handled, to be told with the file's name.
    Explained(MaskReadErrorText(mask), requested, [] { throw; });
  }
  FView.ShowStatus(IndexPairText(pair.High, pair.Low));
  FView.ShowCard(FComposer.ResultDIB());
  TActionStates actions = FActions;
  actions.Undo = true;
  SetActions(actions);
}

void TMainWindowModel::AcceptImage(TVxDIB& Loaded, const std::string& SourceName,
                                   const TPictureFormat& Format) {
  // Nothing is shown until the picture is the card: a refused one changes nothing.
  TAcceptResult result;
  Explained(kCardReadErrorText, SourceName,
            [&] { result = FComposer.AcceptImage(Loaded, SourceName, {}, Format); });
  if (!result.Accepted) {
    const std::string why = TCardComposer::IsCardSize(Loaded)
                                ? ErrorDisplayText(result.Message)
                                : WrongSizeText(Loaded.GetWidth(), Loaded.GetHeight());
    throw EWindowError(WindowErrorText(why, SourceName, ""));
  }
  FView.ShowCard(FComposer.ResultDIB());
  FView.ShowInformation(SourceName);
  FView.ShowFormat(result.FormatText);
  FView.ShowAnyColorMode(result.AnyColorAvailable);
  FView.ShowPalettePanels(PalettePanels(FComposer));
  const auto colors = FComposer.SwatchColors();
  for (std::size_t i = 0; i < colors.size(); ++i) FView.ShowSwatch(static_cast<int>(i), colors[i]);
  FView.ShowStatus(IndexPairText(FComposer.UsedIndexHigh(), FComposer.UsedIndexLow()));
  // Next card goes on from this one; its folder is where Open starts after a restart.
  const bool fromFile = IsAbsolutePath(SourceName);
  FNextCardFrom = fromFile ? SourceName : std::string();
  if (fromFile) FLastCardFolder = FolderOf(SourceName);
  TActionStates actions = FActions;
  actions.Save = actions.Copy = actions.Draw = true;
  actions.NextCard = fromFile;
  SetActions(actions);
}

void TMainWindowModel::ChooseMask(TMaskKind Kind) {
  const auto chosen = FView.ChooseOpenFile(kBitmapFilter, FOpenDialogFileName);
  if (!chosen) return;
  FOpenDialogFileName = *chosen;
  // A file of the wrong size is refused without a word.
  if (Kind == TMaskKind::Font) {
    std::unique_ptr<TPixelReader> font;
    Explained(MaskReadErrorText(Kind), *chosen, [&] { font = FComposer.ReadImage(*chosen); });
    if (font->GetWidth() != kFontWidth || font->GetHeight() != kFontHeight) return;
    FComposer.SetFontImagePath(*chosen);
  } else {
    TVxDIB mask;
    Explained(MaskReadErrorText(Kind), *chosen, [&] { mask.LoadFromFile(*chosen); });
    if (!TCardComposer::IsCardSize(mask)) return;
    if (Kind == TMaskKind::Tag)
      FComposer.SetTagImagePath(*chosen);
    else
      FComposer.SetSOImagePath(*chosen);
  }
  FView.ShowMaskPath(Kind, *chosen);
}

void TMainWindowModel::PickColor(bool High) {
  const auto index = PickedPaletteIndex(FView.ShowPaletteWindow());
  if (!index || !FComposer.PickIndex(High, *index)) return;
  FView.ShowSwatch(High ? 4 : 5, FComposer.ResultDIB().GetColors(*index));
  // Both colours one index: the tag would be painted in one colour on itself, unseen.
  if (FComposer.PickedIndexHigh() == FComposer.PickedIndexLow())
    FView.ShowStatus(ErrorDisplayText(kSameColorsText));
}

}  // namespace korvel
