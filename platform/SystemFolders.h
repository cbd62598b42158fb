// Questions to the system about folders: where the user's settings go, where the running program
// is, whether a folder or a file may be written, and making folders. Names are UTF-8.
#pragma once

#include <string>

namespace korvel {

// The folder in which the user's programs keep their settings, ending with a separator:
// $XDG_CONFIG_HOME, or ~/.config/ when that is unset, empty or not an absolute path (the base-
// directory convention ignores a relative one); on Windows %APPDATA%, the roaming application
// data, or the system's own answer for it when that variable is unset or not absolute.
std::string UserConfigFolder();

// The folder of the running program, ending with a separator; "./" when the system cannot tell.
std::string ExecutableFolder();

// Whether this process may make files in Folder ("" is the current folder). On Windows a folder's
// rights are only known by trying, so this makes a temporary file there and removes it again.
bool CanMakeFilesIn(const std::string& Folder);

// Whether this process may write File as it stands, as WriteFileWhole does: change the file that
// it finally names (its symbolic links followed) and make files in that file's folder. A file
// marked read-only (its mode, or the read-only attribute on Windows) cannot be written.
bool CanWriteFile(const std::string& File);

// Makes Folder with any missing parents. On POSIX they are made for the user alone (0700), as
// configuration folders are; on Windows they get the rights their parent passes on. A folder that
// is there already is left as it is. One that cannot be made raises EFCreateError
// "Cannot create folder \"Folder\". REASON", Folder as given.
void MakeFolders(const std::string& Folder);

}  // namespace korvel
