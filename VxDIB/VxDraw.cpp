// Drawing: palette handles (the DIB's own, cached by its storage, and the two shared halftone
// palettes), Draw in the three halftone modes, the device's stretch-blit of a stored picture,
// and the DIB canvas.
#include "VxDIB/VxDraw.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxHalftone.h"
#include "platform/Errors.h"
#include "platform/Palette.h"

namespace korvel {

namespace {

constexpr const char* kSharedPaletteFailed = "TVxDIB.GetPalette: Cannot Make Palette(1)";
constexpr const char* kInvalidPalette = "TVxDIB.SetPalette: Invalid Palette";
constexpr const char* kCannotCreateCanvas = "TVxDIBCanvas.Create: Cannot Create Canvas";
constexpr const char* kCannotCreateDC = "TVxDIBCanvas.Create: Cannot Create Memory DC";

// Made by the first GetPalette that needs them, deleted only by DeleteSharedPalettes.
THandle gHalftonePalette = 0;
THandle gBlackWhitePalette = 0;

template <std::size_t N>
THandle SharedPalette(THandle& cache, const std::array<THalftoneColor, N>& colors) {
  if (cache) return cache;
  TPaletteEntry entries[N];
  for (std::size_t i = 0; i < N; ++i) entries[i] = {colors[i].red, colors[i].green, colors[i].blue, 0};
  cache = CreatePalette(entries, static_cast<int>(N));
  if (!cache) throw EOutOfResources(kSharedPaletteFailed);
  return cache;
}

// Sets a DIB's HalftoneMode to 0 while it lives and restores it afterwards, also when an
// exception passes.
class OwnPaletteMode {
public:
  explicit OwnPaletteMode(TVxDIB& dib) : dib_(dib), saved_(dib.HalftoneMode) { dib.HalftoneMode = 0; }
  ~OwnPaletteMode() { dib_.HalftoneMode = saved_; }
  OwnPaletteMode(const OwnPaletteMode&) = delete;
  OwnPaletteMode& operator=(const OwnPaletteMode&) = delete;

private:
  TVxDIB& dib_;
  std::uint8_t saved_;
};

// A logical palette handle owned until it is released to a new owner.
class OwnedPalette {
public:
  explicit OwnedPalette(THandle handle) : handle_(handle) {}
  ~OwnedPalette() {
    if (handle_) DeleteObject(handle_);
  }
  OwnedPalette(const OwnedPalette&) = delete;
  OwnedPalette& operator=(const OwnedPalette&) = delete;
  THandle Get() const { return handle_; }
  THandle Release() {
    const THandle h = handle_;
    handle_ = 0;
    return h;
  }

private:
  THandle handle_;
};

// Pixel memory of a picture decoded for drawing; released when drawing ends.
struct DecodedPicture {
  TDIBInfos infos;
  ~DecodedPicture() {
    if (infos.Bits) ReleaseMemory(infos.FMOHandle, infos.Bits, false);
  }
};

bool PlainBitCount(int bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
}

// The picture of an uncompressed record as a canvas takes it, or Width 0 when its pixel memory
// is shorter than its rows.
TCanvasImage ImageOf(const TDIBInfos& infos) {
  const BITMAPINFOHEADER& h = infos.Header;
  TCanvasImage image;
  const std::int64_t plain = UncompressedSize(h.biWidth, AbsHeight(h), h.biBitCount);
  if (!PlainBitCount(h.biBitCount) || plain < 0 || plain > infos.BitsSize || !infos.Bits)
    return image;
  image.Width = h.biWidth;
  image.Height = h.biHeight;
  image.BitCount = h.biBitCount;
  image.ColorTable = reinterpret_cast<const std::uint8_t*>(infos.ColorTable);
  // As a device reads a packed DIB: a colour count of 0 on a palette picture means the full
  // table.
  const std::uint32_t colors = h.biClrUsed ? h.biClrUsed : BitCountToColorCount(h.biBitCount);
  image.ColorCount = static_cast<int>(colors < kMaxColors ? colors : kMaxColors);
  image.Bits = infos.Bits;
  return image;
}

}  // namespace

void DeleteSharedPalettes() {
  if (gHalftonePalette) DeleteObject(gHalftonePalette);
  if (gBlackWhitePalette) DeleteObject(gBlackWhitePalette);
  gHalftonePalette = 0;
  gBlackWhitePalette = 0;
}

void StretchDIBits(TCanvas& Canvas, const TRect& Dest, const TDIBInfos& Infos, TCopyMode Rop) {
  if (Dest.Right == Dest.Left || Dest.Bottom == Dest.Top) return;
  const BITMAPINFOHEADER& h = Infos.Header;
  const TRect source{0, 0, h.biWidth, static_cast<int>(AbsHeight(h))};
  const bool rle8 = h.biCompression == BI_RLE8 && h.biBitCount == 8;
  const bool rle4 = h.biCompression == BI_RLE4 && h.biBitCount == 4;
  if (rle8 || rle4) {
    DecodedPicture decoded;
    try {
      (rle8 ? Convert8BitRLETo8BitRGB : Convert4BitRLETo4BitRGB)(Infos, decoded.infos, false);
    } catch (const EVxDIBError&) {
      return;  // a device shows nothing of data it cannot decode
    }
    const TCanvasImage image = ImageOf(decoded.infos);
    if (image.Width > 0) Canvas.StretchImage(Dest, source, image, Rop);
    return;
  }
  if (h.biCompression != BI_RGB) return;
  const TCanvasImage image = ImageOf(Infos);
  if (image.Width > 0) Canvas.StretchImage(Dest, source, image, Rop);
}

// --- palettes ---

THandle TVxDIB::GetPalette() {
  VX_ASSERT(FStorage, "TVxDIB.GetPalette: InternalDIB Should not be Nil");
  switch (HalftoneMode) {
    case 1: return SharedPalette(gHalftonePalette, kHalftonePalette);
    case 2: return SharedPalette(gBlackWhitePalette, kBlackWhitePalette);
    default:
      if (!FStorage->PaletteHandle && FStorage->DIBInfos.Header.biClrUsed != 0)
        FStorage->PaletteHandle = GetPaletteFromDIBInfos(FStorage->DIBInfos);
      return FStorage->PaletteHandle;
  }
}

void TVxDIB::SetPalette(THandle Value) {
  VX_ASSERT(FStorage, "TVxDIB.SetPalette: InternalDIB Should not be Nil");
  const TVxInternalDIB* before = FStorage.Get();
  const THandle sharedCache = FStorage->PaletteHandle;
  UniqueDIB();
  TVxInternalDIB& storage = *FStorage;
  // Handles that already have an owner are read but not taken over: the library's shared
  // palettes, and the cache of a storage this object shared until just now. Taking them would
  // delete them twice; the colour table is what matters, and GetPalette rebuilds the cache.
  const bool owned = Value == gHalftonePalette || Value == gBlackWhitePalette ||
                     (&storage != before && Value == sharedCache);
  // The cached handle belongs to the storage; once the colour table no longer comes from it,
  // it is deleted (unless it is the very handle being handed over).
  const THandle cached = storage.PaletteHandle;
  if (Value == 0) {
    storage.DIBInfos.Header.biClrUsed = 0;
    if (cached) DeleteObject(cached);
    storage.PaletteHandle = 0;
  } else {
    TPaletteEntry entries[kMaxColors];
    const int n = GetPaletteEntries(Value, 0, kMaxColors, entries);
    if (n <= 0) throw EVxDIBInvalidPalette(kInvalidPalette);
    storage.DIBInfos.Header.biClrUsed = static_cast<std::uint32_t>(n);
    for (int i = 0; i < n; ++i)
      storage.DIBInfos.ColorTable[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    if (cached && cached != Value) DeleteObject(cached);
    storage.PaletteHandle = owned ? 0 : Value;
  }
  UpdatePaletteModified();
  SetModified(true);
}

// --- Draw ---

void TVxDIB::Draw(TCanvas& Canvas, const TRect& Rect) {
  if (!FStorage) return;
  if (HalftoneMode == 0) {
    const THandle palette = GetPalette();
    const THandle oldPalette = palette ? Canvas.SelectPalette(palette, true) : 0;
    if (palette) Canvas.RealizePalette();
    const int oldMode = Canvas.SetStretchBltMode(COLORONCOLOR);
    struct Restore {
      TCanvas& canvas;
      THandle palette, oldPalette;
      int oldMode;
      ~Restore() {
        canvas.SetStretchBltMode(oldMode);
        if (palette) canvas.SelectPalette(oldPalette, true);
      }
    } restore{Canvas, palette, oldPalette, oldMode};
    StretchDIBits(Canvas, Rect, FStorage->DIBInfos, Canvas.CopyMode);
    return;
  }

  const std::int64_t width = std::llabs(static_cast<std::int64_t>(Rect.Right) - Rect.Left);
  const std::int64_t height = std::llabs(static_cast<std::int64_t>(Rect.Bottom) - Rect.Top);
  if (HalftoneMode > 2 || width == 0 || height == 0) return;
  if (width > INT32_MAX || height > INT32_MAX)
    throw EVxDIBInvalidDIBPara("TVxInternalDIB.CreateDIB: Invalid Parameters");

  // Resample to the target size first, then diffuse at that size, so the dither pattern is
  // not stretched.
  TVxDIB temp;
  temp.SetBitCount(GetBitCount());
  temp.SetWidth(static_cast<int>(width));
  temp.SetHeight(static_cast<int>(height));
  {
    // The picture's colours as a device reads them: a palette picture whose colour count is 0
    // has the full table of its bit count, as in mode 0 and on the clipboard.
    TDIBInfos table;
    table.Header = FStorage->DIBInfos.Header;
    if (table.Header.biClrUsed == 0)
      table.Header.biClrUsed = static_cast<std::uint32_t>(BitCountToColorCount(GetBitCount()));
    std::copy_n(FStorage->DIBInfos.ColorTable, table.Header.biClrUsed, table.ColorTable);
    OwnPaletteMode own(*this);
    OwnedPalette copy(GetPaletteFromDIBInfos(table));
    temp.SetPalette(copy.Get());
    copy.Release();
    TVxDIBCanvas canvas(&temp);
    Draw(canvas, {0, 0, static_cast<int>(width), static_cast<int>(height)});
  }
  temp.SetPixelFormat(HalftoneMode == 1 ? vxPfHalftone : vxPfHalftoneBW);
  temp.Draw(Canvas, Rect);
}

// --- TVxDIBCanvas ---

TVxDIBCanvas::TVxDIBCanvas(TVxDIB* DIB) {
  if (!DIB || !DIB->GetUseFMO()) throw EVxDIBCanvasFailed(kCannotCreateCanvas);
  try {
    DIB->UniqueDIB();
    FDIB = DIB;
    THandle palette;
    {
      OwnPaletteMode own(*DIB);
      palette = DIB->GetPalette();
    }
    if (palette) {
      FOldPalette = SelectPalette(palette, true);
      FPaletteSelected = true;
      RealizePalette();
    }
    // The section: plain rows in the storage's file mapping, drawn on where they lie. The
    // canvas holds that storage, so the rows stay valid whatever becomes of the DIB's picture.
    FStorage = DIB->FStorage.ForCanvas();
    const TDIBInfos& infos = FStorage->DIBInfos;
    const TCanvasImage image = ImageOf(infos);
    if (infos.Header.biCompression != BI_RGB || image.Width == 0 || !infos.FMOHandle)
      throw EOutOfResources(kCannotCreateDC);
    FSection = image;
    FBits = infos.Bits;
  } catch (...) {
    CleanUp();
    throw;
  }
}

TVxDIBCanvas::~TVxDIBCanvas() { CleanUp(); }

void TVxDIBCanvas::CleanUp() {
  if (FPaletteSelected) SelectPalette(FOldPalette, true);
  FPaletteSelected = false;
  FSection = TCanvasImage{};
  FBits = nullptr;
  FStorage.Reset();  // frees the picture drawn on when the DIB has gone on to another
  if (!FDIB) return;
  TVxDIB* dib = FDIB;
  FDIB = nullptr;
  // A DIB shared since the canvas opened keeps its palette flag for its next own write.
  if (dib->FStorage && dib->FStorage->RefCount() == 1) dib->UpdatePaletteModified();
  dib->SetModified(true);
}

TColor TVxDIBCanvas::GetPixel(int X, int Y) const { return FSection.PixelColor(X, Y); }

int TVxDIBCanvas::NearestIndex(TColor Color) const {
  CachedColor& cached = FColorCache[(Color * 2654435761u) >> 22];
  if (cached.color == Color) return cached.index;
  const int limit = 1 << FSection.BitCount;
  const int count = FSection.ColorCount < limit ? FSection.ColorCount : limit;
  const int red = Color & 0xFF, green = (Color >> 8) & 0xFF, blue = (Color >> 16) & 0xFF;
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* q = FSection.ColorTable + 4 * i;
    const long db = q[0] - blue, dg = q[1] - green, dr = q[2] - red;
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
      if (distance == 0) break;
    }
  }
  cached = {Color, best};
  return best;
}

void TVxDIBCanvas::SetPixel(int X, int Y, TColor Color) {
  const int height = FSection.AbsHeight();
  const int stored = FSection.Height > 0 ? height - 1 - Y : Y;
  std::uint8_t* row = FBits + stored * FSection.Stride();
  switch (FSection.BitCount) {
    case 24: {
      std::uint8_t* p = row + 3 * static_cast<std::int64_t>(X);
      p[0] = static_cast<std::uint8_t>(Color >> 16);
      p[1] = static_cast<std::uint8_t>(Color >> 8);
      p[2] = static_cast<std::uint8_t>(Color);
      return;
    }
    case 8: row[X] = static_cast<std::uint8_t>(NearestIndex(Color)); return;
    case 4: {
      std::uint8_t& b = row[X / 2];
      const int index = NearestIndex(Color);
      b = X % 2 == 0 ? static_cast<std::uint8_t>((b & 0x0F) | index << 4)
                     : static_cast<std::uint8_t>((b & 0xF0) | index);
      return;
    }
    case 1: {
      std::uint8_t& b = row[X / 8];
      const int mask = 0x80 >> (X % 8);
      b = static_cast<std::uint8_t>(NearestIndex(Color) ? b | mask : b & ~mask);
      return;
    }
    default: return;
  }
}

}  // namespace korvel
