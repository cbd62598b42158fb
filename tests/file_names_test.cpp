// File names are UTF-8 strings in the whole program; on Windows they reach the system as UTF-16.
// A card in a folder of Japanese name is saved (whole, over an older file), read, and named in
// errors the same way on every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "VxDIB/VxDIB.h"
#include "formats/Picture.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"
#include "platform/SystemPaths.h"
#include "platform/WholeFile.h"
#include "tests/BmpBuilder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

test::Bytes Card(std::uint8_t shade) {
  test::BmpSpec spec;
  spec.width = 2;
  spec.height = 2;
  spec.colors = test::GreyishQuads(4);
  spec.clrUsed = 4;
  spec.pixels = test::MakeRows(2, 4, [shade](int r, int b) { return b < 2 ? (shade + r + b) % 4 : 0; });
  return test::BuildBmp(spec);
}

class FileNames : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = Utf8FromPath(fs::temp_directory_path()) + "/korvel-" + name + "-カード";
    fs::remove_all(PathFromUtf8(folder_));
    fs::create_directories(PathFromUtf8(folder_));
  }
  void TearDown() override { fs::remove_all(PathFromUtf8(folder_)); }

  // The names the folder holds, as UTF-8, as the system lists them.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder_)))
      names.push_back(Utf8FromPath(entry.path().filename()));
    return names;
  }

  std::string folder_;
};

TEST_F(FileNames, PicturesAreSavedOverOlderOnesAndReadBack) {
  const std::string file = folder_ + "/値札.bmp";
  TVxDIB dib;
  for (const std::uint8_t shade : {1, 2}) {  // the second save replaces the first file
    test::LoadBytes(dib, Card(shade));
    SavePicture(dib, file);
    EXPECT_EQ(test::SaveBytes(dib), Card(shade));
    TVxDIB back;
    LoadPicture(back, file);
    EXPECT_EQ(test::SaveBytes(back), Card(shade));
  }
  // The system knows the file by its own name, and no temporary file is left beside it.
  EXPECT_EQ(Listing(), std::vector<std::string>{"値札.bmp"});
}

TEST_F(FileNames, SettingsFilesKeepTheirValues) {
  const std::string file = folder_ + "/設定.ini";
  TIniFile(file).WriteString("画像", "タグ", folder_ + "/タグ.bmp");
  EXPECT_EQ(TIniFile(file).ReadString("画像", "タグ", ""), folder_ + "/タグ.bmp");
  EXPECT_EQ(Listing(), std::vector<std::string>{"設定.ini"});
}

TEST_F(FileNames, ErrorsNameTheFileAsGiven) {
  const std::string missing = folder_ + "/無い/値札.bmp";
  const struct {
    const char* what;
    std::function<void()> action;
    std::string message;
  } cases[] = {
      {"open", [&] { TFileStream(missing, TFileMode::fmOpenRead); },
       "Cannot open file \"" + missing + "\". No such file or directory"},
      {"write whole",
       [&] { WriteFileWhole(missing, [](TStream& s) { s.WriteBuffer("x", 1); }); },
       "Cannot create file \"" + missing + "\". No such file or directory"},
  };
  for (const auto& c : cases) {
    try {
      c.action();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
  EXPECT_TRUE(Listing().empty());
}

}  // namespace
}  // namespace korvel
