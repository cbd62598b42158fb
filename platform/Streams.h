// Byte streams: the framework's TStream with file and memory streams.
// ReadBuffer and WriteBuffer raise EReadError / EWriteError when not every byte moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;

  // Move up to count bytes; return how many moved.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Returns the new position. Seeking before the start raises EReadError.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  virtual std::int64_t Size();
  // Bytes left between the position and the end (0 when positioned beyond it).
  std::int64_t Remaining();

  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  // Relative seek forward. Like any seek it may pass the end of the data: the read that follows
  // fails, so a header's later checks still run before the missing bytes are noticed.
  void Skip(std::int64_t count);
};

class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }

  const std::vector<std::uint8_t>& Data() const { return data_; }
  std::vector<std::uint8_t>& Data() { return data_; }

private:
  std::vector<std::uint8_t> data_;
  std::size_t position_ = 0;
};

enum class TFileMode { fmOpenRead, fmCreate };

// A file opened for reading (other writers denied in spirit: we only read) or created/emptied
// for writing. Failing to open raises EFOpenError, failing to create EFCreateError, both naming
// the file.
class TFileStream : public TStream {
public:
  TFileStream(const std::string& fileName, TFileMode mode);
  // Takes over fd, a file descriptor already open; the stream closes it.
  explicit TFileStream(int fd) : fd_(fd) {}
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;

  // The file descriptor, for a private mapping of the file's bytes (CreatePrivateFileMapping).
  int Descriptor() const { return fd_; }

  // The errno of the first write that could not move every byte, 0 while all writes succeeded.
  // A writer that reports only "Stream write error" leaves the reason here.
  int WriteErrorCode() const { return writeError_; }
  // Pushes the written data to the storage device: 0, or the errno of the failure.
  int Sync();
  // For a file that is written from its start and then synced: from now on each further
  // kWriteBehindBytes written are handed to the disk at once, so that the disk writes while the
  // rest is still being written and Sync waits only for the last part.
  void WriteBehind() { writeBehind_ = true; }
  static constexpr std::size_t kWriteBehindBytes = std::size_t{4} << 20;
  // Closes the file now instead of in the destructor: 0, or the errno of the failure (data a
  // file system had still to write can fail only here).
  int Close();
  // Hands the descriptor over to the caller, open; the stream no longer closes it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_ = -1;
  int writeError_ = 0;
  bool writeBehind_ = false;
  // Bytes written since WriteBehind; each whole kWriteBehindBytes of them went to the disk.
  std::int64_t written_ = 0;
};

}  // namespace korvel
