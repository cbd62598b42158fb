// Where Korvel's two programs keep their settings file and find their default pictures. The
// window and korvel-cli both ask here, so they always agree on which korvel.ini is theirs.
#pragma once

#include <string>

namespace korvel {

// The settings file's name, beside the program or in the user's configuration folder.
inline constexpr const char* kSettingsFileName = "korvel.ini";

// What decides where a program's settings file is, about the program's folder.
struct TProgramFolderFacts {
  bool HoldsSettingsFile = false;  // the settings file is already there (a portable copy)
  bool Installed = false;          // the installed data folder lies beside it: an install's bin
  bool Writable = false;           // the program may make files there
};

enum class TSettingsPlace { BesideProgram, UserConfig };

// The settings file stays beside the program when that folder already holds it, or when the
// folder is writable and is not an installation's bin folder; otherwise it is in the user's
// configuration folder. An installed program counts as installed even when its folder happens to
// be writable (run as root, /usr/bin is): settings must not land among the system's programs.
// A settings file put beside an installed program on purpose is still used.
TSettingsPlace ChooseSettingsPlace(const TProgramFolderFacts& Facts);

// The folder the default pictures are installed in, for a program in ProgramFolder (ending with
// '/'): ProgramFolder followed by the build's data folder relative to the programs' folder,
// without "..", ending with '/'. It need not exist.
std::string InstalledDataFolder(const std::string& ProgramFolder);

// The user's folder for Korvel's settings, ending with '/': $XDG_CONFIG_HOME/korvel/, or
// ~/.config/korvel/ when XDG_CONFIG_HOME is unset, empty or not an absolute path.
std::string UserSettingsFolder();

// The settings file of a program whose portable settings file would be PortableFile (a path in
// the program's folder): PortableFile, or kSettingsFileName in UserSettingsFolder(), by the rule
// of ChooseSettingsPlace applied to PortableFile's folder as it is now.
std::string SettingsFilePath(const std::string& PortableFile);

// Makes the folder of SettingsFile when it is missing, with any missing parents, readable by the
// user alone (0700), as the user's configuration folders are. A folder that cannot be made
// raises EFCreateError "Cannot create folder \"FOLDER\". REASON".
void MakeSettingsFolder(const std::string& SettingsFile);

// Where the default picture Name is for a program in ProgramFolder: beside the program when it
// is there (a build tree or a portable copy), else in InstalledDataFolder(ProgramFolder).
std::string DefaultPicturePath(const std::string& ProgramFolder, const std::string& Name);

}  // namespace korvel
