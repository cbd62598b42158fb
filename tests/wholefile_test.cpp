// Writing files whole or not at all: the platform facility and the writers built on it (picture
// saves, the settings file). Short writes are real ones: a child process writes under a small
// file-size limit and reports what it caught.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>

#include "VxDIB/VxDIB.h"
#include "platform/IniFile.h"
#include "tests/ChildProcess.h"
#include "platform/WholeFile.h"
#include "tests/BmpBuilder.h"

// The allocation this many allocations from now fails with std::bad_alloc; 0 fails none. For
// the tests of running out of memory; every allocation of the program counts.
std::atomic<long> gAllocationsBeforeFailure{0};

#if defined(__GNUC__) && !defined(__clang__)
// GCC takes the replaced pair below for a mismatch wherever it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (gAllocationsBeforeFailure > 0 && --gAllocationsBeforeFailure == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The class and message of the exception body throws, "" when it returns.
std::string Caught(const std::function<void()>& body) {
  try {
    body();
  } catch (const EIniFileException& e) {
    return "EIniFileException: " + e.Message();
  } catch (const EWriteError& e) {
    return "EWriteError: " + e.Message();
  } catch (const EFCreateError& e) {
    return "EFCreateError: " + e.Message();
  } catch (const EInvalidGraphic& e) {
    return "EInvalidGraphic: " + e.Message();
  } catch (const Exception& e) {
    return "Exception: " + e.Message();
  } catch (...) {
    return "something else";
  }
  return "";
}

// Runs body in a child process whose files cannot grow beyond limitBytes, and returns what
// Caught reported there. The child ignores SIGXFSZ as the programs do, so the write fails with
// EFBIG; a child that dies instead reports that.
std::string CaughtUnderSizeLimit(rlim_t limitBytes, const std::function<void()>& body) {
  return test::ReportFromChild([&] {
    const rlimit limit{limitBytes, limitBytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    IgnoreFileSizeSignal();
    return Caught(body);
  });
}

class WholeFileTest : public ::testing::Test {
protected:
  // ctest runs each case in a process of its own, possibly at the same time as the others.
  fs::path dir = fs::temp_directory_path() /
                 ("korvel_wholefile_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(::getpid()));
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
  }

  std::string File(const std::string& name) const { return (dir / name).string(); }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteText(const std::string& path, const std::string& text) {
    WriteFileWhole(path, [&text](TStream& out) { out.WriteBuffer(text.data(), text.size()); });
  }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  // Names of temporary files anywhere under the test folder.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.path().extension() == ".tmp") found.push_back(entry.path().string());
    return found;
  }
};

TEST_F(WholeFileTest, ReplacesTheContentAndKeepsThePermissionBits) {
  const ::mode_t oldMask = ::umask(022);
  // 0640 is narrower than the umask gives a new file, 0666 wider: both are the target's own.
  for (const unsigned mode : {0640u, 0666u}) {
    const std::string path = File("keep.bmp");
    Put(path, "an older and longer content");
    ::chmod(path.c_str(), mode);
    WriteText(path, "new");
    EXPECT_EQ(Text(path), "new");
    EXPECT_EQ(Mode(path), mode) << std::oct << mode;
  }
  ::umask(oldMask);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(WholeFileTest, ANewFileGetsTheModeTheUmaskLeaves) {
  const ::mode_t oldMask = ::umask(002);
  WriteText(File("new.ini"), "[Window]\n");
  ::umask(oldMask);
  EXPECT_EQ(Text(File("new.ini")), "[Window]\n");
  EXPECT_EQ(Mode(File("new.ini")), 0664u);
}

TEST_F(WholeFileTest, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
  fs::create_directories(dir / "real");
  Put(File("real/card.bmp"), "old");
  ::chmod(File("real/card.bmp").c_str(), 0600);
  fs::create_symlink("real/card.bmp", dir / "card.bmp");  // relative to the link's folder
  fs::create_symlink(dir / "card.bmp", dir / "second.bmp");  // a link to the link

  WriteText(File("second.bmp"), "new");
  EXPECT_TRUE(fs::is_symlink(dir / "second.bmp"));
  EXPECT_TRUE(fs::is_symlink(dir / "card.bmp"));
  EXPECT_EQ(fs::read_symlink(dir / "card.bmp"), "real/card.bmp");
  EXPECT_EQ(Text(File("real/card.bmp")), "new");
  EXPECT_EQ(Mode(File("real/card.bmp")), 0600u);

  // A dangling link is followed to where the file is made, as opening it would.
  fs::create_symlink("real/made.bmp", dir / "dangling.bmp");
  WriteText(File("dangling.bmp"), "made");
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.bmp"));
  EXPECT_EQ(Text(File("real/made.bmp")), "made");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(WholeFileTest, ANameAtTheLengthLimitStillGetsATemporaryFile) {
  const std::string path = File(std::string(255, 'n'));
  WriteText(path, "long");
  EXPECT_EQ(Text(path), "long");
  WriteText(path, "longer");
  EXPECT_EQ(Text(path), "longer");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(WholeFileTest, APipeIsWrittenAsItStandsNotReplaced) {
  const std::string path = File("pipe");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Held open for reading and writing, the pipe has a reader, so the write does not block.
  const int reader = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  WriteText(path, "through");
  char buffer[16] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 7);
  EXPECT_EQ(std::string(buffer), "through");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(path));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// Every writer, stopped by the file-size limit halfway through, leaves the old file as it was
// and says which file failed and why.
TEST_F(WholeFileTest, AShortWriteLeavesTheOldFileAndNamesIt) {
  const std::string path = File("target");
  const std::string old = "[Window]\nTop=1\n; kept exactly as it is\n";
  const std::string tooLarge = "Cannot write file \"" + path + "\". File too large";
  const std::string big(4096, 'x');
  Bytes card;
  {
    test::BmpSpec s;
    s.width = 74;
    s.height = 94;
    s.colors = test::GreyishQuads(256);
    s.pixels = test::MakeRows(94, 76, [](int r, int b) { return r + b; });
    card = test::BuildBmp(s);
  }
  const struct {
    const char* writer;
    std::function<void()> write;
    std::string expected;
  } cases[] = {
      {"WriteFileWhole", [&] { WriteText(path, big); }, "EWriteError: " + tooLarge},
      // A writer that ignores the count Write returns still gets the failure reported.
      {"a careless writer",
       [&] { WriteFileWhole(path, [&](TStream& out) { out.Write(big.data(), big.size()); }); },
       "EWriteError: " + tooLarge},
      {"TVxDIB::SaveToFile",
       [&] {
         TVxDIB dib;
         test::LoadBytes(dib, card);
         dib.SaveToFile(path);
       },
       "EWriteError: " + tooLarge},
      {"TWholeFileBatch::Write",
       [&] {
         TWholeFileBatch batch;
         batch.Write(path, [&](TStream& out) { out.WriteBuffer(big.data(), big.size()); });
       },
       "EWriteError: " + tooLarge},
      {"TIniFile::WriteString", [&] { TIniFile(path).WriteString("Window", "Top", big); },
       "EIniFileException: Unable to write to " + path},
  };
  for (const auto& c : cases) {
    Put(path, old);
    EXPECT_EQ(CaughtUnderSizeLimit(1024, c.write), c.expected) << c.writer;
    EXPECT_EQ(Text(path), old) << c.writer;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << c.writer;
  }
}

// A large file goes to the disk part by part as it is written (every 4 MB): written in uneven
// pieces across those boundaries it arrives byte for byte, and a write that fails after the
// first parts went out still leaves the old file.
TEST_F(WholeFileTest, ALargeFileWrittenInPiecesArrivesWholeOrNotAtAll) {
  const std::string path = File("large.bmp");
  std::string content((9 << 20) + 12345, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 >> 7);
  const auto write = [&] {
    WriteFileWhole(path, [&](TStream& out) {
      for (std::size_t at = 0; at < content.size(); at += (1 << 20) + 7)
        out.WriteBuffer(content.data() + at, std::min<std::size_t>((1 << 20) + 7, content.size() - at));
    });
  };
  write();
  EXPECT_TRUE(Text(path) == content);
  const std::string old = "the old content";
  Put(path, old);
  EXPECT_EQ(CaughtUnderSizeLimit(6 << 20, write),
            "EWriteError: Cannot write file \"" + path + "\". File too large");
  EXPECT_EQ(Text(path), old);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A batch touches no target before Commit; Commit puts every file in place, in order, and a file
// that cannot be put in place keeps its old target and gets its error, without stopping the rest.
TEST_F(WholeFileTest, ABatchPutsItsFilesInPlaceTogether) {
  fs::create_directories(dir / "sub");
  fs::create_directories(dir / "a folder");
  Put(File("one"), "old one");
  auto text = [](const std::string& t) {
    return [t](TStream& out) { out.WriteBuffer(t.data(), t.size()); };
  };
  {
    TWholeFileBatch batch;
    batch.Write(File("one"), text("new one"));
    batch.Write(File("sub/two"), text("new two"));
    batch.Write(File("a folder"), text("never"));  // a folder is not replaced by a file
    batch.Write(File("three"), text("new three"));
    EXPECT_EQ(batch.Pending(), 4u);
    EXPECT_EQ(Text(File("one")), "old one");
    EXPECT_FALSE(fs::exists(File("sub/two")));

    const std::vector<std::exception_ptr> errors = batch.Commit();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_FALSE(errors[0] || errors[1] || errors[3]);
    EXPECT_EQ(Caught([&] { std::rethrow_exception(errors[2]); }),
              "EFCreateError: Cannot create file \"" + File("a folder") + "\". Is a directory");
    EXPECT_EQ(batch.Pending(), 0u);
    EXPECT_EQ(Text(File("one")), "new one");
    EXPECT_EQ(Text(File("sub/two")), "new two");
    EXPECT_EQ(Text(File("three")), "new three");
    EXPECT_TRUE(fs::is_directory(File("a folder")));

    // Written and never committed: the batch takes it back when it goes.
    batch.Write(File("one"), text("not kept"));
  }
  EXPECT_EQ(Text(File("one")), "new one");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// Memory running out anywhere in a batch, its writes or its Commit, leaves no temporary file
// behind and no target cut off: each holds its old content or its new one.
TEST_F(WholeFileTest, ABatchThatRunsOutOfMemoryLeavesNoTemporary) {
  fs::create_directories(dir / "sub");
  const std::string one = File("one"), two = File("sub/two"), three = File("three");
  auto text = [](const std::string& t) {
    return [t](TStream& out) { out.WriteBuffer(t.data(), t.size()); };
  };
  long n = 1;
  for (;; ++n) {
    Put(one, "old one");
    Put(two, "old two");
    bool failed = false;
    {
      TWholeFileBatch batch;
      gAllocationsBeforeFailure = n;
      try {
        batch.Write(one, text("new one"));
        batch.Write(two, text("new two"));
        batch.Write(three, text("new three"));
        batch.Commit();
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      gAllocationsBeforeFailure = 0;
    }
    EXPECT_TRUE(Text(one) == "old one" || Text(one) == "new one") << n;
    EXPECT_TRUE(Text(two) == "old two" || Text(two) == "new two") << n;
    EXPECT_TRUE(!fs::exists(three) || Text(three) == "new three") << n;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << n;
    if (!failed) break;
    fs::remove(three);
  }
  EXPECT_EQ(Text(three), "new three");
  EXPECT_GT(n, 5) << "the batch allocates almost nothing?";
}

TEST_F(WholeFileTest, FailuresBeforeAnyWriteNameTheFileAsGiven) {
  fs::create_directories(dir / "folder");
  fs::create_symlink("missing/x.bmp", dir / "into-missing.bmp");
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  const auto create = [](const std::string& path, const char* reason) {
    return "EFCreateError: Cannot create file \"" + path + "\". " + reason;
  };
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {File("missing/out.bmp"), create(File("missing/out.bmp"), "No such file or directory")},
      {File("into-missing.bmp"), create(File("into-missing.bmp"), "No such file or directory")},
      {File("loop-a"), create(File("loop-a"), "Too many levels of symbolic links")},
      {File("folder"), create(File("folder"), "Is a directory")},  // the rename refuses
      {"", create("", "No such file or directory")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Caught([&] { WriteText(c.path, "x"); }), c.expected);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << c.path;
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));

  if (::geteuid() != 0) {  // root creates files in any folder
    Put(File("kept"), "old");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Caught([&] { WriteText(File("kept"), "new"); }),
              create(File("kept"), "Permission denied"));
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(Text(File("kept")), "old");
  }
}

TEST_F(WholeFileTest, AWritersOwnErrorPassesThroughAndLeavesTheOldFile) {
  Put(File("card.bmp"), "old");
  EXPECT_EQ(Caught([&] {
              WriteFileWhole(File("card.bmp"), [](TStream& out) {
                out.WriteBuffer("half", 4);
                throw EInvalidGraphic("Unknown picture format");
              });
            }),
            "EInvalidGraphic: Unknown picture format");
  EXPECT_EQ(Text(File("card.bmp")), "old");
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace korvel
