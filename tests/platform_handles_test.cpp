// Platform handles: palettes, file mappings and global memory blocks live behind one table of
// handles, so that a stale, made-up or other-kind handle is refused by every call with the
// platform's failure value, and never reaches freed or foreign memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/Palette.h"

namespace korvel {
namespace {

// Two entries, so a live palette from here reports a size of 2, and each call gives a new handle
// that a test may delete or pass to the wrong kind's calls.
THandle NewPalette() {
  const TPaletteEntry entries[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  return CreatePalette(entries, 2);
}

// Every call on a palette, a mapping or a block, given a handle that is not one of its kind.
void ExpectPaletteCallsRefuse(THandle handle) {
  // The 9s are a marker: a refused GetPaletteEntries must write nothing, and peRed still being 9
  // shows that the buffer was left alone.
  TPaletteEntry out[2] = {{9, 9, 9, 9}, {9, 9, 9, 9}};
  EXPECT_EQ(GetPaletteEntries(handle, 0, 2, out), 0);
  EXPECT_EQ(out[0].peRed, 9);
  EXPECT_EQ(GetPaletteSize(handle), 0);
  EXPECT_FALSE(DeleteObject(handle));
}

void ExpectMappingCallsRefuse(THandle handle) {
  EXPECT_EQ(MapViewOfFile(handle), nullptr);
  EXPECT_FALSE(CloseHandle(handle));
}

void ExpectBlockCallsRefuse(THandle handle) {
  EXPECT_EQ(GlobalLock(handle), nullptr);
  EXPECT_FALSE(GlobalUnlock(handle));
  EXPECT_EQ(GlobalSize(handle), 0u);
  EXPECT_EQ(GlobalLockCount(handle), 0);
  // GlobalFree comes last, so the calls that only read or lock are checked before the one that
  // would release a handle wrongly taken as a block.
  EXPECT_FALSE(GlobalFree(handle));
}

// The counts were taken before any refused call, so a call that quietly made or released a
// mapping, view, block or palette under a bad handle shows up as a changed count.
void ExpectSameCounts(const MemoryCounters& before, long palettes) {
  const MemoryCounters now = LiveMemory();
  EXPECT_EQ(now.fileMappings, before.fileMappings);
  EXPECT_EQ(now.mappedViews, before.mappedViews);
  EXPECT_EQ(now.globalBlocks, before.globalBlocks);
  EXPECT_EQ(LivePalettes(), palettes);
}

TEST(PlatformHandles, UnknownHandlesAreRefusedByEveryCall) {
  struct Case {
    std::string name;
    THandle handle;
  };
  std::vector<Case> cases;
  // Each handle is released at once, and the ASSERTs make sure that the release worked, so that
  // later calls meet a handle that really is stale.
  const THandle stalePalette = NewPalette();
  ASSERT_TRUE(DeleteObject(stalePalette));
  const THandle staleMapping = CreateFileMapping(16);
  ASSERT_TRUE(CloseHandle(staleMapping));
  const THandle staleBlock = GlobalAlloc(16);
  ASSERT_TRUE(GlobalFree(staleBlock));
  // This mapping had a view that was unmapped and then closed, so it checks that this full life
  // also leaves the handle refused.
  const THandle mappedThenClosed = CreateFileMapping(16);
  void* view = MapViewOfFile(mappedThenClosed);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(UnmapViewOfFile(view));
  ASSERT_TRUE(CloseHandle(mappedThenClosed));
  // Its address is used as a handle, and the check after the loop shows that no call wrote through
  // it.
  std::uint64_t local = 0;
  cases.push_back({"none", 0});
  cases.push_back({"deleted palette", stalePalette});
  cases.push_back({"closed mapping", staleMapping});
  cases.push_back({"mapping unmapped and closed", mappedThenClosed});
  cases.push_back({"freed block", staleBlock});
  // This value lies near real handles, and no create call here is expected to have returned it.
  cases.push_back({"never handed out", staleBlock + 1000});
  cases.push_back({"all bits set", ~THandle{0}});
  cases.push_back({"the address of an object", reinterpret_cast<THandle>(&local)});

  // The counts are taken after all setup, so only the refused calls in the loop can change them.
  const MemoryCounters memory = LiveMemory();
  const long palettes = LivePalettes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPaletteCallsRefuse(c.handle);
    ExpectMappingCallsRefuse(c.handle);
    ExpectBlockCallsRefuse(c.handle);
    ExpectSameCounts(memory, palettes);
  }
  // The object at the address passed as a handle still holds 0, so no call wrote through it.
  EXPECT_EQ(local, 0u);
}

TEST(PlatformHandles, AHandleOfAnotherKindIsRefusedAndLeftAsItWas) {
  const THandle palette = NewPalette();
  const THandle mapping = CreateFileMapping(8);
  const THandle block = GlobalAlloc(8);
  // The three kinds get distinct handle values from the one table, so a handle alone is enough to
  // tell its kind.
  ASSERT_NE(palette, 0u);
  ASSERT_NE(mapping, 0u);
  ASSERT_NE(block, 0u);
  EXPECT_NE(palette, mapping);
  EXPECT_NE(mapping, block);
  EXPECT_NE(palette, block);
  const MemoryCounters memory = LiveMemory();
  const long palettes = LivePalettes();

  // Each kind's calls get the other two kinds' handles, and all of them must refuse and leave the
  // objects as they were.
  for (const THandle other : {mapping, block}) ExpectPaletteCallsRefuse(other);
  for (const THandle other : {palette, block}) ExpectMappingCallsRefuse(other);
  for (const THandle other : {palette, mapping}) ExpectBlockCallsRefuse(other);
  ExpectSameCounts(memory, palettes);

  // Each still works as its own kind.
  EXPECT_EQ(GetPaletteSize(palette), 2);
  // The lock gives the block's own 8 bytes, and filling all of them shows the memory is usable
  // before the view is compared with it.
  auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  std::memset(bytes, 0x5A, 8);
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_EQ(GlobalSize(block), 8u);
  void* view = MapViewOfFile(mapping);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(UnmapViewOfFile(bytes));  // a block's memory is no view
  EXPECT_TRUE(UnmapViewOfFile(view));
  // Every object is released in the end, and each release must still succeed after the refused
  // calls on it.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(GlobalFree(block));
  EXPECT_TRUE(DeleteObject(palette));
}

TEST(PlatformHandles, UnmapRefusesAddressesThatAreNotMappedViews) {
  const THandle mapping = CreateFileMapping(32);
  auto* view = static_cast<std::uint8_t*>(MapViewOfFile(mapping));
  ASSERT_NE(view, nullptr);
  const MemoryCounters memory = LiveMemory();
  std::uint8_t local[4] = {};
  // A null address, a local array and an address one byte inside a real view are all refused; only
  // a view's start address unmaps it.
  for (void* address : {static_cast<void*>(nullptr), static_cast<void*>(local),
                        static_cast<void*>(view + 1)}) {
    EXPECT_FALSE(UnmapViewOfFile(address));
  }
  EXPECT_EQ(LiveMemory().mappedViews, memory.mappedViews);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(UnmapViewOfFile(view));  // already unmapped
  // The baseline was taken while the view was live, so after the unmap the count is one lower.
  EXPECT_EQ(LiveMemory().mappedViews, memory.mappedViews - 1);
  EXPECT_TRUE(CloseHandle(mapping));
}

TEST(PlatformHandles, AMappingHasOneViewAndKeepsItsMemoryUntilTheViewIsUnmapped) {
  const MemoryCounters memory = LiveMemory();
  const THandle mapping = CreateFileMapping(64);
  auto* view = static_cast<std::uint8_t*>(MapViewOfFile(mapping));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[63], 0);  // zero-filled
  EXPECT_EQ(MapViewOfFile(mapping), nullptr);  // one view at a time

  // Closing releases the mapping's handle but not its live view: the mapping count is back to its
  // start, while one view still counts until it is unmapped.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_EQ(LiveMemory().fileMappings, memory.fileMappings);
  EXPECT_EQ(LiveMemory().mappedViews, memory.mappedViews + 1);
  // The closed handle is refused even though its view still holds memory.
  ExpectMappingCallsRefuse(mapping);
  view[0] = 1;  // still the view's memory
  view[63] = 2;
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_EQ(LiveMemory().mappedViews, memory.mappedViews);

  // Unmapped before closing, a mapping can be mapped again.
  const THandle again = CreateFileMapping(4);
  EXPECT_NE(again, mapping);  // a released handle is never handed out again
  void* first = MapViewOfFile(again);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(UnmapViewOfFile(first));
  // A mapping unmapped before closing can be mapped again, and here the new view is expected at
  // the same address as the first.
  EXPECT_EQ(MapViewOfFile(again), first);
  EXPECT_TRUE(UnmapViewOfFile(first));
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_EQ(LiveMemory().fileMappings, memory.fileMappings);
  EXPECT_EQ(LiveMemory().mappedViews, memory.mappedViews);
}

TEST(PlatformHandles, GlobalBlockLocksNest) {
  // A block of zero bytes still gets a nonzero handle and can be locked.
  const THandle block = GlobalAlloc(0);
  ASSERT_NE(block, 0u);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_FALSE(GlobalUnlock(block));  // not locked
  void* first = GlobalLock(block);
  EXPECT_NE(first, nullptr);
  // Locks nest: a second lock returns the same pointer and raises the count to 2, so two unlocks
  // succeed and a third fails.
  EXPECT_EQ(GlobalLock(block), first);
  EXPECT_EQ(GlobalLockCount(block), 2);
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_TRUE(GlobalFree(block));
  // A freed block's handle is refused by every block call.
  ExpectBlockCallsRefuse(block);
}

}  // namespace
}  // namespace korvel
