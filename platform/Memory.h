// Memory services: heap blocks, file-mapping objects and global memory blocks.
//
// Pixel memory comes either from the heap or from a "file-mapping object". Here a mapping is an
// anonymous, zero-filled block behind a non-zero handle: the DIB canvas draws on its view in
// place, and it costs no more than a heap block (a memfd would cost a system call on creation
// and a page fault per 4 KB written, for every card and every conversion step).
//
// Every pixel allocation passes one seam (AllocationSeam) that a test can make fail on the Nth
// call, so each failure path of a picture-replacing operation can be exercised.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvel {

using THandle = std::uintptr_t;  // 0 means none

class AllocationSeam {
public:
  // Make the Nth allocation from now fail (1 = the next one); 0 turns failures off.
  static void FailAt(long n);
  // Allocations that went through the seam since the last FailAt / Reset.
  static long Count();
  static void Reset() { FailAt(0); }
  // Called by each allocation; true when this one must fail.
  static bool Next();
};

// Zeroed heap block of size bytes; EOutOfMemory when it cannot be had. size may be 0.
void* HeapAllocZeroed(std::size_t size);
void HeapFree(void* block);

// Mappings, global blocks and palettes share one table of handles (HandleTable.h): a handle that
// was never handed out, was already released, or is of another kind is unknown to every call
// below, which refuses it without touching any memory.

// File mappings: CreateFileMapping returns 0 on failure. MapViewOfFile returns nullptr for an
// unknown handle or a mapping whose view is already mapped. UnmapViewOfFile returns false for an
// address that is not a mapped view, CloseHandle for an unknown handle. A mapping closed while
// its view is mapped keeps its memory until the view is unmapped.
THandle CreateFileMapping(std::size_t size);
// A mapping of size bytes (at least 1) of an open file (fd, as TFileStream holds it) from
// offset on, private and copy-on-write: its view reads the file's bytes, a write to the view
// copies only the pages it touches, and the file never changes. Released as any mapping. 0
// when the system cannot map the file; the caller then reads it. Reading a page of the view
// whose part of the file another program has since cut off raises SIGBUS. Windows always
// gives 0: it keeps a mapped file from being replaced, which would stop a picture from being
// saved over the file it came from.
THandle CreatePrivateFileMapping(int fd, std::uint64_t offset, std::size_t size);
void* MapViewOfFile(THandle mapping);
bool UnmapViewOfFile(void* view);
bool CloseHandle(THandle mapping);

// Global memory blocks for clipboard data. GlobalAlloc returns 0 on failure; blocks start zeroed.
// For an unknown handle GlobalLock returns nullptr, GlobalSize and GlobalLockCount 0, and
// GlobalUnlock and GlobalFree false; GlobalUnlock is false too for a block that is not locked.
THandle GlobalAlloc(std::size_t size);
void* GlobalLock(THandle block);
bool GlobalUnlock(THandle block);
std::size_t GlobalSize(THandle block);
int GlobalLockCount(THandle block);
bool GlobalFree(THandle block);

// Live objects, for tests that check that every buffer was released.
struct MemoryCounters {
  long heapBlocks;
  long fileMappings;
  long mappedViews;
  long globalBlocks;
};
MemoryCounters LiveMemory();

}  // namespace korvel
