// The DIB object: sharing, copy-on-write, assignment, size and bit-count changes, notifications,
// and that every failing allocation leaves the object exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "VxDIB/VxDIB.h"
#include "platform/Clipboard.h"
#include "platform/Memory.h"
#include "platform/Streams.h"
#include "tests/BmpBuilder.h"

namespace korvel {
namespace {

using test::BmpSpec;
using test::BuildBmp;
using test::Bytes;
using test::LoadBytes;
using test::SaveBytes;

// A 74 x 94 four-bit picture with 16 colours; 40 is the padded row length, since 74 pixels of 4
// bits take 37 bytes, rounded up to a multiple of four.
Bytes Card4() {
  BmpSpec s;
  s.width = 74;
  s.height = 94;
  s.bitCount = 4;
  s.clrUsed = 16;
  s.colors = test::GreyishQuads(16);
  s.pixels = test::MakeRows(94, 40, [](int r, int b) { return r + b; });
  return BuildBmp(s);
}

// Counts the two notifications of a graphic.
struct Watch {
  // Number of OnChange calls seen since the watch was made.
  int changes = 0;
  explicit Watch(TVxDIB& dib) {
    // Replaces any handler already set on the DIB, so only one watch per object counts at a time.
    dib.OnChange = [this](TGraphic*) { ++changes; };
    // Clearing the flag first lets a test tell whether the operation under test sets it again.
    dib.SetPaletteModified(false);
  }
};

// The default picture is one 8-bit pixel with a full 256-entry table, file-mapped storage and the
// palette-modified flag already set.
TEST(DIBObject, NewObjectHoldsOneBlackPixel) {
  TVxDIB dib;
  EXPECT_EQ(dib.GetWidth(), 1);
  EXPECT_EQ(dib.GetHeight(), 1);
  EXPECT_EQ(dib.GetBitCount(), 8);
  EXPECT_EQ(dib.ColorCount(), 256);
  EXPECT_FALSE(dib.GetEmpty());
  EXPECT_TRUE(dib.GetUseFMO());
  EXPECT_EQ(dib.MonoColor, 0xFFFFFFu);
  EXPECT_EQ(dib.ReductionMode, 0);
  EXPECT_EQ(dib.HalftoneMode, 0);
  EXPECT_TRUE(dib.GetPaletteModified());
  EXPECT_FALSE(dib.Storage().PaletteChanged);
}

// Assign shares the source's storage, raising its count, and copies MonoColor, ReductionMode and
// HalftoneMode, with exactly one change notification.
TEST(DIBObject, AssignSharesAndCopiesSettings) {
  TVxDIB a, b;
  LoadBytes(a, Card4());
  a.MonoColor = 0x123456;
  a.ReductionMode = 1;
  a.HalftoneMode = 2;
  Watch watch(b);
  b.Assign(&a);
  EXPECT_EQ(&b.Storage(), &a.Storage());
  EXPECT_EQ(a.Storage().RefCount(), 2);
  EXPECT_EQ(b.MonoColor, 0x123456u);
  EXPECT_EQ(b.ReductionMode, 1);
  EXPECT_EQ(b.HalftoneMode, 2);
  EXPECT_EQ(watch.changes, 1);
  EXPECT_TRUE(b.GetPaletteModified());

  b.Assign(&a);  // already sharing: the count stays
  EXPECT_EQ(a.Storage().RefCount(), 2);

  // Assigning an object to itself must not notify or touch the count.
  Watch self(a);
  a.Assign(&a);
  EXPECT_EQ(self.changes, 0);
  EXPECT_EQ(a.Storage().RefCount(), 2);

  TVxDIB c;
  a.AssignTo(&c);  // AssignTo another DIB shares too
  EXPECT_EQ(a.Storage().RefCount(), 3);
}

// The mapping count taken first must come back once the last owner is gone, which shows the
// storage is freed with its final reference and not before.
TEST(DIBObject, SharedPictureOutlivesEachOwner) {
  const long mappings = LiveMemory().fileMappings;
  auto a = std::make_unique<TVxDIB>();
  LoadBytes(*a, Card4());
  auto b = std::make_unique<TVxDIB>();
  b->Assign(a.get());
  a.reset();
  EXPECT_EQ(b->Storage().RefCount(), 1);
  // The surviving owner still reads the loaded pixels after the first owner is destroyed.
  EXPECT_EQ(b->GetPixels(3, 93), 1);
  b.reset();
  EXPECT_EQ(LiveMemory().fileMappings, mappings);
}

// UniqueDIB splits shared storage silently, with no OnChange, yet still marks the palette
// modified; the copy starts without a cached palette handle.
TEST(DIBObject, UniqueDIBCopiesOnceAndAnnouncesNothing) {
  TVxDIB a, b;
  LoadBytes(a, Card4());
  b.Assign(&a);
  Watch watch(b);
  b.UniqueDIB();
  ASSERT_NE(&b.Storage(), &a.Storage());
  EXPECT_EQ(watch.changes, 0);
  EXPECT_TRUE(b.GetPaletteModified());
  EXPECT_EQ(SaveBytes(a), SaveBytes(b));
  EXPECT_EQ(b.Storage().PaletteHandle, 0u);
  const TVxInternalDIB* own = &b.Storage();
  // On storage it already owns alone, a second call makes no new copy.
  b.UniqueDIB();
  EXPECT_EQ(&b.Storage(), own);
}

// Assign(nullptr) replaces the picture with the default one-pixel 8-bit image and notifies once.
TEST(DIBObject, AssignNothingGivesDefaultPicture) {
  TVxDIB dib;
  LoadBytes(dib, Card4());
  Watch watch(dib);
  dib.Assign(nullptr);
  EXPECT_EQ(dib.GetWidth(), 1);
  EXPECT_EQ(dib.GetBitCount(), 8);
  EXPECT_EQ(watch.changes, 1);
  EXPECT_TRUE(dib.GetPaletteModified());
}

TEST(DIBObject, UnsupportedSourcesAndTargetsRaiseTheConversionError) {
  TVxDIB dib;
  TPicture picture;
  try {
    dib.Assign(&picture);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TPicture to a TVxDIB");
  }
  try {
    dib.AssignTo(&picture);
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TVxDIB to a TPicture");
  }
}

// Changing one dimension keeps the others and the colour count but blanks the pixels and the table
// to zero.
TEST(DIBObject, SizeAndBitCountSettersMakeBlankPictures) {
  TVxDIB dib;
  LoadBytes(dib, Card4());
  Watch watch(dib);
  dib.SetWidth(10);
  EXPECT_EQ(dib.GetWidth(), 10);
  EXPECT_EQ(dib.GetHeight(), 94);
  EXPECT_EQ(dib.GetBitCount(), 4);
  EXPECT_EQ(dib.ColorCount(), 16);
  EXPECT_EQ(dib.GetColors(5), 0u);
  EXPECT_EQ(dib.GetPixels(3, 93), 0);
  EXPECT_EQ(watch.changes, 1);
  EXPECT_TRUE(dib.GetPaletteModified());

  dib.SetWidth(10);
  dib.SetBitCount(4);
  EXPECT_EQ(watch.changes, 1);  // same values change nothing

  // Only the absolute height is compared, so -94 after 94 still recreates the picture, while 94
  // after -94 is taken as no change.
  dib.SetHeight(-94);  // same absolute height, other orientation: recreated top-down
  EXPECT_EQ(dib.Storage().DIBInfos.Header.biHeight, -94);
  EXPECT_EQ(watch.changes, 2);
  dib.SetHeight(94);
  EXPECT_EQ(dib.Storage().DIBInfos.Header.biHeight, -94);
  EXPECT_EQ(watch.changes, 2);

  // A bit-count change recreates the picture bottom-up, so the earlier top-down orientation is
  // lost.
  dib.SetBitCount(24);
  EXPECT_EQ(dib.ColorCount(), 0);
  EXPECT_EQ(dib.Storage().DIBInfos.Header.biHeight, 94);  // orientation is not carried over
  EXPECT_EQ(watch.changes, 3);
}

TEST(DIBObject, SetterRefusalsChangeNothing) {
  struct Case {
    std::function<void(TVxDIB&)> call;
    const char* message;
  };
  // A width of 0x7FFFFFFF passes the setter's own check and is refused later by the storage when
  // it creates the picture.
  const Case cases[] = {
      {[](TVxDIB& d) { d.SetWidth(0); }, "TVxDIB.SetWidth: Invalid Width"},
      {[](TVxDIB& d) { d.SetWidth(-5); }, "TVxDIB.SetWidth: Invalid Width"},
      {[](TVxDIB& d) { d.SetHeight(0); }, "TVxDIB.SetWidth: Invalid Height"},
      {[](TVxDIB& d) { d.SetBitCount(16); }, "TVxDIB.SetBitCount: Invalid BitCount"},
      {[](TVxDIB& d) { d.SetWidth(0x7FFFFFFF); }, "TVxInternalDIB.CreateDIB: Invalid Parameters"},
  };
  TVxDIB dib;
  LoadBytes(dib, Card4());
  const Bytes before = SaveBytes(dib);
  const TVxInternalDIB* internal = &dib.Storage();
  for (const Case& c : cases) {
    Watch watch(dib);
    try {
      c.call(dib);
      ADD_FAILURE() << c.message;
    } catch (const EVxDIBInvalidDIBPara& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // After each refusal the same storage is kept and nothing is announced; the saved bytes are
    // compared once at the end.
    EXPECT_EQ(&dib.Storage(), internal);
    EXPECT_EQ(watch.changes, 0);
  }
  EXPECT_EQ(SaveBytes(dib), before);
}

// Loading notifies once and sets the object's palette flag, while the storage's PaletteChanged
// stays false.
TEST(DIBObject, LoadNotifiesAndTakesPaletteChange) {
  TVxDIB dib;
  Watch watch(dib);
  LoadBytes(dib, Card4());
  EXPECT_EQ(watch.changes, 1);
  EXPECT_TRUE(dib.GetPaletteModified());
  EXPECT_FALSE(dib.Storage().PaletteChanged);
}

// Saving only reads, so two sharers keep one storage, and the bytes written equal the bytes
// loaded.
TEST(DIBObject, SavingASharedPictureCopiesNothing) {
  TVxDIB a, b;
  LoadBytes(a, Card4());
  b.Assign(&a);
  SaveBytes(b);
  EXPECT_EQ(&a.Storage(), &b.Storage());
  EXPECT_EQ(SaveBytes(b), Card4());
}

// The clipboard is closed even when the load throws, and it is opened only once.
TEST(DIBObject, ClipboardAssignOpensAndClosesOnceEvenOnFailure) {
  InProcessClipboard clipboard;
  TVxDIB dib;
  try {
    dib.Assign(&clipboard);  // nothing on it: the load fails
  } catch (const Exception&) {
  }
  EXPECT_EQ(clipboard.OpenCalls(), 1);
  EXPECT_EQ(clipboard.CloseCalls(), 1);
  EXPECT_FALSE(clipboard.IsOpen());
}

// Each picture-replacing operation, failed at each of its allocations in turn, leaves the
// object, its sharing and its fields exactly as they were, and releases what it allocated.
TEST(DIBObject, EveryAllocationFailureLeavesTheObjectAsItWas) {
  // For each operation, allocation n is made to fail, for n = 1, 2, and so on, until a run
  // completes without failing; every failed run must leave no trace.
  const Bytes card = Card4();
  struct Operation {
    const char* name;
    std::function<void(TVxDIB& dib, TVxDIB& other)> run;
  };
  const Operation operations[] = {
      {"LoadFromStream", [&](TVxDIB& d, TVxDIB&) { LoadBytes(d, card); }},
      {"Assign nothing", [](TVxDIB& d, TVxDIB&) { d.Assign(nullptr); }},
      {"SetWidth", [](TVxDIB& d, TVxDIB&) { d.SetWidth(20); }},
      {"SetHeight", [](TVxDIB& d, TVxDIB&) { d.SetHeight(-20); }},
      {"SetBitCount", [](TVxDIB& d, TVxDIB&) { d.SetBitCount(24); }},
      {"UniqueDIB", [](TVxDIB& d, TVxDIB&) { d.UniqueDIB(); }},
      {"SetPixels", [](TVxDIB& d, TVxDIB&) { d.SetPixels(0, 0, 3); }},
  };
  for (bool useFMO : {true, false}) {
    UseFMODefault = useFMO;
    for (const Operation& op : operations) {
      long n = 1;
      for (;; ++n) {
        TVxDIB dib, other;
        LoadBytes(dib, card);
        dib.MonoColor = 0x0000FF;
        // Sharing forces UniqueDIB and SetPixels to copy, so their copy allocations are among
        // those failed.
        other.Assign(&dib);  // shared, so UniqueDIB and SetPixels have to copy
        const Bytes before = SaveBytes(dib);
        const TVxInternalDIB* internal = &dib.Storage();
        // Snapshot taken before the operation, so a leak shows up as a count above it.
        const MemoryCounters memory = LiveMemory();
        Watch watch(dib);

        AllocationSeam::FailAt(n);
        bool failed = false;
        try {
          op.run(dib, other);
        } catch (const EOutOfMemory&) {
          failed = true;
        } catch (const EOutOfResources&) {
          failed = true;
        }
        // Reset before the success check, so the final successful run leaves no failure pending
        // for the next operation.
        AllocationSeam::Reset();
        if (!failed) break;  // every allocation point has been failed once

        SCOPED_TRACE(std::string(op.name) + (useFMO ? " fmo" : " heap") + " #" + std::to_string(n));
        EXPECT_EQ(&dib.Storage(), internal);
        // A count of 2 shows the failed operation neither dropped nor duplicated its share.
        EXPECT_EQ(internal->RefCount(), 2);
        EXPECT_EQ(&other.Storage(), internal);
        EXPECT_EQ(SaveBytes(dib), before);
        EXPECT_EQ(dib.MonoColor, 0x0000FFu);
        EXPECT_EQ(watch.changes, 0);
        EXPECT_EQ(LiveMemory().heapBlocks, memory.heapBlocks);
        EXPECT_EQ(LiveMemory().fileMappings, memory.fileMappings);
        EXPECT_EQ(LiveMemory().mappedViews, memory.mappedViews);
      }
      // n above 1 means at least one allocation was made and failed.
      EXPECT_GT(n, 1) << op.name << " allocates nothing?";
    }
  }
  // Restores the global default that other tests build objects with.
  UseFMODefault = true;
}

}  // namespace
}  // namespace korvel
