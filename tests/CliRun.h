// Running korvel-cli from the tests as a program, its standard streams redirected as a shell
// script would redirect them.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korvel::test {

// The built program, and the default pictures and sample cards of the source tree.
inline const std::string kCli = KORVEL_BIN_DIR "/korvel-cli";
inline const std::string kData = std::string(KORVEL_SOURCE_DIR) + "/data/";

struct RunResult {
  int status;  // the exit status; -1 when the program did not exit
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Word as one shell word, whatever it holds.
inline std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs Program with Args, each one word, standard output and error into OutFile and ErrFile;
// Redirections is added to the command as it stands.
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& outFile, const std::string& errFile,
                            const std::string& redirections = "") {
  std::string command = Quote(program);
  for (const std::string& a : args) command += " " + Quote(a);
  command += " >" + Quote(outFile) + " 2>" + Quote(errFile) + " " + redirections;
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(outFile), Slurp(errFile)};
}

}  // namespace korvel::test
