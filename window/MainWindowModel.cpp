// The commands of the main window: bringing a card in (Open, drop, Paste), taking the result
// out (Save, Copy), Draw and Undo, the three mask paths and the picked colours.
#include "window/MainWindowModel.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "compose/CardSize.h"
#include "compose/ProgramFolders.h"
#include "compose/SaveName.h"
#include "formats/Picture.h"
#include "platform/SystemPaths.h"
#include "window/CardClipboard.h"
#include "window/ErrorText.h"
#include "window/WindowPaths.h"

namespace korvel {

namespace {

// The names a drop is taken by; the reader then goes by the content.
constexpr const char* kCardExtensions[] = {".bmp", ".png", ".gif"};

}  // namespace

std::string OverwriteQuestion(const std::string& Path) {
  return Path + " は既に存在します。\n上書きしますか?";
}

TMainWindowModel::TMainWindowModel(TWindowView& View, const std::string& ExePath)
    : FView(View), FExePath(ExePath), FIniFileName(SettingsFilePath(SettingsFileName(ExePath))) {}

bool TMainWindowModel::Run(const std::function<void()>& Command) {
  std::string message;
  try {
    Command();
    return true;
  } catch (const std::bad_alloc&) {
    message = kOutOfMemoryText;
  } catch (const std::exception& e) {
    message = e.what();
  }
  FView.ShowError(ErrorDisplayText(message));
  return false;
}

void TMainWindowModel::SetActions(const TActionStates& Actions) {
  FActions = Actions;
  FView.ShowActions(FActions);
}

void TMainWindowModel::OpenExecute() {
  // The dialog comes up at the card on screen, in its folder, when the card came from a file;
  // else at the file it chose last.
  const std::string& card = FComposer.SourceName();
  const std::string initial =
      FComposer.HasCard() && IsAbsolutePath(card) ? card : FOpenDialogFileName;
  const auto chosen = FView.ChooseOpenFile(kCardFilter, initial);
  if (!chosen) return;
  OpenFile(*chosen);
}

void TMainWindowModel::OpenFile(const std::string& Path) {
  FOpenDialogFileName = Path;
  LoadOriginal(Path);
}

void TMainWindowModel::LoadOriginal(const std::string& Path) {
  TVxDIB loaded;
  const TPictureFormat format = LoadPicture(loaded, Path);
  AcceptImage(loaded, Path, format);
}

void TMainWindowModel::DropFiles(const std::vector<std::string>& Files) {
  FView.ShowStatus(std::to_string(Files.size()));
  if (Files.size() >= 2) return Refuse(kOneFileText);
  // Only the name is judged here; the library judges the content when it loads the file.
  const std::string path = Files.empty() ? std::string() : Files.front();
  const std::string extension = Extension(path);
  if (std::none_of(std::begin(kCardExtensions), std::end(kCardExtensions),
                   [&](const char* e) { return SameIgnoringCase(extension, e); }))
    return Refuse(kNotBmpText);
  LoadOriginal(path);
}

void TMainWindowModel::PasteExecute(TClipboard& Clipboard) {
  const bool hasPicture = Clipboard.HasFormat(CF_BITMAP) || Clipboard.HasFormat(CF_DIB) ||
                          Clipboard.HasFormat(CF_METAFILEPICT) ||
                          Clipboard.HasFormat(CF_ENHMETAFILE);
  if (!hasPicture) return Refuse(kNoClipboardPictureText);
  TVxDIB loaded;
  loaded.Assign(&Clipboard);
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
  FComposer.SaveResult(path);
}

void TMainWindowModel::CopyExecute(TClipboard& Clipboard) {
  // The clipboard writes from a picture of its own, which shares the result's storage.
  TVxDIB result;
  result.Assign(const_cast<TVxDIB*>(&FComposer.ResultDIB()));
  CopyToClipboard(Clipboard, result);
}

void TMainWindowModel::UndoExecute() {
  FView.ShowCard(FComposer.Undo());
  TActionStates actions = FActions;
  actions.Undo = false;
  SetActions(actions);
}

void TMainWindowModel::DrawExecute(TTagKind Kind, TColorMode Mode, std::int32_t Price) {
  const TIndexPair pair = FComposer.Draw(Kind, Mode, Price);
  FView.ShowStatus(IndexPairText(pair.High, pair.Low));
  FView.ShowCard(FComposer.ResultDIB());
  TActionStates actions = FActions;
  actions.Undo = true;
  SetActions(actions);
}

void TMainWindowModel::AcceptImage(TVxDIB& Loaded, const std::string& SourceName,
                                   const TPictureFormat& Format) {
  bool shown = false;
  TAcceptHooks hooks;
  hooks.ShowAsLoaded = [&](TVxDIB& loaded) {
    shown = true;
    FView.ShowCard(loaded);
    FView.ShowInformation(SourceName);
    FView.ShowFormat(PictureFormatText(Format, loaded));
  };
  TAcceptResult result;
  try {
    result = FComposer.AcceptImage(Loaded, SourceName, hooks, Format);
  } catch (...) {
    // The new picture is on screen but is not the card: nothing may be drawn, saved or copied
    // that the user does not see.
    if (shown) SetActions({});
    throw;
  }
  if (!result.Accepted) return Refuse(result.Message);
  FView.ShowAnyColorMode(result.AnyColorAvailable);
  FView.ShowPalettePanels(PalettePanels(FComposer));
  const auto colors = FComposer.SwatchColors();
  for (std::size_t i = 0; i < colors.size(); ++i) FView.ShowSwatch(static_cast<int>(i), colors[i]);
  FView.ShowStatus(IndexPairText(FComposer.UsedIndexHigh(), FComposer.UsedIndexLow()));
  TActionStates actions = FActions;
  actions.Save = actions.Copy = actions.Draw = true;
  SetActions(actions);
}

void TMainWindowModel::Refuse(const std::string& Text) {
  FView.ShowInformation(Text);
  ClearImage();
}

void TMainWindowModel::ClearImage() {
  FView.ClearCard();
  SetActions({});
}

void TMainWindowModel::ChooseMask(TMaskKind Kind) {
  const auto chosen = FView.ChooseOpenFile(kBitmapFilter, FOpenDialogFileName);
  if (!chosen) return;
  FOpenDialogFileName = *chosen;
  // A file of the wrong size is refused without a word.
  if (Kind == TMaskKind::Font) {
    const auto font = FComposer.ReadImage(*chosen);
    if (font->GetWidth() != kFontWidth || font->GetHeight() != kFontHeight) return;
    FComposer.SetFontImagePath(*chosen);
  } else {
    TVxDIB mask;
    mask.LoadFromFile(*chosen);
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
}

}  // namespace korvel
