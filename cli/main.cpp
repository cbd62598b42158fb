// korvel-cli: the Korvel pipeline without a window, for batches and scripts.
#include <iostream>

#include "CliSupport.h"
#include "VxLibrary.h"
#include "WholeFile.h"

namespace {

constexpr const char* kUsage =
    "usage: korvel-cli info FILE [--palette] [--pixels]\n"
    "       korvel-cli convert IN -o OUT [--format F] [--reduction low|high] [--mono-color RRGGBB]\n"
    "         F: 1bit 4bit 4bit-rle 8bit 8bit-rle 24bit halftone halftone-bw\n"
    "       korvel-cli stamp CARD... (-o OUT | --out-dir DIR) [--price N | --sold-out]\n"
    "         [--colors used|palette] [--high I --low I] [--tag F] [--font F] [--so F]\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace korvel::cli;
  if (argc < 2) {
    std::cerr << kUsage;
    return kUsageError;
  }
  const std::string command = argv[1];
  const Args args(argv + 2, argv + argc);
  // A file-size limit then fails the save with a message instead of killing the program.
  korvel::IgnoreFileSizeSignal();
  korvel::InitializeVxDIB();
  struct Finalize {
    ~Finalize() { korvel::FinalizeVxDIB(); }
  } finalize;
  try {
    if (command == "info") return RunInfo(args);
    if (command == "convert") return RunConvert(args);
    if (command == "stamp") return RunStamp(args);
    if (command == "--help" || command == "-h") {
      std::cout << kUsage;
      return 0;
    }
    throw UsageError{"unknown command " + command};
  } catch (const UsageError& e) {
    std::cerr << "korvel-cli: " << e.message << '\n' << kUsage;
    return kUsageError;
  }
}
