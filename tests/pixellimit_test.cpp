// The library's pixel limit on every way a picture comes into being, and reading only the
// top-left part of a BMP file.
#include <gtest/gtest.h>

#include <functional>

#include "VxDIB/VxLibrary.h"
#include "platform/Clipboard.h"
#include "platform/Streams.h"
#include "tests/BmpBuilder.h"

namespace korvel {
namespace {

// Sets the limit for one test and puts the default back.
class PixelLimit {
public:
  explicit PixelLimit(std::int64_t limit) { SetVxDIBPixelLimit(limit); }
  ~PixelLimit() { SetVxDIBPixelLimit(kDefaultVxDIBPixelLimit); }
};

// An 8-bit picture of width x height whose pixel (x, y) as shown is (x + 16 y) mod 256.
test::BmpSpec Plain8(int width, int height) {
  test::BmpSpec s;
  s.width = width;
  s.height = height;
  s.clrUsed = 256;
  s.colors = test::GreyishQuads(256);
  // A huge claim holds no pixels: the limit refuses it before their absence is noticed.
  if (static_cast<std::int64_t>(width) * height > 10000) return s;
  const int stride = (width + 3) / 4 * 4;
  s.pixels = test::MakeRows(height, stride, [&](int r, int b) { return b < width ? b + 16 * (height - 1 - r) : 0; });
  return s;
}

// A run-length-encoded 8-bit file of width x height that holds a few bytes: each row one run of
// colour row + 1 over its first 20 pixels, then a line end; the rest of each row stays 0.
test::Bytes HostileRle8(int width, int height) {
  test::BmpSpec s;
  s.width = width;
  s.height = height;
  s.compression = BI_RLE8;
  s.clrUsed = 256;
  s.colors = test::GreyishQuads(256);
  for (int r = 0; r < height; ++r) s.pixels.insert(s.pixels.end(), {20, static_cast<std::uint8_t>(r + 1), 0, 0});
  s.pixels.insert(s.pixels.end(), {0, 1});
  s.sizeImage = static_cast<std::uint32_t>(s.pixels.size());
  return test::BuildBmp(s);
}

THandle Block(const test::Bytes& file) {
  const std::size_t skip = 14;  // the file header; a CF_DIB block starts at the info header
  const THandle block = GlobalAlloc(file.size() - skip);
  std::copy(file.begin() + skip, file.end(), static_cast<std::uint8_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  return block;
}

TEST(PixelLimit, DefaultTakesLargePicturesAndOnlyPositiveLimitsAreSet) {
  EXPECT_EQ(GetVxDIBPixelLimit(), 268435456);
  for (const std::int64_t bad : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN}) {
    try {
      SetVxDIBPixelLimit(bad);
      FAIL() << bad << " accepted";
    } catch (const EVxDIBInvalidDIBPara& e) {
      EXPECT_STREQ(e.what(), "SetVxDIBPixelLimit: Invalid Limit");
    }
    EXPECT_EQ(GetVxDIBPixelLimit(), kDefaultVxDIBPixelLimit);
  }
  const PixelLimit limit(INT64_MAX);  // no product overflows the check
  EXPECT_NO_THROW(CheckVxDIBPixelLimit(INT32_MAX, INT32_MAX, "x"));
}

// Each way in: exactly at the limit it is taken, one row or column more is refused with the
// limit's message, and the picture that was there stays.
TEST(PixelLimit, AppliesToEveryPictureReadOrMade) {
  const PixelLimit limit(120);  // 12 x 10
  struct Case {
    const char* name;
    std::function<void(TVxDIB&, int width, int height)> make;
    const char* routine;
  };
  const Case cases[] = {
      {"BMP file",
       [](TVxDIB& dib, int w, int h) { test::LoadBytes(dib, test::BuildBmp(Plain8(w, h))); },
       "TVxInternalDIB.LoadFromStream"},
      {"run-length-encoded BMP file",
       [](TVxDIB& dib, int w, int h) { test::LoadBytes(dib, HostileRle8(w, h)); },
       "TVxInternalDIB.LoadFromStream"},
      {"CF_DIB block",
       [](TVxDIB& dib, int w, int h) {
         const THandle block = Block(test::BuildBmp(Plain8(w, h)));
         try {
           dib.LoadFromClipboardFormat(CF_DIB, block, 0);
         } catch (...) {
           GlobalFree(block);
           throw;
         }
         GlobalFree(block);
       },
       "TVxDIB.LoadFromClipboardFormat"},
      {"SetWidth and SetHeight",
       [](TVxDIB& dib, int w, int h) {
         TVxDIB fresh;
         fresh.SetHeight(h);
         fresh.SetWidth(w);
         dib.Assign(&fresh);
       },
       "TVxInternalDIB.CreateDIB"},
  };
  for (const Case& c : cases) {
    TVxDIB dib;
    ASSERT_NO_THROW(c.make(dib, 12, 10)) << c.name;
    EXPECT_EQ(dib.GetWidth(), 12) << c.name;
    const test::Bytes before = test::SaveBytes(dib);
    for (const auto& [w, h] : {std::pair{13, 10}, std::pair{12, 11}, std::pair{14681930, 94}}) {
      try {
        c.make(dib, w, h);
        ADD_FAILURE() << c.name << " " << w << "x" << h << " accepted";
      } catch (const EVxDIBPixelLimit& e) {
        EXPECT_EQ(std::string(e.what()), std::string(c.routine) + ": Picture of " + std::to_string(w) +
                                             " x " + std::to_string(h) +
                                             " pixels exceeds the limit of 120 pixels")
            << c.name;
      }
      EXPECT_EQ(test::SaveBytes(dib), before) << c.name;
    }
  }
  // Resizing in place is checked before the old picture goes.
  TVxDIB dib;
  dib.SetWidth(12);
  EXPECT_THROW(dib.SetHeight(11), EVxDIBPixelLimit);
  EXPECT_EQ(dib.GetHeight(), 1);
}

// The top-left part read alone is that part of the whole picture, for every stored form, and
// the file's own size comes back.
TEST(TopLeftRead, GivesThePartOfTheWholePicture) {
  test::BmpSpec topDown = Plain8(9, 7);
  topDown.height = -7;
  test::BmpSpec rle8 = Plain8(9, 7);
  rle8.compression = BI_RLE8;
  rle8.pixels.clear();
  for (int r = 0; r < 7; ++r)
    rle8.pixels.insert(rle8.pixels.end(), {0, 9, 1, 2, 3, 4, 5, 6, 7, 8, static_cast<std::uint8_t>(r), 0, 0, 0});
  rle8.pixels.insert(rle8.pixels.end(), {0, 1});
  test::BmpSpec rle4 = Plain8(9, 7);
  rle4.bitCount = 4;
  rle4.compression = BI_RLE4;
  rle4.clrUsed = 16;
  rle4.colors = test::GreyishQuads(16);
  rle4.pixels.clear();
  for (int r = 0; r < 7; ++r)
    rle4.pixels.insert(rle4.pixels.end(), {3, static_cast<std::uint8_t>(0x12 + r), 6, 0x9A, 0, 0});
  test::BmpSpec true24 = Plain8(9, 7);
  true24.bitCount = 24;
  true24.clrUsed = 0;
  true24.colors.clear();
  true24.pixels = test::MakeRows(7, 28, [](int r, int b) { return b < 27 ? 7 * b + 31 * r : 0; });
  test::BmpSpec bits16 = true24;
  bits16.bitCount = 16;
  bits16.pixels = test::MakeRows(7, 20, [](int r, int b) { return b < 18 ? 5 * b + 13 * r : 0; });
  test::BmpSpec bits1 = Plain8(9, 7);
  bits1.bitCount = 1;
  bits1.clrUsed = 2;
  bits1.colors = test::GreyishQuads(2);
  bits1.pixels = test::MakeRows(7, 4, [](int r, int b) { return b < 2 ? 0x5A ^ (r * 37) : 0; });

  const struct {
    const char* name;
    test::BmpSpec spec;
  } cases[] = {{"bottom-up 8-bit", Plain8(9, 7)}, {"top-down 8-bit", topDown}, {"RLE8", rle8},
               {"RLE4", rle4},                    {"24-bit", true24},        {"16-bit", bits16},
               {"1-bit", bits1}};
  for (const auto& c : cases) {
    const test::Bytes file = test::BuildBmp(c.spec);
    TVxDIB whole;
    test::LoadBytes(whole, file);
    if (whole.GetPixelFormat() == vxPf8BitRLE) whole.SetPixelFormat(vxPf8Bit);
    if (whole.GetPixelFormat() == vxPf4BitRLE) whole.SetPixelFormat(vxPf4Bit);
    for (const auto& [w, h] : {std::pair{4, 3}, std::pair{9, 7}, std::pair{100, 2}, std::pair{1, 100}}) {
      TMemoryStream stream(file);
      TVxDIB part;
      const TPictureSize size = part.LoadTopLeftFromStream(stream, w, h);
      EXPECT_EQ(size.Width, 9) << c.name;
      EXPECT_EQ(size.Height, 7) << c.name;
      ASSERT_EQ(part.GetWidth(), std::min(w, 9)) << c.name;
      ASSERT_EQ(part.GetHeight(), std::min(h, 7)) << c.name;
      EXPECT_EQ(part.GetBitCount(), whole.GetBitCount()) << c.name;
      EXPECT_EQ(part.GetPixelFormat(), whole.GetPixelFormat()) << c.name;
      for (int i = 0; i < whole.ColorCount(); ++i) ASSERT_EQ(part.GetColors(i), whole.GetColors(i)) << c.name;
      for (int y = 0; y < part.GetHeight(); ++y)
        for (int x = 0; x < part.GetWidth(); ++x)
          ASSERT_EQ(part.GetPixels(x, y), whole.GetPixels(x, y)) << c.name << " " << w << "x" << h
                                                                 << " at " << x << "," << y;
    }
  }
}

// A few hundred bytes that claim a 14681930 x 94 picture: refused whole under a megapixel
// limit, read as a 74 x 94 part within it.
TEST(TopLeftRead, AHugeClaimCostsOnlyThePart) {
  const PixelLimit limit(1 << 20);
  const test::Bytes file = HostileRle8(14681930, 94);
  ASSERT_LT(file.size(), 2000u);
  TVxDIB whole;
  EXPECT_THROW(test::LoadBytes(whole, file), EVxDIBPixelLimit);

  TMemoryStream stream(file);
  TVxDIB part;
  const TPictureSize size = part.LoadTopLeftFromStream(stream, 74, 94);
  EXPECT_EQ(size.Width, 14681930);
  EXPECT_EQ(size.Height, 94);
  ASSERT_EQ(part.GetWidth(), 74);
  ASSERT_EQ(part.GetHeight(), 94);
  EXPECT_EQ(part.Storage().DIBInfos.BitsSize, 76 * 94);
  // Stored row r is row 93 - r as shown, coloured r + 1 over its first 20 pixels.
  for (int y = 0; y < 94; ++y)
    for (int x = 0; x < 74; ++x) ASSERT_EQ(part.GetPixels(x, y), x < 20 ? 94 - y : 0) << x << "," << y;

  // A run that leaves the picture raises the decoder's own error, also where it lies outside
  // the part (stored row 0 is the bottom row, below a 10 x 10 part).
  test::Bytes broken = HostileRle8(30, 94);
  broken[broken.size() - 4 * 94 - 2] = 31;
  TMemoryStream again(broken);
  try {
    part.LoadTopLeftFromStream(again, 10, 10);
    FAIL() << "no exception";
  } catch (const EVxDIBInvalidDIB& e) {
    EXPECT_STREQ(e.what(), "Convert8BitRLETo8BitRGB: Bad RLE Data 4");
  }
  EXPECT_EQ(part.GetWidth(), 74);
}

}  // namespace
}  // namespace korvel
