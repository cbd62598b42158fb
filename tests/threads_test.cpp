// Conversions split across threads give the same bytes as on one thread, and the colour
// reductions the same with the processor's bit gather as without it: every threaded routine
// on photo-like, drawn and noisy pictures of many shapes (odd widths, single rows, top-down),
// run-length streams with damage in them, encoder streams right at the size limit, and the
// benchmark pictures when bench/make-images has made them.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "VxDIB/VxDIB.h"
#include "VxDIB/VxProcessor.h"
#include "VxDIB/VxThreads.h"
#include "tests/ThreadCompare.h"
#include "tests/records/DIBRecord.h"

namespace korvel {
namespace {

using test::DIBRecord;
using test::Outcome;
using test::ThreadedJob;

// A 24-bit colour (red in the low byte, as DIBRecord takes it) at (x, k) of one kind of picture.
enum class Kind { Photo, Drawing, Noise };

std::uint32_t ColourAt(Kind kind, std::int32_t x, std::int64_t k, std::mt19937& random) {
  switch (kind) {
    case Kind::Photo: {  // smooth ramps with a little grain, as a photograph has
      const auto grain = static_cast<std::uint32_t>(random() % 9);
      const std::uint32_t r = (static_cast<std::uint32_t>(x) * 3 + grain) & 0xFF;
      const std::uint32_t g = (static_cast<std::uint32_t>(k) * 5 + grain) & 0xFF;
      const std::uint32_t b = (static_cast<std::uint32_t>(x + k) * 2 + grain) & 0xFF;
      return r | g << 8 | b << 16;
    }
    case Kind::Drawing: {  // a few flat colours in blocks: long runs
      static constexpr std::uint32_t kColours[] = {0xDCECF0, 0x281EC8, 0xC87820, 0x28C8FA, 0x141414};
      return kColours[(x / 37 + k / 23 * 3) % 5];
    }
    default:
      return static_cast<std::uint32_t>(random()) & 0xFFFFFF;
  }
}

// The index of a colour at 1, 4 and 8 bits by a fixed rule.
std::uint32_t IndexOf(std::uint32_t c, int bits) {
  const std::uint32_t r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
  if (bits == 8) return (r >> 5) << 5 | (g >> 5) << 2 | b >> 6;
  if (bits == 4) return (r >> 7) << 3 | (g >> 7) << 2 | (b >> 7) << 1 | (r + g + b >= 384);
  return r + g + b >= 384;
}

DIBRecord Make(Kind kind, std::int32_t width, std::int32_t height, int bits, unsigned seed) {
  std::mt19937 random(seed);
  DIBRecord picture({.width = width, .height = height, .bitCount = bits, .padding = 0},
                    [&](std::int32_t x, std::int64_t k) {
                      const std::uint32_t c = ColourAt(kind, x, k, random);
                      return bits == 24 ? c : IndexOf(c, bits);
                    });
  for (int i = 0; i < 256; ++i)
    picture.infos.ColorTable[i] = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i), 0};
  return picture;
}

// The source a job takes, made from a picture of the kind: plain, or run-length encoded on one
// thread (nothing when the stream would be longer than the pixels).
std::optional<DIBRecord> SourceFor(const ThreadedJob& job, Kind kind, std::int32_t width,
                                   std::int32_t height, unsigned seed) {
  DIBRecord plain = Make(kind, width, height, job.bitCount, seed);
  if (job.compression == BI_RGB) return plain;
  SetConversionThreads(1);
  DIBRecord rle;
  try {
    if (job.bitCount == 8)
      Convert8BitRGBTo8BitRLE(plain.infos, rle.infos, false);
    else
      Convert4BitRGBTo4BitRLE(plain.infos, rle.infos, false);
  } catch (const EVxDIBCompressionFailed&) {
    SetConversionThreads(0);
    return std::nullopt;
  }
  SetConversionThreads(0);
  return rle;
}

void ExpectSameOnEveryThreadCount(const ThreadedJob& job, const TDIBInfos& source,
                                  const std::string& what) {
  const std::string one = Outcome(job, source, 1);
  for (const int threads : test::kComparedThreads)
    ASSERT_TRUE(Outcome(job, source, threads) == one)
        << job.name << " on " << what << ": " << threads << " threads differ from 1";
}

TEST(Threads, EveryJobGivesTheSameBytesOnAnyThreadCount) {
  struct Shape {
    std::int32_t width, height;
  };
  const Shape shapes[] = {{1, 1}, {3, 5}, {17, -9}, {74, 94}, {203, 61}, {640, 7}, {1, 300}, {255, -40}};
  unsigned seed = 1;
  for (const ThreadedJob& job : test::ThreadedJobs())
    for (const Shape& shape : shapes)
      for (const Kind kind : {Kind::Photo, Kind::Drawing, Kind::Noise}) {
        const std::optional<DIBRecord> source = SourceFor(job, kind, shape.width, shape.height, ++seed);
        if (!source) continue;
        ExpectSameOnEveryThreadCount(job, source->infos,
                                     std::to_string(shape.width) + " x " + std::to_string(shape.height) +
                                         " kind " + std::to_string(static_cast<int>(kind)));
      }
}

// The Low reductions find each pixel's cell with shifts, or with the bit gather where the
// processor has it: the same bytes either way, on one thread and on two. (Where the processor
// lacks it both runs take the shifts.)
TEST(Threads, LowReductionsGiveTheSameBytesWithAndWithoutTheBitGather) {
  const std::pair<std::int32_t, std::int32_t> shapes[] = {{1, 1}, {2, 3}, {3, 5}, {74, 94}, {203, -61}, {640, 7}};
  unsigned seed = 100;
  for (const ThreadedJob& job : test::ThreadedJobs()) {
    if (std::string(job.name).find("Low") == std::string::npos) continue;
    for (const auto& [width, height] : shapes)
      for (const Kind kind : {Kind::Photo, Kind::Drawing, Kind::Noise}) {
        const DIBRecord source = Make(kind, width, height, 24, ++seed);
        for (const int threads : {1, 2}) {
          SetBitGather(false);
          const std::string shifted = Outcome(job, source.infos, threads);
          SetBitGather(true);
          ASSERT_TRUE(Outcome(job, source.infos, threads) == shifted)
              << job.name << " on " << width << " x " << height << " kind "
              << static_cast<int>(kind) << ", " << threads << " threads";
        }
      }
  }
}

// Damaged streams: the same pixels, or the same error, whichever band meets the damage.
TEST(Threads, DamagedRunLengthStreamsDecodeAlike) {
  for (const ThreadedJob& job : test::ThreadedJobs()) {
    if (job.compression == BI_RGB) continue;
    std::optional<DIBRecord> clean = SourceFor(job, Kind::Drawing, 203, 61, 7);
    ASSERT_TRUE(clean);
    const auto* bytes = clean->infos.Bits;
    const std::vector<std::uint8_t> stream(bytes, bytes + clean->infos.BitsSize);
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
      std::vector<std::uint8_t> damaged = stream;
      for (int n = 0; n < 1 + round % 4; ++n)
        damaged[random() % damaged.size()] = static_cast<std::uint8_t>(round % 3 == 0 ? 0 : random());
      if (round % 5 == 0) damaged.resize(random() % damaged.size());
      DIBRecord source({.width = 203, .height = 61, .bitCount = job.bitCount, .compression = job.compression},
                       damaged);
      ExpectSameOnEveryThreadCount(job, source.infos, "damage round " + std::to_string(round));
    }
  }
}

// Pictures whose streams come out a few bytes either side of the plain size: the encoder must
// fail, or not, on any thread count as on one.
TEST(Threads, EncoderStreamsAtTheSizeLimitFailAlike) {
  int failed = 0, fitted = 0;
  for (const int bits : {8, 4}) {
    const ThreadedJob& job = test::ThreadedJobs()[bits == 8 ? 14 : 15];
    for (unsigned seed = 0; seed < 120; ++seed) {
      std::mt19937 random(seed);
      const std::int32_t width = 8 + static_cast<std::int32_t>(seed % 29);
      std::uint32_t value = 0;
      // Short runs and pairs: streams about as long as the rows.
      DIBRecord source({.width = width, .height = 24, .bitCount = bits, .padding = 0},
                       [&](std::int32_t, std::int64_t) {
                         if (random() % (2 + seed % 3) == 0) value = random() % 16;
                         return value;
                       });
      ExpectSameOnEveryThreadCount(job, source.infos, "seed " + std::to_string(seed));
      (Outcome(job, source.infos, 1).rfind("exception", 0) == 0 ? failed : fitted)++;
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(fitted, 0);
}

TEST(Threads, BenchmarkPicturesGiveTheSameBytes) {
#ifndef NDEBUG
  GTEST_SKIP() << "the 12-megapixel pictures take minutes in an unoptimised build";
#endif
  const std::filesystem::path work = std::filesystem::path(KORVEL_SOURCE_DIR) / "bench" / "work";
  if (!std::filesystem::exists(work / "photo24.bmp") || !std::filesystem::exists(work / "drawing24.bmp"))
    GTEST_SKIP() << "no benchmark pictures (bench/make-images makes them)";
  for (const char* name : {"photo24.bmp", "drawing24.bmp"}) {
    TVxDIB picture;
    picture.LoadFromFile((work / name).string());
    const TDIBInfos& photo = picture.Storage().DIBInfos;
    for (const ThreadedJob& job : test::ThreadedJobs()) {
      if (job.bitCount != 24) continue;
      const std::string one = Outcome(job, photo, 1);
      ASSERT_TRUE(Outcome(job, photo, 2) == one) << job.name << " on " << name;
      SetBitGather(false);
      const std::string shifted = Outcome(job, photo, 2);
      SetBitGather(true);
      ASSERT_TRUE(shifted == one) << job.name << " on " << name << " without the bit gather";
    }
    // The indexed jobs on the picture reduced to 8 and 4 bits, and on its run-length forms.
    for (const int bits : {8, 4}) {
      DIBRecord reduced;
      if (bits == 8)
        ConvertTrueColorTo8BitRGBLow(photo, reduced.infos, false, {});
      else
        ConvertTrueColorTo4BitRGBLow(photo, reduced.infos, false, {});
      DIBRecord rle;
      bool haveRle = true;
      try {
        (bits == 8 ? Convert8BitRGBTo8BitRLE : Convert4BitRGBTo4BitRLE)(reduced.infos, rle.infos, false);
      } catch (const EVxDIBCompressionFailed&) {
        haveRle = false;
      }
      for (const ThreadedJob& job : test::ThreadedJobs()) {
        if (job.bitCount != bits) continue;
        if (job.compression != BI_RGB && !haveRle) continue;
        const TDIBInfos& source = job.compression == BI_RGB ? reduced.infos : rle.infos;
        const std::string one = Outcome(job, source, 1);
        ASSERT_TRUE(Outcome(job, source, 2) == one) << job.name << " on " << name << " at " << bits;
      }
    }
  }
}

TEST(Threads, SmallJobsStayOnOneThread) {
  EXPECT_EQ(ConversionThreads(74 * 94 * 4), 1);  // a card, read and written
  EXPECT_EQ(ConversionThreads(0), 1);
  const int big = ConversionThreads(std::int64_t{1} << 30);
  EXPECT_GE(big, 1);
  EXPECT_LE(big, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  SetConversionThreads(5);
  EXPECT_EQ(ConversionThreads(10), 5);
  SetConversionThreads(0);
  EXPECT_EQ(ConversionThreads(10), 1);
}

TEST(Threads, BandsCoverTheCountInOrderAndPassOnTheFirstError) {
  for (const int bands : {1, 2, 3, 8}) {
    std::vector<std::pair<std::int64_t, std::int64_t>> seen(static_cast<std::size_t>(bands), {-1, -1});
    RunBands(10, bands, [&](int band, std::int64_t begin, std::int64_t end) {
      seen[static_cast<std::size_t>(band)] = {begin, end};
    });
    std::int64_t next = 0;
    for (const auto& [begin, end] : seen) {
      EXPECT_EQ(begin, next);
      next = end;
    }
    EXPECT_EQ(next, 10);
  }
  try {
    RunBands(9, 3, [](int band, std::int64_t, std::int64_t) {
      if (band > 0) throw std::runtime_error("band " + std::to_string(band));
    });
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "band 1");
  }
}

}  // namespace
}  // namespace korvel
