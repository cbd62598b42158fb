#include "Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "Errors.h"

namespace korvel {

namespace {

long gFailAt = 0;
long gCount = 0;
MemoryCounters gLive{};

struct FileMapping {
  std::size_t size;
  void* memory;
  bool mapped;
};

// Large mappings (a photograph's pixels, or a conversion's result) are written whole right after
// they are made. They get their own pages, aligned to and asking for 2 MB huge pages, so that
// filling 36 MB costs a few dozen page faults instead of some nine thousand. Small ones come from
// the heap, which reuses memory.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kOwnPagesFrom = 2 * kHugePage;

void* MappingMemory(std::size_t size) {
  if (size < kOwnPagesFrom) return std::calloc(size ? size : 1, 1);
  const std::size_t length = size + kHugePage;
  void* raw = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  // Keep the 2 MB-aligned part and give the ends back.
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = start + length;
  const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t used = aligned + (size + pageSize - 1) / pageSize * pageSize;
  if (end > used) ::munmap(reinterpret_cast<void*>(used), end - used);
  void* memory = reinterpret_cast<void*>(aligned);
  ::madvise(memory, size, MADV_HUGEPAGE);  // a hint: without huge pages it works all the same
  return memory;
}

void FreeMappingMemory(void* memory, std::size_t size) {
  if (size < kOwnPagesFrom)
    std::free(memory);
  else
    ::munmap(memory, size);
}

struct GlobalBlock {
  std::size_t size;
  void* memory;
  int locks;
};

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
  ++gLive.heapBlocks;
  return block;
}

void HeapFree(void* block) {
  if (!block) return;
  std::free(block);
  --gLive.heapBlocks;
}

THandle CreateFileMapping(std::size_t size) {
  if (AllocationSeam::Next()) return 0;
  auto* mapping = new (std::nothrow) FileMapping{size, nullptr, false};
  if (!mapping) return 0;
  mapping->memory = MappingMemory(size);
  if (!mapping->memory) {
    delete mapping;
    return 0;
  }
  ++gLive.fileMappings;
  return reinterpret_cast<THandle>(mapping);
}

void* MapViewOfFile(THandle handle) {
  auto* mapping = reinterpret_cast<FileMapping*>(handle);
  if (!mapping || mapping->mapped || AllocationSeam::Next()) return nullptr;
  mapping->mapped = true;
  ++gLive.mappedViews;
  return mapping->memory;
}

// A view is identified by its address; the mapping that owns it is found at CloseHandle time,
// so unmapping only records that the view is gone.
bool UnmapViewOfFile(void* view) {
  if (!view) return false;
  --gLive.mappedViews;
  return true;
}

bool CloseHandle(THandle handle) {
  auto* mapping = reinterpret_cast<FileMapping*>(handle);
  if (!mapping) return false;
  FreeMappingMemory(mapping->memory, mapping->size);
  delete mapping;
  --gLive.fileMappings;
  return true;
}

THandle GlobalAlloc(std::size_t size) {
  auto* block = new (std::nothrow) GlobalBlock{size, nullptr, 0};
  if (!block) return 0;
  block->memory = std::calloc(size ? size : 1, 1);
  if (!block->memory) {
    delete block;
    return 0;
  }
  ++gLive.globalBlocks;
  return reinterpret_cast<THandle>(block);
}

void* GlobalLock(THandle handle) {
  auto* block = reinterpret_cast<GlobalBlock*>(handle);
  if (!block) return nullptr;
  ++block->locks;
  return block->memory;
}

bool GlobalUnlock(THandle handle) {
  auto* block = reinterpret_cast<GlobalBlock*>(handle);
  if (!block || block->locks == 0) return false;
  --block->locks;
  return true;
}

std::size_t GlobalSize(THandle handle) {
  auto* block = reinterpret_cast<GlobalBlock*>(handle);
  return block ? block->size : 0;
}

int GlobalLockCount(THandle handle) {
  auto* block = reinterpret_cast<GlobalBlock*>(handle);
  return block ? block->locks : 0;
}

void GlobalFree(THandle handle) {
  auto* block = reinterpret_cast<GlobalBlock*>(handle);
  if (!block) return;
  std::free(block->memory);
  delete block;
  --gLive.globalBlocks;
}

MemoryCounters LiveMemory() { return gLive; }

}  // namespace korvel
