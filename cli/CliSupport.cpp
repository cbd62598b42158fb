#include "CliSupport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "Errors.h"
#include "VxDIB.h"

namespace korvel::cli {

const std::string& OptionValue(const Args& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
  return args[++i];
}

void ReportError(const std::string& file, const std::string& message) {
  std::cerr << "korvel-cli: " << file << ": " << message << '\n';
}

void SaveAtomically(TVxDIB& dib, const std::string& path) {
  const std::filesystem::path target(path);
  std::filesystem::path temp = target;
  temp += ".tmp-" + std::to_string(::getpid());
  try {
    try {
      dib.SaveToFile(temp.string());
    } catch (const EFCreateError& e) {
      // The temporary file is ours; the user asked for the target, so the message names it.
      std::string message = e.Message();
      const std::string quotedTemp = '"' + temp.string() + '"';
      if (const auto at = message.find(quotedTemp); at != std::string::npos)
        message.replace(at, quotedTemp.size(), '"' + path + '"');
      throw EFCreateError(message);
    }
    std::filesystem::rename(temp, target);
  } catch (const std::filesystem::filesystem_error& e) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw EFCreateError("Cannot create file \"" + path + "\". " + e.code().message());
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

std::string ExecutableFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return exe.parent_path().string() + "/";
}

}  // namespace korvel::cli
