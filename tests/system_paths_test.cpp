// The platform's answers about names and folders: names taken apart, names compared without
// regard to case, the user's configuration folder, the program's folder, and who may write where.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/AsciiText.h"
#include "platform/SystemFolders.h"
#include "platform/SystemPaths.h"
#include "tests/ComposeFixtures.h"
#include "tests/ScopedEnv.h"
#ifndef _WIN32
#include "tests/ChildProcess.h"
#endif

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

TEST(PathNames, FolderAndName) {
  struct Case {
    const char* path;
    const char* folder;
  };
  const Case cases[] = {
      {"/a/b/c.bmp", "/a/b/"},
      {"/c.bmp", "/"},
      {"c.bmp", ""},  // a bare name has no folder part
      {"", ""},
      {"a//c.bmp", "a//"},
      {"/a/b/", "/a/b/"},
      {"カード/値札.bmp", "カード/"},
#ifdef _WIN32
      {"C:\\カード\\値札.bmp", "C:\\カード\\"},
      {"C:/a\\c.bmp", "C:/a\\"},
      {"C:c.bmp", "C:"},  // the drive's current folder
      {"\\\\server\\share\\c.bmp", "\\\\server\\share\\"},
      {"a:b\\c", "a:b\\"},
#else
      {"a\\c.bmp", ""},  // only '/' separates names here
      {"C:c.bmp", ""},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FolderOf(c.path) + FileNameOf(c.path), c.path) << c.path;
  }
  EXPECT_EQ(FileNameOf("/a/b/c.bmp"), "c.bmp");
  EXPECT_EQ(WithSeparator("/a"), "/a/");
  EXPECT_EQ(WithSeparator("/a/"), "/a/");
  EXPECT_EQ(WithSeparator(""), "");
#ifdef _WIN32
  EXPECT_EQ(WithSeparator("C:\\a\\"), "C:\\a\\");
#endif
}

TEST(AsciiText, OnlyAsciiLettersMatchTheirOtherCase) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"ImageFile", "IMAGEFILE", true},
      {"tagimage", "TagImage", true},
      {"", "", true},
      {"a", "", false},
      {"ab", "abc", false},
      {"@[`{", "@[`{", true},
      {"@", "`", false},  // one apart from 'A' and 'a', but no letters
      {"[", "{", false},
      {"ä", "Ä", false},  // not ASCII: the bytes must be the same
      {"値札", "値札", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameIgnoringCase(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(SameIgnoringCase(c.b, c.a), c.same) << c.b << " " << c.a;
  }
  EXPECT_TRUE(EndsWithIgnoringCase("card.PNG", ".png"));
  EXPECT_TRUE(EndsWithIgnoringCase(".png", ".png"));
  EXPECT_FALSE(EndsWithIgnoringCase("png", ".png"));
  EXPECT_FALSE(EndsWithIgnoringCase("card.png.bmp", ".png"));
}

#ifdef _WIN32
TEST(SystemFolders, UserConfigFolderIsAppData) {
  {
    const ScopedEnv appData("APPDATA", "C:\\Users\\someone\\AppData\\Roaming");
    EXPECT_EQ(UserConfigFolder(), "C:\\Users\\someone\\AppData\\Roaming/");
  }
  // Unset or relative: the system's own answer, which is absolute.
  for (const char* value : {"", "relative"}) {
    const ScopedEnv appData("APPDATA", value);
    const std::string folder = UserConfigFolder();
    EXPECT_TRUE(IsAbsolutePath(folder)) << value << ": " << folder;
    EXPECT_TRUE(IsPathSeparator(folder.back())) << folder;
  }
}
#else
TEST(SystemFolders, UserConfigFolderFollowsXdgConfigHomeElseHome) {
  const ScopedEnv home("HOME", "/home/someone");
  struct Case {
    std::optional<std::string> xdg;
    std::string folder;
  };
  const Case cases[] = {
      {"/tmp/config", "/tmp/config/"},
      {"/tmp/config/", "/tmp/config/"},
      {std::nullopt, "/home/someone/.config/"},
      {"", "/home/someone/.config/"},
      {"relative/config", "/home/someone/.config/"},  // ignored, as the convention says
  };
  for (const Case& c : cases) {
    const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(UserConfigFolder(), c.folder) << c.xdg.value_or("(unset)");
  }
}
#endif

TEST(SystemFolders, ExecutableFolderHoldsThisProgram) {
  const std::string folder = ExecutableFolder();
  ASSERT_TRUE(IsAbsolutePath(folder)) << folder;
  EXPECT_TRUE(IsPathSeparator(folder.back())) << folder;
#ifdef _WIN32
  EXPECT_TRUE(PathExists(folder + "system_paths_test.exe")) << folder;
#else
  EXPECT_TRUE(PathExists(folder + "system_paths_test")) << folder;
#endif
}

// What the system answers to the tests, run without root's rights where it has them (root may
// write anything a mode forbids).
std::string AsTheUser(const std::function<std::string()>& Body) {
#ifdef _WIN32
  return Body();
#else
  return test::ReportFromChild([&] { return test::DropRootRights() ? Body() : "no rights to drop"; });
#endif
}

TEST(SystemFolders, WhoMayWriteWhere) {
  const test::TempFolder folder("system-folders");
  fs::permissions(folder.Path(), fs::perms::all);
  const std::string file = folder.File("値札.ini");
  std::ofstream(PathFromUtf8(file)) << "[Window]\n";
  fs::permissions(PathFromUtf8(file), fs::perms::all);
  const std::string locked = folder.File("locked.ini");
  std::ofstream(PathFromUtf8(locked)) << "[Window]\n";
  fs::permissions(PathFromUtf8(locked), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  const std::string seen = AsTheUser([&] {
    std::string report;
    for (const bool answer : {CanMakeFilesIn(folder.File("")), CanMakeFilesIn(folder.File("missing")),
                              CanWriteFile(file), CanWriteFile(folder.File("new.ini")), CanWriteFile(locked)})
      report += answer ? '1' : '0';
    return report;
  });
  // A writable folder, a missing one; a file, a new file, one marked read-only.
  EXPECT_EQ(seen, "10110");
  // Asking leaves nothing behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
  fs::permissions(PathFromUtf8(locked), fs::perms::owner_all);
}

TEST(SystemFolders, FoldersAreMadeWithTheirParents) {
  const test::TempFolder folder("make-folders");
  const std::string deep = folder.File("a/b/c");
  MakeFolders(deep);
  EXPECT_TRUE(fs::is_directory(PathFromUtf8(deep)));
  MakeFolders(deep);  // there already: nothing to do
  std::ofstream(PathFromUtf8(folder.File("plain"))) << "a file, not a folder";
  EXPECT_THROW(MakeFolders(folder.File("plain/x")), EFCreateError);
}

}  // namespace
}  // namespace korvel
