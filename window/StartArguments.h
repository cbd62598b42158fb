// What the window program's command line asks for, the same in every view: help, the version,
// or the window with at most one card to open at start.
#pragma once

#include <string>
#include <vector>

namespace korvel {

struct TStartRequest {
  enum class TAction { Run, Help, Version, Wrong };
  TAction What = TAction::Run;
  std::string File;   // Run: the card to open at start, as given; empty for none
  std::string Error;  // Wrong: what is wrong, for "korvel: ERROR" and the usage
};

// Reads the arguments after the program's name: --help (or -h) and --version, the first of
// them deciding; else at most one FILE ("--" ends the options, so a FILE may start with "-").
// Any other option is wrong.
TStartRequest ParseStartArguments(const std::vector<std::string>& Arguments);

// The usage text, ending with a newline.
std::string StartUsage();

// The version line printed by --version: "korvel 1.0".
std::string VersionLine();

}  // namespace korvel
