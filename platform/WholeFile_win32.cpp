// Writing a file whole on Windows: a temporary file beside the target, flushed to the disk, then
// put in the target's place in one step: by ReplaceFileW when the target exists, which keeps what
// the user set on it (attributes, access rights), else by MoveFileExW. The errors read as on
// POSIX (WholeFile.h).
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

int CreateTemporary(const std::string& target, std::string& temporary) {
  const std::string folder = FolderOf(target);
  return CreateTemporaryIn(
      folder, target.substr(folder.size()), ::GetCurrentProcessId(),
      [](const std::string& name) { return system::OpenFile(name, O_WRONLY | O_CREAT | O_EXCL); },
      temporary);
}

// The file FileName finally names: FileName itself, or for a symbolic link (or any other
// reparse point) the file the links lead to, which is replaced while the link stays. A link that
// leads nowhere is refused rather than replaced by a file.
std::string CheckedTarget(const std::string& FileName) {
  if (FileName.empty()) RaiseCreateError(FileName, ENOENT);
  const std::wstring name = WideFromUtf8(FileName);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return FileName;
  const std::wstring target = FinalPathOf(name);
  if (target.empty()) RaiseCreateError(FileName, ENOENT);
  return Utf8FromWide(target);
}

// Writes FileName's content into a new temporary file beside target, flushed to the disk, and
// returns the temporary's name.
std::string WriteTemporary(const std::string& FileName, const std::string& target,
                           const std::function<void(TStream&)>& write) {
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(target).c_str());
  // A read-only file is not replaced behind its owner's back: the attribute says it is not to
  // change (and ReplaceFileW could not replace it either).
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    RaiseCreateError(FileName, EACCES);

  std::string temporaryName;
  const int fd = CreateTemporary(target, temporaryName);
  if (fd < 0) RaiseCreateError(FileName, errno);
  // Declared first, so the stream closes before removal.
  TemporaryFile temporary(std::move(temporaryName));
  TFileStream stream(fd);
  WriteContent(FileName, stream, write);
  if (const int error = stream.Sync()) RaiseWriteError(FileName, error);
  if (const int error = stream.Close()) RaiseWriteError(FileName, error);
  return temporary.Release();
}

// The attributes a user sets on a file and that a new file can be given before it takes the old
// one's place (read-only is refused before anything is written).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Puts a written temporary in place of target in one step; the temporary is gone either way.
void RenameInPlace(const std::string& FileName, std::string temporaryName,
                   const std::string& target) {
  TemporaryFile temporary(std::move(temporaryName));
  const std::wstring from = WideFromUtf8(temporary.Path());
  const std::wstring to = WideFromUtf8(target);
  const DWORD attributes = ::GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    // ReplaceFileW gives the new content the old file's attributes, access rights, creation
    // time and other streams; it fails when the rights cannot be carried over, and the old file
    // stays. The attributes are given beforehand too, for systems that carry over less.
    const DWORD kept = attributes & kKeptAttributes;
    ::SetFileAttributesW(from.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    if (::ReplaceFileW(to.c_str(), from.c_str(), nullptr, 0, nullptr, nullptr)) {
      temporary.Commit();
      return;
    }
    const DWORD error = ::GetLastError();
    // Gone meanwhile; or the last step, moving the new content in, failed with that content
    // still under its temporary name: it is then moved in plainly, below.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
        error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
      RaiseCreateError(FileName, ErrnoOf(error));
  }
  // A new file; a folder in the way makes the move fail with the system's reason.
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    RaiseCreateError(FileName, ErrnoOf(::GetLastError()));
  temporary.Commit();
}

}  // namespace

void WriteFileWhole(const std::string& FileName, const std::function<void(TStream&)>& Write) {
  const std::string target = CheckedTarget(FileName);
  RenameInPlace(FileName, WriteTemporary(FileName, target, Write), target);
}

// --- TWholeFileBatch ---
// Each temporary file is flushed as it is written (Windows flushes one file at a time in any
// case); Commit then puts them in place in the order written.

struct TWholeFileBatch::TPendingFile {
  std::string FileName;  // as the caller gave it, for messages
  std::string Target;    // the file finally replaced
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
  auto file = std::make_unique<TPendingFile>(TPendingFile{FileName, CheckedTarget(FileName), {}, true});
  file->Temporary = WriteTemporary(FileName, file->Target, Write);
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
      RenameInPlace(file.FileName, std::move(file.Temporary), file.Target);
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
