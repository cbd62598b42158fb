#include "platform/SystemFiles.h"

#include <sys/stat.h>

#include <cerrno>

#ifdef _WIN32
#include <io.h>

#include "platform/SystemPaths.h"
#else
#include <unistd.h>
#endif

namespace korvel::system {

#ifdef _WIN32

int OpenFile(const std::string& FileName, int Flags, int Mode) {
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

int SyncFile(int Fd) { return ::_commit(Fd) == 0 ? 0 : errno; }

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

#endif

}  // namespace korvel::system
