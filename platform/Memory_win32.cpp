// File mappings and global blocks on Windows: the system's own, behind the platform's handles.
// The handle table stays in front of them, so a released, made-up or other-kind handle is
// refused the same way on every system, and the allocation seam fails the same calls.
#include <windows.h>
// The system header names the ANSI or wide variant through this macro; ours is the contract's.
#undef CreateFileMapping

#include <new>
#include <unordered_map>

#include "platform/HandleTable.h"
#include "platform/Memory.h"
#include "platform/SystemMemory.h"

namespace korvel {

namespace {

// The mapped views, each with the handle of its mapping. The system keeps a section alive while
// a view of it is mapped, so closing the mapping first needs no care here.
std::unordered_map<void*, THandle> gViews;

// Sections and global blocks of 0 bytes cannot be made; they get one byte, as on POSIX.
std::size_t AtLeastOne(std::size_t size) { return size ? size : 1; }

}  // namespace

THandle CreateFileMapping(std::size_t size) {
  if (AllocationSeam::Next()) return 0;
  const auto bytes = static_cast<std::uint64_t>(AtLeastOne(size));
  // Backed by the paging file: zero-filled, and a view of it is memory the DIB canvas draws on.
  HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                        static_cast<DWORD>(bytes >> 32),
                                        static_cast<DWORD>(bytes & 0xFFFFFFFFu), nullptr);
  if (!section) return 0;
  const THandle handle = handles::Insert(handles::FileMappingObject{size, nullptr, false, section});
  if (!handle) ::CloseHandle(section);
  return handle;
}

// Windows refuses to replace or delete a file while a view of it is mapped, so a picture held
// in a view of its own file could no longer be saved over that file (nor the file be removed)
// while the picture lives: files are read here.
THandle CreatePrivateFileMapping(int, std::uint64_t, std::size_t) { return 0; }

void* MapViewOfFile(THandle handle) {
  auto* mapping = handles::Find<handles::FileMappingObject>(handle);
  if (!mapping || mapping->mapped || AllocationSeam::Next()) return nullptr;
  void* view = ::MapViewOfFile(mapping->native, FILE_MAP_WRITE, 0, 0, AtLeastOne(mapping->size));
  if (!view) return nullptr;
  try {
    gViews.emplace(view, handle);
  } catch (const std::bad_alloc&) {
    ::UnmapViewOfFile(view);
    return nullptr;
  }
  mapping->mapped = true;
  mapping->memory = view;
  return view;
}

bool UnmapViewOfFile(void* view) {
  const auto it = gViews.find(view);
  if (it == gViews.end()) return false;
  if (auto* mapping = handles::Find<handles::FileMappingObject>(it->second)) {
    mapping->mapped = false;
    mapping->memory = nullptr;
  }
  gViews.erase(it);
  ::UnmapViewOfFile(view);
  return true;
}

bool CloseHandle(THandle handle) {
  const auto mapping = handles::Remove<handles::FileMappingObject>(handle);
  if (!mapping) return false;
  ::CloseHandle(mapping->native);
  return true;
}

THandle GlobalAlloc(std::size_t size) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, AtLeastOne(size));
  if (!block) return 0;
  const THandle handle = handles::Insert(handles::GlobalBlockObject{size, nullptr, 0, block});
  if (!handle) ::GlobalFree(block);
  return handle;
}

void* GlobalLock(THandle handle) {
  auto* block = handles::Find<handles::GlobalBlockObject>(handle);
  if (!block) return nullptr;
  void* memory = ::GlobalLock(block->native);
  if (memory) ++block->locks;
  return memory;
}

bool GlobalUnlock(THandle handle) {
  auto* block = handles::Find<handles::GlobalBlockObject>(handle);
  if (!block || block->locks == 0) return false;
  ::GlobalUnlock(block->native);
  --block->locks;
  return true;
}

bool GlobalFree(THandle handle) {
  const auto block = handles::Remove<handles::GlobalBlockObject>(handle);
  if (!block) return false;
  for (int i = 0; i < block->locks; ++i) ::GlobalUnlock(block->native);
  ::GlobalFree(block->native);
  return true;
}

long system::MappedViews() { return static_cast<long>(gViews.size()); }

}  // namespace korvel
