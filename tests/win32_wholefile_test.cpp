// Writing a file whole on Windows: the replaced file keeps what the user set on it, a read-only
// file is refused untouched, and a symbolic link stays a link while the file it names is replaced.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Errors.h"
#include "platform/SystemPaths.h"
#include "platform/WholeFile.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// A folder of its own below the temporary folder, removed with the object.
class Folder {
public:
  explicit Folder(const std::string& name)
      : path_(fs::temp_directory_path() / ("korvel-" + name + "-" + std::to_string(::GetCurrentProcessId()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return Utf8FromPath(path_ / PathFromUtf8(name)); }
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

void WriteText(const std::string& file, const std::string& text) {
  WriteFileWhole(file, [&](TStream& out) { out.WriteBuffer(text.data(), text.size()); });
}

std::string Content(const std::string& file) {
  std::ifstream in(PathFromUtf8(file), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

DWORD Attributes(const std::string& file) { return ::GetFileAttributesW(WideFromUtf8(file).c_str()); }

std::size_t FilesIn(const Folder& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()));
}

TEST(Win32WholeFile, AReplacedFileKeepsItsAttributes) {
  const Folder folder("win32-wholefile");
  const std::string file = folder.File("値札.ini");
  WriteText(file, "old");  // made new
  EXPECT_EQ(Content(file), "old");
  ASSERT_TRUE(::SetFileAttributesW(WideFromUtf8(file).c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  WriteText(file, "new content");
  EXPECT_EQ(Content(file), "new content");
  EXPECT_TRUE(Attributes(file) & FILE_ATTRIBUTE_HIDDEN) << Attributes(file);
  EXPECT_EQ(FilesIn(folder), 1u);  // no temporary file left
}

TEST(Win32WholeFile, AReadOnlyFileIsRefusedAndKept) {
  const Folder folder("win32-readonly");
  const std::string file = folder.File("card.bmp");
  WriteText(file, "old");
  ASSERT_TRUE(::SetFileAttributesW(WideFromUtf8(file).c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    WriteText(file, "new");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + file + "\". " + std::strerror(EACCES));
  }
  EXPECT_EQ(Content(file), "old");
  EXPECT_TRUE(Attributes(file) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(FilesIn(folder), 1u);
  ::SetFileAttributesW(WideFromUtf8(file).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32WholeFile, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
  const Folder folder("win32-link");
  fs::create_directory(folder.Path() / "real");
  const std::string real = folder.File("real/card.bmp");
  WriteText(real, "old");
  const std::string link = folder.File("card.bmp");
  // Making links takes a privilege, or developer mode, on Windows itself.
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // Wine says it made one and makes nothing.
  if (!::CreateSymbolicLinkW(WideFromUtf8(link).c_str(), L"real\\card.bmp", kUnprivileged) ||
      Attributes(link) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no symbolic links here";

  WriteText(link, "new");
  EXPECT_TRUE(Attributes(link) & FILE_ATTRIBUTE_REPARSE_POINT) << "the link was replaced";
  EXPECT_EQ(Content(real), "new");
  EXPECT_EQ(FilesIn(folder), 2u);  // real/ and the link, no temporary file

  // A link to nothing is refused rather than turned into a file.
  const std::string dangling = folder.File("dangling.bmp");
  ASSERT_TRUE(::CreateSymbolicLinkW(WideFromUtf8(dangling).c_str(), L"real\\missing.bmp", kUnprivileged));
  EXPECT_THROW(WriteText(dangling, "new"), EFCreateError);
  EXPECT_TRUE(Attributes(dangling) & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_FALSE(PathExists(folder.File("real/missing.bmp")));
}

}  // namespace
}  // namespace korvel
