// How many threads a conversion uses, and the one way it uses them: consecutive bands of rows
// (or of any other count of independent items), each on its own thread, the first on the
// calling thread. Work is split only where each band's bytes are the same whichever thread
// makes them, so the result never depends on the thread count.
#pragma once

#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace korvel {

// The threads for a job of workBytes bytes (what it reads plus what it writes): the machine's
// cores, or KORVEL_THREADS when that is a number from 1 up, but never so many that a thread gets
// less than kBytesPerThread: starting and joining a thread costs about as much as converting that
// many bytes, so small pictures stay on the calling thread.
int ConversionThreads(std::int64_t workBytes);
inline constexpr std::int64_t kBytesPerThread = std::int64_t{1} << 18;

// Makes ConversionThreads return Count whatever the size (0: back to the rule above). For tests
// and benchmarks that compare thread counts; not meant to change while a conversion runs.
void SetConversionThreads(int Count);

// Calls bandFn(band, begin, end) for bands consecutive parts of [0, count), which together cover
// it in order; band 0 runs on the calling thread. Returns when all are done. An exception
// from a band is raised again here, the lowest band's when several fail. When no thread can be
// started, the bands run on the calling thread one after another.
template <class BandFn>
void RunBands(std::int64_t count, int bands, BandFn&& bandFn) {
  if (bands > count) bands = static_cast<int>(count < 1 ? 1 : count);
  if (bands <= 1) {
    bandFn(0, std::int64_t{0}, count);
    return;
  }
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(bands));
  auto runBand = [&](int band) {
    try {
      bandFn(band, count * band / bands, count * (band + 1) / bands);
    } catch (...) {
      errors[static_cast<std::size_t>(band)] = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(bands - 1));
  int started = 1;
  try {
    for (; started < bands; ++started) workers.emplace_back(runBand, started);
  } catch (const std::system_error&) {
    // The bands no thread took run here after the first.
  }
  runBand(0);
  for (int band = started; band < bands; ++band) runBand(band);
  for (std::thread& worker : workers) worker.join();
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

}  // namespace korvel
