// Run-length codecs: decoding tables, golden encoder streams, round trips, truncated streams, and
// failures that must leave the result untouched with every buffer released.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxStorage.h"
#include "tests/BmpBuilder.h"
#include "tests/records/DIBRecord.h"
#include "tests/reference/ReferenceRLE.h"

namespace korvel {
namespace {

using test::Bytes;
using Routine = void (*)(const TDIBInfos&, TDIBInfos&, bool);

// A source record over bytes the test owns (exactly their size, so a read past them shows under
// AddressSanitizer).
struct Source : test::DIBRecord {
  Source(int width, int height, int bitCount, std::uint32_t compression, Bytes bytes)
      : DIBRecord({.width = width,
                   .height = height,
                   .bitCount = bitCount,
                   .compression = compression,
                   .clrUsed = bitCount == 8 ? 256u : 16u},
                  std::move(bytes)) {
    for (int i = 0; i < 256; ++i) infos.ColorTable[i] = {std::uint8_t(i), std::uint8_t(255 - i), 7, 0};
  }
};

// A result record that gives its pixel memory back.
struct Result : test::DIBRecord {
  std::int64_t Stride() const { return RowStride(infos.Header.biWidth, infos.Header.biBitCount); }
  // Stored row r (0 = first in memory), the bytes that carry pixels.
  Bytes StoredRow(int r) const {
    const std::int64_t width = infos.Header.biWidth;
    const std::int64_t n = infos.Header.biBitCount == 8 ? width : (width + 1) / 2;
    const std::uint8_t* p = infos.Bits + r * Stride();
    return Bytes(p, p + n);
  }
  Bytes Stream() const { return Bytes(infos.Bits, infos.Bits + infos.BitsSize); }
};

std::int64_t Live() {
  const MemoryCounters c = LiveMemory();
  return c.heapBlocks + c.fileMappings + c.mappedViews;
}

// Runs routine and checks that a failure leaves result as it was and releases every buffer.
// Returns the message, or "" when it succeeded.
template <class E>
std::string ExpectFailure(Routine routine, const TDIBInfos& source, bool useFMO = false) {
  TDIBInfos result{};
  std::uint8_t sentinel = 0x5A;
  result.Bits = &sentinel;
  result.BitsSize = 77;
  result.Header.biWidth = 1234;
  const std::int64_t live = Live();
  std::string message;
  try {
    routine(source, result, useFMO);
    ADD_FAILURE() << "no exception";
    ReleaseMemory(result.FMOHandle, result.Bits, useFMO);
  } catch (const E& e) {
    message = e.what();
  }
  EXPECT_EQ(result.Bits, &sentinel);
  EXPECT_EQ(result.BitsSize, 77);
  EXPECT_EQ(result.Header.biWidth, 1234);
  EXPECT_EQ(Live(), live);
  return message;
}

// --- Decoding ---

struct DecodeCase {
  const char* name;
  int width;
  int height;
  Bytes stream;
  std::vector<Bytes> rows;  // expected stored rows (pixel bytes only); empty when it must fail
  const char* error;        // expected EVxDIBInvalidDIB message, or nullptr
};

void RunDecodeCases(Routine routine, int bitCount, std::uint32_t compression,
                    const std::vector<DecodeCase>& cases) {
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Source src(c.width, c.height, bitCount, compression, c.stream);
    if (c.error) {
      EXPECT_EQ(ExpectFailure<EVxDIBInvalidDIB>(routine, src.infos), c.error);
      continue;
    }
    Result out;
    routine(src.infos, out.infos, false);
    ASSERT_EQ(static_cast<int>(c.rows.size()), c.height);
    for (int r = 0; r < c.height; ++r) EXPECT_EQ(out.StoredRow(r), c.rows[r]) << "row " << r;
  }
}

TEST(RLE8Decode, StreamCodes) {
  const char* bad1 = "Convert8BitRLETo8BitRGB: Bad RLE Data 1";
  const char* bad2 = "Convert8BitRLETo8BitRGB: Bad RLE Data 2";
  const char* bad3 = "Convert8BitRLETo8BitRGB: Bad RLE Data 3";
  const char* bad4 = "Convert8BitRLETo8BitRGB: Bad RLE Data 4";
  const std::vector<DecodeCase> cases = {
      {"runs and line ends", 4, 2, {2, 7, 2, 8, 0, 0, 4, 9, 0, 1}, {{7, 7, 8, 8}, {9, 9, 9, 9}}, nullptr},
      {"end of bitmap leaves the rest 0", 4, 2, {1, 5, 0, 1, 4, 9}, {{5, 0, 0, 0}, {0, 0, 0, 0}}, nullptr},
      {"delta skips pixels", 4, 3, {1, 5, 0, 2, 2, 1, 1, 6, 0, 1},
       {{5, 0, 0, 0}, {0, 0, 0, 6}, {0, 0, 0, 0}}, nullptr},
      {"delta to the right edge", 4, 1, {0, 2, 4, 0, 0, 1}, {{0, 0, 0, 0}}, nullptr},
      {"absolute runs skip their pad byte", 5, 2, {0, 3, 1, 2, 3, 0, 2, 4, 0, 0, 0, 4, 5, 6, 7, 8, 0, 1},
       {{1, 2, 3, 4, 4}, {5, 6, 7, 8, 0}}, nullptr},
      {"run ends at the right edge", 3, 1, {3, 1, 0, 1}, {{1, 1, 1}}, nullptr},
      {"run one past the right edge", 3, 1, {2, 1, 2, 1}, {}, bad4},
      {"line end onto the row above is accepted", 2, 1, {2, 1, 0, 0, 0, 1}, {{1, 1}}, nullptr},
      {"run above the picture", 2, 1, {2, 1, 0, 0, 1, 1}, {}, bad4},
      {"line end past the row above", 2, 1, {0, 0, 0, 0}, {}, bad1},
      {"delta past the right edge", 4, 2, {1, 1, 0, 2, 4, 0}, {}, bad2},
      {"delta past the row above", 4, 2, {0, 2, 0, 3}, {}, bad2},
      {"delta to the row above, then end", 4, 2, {0, 2, 0, 2, 0, 1}, {{0, 0, 0, 0}, {0, 0, 0, 0}}, nullptr},
      {"absolute run past the right edge", 4, 1, {1, 1, 0, 4, 1, 2, 3, 4}, {}, bad3},
      {"absolute run above the picture", 4, 1, {0, 0, 0, 3, 1, 2, 3, 0}, {}, bad3},
      // Data that ends without an end-of-bitmap code ends the bitmap there.
      {"no end of bitmap", 3, 2, {3, 4, 0, 0, 1, 5}, {{4, 4, 4}, {5, 0, 0}}, nullptr},
      {"odd trailing byte", 3, 1, {1, 4, 2}, {{4, 0, 0}}, nullptr},
      {"delta cut short", 3, 1, {1, 4, 0, 2, 1}, {{4, 0, 0}}, nullptr},
      {"literal cut short keeps what is there", 5, 1, {0, 5, 1, 2}, {{1, 2, 0, 0, 0}}, nullptr},
      {"literal without its pad byte", 3, 1, {0, 3, 1, 2, 3}, {{1, 2, 3}}, nullptr},
      {"empty stream", 2, 1, {}, {{0, 0}}, nullptr},
  };
  RunDecodeCases(Convert8BitRLETo8BitRGB, 8, BI_RLE8, cases);
}

TEST(RLE4Decode, StreamCodes) {
  const char* bad5 = "Convert4BitRLETo4BitRGB: Bad RLE Data 5";
  const char* bad6 = "Convert4BitRLETo4BitRGB: Bad RLE Data 6";
  const char* bad7 = "Convert4BitRLETo4BitRGB: Bad RLE Data 7";
  const char* bad8 = "Convert4BitRLETo4BitRGB: Bad RLE Data 8";
  // Rows are shown as stored bytes: two pixels a byte, left pixel in the high nibble. Width 5
  // rows have three bytes, the last low nibble being the pad pixel.
  const std::vector<DecodeCase> cases = {
      {"run alternates the nibbles", 5, 1, {5, 0x12, 0, 1}, {{0x12, 0x12, 0x10}}, nullptr},
      {"run may fill the pad nibble", 5, 1, {6, 0x12, 0, 1}, {{0x12, 0x12, 0x12}}, nullptr},
      {"run past the pad nibble", 5, 1, {7, 0x12, 0, 1}, {}, bad8},
      {"run at an odd position", 5, 1, {0, 2, 1, 0, 3, 0xAB}, {{0x0A, 0xBA, 0x00}}, nullptr},
      {"absolute 3 and 4 take two bytes, 5 takes four", 12, 1,
       {0, 3, 0x12, 0x30, 0, 4, 0x45, 0x67, 0, 5, 0x89, 0xAB, 0xC0, 0x00, 0, 1},
       {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}, nullptr},
      {"absolute at an odd position", 6, 1, {1, 0xF0, 0, 3, 0x12, 0x30},
       {{0xF1, 0x23, 0x00}}, nullptr},
      {"absolute past the pad nibble", 5, 1, {0, 7, 1, 2, 3, 4}, {}, bad7},
      {"absolute above the picture", 5, 1, {0, 0, 0, 3, 1, 2}, {}, bad7},
      {"line end past the row above", 5, 1, {0, 0, 0, 0}, {}, bad5},
      {"delta to the rounded-up edge", 5, 1, {0, 2, 6, 0, 0, 1}, {{0, 0, 0}}, nullptr},
      {"delta past the rounded-up edge", 5, 1, {0, 2, 7, 0}, {}, bad6},
      {"delta past the row above", 5, 2, {0, 2, 0, 3}, {}, bad6},
      {"rows and end of bitmap", 3, 3, {3, 0x45, 0, 0, 0, 0, 2, 0x77, 0, 1},
       {{0x45, 0x40}, {0x00, 0x00}, {0x77, 0x00}}, nullptr},
      {"literal cut short keeps what is there", 8, 1, {0, 7, 0x12, 0x34}, {{0x12, 0x34, 0, 0}}, nullptr},
      {"odd literal cut short at an odd position", 8, 1, {1, 0x90, 0, 5, 0x12},
       {{0x91, 0x20, 0, 0}}, nullptr},
  };
  RunDecodeCases(Convert4BitRLETo4BitRGB, 4, BI_RLE4, cases);
}

TEST(RLEDecode, ResultHeader) {
  Source src(3, -2, 8, BI_RLE8, {3, 1, 0, 0, 3, 2, 0, 1});
  src.infos.Header.biSizeImage = 999;
  Result out;
  Convert8BitRLETo8BitRGB(src.infos, out.infos, false);
  const BITMAPINFOHEADER& h = out.infos.Header;
  EXPECT_EQ(h.biCompression, BI_RGB);
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biHeight, -2);  // orientation kept: stream row 0 is the first stored row
  EXPECT_EQ(h.biClrUsed, 256u);
  EXPECT_EQ(out.infos.BitsSize, 8);
  EXPECT_EQ(std::memcmp(out.infos.ColorTable, src.infos.ColorTable, sizeof src.infos.ColorTable), 0);
  EXPECT_EQ(out.StoredRow(0), (Bytes{1, 1, 1}));
  EXPECT_EQ(out.infos.FMOHandle, 0u);

  Source src4(5, 2, 4, BI_RLE4, {0, 1});
  Result out4;
  out4.useFMO = true;
  Convert4BitRLETo4BitRGB(src4.infos, out4.infos, true);
  EXPECT_NE(out4.infos.FMOHandle, 0u);
  EXPECT_EQ(out4.infos.BitsSize, 8);
  EXPECT_EQ(out4.infos.Header.biCompression, BI_RGB);
}

// --- Wrong source formats ---

TEST(RLE, RejectsOtherFormats) {
  struct Case {
    Routine routine;
    int bitCount;
    std::uint32_t compression;
    const char* message;
  };
  const Case cases[] = {
      {Convert8BitRLETo8BitRGB, 8, BI_RGB, "Convert8BitRLETo8BitRGB: Invalid Bitcount & Compression Combination"},
      {Convert8BitRLETo8BitRGB, 4, BI_RLE8, "Convert8BitRLETo8BitRGB: Invalid Bitcount & Compression Combination"},
      {Convert4BitRLETo4BitRGB, 4, BI_RLE8, "Convert4BitRLETo4BitRGB: Invalid Bitcount & Compression Combination"},
      {Convert4BitRLETo4BitRGB, 8, BI_RLE4, "Convert4BitRLETo4BitRGB: Invalid Bitcount & Compression Combination"},
      {Convert8BitRGBTo8BitRLE, 8, BI_RLE8, "Convert8BitRGBTo8BitRLE: Invalid Bitcount & Compression Combination"},
      {Convert8BitRGBTo8BitRLE, 24, BI_RGB, "Convert8BitRGBTo8BitRLE: Invalid Bitcount & Compression Combination"},
      {Convert4BitRGBTo4BitRLE, 4, BI_RLE4, "Convert4BitRGBTo4BitRLE: Invalid Bitcount & Compression Combination"},
      {Convert4BitRGBTo4BitRLE, 1, BI_RGB, "Convert4BitRGBTo4BitRLE: Invalid Bitcount & Compression Combination"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Source src(8, 8, c.bitCount, c.compression, Bytes(256, 0));
    AllocationSeam::Reset();
    EXPECT_EQ(ExpectFailure<EVxDIBBadDIBType>(c.routine, src.infos), c.message);
    EXPECT_EQ(AllocationSeam::Count(), 0);  // nothing allocated
  }
}

// --- Encoding ---

// A plain source whose stored rows are given (each padded to the stride with zeros).
Source Plain(int width, int height, int bitCount, const std::vector<Bytes>& storedRows) {
  const auto stride = static_cast<std::size_t>(RowStride(width, bitCount));
  Bytes data;
  for (const Bytes& row : storedRows) {
    Bytes padded = row;
    padded.resize(stride, 0);
    data.insert(data.end(), padded.begin(), padded.end());
  }
  return Source(width, height, bitCount, BI_RGB, data);
}

Bytes Encode(Routine routine, const Source& src) {
  Result out;
  routine(src.infos, out.infos, false);
  EXPECT_EQ(out.infos.Header.biSizeImage, static_cast<std::uint32_t>(out.infos.BitsSize));
  return out.Stream();
}

Bytes Repeat(int n, std::uint8_t v) { return Bytes(static_cast<std::size_t>(n), v); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(RLE8Encode, GoldenStreams) {
  const std::uint8_t A = 10, B = 11, C = 12, D = 13;
  // The literal B C is cut short by the repeated D and, being two bytes, goes out as pairs.
  EXPECT_EQ(Encode(Convert8BitRGBTo8BitRLE,
                   Plain(7, 3, 8, {{A, A, A, B, C, D, D}, Repeat(7, 1), Repeat(7, 2)})),
            (Bytes{3, A, 1, B, 1, C, 2, D, 0, 0, 7, 1, 0, 0, 7, 2, 0, 0, 0, 1}));

  // Runs and literals are cut at 255.
  EXPECT_EQ(Encode(Convert8BitRGBTo8BitRLE, Plain(300, 1, 8, {Repeat(300, 9)})),
            (Bytes{255, 9, 45, 9, 0, 0, 0, 1}));
  Bytes ramp;
  for (int i = 0; i < 255; ++i) ramp.push_back(static_cast<std::uint8_t>(i));
  EXPECT_EQ(Encode(Convert8BitRGBTo8BitRLE, Plain(300, 1, 8, {Concat({ramp, Repeat(45, 255)})})),
            Concat({{0, 255}, ramp, {0, 45, 255, 0, 0, 0, 1}}));

  // A literal of 256 bytes is a full one plus a held byte; 3 and odd-length literals get a pad.
  Bytes ramp256 = ramp;
  ramp256.push_back(0);
  EXPECT_EQ(Encode(Convert8BitRGBTo8BitRLE, Plain(300, 1, 8, {Concat({ramp256, Repeat(44, 7)})})),
            Concat({{0, 255}, ramp, {0, 1, 0, 44, 7, 0, 0, 0, 1}}));
  EXPECT_EQ(Encode(Convert8BitRGBTo8BitRLE, Plain(12, 1, 8, {{1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}})),
            (Bytes{1, 1, 1, 2, 10, 3, 0, 0, 0, 1}));
  EXPECT_EQ(Encode(Convert8BitRGBTo8BitRLE, Plain(16, 1, 8, {Concat({{1, 2, 3}, Repeat(13, 0)})})),
            (Bytes{0, 3, 1, 2, 3, 0, 13, 0, 0, 0, 0, 1}));
  // A run broken by a different byte, and a single byte left between two runs.
  EXPECT_EQ(Encode(Convert8BitRGBTo8BitRLE, Plain(12, 1, 8, {{5, 5, 5, 5, 5, 6, 7, 7, 7, 7, 7, 7}})),
            (Bytes{5, 5, 1, 6, 6, 7, 0, 0, 0, 1}));
}

TEST(RLE8Encode, TopDownSourceComesBackBottomUp) {
  Source src = Plain(8, -2, 8, {Repeat(8, 1), Repeat(8, 2)});  // top row first
  Result out;
  Convert8BitRGBTo8BitRLE(src.infos, out.infos, false);
  EXPECT_EQ(out.Stream(), (Bytes{8, 2, 0, 0, 8, 1, 0, 0, 0, 1}));
  EXPECT_EQ(out.infos.Header.biHeight, 2);
  EXPECT_EQ(out.infos.Header.biCompression, BI_RLE8);
  EXPECT_EQ(out.infos.Header.biSizeImage, 10u);
  EXPECT_EQ(out.infos.BitsSize, 10);
  EXPECT_EQ(std::memcmp(out.infos.ColorTable, src.infos.ColorTable, sizeof src.infos.ColorTable), 0);
}

TEST(RLE4Encode, GoldenStreams) {
  // Counts are pixels: a single-byte literal goes out as a pair of 2, the run of five bytes as
  // 10 pixels, and the closing literal covers only the 3 pixels left in the row of width 15.
  // The stream fills the 16 bytes of the plain picture exactly.
  EXPECT_EQ(Encode(Convert4BitRGBTo4BitRLE,
                   Plain(15, 2, 4, {{0x12, 0x34, 0x34, 0x34, 0x34, 0x34, 0x56, 0x70}, Repeat(8, 0x11)})),
            (Bytes{2, 0x12, 10, 0x34, 0, 3, 0x56, 0x70, 0, 0, 15, 0x11, 0, 0, 0, 1}));
  // The last byte of a row of odd width is written with count 1 when one pixel remains.
  EXPECT_EQ(Encode(Convert4BitRGBTo4BitRLE, Plain(13, 1, 4, {{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x10}})),
            (Bytes{12, 0x11, 1, 0x10, 0, 0, 0, 1}));
  // Two-byte literals go out in absolute mode.
  EXPECT_EQ(Encode(Convert4BitRGBTo4BitRLE,
                   Plain(16, 3, 4, {{0x12, 0x34, 0x56, 0x56, 0x78, 0x9A, 0xBC, 0xDE}, Repeat(8, 1), Repeat(8, 2)})),
            (Bytes{0, 4, 0x12, 0x34, 4, 0x56, 0, 8, 0x78, 0x9A, 0xBC, 0xDE, 0, 0,
                   16, 1, 0, 0, 16, 2, 0, 0, 0, 1}));
  // Runs are cut at 127 bytes (254 pixels).
  EXPECT_EQ(Encode(Convert4BitRGBTo4BitRLE, Plain(600, 1, 4, {Repeat(300, 0x77)})),
            (Bytes{254, 0x77, 254, 0x77, 92, 0x77, 0, 0, 0, 1}));
  Bytes ramp;
  for (int i = 0; i < 130; ++i) ramp.push_back(static_cast<std::uint8_t>(i));
  const Bytes first(ramp.begin(), ramp.begin() + 127);
  EXPECT_EQ(Encode(Convert4BitRGBTo4BitRLE, Plain(400, 1, 4, {Concat({ramp, Repeat(70, 0xEE)})})),
            Concat({{0, 254}, first, {0, 0, 6, 127, 128, 129, 0, 140, 0xEE, 0, 0, 0, 1}}));
}

TEST(RLEEncode, StreamLongerThanThePixelsFails) {
  const char* fail8 = "Convert8BitRGBTo8BitRLE: Compression Failed";
  const char* fail4 = "Convert4BitRGBTo4BitRLE: Compression Failed";
  // 1 x 1: (1, v), end of line, end of bitmap need 6 bytes; the picture has 4.
  EXPECT_EQ(ExpectFailure<EVxDIBCompressionFailed>(Convert8BitRGBTo8BitRLE, Plain(1, 1, 8, {{3}}).infos), fail8);
  // Two different values a row take 6 bytes against a stride of 4, at any height.
  for (int height : {1, 2, 7}) {
    Source src = Plain(2, height, 8, std::vector<Bytes>(static_cast<std::size_t>(height), Bytes{1, 2}));
    EXPECT_EQ(ExpectFailure<EVxDIBCompressionFailed>(Convert8BitRGBTo8BitRLE, src.infos), fail8);
  }
  // A row of width 5 at 4 bits always needs its 4-byte stride, so the end of bitmap never fits.
  EXPECT_EQ(ExpectFailure<EVxDIBCompressionFailed>(Convert4BitRGBTo4BitRLE,
                                                   Plain(5, 3, 4, {{0x11, 0x11, 0x10}, {1}, {2}}).infos),
            fail4);
  // Noise does not compress.
  Bytes noise;
  for (int i = 0; i < 64; ++i) noise.push_back(static_cast<std::uint8_t>(i * 37 + 5));
  EXPECT_EQ(ExpectFailure<EVxDIBCompressionFailed>(Convert4BitRGBTo4BitRLE, Plain(128, 1, 4, {noise}).infos), fail4);
  // The 16-byte golden picture of width 15 with a second row that needs two bytes more.
  EXPECT_EQ(ExpectFailure<EVxDIBCompressionFailed>(
                Convert4BitRGBTo4BitRLE,
                Plain(15, 2, 4, {{0x12, 0x34, 0x34, 0x34, 0x34, 0x34, 0x56, 0x70}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x10}}).infos),
            fail4);
}

// The encoders are checked against the model that applies their rules one byte at a time, on
// pictures that hit every cap.
using reference::ModelEncoder;

TEST(RLEEncode, MatchesTheByteByByteRules) {
  std::uint32_t s = 12345;
  auto next = [&s](std::uint32_t n) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % n;
  };
  int encoded = 0, failed = 0;
  for (int round = 0; round < 400; ++round) {
    const int bitCount = round % 2 ? 4 : 8;
    const int width = 1 + static_cast<int>(next(round % 5 ? 700 : 20));
    const int height = 1 + static_cast<int>(next(4));
    const std::int64_t stride = RowStride(width, bitCount);
    const std::int64_t rowBytes = bitCount == 8 ? width : (width + 1) / 2;
    // Rows of runs and of stretches without equal neighbours, long enough to reach every cap.
    Bytes data;
    std::vector<Bytes> rows;
    for (int r = 0; r < height; ++r) {
      Bytes row;
      while (static_cast<std::int64_t>(row.size()) < stride) {
        const std::uint32_t length = 1 + next(next(3) == 0 ? 300 : 12);
        const auto v = static_cast<std::uint8_t>(next(4));
        const bool run = next(3) != 0;
        for (std::uint32_t i = 0; i < length; ++i)
          row.push_back(run ? v : static_cast<std::uint8_t>(row.empty() ? i : row.back() + 1 + next(3)));
      }
      row.resize(static_cast<std::size_t>(stride));
      data.insert(data.end(), row.begin(), row.end());
      rows.push_back(Bytes(row.begin(), row.begin() + rowBytes));
    }
    const bool topDown = next(2) == 0;
    Source src(width, topDown ? -height : height, bitCount, BI_RGB, data);

    ModelEncoder model(bitCount, stride * height);
    for (int k = 0; k < height; ++k) model.Row(rows[topDown ? height - 1 - k : k], width);
    model.End();

    SCOPED_TRACE("round " + std::to_string(round));
    const Routine encode = bitCount == 8 ? Convert8BitRGBTo8BitRLE : Convert4BitRGBTo4BitRLE;
    if (model.Failed()) {
      ExpectFailure<EVxDIBCompressionFailed>(encode, src.infos);
      ++failed;
    } else {
      ASSERT_EQ(Encode(encode, src), model.Stream());
      ++encoded;
    }
    // The whole result record too: header, colour table and stream, or the message.
    const reference::Outcome library = reference::Capture(
        [&](TDIBInfos& r, const TProgressStep&) { encode(src.infos, r, false); }, false);
    ASSERT_EQ(reference::Difference(reference::EncodeRLE(src.infos), library), "");
  }
  // Both outcomes were exercised.
  EXPECT_GT(encoded, 50);
  EXPECT_GT(failed, 20);
}

// Streams of random codes (runs, line ends, moves, literals, now and then an end of bitmap or a
// stray byte, cut off anywhere) decode as the plain decoder decodes them: the same result
// record, or the same error.
TEST(RLEDecode, MatchesThePlainDecoder) {
  std::uint32_t s = 777;
  auto next = [&s](std::uint32_t n) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % n;
  };
  std::vector<std::string> outcomes;
  for (int round = 0; round < 3000; ++round) {
    const int bitCount = round % 2 ? 4 : 8;
    const int width = 1 + static_cast<int>(next(40));
    const int height = 1 + static_cast<int>(next(6));
    Bytes stream;
    const std::uint32_t codes = next(30);
    for (std::uint32_t c = 0; c < codes; ++c) {
      const std::uint32_t kind = next(20);
      if (kind < 8) {  // a run, mostly one that fits
        stream.push_back(static_cast<std::uint8_t>(1 + next(kind < 6 ? 12 : 255)));
        stream.push_back(static_cast<std::uint8_t>(next(256)));
      } else if (kind < 12) {
        stream.insert(stream.end(), {0, 0});
      } else if (kind < 14) {
        stream.insert(stream.end(), {0, 2, static_cast<std::uint8_t>(next(kind == 12 ? 4 : 50)),
                                     static_cast<std::uint8_t>(next(2))});
      } else if (kind < 18) {
        const std::uint32_t n = 3 + next(kind < 17 ? 12 : 253);
        stream.insert(stream.end(), {0, static_cast<std::uint8_t>(n)});
        const std::uint32_t bytes = bitCount == 8 ? (n + 1) / 2 * 2 : (n + 3) / 4 * 2;
        for (std::uint32_t i = 0; i < bytes; ++i) stream.push_back(static_cast<std::uint8_t>(next(256)));
      } else if (kind == 18) {
        stream.insert(stream.end(), {0, 1});
      } else {
        stream.push_back(static_cast<std::uint8_t>(next(256)));
      }
    }
    if (next(4) == 0 && !stream.empty()) stream.resize(next(static_cast<std::uint32_t>(stream.size())));
    Source src(width, next(3) == 0 ? -height : height, bitCount, bitCount == 8 ? BI_RLE8 : BI_RLE4,
               stream);
    const Routine decode = bitCount == 8 ? Convert8BitRLETo8BitRGB : Convert4BitRLETo4BitRGB;
    const reference::Outcome expected = reference::DecodeRLE(src.infos);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_EQ(reference::Difference(
                  expected, reference::Capture([&](TDIBInfos& r, const TProgressStep&) {
                    decode(src.infos, r, false);
                  }, false)),
              "");
    outcomes.push_back(expected.error);
  }
  // Every kind of bad data, and success, came up at both depths.
  for (int n = 1; n <= 8; ++n) {
    const std::string message = (n <= 4 ? "Convert8BitRLETo8BitRGB" : "Convert4BitRLETo4BitRGB") +
                                std::string(": Bad RLE Data ") + std::to_string(n);
    EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), message), outcomes.end()) << message;
  }
  EXPECT_NE(std::find(outcomes.begin(), outcomes.end(), ""), outcomes.end());
}

// --- Round trips ---

// Deterministic pictures of runs of random length over a few values, with some short stretches
// of noise, so that the streams use runs, literals and pairs and still fit.
Bytes RunsPicture(std::int64_t size, std::uint32_t seed, int maxRun) {
  Bytes out;
  std::uint32_t s = seed;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  while (static_cast<std::int64_t>(out.size()) < size) {
    const std::uint32_t r = next();
    const int length = 1 + static_cast<int>(r % static_cast<std::uint32_t>(maxRun));
    if (r % 7 == 0) {
      for (int i = 0; i < 5 && static_cast<std::int64_t>(out.size()) < size; ++i)
        out.push_back(static_cast<std::uint8_t>(next()));
    } else {
      const auto v = static_cast<std::uint8_t>(next() % 5);
      for (int i = 0; i < length && static_cast<std::int64_t>(out.size()) < size; ++i) out.push_back(v);
    }
  }
  return out;
}

TEST(RLE, RoundTripsGiveTheSourcePixels) {
  struct Case {
    Routine encode;
    Routine decode;
    int bitCount;
  };
  const Case depths[] = {{Convert8BitRGBTo8BitRLE, Convert8BitRLETo8BitRGB, 8},
                         {Convert4BitRGBTo4BitRLE, Convert4BitRLETo4BitRGB, 4}};
  for (const Case& d : depths) {
    for (int width : {9, 33, 255, 256, 257, 301, 511, 1000}) {
      for (int height : {5, -5, 40}) {
        SCOPED_TRACE(std::to_string(d.bitCount) + " bit, " + std::to_string(width) + " x " +
                     std::to_string(height));
        const std::int64_t stride = RowStride(width, d.bitCount);
        const int rows = height < 0 ? -height : height;
        Source src(width, height, d.bitCount, BI_RGB,
                   RunsPicture(stride * rows, static_cast<std::uint32_t>(width * 31 + height), 60));
        Result rle;
        d.encode(src.infos, rle.infos, false);
        Result plain;
        d.decode(rle.infos, plain.infos, false);
        EXPECT_EQ(plain.infos.Header.biHeight, rows);
        // Compare as shown, top row first, pixels only (the pad nibble of an odd 4-bit row is
        // not a pixel).
        const std::int64_t bytes = d.bitCount == 8 ? width : (width + 1) / 2;
        for (int y = 0; y < rows; ++y) {
          Bytes a(RowPointer(src.infos, y), RowPointer(src.infos, y) + bytes);
          const Bytes b(RowPointer(plain.infos, y), RowPointer(plain.infos, y) + bytes);
          if (d.bitCount == 4 && width % 2) a.back() &= 0xF0;
          ASSERT_EQ(a, b) << "row " << y;
        }
      }
    }
  }
}

// Every prefix of a valid stream decodes without error; pixels come out as in the full picture
// or 0 where the stream was cut off.
TEST(RLE, TruncatedStreamsEndTheBitmap) {
  struct Case {
    Routine encode;
    Routine decode;
    int bitCount;
  };
  for (const Case& d : {Case{Convert8BitRGBTo8BitRLE, Convert8BitRLETo8BitRGB, 8},
                        Case{Convert4BitRGBTo4BitRLE, Convert4BitRLETo4BitRGB, 4}}) {
    const int width = 37, height = 6;
    Source src(width, height, d.bitCount, BI_RGB,
               RunsPicture(RowStride(width, d.bitCount) * height, 99, 12));
    Result rle;
    d.encode(src.infos, rle.infos, false);
    Result full;
    d.decode(rle.infos, full.infos, false);
    const Bytes stream = rle.Stream();
    for (std::size_t n = 0; n < stream.size(); ++n) {
      SCOPED_TRACE(n);
      Source cut(width, height, d.bitCount, d.bitCount == 8 ? BI_RLE8 : BI_RLE4,
                 Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n)));
      Result part;
      d.decode(cut.infos, part.infos, false);
      ASSERT_EQ(part.infos.BitsSize, full.infos.BitsSize);
      for (std::int32_t i = 0; i < full.infos.BitsSize; ++i) {
        const std::uint8_t p = part.infos.Bits[i], f = full.infos.Bits[i];
        if (d.bitCount == 8) {
          ASSERT_TRUE(p == f || p == 0) << "byte " << i;
        } else {
          ASSERT_TRUE((p >> 4) == (f >> 4) || (p >> 4) == 0) << "byte " << i;
          ASSERT_TRUE((p & 15) == (f & 15) || (p & 15) == 0) << "byte " << i;
        }
      }
    }
  }
}

// --- Failed allocations ---

TEST(RLE, FailedAllocationsLeaveNothingBehind) {
  Source rle8(6, 3, 8, BI_RLE8, {6, 1, 0, 0, 6, 2, 0, 1});
  Source rle4(6, 3, 4, BI_RLE4, {6, 0x12, 0, 1});
  Source plain8 = Plain(16, 2, 8, {Repeat(16, 1), Repeat(16, 2)});
  Source plain4 = Plain(16, 2, 4, {Repeat(8, 1), Repeat(8, 2)});
  struct Case {
    Routine routine;
    const TDIBInfos* source;
  };
  const Case cases[] = {{Convert8BitRLETo8BitRGB, &rle8.infos},
                        {Convert4BitRLETo4BitRGB, &rle4.infos},
                        {Convert8BitRGBTo8BitRLE, &plain8.infos},
                        {Convert4BitRGBTo4BitRLE, &plain4.infos}};
  for (const Case& c : cases) {
    for (bool useFMO : {false, true}) {
      // Fail the first allocation, then the second, ... until the routine gets through.
      for (long n = 1;; ++n) {
        SCOPED_TRACE(std::to_string(n) + (useFMO ? " mapping" : " heap"));
        const std::int64_t live = Live();
        TDIBInfos result{};
        AllocationSeam::FailAt(n);
        try {
          c.routine(*c.source, result, useFMO);
        } catch (const EOutOfMemory&) {
          EXPECT_FALSE(useFMO && n > 1) << "the result buffer is a mapping";
        } catch (const EOutOfResources&) {
          EXPECT_TRUE(useFMO);
        }
        AllocationSeam::Reset();
        if (result.Bits) {
          ReleaseMemory(result.FMOHandle, result.Bits, useFMO);
          EXPECT_EQ(Live(), live);
          break;
        }
        EXPECT_EQ(result.BitsSize, 0);
        EXPECT_EQ(Live(), live);
        ASSERT_LT(n, 5);
      }
    }
  }
}

// --- Through the DIB object ---

TEST(RLE, LoadedRLE8FileConvertsBothWays) {
  test::BmpSpec spec;
  spec.width = 10;
  spec.height = 3;
  spec.bitCount = 8;
  spec.compression = BI_RLE8;
  spec.colors = test::GreyishQuads(256);
  spec.pixels = {10, 4, 0, 0, 0, 2, 3, 1, 2, 9, 0, 1};  // bottom row, then a delta to the top row
  TVxDIB dib;
  test::LoadBytes(dib, test::BuildBmp(spec));
  ASSERT_EQ(dib.GetPixelFormat(), vxPf8BitRLE);
  dib.SetPixelFormat(vxPf8Bit);
  EXPECT_EQ(dib.GetPixels(0, 2), 4);   // bottom row
  EXPECT_EQ(dib.GetPixels(9, 2), 4);
  EXPECT_EQ(dib.GetPixels(2, 0), 0);   // skipped by the delta
  EXPECT_EQ(dib.GetPixels(3, 0), 9);   // top row, after the delta
  EXPECT_EQ(dib.GetPixels(4, 0), 9);
  dib.SetPixelFormat(vxPf8BitRLE);
  dib.SetPixelFormat(vxPf8Bit);
  EXPECT_EQ(dib.GetPixels(3, 0), 9);
  EXPECT_EQ(dib.GetPixels(5, 1), 0);
}

}  // namespace
}  // namespace korvel
