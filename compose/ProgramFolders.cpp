#include "compose/ProgramFolders.h"

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "KorvelConfig.h"
#include "platform/Errors.h"
#include "platform/SystemPaths.h"

namespace korvel {

namespace {

namespace fs = std::filesystem;

// Windows takes both '/' and '\\' between names; a folder ending in either needs no other.
#ifdef _WIN32
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

std::string WithSeparator(std::string Folder) {
  if (Folder.empty() || !std::strchr(kSeparators, Folder.back())) Folder += '/';
  return Folder;
}

// The folder part of Path, without the separator; "." for a bare name.
std::string FolderOf(const std::string& Path) {
  const auto separator = Path.find_last_of(kSeparators);
  if (separator == std::string::npos) return ".";
  return separator == 0 ? "/" : Path.substr(0, separator);
}

#ifdef _WIN32

// A variable of the environment as UTF-8, "" when unset.
std::string Environment(const wchar_t* Name) {
  const wchar_t* value = ::_wgetenv(Name);
  return value ? Utf8FromWide(value) : std::string();
}

bool IsWritableFolder(const std::string& Folder) { return ::_waccess(WideFromUtf8(Folder).c_str(), 2) == 0; }

int MakeFolder(const fs::path& Folder) { return ::_wmkdir(Folder.c_str()) == 0 ? 0 : errno; }

#else

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
  return "";
}

bool IsWritableFolder(const std::string& Folder) { return ::access(Folder.c_str(), W_OK) == 0; }

int MakeFolder(const fs::path& Folder) { return ::mkdir(Folder.c_str(), 0700) == 0 ? 0 : errno; }

#endif

// Makes Folder and its missing parents; errno of the first failure, 0 on success.
int MakeFolders(const fs::path& Folder) {
  std::error_code ignored;
  if (Folder.empty() || fs::is_directory(Folder, ignored)) return 0;
  if (Folder.has_parent_path() && Folder.parent_path() != Folder)
    if (const int error = MakeFolders(Folder.parent_path())) return error;
  if (const int error = MakeFolder(Folder); error != 0 && error != EEXIST) return error;
  return 0;
}

}  // namespace

TSettingsPlace ChooseSettingsPlace(const TProgramFolderFacts& Facts) {
  if (Facts.HoldsSettingsFile) return TSettingsPlace::BesideProgram;
  if (Facts.Installed || !Facts.Writable) return TSettingsPlace::UserConfig;
  return TSettingsPlace::BesideProgram;
}

std::string InstalledDataFolder(const std::string& ProgramFolder) {
  const fs::path folder = ProgramFolder.empty() ? fs::path(".") : PathFromUtf8(ProgramFolder);
  return WithSeparator(Utf8FromPath((folder / KORVEL_DATA_DIR_FROM_BIN).lexically_normal()));
}

std::string UserSettingsFolder() {
#ifdef _WIN32
  // The user's roaming application data, where Windows programs keep their settings.
  return WithSeparator(Environment(L"APPDATA")) + "korvel/";
#else
  // The base-directory convention ignores a relative XDG_CONFIG_HOME.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string base = config && config[0] == '/' ? config : HomeFolder() + "/.config";
  return WithSeparator(base) + "korvel/";
#endif
}

std::string SettingsFilePath(const std::string& PortableFile) {
  const std::string folder = FolderOf(PortableFile);
  std::error_code error;
  TProgramFolderFacts facts;
  facts.HoldsSettingsFile = PathExists(PortableFile);
  facts.Installed =
      fs::is_directory(PathFromUtf8(InstalledDataFolder(WithSeparator(folder))), error);
  facts.Writable = IsWritableFolder(folder);
  return ChooseSettingsPlace(facts) == TSettingsPlace::BesideProgram
             ? PortableFile
             : UserSettingsFolder() + kSettingsFileName;
}

void MakeSettingsFolder(const std::string& SettingsFile) {
  const std::string folder = FolderOf(SettingsFile);
  if (const int error = MakeFolders(PathFromUtf8(folder)))
    throw EFCreateError("Cannot create folder \"" + folder + "\". " + std::strerror(error));
}

std::string DefaultPicturePath(const std::string& ProgramFolder, const std::string& Name) {
  const std::string beside = ProgramFolder + Name;
  return PathExists(beside) ? beside : InstalledDataFolder(ProgramFolder) + Name;
}

}  // namespace korvel
