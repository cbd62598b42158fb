// The canvas over a Windows device context: what StretchDIBits, the palette calls and GDI's pens
// and brushes put on a 24-bit DIB section must be, pixel for pixel, what the in-memory canvas
// draws for the same calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDraw.h"
#include "platform/DeviceCanvas.h"
#include "platform/Palette.h"
#include "platform/RasterCanvas.h"
#include "tests/BmpBuilder.h"

#include <windows.h>

namespace korvel {
namespace {

using test::BmpSpec;
using test::Bytes;

// A memory device context drawing on a top-down 24-bit DIB section.
class DibSurface {
public:
  // Creates a memory device context with its own DIB section selected into it, then paints every
  // pixel the background colour by writing the bits directly, so nothing that GDI draws is needed
  // before a test starts.
  DibSurface(int width, int height, TColor background) : width_(width), height_(height) {
    dc_ = ::CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows top-down, so row y of the bits is row y from the top, which
    // is the order the memory canvas is read in.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<std::uint8_t*>(bits);
    // The DIB section must be selected into the device context before GDI drawing reaches the
    // bits; the previous object is kept so the destructor can put it back.
    old_ = ::SelectObject(dc_, bitmap_);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = Pixel(x, y);
        // The DIB stores blue, green, red, while TColor keeps red in its low byte. For 0x3C96C8
        // this writes 0x3C, 0x96 and 0xC8.
        p[0] = static_cast<std::uint8_t>(background >> 16);
        p[1] = static_cast<std::uint8_t>(background >> 8);
        p[2] = static_cast<std::uint8_t>(background);
      }
  }
  // The bitmap is deselected before it is deleted, because GDI does not delete a bitmap that is
  // still selected into a device context.
  ~DibSurface() {
    ::SelectObject(dc_, old_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  // Copying is disabled because a copy would delete the same GDI handles a second time.
  DibSurface(const DibSurface&) = delete;
  DibSurface& operator=(const DibSurface&) = delete;

  // This is false when either the device context or the DIB section could not be made; each test
  // asserts it before drawing.
  bool Valid() const { return dc_ && bits_; }
  HDC DC() const { return dc_; }

  // GdiFlush makes GDI finish any batched drawing before the bits are read directly.
  std::vector<TColor> Pixels() {
    ::GdiFlush();
    std::vector<TColor> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const std::uint8_t* p = Pixel(x, y);
        // This rebuilds TColor as 0xBBGGRR from the stored blue, green and red bytes, reversing
        // the constructor's layout.
        out.push_back(p[2] | p[1] << 8 | static_cast<TColor>(p[0]) << 16);
      }
    return out;
  }

private:
  std::uint8_t* Pixel(int x, int y) {
    // Each DIB row is padded to a multiple of 4 bytes. A width of 5 gives 15 bytes, padded to 16;
    // a width of 16 gives 48.
    const int stride = (width_ * 3 + 3) / 4 * 4;
    return bits_ + y * stride + 3 * x;
  }

  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  std::uint8_t* bits_ = nullptr;
};

// The memory canvas is read row by row from the top, the same order as DibSurface::Pixels, so the
// two vectors compare entry by entry.
std::vector<TColor> Pixels(const TMemoryCanvas& c) {
  std::vector<TColor> out;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) out.push_back(c.Pixel(x, y));
  return out;
}

// Where two pictures of width w differ first, for a readable failure.
std::string FirstDifference(const std::vector<TColor>& a, const std::vector<TColor>& b, int w) {
  // Index i stands for pixel (i % w, i / w). With w = 16, i = 35 is (3, 2). The result is empty
  // when nothing differs, and a is printed as the device picture.
  if (a.size() != b.size()) return "sizes differ";
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "(%d, %d): device %06x, memory %06x",
                    static_cast<int>(i % w), static_cast<int>(i / w), a[i], b[i]);
      return text;
    }
  return "";
}

constexpr int kW = 16, kH = 12;
constexpr TColor kBackground = 0x3C96C8;  // every bit pattern matters to the raster operations

// A picture in memory: rows bottom-up (or top-down) of the given bit count, pixel (x, y) from
// the top being index (x + 2y) % 7 (24-bit: a colour from it), over a 6-entry colour table so
// that index 6 lies past it.
struct Picture {
  // Each table entry is 4 bytes: blue, green, red, 0. image.ColorTable and image.Bits point into
  // these vectors, so they must outlive every use of image.
  std::vector<std::uint8_t> table;
  std::vector<std::uint8_t> bits;
  TCanvasImage image;

  Picture(int width, int height, int bitCount, bool topDown, int colorCount = 6) {
    // Only the first colorCount colours go into the table. The 24-bit pixels take their colours
    // straight from all seven.
    const TColor colors[7] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x123456, 0xA0B0C0, 0x445566};
    for (int i = 0; i < colorCount; ++i) {
      table.push_back(static_cast<std::uint8_t>(colors[i] >> 16));
      table.push_back(static_cast<std::uint8_t>(colors[i] >> 8));
      table.push_back(static_cast<std::uint8_t>(colors[i]));
      table.push_back(0);
    }
    image.Width = width;
    // A negative height marks the picture as top-down, and the rows are filled to match.
    image.Height = topDown ? -height : height;
    image.BitCount = bitCount;
    const std::int64_t stride = image.Stride();
    // The buffer is sized from the image's own stride, so the padding it expects is already there.
    // It starts at zero so that the 4-bit and 1-bit cases can OR their bits in.
    bits.assign(static_cast<std::size_t>(stride * height), 0);
    // A 1-bit pixel can only hold 0 or 1, so it cycles over two indices. Other depths cycle over
    // seven, reaching index 6, which lies past a 6-entry table.
    const int levels = bitCount == 1 ? 2 : 7;
    for (int y = 0; y < height; ++y) {
      // In a bottom-up picture the first stored row is the bottom one, so row y from the top sits
      // at height - 1 - y.
      std::uint8_t* row = bits.data() + (topDown ? y : height - 1 - y) * stride;
      for (int x = 0; x < width; ++x) {
        // For example, x = 4, y = 1 gives (4 + 2) % 7 = 6.
        const int index = (x + 2 * y) % levels;
        switch (bitCount) {
          case 24:
            row[3 * x] = static_cast<std::uint8_t>(colors[index] >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(colors[index] >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(colors[index]);
            break;
          case 8: row[x] = static_cast<std::uint8_t>(index); break;
          // Even x goes in the high nibble and odd x in the low one. With y = 0, x = 0 and x = 1
          // pack as 0x01.
          case 4: row[x / 2] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4); break;
          // The leftmost pixel of each byte takes bit 7.
          case 1: row[x / 8] |= static_cast<std::uint8_t>(index << (7 - x % 8)); break;
        }
      }
    }
    image.ColorTable = bitCount == 24 ? nullptr : table.data();
    image.ColorCount = bitCount == 24 ? 0 : colorCount;
    image.Bits = bits.data();
  }
};

// Each case draws a source rectangle of the picture into a destination rectangle with a raster
// operation, cmSrcCopy unless the case names another.
struct StretchCase {
  const char* name;
  int bitCount;
  bool topDown;
  TRect dest;
  TRect source;
  TCopyMode rop = cmSrcCopy;
};

// Each case gets a fresh picture, surface and memory canvas, draws the same call on both canvases
// and compares every pixel of the 16 x 12 picture.
TEST(DeviceCanvas, StretchImageDrawsWhatTheMemoryCanvasDraws) {
  const StretchCase cases[] = {
      {"8-bit, 2x", 8, false, {1, 1, 11, 7}, {0, 0, 5, 3}},
      {"8-bit top-down, 2x", 8, true, {1, 1, 11, 7}, {0, 0, 5, 3}},
      {"8-bit, part of the picture", 8, false, {0, 0, 6, 4}, {1, 1, 4, 3}},
      {"8-bit top-down, part of the picture", 8, true, {0, 0, 6, 4}, {1, 1, 4, 3}},
      {"4-bit, 2x", 4, false, {0, 0, 10, 6}, {0, 0, 5, 3}},
      {"1-bit, 2x", 1, false, {0, 0, 10, 6}, {0, 0, 5, 3}},
      {"24-bit, 2x", 24, false, {2, 0, 12, 6}, {0, 0, 5, 3}},
      {"24-bit, part of the picture", 24, false, {0, 0, 6, 4}, {2, 0, 5, 2}},
      {"3x, then clipped at the surface's edges", 8, false, {-4, -2, 11, 7}, {0, 0, 5, 3}},
      {"1x", 8, false, {3, 3, 8, 6}, {0, 0, 5, 3}},
      {"mirrored destination", 8, false, {11, 7, 1, 1}, {0, 0, 5, 3}},
      {"mirrored source", 8, false, {1, 1, 11, 7}, {5, 3, 0, 0}},
      {"mirrored left to right", 8, false, {11, 1, 1, 7}, {0, 0, 5, 3}},
      {"mirrored top to bottom", 8, false, {1, 7, 11, 1}, {0, 0, 5, 3}},
      {"or", 8, false, {1, 1, 11, 7}, {0, 0, 5, 3}, cmSrcPaint},
      {"and", 8, false, {1, 1, 11, 7}, {0, 0, 5, 3}, cmSrcAnd},
      {"xor", 8, false, {1, 1, 11, 7}, {0, 0, 5, 3}, cmSrcInvert},
      {"not source", 8, false, {1, 1, 11, 7}, {0, 0, 5, 3}, cmNotSrcCopy},
      {"black", 8, false, {1, 1, 11, 7}, {0, 0, 5, 3}, cmBlackness},
      {"white", 8, false, {1, 1, 11, 7}, {0, 0, 5, 3}, cmWhiteness},
      {"empty destination", 8, false, {4, 4, 4, 9}, {0, 0, 5, 3}},
  };
  for (const StretchCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture picture(5, 3, c.bitCount, c.topDown);
    DibSurface surface(kW, kH, kBackground);
    ASSERT_TRUE(surface.Valid());
    TDeviceCanvas device(surface.DC());
    TMemoryCanvas memory(kW, kH, kBackground);
    // COLORONCOLOR makes the device pick source pixels when stretching instead of combining them;
    // the memory canvas is left as it is.
    device.SetStretchBltMode(COLORONCOLOR);
    device.StretchImage(c.dest, c.source, picture.image, c.rop);
    memory.StretchImage(c.dest, c.source, picture.image, c.rop);
    const auto drawn = surface.Pixels();
    EXPECT_EQ(drawn, Pixels(memory)) << FirstDifference(drawn, Pixels(memory), kW);
  }
}

TEST(DeviceCanvas, IndexPastTheColourTableIsBlack) {
  // Index 6 appears in every row; the table has 6 entries, so it must show black, not whatever
  // lies past the table in memory.
  const Picture picture(5, 3, 8, false, 6);
  DibSurface surface(kW, kH, kBackground);
  ASSERT_TRUE(surface.Valid());
  TDeviceCanvas device(surface.DC());
  TMemoryCanvas memory(kW, kH, kBackground);
  // This is a 1:1 copy into the top-left 5 x 3 pixels, so the picture's pixel (4, 1) lands on
  // surface pixel (4, 1).
  device.StretchImage({0, 0, 5, 3}, {0, 0, 5, 3}, picture.image, cmSrcCopy);
  memory.StretchImage({0, 0, 5, 3}, {0, 0, 5, 3}, picture.image, cmSrcCopy);
  EXPECT_EQ(memory.Pixel(4, 1), 0u);  // (4 + 2) % 7 == 6
  EXPECT_EQ(surface.Pixels(), Pixels(memory));
}

// An 8-bit 5 x 3 card-like picture with its own six colours, drawn through the library's Draw.
void LoadIndexed(TVxDIB& dib) {
  // The table here has all seven entries, and clrUsed is 7 to match, so index 6 is a real colour
  // in this picture.
  const Picture picture(5, 3, 8, false, 7);
  BmpSpec s;
  s.width = 5;
  s.height = 3;
  s.bitCount = 8;
  s.clrUsed = 7;
  s.colors = Bytes(picture.table.begin(), picture.table.end());
  s.pixels = Bytes(picture.bits.begin(), picture.bits.end());
  test::LoadBytes(dib, test::BuildBmp(s));
}

TEST(DeviceCanvas, DrawOfAnIndexedPictureMatchesTheMemoryCanvas) {
  // The picture is drawn once with HalftoneMode 0 and once with 1.
  for (const std::uint8_t mode : {0, 1}) {
    SCOPED_TRACE(mode ? "halftone" : "own palette");
    TVxDIB dib;
    LoadIndexed(dib);
    dib.HalftoneMode = mode;
    DibSurface surface(kW, kH, kBackground);
    ASSERT_TRUE(surface.Valid());
    // The device context's palette and stretch mode are recorded before Draw so they can be
    // compared afterwards.
    HGDIOBJ ownPalette = ::GetCurrentObject(surface.DC(), OBJ_PAL);
    const int ownMode = ::GetStretchBltMode(surface.DC());
    TMemoryCanvas memory(kW, kH, kBackground);
    {
      // The device canvas lives only in this block, so it has ended before the surface's pixels
      // are read.
      TDeviceCanvas device(surface.DC());
      dib.Draw(device, {1, 2, 11, 8});
      // Draw put back what it changed.
      EXPECT_EQ(::GetCurrentObject(surface.DC(), OBJ_PAL), ownPalette);
      EXPECT_EQ(::GetStretchBltMode(surface.DC()), ownMode);
    }
    dib.Draw(memory, {1, 2, 11, 8});
    const auto drawn = surface.Pixels();
    EXPECT_EQ(drawn, Pixels(memory)) << FirstDifference(drawn, Pixels(memory), kW);
  }
}

TEST(DeviceCanvas, PalettesAreTheSystemsOwnAndGoBackWhenTheCanvasEnds) {
  // The first field is red and the third is blue: entry 0 reads back with peRed 255, and entry 1
  // with peBlue 255.
  const TPaletteEntry entries[2] = {{255, 0, 0, 0}, {0, 0, 255, 0}};
  const THandle first = CreatePalette(entries, 2);
  const THandle second = CreatePalette(entries, 1);
  ASSERT_TRUE(first && second);
  DibSurface surface(4, 4, 0);
  ASSERT_TRUE(surface.Valid());
  HGDIOBJ ownPalette = ::GetCurrentObject(surface.DC(), OBJ_PAL);
  {
    TDeviceCanvas canvas(surface.DC());
    // SelectPalette returns the palette of ours that it replaced, or 0 when there is none; the
    // later call returns first.
    EXPECT_EQ(canvas.SelectPalette(first, true), 0u);
    // The device context holds a palette with our entries.
    auto* selected = static_cast<HPALETTE>(::GetCurrentObject(surface.DC(), OBJ_PAL));
    PALETTEENTRY got[2] = {};
    ASSERT_EQ(::GetPaletteEntries(selected, 0, 2, got), 2u);
    EXPECT_EQ(got[0].peRed, 255);
    EXPECT_EQ(got[1].peBlue, 255);
    canvas.RealizePalette();
    EXPECT_EQ(canvas.SelectPalette(second, false), first);
    // A handle that is no palette selects nothing.
    EXPECT_EQ(canvas.SelectPalette(first + second + 1000, true), 0u);
    EXPECT_NE(::GetCurrentObject(surface.DC(), OBJ_PAL), ownPalette);
    // A fresh device context stretches in black-on-white mode.
    EXPECT_EQ(canvas.SetStretchBltMode(HALFTONE), BLACKONWHITE);
    EXPECT_EQ(::GetStretchBltMode(surface.DC()), HALFTONE);
    EXPECT_EQ(canvas.SetStretchBltMode(COLORONCOLOR), HALFTONE);
  }
  // Once the canvas has ended, the device context holds its own palette again, which is why the
  // two palettes can then be deleted.
  EXPECT_EQ(::GetCurrentObject(surface.DC(), OBJ_PAL), ownPalette);
  EXPECT_TRUE(DeleteObject(first));
  EXPECT_TRUE(DeleteObject(second));
}

TEST(DeviceCanvas, LinesAndFillsMatchTheMemoryCanvas) {
  DibSurface surface(kW, kH, kBackground);
  ASSERT_TRUE(surface.Valid());
  TDeviceCanvas device(surface.DC());
  TMemoryCanvas memory(kW, kH, kBackground);
  // The same calls run on both canvases through the base class, so any difference comes from the
  // canvases themselves.
  for (TCanvas* canvas : {static_cast<TCanvas*>(&device), static_cast<TCanvas*>(&memory)}) {
    canvas->BrushColor = 0x102030;
    canvas->FillRect({2, 1, 7, 4});
    canvas->FillRect({-3, 9, 3, 20});  // clipped
    canvas->FillRect({9, 9, 5, 5});    // inverted: nothing
    canvas->PenColor = 0x0000FF;
    canvas->MoveTo(1, 6);
    canvas->LineTo(12, 6);  // the end point stays unpainted
    canvas->LineTo(12, 0);
    canvas->LineTo(6, 6);
    canvas->PenColor = 0xFFFFFF;
    canvas->MoveTo(-2, 11);
    canvas->LineTo(20, 11);  // across and past the surface
  }
  // The pen ends at the last LineTo's end point, even though that point lies off the surface.
  EXPECT_EQ(device.PenX, 20);
  EXPECT_EQ(device.PenY, 11);
  const auto drawn = surface.Pixels();
  EXPECT_EQ(drawn, Pixels(memory)) << FirstDifference(drawn, Pixels(memory), kW);
}

}  // namespace
}  // namespace korvel
