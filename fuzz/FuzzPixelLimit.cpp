// Every fuzz target and its corpus replay run with a pixel limit of a megapixel: a few bytes
// that claim a picture of gigapixels are then refused at once, as a caller with a small limit
// would refuse them, and the fuzzer spends its time on inputs that reach the decoders.
#include <cstdint>

#include "VxDIB/VxLibrary.h"

namespace {

[[maybe_unused]] const bool kLimitSet = [] {
  korvel::SetVxDIBPixelLimit(std::int64_t{1} << 20);
  return true;
}();

}  // namespace
