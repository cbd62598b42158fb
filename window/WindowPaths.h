// File-name arithmetic the window does on the names its dialogs and drops give (UTF-8, '/' as
// the separator, and '\' too on Windows). Nothing here touches the file system.
#pragma once

#include <string>

namespace korvel {

// The settings file of an executable: its path with the extension replaced by ".ini".
std::string SettingsFileName(const std::string& ExePath);
// The executable's folder, up to and including the last path separator.
std::string ExeFolder(const std::string& ExePath);
// The name after the last separator.
std::string FileNameOf(const std::string& Path);
// The extension of a path: from the last "." after the last separator, "." included; empty
// when there is none.
std::string Extension(const std::string& Path);
// Name in the folder of Near: "FOLDER/Name" (a doubled separator before Near's name counts
// once), or "./Name" when Near names no folder.
std::string BesideFile(const std::string& Near, const std::string& Name);
// ASCII letters compared without regard to case.
bool SameIgnoringCase(const std::string& A, const std::string& B);

}  // namespace korvel
