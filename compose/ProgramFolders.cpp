#include "ProgramFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Errors.h"
#include "KorvelConfig.h"

namespace korvel {

namespace {

namespace fs = std::filesystem;

std::string WithSeparator(std::string Folder) {
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

// The folder part of Path, without the separator; "." for a bare name.
std::string FolderOf(const std::string& Path) {
  const auto separator = Path.rfind('/');
  if (separator == std::string::npos) return ".";
  return separator == 0 ? "/" : Path.substr(0, separator);
}

bool Exists(const std::string& Path) {
  std::error_code error;
  return fs::exists(Path, error);
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
  return "";
}

// Makes Folder and its missing parents; errno of the first failure, 0 on success.
int MakeFolders(const fs::path& Folder) {
  std::error_code ignored;
  if (Folder.empty() || fs::is_directory(Folder, ignored)) return 0;
  if (Folder.has_parent_path() && Folder.parent_path() != Folder)
    if (const int error = MakeFolders(Folder.parent_path())) return error;
  if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace

TSettingsPlace ChooseSettingsPlace(const TProgramFolderFacts& Facts) {
  if (Facts.HoldsSettingsFile) return TSettingsPlace::BesideProgram;
  if (Facts.Installed || !Facts.Writable) return TSettingsPlace::UserConfig;
  return TSettingsPlace::BesideProgram;
}

std::string InstalledDataFolder(const std::string& ProgramFolder) {
  const fs::path folder = ProgramFolder.empty() ? fs::path(".") : fs::path(ProgramFolder);
  return WithSeparator((folder / KORVEL_DATA_DIR_FROM_BIN).lexically_normal().string());
}

std::string UserSettingsFolder() {
  // The base-directory convention ignores a relative XDG_CONFIG_HOME.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string base = config && config[0] == '/' ? config : HomeFolder() + "/.config";
  return WithSeparator(base) + "korvel/";
}

std::string SettingsFilePath(const std::string& PortableFile) {
  const std::string folder = FolderOf(PortableFile);
  std::error_code error;
  TProgramFolderFacts facts;
  facts.HoldsSettingsFile = Exists(PortableFile);
  facts.Installed = fs::is_directory(InstalledDataFolder(WithSeparator(folder)), error);
  facts.Writable = ::access(folder.c_str(), W_OK) == 0;
  return ChooseSettingsPlace(facts) == TSettingsPlace::BesideProgram
             ? PortableFile
             : UserSettingsFolder() + kSettingsFileName;
}

void MakeSettingsFolder(const std::string& SettingsFile) {
  const std::string folder = FolderOf(SettingsFile);
  if (const int error = MakeFolders(fs::path(folder)))
    throw EFCreateError("Cannot create folder \"" + folder + "\". " + std::strerror(error));
}

std::string DefaultPicturePath(const std::string& ProgramFolder, const std::string& Name) {
  const std::string beside = ProgramFolder + Name;
  return Exists(beside) ? beside : InstalledDataFolder(ProgramFolder) + Name;
}

}  // namespace korvel
