/*
 * Gives the rest of the program one POSIX-shaped set of descriptor calls on both systems: on
 * Windows they go to the C runtime's wide-name, 64-bit calls, elsewhere straight to open, lseek,
 * fstat and fsync. ReadWholeFile is built on them: it opens the file, asks FileSize for a starting
 * size and whether the name is a folder, reads until a read returns 0, and closes, reporting
 * failure as an errno value rather than by raising.
 */
#include "platform/SystemFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <io.h>

#include "platform/SystemPaths.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korvel::system {

#ifdef _WIN32

int OpenFile(const std::string& FileName, int Flags, int Mode) {
  // _O_NOINHERIT does the work of O_CLOEXEC, which the header defines as 0 here; the mode is
  // masked because the runtime knows only these two permission bits, so the default 0666 becomes
  // read and write.
  return ::_wopen(WideFromUtf8(FileName).c_str(), Flags | _O_BINARY | _O_NOINHERIT,
                  Mode & (_S_IREAD | _S_IWRITE));
}

std::int64_t SeekFile(int Fd, std::int64_t Offset, int Whence) {
  return ::_lseeki64(Fd, Offset, Whence);
}

std::int64_t FileSize(int Fd, bool* Directory) {
  struct _stati64 st {};
  if (::_fstati64(Fd, &st) != 0) return -1;
  if (Directory) *Directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
  return st.st_size;
}

// Unlike the others, this returns the errno itself, not -1.
int SyncFile(int Fd) { return ::_commit(Fd) == 0 ? 0 : errno; }

void StartWritingOut(int, std::int64_t, std::int64_t) {}

#else

int OpenFile(const std::string& FileName, int Flags, int Mode) {
  return ::open(FileName.c_str(), Flags, Mode);
}

std::int64_t SeekFile(int Fd, std::int64_t Offset, int Whence) {
  return ::lseek(Fd, Offset, Whence);
}

std::int64_t FileSize(int Fd, bool* Directory) {
  struct stat st {};
  if (::fstat(Fd, &st) != 0) return -1;
  if (Directory) *Directory = S_ISDIR(st.st_mode);
  return st.st_size;
}

int SyncFile(int Fd) { return ::fsync(Fd) == 0 ? 0 : errno; }

void StartWritingOut(int Fd, std::int64_t Offset, std::int64_t Length) {
#ifdef __linux__
  ::sync_file_range(Fd, Offset, Length, SYNC_FILE_RANGE_WRITE);
#else
  (void)Fd, (void)Offset, (void)Length;
#endif
}

#endif

namespace {

#ifdef _WIN32
std::int64_t ReadSome(int Fd, char* Buffer, std::size_t Count) {
  // The runtime's _read takes an unsigned count, so one call reads at most 1 GiB; the loop in
  // ReadWholeFile asks again for the rest.
  return ::_read(Fd, Buffer, static_cast<unsigned>(std::min<std::size_t>(Count, 1u << 30)));
}
int CloseFile(int Fd) { return ::_close(Fd); }
#else
std::int64_t ReadSome(int Fd, char* Buffer, std::size_t Count) { return ::read(Fd, Buffer, Count); }
int CloseFile(int Fd) { return ::close(Fd); }
#endif

}  // namespace

int ReadWholeFile(const std::string& FileName, std::string& Data) {
  Data.clear();
  const int fd = OpenFile(FileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  bool directory = false;
  const std::int64_t size = FileSize(fd, &directory);
  if (size < 0) {
    error = errno;
  } else if (directory) {
    error = EISDIR;
  } else {
    // The size is a hint: the file may grow or shrink while it is read.
    Data.resize(static_cast<std::size_t>(size) + 1);
    std::size_t used = 0;
    for (;;) {
      // Full buffer: the file grew since FileSize, so the room is doubled and reading goes on.
      if (used == Data.size()) Data.resize(Data.size() * 2);
      const std::int64_t got = ReadSome(fd, Data.data() + used, Data.size() - used);
      if (got < 0) {
        // A read cut short by a signal is retried, not reported.
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      if (got == 0) break;
      used += static_cast<std::size_t>(got);
    }
    Data.resize(used);
  }
  CloseFile(fd);
  // A failure midway leaves no partial content behind.
  if (error != 0) Data.clear();
  return error;
}

}  // namespace korvel::system
