// What every korvel-cli command shares: error reports, usage errors and the program's folder.
#pragma once

#include <string>
#include <vector>

namespace korvel::cli {

using Args = std::vector<std::string>;

// Exit statuses: an input failed (the batch went on), or the command line was wrong.
inline constexpr int kInputFailed = 1;
inline constexpr int kUsageError = 2;

// Thrown for a wrong command line; main prints it with the usage and exits 2.
struct UsageError {
  std::string message;
};

// The value that follows the option args[i]; moves i onto it. A missing value is a usage error.
const std::string& OptionValue(const Args& args, std::size_t& i);

// "korvel-cli: FILE: MESSAGE" on standard error.
void ReportError(const std::string& file, const std::string& message);

// The folder of the running executable, ending with '/'.
std::string ExecutableFolder();

int RunInfo(const Args& args);
int RunConvert(const Args& args);
int RunStamp(const Args& args);

}  // namespace korvel::cli
