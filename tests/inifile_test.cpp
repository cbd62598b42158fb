// TIniFile: profile-file reading and writing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "platform/IniFile.h"
#ifndef _WIN32
#include "tests/ChildProcess.h"
#endif

namespace korvel {
namespace {

class IniFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("korvel-ini-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "korvel.ini").string();
  }
  void TearDown() override {
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_);
  }
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(IniFileTest, ReadsWithoutRegardToCaseAndTrimsValues) {
  Write("; settings\n[window]\n  TOP =  42  \nLeft=7\n[ImageFile]\r\ntagimage = /x/tag 1.bmp \r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("Window", "Top", 115), 42);
  EXPECT_EQ(ini.ReadInteger("WINDOW", "left", 216), 7);
  EXPECT_EQ(ini.ReadString("ImageFile", "TagImage", "d"), "/x/tag 1.bmp");
  EXPECT_EQ(ini.ReadString("ImageFile", "FontImage", "default"), "default");
  EXPECT_EQ(ini.ReadString("Nowhere", "TagImage", "default"), "default");
  // A key of another section is not found in this one.
  EXPECT_EQ(ini.ReadInteger("ImageFile", "Top", -1), -1);
}

TEST_F(IniFileTest, MissingFileGivesDefaults) {
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("Window", "Top", 115), 115);
  EXPECT_EQ(ini.ReadString("ImageFile", "SOImage", "/bin/so00.bmp"), "/bin/so00.bmp");
}

TEST_F(IniFileTest, IntegersAreDecimalOrHexElseTheDefault) {
  const struct {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"123", 123},         {"-45", -45},          {"+9", 9},
      {"0x1F", 31},         {"0XfF", 255},         {"0xFFFFFFFF", -1},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", 99},   {"0x100000000", 99},   {"0x", 99},
      {"abc", 99},          {"12abc", 99},         {"", 99},
      {"-", 99},            {"1 2", 99},           {"$10", 99},
  };
  for (const auto& c : cases) {
    Write(std::string("[W]\nk=") + c.text + "\n");
    EXPECT_EQ(TIniFile(path_).ReadInteger("W", "k", 99), c.expected) << c.text;
  }
}

TEST_F(IniFileTest, OnePairOfQuotesAroundTheValueIsNotPartOfIt) {
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {"k=\"/path/tag00.bmp\"", "/path/tag00.bmp"},
      {"k =  \" keeps its blanks \"  ", " keeps its blanks "},
      {"k=\"\"", ""},
      {"k=\"\"\"\"", "\"\""},          // only the outer pair goes
      {"k=\"a\"b\"", "a\"b"},
      {"k=\"", "\""},                // a lone quote stays
      {"k=\"open", "\"open"},
      {"k=close\"", "close\""},
      {"k=a \"quoted\" word", "a \"quoted\" word"},
  };
  for (const auto& c : cases) {
    Write(std::string("[S]\n") + c.line + "\n");
    EXPECT_EQ(TIniFile(path_).ReadString("S", "k", "default"), c.expected) << c.line;
  }
  Write("[W]\nTop=\"42\"\n");
  EXPECT_EQ(TIniFile(path_).ReadInteger("W", "Top", 0), 42);
}

TEST_F(IniFileTest, StringsAreCutAt2047Characters) {
  Write("[S]\nk=" + std::string(3000, 'a') + "\n");
  EXPECT_EQ(TIniFile(path_).ReadString("S", "k", ""), std::string(2047, 'a'));
  // The quotes go first: they never take the place of a character of the value.
  Write("[S]\nk=\"" + std::string(3000, 'a') + "\"\n");
  EXPECT_EQ(TIniFile(path_).ReadString("S", "k", ""), std::string(2047, 'a'));
}

TEST_F(IniFileTest, WriteCreatesTheFile) {
  TIniFile ini(path_);
  ini.WriteInteger("Window", "Top", 115);
  ini.WriteInteger("Window", "Left", 216);
  ini.WriteString("ImageFile", "TagImage", "/bin/tag00.bmp");
  EXPECT_EQ(Read(), "[Window]\nTop=115\nLeft=216\n[ImageFile]\nTagImage=/bin/tag00.bmp\n");
}

TEST_F(IniFileTest, WriteUpdatesInPlaceAndKeepsEveryOtherLine) {
  Write("; my settings\r\n[Window]\r\n  top = 1\r\nOther=x\r\n\r\n[ImageFile]\r\n; paths\r\n"
        "TagImage=a\r\n\r\n[Extra]\r\nz=1");
  TIniFile ini(path_);
  ini.WriteInteger("WINDOW", "Top", 300);
  ini.WriteInteger("Window", "Left", -5);
  ini.WriteString("imagefile", "FontImage", "b");
  ini.WriteString("New", "k", "v");
  EXPECT_EQ(Read(),
            "; my settings\r\n[Window]\r\n  top=300\r\nOther=x\r\nLeft=-5\r\n\r\n[ImageFile]\r\n"
            "; paths\r\nTagImage=a\r\nFontImage=b\r\n\r\n[Extra]\r\nz=1\r\n[New]\r\nk=v\r\n");
  EXPECT_EQ(ini.ReadInteger("Window", "Top", 0), 300);
  EXPECT_EQ(ini.ReadInteger("Window", "Left", 0), -5);
}

TEST_F(IniFileTest, UnreadableFileReadsAsEmpty) {
  // A folder where the file should be opens but cannot be read: every key takes its default.
  const TIniFile folder(dir_.string());
  EXPECT_EQ(folder.ReadInteger("Window", "Top", 115), 115);
  EXPECT_EQ(folder.ReadString("ImageFile", "TagImage", "tag00.bmp"), "tag00.bmp");
}

TEST_F(IniFileTest, ManyValuesInOneWrite) {
  Write("; mine\r\n[Window]\r\nTop=1\r\n");
  TIniFile ini(path_);
  ini.WriteValues({{"Window", "Top", "5"}, {"Window", "Left", "6"}, {"ImageFile", "TagImage", "t.bmp"}});
  EXPECT_EQ(Read(), "; mine\r\n[Window]\r\nTop=5\r\nLeft=6\r\n[ImageFile]\r\nTagImage=t.bmp\r\n");
  // One bad value refuses them all.
  EXPECT_THROW(ini.WriteValues({{"Window", "Top", "7"}, {"Window", "Left", "\n"}}), EIniFileException);
  EXPECT_EQ(ini.ReadInteger("Window", "Top", 0), 5);
}

// Written elsewhere than read: a missing file starts as a copy of the one read, keeping its
// lines; a file that is there keeps its own; one to start from that cannot be read fails it.
TEST_F(IniFileTest, AMissingFileStartsFromAnother) {
  Write("; mine\n[Window]\nTop=1\n");
  const std::string elsewhere = (dir_ / "user.ini").string();
  TIniFile ini(elsewhere);
  ini.WriteValues({{"Window", "Top", "5"}}, path_);
  EXPECT_EQ(TIniFile(elsewhere).ReadInteger("Window", "Top", 0), 5);
  ini.WriteValues({{"Window", "Left", "6"}}, path_);  // there now: path_ is not read again
  std::ifstream in(elsewhere, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "; mine\n[Window]\nTop=5\nLeft=6\n");
  EXPECT_EQ(Read(), "; mine\n[Window]\nTop=1\n");

  const std::string fresh = (dir_ / "fresh.ini").string();
  EXPECT_THROW(TIniFile(fresh).WriteValues({{"Window", "Top", "5"}}, dir_.string()), EIniFileException);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

#ifndef _WIN32
// A settings file the program may not read holds the user's settings all the same: it reads as
// empty, says why, and is never replaced by a write, which would keep only the written keys.
TEST_F(IniFileTest, FileThatCannotBeReadIsNeverWrittenOver) {
  const std::string before = "[Window]\nTop=7\n[ImageFile]\nTagImage=/mine/tag.bmp\n";
  Write(before);
  std::filesystem::permissions(path_, std::filesystem::perms::none);
  std::filesystem::permissions(dir_, std::filesystem::perms::all);  // the folder stays writable
  const std::string seen = test::ReportFromChild([this] {
    if (!test::DropRootRights()) return std::string("no rights to drop");
    TIniFile ini(path_);
    std::string report = std::to_string(ini.ReadError() == EACCES) + " " +
                         std::to_string(ini.ReadInteger("Window", "Top", 115));
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { ini.WriteString("Window", "Top", "1"); },
             [&] { ini.WriteValues({{"Window", "Left", "2"}}); }}) {
      try {
        write();
        report += " written";
      } catch (const EIniFileException& e) {
        report += " | " + e.Message();
      }
    }
    return report;
  });
  EXPECT_EQ(seen, "1 115 | Unable to write to " + path_ + " | Unable to write to " + path_);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read);
  EXPECT_EQ(Read(), before);
  EXPECT_EQ(TIniFile(path_).ReadError(), 0);
  EXPECT_EQ(TIniFile(path_ + ".missing").ReadError(), 0);
}
#endif

TEST_F(IniFileTest, FailedWriteRaisesAndLeavesTheFile) {
  Write("[Window]\nTop=1\n");
  TIniFile ini(path_);
  // A value with a line break would become a line of its own.
  EXPECT_THROW(ini.WriteString("Window", "Top", "1\n[Evil]"), EIniFileException);
  EXPECT_EQ(Read(), "[Window]\nTop=1\n");

  TIniFile missingFolder((dir_ / "no" / "such" / "korvel.ini").string());
  try {
    missingFolder.WriteInteger("Window", "Top", 1);
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + missingFolder.FileName());
  }

#ifndef _WIN32  // Windows keeps no write permission on a folder
  if (::geteuid() != 0) {  // root writes anywhere
    std::filesystem::remove(path_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_exec);
    EXPECT_THROW(ini.WriteInteger("Window", "Top", 2), EIniFileException);
  }
#endif
}

}  // namespace
}  // namespace korvel
