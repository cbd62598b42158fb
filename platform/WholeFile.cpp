#include "platform/WholeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/Errors.h"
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

// How a file's content is written before it is put in place.
enum class TFlush { Now, Later };

// Writes FileName's content: into a new temporary file beside the file it finally names, whose
// name is returned, or, for a device or a pipe, straight into it ("" is returned). With
// TFlush::Now the temporary is flushed to the disk before it is closed.
std::string WriteTemporary(const std::string& FileName, const std::string& target,
                           const std::function<void(TStream&)>& write, TFlush flush) {
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;

  if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // Renaming over a device or a pipe would replace it (as root, /dev/null itself).
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) RaiseCreateError(FileName, errno);
    TFileStream stream(fd);
    WriteContent(FileName, stream, write);
    if (const int error = stream.Close()) RaiseWriteError(FileName, error);
    return std::string();
  }

  std::string temporaryName;
  const int fd = CreateTemporary(target, temporaryName);
  if (fd < 0) RaiseCreateError(FileName, errno);
  TemporaryFile temporary(temporaryName);  // declared first, so the stream closes before removal
  TFileStream stream(fd);
  // Before any content goes in, so a private file's data is never readable by others.
  if (exists && S_ISREG(st.st_mode) && ::fchmod(fd, st.st_mode & 07777) != 0)
    RaiseCreateError(FileName, errno);

  WriteContent(FileName, stream, write);
  if (flush == TFlush::Now)
    if (const int error = stream.Sync()) RaiseWriteError(FileName, error);
  if (const int error = stream.Close()) RaiseWriteError(FileName, error);
  temporary.Commit();
  return temporaryName;
}

// Puts a written temporary in place of its target; the temporary is gone either way.
void RenameInPlace(const std::string& FileName, const std::string& temporaryName,
                   const std::string& target) {
  TemporaryFile temporary(temporaryName);
  if (::rename(temporaryName.c_str(), target.c_str()) != 0) RaiseCreateError(FileName, errno);
  temporary.Commit();
}

std::string CheckedTarget(const std::string& FileName) {
  if (FileName.empty()) RaiseCreateError(FileName, ENOENT);
  return FollowLinks(FileName);
}

}  // namespace

void WriteFileWhole(const std::string& FileName, const std::function<void(TStream&)>& Write) {
  const std::string target = CheckedTarget(FileName);
  const std::string temporaryName = WriteTemporary(FileName, target, Write, TFlush::Now);
  if (temporaryName.empty()) return;
  RenameInPlace(FileName, temporaryName, target);
  SyncFolder(target);
}

// --- TWholeFileBatch ---

TWholeFileBatch::~TWholeFileBatch() {
  for (const TPendingFile& file : FPending)
    if (!file.Temporary.empty()) ::unlink(file.Temporary.c_str());
}

void TWholeFileBatch::Write(const std::string& FileName,
                            const std::function<void(TStream&)>& Write) {
  const std::string target = CheckedTarget(FileName);
  FPending.reserve(FPending.size() + 1);  // so that a written temporary is never lost
  FPending.push_back({FileName, target, WriteTemporary(FileName, target, Write, TFlush::Later)});
}

std::vector<std::exception_ptr> TWholeFileBatch::Commit() {
  std::vector<TPendingFile> files;
  files.swap(FPending);
  std::vector<std::exception_ptr> results(files.size());

  // One flush of each file system the temporaries are on; a flush that fails fails its files.
  std::vector<std::pair<dev_t, int>> flushed;  // device, and the errno of its flush (0: done)
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TPendingFile& file = files[i];
    if (file.Temporary.empty()) continue;
    struct stat st {};
    int error = ::stat(file.Temporary.c_str(), &st) == 0 ? -1 : errno;
    if (error == -1) {
      const auto known = std::find_if(flushed.begin(), flushed.end(),
                                      [&](const auto& entry) { return entry.first == st.st_dev; });
      if (known != flushed.end()) {
        error = known->second;
      } else {
        const int fd = ::open(file.Temporary.c_str(), O_RDONLY | O_CLOEXEC);
        error = fd < 0 ? errno : (files.size() == 1 ? ::fsync(fd) : ::syncfs(fd)) == 0 ? 0 : errno;
        if (fd >= 0) ::close(fd);
        flushed.emplace_back(st.st_dev, error);
      }
    }
    if (error != 0) {
      ::unlink(file.Temporary.c_str());
      try {
        RaiseWriteError(file.FileName, error);
      } catch (...) {
        results[i] = std::current_exception();
      }
    }
  }

  std::vector<std::string> folders;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const TPendingFile& file = files[i];
    if (file.Temporary.empty() || results[i]) continue;
    try {
      RenameInPlace(file.FileName, file.Temporary, file.Target);
      const std::string folder = FolderOf(file.Target);
      if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
    } catch (...) {
      results[i] = std::current_exception();
    }
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  return results;
}

void IgnoreFileSizeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace korvel
