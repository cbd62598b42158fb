// The few file-descriptor calls of the streams and of WholeFile, for both systems. On Windows
// they go to the C runtime's descriptors, opened by wide (UTF-16) name in binary mode, so file
// names stay UTF-8 in the rest of the program and bytes pass unchanged.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0  // Windows: every descriptor is opened not to be inherited
#endif

namespace korvel::system {

// open(2) by UTF-8 name: the descriptor, or -1 with errno set.
int OpenFile(const std::string& FileName, int Flags, int Mode = 0666);
// lseek(2) in 64 bits: the new position, or -1 with errno set.
std::int64_t SeekFile(int Fd, std::int64_t Offset, int Whence);
// The file's size, or -1 with errno set; Directory tells whether Fd is a folder.
std::int64_t FileSize(int Fd, bool* Directory = nullptr);
// fsync(2): 0, or the errno of the failure.
int SyncFile(int Fd);
// Asks the system to start writing Length bytes from Offset out to the disk now, without
// waiting: a later SyncFile then waits only for what is still unwritten. Does nothing where the
// system has no such call; errors are left for SyncFile to report.
void StartWritingOut(int Fd, std::int64_t Offset, std::int64_t Length);
// Reads the whole of FileName into Data: 0, or the errno of the failure (ENOENT or ENOTDIR
// when there is no such file, EISDIR for a folder). Data is left empty after a failure.
int ReadWholeFile(const std::string& FileName, std::string& Data);

}  // namespace korvel::system
