// Every conversion that splits its work across threads, on one thread and on several, and on
// several without the processor's bit gather: the results must be the same bytes, or the same
// error.
//
// Input: byte 0 picks the conversion, bytes 1-2 the width (1..512), byte 3 the height (1..64;
// bit 7 makes the picture top-down), byte 4 the thread count compared with one (2..5). The rest
// is the picture's bytes as stored (plain rows, or a run-length stream for the decoders),
// repeated to fill the rows; a stream is taken as it is.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "VxDIB/VxProcessor.h"
#include "tests/ThreadCompare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvel;
  if (size < 6) return 0;
  const auto& jobs = test::ThreadedJobs();
  const test::ThreadedJob& job = jobs[data[0] % jobs.size()];
  const int width = 1 + ((data[1] | data[2] << 8) % 512);
  const int height = (1 + (data[3] & 63)) * ((data[3] & 0x80) ? -1 : 1);
  const int threads = 2 + data[4] % 4;
  const std::vector<std::uint8_t> tail(data + 5, data + size);

  std::vector<std::uint8_t> bytes;
  if (job.compression == BI_RGB) {
    const std::int64_t stored = RowStride(width, job.bitCount) * std::abs(height);
    bytes.resize(static_cast<std::size_t>(stored));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = tail[i % tail.size()];
  } else {
    bytes = tail;
  }
  test::DIBRecord source({.width = width, .height = height, .bitCount = job.bitCount,
                          .compression = job.compression},
                         bytes);
  for (int i = 0; i < 256; ++i)
    source.infos.ColorTable[i] = {static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(i ^ 0x5A),
                                  static_cast<std::uint8_t>(255 - i), 0};
  const std::string one = test::Outcome(job, source.infos, 1);
  if (test::Outcome(job, source.infos, threads) != one) std::abort();
  SetBitGather(false);
  const std::string shifted = test::Outcome(job, source.infos, threads);
  SetBitGather(true);
  if (shifted != one) std::abort();
  return 0;
}
