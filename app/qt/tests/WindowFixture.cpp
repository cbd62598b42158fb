/*
 * Builds the test pictures in memory and runs a main window, with its palette window, inside a
 * temporary folder. CardBmp, CardRle8Bmp and TrueColorBmp each fill a BmpSpec row by row, bottom
 * row first, and hand it to BuildBmp; the other picture functions only pick a colour per pixel.
 * WindowFixture creates the folder, optionally writes the three mask and font pictures into it,
 * installs its clipboard, then opens the window. Close and Reopen always work on the pair Form1
 * and Form2 together, and Restart is just the two in order.
 */
#include "app/qt/tests/WindowFixture.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

#include "app/qt/Controls.h"

namespace korvel::app::test {

using korvel::test::BmpSpec;
using korvel::test::BuildBmp;
using korvel::test::Quad;

namespace {

// Sixteen palette entries whose indices match the constants in the header.
Bytes TestPalette() {
  Bytes colors;
  const std::uint8_t rgb[16][3] = {{128, 128, 128}, {0, 0, 0},     {255, 255, 255}, {200, 50, 50},
                                   {20, 20, 120},   {250, 250, 0}, {60, 60, 60},    {70, 70, 70},
                                   {80, 80, 80},    {90, 90, 90},  {100, 100, 100}, {110, 110, 110},
                                   {120, 120, 120}, {130, 0, 0},   {0, 130, 0},     {0, 0, 130}};
  for (const auto& c : rgb) {
    // The channels go to Quad blue first; the canvas test's palette shows Quad(0, 0, 255) coming
    // out red.
    const Bytes quad = Quad(c[2], c[1], c[0]);
    colors.insert(colors.end(), quad.begin(), quad.end());
  }
  return colors;
}

// Takes y counted from the top. Any other pixel is background index 0. A card smaller than 31 x 31
// simply lacks the pixels that fall outside it.
int CardIndex(int x, int y) {
  if (x == 10 && y == 10) return 3;
  if (x == 20 && y == 20) return kUsedLow;
  if (x == 30 && y == 30) return kUsedHigh;
  return 0;
}

}  // namespace

Bytes CardBmp(int bitCount, int width, int height) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitCount = static_cast<std::uint16_t>(bitCount);
  spec.clrUsed = 16;
  spec.colors = TestPalette();
  // Rows are padded to whole 4-byte words. For example, width 74 at 4 bits gives (296 + 31) / 32 *
  // 4 = 40 bytes, and at 8 bits gives 76 bytes.
  const int stride = (width * bitCount + 31) / 32 * 4;
  for (int row = 0; row < height; ++row) {  // file order: bottom row first
    // Converts the file row back to a top-down y, so CardIndex sees the coordinates the header
    // describes.
    const int y = height - 1 - row;
    Bytes line(static_cast<std::size_t>(stride), 0);
    for (int x = 0; x < width; ++x) {
      const int index = CardIndex(x, y);
      if (bitCount == 8)
        line[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
      else
        line[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 ? index : index << 4);
    }
    spec.pixels.insert(spec.pixels.end(), line.begin(), line.end());
  }
  return BuildBmp(spec);
}

Bytes CardRle8Bmp() {
  BmpSpec spec;
  spec.width = 74;
  spec.height = 94;
  spec.bitCount = 8;
  spec.compression = 1;
  spec.clrUsed = 16;
  spec.colors = TestPalette();
  // Every row is one encoded run of 74 pixels of index 3 followed by an end-of-line escape. This
  // card is therefore uniform and carries none of CardBmp's marked pixels.
  for (int row = 0; row < 94; ++row) spec.pixels.insert(spec.pixels.end(), {74, 3, 0, 0});
  // The end-of-bitmap escape.
  spec.pixels.insert(spec.pixels.end(), {0, 1});
  // With compression the pixel size cannot be worked out from the width and height, so the encoded
  // length is given: 94 * 4 + 2 = 378 bytes.
  spec.sizeImage = static_cast<std::uint32_t>(spec.pixels.size());
  return BuildBmp(spec);
}

Bytes TrueColorBmp(int width, int height, const std::function<TColor(int, int)>& color) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitCount = 24;
  // Rows of 3 bytes per pixel are padded to a multiple of 4. For example, width 74 gives 222
  // padded to 224.
  const int stride = (width * 3 + 3) / 4 * 4;
  for (int row = 0; row < height; ++row) {
    const int y = height - 1 - row;
    Bytes line(static_cast<std::size_t>(stride), 0);
    for (int x = 0; x < width; ++x) {
      const TColor c = color(x, y);
      // The bytes are written high byte of c first, so the low byte lands last, in the red slot of
      // a BMP pixel; 0x0000FF is therefore red.
      line[static_cast<std::size_t>(3 * x)] = static_cast<std::uint8_t>(c >> 16);
      line[static_cast<std::size_t>(3 * x + 1)] = static_cast<std::uint8_t>(c >> 8);
      line[static_cast<std::size_t>(3 * x + 2)] = static_cast<std::uint8_t>(c);
    }
    spec.pixels.insert(spec.pixels.end(), line.begin(), line.end());
  }
  return BuildBmp(spec);
}

Bytes Card24Bmp() {
  return TrueColorBmp(74, 94, [](int x, int y) -> TColor {
    // These are the colours of palette entries 5 (250, 250, 0) and 4 (20, 20, 120) on the grey of
    // entry 0. There is nothing at (10, 10).
    if (x == 30 && y == 30) return 0x00FAFA;  // yellow
    if (x == 20 && y == 20) return 0x781414;  // dark blue
    return 0x808080;
  });
}

Bytes TagMaskBmp() {
  return TrueColorBmp(74, 94, [](int x, int y) -> TColor {
    if (x == 0 && y == 76) return 0x0000FF;  // red
    return y >= 76 ? 0x00FF00 : 0;           // green band
  });
}

Bytes SoldOutMaskBmp() {
  return TrueColorBmp(74, 94, [](int, int y) -> TColor { return y >= 40 && y <= 50 ? 0x0000FF : 0; });
}

Bytes FontBmp() {
  // 110 columns make ten 11-pixel cells, with the red pixels at x = 1, 12, …, 100.
  return TrueColorBmp(110, 14, [](int x, int y) -> TColor { return y == 0 && x % 11 == 1 ? 0x0000FF : 0; });
}

// FDir is declared before FClipboard, so the folder exists before the clipboard is built.
WindowFixture::WindowFixture(bool writeMasks) : FClipboard(QGuiApplication::clipboard()) {
  // qFatal ends the test run, so later steps can rely on the folder.
  if (!FDir.isValid()) qFatal("no temporary folder");
  // The masks are written before Reopen so that the new window finds them next to ExePath.
  if (writeMasks) {
    Write(QStringLiteral("tag00.bmp"), TagMaskBmp());
    Write(QStringLiteral("font00.bmp"), FontBmp());
    Write(QStringLiteral("so00.bmp"), SoldOutMaskBmp());
  }
  // The clipboard is installed before the window is created and removed only after it is gone.
  SetClipboard(&FClipboard);
  Reopen();
}

WindowFixture::~WindowFixture() {
  Close();
  SetClipboard(nullptr);
}

void WindowFixture::Reopen() {
  Form1 = std::make_unique<TForm1>(ExePath(), Dialogs);
  Form2 = std::make_unique<TForm2>(Form1.get());
  Form1->SetPaletteWindow(Form2.get());
}

void WindowFixture::Close() {
  // A second Close, or the destructor after an explicit Close, does nothing.
  if (!Form1) return;
  // The window is closed first, which writes its settings. After that the palette window is
  // detached and destroyed before Form1, the window it was built with.
  Form1->close();
  Form1->SetPaletteWindow(nullptr);
  Form2.reset();
  Form1.reset();
}

void WindowFixture::Restart() {
  Close();
  Reopen();
}

QString WindowFixture::Write(const QString& name, const Bytes& bytes) const {
  const QString path = Path(name);
  QFile file(path);
  // Aborts the run rather than letting a test go on without its file. The full path is returned so
  // callers can pass it straight to dialogs.
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  return path;
}

void WindowFixture::OpenCard(const QString& path) {
  // The answer is queued before the trigger so that the Open command's scripted dialog returns
  // path.
  Dialogs.OpenAnswers.push_back(path);
  Trigger(QStringLiteral("Open"));
}

QString WindowFixture::Info() const { return Find<StaticText>(QStringLiteral("StaticText1"))->text(); }

QString WindowFixture::Errors() const {
  QStringList texts;
  for (const auto& e : Dialogs.Errors) texts << e.Text;
  // Gives an empty string when no error was shown, which the tests compare with QString().
  return texts.join(u'\n');
}

}  // namespace korvel::app::test
