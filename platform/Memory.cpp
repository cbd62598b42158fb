#include "platform/Memory.h"

#include <cstdlib>

#include "platform/Errors.h"
#include "platform/HandleTable.h"
#include "platform/SystemMemory.h"

namespace korvel {

namespace {

long gFailAt = 0;
long gCount = 0;
long gHeapBlocks = 0;  // live; the other counts come from the tables

}  // namespace

void AllocationSeam::FailAt(long n) {
  gFailAt = n;
  gCount = 0;
}

long AllocationSeam::Count() { return gCount; }

bool AllocationSeam::Next() {
  ++gCount;
  return gFailAt > 0 && gCount == gFailAt;
}

void* HeapAllocZeroed(std::size_t size) {
  if (AllocationSeam::Next()) RaiseOutOfMemory();
  void* block = std::calloc(size ? size : 1, 1);
  if (!block) RaiseOutOfMemory();
  ++gHeapBlocks;
  return block;
}

void HeapFree(void* block) {
  if (!block) return;
  std::free(block);
  --gHeapBlocks;
}

MemoryCounters LiveMemory() {
  return {gHeapBlocks, handles::Count<handles::FileMappingObject>(), system::MappedViews(),
          handles::Count<handles::GlobalBlockObject>()};
}

}  // namespace korvel
