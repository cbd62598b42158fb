// Pixel formats: the format read off a header, every chain of the conversion table, progress
// framing, what a failing conversion leaves behind, and how every conversion routine refuses a
// source it cannot read.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDIBErrors.h"
#include "platform/Memory.h"
#include "tests/BmpBuilder.h"
#include "tests/ConvertFixture.h"

namespace korvel {
namespace {

using test::Bytes;
using test::SaveBytes;

// These are the six stored formats the conversion table chains between. The halftone requests are
// left out because they come back as vxPf8Bit or vxPf1Bit, as HalftoneRequestsAlwaysConvert shows.
constexpr TVxPixelFormat kFormats[] = {vxPf1Bit, vxPf4Bit, vxPf4BitRLE,
                                       vxPf8Bit, vxPf8BitRLE, vxPf24Bit};

// A 4-bit picture of 40 x 5 in 16 colours that stay apart in every reduction, with runs long
// enough for every run-length encoding to fit, and pixels of the white mono colour (entry 15).
void MakeSource(TVxDIB& dib) {
  dib.SetBitCount(4);
  dib.SetWidth(40);
  dib.SetHeight(5);
  // The colour table is written straight through the storage, so no setter runs between the three
  // size calls and the pixels.
  RGBQUAD* table = dib.EditStorage().DIBInfos.ColorTable;
  // Entries 0..14 are built from their index bits in RGBQUAD order (blue, green, red). Entry 5 has
  // bits 0 and 2 set, so it gets blue 200, green 0 and red 200; entry 0 is black.
  for (int i = 0; i < 15; ++i)
    table[i] = {static_cast<std::uint8_t>((i & 1) * 200), static_cast<std::uint8_t>((i & 2) * 100),
                static_cast<std::uint8_t>((i & 4) * 50 + (i & 8) * 8), 0};
  // Entry 15 is white, the mono colour passed as kWhite. It is the only colour a 1-bit reduction
  // keeps.
  table[15] = {255, 255, 255, 0};
  // Each pixel is a palette index that yields runs of four or more. Row y takes y * 3 over x
  // 0..19, x / 4 + y over x 20..35 and 15 over x 36..39. Row 2, for example, reads 6 twenty times,
  // then 7, 8, 9 and 10 four times each, then 15 four times.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 40; ++x) dib.SetPixels(x, y, x < 20 ? y * 3 : x >= 36 ? 15 : x / 4 + y);
}

// The colour shown at every pixel, whatever the format (run-length pictures are decoded on a
// copy).
std::vector<TColor> Colours(TVxDIB& dib) {
  TVxDIB plain;
  // Assign shares the storage, and a format change on the copy leaves the shared source alone.
  // Decoding here therefore does not alter the picture being inspected.
  plain.Assign(&dib);
  if (plain.GetPixelFormat() == vxPf4BitRLE) plain.SetPixelFormat(vxPf4Bit);
  if (plain.GetPixelFormat() == vxPf8BitRLE) plain.SetPixelFormat(vxPf8Bit);
  std::vector<TColor> out;
  for (int y = 0; y < plain.GetHeight(); ++y)
    for (int x = 0; x < plain.GetWidth(); ++x) {
      const std::int32_t v = plain.GetPixels(x, y);
      // At 24 bits the pixel value is the colour itself. At every other depth it is a palette
      // index that is looked up through GetColors.
      out.push_back(plain.GetBitCount() == 24 ? static_cast<TColor>(v) : plain.GetColors(v));
    }
  return out;
}

// The header's bit count and compression alone decide the format. Compression 1 and 2 are BMP's
// BI_RLE8 and BI_RLE4, so only 8/1 and 4/2 name run-length formats.
TEST(PixelFormat, ReadOffBitCountAndCompression) {
  struct Case {
    int bits;
    std::uint32_t compression;
    const char* message;  // nullptr: a valid format
  };
  const Case cases[] = {
      {1, 0, nullptr},
      {4, 0, nullptr},
      {4, 2, nullptr},
      {8, 0, nullptr},
      {8, 1, nullptr},
      {24, 0, nullptr},
      {1, 1, "TVxInternalDIB.GetPixelFormat: Invalid DIB(1Bit)"},
      {4, 1, "TVxInternalDIB.GetPixelFormat: Invalid DIB(4Bit)"},
      {8, 2, "TVxInternalDIB.GetPixelFormat: Invalid DIB(8Bit)"},
      {24, 1, "TVxInternalDIB.GetPixelFormat: Invalid DIB(24Bit)"},
      {16, 0, "TVxInternalDIB.GetPixelFormat: Invalid DIB(Illegal BitCount)"},
  };
  // A single picture is reused for every case, and its header is overwritten in place each time.
  TVxDIB dib;
  for (const Case& c : cases) {
    BITMAPINFOHEADER& h = dib.EditStorage().DIBInfos.Header;
    h.biBitCount = static_cast<std::uint16_t>(c.bits);
    h.biCompression = c.compression;
    if (!c.message) {
      EXPECT_NO_THROW(dib.GetPixelFormat());
      continue;
    }
    // Pass 0 only reads the format and pass 1 asks for a conversion. Both must fail on the same
    // bad header with the same message.
    for (int write = 0; write < 2; ++write) {
      try {
        // Both branches of the conditional must be void, so the read's result is cast away.
        write ? dib.SetPixelFormat(vxPf24Bit) : (void)dib.GetPixelFormat();
        ADD_FAILURE() << c.message;
      } catch (const EVxDIBInvalidDIB& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
}

// Every pair of the table: the result has the requested format, and every conversion that can
// keep the colours keeps them.
TEST(PixelFormat, EveryChainOfTheTable) {
  for (TVxPixelFormat from : kFormats) {
    TVxDIB source;
    MakeSource(source);
    // The source starts as 4-bit and is converted once for each starting format. Every target
    // below is then reached from that one converted picture.
    if (from != vxPf4Bit) source.SetPixelFormat(from == vxPf1Bit ? vxPf1Bit : from);
    // These are the colours shown before any conversion and serve as the reference for each
    // lossless target.
    const std::vector<TColor> before = Colours(source);
    for (TVxPixelFormat to : kFormats) {
      if (to == from) continue;
      SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
      TVxDIB dib;
      // The copy shares the source's storage, so converting it must not write into the source; the
      // check on the format below relies on this.
      dib.Assign(&source);
      dib.SetPixelFormat(to);
      EXPECT_EQ(dib.GetPixelFormat(), to);
      EXPECT_EQ(source.GetPixelFormat(), from);  // the shared source is untouched
      EXPECT_EQ(dib.GetWidth(), 40);
      EXPECT_EQ(dib.GetHeight(), 5);
      // The colour check skips any 1-bit target and any 4-bit target from 8 or 24 bits. For
      // example, 1Bit -> 24Bit is still compared, because the 1-bit source already shows only mono
      // colours.
      const bool reduces = to == vxPf1Bit || ((to == vxPf4Bit || to == vxPf4BitRLE) &&
                                              (from == vxPf8Bit || from == vxPf8BitRLE ||
                                               from == vxPf24Bit));
      if (!reduces) {
        EXPECT_EQ(Colours(dib), before);
      }
    }
  }
}

// Reducing to 1 bit keeps white pixels white and turns every other pixel to 0.
TEST(PixelFormat, OneBitKeepsOnlyTheMonoColour) {
  TVxDIB dib;
  MakeSource(dib);
  dib.SetPixelFormat(vxPf1Bit);
  const std::vector<TColor> colours = Colours(dib);
  TVxDIB source;
  MakeSource(source);
  const std::vector<TColor> original = Colours(source);
  // A second, untouched source supplies the original colours. The index is streamed so that a
  // failing pixel can be found.
  for (std::size_t i = 0; i < colours.size(); ++i)
    EXPECT_EQ(colours[i], original[i] == kWhite ? kWhite : 0u) << i;
}

TEST(PixelFormat, SameFormatDoesNothing) {
  TVxDIB a, b;
  MakeSource(a);
  // b shares a's storage, so any real conversion would have to give b a storage of its own.
  b.Assign(&a);
  int events = 0;
  b.OnProgress = [&](TGraphic*, TProgressStage, int, bool, const TRect&, const std::string&) { ++events; };
  b.SetModified(false);
  b.SetPixelFormat(vxPf4Bit);
  // The storage is still shared, so asking for the current format made no copy and converted
  // nothing.
  EXPECT_EQ(&a.Storage(), &b.Storage());
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(b.GetModified());
}

// Each Event keeps one progress callback's arguments, leaving out the sender and the rectangle.
struct Event {
  TProgressStage stage;
  int percent;
  bool redraw;
  std::string text;
};

// Record installs a handler that records every event and checks that each rectangle spans the
// whole picture as it is at that moment.
std::vector<Event> Record(TVxDIB& dib, TVxPixelFormat to) {
  std::vector<Event> events;
  dib.OnProgress = [&](TGraphic*, TProgressStage stage, int percent, bool redraw, const TRect& r,
                       const std::string& text) {
    EXPECT_EQ(r.Right, dib.GetWidth());
    EXPECT_EQ(r.Bottom, dib.GetHeight());
    events.push_back({stage, percent, redraw, text});
  };
  // Errors are swallowed so the events sent before a failure are still returned.
  try {
    dib.SetPixelFormat(to);
  } catch (const Exception&) {
  }
  return events;
}

TEST(PixelFormat, ProgressFramesTheColourDivides) {
  TVxDIB dib;
  MakeSource(dib);
  // The picture is expanded to 24 bits before any handler is set, so this step records nothing.
  dib.SetPixelFormat(vxPf24Bit);
  const std::vector<Event> to8 = Record(dib, vxPf8Bit);
  // 257 events are one psStarting, 255 psRunning and one psEnding.
  ASSERT_EQ(to8.size(), 257u);
  EXPECT_EQ(to8.front().stage, TProgressStage::psStarting);
  EXPECT_EQ(to8.front().percent, 0);
  for (int i = 1; i <= 255; ++i) {
    EXPECT_EQ(to8[i].stage, TProgressStage::psRunning);
    // Running event i reports i * 100 / 256 with integer division. Event 3 gives 1, event 128
    // gives 50 and event 255 gives 99.
    EXPECT_EQ(to8[i].percent, i * 100 / 256);
    EXPECT_FALSE(to8[i].redraw);
  }
  // Only the ending event reports 100 and asks for a redraw.
  EXPECT_EQ(to8.back().stage, TProgressStage::psEnding);
  EXPECT_EQ(to8.back().percent, 100);
  EXPECT_TRUE(to8.back().redraw);
  for (const Event& e : to8) EXPECT_EQ(e.text, "PixelFormat 24Bit -> 8Bit");

  // 8 bit -> 4-bit RLE divides into 16: 6, 12, ... 93.
  const std::vector<Event> to4 = Record(dib, vxPf4BitRLE);
  // Again one event starts and one ends the run, with 15 running events between. Event i gives i *
  // 100 / 16, so event 4 gives 25 and event 15 gives 93.
  ASSERT_EQ(to4.size(), 17u);
  const int expected[] = {6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(to4[i + 1].percent, expected[i]);
  // The text names the starting and requested formats.
  EXPECT_EQ(to4[0].text, "PixelFormat 8Bit -> 4BitRLE");

  // Expansions and codecs send nothing.
  EXPECT_TRUE(Record(dib, vxPf8Bit).empty());
  EXPECT_TRUE(Record(dib, vxPf24Bit).empty());
}

TEST(PixelFormat, BadReductionModeIsAnAssertionAndStillEndsTheProgress) {
  TVxDIB dib;
  MakeSource(dib);
  dib.SetPixelFormat(vxPf24Bit);
  const Bytes before = SaveBytes(dib);
  // ReductionMode 2 is not a mode the 24-bit to 4-bit reduction takes, so that reduction must
  // raise an assertion failure.
  dib.ReductionMode = 2;
  std::vector<Event> events;
  dib.OnProgress = [&](TGraphic*, TProgressStage stage, int percent, bool redraw, const TRect&,
                       const std::string& text) { events.push_back({stage, percent, redraw, text}); };
  try {
    dib.SetPixelFormat(vxPf4Bit);
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    // rfind(prefix, 0) == 0 checks that the message starts with this exact text. The text after
    // the parenthesis is not checked.
    EXPECT_EQ(std::string(e.what()).rfind("TVxIntenalDIB.SetPixelsFormat: PixelFormat Error (", 0), 0u)
        << e.what();
  }
  // Only psStarting and psEnding are sent. The ending event still arrives with 100 after the
  // failure.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events.back().stage, TProgressStage::psEnding);
  EXPECT_EQ(events.back().percent, 100);
  // The saved bytes match, so the failed reduction left the 24-bit picture as it was.
  EXPECT_EQ(SaveBytes(dib), before);
}

TEST(PixelFormat, StorageRefusesRequestsNoCallerMakes) {
  TVxDIB dib;
  MakeSource(dib);
  // These three requests go straight to the storage: its current format, and two values outside
  // the conversion table. Each of them must raise an assertion failure.
  for (int request : {int{vxPf4Bit}, 8, 200}) {
    try {
      dib.EditStorage().SetPixelFormat(static_cast<TVxPixelFormat>(request), 0, {}, kWhite);
      ADD_FAILURE() << request;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(std::string(e.what()).rfind("TVxIntenalDIB.SetPixelsFormat: PixelFormat Error", 0), 0u);
    }
  }
  // None of the refused requests changed the picture's format.
  EXPECT_EQ(dib.GetPixelFormat(), vxPf4Bit);
}

TEST(PixelFormat, HalftoneRequestsAlwaysConvert) {
  TVxDIB dib;
  MakeSource(dib);
  dib.SetPixelFormat(vxPf8Bit);
  dib.SetModified(false);
  // Unlike a plain request for the current format, a halftone request converts even from 8 bits.
  // It sets the modified flag and leaves a 215-entry palette.
  dib.SetPixelFormat(vxPfHalftone);
  EXPECT_EQ(dib.GetPixelFormat(), vxPf8Bit);
  EXPECT_TRUE(dib.GetModified());
  EXPECT_EQ(dib.ColorCount(), 215);
  TVxDIB rle;
  MakeSource(rle);
  rle.SetPixelFormat(vxPf8BitRLE);
  // The black-and-white halftone request decodes the run-length source and ends at 1 bit.
  rle.SetPixelFormat(vxPfHalftoneBW);
  EXPECT_EQ(rle.GetPixelFormat(), vxPf1Bit);
}

TEST(PixelFormat, FailingLastStepKeepsTheOldPictureAndReleasesIntermediates) {
  // Alternating pixels are a run of equal bytes at 4 bits but no run at 8 bits: the encoder at
  // the end of the three-step chain 4-bit RLE -> 4 bit -> 8 bit -> 8-bit RLE fails.
  TVxDIB dib;
  dib.SetBitCount(4);
  dib.SetWidth(16);
  dib.SetHeight(4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) dib.SetPixels(x, y, x % 2 ? 5 : 9);
  dib.SetPixelFormat(vxPf4BitRLE);
  const Bytes before = SaveBytes(dib);
  // The storage pointer is kept to show that the failed chain did not swap in a new storage.
  const TVxInternalDIB* internal = &dib.Storage();
  const MemoryCounters memory = LiveMemory();
  dib.SetModified(false);
  EXPECT_THROW(dib.SetPixelFormat(vxPf8BitRLE), EVxDIBCompressionFailed);
  EXPECT_EQ(&dib.Storage(), internal);
  EXPECT_EQ(SaveBytes(dib), before);
  EXPECT_FALSE(dib.GetModified());
  // No file mapping or heap block is still held afterwards, so the intermediate 4-bit and 8-bit
  // pictures were released.
  EXPECT_EQ(LiveMemory().fileMappings, memory.fileMappings);
  EXPECT_EQ(LiveMemory().heapBlocks, memory.heapBlocks);
}

TEST(PixelFormat, EveryAllocationFailureLeavesTheFormatAsItWas) {
  struct Case {
    TVxPixelFormat from, to;
  };
  const Case cases[] = {{vxPf4BitRLE, vxPf8BitRLE}, {vxPf24Bit, vxPf8Bit}, {vxPf8BitRLE, vxPf4BitRLE},
                        {vxPf1Bit, vxPf24Bit},      {vxPf8Bit, vxPfHalftone}};
  for (const Case& c : cases) {
    // n is the allocation that is made to fail. The loop goes on until one run gets through every
    // allocation without a failure.
    long n = 1;
    for (;; ++n) {
      TVxDIB dib;
      MakeSource(dib);
      if (c.from != vxPf4Bit) dib.SetPixelFormat(c.from);
      // The picture gets a storage of its own before the bytes, the pointer and the counters are
      // taken.
      dib.UniqueDIB();
      const Bytes before = SaveBytes(dib);
      const TVxInternalDIB* internal = &dib.Storage();
      const MemoryCounters memory = LiveMemory();
      AllocationSeam::FailAt(n);
      bool failed = false;
      try {
        dib.SetPixelFormat(c.to);
      } catch (const EOutOfResources&) {
        failed = true;
      } catch (const EOutOfMemory&) {
        failed = true;
      }
      // Failure injection is reset before the checks, so saving and counting cannot hit an
      // injected failure.
      AllocationSeam::Reset();
      // A run that does not fail ends the loop, so every earlier n made the conversion fail and
      // was checked.
      if (!failed) break;
      SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " #" + std::to_string(n));
      EXPECT_EQ(&dib.Storage(), internal);
      EXPECT_EQ(SaveBytes(dib), before);
      EXPECT_EQ(LiveMemory().fileMappings, memory.fileMappings);
      EXPECT_EQ(LiveMemory().mappedViews, memory.mappedViews);
      EXPECT_EQ(LiveMemory().heapBlocks, memory.heapBlocks);
    }
    // n greater than 1 means at least one allocation was failed, so each case does allocate.
    EXPECT_GT(n, 1);
  }
}

// Every conversion routine refuses a source record it cannot read in the same way: a header of
// a format it does not take, a header that is no picture, or pixels that are not all there
// (plain rows shorter than the header says, or a stream pointer missing for the bytes the record
// claims) raise the routine's EVxDIBBadDIBType before anything is allocated, and the result
// record is left exactly as it was.
TEST(ConvertRoutines, UnreadableSourceIsRefusedBeforeAnyAllocation) {
  using Run = std::function<void(const TDIBInfos&, TDIBInfos&, const TProgressStep&)>;
  // The three adapters give every routine one signature. plain and mono drop the progress step,
  // and mono also passes kWhite as the routine's colour argument.
  auto plain = [](void (*r)(const TDIBInfos&, TDIBInfos&, bool)) -> Run {
    return [r](const TDIBInfos& s, TDIBInfos& d, const TProgressStep&) { r(s, d, false); };
  };
  auto stepped = [](void (*r)(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&)) -> Run {
    return [r](const TDIBInfos& s, TDIBInfos& d, const TProgressStep& step) { r(s, d, false, step); };
  };
  auto mono = [](void (*r)(const TDIBInfos&, TDIBInfos&, bool, TColor)) -> Run {
    return [r](const TDIBInfos& s, TDIBInfos& d, const TProgressStep&) { r(s, d, false, kWhite); };
  };
  struct Routine {
    Run run;
    int bits;                  // a source the routine takes
    std::uint32_t compression;
    const char* message;       // for each defect below
  };
  const Routine routines[] = {
      {plain(Convert8BitRLETo8BitRGB), 8, BI_RLE8,
       "Convert8BitRLETo8BitRGB: Invalid Bitcount & Compression Combination"},
      {plain(Convert4BitRLETo4BitRGB), 4, BI_RLE4,
       "Convert4BitRLETo4BitRGB: Invalid Bitcount & Compression Combination"},
      {plain(Convert8BitRGBTo8BitRLE), 8, BI_RGB,
       "Convert8BitRGBTo8BitRLE: Invalid Bitcount & Compression Combination"},
      {plain(Convert4BitRGBTo4BitRLE), 4, BI_RGB,
       "Convert4BitRGBTo4BitRLE: Invalid Bitcount & Compression Combination"},
      {plain(Convert1BitRGBTo4BitRGB), 1, BI_RGB,
       "Convert1BitRGBTo4BitRGB: Invalid Bitcount & Compression Combination"},
      {plain(Convert1BitRGBTo8BitRGB), 1, BI_RGB,
       "Convert1BitRGBTo8BitRGB: Invalid Bitcount & Compression Combination"},
      {plain(Convert4BitRGBTo8BitRGB), 4, BI_RGB,
       "Convert4BitRGBTo8BitRGB: Invalid Bitcount & Compression Combination"},
      {plain(Convert1BitRGBToTrueColor), 1, BI_RGB,
       "Convert1BitRGBToTrueColor: Invalid Bitcount & Compression Combination"},
      {plain(Convert4BitRGBToTrueColor), 4, BI_RGB,
       "Convert4BitRGBToTrueColor: Invalid Bitcount & Compression Combination"},
      {plain(Convert8BitRGBToTrueColor), 8, BI_RGB,
       "Convert8BitRGBToTrueColor: Invalid Bitcount & Compression Combination"},
      {stepped(ConvertTrueColorTo8BitRGBLow), 24, BI_RGB,
       "ConvertTrueColorTo8BitRGBLow: Invalid Bitcount"},
      {stepped(ConvertTrueColorTo4BitRGBLow), 24, BI_RGB,
       "ConvertTrueColorTo4BitRGBLow: Invalid Bitcount"},
      {stepped(ConvertTrueColorTo8BitRGBHigh), 24, BI_RGB,
       "ConvertTrueColorTo8BitRGBHigh: Invalid Bitcount"},
      {stepped(ConvertTrueColorTo4BitRGBHigh), 24, BI_RGB,
       "ConvertTrueColorTo4BitRGBHigh: Invalid Bitcount"},
      {stepped(Convert8BitRGBTo4BitRGB), 8, BI_RGB,
       "Convert8BitRGBTo4BitRGB: Invalid Bitcount or Compression"},
      {mono(ConvertTrueColorTo1BitRGB), 24, BI_RGB, "ConvertTrueColorTo1BitRGB: Invalid Bitcount"},
      {mono(Convert8BitTo1BitRGB), 8, BI_RGB,
       "Convert8BitTo1BitRGB: Invalid Bitcount or Compression"},
      {mono(Convert4BitRGBTo1BitRGB), 4, BI_RGB, "Convert4BitRGBTo1BitRGB: Invalid Bitcount"},
      {plain(ConvertToHalfTone), 8, BI_RGB, "ConvertToHalfTone: Invalid DIB Format"},
      {plain(ConvertToHalfToneBW), 24, BI_RGB, "ConvertToHalfToneBW: Invalid DIB Format"},
  };
  struct Defect {
    const char* name;
    void (*apply)(TDIBInfos&);
  };
  const Defect defects[] = {
      // Plain rows one byte short of the last row; for a stream, bytes claimed but not there.
      {"short record",
       [](TDIBInfos& d) {
         // A plain source loses one byte of its claimed size. A run-length source keeps its size
         // but loses its bits pointer.
         if (d.Header.biCompression == BI_RGB)
           --d.BitsSize;
         else
           d.Bits = nullptr;
       }},
      {"zero width", [](TDIBInfos& d) { d.Header.biWidth = 0; }},
      // The same bit count stored as the other kind: run-length for a plain routine (a 24-bit
      // one included), plain for a decoder.
      {"other compression",
       [](TDIBInfos& d) {
         // This swaps plain and run-length for the same bit count. A 4-bit plain source becomes
         // BI_RLE4, an 8-bit decoder's source becomes BI_RGB, and 1-bit or 24-bit plain sources
         // become BI_RLE8.
         const std::uint32_t rle = d.Header.biBitCount == 4 ? BI_RLE4 : BI_RLE8;
         d.Header.biCompression = d.Header.biCompression == BI_RGB ? rle : BI_RGB;
       }},
  };
  for (const Routine& r : routines) {
    for (const Defect& defect : defects) {
      SCOPED_TRACE(std::string(r.message) + ", " + defect.name);
      test::OwnedInfos source;
      // The source is a 9 x 3 picture whose pixels alternate 0 and 1 along each row.
      test::MakePicture(source, 9, 3, r.bits, [](std::int32_t x, std::int64_t) { return x % 2u; });
      // Only the header is stamped with the routine's compression. The stored bytes stay plain
      // rows, which the refusal must come before.
      source.infos.Header.biCompression = r.compression;
      // The defect is applied to a copy of the record, so the owned source keeps its buffer.
      TDIBInfos sourceRecord = source.infos;
      defect.apply(sourceRecord);

      // Odd values fill the result so that any write by a refusing routine shows up in the checks.
      TDIBInfos result;  // whatever the caller had there
      result.BitsSize = 77;
      result.FMOHandle = 5;
      result.Header.biWidth = 4321;
      result.Header.biBitCount = 32;
      result.ColorTable[7] = {1, 2, 3, 4};
      const TDIBInfos resultBefore = result;
      const MemoryCounters live = LiveMemory();
      int steps = 0;
      // Reset also zeroes the allocation count that is checked after the call.
      AllocationSeam::Reset();
      try {
        r.run(sourceRecord, result, [&steps] { ++steps; });
        ADD_FAILURE() << "no error";
      } catch (const EVxDIBBadDIBType& error) {
        EXPECT_EQ(error.Message(), r.message);
      }
      // Not even one allocation may be attempted before the refusal.
      EXPECT_EQ(AllocationSeam::Count(), 0);
      EXPECT_EQ(LiveMemory().heapBlocks, live.heapBlocks);
      EXPECT_EQ(LiveMemory().fileMappings, live.fileMappings);
      EXPECT_EQ(result.BitsSize, resultBefore.BitsSize);
      EXPECT_EQ(result.FMOHandle, resultBefore.FMOHandle);
      EXPECT_EQ(result.Bits, nullptr);
      EXPECT_TRUE(test::SameHeader(result.Header, resultBefore.Header));
      EXPECT_EQ(
          std::memcmp(result.ColorTable, resultBefore.ColorTable, sizeof result.ColorTable), 0);
      // A refusing routine never advances the progress step.
      EXPECT_EQ(steps, 0);
    }
  }
}

}  // namespace
}  // namespace korvel
