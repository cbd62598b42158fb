// Writing a file whole on Windows: a temporary file beside the target, flushed to the disk and
// moved over the target with MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH),
// which replaces it in one step. The errors read as on POSIX (WholeFile.h).
#include "platform/WholeFile.h"

#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/SystemFiles.h"
#include "platform/SystemPaths.h"
#include "platform/WholeFileParts.h"

namespace korvel {

namespace {

using namespace wholefile;

// The C library's errno for a system error code, so that reasons read the same on both systems.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    default:
      return EIO;
  }
}

// The folder part of a path including its final separator, or "" for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

int CreateTemporary(const std::string& target, std::string& temporary) {
  const std::string folder = FolderOf(target);
  return CreateTemporaryIn(
      folder, target.substr(folder.size()), ::GetCurrentProcessId(),
      [](const std::string& name) { return system::OpenFile(name, O_WRONLY | O_CREAT | O_EXCL); },
      temporary);
}

// Writes FileName's content into a new temporary file beside it, flushed to the disk, and
// returns the temporary's name.
std::string WriteTemporary(const std::string& FileName, const std::function<void(TStream&)>& write) {
  if (FileName.empty()) RaiseCreateError(FileName, ENOENT);
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(FileName).c_str());
  // A read-only file is not replaced behind its owner's back, as on POSIX a file in a folder
  // the writer may change but that it may not write is.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    RaiseCreateError(FileName, EACCES);

  std::string temporaryName;
  const int fd = CreateTemporary(FileName, temporaryName);
  if (fd < 0) RaiseCreateError(FileName, errno);
  // Declared first, so the stream closes before removal.
  TemporaryFile temporary(std::move(temporaryName));
  TFileStream stream(fd);
  WriteContent(FileName, stream, write);
  if (const int error = stream.Sync()) RaiseWriteError(FileName, error);
  if (const int error = stream.Close()) RaiseWriteError(FileName, error);
  return temporary.Release();
}

// Moves a written temporary over its target in one step; the temporary is gone either way.
void RenameInPlace(const std::string& FileName, std::string temporaryName) {
  TemporaryFile temporary(std::move(temporaryName));
  if (!::MoveFileExW(WideFromUtf8(temporary.Path()).c_str(), WideFromUtf8(FileName).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    RaiseCreateError(FileName, ErrnoOf(::GetLastError()));
  temporary.Commit();
}

}  // namespace

void WriteFileWhole(const std::string& FileName, const std::function<void(TStream&)>& Write) {
  RenameInPlace(FileName, WriteTemporary(FileName, Write));
}

// --- TWholeFileBatch ---
// Each temporary file is flushed as it is written (Windows flushes one file at a time in any
// case); Commit then puts them in place in the order written.

struct TWholeFileBatch::TPendingFile {
  std::string FileName;
  std::string Temporary;
  bool InPlace = false;
  ~TPendingFile() {
    if (!InPlace) ::DeleteFileW(WideFromUtf8(Temporary).c_str());
  }
};

TWholeFileBatch::TWholeFileBatch() = default;
TWholeFileBatch::~TWholeFileBatch() = default;

void TWholeFileBatch::Write(const std::string& FileName,
                            const std::function<void(TStream&)>& Write) {
  // Everything that may fail for want of memory comes before the file is written, so that a
  // written temporary always finds its place in the list.
  if (FPending.size() == FPending.capacity()) FPending.reserve(std::max<std::size_t>(16, 2 * FPending.size()));
  auto file = std::make_unique<TPendingFile>(TPendingFile{FileName, {}, true});
  file->Temporary = WriteTemporary(FileName, Write);
  file->InPlace = false;
  FPending.push_back(std::move(file));
}

std::vector<std::exception_ptr> TWholeFileBatch::Commit() {
  // Memory first: running out here leaves every file pending, to be taken back when the batch
  // goes (or committed by a later call).
  std::vector<std::exception_ptr> results(FPending.size());
  for (std::size_t i = 0; i < FPending.size(); ++i) {
    TPendingFile& file = *FPending[i];
    try {
      file.InPlace = true;  // the move leaves no temporary, whether it succeeds or not
      RenameInPlace(file.FileName, std::move(file.Temporary));
    } catch (...) {
      results[i] = std::current_exception();
    }
  }
  FPending.clear();
  return results;
}

// Windows has no file-size signal: a write beyond a quota simply fails.
void IgnoreFileSizeSignal() {}

}  // namespace korvel
