#include "cli/CliSupport.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>

#include "VxDIB/VxLibrary.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace korvel::cli {

namespace {

// Standard input is read whole before a reader sees it. No picture the readers take is larger:
// a BMP's pixel data stays under 2 GiB, and PNG and GIF files are refused well below that.
constexpr std::size_t kMaxInputBytes = std::size_t{1} << 31;

}  // namespace

std::vector<std::uint8_t> ReadStandardInput() {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got == 0) return bytes;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw EReadError(std::string("Cannot read standard input. ") + std::strerror(errno));
    }
    if (bytes.size() + static_cast<std::size_t>(got) > kMaxInputBytes)
      throw EReadError("Cannot read standard input. It holds more than " +
                       std::to_string(kMaxInputBytes) + " bytes");
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

std::vector<std::uint8_t> ReadInputBytes(const std::string& file) {
  if (IsStandardStream(file)) return ReadStandardInput();
  // Read to the end rather than to the size the file gives: a pipe's or a device's is 0.
  TFileStream stream(file, TFileMode::fmOpenRead);
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  while (const std::size_t got = stream.Read(chunk, sizeof chunk)) {
    if (bytes.size() + got > kMaxInputBytes)
      throw EReadError("Cannot read file \"" + file + "\". It holds more than " +
                       std::to_string(kMaxInputBytes) + " bytes");
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

void CheckHelp(const std::string& arg) {
  if (arg == "--help" || arg == "-h") throw HelpRequest{};
}

const std::string& OptionValue(const Args& args, std::size_t& i) {
  if (i + 1 >= args.size()) throw UsageError{args[i] + " needs a value"};
  return args[++i];
}

std::optional<std::int64_t> ParsePixelLimit(const std::string& value) {
  // Digits only: from_chars would take a sign, and stoll blanks and trailing text.
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < 1) return std::nullopt;
  return n;
}

Args TakePixelLimit(const Args& args) {
  Args rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--max-pixels") {
      rest.push_back(args[i]);
      continue;
    }
    const std::optional<std::int64_t> limit = ParsePixelLimit(OptionValue(args, i));
    if (!limit)
      throw UsageError{"--max-pixels takes an integer from 1 to " +
                       std::to_string(std::numeric_limits<std::int64_t>::max())};
    SetVxDIBPixelLimit(*limit);
  }
  return rest;
}

void ReportError(const std::string& file, const std::string& message) {
  std::cerr << "korvel-cli: " << file << ": " << message << '\n';
}

std::string InputName(const std::string& file) {
  return IsStandardStream(file) ? "standard input" : file;
}

std::string OutputName(const std::string& file) {
  return IsStandardStream(file) ? "standard output" : file;
}

void RefuseTerminals(const std::string& in, const std::string& out) {
  if (IsStandardStream(in) && ::isatty(STDIN_FILENO))
    throw UsageError{"standard input is a terminal; redirect a picture into it"};
  if (IsStandardStream(out) && ::isatty(STDOUT_FILENO))
    throw UsageError{"standard output is a terminal; redirect it to a file or a pipe"};
}

TPictureFormat LoadInput(TVxDIB& dib, const std::string& file) {
  if (!IsStandardStream(file)) return LoadPicture(dib, file);
  TMemoryStream stream(ReadStandardInput());
  return LoadPicture(dib, stream, InputName(file));
}

std::optional<TPictureFormat> LoadInputOfSize(TVxDIB& dib, const std::string& file,
                                              TPictureSize wanted) {
  if (!IsStandardStream(file)) return LoadPictureOfSize(dib, file, wanted);
  TMemoryStream stream(ReadStandardInput());
  return LoadPictureOfSize(dib, stream, InputName(file), wanted);
}

void WriteStandardOutput(const std::vector<std::uint8_t>& bytes) {
  std::cout.flush();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0)
      throw EWriteError(std::string("Cannot write standard output. ") +
                        std::strerror(wrote < 0 ? errno : EIO));
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace korvel::cli
