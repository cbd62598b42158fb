#include "WholeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "Errors.h"

namespace korvel {

namespace {

// The kernel's own limit on symbolic links followed while resolving one path.
constexpr int kMaxLinkHops = 40;
// Bytes of the target's name kept in the temporary file's name, so that a target whose name is
// near the 255-byte limit still gets a temporary file: "." NAME "." PID "-" N ".tmp" adds at most
// 1 + 1 + 10 + 1 + 10 + 4 bytes to this.
constexpr std::size_t kNameBytesInTemporary = 200;
// Names tried before giving up when other temporaries with the same name already exist.
constexpr int kTemporaryAttempts = 100;

[[noreturn]] void RaiseCreateError(const std::string& fileName, int error) {
  throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
}

[[noreturn]] void RaiseWriteError(const std::string& fileName, int error) {
  throw EWriteError("Cannot write file \"" + fileName + "\". " + std::strerror(error));
}

// The folder part of a path including its final '/', or "" for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(target);
  const std::string name = target.substr(folder.size(), kNameBytesInTemporary);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary = folder + "." + name + "." + std::to_string(::getpid()) + "-" +
                std::to_string(counter++) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!committed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void Commit() { committed_ = true; }

private:
  std::string path_;
  bool committed_ = false;
};

// Runs the writer. When a write failed, the reason the stream kept replaces the writer's own
// report ("Stream write error" says nothing of a full disk); other failures pass through.
void WriteContent(const std::string& fileName, TFileStream& stream,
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

// Makes the rename itself survive a crash. Not every file system can sync a folder, and the
// file is already complete, so this is best effort.
void SyncFolder(const std::string& target) {
  const std::string folder = FolderOf(target);
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void WriteFileWhole(const std::string& FileName, const std::function<void(TStream&)>& Write) {
  if (FileName.empty()) RaiseCreateError(FileName, ENOENT);
  const std::string target = FollowLinks(FileName);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;

  if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    // Renaming over a device or a pipe would replace it (as root, /dev/null itself).
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) RaiseCreateError(FileName, errno);
    TFileStream stream(fd);
    WriteContent(FileName, stream, Write);
    if (const int error = stream.Close()) RaiseWriteError(FileName, error);
    return;
  }

  std::string temporaryName;
  const int fd = CreateTemporary(target, temporaryName);
  if (fd < 0) RaiseCreateError(FileName, errno);
  TemporaryFile temporary(temporaryName);  // declared first, so the stream closes before unlink
  TFileStream stream(fd);
  // Before any content goes in, so a private file's data is never readable by others.
  if (exists && S_ISREG(st.st_mode) && ::fchmod(fd, st.st_mode & 07777) != 0)
    RaiseCreateError(FileName, errno);

  WriteContent(FileName, stream, Write);
  if (const int error = stream.Sync()) RaiseWriteError(FileName, error);
  if (const int error = stream.Close()) RaiseWriteError(FileName, error);
  if (::rename(temporaryName.c_str(), target.c_str()) != 0) RaiseCreateError(FileName, errno);
  temporary.Commit();
  SyncFolder(target);
}

void IgnoreFileSizeSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace korvel
