// What every korvel-cli command shares: error reports, usage errors, standard input and output
// as "-". The program's folder is the platform's ExecutableFolder().
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/Picture.h"
#include "platform/SystemFolders.h"

namespace korvel::cli {

using Args = std::vector<std::string>;

// Exit statuses: an input failed (the batch went on), or the command line was wrong.
inline constexpr int kInputFailed = 1;
inline constexpr int kUsageError = 2;

// Thrown for a wrong command line; main prints it with the usage and exits 2.
struct UsageError {
  std::string message;
};

// Thrown by a command that meets --help or -h where an option may stand; main prints that
// command's usage on standard output and exits 0.
struct HelpRequest {};

// Whether an argument is an option of a command: "-" alone is a file, standard input or output.
bool IsOption(const std::string& arg);
// Throws HelpRequest for --help and -h.
void CheckHelp(const std::string& arg);

// The value that follows the option args[i]; moves i onto it. A missing value is a usage error.
const std::string& OptionValue(const Args& args, std::size_t& i);

// --max-pixels N, which every command takes among its options: sets the library's pixel limit
// to N (the last one given counts) and returns args without it. N is an integer from 1 to
// 9223372036854775807; anything else, or no N, is a usage error.
Args TakePixelLimit(const Args& args);
// N of --max-pixels N, or nullopt when value is not one.
std::optional<std::int64_t> ParsePixelLimit(const std::string& value);

// "korvel-cli: FILE: MESSAGE" on standard error.
void ReportError(const std::string& file, const std::string& message);

// A FILE, IN or CARD of "-" is standard input, an OUT of "-" standard output.
inline constexpr const char* kStandardStream = "-";
inline bool IsStandardStream(const std::string& file) { return file == kStandardStream; }
// How errors name an input or an output: the file as given, or "standard input" and "standard
// output" for "-".
std::string InputName(const std::string& file);
std::string OutputName(const std::string& file);

// A picture is never read from or written to a terminal: a usage error when In (the input file,
// may be empty) is "-" and standard input is a terminal, or Out is "-" and standard output is.
// Called before anything is read, so nobody waits on a prompt that reads a picture.
void RefuseTerminals(const std::string& in, const std::string& out);

// Reads file ("-" for standard input, read whole first, since the readers seek) into dib, as
// LoadPicture reads a file. Errors name InputName(file).
TPictureFormat LoadInput(TVxDIB& dib, const std::string& file);
// The same, except that a picture whose header announces another size than wanted is not read
// any further: the result is empty and dib unchanged (LoadPictureOfSize).
std::optional<TPictureFormat> LoadInputOfSize(TVxDIB& dib, const std::string& file,
                                              TPictureSize wanted);

// Standard input read to its end. Raises EReadError "Cannot read standard input. REASON".
std::vector<std::uint8_t> ReadStandardInput();
// File ("-" for standard input) read to its end, for a text input such as a price list.
// Raises EFOpenError when it cannot be opened.
std::vector<std::uint8_t> ReadInputBytes(const std::string& file);

// Writes bytes to standard output, all of them, or raises EWriteError
// "Cannot write standard output. REASON".
void WriteStandardOutput(const std::vector<std::uint8_t>& bytes);

int RunInfo(const Args& args);
int RunConvert(const Args& args);
int RunStamp(const Args& args);

}  // namespace korvel::cli
