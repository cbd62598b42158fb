// What the POSIX and the Win32 whole-file writers share: their error messages, the naming limits
// of their temporary files, and how a writer's failure is reported.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "platform/Errors.h"
#include "platform/Streams.h"

namespace korvel::wholefile {

// Bytes of the target's name kept in the temporary file's name, so that a target whose name is
// near the 255-byte limit still gets a temporary file: "." NAME "." PID "-" N ".tmp" adds at most
// 1 + 1 + 10 + 1 + 10 + 4 bytes to this.
inline constexpr std::size_t kNameBytesInTemporary = 200;
// Names tried before giving up when other temporaries with the same name already exist.
inline constexpr int kTemporaryAttempts = 100;

[[noreturn]] inline void RaiseCreateError(const std::string& fileName, int error) {
  throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
}

[[noreturn]] inline void RaiseWriteError(const std::string& fileName, int error) {
  throw EWriteError("Cannot write file \"" + fileName + "\". " + std::strerror(error));
}

// Runs the writer. When a write failed, the reason the stream kept replaces the writer's own
// report ("Stream write error" says nothing of a full disk); other failures pass through.
inline void WriteContent(const std::string& fileName, TFileStream& stream,
                         const std::function<void(TStream&)>& write) {
  try {
    write(stream);
  } catch (...) {
    if (stream.WriteErrorCode() != 0) RaiseWriteError(fileName, stream.WriteErrorCode());
    throw;
  }
  // A writer that ignored a short write still must not get an incomplete file renamed in.
  if (stream.WriteErrorCode() != 0) RaiseWriteError(fileName, stream.WriteErrorCode());
}

}  // namespace korvel::wholefile
