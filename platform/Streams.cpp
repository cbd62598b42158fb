/*
 * Byte streams: TStream builds Size, Remaining, ReadBuffer, WriteBuffer and Skip on three virtual
 * calls, Read, Write and Seek. TMemoryStream reads and writes a vector that grows as it is
 * written. TFileStream works on a POSIX descriptor through the system helpers, moving bytes in
 * capped chunks, retrying interrupted calls and keeping the errno of the first failed write. With
 * write-behind on, it hands each finished block to the disk as soon as it is written, so a later
 * Sync has less to wait for.
 */
#include "platform/Streams.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Errors.h"
#include "platform/SystemFiles.h"

namespace korvel {

std::int64_t TStream::Size() {
  // The position is saved and restored around the seek to the end, so asking for the size costs
  // three seeks but leaves the position where it was.
  const std::int64_t here = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

std::int64_t TStream::Remaining() {
  // A position past the end, which seeking allows, counts as 0 bytes left.
  const std::int64_t left = Size() - Position();
  return left > 0 ? left : 0;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  // A zero count succeeds without calling Read; any short transfer raises.
  if (count != 0 && Read(buffer, count) != count) throw EReadError(kReadErrorText);
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(kWriteErrorText);
}

void TStream::Skip(std::int64_t count) {
  // Backward skips are refused, with EReadError, before any seek.
  if (count < 0) throw EReadError(kReadErrorText);
  Seek(count, TSeekOrigin::soCurrent);
}

// --- TMemoryStream ---

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // A position past the end, left by a seek, reads nothing.
  if (position_ >= data_.size()) return 0;
  const std::size_t n = std::min(count, data_.size() - position_);
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  // Writing past the end grows the vector; bytes of any gap before the position are zero.
  if (position_ + count > data_.size()) data_.resize(position_ + count);
  std::memcpy(data_.data() + position_, buffer, count);
  position_ += count;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = static_cast<std::int64_t>(position_);
  if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(data_.size());
  const std::int64_t target = base + offset;
  // Only a target before the start raises; one beyond the end is allowed.
  if (target < 0) throw EReadError(kReadErrorText);
  position_ = static_cast<std::size_t>(target);
  return target;
}

// --- TFileStream ---

namespace {

// Bytes moved by one read or write call: Windows takes an unsigned int count.
constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
// Each read or write call moves at most 1 GiB; the loops call again for the rest.
unsigned ChunkOf(std::size_t count) { return static_cast<unsigned>(std::min(count, kMaxChunk)); }

}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) {
  if (mode == TFileMode::fmOpenRead) {
    fd_ = system::OpenFile(fileName, O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0) {
      bool directory = false;
      // Opening a directory read-only can succeed, so it is closed and refused with EISDIR.
      if (system::FileSize(fd_, &directory) >= 0 && directory) {
        ::close(fd_);
        fd_ = -1;
        errno = EISDIR;
      }
    }
    // errno is taken before the message is built, since building it could change errno.
    if (const int error = errno; fd_ < 0)
      throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error), error);
  } else {
    // The file is created or emptied; 0644 applies only when it is created.
    fd_ = system::OpenFile(fileName, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (const int error = errno; fd_ < 0)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(error), error);
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const auto n = ::read(fd_, out + done, ChunkOf(count - done));
    // An interrupted read is retried; 0 (end of file) or another error ends the loop with a short
    // count, which ReadBuffer turns into EReadError.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    std::size_t chunk = count - done;
    // With write-behind, a write ends on each kWriteBehindBytes boundary, which then goes out.
    if (writeBehind_)
      chunk = std::min(chunk, kWriteBehindBytes - static_cast<std::size_t>(written_) % kWriteBehindBytes);
    const auto n = ::write(fd_, in + done, ChunkOf(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that moves nothing without an error has no errno to tell; call it EIO.
      if (writeError_ == 0) writeError_ = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
    if (writeBehind_) {
      const std::int64_t before = written_;
      written_ += n;
      constexpr auto part = static_cast<std::int64_t>(kWriteBehindBytes);
      // When written_ goes from 3 MiB to 5 MiB, the finished block at 0..4 MiB is handed to the
      // disk; offsets equal file positions only because the file is written from its start.
      if (written_ / part != before / part)
        system::StartWritingOut(fd_, (written_ / part - 1) * part, part);
    }
  }
  return done;
}

int TFileStream::Sync() {
  return system::SyncFile(fd_);
}

int TFileStream::Close() {
  if (fd_ < 0) return 0;
  // The descriptor is gone even when close reports an error, so it is never closed twice.
  const int result = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  return result;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const std::int64_t pos = system::SeekFile(fd_, offset, whence);
  // A failed seek raises EReadError even on a stream being written.
  if (pos < 0) throw EReadError(kReadErrorText);
  return pos;
}

std::int64_t TFileStream::Size() {
  const std::int64_t size = system::FileSize(fd_);
  // When the file size cannot be read, the size is found by seeking to the end instead.
  return size >= 0 ? size : TStream::Size();
}

}  // namespace korvel
