// File-name arithmetic the window does on the names its dialogs and drops give (UTF-8, split as
// platform/SystemPaths.h splits them). Nothing here touches the file system.
#pragma once

#include <string>

#include "platform/AsciiText.h"
#include "platform/SystemPaths.h"

namespace korvel {

// The settings file of an executable: its path with the extension replaced by ".ini".
std::string SettingsFileName(const std::string& ExePath);
// The executable's folder, up to and including the last path separator (FolderOf).
std::string ExeFolder(const std::string& ExePath);
// The extension of a path: from the last "." after the last separator, "." included; empty
// when there is none.
std::string Extension(const std::string& Path);
// Name in the folder of Near: "FOLDER/Name" (a doubled separator before Near's name counts
// once), or "./Name" when Near names no folder.
std::string BesideFile(const std::string& Near, const std::string& Name);

}  // namespace korvel
