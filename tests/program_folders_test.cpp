// Where the programs keep their settings file and find their default pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "compose/ImagePaths.h"
#include "compose/ProgramFolders.h"
#include "platform/Errors.h"
#include "tests/ComposeFixtures.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object, or unsets it for std::nullopt.
class ScopedEnv {
public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsPlaceTest, BesideTheProgramOnlyWhenItHoldsTheFileOrIsAWritableNonInstallFolder) {
  using P = TSettingsPlace;
  struct Case {
    bool holds, installed, writable;
    P place;
  };
  const Case cases[] = {
      {false, false, true, P::BesideProgram},   // a build tree or a portable copy
      {false, false, false, P::UserConfig},     // a read-only folder
      {false, true, true, P::UserConfig},       // an installed program run as root
      {false, true, false, P::UserConfig},      // an installed program
      {true, false, false, P::BesideProgram},   // a portable copy keeps its file even read-only
      {true, true, true, P::BesideProgram},     // a file put beside an installed program
      {true, true, false, P::BesideProgram},
      {true, false, true, P::BesideProgram},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseSettingsPlace({c.holds, c.installed, c.writable}), c.place)
        << "holds " << c.holds << " installed " << c.installed << " writable " << c.writable;
}

TEST(SettingsPlaceTest, UserFolderFollowsXdgConfigHomeElseHome) {
  const ScopedEnv home("HOME", "/home/someone");
  struct Case {
    std::optional<std::string> xdg;
    std::string folder;
  };
  const Case cases[] = {
      {"/tmp/config", "/tmp/config/korvel/"},
      {"/tmp/config/", "/tmp/config/korvel/"},
      {std::nullopt, "/home/someone/.config/korvel/"},
      {"", "/home/someone/.config/korvel/"},
      {"relative/config", "/home/someone/.config/korvel/"},  // ignored, as the convention says
  };
  for (const Case& c : cases) {
    const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(UserSettingsFolder(), c.folder) << c.xdg.value_or("(unset)");
  }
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
  MakeBin();
  EXPECT_EQ(SettingsFilePath(portable), portable);  // writable, not installed

  Install();  // the data folder beside it: an installation's bin, though writable
  EXPECT_EQ(SettingsFilePath(portable), UserFile());
  EXPECT_EQ(SettingsFilePath(Bin() + "korvel-cli.ini"), UserFile());

  std::ofstream(portable) << "[Window]\n";  // put there on purpose
  EXPECT_EQ(SettingsFilePath(portable), portable);
  EXPECT_FALSE(fs::exists(folder_.File("config")));  // looking makes nothing

  // A read-only folder without the file; root may write anywhere, so only others can see this.
  const std::string locked = folder_.File("locked");
  fs::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  if (::access(locked.c_str(), W_OK) != 0) {
    EXPECT_EQ(SettingsFilePath(locked + "/korvel.ini"), UserFile());
  }
  ::chmod(locked.c_str(), 0755);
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
