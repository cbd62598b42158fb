// The settings file: read once when the window is made, written once when it goes. The window's
// place in it is the top-left of its frame, title bar and border included.
#include <cstring>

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
constexpr const char* kLastCardFolderKey = "LastCardFolder";
constexpr const char* kBatchSection = "Batch";
constexpr const char* kOutputFolderKey = "OutputFolder";

}  // namespace

std::string SettingsWriteErrorText(const std::string& IniFileName) {
  return IniFileName + " に書き込めません";
}

std::string SettingsReadErrorText(const std::string& IniFileName, const std::string& Reason) {
  return "設定ファイルを読み込めません。既定の設定で始め、このファイルには書き込みません。\n" +
         IniFileName + "\n詳細: " + Reason;
}

TWindowPlace TMainWindowModel::Start(TWindowPlace Designed) {
  const TIniFile ini(FIniFileName);
  // A file that is there but cannot be read (no permission, a folder of that name) reads as
  // empty, like a missing one; it holds settings all the same, so it is never written over.
  if (const int error = ini.ReadError(); error != 0) {
    FSettingsUnreadable = true;
    FView.ShowError(SettingsReadErrorText(FIniFileName, std::strerror(error)));
  }
  // Taken as read; the view pulls the window onto a screen when it is shown.
  TWindowPlace place = Designed;
  place.Top = ini.ReadInteger(kWindowSection, kTopKey, Designed.Top);
  place.Left = ini.ReadInteger(kWindowSection, kLeftKey, Designed.Left);
  FLastCardFolder = WithSeparator(ini.ReadString(kWindowSection, kLastCardFolderKey, ""));
  const TImagePaths paths = ReadImagePaths(ini, ExeFolder(FExePath));
  FComposer.SetTagImagePath(paths.TagImage);
  FComposer.SetFontImagePath(paths.FontImage);
  FComposer.SetSOImagePath(paths.SOImage);
  FBatchOutputFolder = ini.ReadString(kBatchSection, kOutputFolderKey, "");
  FView.ShowMaskPath(TMaskKind::Tag, FComposer.TagImagePath());
  FView.ShowMaskPath(TMaskKind::Font, FComposer.FontImagePath());
  FView.ShowMaskPath(TMaskKind::SoldOut, FComposer.SOImagePath());
  FView.ShowActions(FActions);
  FView.ShowAnyColorMode(false);
  // The six indices start at 0: the composer holds no card yet.
  return place;
}

void TMainWindowModel::SaveSettings(TWindowPlace Place) {
  // Said once, when the window was made.
  if (FSettingsUnreadable) return;
  // Read from FIniFileName; written there too, unless this user may not write that file: then
  // to the user's own settings file, which starts as a copy of the one read.
  const std::string target = FindSettingsFiles(SettingsFileName(FExePath)).Write;
  TIniFile ini(target);
  try {
    // The user's configuration folder may not be there yet; a folder beside the program is.
    MakeSettingsFolder(target);
    std::vector<TIniValue> values = {
        {kWindowSection, kTopKey, std::to_string(Place.Top)},
        {kWindowSection, kLeftKey, std::to_string(Place.Left)},
        {kImageFileSection, kTagImageKey, FComposer.TagImagePath()},
        {kImageFileSection, kFontImageKey, FComposer.FontImagePath()},
        {kImageFileSection, kSOImageKey, FComposer.SOImagePath()},
    };
    // Written once there is one to keep.
    if (!FLastCardFolder.empty())
      values.push_back({kWindowSection, kLastCardFolderKey, FLastCardFolder});
    // The batch window's folder once one was chosen: a file of a session without it stays as
    // it was.
    if (!FBatchOutputFolder.empty())
      values.push_back({kBatchSection, kOutputFolderKey, FBatchOutputFolder});
    ini.WriteValues(values, FIniFileName);
  } catch (const std::exception&) {
    // Nothing is written when anything fails, whatever the reason; the report names the file.
    throw EIniFileException(SettingsWriteErrorText(target));
  }
}

}  // namespace korvel
