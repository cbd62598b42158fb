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

// A private file view's pages: they start lead bytes before its memory.
void FreeFileView(void* memory, std::size_t lead, std::size_t size) {
  ::munmap(static_cast<char*>(memory) - lead, lead + size);
}

void FreeMapping(const handles::FileMappingObject& mapping) {
  if (mapping.file)
    FreeFileView(mapping.memory, mapping.lead, mapping.size);
  else
    FreeMappingMemory(mapping.memory, mapping.size);
}

// The mapped views by address. A view is what UnmapViewOfFile is given; an address that is not
// one of these is refused. A mapping closed while its view is still mapped leaves the memory to
// the view, as the platform does, and the unmap frees it.
struct MappedView {
  std::size_t size;
  THandle mapping;  // the mapping's handle, unknown to the table once the mapping is closed
  bool file;
  std::size_t lead;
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

THandle CreatePrivateFileMapping(int fd, std::uint64_t offset, std::size_t size) {
  if (fd < 0 || size == 0) return 0;
  const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t start = offset / pageSize * pageSize;
  const auto lead = static_cast<std::size_t>(offset - start);
  // Mapped for reading first, with every page entered at once (a page fault for each 4 KB
  // read would cost about what copying it does); then made writable, which leaves the file's
  // pages shared until a write copies one. Populating a writable private mapping would copy
  // them all.
  void* pages = ::mmap(nullptr, lead + size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd,
                       static_cast<off_t>(start));
  if (pages == MAP_FAILED) return 0;
  if (::mprotect(pages, lead + size, PROT_READ | PROT_WRITE) != 0) {
    ::munmap(pages, lead + size);
    return 0;
  }
  void* memory = static_cast<char*>(pages) + lead;
  const THandle handle =
      handles::Insert(handles::FileMappingObject{size, memory, false, nullptr, true, lead});
  if (!handle) FreeFileView(memory, lead, size);
  return handle;
}

void* MapViewOfFile(THandle handle) {
  auto* mapping = handles::Find<handles::FileMappingObject>(handle);
  if (!mapping || mapping->mapped || AllocationSeam::Next()) return nullptr;
  try {
    gViews.emplace(mapping->memory, MappedView{mapping->size, handle, mapping->file, mapping->lead});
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
  else if (mapped.file)
    FreeFileView(view, mapped.lead, mapped.size);
  else
    FreeMappingMemory(view, mapped.size);
  return true;
}

bool CloseHandle(THandle handle) {
  const auto mapping = handles::Remove<handles::FileMappingObject>(handle);
  if (!mapping) return false;
  if (!mapping->mapped) FreeMapping(*mapping);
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
