#include "CliSupport.h"

#include <cstdio>
#include <filesystem>
#include <iostream>


namespace korvel::cli {

const std::string& OptionValue(const Args& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
  return args[++i];
}

void ReportError(const std::string& file, const std::string& message) {
  std::cerr << "korvel-cli: " << file << ": " << message << '\n';
}

std::string ExecutableFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return exe.parent_path().string() + "/";
}

}  // namespace korvel::cli
