// Writing a file whole or not at all, for every writer: pictures, the settings file, korvel-cli.
// A full disk or a file-size limit must never leave a cut-off file where a good one was.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Streams.h"

namespace korvel {

// Writes FileName with what Write puts into the stream it is handed. Afterwards the file holds
// all of it, or, after any failure, exactly what it held before (or is still missing).
//
// The content goes into a new temporary file in the target's folder, is flushed to the disk and
// takes the target's place in one step. What the user set on the file replaced is kept:
// - On POSIX the new file gets the old one's permission bits before any content goes in (a new
//   file gets 0666 less the umask). The old file's own mode is not asked, only its folder's: a
//   file of mode 0444 in a folder the writer may change is replaced, as mv replaces it.
// - On Windows ReplaceFileW puts it in place, keeping the old file's attributes (hidden, system,
//   archive, not indexed), access rights, creation time and other streams; when the rights
//   cannot be carried over, nothing is replaced and the error is raised. A file marked read-only
//   is not replaced at all: EFCreateError with the reason "Permission denied".
// A target that is a symbolic link stays one on both systems: the file it finally names is
// replaced, its temporary made in that file's folder. A link that names nothing makes that file
// on POSIX; on Windows it is refused with "No such file or directory" rather than turned into a
// file. A target that exists but is neither a regular file nor a folder (a device, a pipe)
// cannot be replaced and is written as it stands.
//
// Errors name FileName as the caller gave it, followed by the system's reason:
//   the temporary file cannot be made      EFCreateError "Cannot create file \"FileName\". REASON"
//   writing, flushing or closing it fails  EWriteError   "Cannot write file \"FileName\". REASON"
//   it cannot be renamed over the target   EFCreateError "Cannot create file \"FileName\". REASON"
// Any other exception from Write passes through unchanged. No failure leaves the temporary file.
void WriteFileWhole(const std::string& FileName, const std::function<void(TStream&)>& Write);

// Many files written whole, made durable together. Flushing each file to the disk as it is
// written costs a journal commit per file, which dominates a batch of small files; a batch starts
// writing all of them out at once and then waits for each.
//
// Write puts a file's content into a new temporary file beside its target, as WriteFileWhole
// does, and raises the same errors there; the target is not touched yet. Commit then flushes
// every file written since the last Commit to the disk, each through its own descriptor, so that
// a failure to store its data is reported for that file and for no other; renames each flushed
// file over its target in the order written; and makes the renames durable once per folder. A
// file whose flush or rename fails keeps its old target and gets its error (as WriteFileWhole
// raises it) in the result; the others are in place. Temporary files not committed are removed
// when the batch is destroyed, and when Commit itself fails (memory running out), the files not
// yet in place stay pending. A target that is a device or a pipe is written at once, as
// WriteFileWhole writes it.
class TWholeFileBatch {
public:
  TWholeFileBatch();
  ~TWholeFileBatch();
  TWholeFileBatch(const TWholeFileBatch&) = delete;
  TWholeFileBatch& operator=(const TWholeFileBatch&) = delete;

  void Write(const std::string& FileName, const std::function<void(TStream&)>& Write);
  // One entry per file written since the last Commit, in order: null, or the error that kept it
  // from its place.
  std::vector<std::exception_ptr> Commit();
  // Files written and not yet committed.
  std::size_t Pending() const { return FPending.size(); }

private:
  // A written file not yet in place, which owns its temporary file (each system has its own).
  struct TPendingFile;
  void FlushAll() noexcept;
  std::vector<std::unique_ptr<TPendingFile>> FPending;
  // Files at the front of FPending already flushed and closed, to keep descriptors few.
  std::size_t FFlushed = 0;
};

// A process that writes beyond its file-size limit (RLIMIT_FSIZE) is ended by SIGXFSZ unless it
// ignores the signal; ignored, the write fails with "File too large" and is reported like any
// other. Programs call this once at start. The setting is inherited by programs they start.
void IgnoreFileSizeSignal();

}  // namespace korvel
