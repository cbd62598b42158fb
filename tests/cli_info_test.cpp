// korvel-cli info and convert, run as a user runs them.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/BmpBuilder.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using test::BmpSpec;
using test::BuildBmp;
using test::Bytes;

// Holds the exit status and the text of both streams from one korvel-cli run.
struct CliRun {
  int status;
  std::string out;
  std::string err;
};

// args goes into a shell command unquoted. Standard output is read through popen, and standard
// error goes to a temporary file named with this process's id. That file is read after pclose, so
// the program has finished writing it.
CliRun RunCli(const std::string& args) {
  const fs::path err =
      fs::temp_directory_path() / ("korvel_cli_info_test_" + std::to_string(::getpid()) + ".err");
  const std::string command =
      std::string(KORVEL_BIN_DIR) + "/korvel-cli " + args + " 2>" + err.string();
  CliRun run{};
  FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  // pclose gives the wait status, from which WEXITSTATUS takes the exit code.
  run.status = WEXITSTATUS(::pclose(pipe));
  std::ifstream in(err);
  run.err.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(err);
  return run;
}

class CliTest : public ::testing::Test {
protected:
  // ctest runs the cases of this file in parallel processes: each gets a folder of its own.
  fs::path dir = fs::temp_directory_path() /
                 ("korvel_cli_info_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(::getpid()));
  // SetUp creates the folder before each case, and TearDown removes it with everything the case
  // wrote.
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  // Writes the bytes as they are and returns the path for the command line.
  std::string Write(const std::string& name, const Bytes& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
};

TEST_F(CliTest, InfoPrintsHeaderPaletteAndPixels) {
  BmpSpec s;
  s.width = 3;
  // A negative height makes the picture top-down.
  s.height = -2;
  s.bitCount = 4;
  s.clrUsed = 2;
  // Palette entries are blue, green, red, reserved, so the bytes 255 128 1 print as "1 128 255".
  s.colors = {0, 0, 0, 0, 255, 128, 1, 0};
  // 4-bit rows are padded to 4 bytes: 0x10 0x10 gives 1 0 1, and 0x01 0x00 gives 0 1 0, the two
  // "pixels:" lines.
  s.pixels = {0x10, 0x10, 0, 0, 0x01, 0x00, 0, 0};
  const std::string file = Write("a.bmp", BuildBmp(s));
  const CliRun run = RunCli(file + " --palette --pixels");
  // Without a command word, the same arguments are a usage error.
  EXPECT_EQ(run.status, 2);  // the command is missing
  const CliRun info = RunCli("info " + file + " --palette --pixels");
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out,
            "size: 3x2\nbit-count: 4\ncompression: 0\npixel-format: 4bit\ncolors: 2\n"
            "top-down: yes\npalette:\n0: 0 0 0\n1: 1 128 255\npixels:\n1 0 1\n0 1 0\n");
}

TEST_F(CliTest, InfoShowsTrueColourAsHexAndInvalidFormats) {
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bitCount = 24;
  // Each 24-bit pixel is stored blue, green, red and printed as hex red-green-blue, so 30 20 10
  // gives "102030"; the 6 bytes of the row are padded to 8.
  s.pixels = {0x30, 0x20, 0x10, 0xFF, 0xFF, 0xFF, 0, 0};
  const CliRun info = RunCli("info --pixels " + Write("t.bmp", BuildBmp(s)));
  EXPECT_NE(info.out.find("pixel-format: 24bit\ncolors: 0\ntop-down: no\npixels:\n102030 FFFFFF\n"),
            std::string::npos)
      << info.out;

  s.compression = 1;  // 24 bits cannot be run-length encoded
  s.sizeImage = 8;
  const CliRun invalid = RunCli("info " + Write("i.bmp", BuildBmp(s)));
  EXPECT_NE(invalid.out.find("pixel-format: invalid\n"), std::string::npos) << invalid.out;
}

// "BX" is not the BMP signature, so loading fails with exit 1 and a message naming the file. The
// later calls lack a file, -o, a known format or a known command, and exit 2.
TEST_F(CliTest, ErrorsNameTheFileAndSetTheStatus) {
  Bytes notBmp(60, 0);
  notBmp[0] = 'B';
  notBmp[1] = 'X';
  const std::string bad = Write("bad.bmp", notBmp);
  const CliRun run = RunCli("info " + bad);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "korvel-cli: " + bad + ": TVxInternalDIB.LoadFromFile: File type is invalid\n");

  EXPECT_EQ(RunCli("info").status, 2);
  EXPECT_EQ(RunCli("convert " + bad).status, 2);
  EXPECT_EQ(RunCli("convert " + bad + " -o x.bmp --format 9bit").status, 2);
  EXPECT_EQ(RunCli("frobnicate").status, 2);
}

TEST_F(CliTest, ConvertLoadsAndSavesAndNeverLeavesAPartialFile) {
  BmpSpec s;
  s.width = 5;
  s.height = 2;
  s.clrUsed = 256;
  s.colors = test::GreyishQuads(256);
  // Each row has 5 pixels padded to 8 bytes, holding the values r*8+b from 0 to 15.
  s.pixels = test::MakeRows(2, 8, [](int r, int b) { return r * 8 + b; });
  const Bytes file = BuildBmp(s);
  const std::string in = Write("in.bmp", file);
  const std::string out = (dir / "out.bmp").string();
  const CliRun run = RunCli("convert " + in + " -o " + out);
  EXPECT_EQ(run.status, 0) << run.err;
  // Converting without options gives back the same bytes.
  EXPECT_EQ(test::ReadFile(out), file);

  // The output's directory does not exist, so the file cannot be created: the run exits 1 and
  // leaves no ".tmp" file behind.
  const std::string missing = (dir / "no" / "out.bmp").string();
  const CliRun failed = RunCli("convert " + in + " -o " + missing);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("korvel-cli: " + missing + ": Cannot create file \"" + missing + "\""),
            std::string::npos)
      << failed.err;
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
}

// A file-size limit stops the write halfway: the program says so, the output it would have
// replaced stays as it was. The limit is set in a child before korvel-cli starts, with SIGXFSZ at
// its default, so the program must keep the signal from ending it by itself.
TEST_F(CliTest, ConvertThatCannotWriteItAllKeepsTheOldOutput) {
  // 94 rows of 76 bytes make 7144 bytes of pixels, and the 256 colours take 1024 more, so a
  // 1024-byte limit cuts the write short.
  BmpSpec s;
  s.width = 74;
  s.height = 94;
  s.colors = test::GreyishQuads(256);
  s.pixels = test::MakeRows(94, 76, [](int r, int b) { return r ^ b; });
  const std::string in = Write("in.bmp", BuildBmp(s));
  // out.bmp holds "old", so the test can see that it was not replaced.
  const Bytes old = {'o', 'l', 'd'};
  const std::string out = Write("out.bmp", old);

  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  const std::string cli = std::string(KORVEL_BIN_DIR) + "/korvel-cli";
  const pid_t child = ::fork();
  if (child == 0) {
    // Sets soft and hard limits of 1024 bytes, which korvel-cli inherits through execl.
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    ::dup2(err[1], STDERR_FILENO);
    ::close(err[0]);
    ::close(err[1]);
    ::execl(cli.c_str(), cli.c_str(), "convert", in.c_str(), "-o", out.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err[1]);
  std::string message;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(err[0], buffer, sizeof buffer)) > 0) message.append(buffer, n);
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);

  // An end by signal here would mean SIGXFSZ killed the program.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(message,
            "korvel-cli: " + out + ": Cannot write file \"" + out + "\". File too large\n");
  // The old output is unchanged, and only .bmp files remain, so no temporary file was left.
  EXPECT_EQ(test::ReadFile(out), old);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().extension(), ".bmp") << entry.path();
}

}  // namespace
}  // namespace korvel
