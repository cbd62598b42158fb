// Clipboard exchange: the CF_DIB block a DIB writes, the blocks it reads (both header forms,
// 16/32-bit expansion, colour-count rules), and that every refused or failing load leaves the
// DIB, the block and the clipboard as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "VxDIB/VxDIB.h"
#include "VxDIB/VxLibrary.h"
#include "platform/Clipboard.h"
#include "platform/Memory.h"
#include "platform/Palette.h"
#include "tests/BmpBuilder.h"

namespace korvel {
namespace {

using test::BmpSpec;
using test::Bytes;
using test::LoadBytes;
using test::SaveBytes;

// A packed DIB as it sits in a clipboard block: a BMP file without its 14-byte file header.
Bytes Packed(const BmpSpec& spec) {
  // The first 14 bytes of a BMP file are the file header; what remains starts at the info header,
  // as a clipboard block does.
  Bytes bytes = test::BuildBmp(spec);
  bytes.erase(bytes.begin(), bytes.begin() + 14);
  return bytes;
}

// A global block holding bytes; freed with the object unless handed to a clipboard.
class Block {
public:
  // Allocates exactly bytes.size() and copies the bytes in. It unlocks at once, so the lock count
  // is back to 0 before any code under test sees the handle. An empty vector skips the copy.
  explicit Block(const Bytes& bytes) : handle_(GlobalAlloc(bytes.size())) {
    auto* p = static_cast<std::uint8_t*>(GlobalLock(handle_));
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(handle_);
  }
  // Adopts an existing handle, such as one returned by SaveToClipboardFormat, so that it is freed
  // with this object.
  explicit Block(THandle handle) : handle_(handle) {}
  ~Block() { GlobalFree(handle_); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  THandle Get() const { return handle_; }
  // Gives up ownership: the handle is zeroed so the destructor no longer frees that block, which
  // is left to whoever took it, such as a clipboard.
  THandle Release() {
    const THandle h = handle_;
    handle_ = 0;
    return h;
  }
  // Copies GlobalSize bytes of the block, which may be more than the bytes first written to it.
  Bytes Contents() const {
    const auto* p = static_cast<const std::uint8_t*>(GlobalLock(handle_));
    Bytes out(p, p + GlobalSize(handle_));
    GlobalUnlock(handle_);
    return out;
  }

private:
  THandle handle_;
};

// palette starts at 99 so the check shows the call writes 0 into it. The block is adopted and
// freed on return, and a lock count of 0 shows the save left it unlocked.
Bytes SaveToBlock(TVxDIB& dib) {
  std::uint16_t format = 0;
  THandle data = 0, palette = 99;
  dib.SaveToClipboardFormat(format, data, palette);
  EXPECT_EQ(format, CF_DIB);
  EXPECT_EQ(palette, 0u);
  Block block(data);
  EXPECT_EQ(GlobalLockCount(data), 0);
  return block.Contents();
}

// The block is freed when this returns, after the load.
void LoadFromBlock(TVxDIB& dib, const Bytes& bytes) {
  Block block(bytes);
  dib.LoadFromClipboardFormat(CF_DIB, block.Get(), 0);
}

// Reads a little-endian 32-bit value. The top byte is widened to uint32 before the 24-bit shift so
// that it never shifts into an int's sign bit. Offset 16 is biCompression and offset 32 is
// biClrUsed.
std::uint32_t Le32At(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Both helpers read the DIB's internal storage directly, not through the save path.
const BITMAPINFOHEADER& Header(const TVxDIB& dib) { return dib.Storage().DIBInfos.Header; }
Bytes Bits(const TVxDIB& dib) {
  const TDIBInfos& infos = dib.Storage().DIBInfos;
  return Bytes(infos.Bits, infos.Bits + infos.BitsSize);
}

// A 74 by 94 8-bit card. Its table has clrUsed entries, or 256 when clrUsed is 0. Rows are 76
// bytes (74 padded to a multiple of 4), and every pixel is (r*3+b)%16, so indices stay within
// 0..15 and are valid even with a 16-entry table.
BmpSpec Card8(std::uint32_t clrUsed) {
  BmpSpec s;
  s.width = 74;
  s.height = 94;
  s.bitCount = 8;
  s.clrUsed = clrUsed;
  s.colors = test::GreyishQuads(clrUsed == 0 ? 256 : static_cast<int>(clrUsed));
  s.pixels = test::MakeRows(94, 76, [](int r, int b) { return (r * 3 + b) % 16; });
  return s;
}

// --- SaveToClipboardFormat ---

TEST(ClipboardSave, BlockIsHeaderColorTableAndPixelsAsStored) {
  struct Case {
    const char* name;
    BmpSpec spec;
    std::size_t tableBytes;
  };
  // 3 pixels of 3 bytes is 9 bytes, padded to 12. The negative height makes it top-down.
  BmpSpec rgb24;
  rgb24.width = 3;
  rgb24.height = -2;
  rgb24.bitCount = 24;
  rgb24.pixels = test::MakeRows(2, 12, [](int r, int b) { return 10 * r + b; });
  BmpSpec rle8;
  rle8.width = 4;
  rle8.height = 2;
  rle8.compression = BI_RLE8;
  rle8.clrUsed = 4;
  rle8.colors = test::GreyishQuads(4);
  // RLE8: a run of 4 of index 1, end of line, a run of 2 of index 2 and a run of 2 of index 3,
  // then end of bitmap.
  rle8.pixels = {4, 1, 0, 0, 2, 2, 2, 3, 0, 1};
  // tableBytes is 4 bytes per entry: 256 → 1024, 16 → 64, 4 → 16, and none for 24 bits.
  const Case cases[] = {
      {"8 bit, 256 colours", Card8(256), 1024},
      {"8 bit, 16 colours", Card8(16), 64},
      {"24 bit", rgb24, 0},
      {"8 bit RLE", rle8, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVxDIB dib;
    LoadBytes(dib, test::BuildBmp(c.spec));
    const Bytes file = SaveBytes(dib);
    int changes = 0;
    // Counting from here, after loading, shows whether saving fires any change notification.
    dib.OnChange = [&](TGraphic*) { ++changes; };

    const Bytes block = SaveToBlock(dib);
    EXPECT_EQ(block.size(), 40 + c.tableBytes + Bits(dib).size());
    // The block is the BMP file the DIB writes, without the file header.
    EXPECT_EQ(block, Bytes(file.begin() + 14, file.end()));
    // The compression is kept, so an RLE picture goes out still encoded.
    EXPECT_EQ(Le32At(block, 16), c.spec.compression);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(SaveBytes(dib), file);
  }
  // The card size from the application: rows of 74 bytes padded to 76.
  TVxDIB card;
  LoadBytes(card, test::BuildBmp(Card8(256)));
  // 40 + 1024 + 94 × 76 = 8268 bytes.
  EXPECT_EQ(SaveToBlock(card).size(), 40u + 1024 + 94 * 76);
}

// --- round trips ---

struct RoundTrip {
  const char* name;
  BmpSpec spec;
};

// One spec is edited step by step, and each push_back copies its current state. Width stays 9
// throughout, so rows are 2 bytes padded to 4 at 1 bit, 5 padded to 8 at 4 bits, 9 padded to 12 at
// 8 bits, and 27 padded to 28 at 24 bits.
std::vector<RoundTrip> EveryPixelFormat() {
  std::vector<RoundTrip> out;
  BmpSpec s;
  s.width = 9;
  s.height = 5;
  s.xPelsPerMeter = 0;  // read back as 3780
  s.yPelsPerMeter = 2835;
  s.bitCount = 1;
  s.clrUsed = 2;
  s.colors = test::GreyishQuads(2);
  s.pixels = test::MakeRows(5, 4, [](int r, int b) { return 0x5A + r * 7 + b; });
  out.push_back({"1 bit", s});
  s.bitCount = 4;
  s.clrUsed = 16;
  s.colors = test::GreyishQuads(16);
  s.height = -5;
  s.pixels = test::MakeRows(5, 8, [](int r, int b) { return 0x12 * r + b; });
  out.push_back({"4 bit top-down", s});
  s.height = 3;
  s.compression = BI_RLE4;
  // RLE4 runs of 9 alternating nibbles: 1/2, end of line, 3/4, end of line, then 4 pixels of 5/6
  // and end of bitmap.
  s.pixels = {9, 0x12, 0, 0, 9, 0x34, 0, 0, 4, 0x56, 0, 1};
  out.push_back({"4 bit RLE", s});
  s.bitCount = 8;
  s.compression = BI_RGB;
  s.clrUsed = 200;
  s.colors = test::GreyishQuads(200);
  s.pixels = test::MakeRows(3, 12, [](int r, int b) { return 40 * r + b; });
  out.push_back({"8 bit", s});
  s.compression = BI_RLE8;
  // A run of 9 of index 7 and end of line; then absolute mode with 9 literal bytes 1..9 and one 0
  // pad to an even count, end of line; then end of bitmap.
  s.pixels = {9, 7, 0, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 1};
  out.push_back({"8 bit RLE", s});
  s.bitCount = 24;
  s.compression = BI_RGB;
  s.clrUsed = 0;
  s.colors.clear();
  s.pixels = test::MakeRows(3, 28, [](int r, int b) { return 3 * r + b; });
  out.push_back({"24 bit", s});
  return out;
}

// A saved block loaded into a fresh DIB gives back the same file bytes. The resolution 0 becomes
// 3780, and the copy has storage of its own (refcount 1).
TEST(ClipboardRoundTrip, EveryPixelFormatComesBackAsSaved) {
  for (const RoundTrip& t : EveryPixelFormat()) {
    SCOPED_TRACE(t.name);
    TVxDIB source, copy;
    LoadBytes(source, test::BuildBmp(t.spec));
    LoadFromBlock(copy, SaveToBlock(source));
    EXPECT_EQ(SaveBytes(copy), SaveBytes(source));
    EXPECT_EQ(Header(copy).biXPelsPerMeter, 3780);
    EXPECT_EQ(Header(copy).biYPelsPerMeter, 2835);
    EXPECT_EQ(copy.GetWidth(), 9);
    EXPECT_EQ(copy.GetHeight(), std::abs(t.spec.height));
    EXPECT_EQ(copy.Storage().RefCount(), 1);
  }
}

TEST(ClipboardRoundTrip, CopyAndPasteThroughTheClipboardObject) {
  InProcessClipboard clipboard;
  TVxDIB source, pasted;
  LoadBytes(source, test::BuildBmp(Card8(256)));
  std::uint16_t format;
  THandle data, palette;
  source.SaveToClipboardFormat(format, data, palette);
  clipboard.Open();
  clipboard.Clear();
  clipboard.SetAsHandle(format, data);
  // The clipboard takes the handle, so this test never frees data.
  clipboard.Close();

  int changes = 0;
  pasted.OnChange = [&](TGraphic*) { ++changes; };
  pasted.SetModified(false);
  // Reset after SetModified so that only the Assign's notification is counted.
  changes = 0;
  pasted.Assign(&clipboard);
  EXPECT_EQ(SaveBytes(pasted), SaveBytes(source));
  EXPECT_NE(&pasted.Storage(), &source.Storage());
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(pasted.GetModified());
  // One open and close by the test and one pair by Assign, so Assign closes the clipboard it
  // opened.
  EXPECT_EQ(clipboard.OpenCalls(), 2);
  EXPECT_EQ(clipboard.CloseCalls(), 2);
  EXPECT_EQ(GlobalLockCount(data), 0);
  EXPECT_EQ(clipboard.GetAsHandle(CF_DIB), data);  // the block stays the clipboard's
}

// A 4-colour 2 by 2 picture with 4-byte rows. After SetPalette(0) the block carries biClrUsed 0
// and a full 1024-byte table, so the copy reads back 256 colours.
TEST(ClipboardRoundTrip, PalettePictureWithoutColourCountGoesOutWithItsFullTable) {
  TVxDIB source, copy;
  BmpSpec s = Card8(4);
  s.width = 2;
  s.height = 2;
  s.pixels = {0, 3, 0, 0, 2, 1, 0, 0};
  LoadBytes(source, test::BuildBmp(s));
  source.SetPalette(0);
  const Bytes block = SaveToBlock(source);
  EXPECT_EQ(block.size(), 40u + 1024 + 8);
  EXPECT_EQ(Le32At(block, 32), 0u);  // the header as stored
  LoadFromBlock(copy, block);
  EXPECT_EQ(Bits(copy), Bits(source));
  EXPECT_EQ(copy.ColorCount(), 256);
  // Entry i of GreyishQuads reads back as ColorValue(3i, 2i, i), so entry 3 is (9, 6, 3).
  EXPECT_EQ(copy.GetColors(3), ColorValue(9, 6, 3));
}

// --- blocks written by other programs ---

TEST(ClipboardLoad, ColourCountAndResolutionRules) {
  // biClrUsed 0 means the full table for 1, 4 and 8 bits.
  for (int bitCount : {1, 4, 8}) {
    // Resolutions of 0 are read as 3780, and the single row is 4 bytes because of padding.
    SCOPED_TRACE(bitCount);
    const int n = 1 << bitCount;
    BmpSpec s;
    s.width = 2;
    s.height = 1;
    s.bitCount = static_cast<std::uint16_t>(bitCount);
    s.colors = test::GreyishQuads(n);
    s.pixels = {0x11, 0, 0, 0};
    s.xPelsPerMeter = 0;
    s.yPelsPerMeter = 0;
    TVxDIB dib;
    LoadFromBlock(dib, Packed(s));
    EXPECT_EQ(Header(dib).biXPelsPerMeter, 3780);
    EXPECT_EQ(Header(dib).biYPelsPerMeter, 3780);
    EXPECT_EQ(dib.ColorCount(), n);
    EXPECT_EQ(dib.GetColors(n - 1), ColorValue(static_cast<std::uint8_t>(3 * (n - 1)),
                                               static_cast<std::uint8_t>(2 * (n - 1)),
                                               static_cast<std::uint8_t>(n - 1)));
    EXPECT_EQ(Bits(dib), s.pixels);
  }
  // 300 entries are skipped to find the pixels; 256 are kept.
  BmpSpec s = Card8(300);
  s.width = 4;
  s.height = 1;
  s.pixels = {1, 2, 3, 4};
  TVxDIB dib;
  LoadFromBlock(dib, Packed(s));
  EXPECT_EQ(dib.ColorCount(), 256);
  EXPECT_EQ(Bits(dib), s.pixels);
  // The byte values wrap: 765 mod 256 = 253 and 510 mod 256 = 254.
  EXPECT_EQ(dib.GetColors(255), ColorValue(255 * 3 % 256, 255 * 2 % 256, 255));
}

TEST(ClipboardLoad, SurplusBytesStayWithThePixels) {
  BmpSpec s;
  s.width = 2;
  s.height = 2;
  s.bitCount = 24;
  // Two 24-bit rows of 6 bytes padded to 8 make 16 bytes. The 5 surplus bytes are kept, giving
  // BitsSize 21.
  s.pixels = Bytes(16 + 5, 0x33);
  TVxDIB dib;
  LoadFromBlock(dib, Packed(s));
  EXPECT_EQ(dib.Storage().DIBInfos.BitsSize, 21);
}

TEST(ClipboardLoad, SixteenAndThirtyTwoBitsBecomeTwentyFour) {
  struct Case {
    const char* name;
    BmpSpec spec;
    Bytes rows;  // 24-bit result rows in block order
    int colors;
  };
  std::vector<Case> cases;
  BmpSpec s;
  s.width = 2;
  s.height = 1;
  s.bitCount = 16;
  // In 5-5-5, 0x7FFF has all three fields at 31, giving 255 each. Blue 1 becomes 1 << 3 = 8.
  // Output bytes are blue, green, red, and each 6-byte row is padded to 8.
  s.pixels = {0xFF, 0x7F, 0x01, 0x00};  // 0x7FFF white; 0x0001 blue 1 of 31
  cases.push_back({"16 bit 5-5-5", s, {255, 255, 255, 8, 0, 0, 0, 0}, 0});
  s.height = -2;
  s.pixels = {0x00, 0x7C, 0, 0, 0xE0, 0x03, 0, 0};  // top row red, second row green
  cases.push_back({"16 bit top-down", s, {0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0}, 0});
  s.height = 1;
  s.compression = BI_BITFIELDS;
  s.masks = {0xF800, 0x07E0, 0x001F};
  s.clrUsed = 2;
  s.colors = {1, 2, 3, 0, 4, 5, 6, 0};
  s.pixels = {0x1F, 0x00, 0x00, 0xF8};
  // 5-6-5 masks with a two-entry table: 0x001F is full blue and 0xF800 is full red. The table's
  // quads read back as ColorValue(3,2,1) and (6,5,4).
  cases.push_back({"16 bit 5-6-5 with a colour table", s, {255, 0, 0, 0, 0, 255, 0, 0}, 2});
  BmpSpec t;
  t.width = 1;
  t.height = 1;
  t.bitCount = 32;
  // The fourth byte is dropped. The 3-byte row is padded to 4 with a 0.
  t.pixels = {0x10, 0x20, 0x30, 0xFF};
  cases.push_back({"32 bit 8-8-8", t, {0x10, 0x20, 0x30, 0}, 0});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVxDIB dib;
    LoadFromBlock(dib, Packed(c.spec));
    const BITMAPINFOHEADER& h = Header(dib);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biCompression, BI_RGB);
    // biSizeImage is reset to 0 after expansion, and the sign of the height, and so the row order,
    // is kept.
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biHeight, c.spec.height);
    EXPECT_EQ(Bits(dib), c.rows);
    EXPECT_EQ(dib.ColorCount(), c.colors);
    if (c.colors) {  // the table moved down over the masks
      EXPECT_EQ(dib.GetColors(0), ColorValue(3, 2, 1));
      EXPECT_EQ(dib.GetColors(1), ColorValue(6, 5, 4));
    }
  }
}

// A 12-byte core header with 3-byte table entries is rewritten as a 40-byte header with biClrUsed
// 256 and the default resolution. Triples are blue, green, red, so entry 200, stored as (200, 7,
// 9), reads back as ColorValue(9, 7, 200).
TEST(ClipboardLoad, CoreHeaderBlocks) {
  BmpSpec s;
  s.headerSize = 12;
  s.width = 2;
  s.height = 2;
  s.bitCount = 8;
  Bytes triples;
  for (int i = 0; i < 256; ++i) triples.insert(triples.end(), {std::uint8_t(i), 7, 9});
  s.colors = triples;
  s.pixels = {0, 255, 0, 0, 5, 6, 0, 0};
  TVxDIB dib;
  LoadFromBlock(dib, Packed(s));
  const BITMAPINFOHEADER& h = Header(dib);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biClrUsed, 256u);
  EXPECT_EQ(h.biXPelsPerMeter, 3780);
  EXPECT_EQ(dib.GetColors(200), ColorValue(9, 7, 200));
  // The picture is bottom-up, so y 1 is the bottom row, stored first as {0, 255}.
  EXPECT_EQ(dib.GetPixels(1, 1), 255);

  BmpSpec t;
  t.headerSize = 12;
  t.width = 1;
  t.height = 1;
  t.bitCount = 24;
  t.pixels = {1, 2, 3, 0};
  TVxDIB rgb;
  LoadFromBlock(rgb, Packed(t));
  EXPECT_EQ(rgb.ColorCount(), 0);
  // A 24-bit core picture has no table, and its pixel bytes 1, 2, 3 read back as ColorValue(3, 2,
  // 1).
  EXPECT_EQ(rgb.GetPixels(0, 0), static_cast<std::int32_t>(ColorValue(3, 2, 1)));
}

// --- refusals ---

struct Refusal {
  const char* name;
  std::function<void(TVxDIB&)> load;
  const char* exception;
  const char* message;
};

template <class F>
std::function<void(TVxDIB&)> Bytes_(F makeBytes) {
  // Wraps a byte maker into a load, so each case builds its bytes only when it runs.
  return [makeBytes](TVxDIB& dib) { LoadFromBlock(dib, makeBytes()); };
}

std::vector<Refusal> Refusals() {
  constexpr const char* kShort = "TVxDIB.LoadFromClipboardFormat: Clipboard Data is too Short";
  constexpr const char* kPixels = "TVxDIB.LoadFromClipboardFormat: Not Enough Pixel Data";
  constexpr const char* kWH = "TVxInternalDIB.LoadFromStream: Invalid Width or Height";
  // Base block: 4 by 2 pixels at 8 bits with 2 colours and 8 bytes of pixels. Each case edits one
  // thing. A cleared table implies a full 256-entry table, which is missing. The core case gives
  // 47 of 48 triple bytes. The cut rows give 7 of 8 bytes, or 15 of 16 at 16 bits. A 70000 by
  // 70000 RLE picture would need 4.9 billion bytes of rows.
  auto spec = [](auto edit) {
    return Bytes_([edit] {
      BmpSpec s;
      s.width = 4;
      s.height = 2;
      s.bitCount = 8;
      s.clrUsed = 2;
      s.colors = test::GreyishQuads(2);
      s.pixels = Bytes(8, 1);
      edit(s);
      return Packed(s);
    });
  };
  return {
      {"format 2", [](TVxDIB& d) { d.LoadFromClipboardFormat(CF_BITMAP, 1, 0); }, "EInvalidGraphic",
       "TVxDIB.LoadFromClipboardFormat: Invalid Clipboard Format or No Data"},
      {"no data", [](TVxDIB& d) { d.LoadFromClipboardFormat(CF_DIB, 0, 0); }, "EInvalidGraphic",
       "TVxDIB.LoadFromClipboardFormat: Invalid Clipboard Format or No Data"},
      {"header size 108", spec([](BmpSpec& s) { s.headerSize = 108; }), "EVxDIBInvalidDIB",
       "TVxDIB.LoadFromClipboardFormat: Invalid Clipboard Data"},
      {"width 0", spec([](BmpSpec& s) { s.width = 0; }), "EVxDIBInvalidDIB", kWH},
      {"width -4", spec([](BmpSpec& s) { s.width = -4; }), "EVxDIBInvalidDIB", kWH},
      {"height 0", spec([](BmpSpec& s) { s.height = 0; }), "EVxDIBInvalidDIB", kWH},
      {"height -2^31", spec([](BmpSpec& s) { s.height = INT32_MIN; }), "EVxDIBInvalidDIB", kWH},
      {"bit count 2", spec([](BmpSpec& s) { s.bitCount = 2; }), "EVxDIBInvalidDIB",
       "TVxInternalDIB.LoadFromClipboardFormat: Invalid biBitCount"},
      {"zero green mask", spec([](BmpSpec& s) {
         s.bitCount = 16;
         s.clrUsed = 0;
         s.colors.clear();
         s.compression = BI_BITFIELDS;
         s.masks = {0x7C00, 0, 0x1F};
       }),
       "EVxDIBInvalidDIB", "TVxInternalDIB.LoadFromStream: Invalid Masks"},
      {"16 bit RLE without masks", spec([](BmpSpec& s) {
         s.bitCount = 16;
         s.clrUsed = 0;
         s.colors.clear();
         s.compression = BI_RLE8;
       }),
       "EVxDIBInvalidDIB", "TVxInternalDIB.LoadFromStream: Invalid Masks"},
      {"3-byte block", Bytes_([] { return Bytes{40, 0, 0}; }), "EVxDIBInvalidDIB", kShort},
      {"empty block", Bytes_([] { return Bytes{}; }), "EVxDIBInvalidDIB", kShort},
      {"header cut", spec([](BmpSpec& s) { s.colors.clear(), s.pixels.clear(); }), "EVxDIBInvalidDIB",
       kShort},
      {"colour table cut (full table implied)", spec([](BmpSpec& s) { s.clrUsed = 0; }),
       "EVxDIBInvalidDIB", kShort},
      {"biClrUsed 0xFFFFFFFF", spec([](BmpSpec& s) { s.clrUsed = 0xFFFFFFFF; }), "EVxDIBInvalidDIB",
       kShort},
      {"masks cut", spec([](BmpSpec& s) {
         s.bitCount = 32;
         s.clrUsed = 0;
         s.colors.clear();
         s.pixels.clear();
         s.compression = BI_BITFIELDS;
         s.masks = {0xFF0000, 0xFF00};
       }),
       "EVxDIBInvalidDIB", kShort},
      {"core triples cut", Bytes_([] {
         BmpSpec s;
         s.headerSize = 12;
         s.bitCount = 4;
         s.colors = Bytes(3 * 16 - 1, 0);
         return Packed(s);
       }),
       "EVxDIBInvalidDIB", kShort},
      {"rows cut", spec([](BmpSpec& s) { s.pixels.resize(7); }), "EVxDIBInvalidDIB", kPixels},
      {"16-bit rows cut", spec([](BmpSpec& s) {
         s.bitCount = 16;
         s.clrUsed = 0;
         s.colors.clear();
         s.pixels = Bytes(15, 0);
       }),
       "EVxDIBInvalidDIB", kPixels},
      {"24 bit 2^31-1 square", spec([](BmpSpec& s) {
         s.bitCount = 24;
         s.width = INT32_MAX;
         s.height = INT32_MAX;
       }),
       "EVxDIBInvalidDIB", "TVxDIB.LoadFromClipboardFormat: Bitmap is too Large"},
      {"RLE whose rows would not fit", spec([](BmpSpec& s) {
         s.compression = BI_RLE8;
         s.width = 70000;
         s.height = 70000;
       }),
       "EVxDIBInvalidDIB", "TVxDIB.LoadFromClipboardFormat: Bitmap is too Large"},
  };
}

// The first match wins, so the checks run from the most specific class name to the most general.
std::string ClassOf(const Exception& e) {
  if (dynamic_cast<const EVxDIBInvalidDIB*>(&e)) return "EVxDIBInvalidDIB";
  if (dynamic_cast<const EInvalidGraphic*>(&e)) return "EInvalidGraphic";
  if (dynamic_cast<const EOutOfMemory*>(&e)) return "EOutOfMemory";
  if (dynamic_cast<const EOutOfResources*>(&e)) return "EOutOfResources";
  return "other";
}

// A DIB that shares its picture with another, and what must not change when a load fails:
// picture, sharing, notifications, memory and palettes.
struct Bystander {
  TVxDIB dib, other;
  Bytes before;
  const TVxInternalDIB* internal;
  int changes = 0;
  MemoryCounters memory;
  long palettes;

  Bystander() {
    LoadBytes(dib, test::BuildBmp(Card8(16)));
    other.Assign(&dib);
    before = SaveBytes(dib);
    internal = &dib.Storage();
    dib.OnChange = [this](TGraphic*) { ++changes; };
    memory = LiveMemory();
    palettes = LivePalettes();
  }

  void ExpectUnchanged() {
    EXPECT_EQ(&dib.Storage(), internal);
    EXPECT_EQ(internal->RefCount(), 2);
    EXPECT_EQ(SaveBytes(dib), before);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(LiveMemory().heapBlocks, memory.heapBlocks);
    EXPECT_EQ(LiveMemory().fileMappings, memory.fileMappings);
    EXPECT_EQ(LiveMemory().mappedViews, memory.mappedViews);
    EXPECT_EQ(LiveMemory().globalBlocks, memory.globalBlocks);
    EXPECT_EQ(LivePalettes(), palettes);
  }
};

// A load that does not throw is a failure. Only Exception is caught, so any other throw ends the
// test.
void ExpectRefusedWithoutTrace(const std::function<void(TVxDIB&)>& load, const char* exception,
                               const char* message) {
  Bystander b;
  try {
    load(b.dib);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(ClassOf(e), exception);
    EXPECT_EQ(e.Message(), message);
  }
  // The DIB still shares the same storage, has the same bytes, fired no notification and holds no
  // extra memory or palettes.
  b.ExpectUnchanged();
}

TEST(ClipboardLoad, RefusedBlocksLeaveEverythingAsItWas) {
  for (const Refusal& r : Refusals()) {
    SCOPED_TRACE(r.name);
    ExpectRefusedWithoutTrace(r.load, r.exception, r.message);
  }
}

TEST(ClipboardLoad, BlockStaysUnlockedWhetherTheLoadWorksOrNot) {
  BmpSpec good;
  good.width = 4;
  good.height = 1;
  good.bitCount = 8;
  good.clrUsed = 1;
  good.colors = test::GreyishQuads(1);
  good.pixels = Bytes(4, 0);
  BmpSpec bad = good;
  // 3 pixel bytes where a 4-byte row is needed, so only this block is refused.
  bad.pixels.resize(3);
  for (const BmpSpec& s : {good, bad}) {
    Block block(Packed(s));
    TVxDIB dib;
    try {
      dib.LoadFromClipboardFormat(CF_DIB, block.Get(), 0);
    } catch (const EVxDIBInvalidDIB&) {
    }
    EXPECT_EQ(GlobalLockCount(block.Get()), 0);
  }
}

// Fails the nth allocation for n = 1, 2, … until a load succeeds. With file mappings each memory
// needs a mapping and a view (odd n fails the mapping, even n the view), and a load needs two
// memories, the blank picture and then the pixels. So four failures occur and the loop ends at n
// 5; on the heap two failures occur and it ends at n 3. Every failure must leave the bystander
// unchanged.
TEST(ClipboardLoad, EveryAllocationFailureLeavesTheDIBAsItWas) {
  const Bytes packed = Packed(Card8(16));
  BmpSpec s16;
  s16.width = 3;
  s16.height = 2;
  s16.bitCount = 16;
  s16.pixels = Bytes(16, 0x55);
  const Bytes packed16 = Packed(s16);
  for (bool useFMO : {true, false}) {
    for (const Bytes* bytes : {&packed, &packed16}) {
      long n = 1;
      for (;; ++n) {
        SCOPED_TRACE(std::string(useFMO ? "fmo" : "heap") + " #" + std::to_string(n));
        UseFMODefault = useFMO;
        Block block(*bytes);
        Bystander b;
        AllocationSeam::FailAt(n);
        std::string message;
        try {
          b.dib.LoadFromClipboardFormat(CF_DIB, block.Get(), 0);
        } catch (const EOutOfResources& e) {
          message = e.Message();
        } catch (const EOutOfMemory& e) {
          message = e.Message();
        }
        AllocationSeam::Reset();
        EXPECT_EQ(GlobalLockCount(block.Get()), 0);
        // No exception means the nth allocation was never reached, so the load went through.
        if (message.empty()) break;
        // The new storage's blank picture comes first, then the pixels.
        EXPECT_EQ(message, useFMO ? (n % 2 ? "GetMemory: Cannot Make File Mapping Object"
                                           : "GetMemory: Cannot Make View of File Map")
                                  : "Out of memory");
        b.ExpectUnchanged();
      }
      EXPECT_EQ(n, useFMO ? 5 : 3);
    }
  }
  // Restores the global default for the tests that follow.
  UseFMODefault = true;
}

TEST(ClipboardLoad, AssignWithoutDIBOnTheClipboardClosesItAndKeepsTheDIB) {
  InProcessClipboard clipboard;
  Block bitmap(Bytes{1, 2, 3});
  // Release hands the block to the clipboard, which then owns it.
  clipboard.SetAsHandle(CF_BITMAP, bitmap.Release());
  ExpectRefusedWithoutTrace([&](TVxDIB& dib) { dib.Assign(&clipboard); }, "EInvalidGraphic",
                            "TVxDIB.LoadFromClipboardFormat: Invalid Clipboard Format or No Data");
  // A refused CF_DIB block: the clipboard is closed just the same.
  Block bad(Bytes{12, 0, 0});
  clipboard.SetAsHandle(CF_DIB, bad.Get());
  // The handle is kept only to check afterwards that the refused load left the block unlocked.
  const THandle badHandle = bad.Release();
  ExpectRefusedWithoutTrace([&](TVxDIB& dib) { dib.Assign(&clipboard); }, "EVxDIBInvalidDIB",
                            "TVxDIB.LoadFromClipboardFormat: Clipboard Data is too Short");
  // One open and one close per Assign, whether the load is refused for the wrong format or for
  // short data.
  EXPECT_EQ(clipboard.OpenCalls(), 2);
  EXPECT_EQ(clipboard.CloseCalls(), 2);
  EXPECT_FALSE(clipboard.IsOpen());
  EXPECT_EQ(GlobalLockCount(badHandle), 0);
}

// --- registration ---

TEST(VxDIBLibrary, RegistersForClipboardFormat8AndDibFiles) {
  InitializeVxDIB();
  // A second call must not register anything twice.
  InitializeVxDIB();  // a second call adds nothing
  auto fromClipboard = TPicture::CreateForClipboardFormat(CF_DIB);
  ASSERT_NE(fromClipboard, nullptr);
  EXPECT_STREQ(fromClipboard->ClassName(), "TVxDIB");
  // The extension lookup matches ".DIB" with a dot and in upper case, and "dib" without a dot
  // below.
  auto fromFile = TPicture::CreateForExtension(".DIB");
  ASSERT_NE(fromFile, nullptr);
  EXPECT_STREQ(fromFile->ClassName(), "TVxDIB");
  EXPECT_EQ(TPicture::DescriptionOfExtension("dib"), "Device Independent Bitmap");

  TVxDIB dib;
  dib.HalftoneMode = 1;
  dib.GetPalette();
  dib.HalftoneMode = 2;
  // Each halftone mode's GetPalette leaves one more palette live. FinalizeVxDIB releases both, so
  // the count drops by two.
  dib.GetPalette();
  const long palettes = LivePalettes();
  FinalizeVxDIB();
  EXPECT_EQ(LivePalettes(), palettes - 2);
  EXPECT_EQ(TPicture::CreateForClipboardFormat(CF_DIB), nullptr);
  EXPECT_EQ(TPicture::CreateForExtension("dib"), nullptr);
  // After finalizing, a second call frees nothing more and leaves the palette count where it was.
  FinalizeVxDIB();  // nothing left to do
  EXPECT_EQ(LivePalettes(), palettes - 2);
}

}  // namespace
}  // namespace korvel
