#include "platform/WholeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/Errors.h"
#include "platform/SystemFiles.h"
#include "platform/WholeFileParts.h"

namespace korvel {

namespace {

using namespace wholefile;

// The kernel's own limit on symbolic links followed while resolving one path.
constexpr int kMaxLinkHops = 40;

// The file a path finally names, following symbolic links (a relative link from the folder the
// link is in). A path that does not exist, like the destination of a dangling link, is returned
// as it stands: that is where a new file is made.
std::string FollowLinks(const std::string& fileName) {
  std::string path = fileName;
  std::vector<char> buffer(PATH_MAX);
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) RaiseCreateError(fileName, errno);
    if (static_cast<std::size_t>(n) >= buffer.size()) RaiseCreateError(fileName, ENAMETOOLONG);
    const std::string link(buffer.data(), static_cast<std::size_t>(n));
    path = !link.empty() && link[0] == '/' ? link : FolderOf(path) + link;
  }
  RaiseCreateError(fileName, ELOOP);
}

// Creates a temporary file beside target that nobody else has: O_EXCL refuses a name already
// taken, and the process id with a counter makes names of concurrent writers differ. Mode 0666
// lets the umask decide, as for any new file. Returns the descriptor, or -1 with errno set.
int CreateTemporary(const std::string& target, std::string& temporary) {
  const std::string folder = FolderOf(target);
  return CreateTemporaryIn(
      folder, target.substr(folder.size()), static_cast<unsigned long>(::getpid()),
      [](const std::string& name) {
        return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      },
      temporary);
}


// Makes the rename itself survive a crash. Not every file system can sync a folder, and the
// file is already complete, so this is best effort.
void SyncFolder(const std::string& target) {
  const std::string folder = FolderOf(target);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A temporary file written and still open: its descriptor is closed and the file removed when
// this goes, unless it was put in place first. "" names no file: the content went straight into
// a device or a pipe.
class WrittenTemporary {
public:
  WrittenTemporary() = default;
  WrittenTemporary(std::string name, int fd) noexcept : name_(std::move(name)), fd_(fd) {}
  WrittenTemporary(WrittenTemporary&& other) noexcept
      : name_(std::move(other.name_)), fd_(std::exchange(other.fd_, -1)) {
    other.name_.clear();
  }
  WrittenTemporary& operator=(WrittenTemporary&& other) noexcept {
    std::swap(name_, other.name_);
    std::swap(fd_, other.fd_);
    return *this;  // other removes what this held
  }
  ~WrittenTemporary() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  // Takes over the open descriptor of the file.
  void Adopt(int fd) noexcept { fd_ = fd; }
  bool InPlace() const { return name_.empty(); }
  bool Open() const { return fd_ >= 0; }

  // Asks the system to start writing the data out, without waiting for it.
  void StartFlush() const {
#ifdef __linux__
    if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }
  // Flushes the data to the disk and closes the descriptor: 0, or the errno of the first
  // failure. A failure to store the data is reported here, on this file's own descriptor.
  int FlushAndClose() {
    if (fd_ < 0) return 0;
    int error = system::SyncFile(fd_);
    // The descriptor is gone even when close reports an error, so it is never closed twice.
    if (::close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    return error;
  }
  // Renames the flushed file over target; it is gone either way.
  void RenameOver(const std::string& FileName, const std::string& target) {
    const std::string name = std::exchange(name_, std::string());
    if (::rename(name.c_str(), target.c_str()) != 0) {
      const int error = errno;
      ::unlink(name.c_str());
      RaiseCreateError(FileName, error);
    }
  }

private:
  std::string name_;
  int fd_ = -1;
};

// Writes FileName's content: into a new temporary file beside the file it finally names, left
// open, or, for a device or a pipe, straight into it (closed, and the result names no file).
WrittenTemporary WriteTemporary(const std::string& FileName, const std::string& target,
                                const std::function<void(TStream&)>& write) {
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;

  if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // Renaming over a device or a pipe would replace it (as root, /dev/null itself).
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) RaiseCreateError(FileName, errno);
    TFileStream stream(fd);
    WriteContent(FileName, stream, write);
    if (const int error = stream.Close()) RaiseWriteError(FileName, error);
    return {};
  }

  std::string temporaryName;
  const int fd = CreateTemporary(target, temporaryName);
  if (fd < 0) RaiseCreateError(FileName, errno);
  // Owned at once, without allocating, so that no failure can leave the file behind; declared
  // before the stream, which closes the descriptor first.
  WrittenTemporary written(std::move(temporaryName), -1);
  TFileStream stream(fd);
  // Before any content goes in, so a private file's data is never readable by others.
  if (exists && S_ISREG(st.st_mode) && ::fchmod(fd, st.st_mode & 07777) != 0)
    RaiseCreateError(FileName, errno);

  // The flush that follows then waits only for the last few megabytes of a large file.
  stream.WriteBehind();
  WriteContent(FileName, stream, write);
  written.Adopt(stream.Release());
  return written;
}

std::string CheckedTarget(const std::string& FileName) {
  if (FileName.empty()) RaiseCreateError(FileName, ENOENT);
  return FollowLinks(FileName);
}

// Threads that flush a batch's files at the same time.
constexpr std::size_t kFlushThreads = 16;

// Descriptors a batch keeps open for files not yet flushed; beyond this, the oldest is flushed
// and closed as the next file is written, well below the usual limit of 1024 a process.
constexpr std::size_t kMaxOpenInBatch = 256;

}  // namespace

void WriteFileWhole(const std::string& FileName, const std::function<void(TStream&)>& Write) {
  const std::string target = CheckedTarget(FileName);
  WrittenTemporary written = WriteTemporary(FileName, target, Write);
  if (written.InPlace()) return;
  if (const int error = written.FlushAndClose()) RaiseWriteError(FileName, error);
  written.RenameOver(FileName, target);
  SyncFolder(target);
}

// --- TWholeFileBatch ---

struct TWholeFileBatch::TPendingFile {
  std::string FileName;  // as the caller gave it, for messages
  std::string Target;    // the file finally replaced
  WrittenTemporary Temporary;
  int FlushError = 0;  // errno of a flush made before Commit
};

TWholeFileBatch::TWholeFileBatch() = default;

// Every file's data on its way to the disk at once, then each flushed through its own
// descriptor, from a few threads: a flush waits for the disk to empty its cache, and flushes
// made at the same time share one. A file's first error is kept in its FlushError.
void TWholeFileBatch::FlushAll() noexcept {
  if (FPending.empty()) return;
  for (const auto& file : FPending) file->Temporary.StartFlush();
  std::atomic<std::size_t> next{0};
  const auto flush = [this, &next]() noexcept {
    for (std::size_t i; (i = next++) < FPending.size();) {
      TPendingFile& file = *FPending[i];
      const int error = file.Temporary.FlushAndClose();
      if (file.FlushError == 0) file.FlushError = error;
    }
  };
  std::vector<std::thread> helpers;
  try {
    const std::size_t count = std::min(kFlushThreads, FPending.size()) - 1;
    helpers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) helpers.emplace_back(flush);
  } catch (...) {
    // Fewer threads (or none) only make the flushes wait for one another.
  }
  flush();
  for (std::thread& helper : helpers) helper.join();
}
TWholeFileBatch::~TWholeFileBatch() = default;

void TWholeFileBatch::Write(const std::string& FileName,
                            const std::function<void(TStream&)>& Write) {
  // Everything that may fail for want of memory comes before the file is written, so that a
  // written temporary always finds its place in the list.
  const std::string target = CheckedTarget(FileName);
  if (FPending.size() == FPending.capacity()) FPending.reserve(std::max<std::size_t>(16, 2 * FPending.size()));
  auto file = std::make_unique<TPendingFile>(TPendingFile{FileName, target, {}, 0});
  file->Temporary = WriteTemporary(FileName, target, Write);
  FPending.push_back(std::move(file));
  if (FPending.size() - FFlushed > kMaxOpenInBatch) {
    TPendingFile& oldest = *FPending[FFlushed++];
    oldest.FlushError = oldest.Temporary.FlushAndClose();
  }
}

std::vector<std::exception_ptr> TWholeFileBatch::Commit() {
  // Memory first: running out here leaves every file pending, to be taken back when the batch
  // goes (or committed by a later call).
  std::vector<std::exception_ptr> results(FPending.size());
  std::vector<std::string> folders;
  folders.reserve(FPending.size());
  for (const auto& file : FPending) {
    std::string folder = FolderOf(file->Target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }

  FlushAll();
  for (std::size_t i = 0; i < FPending.size(); ++i) {
    TPendingFile& file = *FPending[i];
    if (const int error = file.FlushError) {
      try {
        RaiseWriteError(file.FileName, error);
      } catch (...) {
        results[i] = std::current_exception();
      }
    }
  }

  for (std::size_t i = 0; i < FPending.size(); ++i) {
    TPendingFile& file = *FPending[i];
    if (file.Temporary.InPlace() || results[i]) continue;
    try {
      file.Temporary.RenameOver(file.FileName, file.Target);
    } catch (...) {
      results[i] = std::current_exception();
    }
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  FPending.clear();  // removes the temporaries of files that failed
  FFlushed = 0;
  return results;
}

void IgnoreFileSizeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace korvel
