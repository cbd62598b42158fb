// RLE8 decoder on arbitrary streams, and encode/decode round trips (see RleFuzz.h).
#include "fuzz/RleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return korvel::fuzz::Run(data, size, 8, korvel::Convert8BitRGBTo8BitRLE,
                           korvel::Convert8BitRLETo8BitRGB);
}
