/*
 * Throws the framework's fixed-text errors and builds assertion messages.
 */
#include "platform/Errors.h"

#include <cstring>

namespace korvel {

void RaiseRangeError() { throw ERangeError(kRangeErrorText); }

void RaiseOutOfMemory() { throw EOutOfMemory(kOutOfMemoryText); }

void AssertionFailed(const char* text, const char* file, int line) {
  // Only the part after the last '/' is kept, so "src/a.cpp" at 7 reads "(a.cpp, 7 行)".
  const char* base = std::strrchr(file, '/');
  throw EAssertionFailed(std::string(text) + " (" + (base ? base + 1 : file) + ", " +
                         std::to_string(line) + " 行)");
}

}  // namespace korvel
