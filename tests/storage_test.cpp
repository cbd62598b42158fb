// Pixel storage: blank pictures, row layout, the handles that share it, pixel and palette access
// with their checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "VxDIB/VxDIB.h"
#include "platform/Memory.h"
#include "platform/Palette.h"
#include "tests/BmpBuilder.h"

namespace korvel {
namespace {

using test::Bytes;

// A fresh record is one sharer of a 1x1, 8-bit picture whose 256 colour-table entries and single
// pixel all start at zero.
TEST(InternalDIB, NewRecordIsOnePixelEightBitWithBlackPalette) {
  TVxInternalDIB dib(false);
  EXPECT_EQ(dib.RefCount(), 1);
  EXPECT_EQ(dib.Width, 1);
  EXPECT_EQ(dib.Height, 1);
  // One 8-bit pixel needs one byte, but each row is padded to a four-byte boundary, so the bits
  // take 4 bytes.
  EXPECT_EQ(dib.DIBInfos.BitsSize, 4);
  EXPECT_EQ(dib.DIBInfos.Header.biBitCount, 8);
  EXPECT_EQ(dib.DIBInfos.Header.biClrUsed, 256u);
  EXPECT_EQ(dib.DIBInfos.Header.biXPelsPerMeter, 3780);
  EXPECT_EQ(dib.DIBInfos.Header.biPlanes, 1);
  EXPECT_TRUE(dib.PaletteChanged);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(ColorValue(dib.DIBInfos.ColorTable[i]), 0u);
  EXPECT_EQ(dib.DIBInfos.Bits[0], 0);
}

// Width 3 at 24 bits is 9 bytes, padded to a 12-byte row; two rows give the 24 bytes checked
// below.
TEST(InternalDIB, CreateDIBLaysOutRowsByOrientation) {
  TVxInternalDIB dib(true);
  dib.FreeDIB();
  // A negative height marks a top-down picture: Height keeps the magnitude while the header keeps
  // the sign, and row 0 is the first stored row.
  dib.CreateDIB(3, -2, 24, 0);
  EXPECT_EQ(dib.Width, 3);
  EXPECT_EQ(dib.Height, 2);
  EXPECT_EQ(dib.DIBInfos.Header.biHeight, -2);
  EXPECT_EQ(dib.DIBInfos.BitsSize, 24);
  EXPECT_NE(dib.DIBInfos.FMOHandle, 0u);
  EXPECT_EQ(RowPointer(dib.DIBInfos, 0), dib.DIBInfos.Bits);
  dib.FreeDIB();
  dib.CreateDIB(3, 2, 24, 0);
  // Bottom-up storage puts row 0 last, so with two 12-byte rows it starts 12 bytes into the bits.
  EXPECT_EQ(RowPointer(dib.DIBInfos, 0), dib.DIBInfos.Bits + 12);
}

TEST(InternalDIB, CreateDIBRefusesBadParameters) {
  struct Case { int w, h, bits, colors; };
  // Zero or negative sizes, colour counts outside 0 to 256, bit counts of 2, 16 or 32, and sizes
  // whose byte count overflows are all refused.
  const Case cases[] = {{0, 1, 8, 0},   {1, 0, 8, 0},    {1, 1, 8, 257}, {1, 1, 8, -1},
                        {1, 1, 2, 0},   {1, 1, 16, 0},   {1, 1, 32, 0},  {-3, 1, 8, 0},
                        // a stride x height that does not fit the signed 32-bit size
                        {70000, 70000, 24, 0}, {0x7FFFFFFF, 1, 24, 0}};
  for (const Case& c : cases) {
    TVxInternalDIB dib(false);
    dib.FreeDIB();
    const long before = LiveMemory().heapBlocks;
    try {
      dib.CreateDIB(c.w, c.h, c.bits, c.colors);
      ADD_FAILURE() << c.w << "x" << c.h << " " << c.bits << " " << c.colors;
    } catch (const EVxDIBInvalidDIBPara& e) {
      EXPECT_STREQ(e.what(), "TVxInternalDIB.CreateDIB: Invalid Parameters");
    }
    EXPECT_EQ(LiveMemory().heapBlocks, before);
  }
}

// UpdatePalette deletes the palette object and flags the palette as changed, but asserts that only
// one handle shares the record.
TEST(InternalDIB, UpdatePaletteDropsHandleAndNeedsSoleOwner) {
  TVxStorageHandle owner(std::make_unique<TVxInternalDIB>(false));
  TVxInternalDIB& dib = *owner;
  dib.PaletteHandle = GetPaletteFromDIBInfos(dib.DIBInfos);
  const long palettes = LivePalettes();
  dib.PaletteChanged = false;
  dib.UpdatePalette();
  EXPECT_EQ(dib.PaletteHandle, 0u);
  EXPECT_TRUE(dib.PaletteChanged);
  EXPECT_EQ(LivePalettes(), palettes - 1);
  {
    const TVxStorageHandle sharer = owner;
    EXPECT_THROW(dib.UpdatePalette(), EAssertionFailed);
  }
  const TVxStorageHandle canvas = owner.ForCanvas();  // a canvas is no sharer
  EXPECT_NO_THROW(dib.UpdatePalette());
}

// Sharing handles count in RefCount and canvas handles do not, yet the storage is freed only when
// the last handle of either kind lets go.
TEST(StorageHandle, CopiesShareAndTheLastReleaseFrees) {
  const MemoryCounters before = LiveMemory();
  TVxStorageHandle first(std::make_unique<TVxInternalDIB>(true));
  TVxInternalDIB* storage = first.Get();
  EXPECT_EQ(storage->RefCount(), 1);
  EXPECT_EQ(LiveMemory().fileMappings, before.fileMappings + 1);

  TVxStorageHandle second = first;
  EXPECT_EQ(second.Get(), storage);
  EXPECT_EQ(storage->RefCount(), 2);
  TVxStorageHandle third = std::move(second);  // a move hands over, it does not share
  EXPECT_FALSE(second);
  EXPECT_EQ(storage->RefCount(), 2);
  third = first;  // assigning the storage a handle already holds changes nothing
  const TVxStorageHandle& alias = third;
  third = alias;
  EXPECT_EQ(storage->RefCount(), 2);

  // A canvas handle keeps the storage alive without sharing it.
  TVxStorageHandle canvas = first.ForCanvas();
  // A copy of a canvas handle is itself a canvas handle, so the share count stays at two.
  TVxStorageHandle canvasCopy = canvas;
  EXPECT_EQ(storage->RefCount(), 2);
  EXPECT_TRUE(first.HeldByCanvas());
  first.Reset();
  third = TVxStorageHandle(std::make_unique<TVxInternalDIB>(false));
  // With both sharing handles gone the count is zero, yet the mapping stays alive because canvas
  // handles still hold it.
  EXPECT_EQ(storage->RefCount(), 0);
  EXPECT_EQ(LiveMemory().fileMappings, before.fileMappings + 1);
  storage->DIBInfos.Bits[0] = 1;  // still there for the canvas
  canvas.Reset();
  EXPECT_EQ(LiveMemory().fileMappings, before.fileMappings + 1);
  canvasCopy = TVxStorageHandle();
  EXPECT_EQ(LiveMemory().fileMappings, before.fileMappings);
  EXPECT_FALSE(third.HeldByCanvas());
  third.Reset();
  EXPECT_EQ(LiveMemory().heapBlocks, before.heapBlocks);
}

TEST(Storage, PaletteFromColourTable) {
  TVxInternalDIB dib(false);
  // biClrUsed sets how many table entries become palette entries; table entries are stored blue,
  // green, red, reserved, so {10, 20, 30, 0} gives red 30 and blue 10.
  dib.DIBInfos.Header.biClrUsed = 2;
  dib.DIBInfos.ColorTable[1] = {10, 20, 30, 0};
  const THandle palette = GetPaletteFromDIBInfos(dib.DIBInfos);
  ASSERT_NE(palette, 0u);
  TPaletteEntry entries[2];
  ASSERT_EQ(GetPaletteEntries(palette, 0, 2, entries), 2);
  EXPECT_EQ(entries[1].peRed, 30);
  EXPECT_EQ(entries[1].peBlue, 10);
  DeleteObject(palette);
  dib.DIBInfos.Header.biClrUsed = 0;
  EXPECT_EQ(GetPaletteFromDIBInfos(dib.DIBInfos), 0u);

  dib.DIBInfos.Header.biClrUsed = 2;
  // Makes the first palette creation fail; FailPaletteCreationAt(0) below turns the failure off
  // again.
  FailPaletteCreationAt(1);
  try {
    GetPaletteFromDIBInfos(dib.DIBInfos);
    ADD_FAILURE();
  } catch (const EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "GetPaletteFromDIBInfos: Cannot Make Palette");
  }
  FailPaletteCreationAt(0);
}

TEST(Storage, GetMemoryFailuresRaiseTheirMessagesAndLeakNothing) {
  const MemoryCounters before = LiveMemory();
  THandle handle = 0;
  std::uint8_t* bits = nullptr;
  struct Case { long failAt; const char* message; };
  // Failure 1 hits making the mapping object and failure 2 hits making its view, each with its own
  // message.
  for (const Case& c : {Case{1, "GetMemory: Cannot Make File Mapping Object"},
                        Case{2, "GetMemory: Cannot Make View of File Map"}}) {
    AllocationSeam::FailAt(c.failAt);
    try {
      GetMemory(16, handle, bits, true);
      ADD_FAILURE();
    } catch (const EOutOfResources& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  AllocationSeam::FailAt(1);
  // Without a mapping the bits come from the heap, whose failure raises out-of-memory instead.
  EXPECT_THROW(GetMemory(16, handle, bits, false), EOutOfMemory);
  AllocationSeam::Reset();
  EXPECT_EQ(LiveMemory().fileMappings, before.fileMappings);
  EXPECT_EQ(LiveMemory().heapBlocks, before.heapBlocks);

  // Small mappings come from the heap, large ones have pages of their own: both start zeroed
  // and are released whole.
  for (std::int32_t size : {16, 5 << 20, (5 << 20) + 3}) {
    GetMemory(size, handle, bits, true);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[size / 2], 0);
    EXPECT_EQ(bits[size - 1], 0);
    bits[size - 1] = 1;
    ReleaseMemory(handle, bits, true);
    EXPECT_EQ(LiveMemory().fileMappings, before.fileMappings);
  }
}

// MaskShift gives the right shift that puts the mask's highest set bit at bit 7, negative meaning
// a left shift: 0x7C00 has its top bit at 14, so 14 - 7 = 7.
TEST(Storage, MaskShiftBringsMaskIntoTopByte) {
  struct Case { std::uint32_t mask; int shift; };
  for (const Case& c : {Case{0x7C00, 7}, Case{0x03E0, 2}, Case{0x001F, -3}, Case{0xFF0000, 16},
                        Case{0x07E0, 3}, Case{0xFF, 0}, Case{0x80000000u, 24}, Case{1, -7}})
    EXPECT_EQ(MaskShift(c.mask), c.shift) << std::hex << c.mask;
}

// --- pixel access through TVxDIB ---

TEST(PixelAccess, ReadsAndWritesEveryBitCount) {
  TVxDIB dib;
  dib.SetWidth(9);
  dib.SetHeight(2);

  dib.SetBitCount(1);
  EXPECT_EQ(RowStride(9, 1), 4);
  // Pixel 8 is the first bit of byte 1, and bits fill from the most significant end, giving 0x80.
  dib.SetPixels(8, 0, 1);
  EXPECT_EQ(RowPointer(dib.Storage().DIBInfos, 0)[1], 0x80);
  EXPECT_EQ(dib.GetPixels(8, 0), 1);
  dib.SetPixels(8, 0, 0);
  EXPECT_EQ(dib.GetPixels(8, 0), 0);

  dib.SetBitCount(4);
  dib.SetPixels(0, 1, 0x1F);  // only the low four bits count
  dib.SetPixels(1, 1, 3);
  // Pixel 0 goes in the high nibble and pixel 1 in the low one, so 15 and 3 make 0xF3.
  EXPECT_EQ(RowPointer(dib.Storage().DIBInfos, 1)[0], 0xF3);
  EXPECT_EQ(dib.GetPixels(0, 1), 15);
  EXPECT_EQ(dib.GetPixels(1, 1), 3);

  dib.SetBitCount(24);
  dib.SetPixels(2, 1, 255);  // pure red is stored blue, green, red
  // Pixel 2 of a 24-bit row starts at byte 2 * 3 = 6.
  const std::uint8_t* p = RowPointer(dib.Storage().DIBInfos, 1) + 6;
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 255);
  std::uint8_t* q = RowPointer(dib.EditStorage().DIBInfos, 0);
  q[0] = 16, q[1] = 32, q[2] = 48;
  // GetPixels packs red low, then green, then blue: bytes blue 16, green 32, red 48 read as 48 +
  // 32 * 256 + 16 * 65536.
  EXPECT_EQ(dib.GetPixels(0, 0), 48 + 32 * 256 + 16 * 65536);

  dib.SetBitCount(8);
  dib.SetPixels(3, 0, 200);
  EXPECT_EQ(dib.GetPixels(3, 0), 200);
}

// SetHeight with a negative value makes the picture top-down, so Bits[0] is pixel (0, 0) and the
// height reads back positive.
TEST(PixelAccess, TopDownPictureReadsFirstStoredRowAsTop) {
  TVxDIB dib;
  dib.SetWidth(4);
  dib.SetHeight(-3);
  dib.EditStorage().DIBInfos.Bits[0] = 7;
  EXPECT_EQ(dib.GetPixels(0, 0), 7);
  EXPECT_EQ(dib.GetHeight(), 3);
}

TEST(PixelAccess, ChecksInOrderWithExactMessages) {
  TVxDIB dib;
  dib.SetWidth(4);
  dib.SetHeight(3);
  struct Case { int x, y; };
  // x equal to the width, y equal to the height, and negative coordinates are all out of range for
  // both calls.
  for (const Case& c : {Case{4, 0}, Case{0, 3}, Case{-1, 0}, Case{0, -1}}) {
    try {
      dib.GetPixels(c.x, c.y);
      ADD_FAILURE();
    } catch (const EVxDIBPixelPositionRange& e) {
      EXPECT_STREQ(e.what(), "TVxDIB.GetPixels: Pixel Position is Out of Range");
    }
    try {
      dib.SetPixels(c.x, c.y, 0);
      ADD_FAILURE();
    } catch (const EVxDIBPixelPositionRange& e) {
      EXPECT_STREQ(e.what(), "TVxDIB.SetPixels: Pixel Position is Out of Range");
    }
  }

  // A compressed picture fails before the position is looked at.
  dib.EditStorage().DIBInfos.Header.biCompression = BI_RLE8;
  try {
    dib.GetPixels(100, 100);
    ADD_FAILURE();
  } catch (const EVxDIBBadDIBType& e) {
    EXPECT_STREQ(e.what(), "TVxDIB.GetPixels: Bad DIB Type");
  }
  try {
    dib.SetPixels(100, 100, 0);
    ADD_FAILURE();
  } catch (const EVxDIBBadDIBType& e) {
    EXPECT_STREQ(e.what(), "TVxDIB.SetPixels: Bad DIB Type");
  }
  dib.EditStorage().DIBInfos.Header.biCompression = BI_RGB;

  // Values outside the range of 8- and 24-bit pixels leave the byte alone.
  dib.SetPixels(1, 1, 9);
  // 256 and -1 lie outside an 8-bit pixel, so each raises ERangeError and the stored 9 stays.
  EXPECT_THROW(dib.SetPixels(1, 1, 256), ERangeError);
  EXPECT_THROW(dib.SetPixels(1, 1, -1), ERangeError);
  EXPECT_EQ(dib.GetPixels(1, 1), 9);
  dib.SetBitCount(24);
  EXPECT_THROW(dib.SetPixels(1, 1, -1), ERangeError);
}

TEST(PixelAccess, ColoursOfEveryEntryAndRangeErrors) {
  TVxDIB dib;
  dib.SetBitCount(4);
  dib.EditStorage().DIBInfos.ColorTable[3] = {1, 2, 3, 9};
  // The entry {blue 1, green 2, red 3, reserved 9} reads as red + green * 256 + blue * 65536; the
  // reserved byte is dropped.
  EXPECT_EQ(dib.GetColors(3), 3u + 2 * 256 + 1 * 65536);
  EXPECT_EQ(dib.ColorCount(), 16);
  EXPECT_NO_THROW(dib.GetColors(255));  // beyond the 16 valid entries, still addressable
  // Only indices outside 0 to 255 raise the palette-range error.
  for (int index : {256, -1}) {
    try {
      dib.GetColors(index);
      ADD_FAILURE();
    } catch (const EVxDIBPaletteIndexRange& e) {
      EXPECT_STREQ(e.what(), "TVxDIB.GetColors: Palette Index is Out of Range");
    }
  }
}

TEST(PixelAccess, SetPixelsOnSharedPictureWritesOnlyItsOwnCopy) {
  TVxDIB a, b;
  a.SetWidth(5);
  b.Assign(&a);
  ASSERT_EQ(&a.Storage(), &b.Storage());
  int changes = 0;
  b.OnChange = [&](TGraphic*) { ++changes; };
  b.SetPixels(0, 0, 42);
  // Writing a pixel into a shared record first gives b its own copy, leaving a's pixels untouched
  // and each record with one sharer.
  EXPECT_NE(&a.Storage(), &b.Storage());
  EXPECT_EQ(a.Storage().RefCount(), 1);
  EXPECT_EQ(b.Storage().RefCount(), 1);
  EXPECT_EQ(a.GetPixels(0, 0), 0);
  EXPECT_EQ(b.GetPixels(0, 0), 42);
  EXPECT_EQ(changes, 0);  // pixel writes announce nothing
}

}  // namespace
}  // namespace korvel
