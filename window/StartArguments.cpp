/*
 * Walks the arguments once. Help or version returns at once, an unknown option is recorded while
 * the walk goes on, and everything else is gathered as files. Afterwards, the first error or more
 * than one file makes the request Wrong.
 */
#include "window/StartArguments.h"

#include "KorvelConfig.h"

namespace korvel {

TStartRequest ParseStartArguments(const std::vector<std::string>& Arguments) {
  TStartRequest request;
  std::vector<std::string> files;
  bool options = true;
  for (const std::string& argument : Arguments) {
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      return {TStartRequest::TAction::Help, {}, {}};
    } else if (options && argument == "--version") {
      return {TStartRequest::TAction::Version, {}, {}};
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      // Only the first unknown option is reported, yet a later --help or --version still decides.
      if (request.Error.empty()) request.Error = "unknown option " + argument;
    } else {
      files.push_back(argument);
    }
  }
  if (request.Error.empty() && files.size() > 1) request.Error = "korvel opens one FILE at a time";
  if (!request.Error.empty()) {
    request.What = TStartRequest::TAction::Wrong;
    return request;
  }
  if (!files.empty()) request.File = files.front();
  return request;
}

std::string StartUsage() {
  return "usage: korvel [FILE]\n"
         "       korvel --help | --version\n"
         "Opens the Korvel window, which stamps a price tag or a sold-out tag onto a card picture;\n"
         "FILE, a BMP, PNG or GIF card, is opened at start.\n";
}

std::string VersionLine() { return "korvel " KORVEL_VERSION; }

}  // namespace korvel
