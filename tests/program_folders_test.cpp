// Where the programs keep their settings file and find their default pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "compose/ImagePaths.h"
#include "compose/ProgramFolders.h"
#include "platform/Errors.h"
#include "tests/ChildProcess.h"
#include "tests/ComposeFixtures.h"
#include "tests/ScopedEnv.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

TEST(SettingsPlaceTest, BesideTheProgramOnlyWhenItHoldsTheFileOrIsAWritableNonInstallFolder) {
  using P = TSettingsPlace;
  struct Case {
    TProgramFolderFacts facts;  // holds, file writable, installed, folder writable, user holds
    TSettingsPlaces places;     // read, write
  };
  const Case cases[] = {
      {{false, false, false, true, false}, {P::BesideProgram, P::BesideProgram}},  // build tree
      {{false, false, false, true, true}, {P::BesideProgram, P::BesideProgram}},
      {{false, false, false, false, false}, {P::UserConfig, P::UserConfig}},  // read-only folder
      {{false, false, true, true, false}, {P::UserConfig, P::UserConfig}},    // installed, as root
      {{false, false, true, false, false}, {P::UserConfig, P::UserConfig}},   // installed
      {{true, true, false, false, false}, {P::BesideProgram, P::BesideProgram}},  // portable copy
      {{true, true, true, false, true}, {P::BesideProgram, P::BesideProgram}},  // put there on purpose
      // A portable file this user may not write: read, and written to the user's folder; once
      // the user's file is there, it is the newer one.
      {{true, false, false, false, false}, {P::BesideProgram, P::UserConfig}},
      {{true, false, true, false, false}, {P::BesideProgram, P::UserConfig}},
      {{true, false, false, true, true}, {P::UserConfig, P::UserConfig}},
      {{true, false, true, false, true}, {P::UserConfig, P::UserConfig}},
  };
  for (const Case& c : cases) {
    const TProgramFolderFacts& f = c.facts;
    EXPECT_EQ(ChooseSettingsPlaces(f), c.places)
        << "holds " << f.HoldsSettingsFile << " file writable " << f.SettingsFileWritable
        << " installed " << f.Installed << " writable " << f.Writable << " user holds "
        << f.UserHoldsSettingsFile;
  }
}

TEST(SettingsPlaceTest, UserFolderIsKorvelInTheUsersConfigurationFolder) {
  const ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/config");
  EXPECT_EQ(UserSettingsFolder(), "/tmp/config/korvel/");
}

class ProgramFolderTest : public ::testing::Test {
protected:
  ProgramFolderTest() : folder_("program-folders"), xdg_("XDG_CONFIG_HOME", folder_.File("config")) {}

  // A program folder: bin/ under the temporary folder, as an installation's.
  std::string Bin() const { return folder_.File("bin") + "/"; }
  void MakeBin() const { fs::create_directories(Bin()); }
  void Install() const { fs::create_directories(InstalledDataFolder(Bin())); }
  std::string UserFile() const { return folder_.File("config") + "/korvel/korvel.ini"; }

  test::TempFolder folder_;
  ScopedEnv xdg_;
};

TEST_F(ProgramFolderTest, SettingsFileIsFoundByTheFolderAsItIs) {
  const std::string portable = Bin() + "korvel.ini";
  auto expectFiles = [](const std::string& file, const std::string& read, const std::string& write) {
    const TSettingsFiles files = FindSettingsFiles(file);
    EXPECT_EQ(files.Read, read) << file;
    EXPECT_EQ(files.Write, write) << file;
    EXPECT_EQ(SettingsFilePath(file), read);
  };
  MakeBin();
  expectFiles(portable, portable, portable);  // writable, not installed

  Install();  // the data folder beside it: an installation's bin, though writable
  expectFiles(portable, UserFile(), UserFile());
  expectFiles(Bin() + "korvel-cli.ini", UserFile(), UserFile());

  std::ofstream(portable) << "[Window]\n";  // put there on purpose
  expectFiles(portable, portable, portable);
  EXPECT_FALSE(fs::exists(folder_.File("config")));  // looking makes nothing

  // A read-only folder without the file; root may write anywhere, so only others can see this.
  const std::string locked = folder_.File("locked");
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  if (::access(locked.c_str(), W_OK) != 0) expectFiles(locked + "/korvel.ini", UserFile(), UserFile());
  ::chmod(locked.c_str(), 0755);
}

// A settings file beside the program that the user may not write (marked read-only, in a folder
// of root's) is read until the settings have been written to the user's own file; from then on
// that one is read.
TEST_F(ProgramFolderTest, AFileBesideTheProgramThatCannotBeWrittenGivesWayToTheUsers) {
  const std::string portable = Bin() + "korvel.ini";
  MakeBin();
  std::ofstream(portable) << "[Window]\n";
  fs::permissions(portable, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(folder_.File("config"));
  fs::permissions(folder_.File("config"), fs::perms::all);  // the user's own, whoever that is
  const std::string seen = test::ReportFromChild([&] {
    if (!test::DropRootRights()) return std::string("no rights to drop");
    const TSettingsFiles before = FindSettingsFiles(portable);
    std::string report = before.Read + " > " + before.Write;
    fs::create_directory(folder_.File("config/korvel"));
    std::ofstream(UserFile()) << "[Window]\n";
    const TSettingsFiles after = FindSettingsFiles(portable);
    return report + " | " + after.Read + " > " + after.Write;
  });
  EXPECT_EQ(seen, portable + " > " + UserFile() + " | " + UserFile() + " > " + UserFile());
}

TEST_F(ProgramFolderTest, SettingsFolderIsMadeForTheUserAlone) {
  MakeSettingsFolder(UserFile());
  ASSERT_TRUE(fs::is_directory(folder_.File("config/korvel")));
  for (const char* made : {"config", "config/korvel"}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder_.File(made).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
  }
  MakeSettingsFolder(UserFile());  // there already: nothing to do

  std::ofstream(folder_.File("plain")) << "a file, not a folder";
  const std::string blocked = folder_.File("plain/korvel");
  try {
    MakeSettingsFolder(blocked + "/korvel.ini");
    FAIL() << "made a folder under a file";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create folder \"" + blocked + "\". Not a directory");
  }
}

TEST_F(ProgramFolderTest, DefaultPicturesAreBesideTheProgramElseInstalled) {
  MakeBin();
  const std::string data = InstalledDataFolder(Bin());
  EXPECT_EQ(data.find("/../"), std::string::npos) << data;
  EXPECT_EQ(data.back(), '/');
  EXPECT_EQ(data.rfind(folder_.File(""), 0), 0u) << data;  // inside the installation's prefix

  std::ofstream(Bin() + kSOImageName) << "beside";
  const TImagePaths paths = DefaultImagePaths(Bin());
  EXPECT_EQ(paths.TagImage, data + kTagImageName);
  EXPECT_EQ(paths.FontImage, data + kFontImageName);
  EXPECT_EQ(paths.SOImage, Bin() + kSOImageName);
  EXPECT_EQ(DefaultPicturePath(Bin(), kSOImageName), Bin() + kSOImageName);
}

}  // namespace
}  // namespace korvel
