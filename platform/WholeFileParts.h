// What the POSIX and the Win32 whole-file writers share: their error messages, the naming limits
// and the removal of their temporary files, and how a writer's failure is reported.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Errors.h"
#include "platform/Streams.h"
#include "platform/SystemPaths.h"

namespace korvel::wholefile {

// Bytes of the target's name kept in the temporary file's name, so that a target whose name is
// near the 255-byte limit still gets a temporary file: "." NAME "." PID "-" N ".tmp" adds at most
// 1 + 1 + 10 + 1 + 10 + 4 bytes to this.
inline constexpr std::size_t kNameBytesInTemporary = 200;
// Names tried before giving up when other temporaries with the same name already exist.
inline constexpr int kTemporaryAttempts = 100;

// Creates a temporary file in Folder (ending with its separator, or "") for the file Name that
// nobody else has: Open makes a file only when the name is free (exclusive creation) and returns
// its descriptor, or -1 with errno set; the process id with a counter makes the names of
// concurrent writers differ. Returns the descriptor, or -1 with errno set, and the name used.
template <class OpenExclusive>
int CreateTemporaryIn(const std::string& folder, const std::string& name, unsigned long processId,
                    OpenExclusive open, std::string& temporary) {
  static std::atomic<unsigned> counter{0};
  const std::string kept = name.substr(0, kNameBytesInTemporary);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary = folder + "." + kept + "." + std::to_string(processId) + "-" +
                std::to_string(counter++) + ".tmp";
    const int fd = open(temporary);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Removes the temporary file unless it was renamed into place (a removal that fails leaves it;
// there is no one left to tell). Made from the name moved in, it takes over the file without
// allocating, so nothing can fail between the file's creation and its owner's.
class TemporaryFile {
public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    std::error_code ignored;
    if (!committed_) std::filesystem::remove(PathFromUtf8(path_), ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void Commit() { committed_ = true; }
  const std::string& Path() const { return path_; }
  // The file's name, now the caller's to remove.
  std::string Release() noexcept {
    committed_ = true;
    return std::move(path_);
  }

private:
  std::string path_;
  bool committed_ = false;
};

[[noreturn]] inline void RaiseCreateError(const std::string& fileName, int error) {
  throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(error), error);
}

[[noreturn]] inline void RaiseWriteError(const std::string& fileName, int error) {
  throw EWriteError("Cannot write file \"" + fileName + "\". " + std::strerror(error), error);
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
