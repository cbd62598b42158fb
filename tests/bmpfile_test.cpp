// BMP files: what the reader accepts and stores, what it refuses and with which message, and the
// exact bytes of the writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "VxDIB/VxDIB.h"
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

// Reads the header as the reader stored it, so tests see the values after its conversions (core
// header to info header, 16 and 32 bits to 24, 3780 for a zero resolution) rather than the ones in
// the file.
const BITMAPINFOHEADER& Header(const TVxDIB& dib) { return dib.Storage().DIBInfos.Header; }

// A 74 x 94 card at 8 bits with a 256-entry table and biClrUsed left at 0. Rows are padded to 76
// bytes, so the pixel data is 94 x 76 = 7144 bytes. Stored row r holds r * 3 + b at byte b, and
// the checks compare it modulo 256.
BmpSpec Card8() {
  BmpSpec s;
  s.width = 74;
  s.height = 94;
  s.bitCount = 8;
  s.colors = test::GreyishQuads(256);
  s.pixels = test::MakeRows(94, 76, [](int r, int b) { return r * 3 + b; });
  return s;
}

// Builds a one-pixel 16-bit file. The word goes in little-endian, and the two 0xEE bytes fill the
// row to 4 bytes, so tests can see the reader drops them.
BmpSpec Pixel16(std::uint16_t word, std::uint32_t compression = 0,
                std::vector<std::uint32_t> masks = {}) {
  BmpSpec s;
  s.bitCount = 16;
  s.compression = compression;
  s.masks = std::move(masks);
  s.pixels = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8), 0xEE, 0xEE};
  return s;
}

TEST(BmpRead, CardWithoutColourCountLoadsAndSavesWithFullTable) {
  TVxDIB dib;
  LoadBytes(dib, BuildBmp(Card8()));
  EXPECT_EQ(dib.GetWidth(), 74);
  EXPECT_EQ(dib.GetHeight(), 94);
  EXPECT_EQ(dib.ColorCount(), 256);
  EXPECT_EQ(dib.Storage().DIBInfos.BitsSize, 7144);
  EXPECT_EQ(dib.GetPixels(0, 93), 0);  // bottom row is stored first
  // Row y = 0 is the top, stored last as row 93: 93 * 3 + 5 = 284, which is 28 as a byte.
  EXPECT_EQ(dib.GetPixels(5, 0), (93 * 3 + 5) & 0xFF);
  // GreyishQuads entry i reads back as red 3i, green 2i, blue i; for i = 2 that is (6, 4, 2).
  EXPECT_EQ(dib.GetColors(2), ColorValue(6, 4, 2));

  const Bytes saved = SaveBytes(dib);
  // The writer reproduces the input apart from biClrUsed: 14 + 40 + 256 x 4 = 1078 bytes of
  // headers and table, plus 7144 bytes of rows, make 8222.
  ASSERT_EQ(saved.size(), 8222u);
  // bfOffBits and bfSize are little-endian fields at bytes 10 and 2 of the file header.
  EXPECT_EQ(saved[10] | saved[11] << 8, 1078);
  EXPECT_EQ(saved[2] | saved[3] << 8 | saved[4] << 16, 8222);
  // The only difference from the input is that the writer records 256 in biClrUsed where the file
  // had 0.
  EXPECT_EQ(saved, BuildBmp([] { auto s = Card8(); s.clrUsed = 256; return s; }()));
}

TEST(BmpRead, WriterRoundTripIsByteExact) {
  // Files as the writer makes them come back byte for byte: every bit count, top-down,
  // compressed data and trailing bytes after the last row.
  std::vector<BmpSpec> specs;
  for (int bits : {1, 4, 8, 24}) {
    BmpSpec s;
    s.width = 13;
    // Only the 8-bit case is top-down (negative height), so both row orders pass through the round
    // trip.
    s.height = bits == 8 ? -5 : 5;
    s.bitCount = static_cast<std::uint16_t>(bits);
    // biClrUsed is set to the full count the bit depth implies, the value the writer puts there,
    // so the file can come back unchanged.
    s.clrUsed = static_cast<std::uint32_t>(BitCountToColorCount(bits));
    s.colors = test::GreyishQuads(static_cast<int>(s.clrUsed));
    // Padded row length: 13 pixels at 24 bits are 39 bytes, kept as 40.
    const int stride = static_cast<int>(RowStride(13, bits));
    s.pixels = test::MakeRows(5, stride, [](int r, int b) { return r * 31 + b * 7; });
    if (bits == 24) s.pixels.insert(s.pixels.end(), {1, 2, 3});  // trailing bytes stay
    specs.push_back(s);
  }
  BmpSpec rle;
  rle.width = 4;
  rle.height = 2;
  rle.compression = BI_RLE8;
  rle.clrUsed = 3;
  rle.sizeImage = 8;
  rle.colors = test::GreyishQuads(3);
  // RLE8 codes: a run of 4 pixels of index 1, end of line, a run of 4 of index 2, end of bitmap.
  // sizeImage gives their 8 bytes.
  rle.pixels = {4, 1, 0, 0, 4, 2, 0, 1};
  specs.push_back(rle);
  for (const BmpSpec& s : specs) {
    const Bytes file = BuildBmp(s);
    TVxDIB dib;
    LoadBytes(dib, file);
    // This holds for every spec only if the reader keeps header fields, table and pixel bytes as
    // the file had them.
    EXPECT_EQ(SaveBytes(dib), file) << "bit count " << s.bitCount;
  }
}

// An RLE8 file is stored still encoded. BitsSize is the 8 code bytes rather than 2 padded rows,
// and per-pixel access throws because the data is not plain rows.
TEST(BmpRead, RunLengthFileKeepsItsCompressedBytes) {
  BmpSpec s;
  s.width = 4;
  s.height = 2;
  s.compression = BI_RLE8;
  s.clrUsed = 3;
  s.colors = test::GreyishQuads(3);
  s.pixels = {4, 1, 0, 0, 4, 2, 0, 1};
  TVxDIB dib;
  LoadBytes(dib, BuildBmp(s));
  EXPECT_EQ(Header(dib).biCompression, BI_RLE8);
  EXPECT_EQ(dib.Storage().DIBInfos.BitsSize, 8);
  EXPECT_EQ(dib.GetPixelFormat(), vxPf8BitRLE);
  EXPECT_THROW(dib.GetPixels(0, 0), EVxDIBBadDIBType);
}

TEST(BmpRead, HeaderValuesAfterReading) {
  BmpSpec s;
  s.bitCount = 4;
  s.clrUsed = 300;  // 256 stored, 44 skipped
  s.colors = test::GreyishQuads(300);
  s.xPelsPerMeter = 0;
  s.yPelsPerMeter = 0;
  s.gap = Bytes(16, 0xAB);  // unrelated bytes before the pixels are skipped
  // At 4 bits the high nibble of the first byte is the first pixel, so pixel (0, 0) reads 5.
  s.pixels = {0x50, 0, 0, 0};
  TVxDIB dib;
  LoadBytes(dib, BuildBmp(s));
  EXPECT_EQ(dib.ColorCount(), 256);
  // Entry 255 of 300: red 3 x 255 = 765 and green 510 become 253 and 254 as bytes, and blue stays
  // 255. A 4-bit file still keeps a 256-entry table here.
  EXPECT_EQ(dib.GetColors(255), ColorValue(static_cast<std::uint8_t>(3 * 255),
                                           static_cast<std::uint8_t>(2 * 255), 255));
  EXPECT_EQ(dib.GetPixels(0, 0), 5);
  // A zero resolution in the file is read as 3780 pixels per metre on both axes.
  EXPECT_EQ(Header(dib).biXPelsPerMeter, 3780);
  EXPECT_EQ(Header(dib).biYPelsPerMeter, 3780);

  // Entries past the file's colour count are zero.
  BmpSpec few = Card8();
  few.clrUsed = 2;
  few.colors = test::GreyishQuads(2);
  // Loading into the same object replaces the earlier picture.
  LoadBytes(dib, BuildBmp(few));
  EXPECT_EQ(dib.ColorCount(), 2);
  EXPECT_EQ(dib.GetColors(2), 0u);
}

TEST(BmpRead, SixteenAndThirtyTwoBitPixelsBecomeTwentyFourBit) {
  struct Case {
    BmpSpec spec;
    TColor expected;
  };
  BmpSpec thirtyTwo;
  thirtyTwo.bitCount = 32;
  thirtyTwo.pixels = {0x10, 0x20, 0x30, 0x99};  // blue, green, red, unused
  BmpSpec mask32;
  mask32.bitCount = 32;
  mask32.compression = BI_BITFIELDS;
  mask32.masks = {0x000000FF, 0x0000FF00, 0x00FF0000};  // red in the low byte
  mask32.pixels = {0x10, 0x20, 0x30, 0x99};
  // Each case is a single pixel. Plain 16-bit is 5-5-5, so 0x7FFF has every channel at 31 and
  // scales to 255.
  const Case cases[] = {
      {Pixel16(0x7FFF), ColorValue(255, 255, 255)},
      {Pixel16(0x4210), ColorValue(131, 131, 131)},                      // 16 x 255 / 31
      {Pixel16(0x07E0 & (21 << 5), BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}),
       ColorValue(0, 21 * 255 / 63, 0)},                                 // 6-bit green
      {thirtyTwo, ColorValue(0x30, 0x20, 0x10)},
      {mask32, ColorValue(0x10, 0x20, 0x30)},
  };
  for (const Case& c : cases) {
    TVxDIB dib;
    LoadBytes(dib, BuildBmp(c.spec));
    EXPECT_EQ(dib.GetBitCount(), 24);
    EXPECT_EQ(Header(dib).biCompression, BI_RGB);
    // One 24-bit pixel is 3 bytes plus 1 pad byte, whatever the source depth was.
    EXPECT_EQ(dib.Storage().DIBInfos.BitsSize, 4);
    // std::hex prints the expected colour in hex when the check fails.
    EXPECT_EQ(static_cast<TColor>(dib.GetPixels(0, 0)), c.expected) << std::hex << c.expected;
    EXPECT_EQ(dib.Storage().DIBInfos.Bits[3], 0);  // pad byte
  }
}

TEST(BmpRead, TopDownSixteenBitStaysTopDown) {
  BmpSpec s;
  s.bitCount = 16;
  s.width = 2;
  s.height = -2;
  s.pixels = {0x00, 0x7C, 0, 0, 0, 0, 0x1F, 0};  // row 0: red, black; row 1: black, blue
  TVxDIB dib;
  LoadBytes(dib, BuildBmp(s));
  // The 24-bit result keeps the negative height, so y = 0 is still the first stored row: red at
  // (0, 0), blue at (1, 1).
  EXPECT_EQ(Header(dib).biHeight, -2);
  EXPECT_EQ(static_cast<TColor>(dib.GetPixels(0, 0)), ColorValue(255, 0, 0));
  EXPECT_EQ(static_cast<TColor>(dib.GetPixels(1, 1)), ColorValue(0, 0, 255));
}

TEST(BmpRead, BitFieldColourTableMovesDownAfterTheMasks) {
  // With BI_BITFIELDS the three 4-byte masks sit between the header and the colour table, so the
  // table starts 12 bytes later. Entry 1 is read from there as (3, 2, 1), and entry 2, past
  // biClrUsed, reads as 0.
  BmpSpec s = Pixel16(0, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F});
  s.clrUsed = 2;
  s.colors = test::GreyishQuads(2);
  TVxDIB dib;
  LoadBytes(dib, BuildBmp(s));
  EXPECT_EQ(dib.ColorCount(), 2);
  EXPECT_EQ(dib.GetColors(1), ColorValue(3, 2, 1));
  EXPECT_EQ(dib.GetColors(2), 0u);
}

TEST(BmpRead, CoreHeaderBecomesInfoHeader) {
  BmpSpec s;
  s.headerSize = 12;
  s.width = 300;
  s.height = 2;
  s.bitCount = 1;
  s.colors = {1, 2, 3, 4, 5, 6};  // two triples: blue, green, red
  // 300 pixels at 1 bit are 38 bytes, padded to 40. Stored row 0 (the bottom, y = 1) is all 0 bits
  // and row 1 (the top) is all 1 bits.
  s.pixels = test::MakeRows(2, 40, [](int r, int) { return r ? 0xFF : 0x00; });
  TVxDIB dib;
  LoadBytes(dib, BuildBmp(s));
  const BITMAPINFOHEADER& h = Header(dib);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 300);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biClrUsed, 2u);
  EXPECT_EQ(h.biXPelsPerMeter, 3780);
  EXPECT_EQ(dib.GetColors(0), ColorValue(3, 2, 1));
  EXPECT_EQ(dib.GetColors(1), ColorValue(6, 5, 4));
  EXPECT_EQ(dib.GetPixels(299, 0), 1);
  EXPECT_EQ(dib.GetPixels(0, 1), 0);
  // Written with a 40-byte header: 54 bytes of headers, two 4-byte quads and two 40-byte rows.
  EXPECT_EQ(SaveBytes(dib).size(), 54u + 8 + 80);
}

TEST(BmpRead, CarelessFileSizesStillLoad) {
  // bfSize of 0, or smaller than the rows: the rows are read all the same.
  for (std::uint32_t bfSize : {0u, 100u, 1078u}) {
    BmpSpec s = Card8();
    // 1078 is the end of the table, so the file claims no pixel bytes at all; 100 ends inside the
    // table.
    s.bfSize = bfSize;
    TVxDIB dib;
    LoadBytes(dib, BuildBmp(s));
    EXPECT_EQ(dib.Storage().DIBInfos.BitsSize, 7144);
    EXPECT_EQ(dib.GetPixels(73, 0), (93 * 3 + 73) & 0xFF);
  }
  // Compressed data without a usable size falls back on biSizeImage ...
  BmpSpec rle;
  rle.width = 4;
  rle.height = 1;
  rle.compression = BI_RLE8;
  rle.sizeImage = 4;
  rle.clrUsed = 2;
  rle.colors = test::GreyishQuads(2);
  rle.pixels = {4, 1, 0, 1};
  rle.bfSize = 0;
  TVxDIB dib;
  LoadBytes(dib, BuildBmp(rle));
  EXPECT_EQ(dib.Storage().DIBInfos.BitsSize, 4);
  // ... and is refused when that is 0 too.
  rle.sizeImage = 0;
  try {
    LoadBytes(dib, BuildBmp(rle));
    ADD_FAILURE();
  } catch (const EVxDIBInvalidDIB& e) {
    EXPECT_STREQ(e.what(), "TVxInternalDIB.LoadFromStream: Invalid Image Size");
  }
}

// One malformed file, labelled by name in the failure output.
struct Refusal {
  const char* name;
  BmpSpec spec;
  const char* message;  // nullptr: the stream read error
};

std::vector<Refusal> Refusals() {
  std::vector<Refusal> r;
  // Each entry is Card8 with one edit applied, so every refusal comes from that edit alone.
  auto add = [&](const char* name, auto edit, const char* message) {
    BmpSpec s = Card8();
    edit(s);
    r.push_back({name, s, message});
  };
  // 108 is refused; only the 40- and 12-byte headers load in these tests.
  add("header size 108", [](BmpSpec& s) { s.headerSize = 108; },
      "TVxInternalDIB.LoadFromStream: Invalid Bitmap Header Size");
  add("bit count 2", [](BmpSpec& s) { s.bitCount = 2; },
      "TVxInternalDIB.LoadFromStream: Invalid BitCout");
  // With both faults present the bit count is reported, so it is checked before the offset.
  add("bit count 2, offset 0: first fault wins", [](BmpSpec& s) { s.bitCount = 2; s.bfOffBits = 0; },
      "TVxInternalDIB.LoadFromStream: Invalid BitCout");
  add("core bit count 16",
      [](BmpSpec& s) { s.headerSize = 12; s.bitCount = 16; s.colors.clear(); },
      "TVxInternalDIB.LoadFromStream: Invalid BitCount");
  // Card8's rows start at 14 + 40 + 256 x 4 = 1078. One byte less overlaps the colour table.
  add("offset into colour table", [](BmpSpec& s) { s.bfOffBits = 1077; },
      "TVxInternalDIB.LoadFromFile: bfOffBits is too small");
  // Core tables use 3-byte triples: 256 x 3 = 768 bytes after a 12-byte header, so 14 + 12 + 767
  // is one byte short.
  add("core offset into triples",
      [](BmpSpec& s) { s.headerSize = 12; s.colors.resize(768); s.bfOffBits = 14 + 12 + 767; },
      "TVxInternalDIB.LoadFromFile: bfOffBits is too small");
  add("width 0", [](BmpSpec& s) { s.width = 0; },
      "TVxInternalDIB.LoadFromStream: Invalid Width or Height");
  add("height 0", [](BmpSpec& s) { s.height = 0; },
      "TVxInternalDIB.LoadFromStream: Invalid Width or Height");
  add("negative width", [](BmpSpec& s) { s.width = -74; },
      "TVxInternalDIB.LoadFromStream: Invalid Width or Height");
  // INT_MIN has no positive counterpart in 32 bits, so it is refused with the other bad sizes.
  add("height without absolute value", [](BmpSpec& s) { s.height = INT_MIN; },
      "TVxInternalDIB.LoadFromStream: Invalid Width or Height");
  // 100000 x 100000 one-byte pixels is 10^10 bytes, more than 2^32.
  add("size beyond 32 bits", [](BmpSpec& s) { s.width = 100000; s.height = 100000; },
      "TVxInternalDIB.LoadFromStream: Bitmap is too Large");
  // The table is resized to 768 bytes of triples, the size a core header needs, so that only the
  // width is wrong.
  add("core width 0", [](BmpSpec& s) { s.headerSize = 12; s.width = 0; s.colors.resize(768); },
      "TVxInternalDIB.LoadFromStream: Invalid Width or Height");
  // Within the default pixel limit, which refuses larger claims before this check.
  add("huge claim, tiny file", [](BmpSpec& s) { s.width = 16000; s.height = 16000; }, nullptr);
  // 7000 of the 7144 row bytes are present.
  add("truncated pixels", [](BmpSpec& s) { s.pixels.resize(7000); }, nullptr);
  // 100 bytes is 25 of the 256 quads, so the read of the table runs out.
  add("truncated colour table", [](BmpSpec& s) { s.colors.resize(100); s.pixels.clear(); }, nullptr);
  // Skipping past the end of the data is a seek, not a read: the header's checks come first.
  add("colour count beyond the file", [](BmpSpec& s) { s.clrUsed = 0x40000000; },
      "TVxInternalDIB.LoadFromFile: bfOffBits is too small");
  // The size check comes before the seek to bfOffBits, so a far offset does not change the
  // message.
  add("width 0, pixels beyond the file",
      [](BmpSpec& s) { s.width = 0; s.pixels.clear(); s.bfOffBits = 100000; },
      "TVxInternalDIB.LoadFromStream: Invalid Width or Height");
  // The header is valid but the offset lies far past the end, so the pixel read fails.
  add("pixels beyond the file", [](BmpSpec& s) { s.bfOffBits = 100000; }, nullptr);

  // A zero blue mask is refused for 16 and 32 bits alike.
  BmpSpec s16 = Pixel16(0, BI_BITFIELDS, {0xF800, 0x07E0, 0});
  r.push_back({"blue mask 0", s16, "TVxInternalDIB.LoadFromStream: Invalid Masks"});
  BmpSpec s32 = Pixel16(0, BI_BITFIELDS, {0xFF0000, 0xFF00, 0});
  s32.bitCount = 32;
  r.push_back({"32-bit blue mask 0", s32, "TVxInternalDIB.LoadFromStream: Invalid Masks"});
  r.push_back({"16-bit RLE has no masks", Pixel16(0, BI_RLE8),
               "TVxInternalDIB.LoadFromStream: Invalid Masks"});
  // The compression is rejected before the seek, as with width 0.
  BmpSpec rleFar = Pixel16(0, BI_RLE8);
  rleFar.bfOffBits = 100000;
  r.push_back({"16-bit RLE, pixels beyond the file", rleFar,
               "TVxInternalDIB.LoadFromStream: Invalid Masks"});
  // Height 2 needs two 4-byte rows, but Pixel16 supplies one.
  BmpSpec short16 = Pixel16(0);
  short16.height = 2;
  r.push_back({"16-bit rows end early", short16, nullptr});
  return r;
}

TEST(BmpRead, RefusalsLeaveThePictureAsItWas) {
  TVxDIB dib, other;
  LoadBytes(dib, BuildBmp(Card8()));
  // other shares the storage. A reference count still at 2 shows that a failed load neither copied
  // nor released it.
  other.Assign(&dib);
  const TVxInternalDIB* before = &dib.Storage();
  const MemoryCounters memory = LiveMemory();

  BmpSpec badType = Card8();
  Bytes file = BuildBmp(badType);
  // A broken first signature byte fails with a different exception type from the header refusals.
  file[0] = 'X';
  EXPECT_THROW(LoadBytes(dib, file), EVxDIBInvalidDIBFile);

  for (const Refusal& r : Refusals()) {
    int changes = 0;
    // OnChange counts notifications; a refusal must send none.
    dib.OnChange = [&](TGraphic*) { ++changes; };
    AllocationSeam::Reset();
    try {
      LoadBytes(dib, BuildBmp(r.spec));
      ADD_FAILURE() << r.name;
    } catch (const EReadError& e) {
      EXPECT_EQ(r.message, nullptr) << r.name << ": " << e.what();
    } catch (const EVxDIBInvalidDIB& e) {
      ASSERT_NE(r.message, nullptr) << r.name << ": " << e.what();
      EXPECT_STREQ(e.what(), r.message) << r.name;
    }
    // Only the new record's own 1 x 1 picture was allocated: nothing the file claimed.
    EXPECT_LE(AllocationSeam::Count(), 3) << r.name;
    EXPECT_EQ(changes, 0) << r.name;
    // The picture keeps the same storage object, still shared with other.
    EXPECT_EQ(&dib.Storage(), before) << r.name;
    EXPECT_EQ(before->RefCount(), 2) << r.name;
    EXPECT_EQ(LiveMemory().fileMappings, memory.fileMappings) << r.name;
  }
  // The pixels are still Card8's after every refusal.
  EXPECT_EQ(dib.GetPixels(5, 0), (93 * 3 + 5) & 0xFF);
}

TEST(BmpRead, EveryTruncationFailsWithReadError) {
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  s.bitCount = 4;
  s.colors = test::GreyishQuads(16);
  s.pixels = {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0};
  const Bytes file = BuildBmp(s);
  // Tries each prefix, from 0 bytes up to one byte short of the whole file.
  for (std::size_t n = 0; n < file.size(); ++n) {
    TVxDIB dib;
    const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
    EXPECT_THROW(LoadBytes(dib, prefix), EReadError) << n << " bytes";
    // A failed load leaves the default picture, one pixel wide.
    EXPECT_EQ(dib.GetWidth(), 1);
  }
}

TEST(BmpRead, ReadsFromTheMiddleOfAStreamAndStopsAfterThePixels) {
  const Bytes card = BuildBmp(Card8());
  Bytes stream(5, 0xCC);
  stream.insert(stream.end(), card.begin(), card.end());
  stream.insert(stream.end(), card.begin(), card.end());
  TMemoryStream in(stream);
  // Five filler bytes come before the first file, so the reader must work from the current
  // position, not from 0.
  in.Seek(5, TSeekOrigin::soBeginning);
  TVxDIB dib;
  dib.LoadFromStream(in);
  // The reader stops right after the last pixel row, which leaves the stream at the start of the
  // second file.
  EXPECT_EQ(in.Position(), static_cast<std::int64_t>(5 + card.size()));
  dib.LoadFromStream(in);
  EXPECT_EQ(in.Position(), static_cast<std::int64_t>(stream.size()));
}

TEST(BmpFiles, FileErrorsNameTheFile) {
  TVxDIB dib;
  try {
    // The directory does not exist, so both the open and the create fail.
    dib.LoadFromFile("/nonexistent/card.bmp");
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/card.bmp"), std::string::npos);
  }
  try {
    dib.SaveToFile("/nonexistent/out.bmp");
    ADD_FAILURE();
  } catch (const EFCreateError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/out.bmp"), std::string::npos);
  }

  // A per-process name keeps parallel runs apart.
  const auto path = std::filesystem::temp_directory_path() /
                    ("korvel_bmpfile_test_" + std::to_string(::getpid()) + ".bmp");
  LoadBytes(dib, BuildBmp(Card8()));
  dib.SaveToFile(path.string());
  TVxDIB back;
  back.LoadFromFile(path.string());
  EXPECT_EQ(SaveBytes(back), SaveBytes(dib));
  std::filesystem::remove(path);
}

// A file of a few hundred KB has its pixel rows mapped privately where the system allows it
// (POSIX): the picture reads the file's bytes, a write to the picture leaves the file as it was,
// saving over the file it came from keeps both right, and releasing the picture releases the
// mapping. A card is read as before.
TEST(BmpFiles, LargeFilesNeverChangeThroughThePicture) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("korvel_bmpfile_map_" + std::to_string(::getpid()) + ".bmp");
  // Reads the file afresh on each call, so checks see what is on disk at that moment.
  auto fileBytes = [&] {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  BmpSpec big;
  big.width = 401;  // rows of 1204 bytes: the pixel data does not start on a page
  big.height = 300;
  big.bitCount = 24;
  // 300 rows of 1204 bytes (401 x 3 = 1203, padded) come to 361200 bytes.
  big.pixels = test::MakeRows(300, 1204, [](int r, int b) { return r * 7 + b * 13; });
  const MemoryCounters before = LiveMemory();
  {
    // Scoped so the writing picture is released before the file is loaded back.
    TVxDIB source;
    LoadBytes(source, BuildBmp(big));
    source.SaveToFile(path.string());
  }
  const Bytes original = fileBytes();
  {
    TVxDIB dib;
    dib.LoadFromFile(path.string());
    EXPECT_EQ(SaveBytes(dib), original);
    const std::int32_t old = dib.GetPixels(400, 150);
    dib.SetPixels(400, 150, 0x123456);
    dib.SetPixels(0, 0, 0x654321);
    EXPECT_EQ(dib.GetPixels(400, 150), 0x123456);
    // Edits to the loaded picture stay in memory; the file is unchanged.
    EXPECT_EQ(fileBytes(), original);

    // Saved over the file it was loaded from: the file gets the edited picture, and the picture
    // still holds what it held.
    const Bytes edited = SaveBytes(dib);
    dib.SaveToFile(path.string());
    EXPECT_EQ(fileBytes(), edited);
    EXPECT_EQ(SaveBytes(dib), edited);
    // Restoring the old pixel after the save must not reach the file: the reload still sees the
    // saved edit.
    dib.SetPixels(400, 150, old);
    TVxDIB again;
    again.LoadFromFile(path.string());
    EXPECT_EQ(again.GetPixels(400, 150), 0x123456);
  }
  // The mappings, views and heap blocks the pictures took are all released once they go out of
  // scope.
  EXPECT_EQ(LiveMemory().fileMappings, before.fileMappings);
  EXPECT_EQ(LiveMemory().mappedViews, before.mappedViews);
  EXPECT_EQ(LiveMemory().heapBlocks, before.heapBlocks);

  // A card file: read, the same bytes.
  {
    TVxDIB card;
    LoadBytes(card, BuildBmp(Card8()));
    card.SaveToFile(path.string());
    TVxDIB back;
    back.LoadFromFile(path.string());
    EXPECT_EQ(SaveBytes(back), fileBytes());
  }
  std::filesystem::remove(path);
}

// The writer hands the picture's own pixel memory to the stream: no copy of the rows on the way.
TEST(BmpWrite, PixelRowsGoToTheStreamStraightFromThePicture) {
  // Records the buffer pointer and size of each write before passing it on.
  struct Recorder : TMemoryStream {
    std::vector<std::pair<const void*, std::size_t>> writes;
    std::size_t Write(const void* buffer, std::size_t count) override {
      writes.emplace_back(buffer, count);
      return TMemoryStream::Write(buffer, count);
    }
  };
  TVxDIB dib;
  LoadBytes(dib, BuildBmp(Card8()));
  Recorder stream;
  dib.SaveToStream(stream);
  const TDIBInfos& infos = dib.Storage().DIBInfos;
  ASSERT_FALSE(stream.writes.empty());
  // The last write is the pixel rows, made straight from the picture's own Bits pointer and
  // covering BitsSize bytes.
  EXPECT_EQ(stream.writes.back().first, infos.Bits);
  EXPECT_EQ(stream.writes.back().second, static_cast<std::size_t>(infos.BitsSize));
}

}  // namespace
}  // namespace korvel
