// The settings file: read once when the window is made, written once when it goes. The window's
// place in it is the top-left of its frame, title bar and border included.
#include "compose/ImagePaths.h"
#include "compose/ProgramFolders.h"
#include "platform/IniFile.h"
#include "window/MainWindowModel.h"
#include "window/WindowPaths.h"

namespace korvel {

namespace {

constexpr const char* kWindowSection = "Window";
constexpr const char* kTopKey = "Top";
constexpr const char* kLeftKey = "Left";

}  // namespace

std::string SettingsWriteErrorText(const std::string& IniFileName) {
  return IniFileName + " に書き込めません";
}

TWindowPlace TMainWindowModel::Start(TWindowPlace Designed) {
  const TIniFile ini(FIniFileName);
  // Taken as read; the view pulls the window onto a screen when it is shown. A file that cannot
  // be read at all (a folder of that name, say) reads as empty, like a missing one.
  TWindowPlace place = Designed;
  place.Top = ini.ReadInteger(kWindowSection, kTopKey, Designed.Top);
  place.Left = ini.ReadInteger(kWindowSection, kLeftKey, Designed.Left);
  const TImagePaths paths = ReadImagePaths(ini, ExeFolder(FExePath));
  FComposer.SetTagImagePath(paths.TagImage);
  FComposer.SetFontImagePath(paths.FontImage);
  FComposer.SetSOImagePath(paths.SOImage);
  FView.ShowMaskPath(TMaskKind::Tag, FComposer.TagImagePath());
  FView.ShowMaskPath(TMaskKind::Font, FComposer.FontImagePath());
  FView.ShowMaskPath(TMaskKind::SoldOut, FComposer.SOImagePath());
  FView.ShowActions(FActions);
  FView.ShowAnyColorMode(false);
  // The six indices start at 0: the composer holds no card yet.
  return place;
}

void TMainWindowModel::SaveSettings(TWindowPlace Place) {
  TIniFile ini(FIniFileName);
  try {
    // The user's configuration folder may not be there yet; a folder beside the program is.
    MakeSettingsFolder(FIniFileName);
    ini.WriteInteger(kWindowSection, kTopKey, Place.Top);
    ini.WriteInteger(kWindowSection, kLeftKey, Place.Left);
    ini.WriteString(kImageFileSection, kTagImageKey, FComposer.TagImagePath());
    ini.WriteString(kImageFileSection, kFontImageKey, FComposer.FontImagePath());
    ini.WriteString(kImageFileSection, kSOImageKey, FComposer.SOImagePath());
  } catch (const std::exception&) {
    // Writing stops at the first key that fails, whatever the reason; the report names the file.
    throw EIniFileException(SettingsWriteErrorText(FIniFileName));
  }
}

}  // namespace korvel
