// File mappings and global blocks on POSIX: anonymous memory behind the platform's handles.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "platform/HandleTable.h"
#include "platform/Memory.h"
#include "platform/SystemMemory.h"

namespace korvel {

namespace {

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

// The mapped views by address. A view is what UnmapViewOfFile is given; an address that is not
// one of these is refused. A mapping closed while its view is still mapped leaves the memory to
// the view, as the platform does, and the unmap frees it.
struct MappedView {
  std::size_t size;
  THandle mapping;  // the mapping's handle, unknown to the table once the mapping is closed
};
std::unordered_map<void*, MappedView> gViews;

}  // namespace

THandle CreateFileMapping(std::size_t size) {
  if (AllocationSeam::Next()) return 0;
  void* memory = MappingMemory(size);
  if (!memory) return 0;
  const THandle handle = handles::Insert(handles::FileMappingObject{size, memory, false});
  if (!handle) FreeMappingMemory(memory, size);
  return handle;
}

void* MapViewOfFile(THandle handle) {
  auto* mapping = handles::Find<handles::FileMappingObject>(handle);
  if (!mapping || mapping->mapped || AllocationSeam::Next()) return nullptr;
  try {
    gViews.emplace(mapping->memory, MappedView{mapping->size, handle});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  mapping->mapped = true;
  return mapping->memory;
}

bool UnmapViewOfFile(void* view) {
  const auto it = gViews.find(view);
  if (it == gViews.end()) return false;
  const MappedView mapped = it->second;
  gViews.erase(it);
  if (auto* mapping = handles::Find<handles::FileMappingObject>(mapped.mapping))
    mapping->mapped = false;
  else
    FreeMappingMemory(view, mapped.size);
  return true;
}

bool CloseHandle(THandle handle) {
  const auto mapping = handles::Remove<handles::FileMappingObject>(handle);
  if (!mapping) return false;
  if (!mapping->mapped) FreeMappingMemory(mapping->memory, mapping->size);
  return true;
}

THandle GlobalAlloc(std::size_t size) {
  void* memory = std::calloc(size ? size : 1, 1);
  if (!memory) return 0;
  const THandle handle = handles::Insert(handles::GlobalBlockObject{size, memory, 0});
  if (!handle) std::free(memory);
  return handle;
}

void* GlobalLock(THandle handle) {
  auto* block = handles::Find<handles::GlobalBlockObject>(handle);
  if (!block) return nullptr;
  ++block->locks;
  return block->memory;
}

bool GlobalUnlock(THandle handle) {
  auto* block = handles::Find<handles::GlobalBlockObject>(handle);
  if (!block || block->locks == 0) return false;
  --block->locks;
  return true;
}

bool GlobalFree(THandle handle) {
  const auto block = handles::Remove<handles::GlobalBlockObject>(handle);
  if (!block) return false;
  std::free(block->memory);
  return true;
}

long system::MappedViews() { return static_cast<long>(gViews.size()); }

}  // namespace korvel
