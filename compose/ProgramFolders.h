// Where Korvel's two programs keep their settings file and find their default pictures. The
// window and korvel-cli both ask here, so they always agree on which korvel.ini is theirs.
#pragma once

#include <string>

namespace korvel {

// The settings file's name, beside the program or in the user's configuration folder.
inline constexpr const char* kSettingsFileName = "korvel.ini";

// What decides where a program's settings file is: the program's folder and the files in it.
struct TProgramFolderFacts {
  bool HoldsSettingsFile = false;  // the settings file is already there (a portable copy)
  bool SettingsFileWritable = false;  // ... and this user may write it
  bool Installed = false;          // the installed data folder lies beside it: an install's bin
  bool Writable = false;           // the program may make files there
  bool UserHoldsSettingsFile = false;  // the user's configuration folder holds a settings file
};

enum class TSettingsPlace { BesideProgram, UserConfig };

// Where the settings are read from when a program starts, and written to when it ends.
struct TSettingsPlaces {
  TSettingsPlace Read;
  TSettingsPlace Write;
  bool operator==(const TSettingsPlaces&) const = default;
};

// The settings file stays beside the program when that folder already holds it, or when the
// folder is writable and is not an installation's bin folder; otherwise it is in the user's
// configuration folder. An installed program counts as installed even when its folder happens to
// be writable (run as root, /usr/bin is): settings must not land among the system's programs.
// A settings file put beside an installed program on purpose is still used.
//
// A settings file beside the program that this user may not write (a protected program folder, a
// file marked read-only) is still read, since it holds settings, but they are written to the
// user's configuration folder instead, with no complaint. From then on the user's file is the one
// written last and wins: while the file beside the program cannot be written, the user's file is
// read when it is there. Once the file beside the program can be written again, it wins again.
TSettingsPlaces ChooseSettingsPlaces(const TProgramFolderFacts& Facts);

// The folder the default pictures are installed in, for a program in ProgramFolder (ending with
// '/'): ProgramFolder followed by the build's data folder relative to the programs' folder,
// without "..", ending with '/'. It need not exist.
std::string InstalledDataFolder(const std::string& ProgramFolder);

// The user's folder for Korvel's settings, ending with '/': korvel/ in UserConfigFolder()
// ($XDG_CONFIG_HOME/korvel/ or ~/.config/korvel/; %APPDATA%\korvel\ on Windows).
std::string UserSettingsFolder();

// The settings files of a program whose portable settings file would be PortableFile (a path in
// the program's folder): each is PortableFile, or kSettingsFileName in UserSettingsFolder(), by
// the rule of ChooseSettingsPlaces applied to the files and folders as they are now.
struct TSettingsFiles {
  std::string Read;
  std::string Write;
};
TSettingsFiles FindSettingsFiles(const std::string& PortableFile);
// The file the settings are read from: FindSettingsFiles(PortableFile).Read.
std::string SettingsFilePath(const std::string& PortableFile);

// Makes the folder of SettingsFile when it is missing, with any missing parents, readable by the
// user alone (0700), as the user's configuration folders are. A folder that cannot be made
// raises EFCreateError "Cannot create folder \"FOLDER\". REASON".
void MakeSettingsFolder(const std::string& SettingsFile);

// Where the default picture Name is for a program in ProgramFolder: beside the program when it
// is there (a build tree or a portable copy), else in InstalledDataFolder(ProgramFolder).
std::string DefaultPicturePath(const std::string& ProgramFolder, const std::string& Name);

}  // namespace korvel
