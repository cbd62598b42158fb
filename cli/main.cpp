// korvel-cli: the Korvel pipeline without a window, for batches and scripts.
#include <iostream>
#include <string_view>

#include "KorvelConfig.h"
#include "VxDIB/VxLibrary.h"
#include "cli/CliSupport.h"
#include "platform/Console.h"
#include "platform/WholeFile.h"

namespace {

// Each command's usage: its first line, then continuation lines indented by two blanks; and
// what "-" means for it.
struct CommandHelp {
  std::string_view name;
  std::string_view usage;
  std::string_view streams;
};
constexpr CommandHelp kCommands[] = {
    {"info", "korvel-cli info FILE [--palette] [--pixels]\n  [--max-pixels N]\n",
     "A FILE given as - is read from standard input.\n"},
    {"convert",
     "korvel-cli convert IN -o OUT [--format F] [--reduction low|high] [--mono-color RRGGBB]\n"
     "  F: 1bit 4bit 4bit-rle 8bit 8bit-rle 24bit halftone halftone-bw\n"
     "  [--max-pixels N]\n",
     "An IN given as - is read from standard input; an OUT given as - is written to standard\n"
     "output, as BMP.\n"},
    {"stamp",
     "korvel-cli stamp CARD... (-o OUT | --out-dir DIR) [--price N | --sold-out]\n"
     "  [--colors used|palette] [--high I --low I] [--tag F] [--font F] [--so F]\n"
     "  [--max-pixels N]\n"
     "korvel-cli stamp --prices LIST (-o OUT | --out-dir DIR) [the options above]\n",
     "A CARD given as - is read from standard input (with -o only); an OUT given as - is written\n"
     "to standard output, as BMP, and the line \"CARD -> OUT ih:H il:L\" goes to standard error.\n"
     "--prices stamps the cards LIST names, one a line: CARD,PRICE or CARD<TAB>PRICE, in UTF-8 or\n"
     "Shift_JIS. PRICE is 0 to 99999 (\"1,280\", \"¥1,280\" and \"1280円\" too) or 完売 or sold-out;\n"
     "a relative CARD is taken from LIST's folder; a first line without a price is a header, and\n"
     "lines starting with # are skipped. Each card goes into DIR named as the window saves it\n"
     "(card8-1280.bmp, card8-完売.bmp); -o takes a list of one card. A LIST given as - is read\n"
     "from standard input. A line that fails is reported as \"LIST:LINE: MESSAGE\".\n"},
};
constexpr std::string_view kProgramUsage =
    "korvel-cli --help | --version\n"
    "korvel-cli COMMAND --help\n";
constexpr std::string_view kStandardStreamsNote =
    "A FILE, IN or CARD given as - is read from standard input; an OUT given as - is written\n"
    "to standard output, as BMP.\n";

// "usage: " before the first line, the same width of blanks before the others.
void AppendUsage(std::string& text, std::string_view part) {
  while (!part.empty()) {
    const std::size_t end = part.find('\n') + 1;
    text += text.empty() ? "usage: " : "       ";
    text += part.substr(0, end);
    part.remove_prefix(end);
  }
}

std::string FullUsage() {
  std::string text;
  for (const CommandHelp& command : kCommands) AppendUsage(text, command.usage);
  AppendUsage(text, kProgramUsage);
  return text + std::string(kStandardStreamsNote);
}

// The usage of a command main dispatched to, so one of kCommands.
std::string CommandUsage(const std::string& name) {
  std::string text;
  for (const CommandHelp& command : kCommands)
    if (command.name == name) {
      AppendUsage(text, command.usage);
      text += command.streams;
    }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvel::cli;
  // UTF-8 arguments and standard streams on every system (on Windows from the wide command line,
  // and Japanese text shown right on a console).
  korvel::PrepareStandardStreams();
  const std::vector<std::string> arguments = korvel::ProgramArguments(argc, argv);
  if (arguments.size() < 2) {
    std::cerr << FullUsage();
    return kUsageError;
  }
  const std::string command = arguments[1];
  const Args args(arguments.begin() + 2, arguments.end());
  if (command == "--help" || command == "-h") {
    std::cout << FullUsage();
    return 0;
  }
  if (command == "--version") {
    std::cout << "korvel-cli " KORVEL_VERSION "\n";
    return 0;
  }
  // A file-size limit then fails the save with a message instead of killing the program.
  korvel::IgnoreFileSizeSignal();
  korvel::InitializeVxDIB();
  struct Finalize {
    ~Finalize() { korvel::FinalizeVxDIB(); }
  } finalize;
  try {
    const Args options = TakePixelLimit(args);
    if (command == "info") return RunInfo(options);
    if (command == "convert") return RunConvert(options);
    if (command == "stamp") return RunStamp(options);
    throw UsageError{"unknown command " + command};
  } catch (const HelpRequest&) {
    std::cout << CommandUsage(command);
    return 0;
  } catch (const UsageError& e) {
    std::cerr << "korvel-cli: " << e.message << '\n' << FullUsage();
    return kUsageError;
  }
}
