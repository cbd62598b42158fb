#include "Memory.h"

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
  mapping->memory = std::calloc(size ? size : 1, 1);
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
  std::free(mapping->memory);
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
