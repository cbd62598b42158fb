// The system clipboard on Windows: a card copied through it is on the system clipboard as the
// exact CF_DIB block (and as a bitmap for programs that paste CF_BITMAP), reads back unchanged,
// and a picture another program put there becomes a block of ours; every block changes owner
// exactly once, and a clipboard that cannot be opened is an error, not a silent copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "VxDIB/VxDIB.h"
#include "platform/Memory.h"
#include "platform/Palette.h"
#include "platform/SystemClipboard.h"
#include "tests/BmpBuilder.h"

#include <windows.h>

namespace korvel {
namespace {

using test::BmpSpec;
using test::Bytes;

const std::string kCard = std::string(KORVEL_SOURCE_DIR) + "/data/samples/card8.bmp";

// A hidden window standing for another program.
class OtherProgram {
public:
  OtherProgram()
      : window_(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr)) {}
  ~OtherProgram() { ::DestroyWindow(window_); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  // Replaces the clipboard's contents with one item; true when the system took it.
  bool Put(UINT format, HANDLE data) {
    if (!::OpenClipboard(window_)) return false;
    ::EmptyClipboard();
    const bool taken = ::SetClipboardData(format, data) != nullptr;
    ::CloseClipboard();
    return taken;
  }

  bool PutBlock(UINT format, const Bytes& bytes) {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
    ::GlobalUnlock(block);
    if (Put(format, block)) return true;
    ::GlobalFree(block);
    return false;
  }

  // The bytes of the clipboard's block of format; empty when there is none.
  Bytes Block(UINT format) {
    Bytes out;
    if (!::OpenClipboard(window_)) return out;
    if (HGLOBAL data = ::GetClipboardData(format)) {
      const auto* p = static_cast<const std::uint8_t*>(::GlobalLock(data));
      out.assign(p, p + ::GlobalSize(data));
      ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return out;
  }

  // The colour of every pixel of the clipboard's CF_BITMAP, top row first, as 0xBBGGRR.
  std::vector<std::uint32_t> BitmapColors(int& width, int& height) {
    std::vector<std::uint32_t> out;
    if (!::OpenClipboard(window_)) return out;
    if (auto bitmap = static_cast<HBITMAP>(::GetClipboardData(CF_BITMAP))) {
      BITMAP b{};
      ::GetObjectW(bitmap, sizeof b, &b);
      width = b.bmWidth;
      height = b.bmHeight;
      BITMAPINFO info{};
      info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      out.resize(static_cast<std::size_t>(width) * height);
      HDC dc = ::GetDC(nullptr);
      if (::GetDIBits(dc, bitmap, 0, height, out.data(), &info, DIB_RGB_COLORS) != height)
        out.clear();
      ::ReleaseDC(nullptr, dc);
      for (auto& c : out) c = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    ::CloseClipboard();
    return out;
  }

private:
  HWND window_;
};

Bytes PackedDIB(const BmpSpec& spec) {
  Bytes bytes = test::BuildBmp(spec);
  bytes.erase(bytes.begin(), bytes.begin() + 14);
  return bytes;
}

// A 3 x 2 4-bit picture, as another program might put it there.
BmpSpec Foreign4Bit() {
  BmpSpec s;
  s.width = 3;
  s.height = 2;
  s.bitCount = 4;
  s.clrUsed = 3;
  s.colors = test::GreyishQuads(3);
  s.pixels = {0x01, 0x20, 0, 0, 0x21, 0x00, 0, 0};
  return s;
}

class SystemClipboardTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(other.PutBlock(CF_UNICODETEXT, Bytes{'x', 0, 0, 0}));
    blocks = LiveMemory().globalBlocks;
    palettes = LivePalettes();
  }
  void TearDown() override {
    // Whatever went to the system or was copied from it is no longer ours.
    EXPECT_EQ(LiveMemory().globalBlocks, blocks);
    EXPECT_EQ(LivePalettes(), palettes);
    EXPECT_EQ(::GetOpenClipboardWindow(), nullptr);
  }

  // Copies dib as the window's Copy does.
  void Copy(TVxDIB& dib) {
    clipboard.Open();
    std::uint16_t format = 0;
    THandle data = 0, palette = 0;
    dib.SaveToClipboardFormat(format, data, palette);
    clipboard.Clear();
    clipboard.SetAsHandle(format, data);
    if (palette) clipboard.SetAsHandle(CF_PALETTE, palette);
    clipboard.Close();
  }

  OtherProgram other;
  TSystemClipboard clipboard;
  long blocks = 0, palettes = 0;
};

TEST_F(SystemClipboardTest, CopiedCardIsTheExactBlockAndPastesBack) {
  TVxDIB card;
  card.LoadFromFile(kCard);
  const Bytes file = test::SaveBytes(card);
  std::uint16_t format = 0;
  THandle data = 0, palette = 0;
  card.SaveToClipboardFormat(format, data, palette);
  const auto* p = static_cast<const std::uint8_t*>(GlobalLock(data));
  const Bytes block(p, p + GlobalSize(data));
  GlobalUnlock(data);
  GlobalFree(data);

  Copy(card);
  // Only the card is there: the copy replaced the text.
  EXPECT_FALSE(::IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(other.Block(CF_DIB), block);
  EXPECT_TRUE(clipboard.HasFormat(CF_DIB));

  TVxDIB pasted;
  pasted.Assign(&clipboard);
  EXPECT_EQ(test::SaveBytes(pasted), file);

  // A program that pastes bitmaps gets the card's colours.
  int width = 0, height = 0;
  const auto colors = other.BitmapColors(width, height);
  ASSERT_EQ(width, 74);
  ASSERT_EQ(height, 94);
  ASSERT_EQ(colors.size(), 74u * 94u);
  for (int y = 0; y < 94; y += 31)
    for (int x = 0; x < 74; x += 7) {
      const auto index = static_cast<int>(card.GetPixels(x, y));
      const auto entry = card.GetColors(index);
      EXPECT_EQ(colors[static_cast<std::size_t>(y * 74 + x)], entry) << x << "," << y;
    }
}

TEST_F(SystemClipboardTest, ForeignBlockBecomesOneOfOurs) {
  const Bytes foreign = PackedDIB(Foreign4Bit());
  ASSERT_TRUE(other.PutBlock(CF_DIB, foreign));
  ASSERT_TRUE(clipboard.HasFormat(CF_DIB));
  clipboard.Open();
  const THandle handle = clipboard.GetAsHandle(CF_DIB);
  ASSERT_NE(handle, 0u);
  // Our block: its size is the library's to check, and it is unlocked.
  EXPECT_EQ(GlobalSize(handle), foreign.size());
  EXPECT_EQ(GlobalLockCount(handle), 0);
  EXPECT_EQ(clipboard.GetAsHandle(CF_DIB), handle);  // one copy per open clipboard
  EXPECT_EQ(clipboard.GetAsHandle(CF_PALETTE), 0u);
  EXPECT_EQ(clipboard.GetAsHandle(CF_BITMAP), 0u);  // no handle kind of ours
  TVxDIB dib;
  dib.LoadFromClipboardFormat(CF_DIB, handle, 0);
  clipboard.Close();  // releases the copy

  TVxDIB expected;
  test::LoadBytes(expected, test::BuildBmp(Foreign4Bit()));
  EXPECT_EQ(test::SaveBytes(dib), test::SaveBytes(expected));
}

TEST_F(SystemClipboardTest, BitmapFromAPaintProgramPastesAsDIB) {
  // A paint program offers a bitmap only; the system gives CF_DIB for it.
  const std::uint32_t pixels[2 * 2] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00808080};
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 2, 2);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  ASSERT_EQ(::SetDIBits(screen, bitmap, 0, 2, pixels, &info, DIB_RGB_COLORS), 2);
  ::ReleaseDC(nullptr, screen);
  ASSERT_TRUE(other.Put(CF_BITMAP, bitmap));

  ASSERT_TRUE(clipboard.HasFormat(CF_DIB));
  TVxDIB pasted;
  pasted.Assign(&clipboard);
  ASSERT_EQ(pasted.GetWidth(), 2);
  ASSERT_EQ(pasted.GetHeight(), 2);
  EXPECT_EQ(pasted.GetPixels(0, 0), 0x0000FFu);  // TColor of the red pixel
  EXPECT_EQ(pasted.GetPixels(1, 0), 0x00FF00u);
  EXPECT_EQ(pasted.GetPixels(0, 1), 0xFF0000u);
  EXPECT_EQ(pasted.GetPixels(1, 1), 0x808080u);
}

TEST_F(SystemClipboardTest, ShortForeignBlockIsRefusedByTheLibrary) {
  // A header that promises 74 x 94 pixels over a block that holds a few: the copy keeps the
  // block's real size, so the reader refuses it instead of reading past it.
  BmpSpec s = Foreign4Bit();
  s.width = 74;
  s.height = 94;
  ASSERT_TRUE(other.PutBlock(CF_DIB, PackedDIB(s)));
  TVxDIB dib;
  test::LoadBytes(dib, test::BuildBmp(Foreign4Bit()));
  const Bytes before = test::SaveBytes(dib);
  try {
    dib.Assign(&clipboard);
    FAIL() << "a short block was read";
  } catch (const EVxDIBInvalidDIB& e) {
    EXPECT_STREQ(e.what(), "TVxDIB.LoadFromClipboardFormat: Not Enough Pixel Data");
  }
  EXPECT_EQ(test::SaveBytes(dib), before);
}

TEST_F(SystemClipboardTest, PaletteGoesToTheSystemAndComesBackAsOurs) {
  const TPaletteEntry entries[3] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
  clipboard.Open();
  const THandle block = GlobalAlloc(4);
  const THandle palette = CreatePalette(entries, 3);
  clipboard.SetAsHandle(CF_DIB, block);
  clipboard.SetAsHandle(CF_PALETTE, palette);  // the second item keeps the first
  clipboard.Close();
  EXPECT_EQ(LivePalettes(), palettes);
  EXPECT_EQ(other.Block(CF_DIB).size(), 4u);

  clipboard.Open();
  const THandle copy = clipboard.GetAsHandle(CF_PALETTE);
  TPaletteEntry got[4] = {};
  ASSERT_EQ(GetPaletteEntries(copy, 0, 4, got), 3);
  EXPECT_EQ(got[2].peRed, 70);
  EXPECT_EQ(got[2].peBlue, 90);
  EXPECT_EQ(LivePalettes(), palettes + 1);
  clipboard.Close();
}

TEST_F(SystemClipboardTest, OpenNestsAndHoldsTheSystemClipboard) {
  clipboard.Open();
  clipboard.Open();
  const HWND holder = ::GetOpenClipboardWindow();
  EXPECT_NE(holder, nullptr);
  clipboard.Close();
  EXPECT_EQ(::GetOpenClipboardWindow(), holder);
  clipboard.Close();
  EXPECT_EQ(::GetOpenClipboardWindow(), nullptr);
  clipboard.Close();  // one too many: nothing happens
}

TEST_F(SystemClipboardTest, BusyClipboardIsAnErrorAndTheBlockIsReleased) {
  // Another program's thread holds the clipboard open until told to let go.
  HANDLE opened = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread holder([&] {
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    const bool ok = ::OpenClipboard(window);
    ::SetEvent(opened);
    ::WaitForSingleObject(release, INFINITE);
    if (ok) ::CloseClipboard();
    ::DestroyWindow(window);
  });
  ::WaitForSingleObject(opened, INFINITE);

  TVxDIB card;
  card.LoadFromFile(kCard);
  std::uint16_t format = 0;
  THandle data = 0, palette = 0;
  card.SaveToClipboardFormat(format, data, palette);
  try {
    clipboard.SetAsHandle(format, data);
    ADD_FAILURE() << "a copy onto a busy clipboard reported success";
  } catch (const EClipboardException& e) {
    EXPECT_STREQ(e.what(), "Cannot open clipboard");
  }
  EXPECT_THROW(clipboard.Open(), EClipboardException);
  ::SetEvent(release);
  holder.join();
  ::CloseHandle(opened);
  ::CloseHandle(release);
  // The text is still there, untouched.
  EXPECT_TRUE(::IsClipboardFormatAvailable(CF_UNICODETEXT));
}

}  // namespace
}  // namespace korvel
