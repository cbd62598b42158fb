/*
 * Answers where settings and the program live and whether files may be written, each system in its
 * own way. POSIX asks access() about rights, while Windows checks the read-only attribute and then
 * tries to open or create real files. MakeFolders goes through MakeMissing, which recurses up to
 * the first folder that exists and then makes each missing one on the way back down, turning the
 * first errno into an EFCreateError.
 */
#include "platform/SystemFolders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Errors.h"
#include "platform/SystemPaths.h"

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#include <stdlib.h>

#include <atomic>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel {

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

// A variable of the environment as UTF-8, "" when unset.
std::string Environment(const wchar_t* Name) {
  const wchar_t* value = ::_wgetenv(Name);
  return value ? Utf8FromWide(value) : std::string();
}

std::string RoamingAppData() {
  wchar_t* path = nullptr;
  std::string folder;
  // path is freed whether or not the call succeeded, as that call requires.
  if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path) == S_OK) folder = Utf8FromWide(path);
  ::CoTaskMemFree(path);
  return folder;
}

// 0, or the errno of why Folder cannot be made.
int MakeFolder(const fs::path& Folder) { return ::_wmkdir(Folder.c_str()) == 0 ? 0 : errno; }

#else

std::string HomeFolder() {
  // An empty HOME counts as unset and falls back to the password database; with neither, "" makes
  // UserConfigFolder answer "/.config/".
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
  return "";
}

int MakeFolder(const fs::path& Folder) { return ::mkdir(Folder.c_str(), 0700) == 0 ? 0 : errno; }

#endif

// Makes Folder and its missing parents: 0, or the errno of the first failure.
int MakeMissing(const fs::path& Folder) {
  std::error_code ignored;
  // The error_code overload keeps a folder whose status cannot be read from throwing: it is then
  // treated as missing and making it reports the real error.
  if (Folder.empty() || fs::is_directory(Folder, ignored)) return 0;
  // A path that is its own parent would recurse for ever, so the recursion stops there.
  if (Folder.has_parent_path() && Folder.parent_path() != Folder)
    if (const int error = MakeMissing(Folder.parent_path())) return error;
  // EEXIST is accepted because another process may make the same folder between the check above
  // and this call.
  if (const int error = MakeFolder(Folder); error != 0 && error != EEXIST) return error;
  return 0;
}

}  // namespace

#ifdef _WIN32

std::string UserConfigFolder() {
  std::string folder = Environment(L"APPDATA");
  // An unset, empty or relative APPDATA gives way to the system's answer.
  if (!IsAbsolutePath(folder)) folder = RoamingAppData();
  return WithSeparator(folder);
}

std::string ExecutableFolder() {
  // Long enough for any path Windows gives a program (32767 UTF-16 units).
  std::wstring exe(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
  // A length equal to the buffer size means the name was cut short, so that counts as not knowing.
  if (length == 0 || length >= exe.size()) return "./";
  exe.resize(length);
  return FolderOf(Utf8FromWide(exe));
}

bool CanMakeFilesIn(const std::string& Folder) {
  // The process id tells processes apart and the shared atomic counter tells threads and calls
  // apart, so concurrent probes pick different names.
  static std::atomic<unsigned> counter{0};
  const std::wstring folder = WideFromUtf8(Folder.empty() ? std::string("./") : WithSeparator(Folder));
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring probe = folder + L".korvel-" + std::to_wstring(::GetCurrentProcessId()) +
                               L"-" + std::to_wstring(counter++) + L".tmp";
    // CREATE_NEW refuses a name already taken, and delete-on-close removes the probe as soon as
    // the handle is closed.
    const HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN |
                                          FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return true;
    }
    // Only a taken name is worth another try; any other failure, such as access denied, answers
    // no.
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

bool CanWriteFile(const std::string& File) {
  std::wstring target = FinalPathOf(WideFromUtf8(File));
  // FinalPathOf gives "" for a missing file, which is then checked under the name as given.
  if (target.empty()) target = WideFromUtf8(File);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  // The read-only attribute refuses writing even where the folder's rights would allow it.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  // Opening for writing without changing anything answers for the rights.
  const HANDLE file = ::CreateFileW(target.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE)
    ::CloseHandle(file);
  else if (::GetLastError() != ERROR_FILE_NOT_FOUND)
    return false;
  // The folder must also take new files, as the writer makes its temporary file beside the target.
  return CanMakeFilesIn(FolderOf(Utf8FromWide(target)));
}

#else

std::string UserConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  return WithSeparator(config && config[0] == '/' ? config : HomeFolder() + "/.config");
}

std::string ExecutableFolder() {
  std::error_code error;
  const std::string exe = Utf8FromPath(fs::read_symlink("/proc/self/exe", error));
  return error ? "./" : FolderOf(exe);
}

bool CanMakeFilesIn(const std::string& Folder) {
  // X_OK is needed as well as W_OK, since without search rights on the folder no file can be made
  // in it.
  return ::access(Folder.empty() ? "." : Folder.c_str(), W_OK | X_OK) == 0;
}

bool CanWriteFile(const std::string& File) {
  // The file the links finally name; a missing one is made in the folder of the name given.
  char* resolved = ::realpath(File.c_str(), nullptr);
  const std::string target = resolved ? resolved : File;
  std::free(resolved);
  // Only an existing file is checked for write rights; a missing one is decided by its folder
  // alone.
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) return false;
  return CanMakeFilesIn(FolderOf(target));
}

#endif

void MakeFolders(const std::string& Folder) {
  if (const int error = MakeMissing(PathFromUtf8(Folder)))
    throw EFCreateError("Cannot create folder \"" + Folder + "\". " + std::strerror(error));
}

}  // namespace korvel
