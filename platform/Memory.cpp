#include "platform/Memory.h"

#include <atomic>
#include <cstdlib>

#include "platform/Errors.h"
#include "platform/HandleTable.h"
#include "platform/SystemMemory.h"

namespace korvel {

namespace {

// Atomic: the conversions' threads take work memory of their own.
std::atomic<long> gFailAt{0};
std::atomic<long> gCount{0};
std::atomic<long> gHeapBlocks{0};  // live; the other counts come from the tables

}  // namespace

void AllocationSeam::FailAt(long n) {
  gFailAt = n;
  gCount = 0;
}

long AllocationSeam::Count() { return gCount; }

bool AllocationSeam::Next() {
  const long count = ++gCount;
  const long failAt = gFailAt.load();
  return failAt > 0 && count == failAt;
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
  return {gHeapBlocks.load(), handles::Count<handles::FileMappingObject>(), system::MappedViews(),
          handles::Count<handles::GlobalBlockObject>()};
}

// Both systems' blocks keep the size asked for (the system's own may be rounded up) and their
// lock count in the handle table.
std::size_t GlobalSize(THandle handle) {
  const auto* block = handles::Find<handles::GlobalBlockObject>(handle);
  return block ? block->size : 0;
}

int GlobalLockCount(THandle handle) {
  const auto* block = handles::Find<handles::GlobalBlockObject>(handle);
  return block ? block->locks : 0;
}

}  // namespace korvel
