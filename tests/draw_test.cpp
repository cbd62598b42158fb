// Drawing: palette handles (the cached one, SetPalette, the shared halftone palettes), Draw in
// the three halftone modes onto an in-memory canvas, the raster canvas itself, and the DIB
// canvas that draws into a picture's own pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDraw.h"
#include "VxDIB/VxHalftone.h"
#include "platform/Clipboard.h"
#include "platform/Memory.h"
#include "platform/Palette.h"
#include "platform/RasterCanvas.h"
#include "tests/BmpBuilder.h"

namespace korvel {
namespace {

using test::BmpSpec;
using test::Bytes;
using test::LoadBytes;
using test::SaveBytes;

constexpr TColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// A 24-bit picture of the given colours, row by row from the top.
void Load24(TVxDIB& dib, int width, const std::vector<TColor>& colors) {
  const int height = static_cast<int>(colors.size()) / width;
  BmpSpec s;
  s.width = width;
  s.height = -height;
  s.bitCount = 24;
  const int stride = (width * 3 + 3) / 4 * 4;
  s.pixels = Bytes(static_cast<std::size_t>(stride * height), 0);
  for (int i = 0; i < static_cast<int>(colors.size()); ++i) {
    std::uint8_t* p = &s.pixels[static_cast<std::size_t>((i / width) * stride + (i % width) * 3)];
    p[0] = static_cast<std::uint8_t>(colors[i] >> 16);
    p[1] = static_cast<std::uint8_t>(colors[i] >> 8);
    p[2] = static_cast<std::uint8_t>(colors[i]);
  }
  LoadBytes(dib, test::BuildBmp(s));
}

// An 8-bit bottom-up picture over a four-colour palette: red, green, blue, white.
BmpSpec Indexed8(int width, int height, std::vector<std::uint8_t> rowsFromTop) {
  BmpSpec s;
  s.width = width;
  s.height = height;
  s.bitCount = 8;
  s.clrUsed = 4;
  s.colors = test::Quad(0, 0, 255);
  for (const Bytes& q : {test::Quad(0, 255, 0), test::Quad(255, 0, 0), test::Quad(255, 255, 255)})
    s.colors.insert(s.colors.end(), q.begin(), q.end());
  rowsFromTop.resize(static_cast<std::size_t>(width * height));
  const int stride = (width + 3) / 4 * 4;
  for (int r = height - 1; r >= 0; --r) {
    for (int x = 0; x < width; ++x) s.pixels.push_back(rowsFromTop[static_cast<std::size_t>(r * width + x)]);
    for (int x = width; x < stride; ++x) s.pixels.push_back(0);
  }
  return s;
}

std::vector<TColor> Pixels(const TMemoryCanvas& c) {
  std::vector<TColor> out;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) out.push_back(c.Pixel(x, y));
  return out;
}

// --- palette handles ---

TEST(DIBPalette, OwnPaletteIsCachedUntilThePictureChanges) {
  TVxDIB rgb;
  Load24(rgb, 1, {kRed});
  EXPECT_EQ(rgb.GetPalette(), 0u);

  TVxDIB dib;
  BmpSpec s = Indexed8(2, 1, {0, 3});
  s.bitCount = 4;
  s.pixels = {0x03, 0, 0, 0};
  LoadBytes(dib, test::BuildBmp(s));
  const long base = LivePalettes();
  const THandle first = dib.GetPalette();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(dib.GetPalette(), first);
  EXPECT_EQ(LivePalettes(), base + 1);
  TPaletteEntry e[4];
  ASSERT_EQ(GetPaletteEntries(first, 0, 4, e), 4);
  EXPECT_EQ(e[0].peRed, 255);
  EXPECT_EQ(e[2].peBlue, 255);

  dib.SetPixelFormat(vxPf8Bit);  // a conversion drops the cached handle
  EXPECT_EQ(dib.Storage().PaletteHandle, 0u);
  EXPECT_EQ(LivePalettes(), base);
  const THandle second = dib.GetPalette();
  ASSERT_NE(second, 0u);
  EXPECT_EQ(GetPaletteSize(second), 4);
  EXPECT_EQ(LivePalettes(), base + 1);
}

TEST(DIBPalette, SetPaletteTakesTheHandleOver) {
  const long base = LivePalettes();
  {
    TVxDIB dib, other;
    LoadBytes(dib, test::BuildBmp(Indexed8(2, 2, {0, 1, 2, 3})));
    other.Assign(&dib);
    const THandle cached = dib.GetPalette();
    int changes = 0;
    dib.OnChange = [&](TGraphic*) { ++changes; };

    TPaletteEntry entries[16];
    for (int i = 0; i < 16; ++i)
      entries[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i + 100),
                    static_cast<std::uint8_t>(i + 200), 0};
    const THandle mine = CreatePalette(entries, 16);
    dib.SetPalette(mine);
    EXPECT_EQ(dib.ColorCount(), 16);
    const RGBQUAD q = dib.Storage().DIBInfos.ColorTable[5];
    EXPECT_EQ(q.rgbBlue, 205);
    EXPECT_EQ(q.rgbGreen, 105);
    EXPECT_EQ(q.rgbRed, 5);
    EXPECT_EQ(dib.GetPalette(), mine);
    EXPECT_EQ(changes, 1);
    // The shared picture was copied first; the other object keeps its palette and handle.
    EXPECT_NE(&dib.Storage(), &other.Storage());
    EXPECT_EQ(other.ColorCount(), 4);
    EXPECT_EQ(other.GetPalette(), cached);

    dib.SetPalette(mine);  // the very handle again: still valid
    EXPECT_EQ(GetPaletteSize(mine), 16);

    const long live = LivePalettes();
    dib.SetPalette(0);  // no colour table, and no palette left over from the old one
    EXPECT_EQ(dib.ColorCount(), 0);
    EXPECT_EQ(dib.GetPalette(), 0u);
    EXPECT_EQ(LivePalettes(), live - 1);  // the handle it owned is deleted
  }
  EXPECT_EQ(LivePalettes(), base);
}

TEST(DIBPalette, SetPaletteRefusesHandlesThatAreNotPalettes) {
  TVxDIB dib;
  LoadBytes(dib, test::BuildBmp(Indexed8(2, 2, {0, 1, 2, 3})));
  const TPaletteEntry red{255, 0, 0, 0};
  const THandle deleted = CreatePalette(&red, 1);
  ASSERT_TRUE(DeleteObject(deleted));
  EXPECT_FALSE(DeleteObject(deleted));
  for (const THandle handle : {deleted, THandle{0x1000}}) {
    int changes = 0;
    dib.OnChange = [&](TGraphic*) { ++changes; };
    try {
      dib.SetPalette(handle);
      ADD_FAILURE() << handle;
    } catch (const EVxDIBInvalidPalette& e) {
      EXPECT_STREQ(e.what(), "TVxDIB.SetPalette: Invalid Palette");
    }
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(dib.ColorCount(), 4);
  }
}

TEST(DIBPalette, HandlesWithAnOwnerAreReadButNotTakenOver) {
  DeleteSharedPalettes();
  const long base = LivePalettes();
  {
    TVxDIB a, b;
    LoadBytes(a, test::BuildBmp(Indexed8(2, 2, {0, 1, 2, 3})));
    b.Assign(&a);
    const THandle cached = a.GetPalette();  // belongs to the storage both share
    a.SetPalette(cached);                    // a gets its own storage first
    EXPECT_EQ(b.GetPalette(), cached);
    EXPECT_EQ(a.ColorCount(), 4);

    TVxDIB halftone;
    halftone.HalftoneMode = 1;
    a.SetPalette(halftone.GetPalette());
    EXPECT_EQ(a.ColorCount(), 215);
    EXPECT_EQ(a.GetColors(214), ColorValue(128, 128, 128));
    EXPECT_NE(a.GetPalette(), halftone.GetPalette());
  }
  DeleteSharedPalettes();  // the shared palette was still the library's to delete
  EXPECT_EQ(LivePalettes(), base);
}

TEST(DIBPalette, SharedHalftonePalettes) {
  DeleteSharedPalettes();
  TVxDIB a, b;
  a.HalftoneMode = 1;
  b.HalftoneMode = 1;
  const long base = LivePalettes();
  const THandle halftone = a.GetPalette();
  EXPECT_EQ(b.GetPalette(), halftone);
  ASSERT_EQ(GetPaletteSize(halftone), 215);
  TPaletteEntry e[215];
  GetPaletteEntries(halftone, 0, 215, e);
  for (int i = 0; i < 215; ++i) {
    EXPECT_EQ(e[i].peRed, kHalftonePalette[i].red);
    EXPECT_EQ(e[i].peGreen, kHalftonePalette[i].green);
    EXPECT_EQ(e[i].peBlue, kHalftonePalette[i].blue);
    EXPECT_EQ(e[i].peFlags, 0);
  }
  a.HalftoneMode = 2;
  const THandle bw = a.GetPalette();
  ASSERT_EQ(GetPaletteSize(bw), 2);
  GetPaletteEntries(bw, 0, 2, e);
  EXPECT_EQ(e[0].peRed + e[0].peGreen + e[0].peBlue, 0);
  EXPECT_EQ(e[1].peRed + e[1].peGreen + e[1].peBlue, 765);
  EXPECT_EQ(LivePalettes(), base + 2);
  a.SetPalette(0);  // the DIB's own palette business leaves the shared ones alone
  EXPECT_EQ(GetPaletteSize(bw), 2);
  DeleteSharedPalettes();
  EXPECT_EQ(LivePalettes(), base);

  FailPaletteCreationAt(1);
  try {
    b.GetPalette();
    FAIL();
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(e.Message(), "TVxDIB.GetPalette: Cannot Make Palette(1)");
  }
  FailPaletteCreationAt(0);
  EXPECT_NE(b.GetPalette(), 0u);  // made on the next call
  DeleteSharedPalettes();
}

// --- Draw, mode 0 ---

TEST(DIBDraw, PlainDrawSelectsThePaletteStretchesAndRestores) {
  TVxDIB dib;
  LoadBytes(dib, test::BuildBmp(Indexed8(2, 2, {0, 1, 2, 3})));
  const THandle palette = dib.GetPalette();
  TMemoryCanvas canvas(5, 5, 0x123456);
  canvas.SelectPalette(77, false);
  canvas.Log.clear();
  dib.Draw(canvas, {1, 1, 5, 5});
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(palette));
  const std::vector<std::string> expected = {
      std::string("SelectPalette ") + hex + " background",
      "RealizePalette",
      "SetStretchBltMode 3",
      "StretchImage 1,1,5,5 <- 0,0,2,2 8bit 4 colors rop 0xcc0020",
      "SetStretchBltMode 1",
      "SelectPalette 0x4d background",
  };
  EXPECT_EQ(canvas.Log, expected);
  const TColor o = 0x123456;
  const std::vector<TColor> want = {
      o, o,    o,    o,      o,      //
      o, kRed, kRed, kGreen, kGreen,  //
      o, kRed, kRed, kGreen, kGreen,  //
      o, kBlue, kBlue, kWhite, kWhite,  //
      o, kBlue, kBlue, kWhite, kWhite,
  };
  EXPECT_EQ(Pixels(canvas), want);
}

TEST(DIBDraw, PictureWithoutPaletteSelectsNone) {
  TVxDIB dib;
  Load24(dib, 2, {kRed, kGreen});
  TMemoryCanvas canvas(2, 1);
  dib.Draw(canvas, {0, 0, 2, 1});
  ASSERT_EQ(canvas.Log.size(), 3u);
  EXPECT_EQ(canvas.Log[0], "SetStretchBltMode 3");
  EXPECT_EQ(Pixels(canvas), (std::vector<TColor>{kRed, kGreen}));

  // A palette picture whose colour count was cleared: no palette to select, and the device
  // reads the full table after the header, as for any packed DIB.
  TVxDIB indexed;
  LoadBytes(indexed, test::BuildBmp(Indexed8(2, 1, {2, 3})));
  indexed.SetPalette(0);
  TMemoryCanvas plain(2, 1, 0);
  indexed.Draw(plain, {0, 0, 2, 1});
  EXPECT_EQ(plain.Log[0], "SetStretchBltMode 3");
  EXPECT_EQ(Pixels(plain), (std::vector<TColor>{kBlue, kWhite}));
}

TEST(DIBDraw, NegativeRectanglesMirrorAndCopyModeIsUsed) {
  TVxDIB dib;
  Load24(dib, 3, {kRed, kGreen, kBlue});
  TMemoryCanvas mirrored(3, 1, 0);
  dib.Draw(mirrored, {3, 0, 0, 1});
  EXPECT_EQ(Pixels(mirrored), (std::vector<TColor>{kBlue, kGreen, kRed}));

  TMemoryCanvas inverted(3, 1, kWhite);
  inverted.CopyMode = cmSrcInvert;
  dib.Draw(inverted, {0, 0, 3, 1});
  EXPECT_EQ(Pixels(inverted), (std::vector<TColor>{kWhite ^ kRed, kWhite ^ kGreen, kWhite ^ kBlue}));
  EXPECT_NE(inverted.Log[1].find("rop 0x660046"), std::string::npos);
}

TEST(DIBDraw, RunLengthPicturesAreDecodedOnTheWay) {
  BmpSpec s = Indexed8(4, 2, {});
  s.compression = BI_RLE8;
  s.pixels = {4, 3, 0, 0, 2, 1, 2, 2, 0, 1};  // bottom row white, top row green green blue blue
  TVxDIB dib;
  LoadBytes(dib, test::BuildBmp(s));
  TMemoryCanvas canvas(4, 2, 0);
  dib.Draw(canvas, {0, 0, 4, 2});
  EXPECT_EQ(Pixels(canvas),
            (std::vector<TColor>{kGreen, kGreen, kBlue, kBlue, kWhite, kWhite, kWhite, kWhite}));
  EXPECT_EQ(dib.GetPixelFormat(), vxPf8BitRLE);  // the picture itself stays compressed

  // Data the decoder refuses is not drawn, like a device that cannot show it; no error.
  s.pixels = {5, 1, 0, 1};  // a run longer than the row
  TVxDIB bad;
  LoadBytes(bad, test::BuildBmp(s));
  TMemoryCanvas untouched(4, 2, 0);
  bad.Draw(untouched, {0, 0, 4, 2});
  EXPECT_EQ(Pixels(untouched), std::vector<TColor>(8, 0));
}

// --- Draw, modes 1 and 2 ---

TEST(DIBDraw, HalftoneModesWithAnEmptyRectangleDrawAndCreateNothing) {
  TVxDIB dib;
  Load24(dib, 2, {kRed, kGreen});
  for (std::uint8_t mode : {1, 2, 3}) {
    for (const TRect& r : {TRect{5, 0, 5, 10}, TRect{0, 3, 10, 3}}) {
      dib.HalftoneMode = mode;
      const MemoryCounters memory = LiveMemory();
      const long palettes = LivePalettes();
      TMemoryCanvas canvas(10, 10, 0);
      dib.Draw(canvas, r);
      EXPECT_TRUE(canvas.Log.empty());
      EXPECT_EQ(LiveMemory().fileMappings, memory.fileMappings);
      EXPECT_EQ(LiveMemory().heapBlocks, memory.heapBlocks);
      EXPECT_EQ(LivePalettes(), palettes);
    }
  }
}

TEST(DIBDraw, HalftonesOfAPictureWithColourCountZeroUseItsFullTable) {
  // A colour count of 0 on a palette picture means the full table, in every way of drawing it:
  // a pure-red entry is drawn red, not black, directly and through the colour halftone.
  TVxDIB dib;
  LoadBytes(dib, test::BuildBmp(Indexed8(2, 2, {0, 0, 0, 0})));
  const TColor red = ColorValue(255, 0, 0);
  ASSERT_EQ(dib.GetColors(0), red);
  dib.SetPalette(0);  // the count becomes 0; the table stays as it was
  ASSERT_EQ(dib.ColorCount(), 0);
  for (const std::uint8_t mode : {0, 1}) {
    SCOPED_TRACE(int(mode));
    dib.HalftoneMode = mode;
    TMemoryCanvas canvas(2, 2, 0);
    dib.Draw(canvas, {0, 0, 2, 2});
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(canvas.Pixel(x, y), red) << x << "," << y;
  }
}

TEST(DIBDraw, ColourHalftoneResamplesThenDiffuses) {
  // A halftone palette colour comes out exactly, with no dither noise.
  const TColor exact = ColorValue(51, 43, 64);
  TVxDIB dib;
  Load24(dib, 2, {exact, exact, exact, exact});
  dib.HalftoneMode = 1;
  int changes = 0;
  dib.OnChange = [&](TGraphic*) { ++changes; };
  const Bytes before = SaveBytes(dib);
  TMemoryCanvas canvas(7, 5, 0);
  dib.Draw(canvas, {1, 1, 7, 5});
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 7; ++x) EXPECT_EQ(canvas.Pixel(x, y), exact) << x << "," << y;
  EXPECT_EQ(canvas.Pixel(0, 0), 0u);
  // What reaches the canvas is the 6 x 4 halftone result with its own 215 colours.
  EXPECT_NE(std::find(canvas.Log.begin(), canvas.Log.end(),
                      "StretchImage 1,1,7,5 <- 0,0,6,4 8bit 215 colors rop 0xcc0020"),
            canvas.Log.end());
  EXPECT_EQ(dib.HalftoneMode, 1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(SaveBytes(dib), before);
}

TEST(DIBDraw, BlackAndWhiteHalftoneDiffusesAtTheTargetSize) {
  // One grey pixel drawn 8 x 8: diffused after resampling it becomes a pattern of both
  // colours; diffused first it would be one colour stretched.
  TVxDIB dib;
  LoadBytes(dib, test::BuildBmp(Indexed8(1, 1, {0})));
  dib.SetPalette(0);
  TPaletteEntry grey{128, 128, 128, 0};
  dib.SetPalette(CreatePalette(&grey, 1));
  dib.HalftoneMode = 2;
  TMemoryCanvas canvas(8, 8, 0x808080);
  dib.Draw(canvas, {0, 0, 8, 8});
  std::set<TColor> seen;
  for (TColor c : Pixels(canvas)) seen.insert(c);
  EXPECT_EQ(seen, (std::set<TColor>{0, kWhite}));
  // The first stored row of the bottom-up result, shown at the bottom, starts white: 3 x 128
  // >= 384.
  EXPECT_EQ(canvas.Pixel(0, 7), kWhite);
  EXPECT_EQ(dib.HalftoneMode, 2);
}

TEST(DIBDraw, HalftoneOfEveryPixelFormatReachesTheCanvas) {
  for (TVxPixelFormat format : {vxPf1Bit, vxPf4Bit, vxPf4BitRLE, vxPf8Bit, vxPf8BitRLE, vxPf24Bit}) {
    SCOPED_TRACE(static_cast<int>(format));
    TVxDIB dib;
    // Wide enough for the run-length encoders to gain on plain rows.
    Load24(dib, 16, std::vector<TColor>(64, kWhite));
    dib.MonoColor = kWhite;
    dib.SetPixelFormat(format);
    for (std::uint8_t mode : {1, 2}) {
      dib.HalftoneMode = mode;
      TMemoryCanvas canvas(3, 3, 0);
      dib.Draw(canvas, {0, 0, 3, 3});
      EXPECT_EQ(Pixels(canvas), std::vector<TColor>(9, kWhite));
    }
  }
}

// --- the raster canvas ---

TEST(RasterCanvas, LinesLeaveTheirEndPointAndRectanglesTheirRightAndBottom) {
  TMemoryCanvas c(5, 4, 0);
  c.PenColor = kRed;
  c.MoveTo(0, 0);
  c.LineTo(4, 0);
  c.LineTo(4, 3);
  c.MoveTo(-10, 2);  // clipped on the left
  c.LineTo(2, 2);
  c.BrushColor = kBlue;
  c.FillRect({2, 1, 9, 2});
  const TColor r = kRed, b = kBlue;
  const std::vector<TColor> want = {
      r, r, r, r, r,  //
      0, 0, b, b, b,  //
      r, r, 0, 0, r,  //
      0, 0, 0, 0, 0,
  };
  EXPECT_EQ(Pixels(c), want);
  EXPECT_EQ(c.PenX, 2);
  EXPECT_EQ(c.PenY, 2);
}

TEST(RasterCanvas, StretchShrinksToTheNearestPixelAndClips) {
  const std::uint8_t quads[] = {0, 0, 255, 0, 0, 255, 0, 0};  // red, green
  TCanvasImage image;
  image.Width = 4;
  image.Height = -2;
  image.BitCount = 8;
  image.ColorTable = quads;
  image.ColorCount = 2;
  const std::uint8_t indices[] = {0, 0, 1, 1, 0, 0, 1, 1};
  image.Bits = indices;
  TMemoryCanvas c(3, 1, 0);
  c.StretchImage({0, 0, 2, 1}, {0, 0, 4, 2}, image, cmSrcCopy);
  EXPECT_EQ(Pixels(c), (std::vector<TColor>{kRed, kGreen, 0}));
  c.StretchImage({1, 0, 9, 5}, {0, 0, 4, 2}, image, cmSrcCopy);  // mostly off the canvas
  EXPECT_EQ(Pixels(c), (std::vector<TColor>{kRed, kRed, kRed}));
  // An index past the colour table reads as black.
  image.ColorCount = 1;
  c.StretchImage({0, 0, 3, 1}, {1, 0, 4, 1}, image, cmSrcCopy);
  EXPECT_EQ(Pixels(c), (std::vector<TColor>{kRed, 0, 0}));
}

// --- the DIB canvas ---

TEST(DIBCanvas, DrawingLandsInTheDIBsOwnPixelsAtOnce) {
  TVxDIB dib, other;
  LoadBytes(dib, test::BuildBmp(Indexed8(4, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
  other.Assign(&dib);
  int changes = 0;
  dib.OnChange = [&](TGraphic*) { ++changes; };
  {
    TVxDIBCanvas canvas(&dib);
    EXPECT_NE(&dib.Storage(), &other.Storage());  // drawing never reaches a sharer
    const std::uint8_t* bits = dib.Storage().DIBInfos.Bits;
    canvas.PenColor = ColorValue(250, 250, 240);  // nearest entry: white (3)
    canvas.MoveTo(0, 1);
    canvas.LineTo(3, 1);
    EXPECT_EQ(dib.GetPixels(0, 1), 3);
    EXPECT_EQ(dib.GetPixels(2, 1), 3);
    EXPECT_EQ(dib.GetPixels(3, 1), 0);
    canvas.BrushColor = ColorValue(0, 0, 200);  // blue (2)
    canvas.FillRect({2, 2, 4, 3});
    EXPECT_EQ(dib.GetPixels(3, 2), 2);
    EXPECT_EQ(dib.Storage().DIBInfos.Bits, bits);  // no copy was made
    EXPECT_EQ(changes, 0);
  }
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(other.GetPixels(0, 1), 0);
}

TEST(DIBCanvas, KeepsDrawingOnItsOwnPictureWhenTheDIBTakesAnother) {
  // Every way a DIB can give up its picture while a canvas is open on it. The canvas goes on
  // drawing on the picture it opened on, which lives until the canvas is destroyed; the DIB's
  // new picture sees none of it. A witness that came to share the canvas's picture after it
  // opened sees the drawing, as any sharer of that picture does.
  const Bytes card = test::BuildBmp(Indexed8(4, 3, {}));
  const Bytes replacement = test::BuildBmp(Indexed8(3, 2, {1, 2, 3, 3, 2, 1}));
  Bytes block(replacement.begin() + 14, replacement.end());
  struct Case {
    const char* name;
    std::function<void(TVxDIB&)> change;
  };
  const Case cases[] = {
      {"SetWidth", [](TVxDIB& d) { d.SetWidth(6); }},
      {"SetHeight", [](TVxDIB& d) { d.SetHeight(-5); }},
      {"SetBitCount", [](TVxDIB& d) { d.SetBitCount(24); }},
      {"SetPixelFormat", [](TVxDIB& d) { d.SetPixelFormat(vxPf24Bit); }},
      {"LoadFromStream", [&](TVxDIB& d) { LoadBytes(d, replacement); }},
      {"Assign", [&](TVxDIB& d) {
         TVxDIB source;
         LoadBytes(source, replacement);
         d.Assign(&source);
       }},
      {"Assign nothing", [](TVxDIB& d) { d.Assign(nullptr); }},
      {"LoadFromClipboardFormat", [&](TVxDIB& d) {
         const THandle data = GlobalAlloc(block.size());
         std::copy(block.begin(), block.end(), static_cast<std::uint8_t*>(GlobalLock(data)));
         GlobalUnlock(data);
         d.LoadFromClipboardFormat(CF_DIB, data, 0);
         GlobalFree(data);
       }},
  };
  for (const Case& c : cases) {
    for (const bool witnessed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (witnessed ? ", witnessed" : ""));
      const MemoryCounters memory = LiveMemory();
      {
        TVxDIB dib, expected, witness;
        LoadBytes(dib, card);
        LoadBytes(expected, card);
        c.change(expected);
        {
          TVxDIBCanvas canvas(&dib);
          if (witnessed) witness.Assign(&dib);
          c.change(dib);
          canvas.BrushColor = kWhite;
          canvas.FillRect({0, 0, 4, 3});
          canvas.PenColor = kBlue;
          canvas.MoveTo(0, 0);
          canvas.LineTo(4, 3);
        }
        EXPECT_EQ(SaveBytes(dib), SaveBytes(expected));
        if (witnessed) {
          EXPECT_EQ(witness.GetPixels(3, 0), 3);  // white
          EXPECT_EQ(witness.GetPixels(0, 0), 2);  // blue
        }
      }
      EXPECT_EQ(LiveMemory().fileMappings, memory.fileMappings);
      EXPECT_EQ(LiveMemory().mappedViews, memory.mappedViews);
    }
  }
}

TEST(DIBCanvas, EveryPlainBitCount) {
  struct Case {
    int bitCount;
    TColor pen;
    std::int32_t stored;  // what GetPixels reads where the pen drew
  };
  const Case cases[] = {
      {1, ColorValue(200, 200, 200), 1},
      {4, ColorValue(0, 0, 255), 2},
      {8, ColorValue(0, 200, 10), 1},
      {24, ColorValue(1, 2, 3), static_cast<std::int32_t>(ColorValue(1, 2, 3))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitCount);
    TVxDIB dib;
    BmpSpec s = Indexed8(9, 2, std::vector<std::uint8_t>(18, 0));
    s.bitCount = static_cast<std::uint16_t>(c.bitCount);
    if (c.bitCount == 1) {
      s.clrUsed = 2;
      s.colors = test::Quad(0, 0, 0);
      const Bytes white = test::Quad(255, 255, 255);
      s.colors.insert(s.colors.end(), white.begin(), white.end());
    }
    if (c.bitCount == 24) {
      s.clrUsed = 0;
      s.colors.clear();
    }
    s.pixels = Bytes(static_cast<std::size_t>((9 * c.bitCount + 31) / 32 * 4 * 2), 0);
    LoadBytes(dib, test::BuildBmp(s));
    {
      TVxDIBCanvas canvas(&dib);
      canvas.PenColor = c.pen;
      canvas.MoveTo(0, 1);
      canvas.LineTo(9, 1);
    }
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(dib.GetPixels(x, 1), c.stored) << x;
      EXPECT_EQ(dib.GetPixels(x, 0), 0) << x;
    }
  }
}

TEST(DIBCanvas, RefusesHeapAndRunLengthPictures) {
  try {
    TVxDIBCanvas canvas(nullptr);
    FAIL();
  } catch (const EVxDIBCanvasFailed& e) {
    EXPECT_EQ(e.Message(), "TVxDIBCanvas.Create: Cannot Create Canvas");
  }
  UseFMODefault = false;
  TVxDIB heap;
  UseFMODefault = true;
  try {
    TVxDIBCanvas canvas(&heap);
    FAIL();
  } catch (const EVxDIBCanvasFailed& e) {
    EXPECT_EQ(e.Message(), "TVxDIBCanvas.Create: Cannot Create Canvas");
  }

  BmpSpec s = Indexed8(4, 1, {});
  s.compression = BI_RLE8;
  s.pixels = {4, 1, 0, 1};
  TVxDIB rle;
  LoadBytes(rle, test::BuildBmp(s));
  const Bytes before = SaveBytes(rle);
  const long palettes = LivePalettes();
  try {
    TVxDIBCanvas canvas(&rle);
    FAIL();
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(e.Message(), "TVxDIBCanvas.Create: Cannot Create Memory DC");
  }
  EXPECT_EQ(SaveBytes(rle), before);
  EXPECT_LE(LivePalettes(), palettes + 1);  // at most the picture's own cached palette
}

TEST(DIBCanvas, StretchDrawingAnotherDIBIntoIt) {
  TVxDIB source, target;
  Load24(source, 2, {kRed, kGreen, kBlue, kWhite});
  LoadBytes(target, test::BuildBmp(Indexed8(4, 4, std::vector<std::uint8_t>(16, 3))));
  {
    TVxDIBCanvas canvas(&target);
    source.Draw(canvas, {0, 0, 4, 4});
  }
  const std::int32_t want[4][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {2, 2, 3, 3}, {2, 2, 3, 3}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.GetPixels(x, y), want[y][x]) << x << "," << y;
}

}  // namespace
}  // namespace korvel
