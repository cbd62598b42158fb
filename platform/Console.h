// What a command-line program needs from the system at start: its arguments as UTF-8, and
// standard streams that carry UTF-8 text and picture bytes unchanged.
#pragma once

#include <string>
#include <vector>

namespace korvel {

// The program's arguments, argv[0] included, as UTF-8. On Windows they come from the wide
// command line: argv there is in the ANSI code page, which cannot spell most names.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Called once at start. On Windows: standard input and output are binary (a BMP written to a
// pipe keeps its bytes, a line ends in "\n" as on Linux), and std::cout and std::cerr, when they
// are a console, show their UTF-8 text through WriteConsoleW, so Japanese messages read right
// whatever the console's code page. Redirected, they carry the UTF-8 bytes. Elsewhere nothing
// changes.
void PrepareStandardStreams();

}  // namespace korvel
