// Feeds arbitrary bytes to the PNG reader. A picture that loads must survive pixel access over
// its whole area, and writing it as PNG and reading that back must give the same DIB again.
#include <cstddef>
#include <cstdint>

#include "fuzz/FormatsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korvel::fuzz::ReadWriteRead(korvel::ReadPng, data, size);
}
