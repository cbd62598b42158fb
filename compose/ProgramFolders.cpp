/*
 * Decides which korvel.ini a program reads and writes, and where its default pictures lie.
 * FindSettingsFiles gathers facts about the program's folder from the file system,
 * ChooseSettingsPlaces turns them into a read place and a write place without touching any file,
 * and each place is then mapped back to the portable path or the user's korvel.ini.
 * SettingsFilePath is the read half of that answer. InstalledDataFolder serves both the install
 * check and DefaultPicturePath, so both use the same folder.
 */
#include "compose/ProgramFolders.h"

#include <filesystem>

#include "KorvelConfig.h"
#include "platform/SystemFolders.h"
#include "platform/SystemPaths.h"

namespace korvel {

namespace {

namespace fs = std::filesystem;

// A new file goes beside the program only when that folder is writable and not an install's; an
// installed but writable folder still gives UserConfig.
TSettingsPlace HomeOfNewFile(const TProgramFolderFacts& Facts) {
  return Facts.Installed || !Facts.Writable ? TSettingsPlace::UserConfig
                                            : TSettingsPlace::BesideProgram;
}

}  // namespace

TSettingsPlaces ChooseSettingsPlaces(const TProgramFolderFacts& Facts) {
  using P = TSettingsPlace;
  // With no file beside the program, reading and writing use one place, so a file once written is
  // the one read next time.
  if (!Facts.HoldsSettingsFile) {
    const P place = HomeOfNewFile(Facts);
    return {place, place};
  }
  if (Facts.SettingsFileWritable) return {P::BesideProgram, P::BesideProgram};
  // The write always goes to the user's folder here; the read follows it there only once the
  // user's file exists, so the first start still reads the read-only portable file.
  return {Facts.UserHoldsSettingsFile ? P::UserConfig : P::BesideProgram, P::UserConfig};
}

std::string InstalledDataFolder(const std::string& ProgramFolder) {
  // An empty folder becomes "." so the relative data folder still joins onto something, and
  // lexically_normal folds away the ".." of that relative path.
  const fs::path folder = ProgramFolder.empty() ? fs::path(".") : PathFromUtf8(ProgramFolder);
  return WithSeparator(Utf8FromPath((folder / KORVEL_DATA_DIR_FROM_BIN).lexically_normal()));
}

std::string UserSettingsFolder() { return UserConfigFolder() + "korvel/"; }

TSettingsFiles FindSettingsFiles(const std::string& PortableFile) {
  const std::string folder = FolderOf(PortableFile);
  const std::string userFile = UserSettingsFolder() + kSettingsFileName;
  // The error_code overloads keep is_directory from throwing, so a check that fails counts as
  // false.
  std::error_code error;
  TProgramFolderFacts facts;
  // A folder by that name holds no settings: it is in the way, and writing says so.
  facts.HoldsSettingsFile =
      PathExists(PortableFile) && !fs::is_directory(PathFromUtf8(PortableFile), error);
  facts.SettingsFileWritable = facts.HoldsSettingsFile && CanWriteFile(PortableFile);
  facts.Installed = fs::is_directory(PathFromUtf8(InstalledDataFolder(folder)), error);
  // Only asked when it matters: on Windows the answer costs a file made and removed.
  facts.Writable = !facts.HoldsSettingsFile && !facts.Installed && CanMakeFilesIn(folder);
  facts.UserHoldsSettingsFile = facts.HoldsSettingsFile && PathExists(userFile);
  const TSettingsPlaces places = ChooseSettingsPlaces(facts);
  // Maps a chosen place to its file, so Read and Write can be the same path or differ.
  auto file = [&](TSettingsPlace place) {
    return place == TSettingsPlace::BesideProgram ? PortableFile : userFile;
  };
  return {file(places.Read), file(places.Write)};
}

std::string SettingsFilePath(const std::string& PortableFile) {
  return FindSettingsFiles(PortableFile).Read;
}

void MakeSettingsFolder(const std::string& SettingsFile) {
  std::string folder = FolderOf(SettingsFile);
  // Named without its last separator, as the system names folders in its reasons.
  if (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
  MakeFolders(folder);
}

std::string DefaultPicturePath(const std::string& ProgramFolder, const std::string& Name) {
  const std::string beside = ProgramFolder + Name;
  return PathExists(beside) ? beside : InstalledDataFolder(ProgramFolder) + Name;
}

}  // namespace korvel
