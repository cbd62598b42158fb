// The framework's exception classes. Every error carries its full message text; the classes
// only tell callers what kind of failure it was.
#pragma once

#include <stdexcept>
#include <string>

namespace korvel {

class Exception : public std::runtime_error {
public:
  // SystemError: the errno of the system call that failed, when one did (0 otherwise), so that a
  // window can say the cause in its own words (a full disk, no permission).
  explicit Exception(const std::string& message, int systemError = 0)
      : std::runtime_error(message), FSystemError(systemError) {}
  std::string Message() const { return what(); }
  int SystemError() const { return FSystemError; }

private:
  int FSystemError;
};

#define KORVEL_EXCEPTION(Name, Base)                                                 \
  class Name : public Base {                                                         \
  public:                                                                            \
    explicit Name(const std::string& message, int systemError = 0)                   \
        : Base(message, systemError) {}                                              \
  }

KORVEL_EXCEPTION(EOutOfResources, Exception);
KORVEL_EXCEPTION(EOutOfMemory, Exception);
KORVEL_EXCEPTION(EStreamError, Exception);
KORVEL_EXCEPTION(EReadError, EStreamError);
KORVEL_EXCEPTION(EWriteError, EStreamError);
KORVEL_EXCEPTION(EFOpenError, EStreamError);
KORVEL_EXCEPTION(EFCreateError, EStreamError);
KORVEL_EXCEPTION(ERangeError, Exception);
KORVEL_EXCEPTION(EInvalidGraphic, Exception);
KORVEL_EXCEPTION(EConvertError, Exception);  // the cannot-assign error of TPersistent
KORVEL_EXCEPTION(EAssertionFailed, Exception);

// Fixed texts of the framework's own errors.
inline constexpr const char* kReadErrorText = "Stream read error";
inline constexpr const char* kWriteErrorText = "Stream write error";
inline constexpr const char* kRangeErrorText = "Range check error";
inline constexpr const char* kOutOfMemoryText = "Out of memory";

[[noreturn]] void RaiseRangeError();
[[noreturn]] void RaiseOutOfMemory();

// Raises EAssertionFailed reading "text (file, line 行)".
[[noreturn]] void AssertionFailed(const char* text, const char* file, int line);

}  // namespace korvel

// Internal consistency check: states a correct caller never produces. Never used to check input.
#define VX_ASSERT(cond, text)                                   \
  do {                                                          \
    if (!(cond)) ::korvel::AssertionFailed((text), __FILE__, __LINE__); \
  } while (0)
