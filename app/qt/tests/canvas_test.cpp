// The QPainter canvas: the library's Draw of every stored form, run-length-encoded ones
// included, lands pixel for pixel on a Qt surface; stretching, mirroring and raster operations.
#include <QPainter>
#include <QtTest>

#include "VxDIB/VxDIB.h"
#include "app/qt/QtCanvas.h"
#include "tests/BmpBuilder.h"

using namespace korvel;
using namespace korvel::app;
using korvel::test::BmpSpec;
using korvel::test::Bytes;

namespace {

// Draws dib at (1, 1) at its own size onto a white surface one pixel larger on every side.
QImage DrawOnSurface(TVxDIB& dib) {
  // The white one-pixel border shows whether Draw strays outside its rectangle.
  QImage surface(dib.GetWidth() + 2, dib.GetHeight() + 2, QImage::Format_RGB32);
  surface.fill(Qt::white);
  QPainter painter(&surface);
  QtCanvas canvas(painter);
  // The right and bottom edges are exclusive. For a 5 x 3 picture, pixel (6, 4) is just past both.
  dib.Draw(canvas, TRect{1, 1, 1 + dib.GetWidth(), 1 + dib.GetHeight()});
  return surface;
}

// Quad takes blue, green, red, so indices 0 to 3 come out red, green, blue and (30, 20, 10), as
// the expected colours below show.
BmpSpec Palette4(int width, int height) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bitCount = 4;
  spec.clrUsed = 4;
  for (const auto& q : {korvel::test::Quad(0, 0, 255), korvel::test::Quad(0, 255, 0),
                        korvel::test::Quad(255, 0, 0), korvel::test::Quad(10, 20, 30)})
    spec.colors.insert(spec.colors.end(), q.begin(), q.end());
  return spec;
}

// Each row holds 6 bytes of pixels plus 2 padding bytes, making 16 bytes in all. The negative
// height marks it top-down.
TCanvasImage Checker() {
  // 2 x 2, 24-bit, top-down: red, green / blue, white.
  static const std::uint8_t bits[] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  TCanvasImage image;
  image.Width = 2;
  image.Height = -2;
  image.BitCount = 24;
  image.Bits = bits;
  return image;
}

}  // namespace

class CanvasTest : public QObject {
  Q_OBJECT
private slots:
  void drawShowsEveryStoredForm_data();
  void drawShowsEveryStoredForm();
  void stretchMirrorAndRasterOperations();
  void linesStopBeforeTheirEndAndRectanglesFill();
};

void CanvasTest::drawShowsEveryStoredForm_data() {
  QTest::addColumn<QByteArray>("file");
  // Pixel (x, y) of each picture has colour index (x + y) % 4 of the palette above (or, for
  // 24 bits, that colour itself).
  auto rows4 = [](int w, int h) {
    Bytes out;
    // For w = 5: (20 + 31) / 32 * 4 = 4 bytes per row.
    const int stride = (w * 4 + 31) / 32 * 4;
    for (int row = 0; row < h; ++row) {
      const int y = h - 1 - row;
      Bytes line(std::size_t(stride), 0);
      for (int x = 0; x < w; ++x) line[std::size_t(x / 2)] |= std::uint8_t(((x + y) % 4) << (x % 2 ? 0 : 4));
      out.insert(out.end(), line.begin(), line.end());
    }
    return out;
  };
  BmpSpec four = Palette4(5, 3);
  four.pixels = rows4(5, 3);
  QTest::newRow("4-bit") << QByteArray(reinterpret_cast<const char*>(BuildBmp(four).data()), int(BuildBmp(four).size()));

  BmpSpec eight = Palette4(5, 3);
  eight.bitCount = 8;
  for (int row = 0; row < 3; ++row) {
    // File row r is picture row y = 2 - r, so (x + 2 - row) % 4 is (x + y) % 4. Three zeros then
    // pad the 5 bytes to 8.
    for (int x = 0; x < 5; ++x) eight.pixels.push_back(std::uint8_t((x + 2 - row) % 4));
    eight.pixels.insert(eight.pixels.end(), 3, 0);
  }
  const Bytes eightBytes = BuildBmp(eight);
  QTest::newRow("8-bit") << QByteArray(reinterpret_cast<const char*>(eightBytes.data()), int(eightBytes.size()));

  BmpSpec rle = Palette4(5, 3);
  rle.bitCount = 8;
  rle.compression = 1;
  // Rows are stored bottom first, as in the 8-bit case.
  for (int row = 0; row < 3; ++row) {
    // Absolute mode needs 3 or more pixels: the row written as one literal run of 5.
    rle.pixels.insert(rle.pixels.end(), {0, 5});
    for (int x = 0; x < 5; ++x) rle.pixels.push_back(std::uint8_t((x + 2 - row) % 4));
    rle.pixels.insert(rle.pixels.end(), {0, 0, 0});  // pad to a word, end of line
  }
  // The end-of-bitmap escape follows the last row.
  rle.pixels.insert(rle.pixels.end(), {0, 1});
  const Bytes rleBytes = BuildBmp(rle);
  QTest::newRow("8-bit RLE") << QByteArray(reinterpret_cast<const char*>(rleBytes.data()), int(rleBytes.size()));

  BmpSpec truecolor;
  truecolor.width = 5;
  truecolor.height = -3;  // top-down
  truecolor.bitCount = 24;
  const std::uint8_t bgr[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {10, 20, 30}};
  for (int y = 0; y < 3; ++y) {
    // The entries are in file byte order, and the index needs no row flip because the picture is
    // top-down. Each row is 15 bytes plus 1 byte of padding.
    for (int x = 0; x < 5; ++x) truecolor.pixels.insert(truecolor.pixels.end(), bgr[(x + y) % 4], bgr[(x + y) % 4] + 3);
    truecolor.pixels.insert(truecolor.pixels.end(), {0});
  }
  const Bytes tcBytes = BuildBmp(truecolor);
  QTest::newRow("24-bit top-down") << QByteArray(reinterpret_cast<const char*>(tcBytes.data()), int(tcBytes.size()));
}

void CanvasTest::drawShowsEveryStoredForm() {
  QFETCH(QByteArray, file);
  TVxDIB dib;
  korvel::test::LoadBytes(dib, Bytes(file.begin(), file.end()));
  const QImage surface = DrawOnSurface(dib);
  // Index 3 is stored as (10, 20, 30) blue first, so it reads as red 30, green 20, blue 10.
  const QRgb colors[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(30, 20, 10)};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      QVERIFY2(surface.pixel(x + 1, y + 1) == colors[(x + y) % 4], qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
  QCOMPARE(surface.pixel(0, 0), qRgb(255, 255, 255));  // nothing outside the rectangle
  QCOMPARE(surface.pixel(6, 4), qRgb(255, 255, 255));
}

void CanvasTest::stretchMirrorAndRasterOperations() {
  QImage surface(4, 4, QImage::Format_RGB32);
  surface.fill(Qt::white);
  {
    QPainter painter(&surface);
    QtCanvas canvas(painter);
    // SetStretchBltMode returns the previous mode. SelectPalette returns the handle it replaces: 0
    // at first, then the 7 just selected.
    QCOMPARE(canvas.SetStretchBltMode(COLORONCOLOR), BLACKONWHITE);
    QCOMPARE(canvas.SelectPalette(7, true), THandle(0));
    QCOMPARE(canvas.SelectPalette(0, true), THandle(7));
    // Each source pixel becomes a 2 x 2 block: (1, 1) is red from (0, 0), (2, 0) is green, (0, 3)
    // is blue and (3, 3) is white.
    canvas.StretchImage(TRect{0, 0, 4, 4}, TRect{0, 0, 2, 2}, Checker(), cmSrcCopy);  // doubled
  }
  QCOMPARE(surface.pixel(1, 1), qRgb(255, 0, 0));
  QCOMPARE(surface.pixel(2, 0), qRgb(0, 255, 0));
  QCOMPARE(surface.pixel(0, 3), qRgb(0, 0, 255));
  QCOMPARE(surface.pixel(3, 3), qRgb(255, 255, 255));
  {
    QPainter painter(&surface);
    QtCanvas canvas(painter);
    // A destination whose left edge is greater than its right is drawn mirrored, so x = 0 gets the
    // source's green and x = 1 its red.
    canvas.StretchImage(TRect{2, 0, 0, 2}, TRect{0, 0, 2, 2}, Checker(), cmSrcCopy);  // mirrored
    // The destination at (2, 2) to (4, 4) still holds the white quarter of the doubled checker.
    canvas.StretchImage(TRect{2, 2, 4, 4}, TRect{0, 0, 2, 2}, Checker(), cmSrcInvert);
    // Blackness ignores the source and blacks out the single pixel (0, 2).
    canvas.StretchImage(TRect{0, 2, 1, 3}, TRect{0, 0, 2, 2}, Checker(), cmBlackness);
    // A rectangle of zero width draws nothing, so column 0 keeps the mirrored colours.
    canvas.StretchImage(TRect{0, 0, 0, 4}, TRect{0, 0, 2, 2}, Checker(), cmSrcCopy);  // empty
  }
  QCOMPARE(surface.pixel(0, 0), qRgb(0, 255, 0));
  QCOMPARE(surface.pixel(1, 0), qRgb(255, 0, 0));
  // Source xor destination: red xor the white already there is cyan.
  QCOMPARE(surface.pixel(2, 2) & 0xFFFFFF, qRgb(0, 255, 255) & 0xFFFFFF);
  QCOMPARE(surface.pixel(3, 3) & 0xFFFFFF, qRgb(0, 0, 0) & 0xFFFFFF);  // white xor white
  QCOMPARE(surface.pixel(0, 2), qRgb(0, 0, 0));
}

void CanvasTest::linesStopBeforeTheirEndAndRectanglesFill() {
  QImage surface(8, 8, QImage::Format_RGB32);
  surface.fill(Qt::white);
  {
    QPainter painter(&surface);
    QtCanvas canvas(painter);
    canvas.PenColor = 0x0000FF;  // red
    canvas.MoveTo(0, 0);
    // The end point is not drawn: pixels 0 to 4 turn red, 5 stays white, and the pen ends at x =
    // 5.
    canvas.LineTo(5, 0);
    QCOMPARE(canvas.PenX, 5);
    canvas.BrushColor = 0xFF0000;  // blue
    // The right and bottom edges are exclusive: x = 2..3 and y = 2..4 are filled.
    canvas.FillRect(TRect{2, 2, 4, 5});
  }
  QCOMPARE(surface.pixel(0, 0), qRgb(255, 0, 0));
  QCOMPARE(surface.pixel(4, 0), qRgb(255, 0, 0));
  QCOMPARE(surface.pixel(5, 0), qRgb(255, 255, 255));
  QCOMPARE(surface.pixel(2, 2), qRgb(0, 0, 255));
  QCOMPARE(surface.pixel(3, 4), qRgb(0, 0, 255));
  QCOMPARE(surface.pixel(4, 4), qRgb(255, 255, 255));
  QCOMPARE(surface.pixel(3, 5), qRgb(255, 255, 255));
}

QTEST_MAIN(CanvasTest)
#include "canvas_test.moc"
