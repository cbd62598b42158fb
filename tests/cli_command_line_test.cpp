// korvel-cli's command line beyond each command's options: --help and --version, and "-" for
// standard input and output. Run as a program, with its standard streams redirected as a shell
// script would redirect them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "KorvelConfig.h"
#include "tests/BmpBuilder.h"
#include "tests/CliRun.h"
#include "tests/ComposeFixtures.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

using test::kCli;
using test::kData;
using test::Quote;
using test::RunResult;
using test::Slurp;

// Each test gets its own folder through folder_. Run sends the program's standard output and
// standard error to the files "stdout" and "stderr" in that folder. File names paths inside it,
// both for the inputs a test writes and for the outputs korvel-cli writes.
class CliCommandLineTest : public ::testing::Test {
protected:
  CliCommandLineTest() : folder_("cli-command-line") {}

  // Runs korvel-cli with args (each quoted) and standard input from stdinFile ("" for
  // /dev/null); redirections is added to the shell command as it stands.
  RunResult Run(const std::vector<std::string>& args, const std::string& stdinFile = "",
                const std::string& redirections = "") {
    // An empty stdinFile becomes /dev/null, so a command that reads "-" meets end of file at once
    // instead of waiting on the test's own standard input; the input redirection comes before
    // redirections in the string.
    return test::RunProgram(kCli, args, File("stdout"), File("stderr"),
                            "<" + Quote(stdinFile.empty() ? "/dev/null" : stdinFile) + " " +
                                redirections);
  }

  std::string File(const std::string& name) const { return folder_.File(name); }

  test::TempFolder folder_;
};

// The full usage names every command; a command's own names that command alone.
TEST_F(CliCommandLineTest, HelpAndVersionPrintOnStandardOutputAndSucceed) {
  // Each case holds args, a prefix that standard output must start with, and words that must not
  // appear, which shows that a command's help leaves the other commands out.
  struct Case {
    std::vector<std::string> args;
    std::string begins;       // the start of standard output
    std::vector<std::string> absent;  // nowhere in standard output
  };
  // The card lets help be given after a file and options, where it must still win over running the
  // command.
  const std::string card = kData + "samples/card8.bmp";
  // The stamp case puts -o o.bmp before --help, and the check on o.bmp at the end shows nothing
  // was written; the --version case joins KORVEL_VERSION as an adjacent string literal, so the
  // macro has to expand to one.
  const Case cases[] = {
      {{"--help"}, "usage: korvel-cli info FILE", {}},
      {{"-h"}, "usage: korvel-cli info FILE", {}},
      {{"info", "--help"}, "usage: korvel-cli info FILE [--palette] [--pixels]\n", {"convert", "stamp"}},
      {{"info", card, "-h"}, "usage: korvel-cli info FILE", {"convert", "stamp"}},
      {{"convert", "-h"}, "usage: korvel-cli convert IN -o OUT", {"info", "stamp"}},
      {{"convert", card, "--format", "8bit", "--help"}, "usage: korvel-cli convert IN", {"stamp"}},
      {{"stamp", "--help"}, "usage: korvel-cli stamp CARD...", {"info", "convert"}},
      {{"stamp", card, "-o", File("o.bmp"), "--help"}, "usage: korvel-cli stamp CARD...", {"info"}},
      {{"--version"}, "korvel-cli " KORVEL_VERSION "\n", {"usage"}},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(r.err, "") << what;
    // Only a prefix is compared, so the rest of each usage text can grow; substr(0, n) on a
    // shorter output returns all of it, and the comparison then fails without throwing.
    EXPECT_EQ(r.out.substr(0, c.begins.size()), c.begins) << what << "\n" << r.out;
    for (const std::string& word : c.absent) EXPECT_EQ(r.out.find(word), std::string::npos) << what;
  }
  // The version output is exactly one line, with nothing before or after it.
  EXPECT_EQ(Run({"--version"}).out, "korvel-cli " KORVEL_VERSION "\n");
  // The full usage lists each command's usage, and how to ask for help.
  const std::string full = Run({"--help"}).out;
  for (const char* command : {"info", "convert", "stamp"}) {
    const std::string own = Run({command, "--help"}).out;
    // This takes the command's own first line, newline included, and drops the 7 characters of
    // "usage: ". For info that gives "korvel-cli info FILE [--palette] [--pixels]\n", which must
    // appear in the full usage with its newline.
    const std::string firstLine = own.substr(0, own.find('\n') + 1).substr(7);  // past "usage: "
    EXPECT_NE(full.find(firstLine), std::string::npos) << command;
  }
  EXPECT_NE(full.find("korvel-cli --help | --version\n"), std::string::npos) << full;
  // The stamp case with --help after -o must not have written its output.
  EXPECT_FALSE(fs::exists(File("o.bmp")));
}

// Usage errors exit with 2, print nothing on standard output, and put the full usage, which
// contains info's line, on standard error. The cases are no arguments, an unknown option, "help"
// as a command word, --version after a command, and stamp with --so and nothing else.
TEST_F(CliCommandLineTest, WrongCommandLinesStayUsageErrors) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"--frobnicate"}, {"help"}, {"info", "--version"}, {"stamp", "--so"}}) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: korvel-cli info FILE"), std::string::npos) << r.err;
  }
}

// The same command with files and with "-" for the input and the output gives the same bytes.
TEST_F(CliCommandLineTest, StandardInputAndOutputGiveWhatFilesGive) {
  // The PNG and the run-length BMP written here are inputs for later cases; ASSERT stops the test
  // if either one is missing.
  ASSERT_EQ(Run({"convert", kData + "samples/card8.bmp", "-o", File("card8.png")}).status, 0);
  ASSERT_EQ(Run({"convert", kData + "samples/card8.bmp", "-o", File("rle.bmp"), "--format",
                 "8bit-rle"}).status, 0);
  const std::vector<std::string> masks = {"--tag", kData + "tag00.bmp", "--font",
                                          kData + "font00.bmp", "--so", kData + "so00.bmp"};
  struct Case {
    std::string name;
    std::string input;
    std::vector<std::string> options;  // after IN and "-o OUT" (none for info)
    bool stamp = false;
  };
  // The cases with a PNG input read it as "-", which has no name or extension, so the picture's
  // kind must come from its bytes.
  const Case cases[] = {
      {"convert", kData + "samples/card24.bmp", {"--format", "8bit"}},
      {"convert", kData + "samples/card8.bmp", {"--format", "halftone"}},
      {"convert", File("card8.png"), {}},  // a PNG read from standard input, written as BMP
      {"info", kData + "samples/card4.bmp", {"--palette", "--pixels"}},
      {"info", File("card8.png"), {}},
      {"stamp", kData + "samples/card8.bmp", {"--price", "1280"}, true},
      {"stamp", File("card8.png"), {"--sold-out"}, true},
      {"stamp", File("rle.bmp"), {"--price", "5"}, true},  // encoded again, as in a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.input);
    // The two argument lists differ only in "-" for IN and, except for info, for OUT; the options
    // and masks are appended to both in the same order.
    std::vector<std::string> withFiles = {c.name, c.input}, withStreams = {c.name, "-"};
    if (c.name != "info") {
      withFiles.insert(withFiles.end(), {"-o", File("out.bmp")});
      withStreams.insert(withStreams.end(), {"-o", "-"});
    }
    for (auto* args : {&withFiles, &withStreams}) {
      args->insert(args->end(), c.options.begin(), c.options.end());
      if (c.stamp) args->insert(args->end(), masks.begin(), masks.end());
    }
    // Removing the previous case's out.bmp keeps Slurp from reading an older file if this case's
    // run writes nothing.
    fs::remove(File("out.bmp"));
    const RunResult files = Run(withFiles);
    const RunResult streams = Run(withStreams, c.input);
    ASSERT_EQ(files.status, 0) << files.err;
    ASSERT_EQ(streams.status, 0) << streams.err;
    if (c.name == "info") {
      EXPECT_EQ(streams.out, files.out);
      EXPECT_EQ(streams.err, "");
      continue;
    }
    // The bytes the file run wrote must equal the stream run's standard output byte for byte, and
    // they must start with the BMP signature "BM", also when the input was a PNG.
    const std::string written = Slurp(File("out.bmp"));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(streams.out, written);
    EXPECT_EQ(streams.out.substr(0, 2), "BM");
    // The report line keeps off the picture's bytes, and echoes the arguments as given.
    if (c.stamp) {
      // With files, stamp's report line "IN -> OUT ih:..." goes to standard output; with -o - it
      // moves to standard error as "- -> - ih:...", and what follows "ih:" must match.
      // rfind(start, 0) == 0 is a prefix test.
      const std::string start = c.input + " -> " + File("out.bmp") + " ih:";
      ASSERT_EQ(files.out.rfind(start, 0), 0u) << files.out;
      EXPECT_EQ(streams.err, "- -> - ih:" + files.out.substr(start.size()));
    } else {
      // convert writes nothing but the picture, so its standard error stays empty.
      EXPECT_EQ(streams.err, "");
    }
  }
}

// Read and write failures exit with 1 and name "standard input" or "standard output" in place of
// "-".
TEST_F(CliCommandLineTest, ErrorsNameStandardInputAndOutput) {
  // The 64 '#' bytes are no picture, and cut.png holds the eight-byte PNG signature with nothing
  // after it.
  std::ofstream(File("junk")) << std::string(64, '#');
  std::ofstream(File("cut.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string redirections;
    std::string err;
  };
  // Only a prefix is compared, because the PNG case's message goes on after the quoted name. ">&-"
  // closes the program's standard output, so the write fails with a bad file descriptor, and the
  // stamp case reads from /dev/null.
  const Case cases[] = {
      {{"info", "-"}, File("junk"), "",
       "korvel-cli: standard input: TVxInternalDIB.LoadFromFile: File type is invalid\n"},
      {{"convert", "-", "-o", File("o.bmp")}, File("cut.png"), "",
       "korvel-cli: standard input: Cannot read PNG file \"standard input\": "},
      {{"convert", kData + "samples/card8.bmp", "-o", "-"}, "", ">&-",
       "korvel-cli: standard output: Cannot write standard output. Bad file descriptor\n"},
      {{"stamp", "-", "-o", File("o.bmp")}, "", "",  // nothing comes
       "korvel-cli: standard input: Stream read error\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args, c.input, c.redirections);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << what;
    EXPECT_EQ(r.out, "") << what;
  }
  // No failing case creates o.bmp.
  EXPECT_FALSE(fs::exists(File("o.bmp")));
}

// "-" with --out-dir leaves no name for an output, and "-" given twice asks standard input for two
// pictures; each is a usage error, exit 2, with nothing written.
TEST_F(CliCommandLineTest, DashUsageErrors) {
  const std::string card = kData + "samples/card8.bmp";
  const std::vector<std::vector<std::string>> cases = {
      {"stamp", "-", "--out-dir", File("out")},         // no name to write the card under
      {"stamp", card, "-", "--out-dir", File("out")},
      {"stamp", "-", "-", "-o", "-"},                   // standard input holds one card
      {"convert", "-", "-", "-o", File("o.bmp")},
      {"info", "-", "-"},
  };
  for (const auto& args : cases) {
    // Standard input holds a valid card, so the error cannot come from empty input.
    const RunResult r = Run(args, card);
    EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
    // rfind(prefix, 0) == 0 holds only when standard error starts with "korvel-cli: ".
    EXPECT_EQ(r.err.rfind("korvel-cli: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(File("out")));
  EXPECT_FALSE(fs::exists(File("o.bmp")));
}

// A picture is neither read from nor written to a terminal: korvel-cli refuses before it reads
// anything, and writes nothing to the terminal.
TEST_F(CliCommandLineTest, TerminalsAreRefusedForPictures) {
  const std::string card = kData + "samples/card8.bmp";
  struct Case {
    std::vector<std::string> args;
    bool stdinIsTerminal;
    std::string message;
  };
  // stdinIsTerminal chooses which stream is the terminal: false puts it on standard output for the
  // two "-o -" cases, and true puts it on standard input for the three "-" inputs.
  const Case cases[] = {
      {{"convert", card, "-o", "-"}, false, "korvel-cli: standard output is a terminal"},
      {{"stamp", card, "-o", "-"}, false, "korvel-cli: standard output is a terminal"},
      {{"info", "-"}, true, "korvel-cli: standard input is a terminal"},
      {{"convert", "-", "-o", File("o.bmp")}, true, "korvel-cli: standard input is a terminal"},
      {{"stamp", "-", "-o", File("o.bmp")}, true, "korvel-cli: standard input is a terminal"},
  };
  for (const Case& c : cases) {
    const std::string what = ::testing::PrintToString(c.args);
    // openpty gives the terminal's two ends: the child gets terminal, and the test keeps master to
    // see what reached it; err is a pipe for standard error.
    int master = -1, terminal = -1, err[2];
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // The stream that is not the terminal is /dev/null.
      const int none = ::open("/dev/null", O_RDWR);
      ::dup2(c.stdinIsTerminal ? terminal : none, STDIN_FILENO);
      ::dup2(c.stdinIsTerminal ? none : terminal, STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      // execv needs argv[0], the arguments, and a null pointer at the end; the const_cast only
      // meets its char* signature.
      std::vector<char*> argv = {const_cast<char*>(kCli.c_str())};
      for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(kCli.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(err[1]);
    ::close(terminal);
    // read returns 0 only once every write end is closed; the parent has closed its own, so the
    // loop ends when the child's standard error is gone.
    std::string message;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(err[0], buffer, sizeof buffer)) > 0) message.append(buffer, n);
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Whatever reached the terminal is still waiting at its other end.
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // O_NONBLOCK makes this read return at once; with nothing written to the terminal it gives 0
    // or -1, hence EXPECT_LE(shown, 0).
    const ssize_t shown = ::read(master, buffer, sizeof buffer);
    ::close(master);

    // Exit status 2 marks the refusal as a usage error, and the expected message must start
    // standard error.
    ASSERT_TRUE(WIFEXITED(status)) << what;
    EXPECT_EQ(WEXITSTATUS(status), 2) << what;
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << what << "\n" << message;
    // The buffer is printed only for a positive count, so -1 never becomes a string length.
    EXPECT_LE(shown, 0) << what << ": " << std::string(buffer, shown > 0 ? shown : 0);
  }
  EXPECT_FALSE(fs::exists(File("o.bmp")));
}

// --max-pixels N sets the picture library's pixel limit for any command, among its options.
TEST_F(CliCommandLineTest, MaxPixelsTakesAPositiveIntegerForEveryCommand) {
  // With 6956 pixels the card passes a limit of 6956 and fails a limit of 6955.
  const std::string card = kData + "samples/card8.bmp";  // 74 x 94 = 6956 pixels
  // 9223372036854775807 is the largest signed 64-bit value, and a later case refuses one more than
  // it.
  const std::string limitText = "--max-pixels takes an integer from 1 to 9223372036854775807";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of standard error
  };
  const std::string refused = "korvel-cli: " + card +
                              ": TVxInternalDIB.LoadFromStream: Picture of 74 x 94 pixels exceeds "
                              "the limit of 6955 pixels\n";
  // Leading zeros and the option placed before FILE are accepted. When the option is given twice
  // the last value counts, so 1 then 6956 loads. Zero, signs, spaces, suffixes, exponents, empty
  // text and overflow are usage errors.
  const Case cases[] = {
      {{"info", card, "--max-pixels", "6956"}, 0, ""},
      {{"info", "--max-pixels", "06956", card}, 0, ""},
      {{"info", card, "--max-pixels", "9223372036854775807"}, 0, ""},
      {{"info", card, "--max-pixels", "6955"}, 1, refused},
      {{"info", card, "--max-pixels", "1", "--max-pixels", "6956"}, 0, ""},  // the last counts
      {{"convert", card, "-o", File("o.bmp"), "--max-pixels", "6955"}, 1, refused},
      {{"stamp", card, "-o", File("o.bmp"), "--max-pixels", "6955"}, 1, refused},
      {{"info", card, "--max-pixels", "0"}, 2, "korvel-cli: " + limitText},
      {{"info", card, "--max-pixels", "-5"}, 2, "korvel-cli: " + limitText},
      {{"info", card, "--max-pixels", "+5"}, 2, "korvel-cli: " + limitText},
      {{"info", card, "--max-pixels", " 5"}, 2, "korvel-cli: " + limitText},
      {{"info", card, "--max-pixels", "5x"}, 2, "korvel-cli: " + limitText},
      {{"info", card, "--max-pixels", "1e6"}, 2, "korvel-cli: " + limitText},
      {{"info", card, "--max-pixels", ""}, 2, "korvel-cli: " + limitText},
      {{"info", card, "--max-pixels", "9223372036854775808"}, 2, "korvel-cli: " + limitText},
      {{"convert", card, "-o", File("o.bmp"), "--max-pixels"}, 2, "korvel-cli: --max-pixels needs a value"},
  };
  for (const Case& c : cases) {
    const RunResult r = Run(c.args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << what;
    // Usage errors also print the usage; successful runs print nothing on standard error.
    if (c.status == 2) {
      EXPECT_NE(r.err.find("usage:"), std::string::npos) << what;
    }
    if (c.status == 0) {
      EXPECT_EQ(r.err, "") << what;
    }
  }
  EXPECT_FALSE(fs::exists(File("o.bmp")));
}

// A file of a few hundred bytes claiming 14681930 x 94 pixels is refused by the default limit
// before anything is decoded or written.
TEST_F(CliCommandLineTest, ConvertRefusesAHugeClaimAndWritesNothing) {
  test::BmpSpec s;
  // The claimed size is 14681930 x 94 = 1380101420 pixels, above the 268435456 in the expected
  // message.
  s.width = 14681930;
  s.height = 94;
  s.compression = BI_RLE8;
  s.clrUsed = 2;
  s.colors = test::GreyishQuads(2);
  // In RLE8 each row is one run of 255 pixels of index 1 followed by the end-of-line escape 0 0,
  // and 0 1 ends the picture. That makes 94 x 4 + 2 = 378 bytes, so the file stays small while its
  // header claims the huge size.
  for (int r = 0; r < 94; ++r) s.pixels.insert(s.pixels.end(), {255, 1, 0, 0});
  s.pixels.insert(s.pixels.end(), {0, 1});
  // sizeImage matches those 378 bytes.
  s.sizeImage = static_cast<std::uint32_t>(s.pixels.size());
  const test::Bytes bytes = test::BuildBmp(s);
  std::ofstream(File("huge.bmp"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The limit is met on load, so both output formats fail alike with exit 1 and nothing on
  // standard output.
  for (const char* format : {"8bit-rle", "8bit"}) {
    const RunResult r = Run({"convert", File("huge.bmp"), "-o", File("out.bmp"), "--format", format});
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(r.err, "korvel-cli: " + File("huge.bmp") +
                         ": TVxInternalDIB.LoadFromStream: Picture of 14681930 x 94 pixels exceeds "
                         "the limit of 268435456 pixels\n");
    EXPECT_EQ(r.out, "");
  }
  // No output and no temporary file beside it.
  for (const auto& entry : fs::directory_iterator(File("")))
    EXPECT_TRUE(entry.path().filename() == "huge.bmp" || entry.path().filename() == "stdout" ||
                entry.path().filename() == "stderr")
        << entry.path();
}

}  // namespace
}  // namespace korvel
