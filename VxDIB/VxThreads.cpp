/*
 * Picks the thread count of a conversion: a count set through SetConversionThreads wins; otherwise
 * it is the smaller of the default count and one thread per kBytesPerThread bytes of work.
 */
#include "VxDIB/VxThreads.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace korvel {

namespace {

std::atomic<int> gForcedThreads{0};

// KORVEL_THREADS when it is a number from 1 up, else the machine's cores; read once.
int DefaultThreads() {
  static const int threads = [] {
    if (const char* text = std::getenv("KORVEL_THREADS")) {
      char* end = nullptr;
      const long asked = std::strtol(text, &end, 10);
      // Text with trailing characters, or a number below 1, falls back to the cores; a number
      // above 256 becomes 256.
      if (end != text && *end == '\0' && asked >= 1) return static_cast<int>(std::min(asked, 256L));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }();
  return threads;
}

}  // namespace

int ConversionThreads(std::int64_t workBytes) {
  if (const int forced = gForcedThreads.load(std::memory_order_relaxed)) return forced;
  // 600000 bytes allow 2 threads; anything under 262144 divides to 0 and is raised to 1.
  const std::int64_t bySize = std::max<std::int64_t>(1, workBytes / kBytesPerThread);
  return static_cast<int>(std::min<std::int64_t>(DefaultThreads(), bySize));
}

void SetConversionThreads(int Count) {
  gForcedThreads.store(std::max(Count, 0), std::memory_order_relaxed);
}

}  // namespace korvel
