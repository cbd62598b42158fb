// The system clipboard adaptor: CF_DIB blocks to and from "image/bmp" files and other programs'
// pictures, with malformed data, and the life of the blocks it hands out.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QtTest>

#include "app/qt/SystemClipboard.h"
#include "platform/Palette.h"
#include "tests/BmpBuilder.h"

using namespace korvel;
using namespace korvel::app;
using korvel::test::BmpSpec;
using korvel::test::Bytes;

namespace {

// Copies the bytes into a new QByteArray.
QByteArray ToQt(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

// Reads a little-endian 32-bit field. Callers pass offsets with four bytes behind them.
std::uint32_t U32(const QByteArray& b, int at) {
  return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

}  // namespace

class ClipboardTest : public QObject {
  Q_OBJECT
private slots:
  void bmpFileAndBlockConvertBothWays_data();
  void bmpFileAndBlockConvertBothWays();
  void malformedBytesNeverReadPastTheirEnd();
  void imageBecomesABottomUpTrueColorBlock();
  void handedOutBlocksAreReleasedAtTheLastClose();
  void formatsOnOfferFollowTheMimeTypes();
  void paletteAndOtherHandlesAreReleasedWhenSet();
};

void ClipboardTest::bmpFileAndBlockConvertBothWays_data() {
  QTest::addColumn<QByteArray>("file");
  // The bytes of the block that come before its pixels: the info header plus colour table or
  // masks.
  QTest::addColumn<int>("headerPart");
  BmpSpec eight;
  eight.width = 3;
  eight.height = 2;
  eight.bitCount = 8;
  eight.clrUsed = 2;
  eight.colors = korvel::test::GreyishQuads(2);
  eight.pixels = Bytes(8, 1);
  // 40 + 2 colours * 4 bytes. The 8 pixel bytes are 2 rows of 3, each padded to 4.
  QTest::newRow("8-bit, 2 colours") << ToQt(BuildBmp(eight)) << 40 + 8;
  BmpSpec gap = eight;
  gap.gap = Bytes(6, 0xEE);  // dropped: a CF_DIB block has its pixels right after the colours
  QTest::newRow("gap before the pixels") << ToQt(BuildBmp(gap)) << 40 + 8;
  BmpSpec fields;
  fields.width = 2;
  fields.height = 1;
  fields.bitCount = 16;
  fields.compression = 3;
  fields.masks = {0xF800, 0x07E0, 0x001F};
  fields.pixels = Bytes(4, 0xFF);
  // 40 + 3 colour masks * 4 bytes.
  QTest::newRow("bit fields") << ToQt(BuildBmp(fields)) << 40 + 12;
  BmpSpec core;
  core.headerSize = 12;
  core.width = 1;
  core.height = 1;
  core.bitCount = 1;
  core.colors = Bytes(6, 0x80);
  core.pixels = Bytes(4, 0);
  // The 12-byte core header has 3-byte colours, so a 1-bit picture's 2 colours take 6 bytes.
  QTest::newRow("core header") << ToQt(BuildBmp(core)) << 12 + 6;
}

void ClipboardTest::bmpFileAndBlockConvertBothWays() {
  QFETCH(QByteArray, file);
  QFETCH(int, headerPart);
  const auto block = DIBBlockFromBmpFile(file);
  QVERIFY(block);
  // Offset 10 of the file header gives where the pixels start.
  const int offBits = int(U32(file, 10));
  QCOMPARE(block->left(headerPart), file.mid(14, headerPart));
  // Whatever lies between the colours and offBits, such as the gap row's 6 bytes, is not in the
  // block.
  QCOMPARE(block->mid(headerPart), file.mid(offBits));
  const QByteArray back = BmpFileFromDIBBlock(*block);
  QCOMPARE(back.left(2), QByteArray("BM"));
  QCOMPARE(int(U32(back, 2)), back.size());
  // The rebuilt file puts the pixels directly after the 14-byte file header and the header part.
  QCOMPARE(int(U32(back, 10)), 14 + headerPart);
  QCOMPARE(back.mid(14), *block);
}

void ClipboardTest::malformedBytesNeverReadPastTheirEnd() {
  // Short and random inputs, and headers whose colour count points far past the data.
  QVERIFY(!DIBBlockFromBmpFile(QByteArray()));
  QVERIFY(!DIBBlockFromBmpFile(QByteArray("BM")));
  // 13 bytes is shorter than the 14-byte file header.
  QVERIFY(!DIBBlockFromBmpFile(QByteArray(13, 'B')));
  QVERIFY(BmpFileFromDIBBlock(QByteArray(3, '\0')).isEmpty());
  // 39 bytes is one short of a 40-byte info header.
  QVERIFY(BmpFileFromDIBBlock(QByteArray(39, '\x28')).isEmpty());
  BmpSpec huge;
  huge.clrUsed = 0xFFFFFFFF;
  QVERIFY(!DIBBlockFromBmpFile(ToQt(BuildBmp(huge))));
  QByteArray block = ToQt(BuildBmp(huge)).mid(14);
  const QByteArray file = BmpFileFromDIBBlock(block);
  QCOMPARE(int(U32(file, 10)), file.size());  // the pixel offset stays inside the file
  auto* random = QRandomGenerator::global();
  // The results are discarded; only reading within bounds is exercised. Odd rounds carry the
  // signature, and every third round of 18 bytes or more claims a 40-byte header, so parsing gets
  // further in.
  for (int round = 0; round < 2000; ++round) {
    QByteArray bytes(random->bounded(80), '\0');
    for (auto& b : bytes) b = char(random->bounded(256));
    if (round % 2) bytes.replace(0, std::min<qsizetype>(2, bytes.size()), "BM");
    if (round % 3 == 0 && bytes.size() >= 18) bytes[14] = 40, bytes[15] = bytes[16] = bytes[17] = 0;
    (void)DIBBlockFromBmpFile(bytes);
    (void)BmpFileFromDIBBlock(bytes);
  }
}

void ClipboardTest::imageBecomesABottomUpTrueColorBlock() {
  QImage image(3, 2, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(1, 2, 3));
  image.setPixel(2, 1, qRgb(10, 20, 30));
  const auto block = DIBBlockFromImage(image);
  QVERIFY(block);
  // 3 pixels * 3 bytes = 9, padded to 12, for each of the 2 rows.
  QCOMPARE(block->size(), 40 + 2 * 12);  // rows of 9 bytes padded to 12
  QCOMPARE(U32(*block, 0), 40u);
  QCOMPARE(U32(*block, 4), 3u);
  QCOMPARE(U32(*block, 8), 2u);
  // Offset 14 of the info header is the low byte of the bit count.
  QCOMPARE(int(std::uint8_t((*block)[14])), 24);
  // The first row stored is the bottom one; pixels are blue, green, red.
  QCOMPARE(block->mid(40 + 6, 3), QByteArray("\x1e\x14\x0a", 3));
  QCOMPARE(block->mid(40 + 12, 3), QByteArray("\x03\x02\x01", 3));
  QVERIFY(!DIBBlockFromImage(QImage()));
  // Loaded by the library, the block gives the same picture.
  TVxDIB dib;
  // The block is copied into a global memory block as the clipboard format carries it, and freed
  // once loaded.
  const THandle handle = GlobalAlloc(std::size_t(block->size()));
  std::memcpy(GlobalLock(handle), block->constData(), std::size_t(block->size()));
  GlobalUnlock(handle);
  dib.LoadFromClipboardFormat(CF_DIB, handle, 0);
  GlobalFree(handle);
  // GetPixels gives red in the low byte, so 0x030201 is the pixel set to (1, 2, 3).
  QCOMPARE(dib.GetPixels(0, 0), 0x030201);
  QCOMPARE(dib.GetPixels(2, 1), 0x1E140A);
}

void ClipboardTest::handedOutBlocksAreReleasedAtTheLastClose() {
  SystemClipboard clipboard(QGuiApplication::clipboard());
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(image);
  const long before = LiveMemory().globalBlocks;
  clipboard.Open();
  // Opens nest. Each GetAsHandle for CF_DIB hands out a block of its own, which is the 2 counted
  // below.
  clipboard.Open();
  QVERIFY(clipboard.GetAsHandle(CF_DIB) != 0);
  QVERIFY(clipboard.GetAsHandle(CF_DIB) != 0);
  // An image offers no palette.
  QCOMPARE(clipboard.GetAsHandle(CF_PALETTE), THandle(0));
  clipboard.Close();
  QCOMPARE(LiveMemory().globalBlocks, before + 2);  // still open
  clipboard.Close();
  QCOMPARE(LiveMemory().globalBlocks, before);
}

void ClipboardTest::formatsOnOfferFollowTheMimeTypes() {
  SystemClipboard clipboard(QGuiApplication::clipboard());
  QGuiApplication::clipboard()->setText(QStringLiteral("text"));
  for (auto format : {CF_BITMAP, CF_DIB, CF_METAFILEPICT, CF_ENHMETAFILE, CF_PALETTE})
    QVERIFY(!clipboard.HasFormat(format));
  QCOMPARE(clipboard.GetAsHandle(CF_DIB), THandle(0));

  // QClipboard::setMimeData takes ownership of the QMimeData, so it is not deleted here.
  auto* metafile = new QMimeData;
  metafile->setData(QStringLiteral("image/x-wmf"), QByteArray("x"));
  QGuiApplication::clipboard()->setMimeData(metafile);
  QVERIFY(clipboard.HasFormat(CF_METAFILEPICT));
  QVERIFY(!clipboard.HasFormat(CF_DIB));

  auto* bmp = new QMimeData;
  bmp->setData(QString::fromLatin1(kBmpMimeType), QByteArray("BM nonsense"));
  QGuiApplication::clipboard()->setMimeData(bmp);
  QVERIFY(clipboard.HasFormat(CF_DIB));
  QVERIFY(clipboard.HasFormat(CF_BITMAP));
  // Offered because of its MIME type, but the conversion from a BMP file fails, giving 0.
  QCOMPARE(clipboard.GetAsHandle(CF_DIB), THandle(0));  // offered, but not a BMP file

  clipboard.Clear();
  QVERIFY(!clipboard.HasFormat(CF_DIB));
}

void ClipboardTest::paletteAndOtherHandlesAreReleasedWhenSet() {
  SystemClipboard clipboard(QGuiApplication::clipboard());
  const long palettes = LivePalettes();
  const long blocks = LiveMemory().globalBlocks;
  TPaletteEntry entry{1, 2, 3, 0};
  clipboard.Open();
  // The palette and the memory block are handed to the clipboard. By the time Close returns, both
  // counts are back where they started.
  clipboard.SetAsHandle(CF_PALETTE, CreatePalette(&entry, 1));
  clipboard.SetAsHandle(CF_ENHMETAFILE, GlobalAlloc(16));
  clipboard.Close();
  QCOMPARE(LivePalettes(), palettes);
  QCOMPARE(LiveMemory().globalBlocks, blocks);
}

QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
