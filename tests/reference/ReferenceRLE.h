// The run-length codecs as their rules state them, one byte or one pixel at a time.
#pragma once

#include <cstdint>

#include "VxDIB/VxDIBTypes.h"
#include "tests/reference/ReferenceOutcome.h"

namespace korvel::reference {

// The encoder's rules applied one byte at a time, written as plainly as possible, to check the
// encoders (which take many bytes of one state at once). Rows are given in stream order, each
// as its pixel bytes; capacity is the size of the plain picture, which the stream may not pass.
class ModelEncoder {
public:
  ModelEncoder(int bitCount, std::int64_t capacity) : bitCount_(bitCount), capacity_(capacity) {}

  bool Failed() const { return failed_; }
  const Bytes& Stream() const { return out_; }

  void Row(const Bytes& row, std::int64_t width);
  void End();

private:
  bool Room(std::size_t need);
  void Put(std::size_t a, std::uint8_t b);
  std::size_t Count(std::size_t bytes);
  void Pair(std::size_t k, std::uint8_t v);
  void Absolute(const Bytes& lit);

  int bitCount_;
  std::int64_t capacity_;
  std::int64_t left_ = 0;
  bool failed_ = false;
  Bytes out_;
};

// Encodes a plain 8- or 4-bit picture (rows of a top-down source are taken bottom row first).
Outcome EncodeRLE(const TDIBInfos& source);

// Decodes a BI_RLE8 or BI_RLE4 stream into plain rows (stream row 0 is the first stored row).
Outcome DecodeRLE(const TDIBInfos& source);

}  // namespace korvel::reference
