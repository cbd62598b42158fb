// Runs every conversion that splits its work across threads on one thread and on several, and
// says whether the results differ: the header, the colour table and every byte of the pixels,
// or the exception's class and text. Shared by the thread tests and the thread fuzz target.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxThreads.h"
#include "platform/Errors.h"
#include "tests/records/DIBRecord.h"

namespace korvel::test {

// One conversion: its name, the source it takes (bit count and compression), and the call.
struct ThreadedJob {
  const char* name;
  int bitCount;
  std::uint32_t compression;
  std::function<void(const TDIBInfos&, TDIBInfos&)> run;
};

inline const std::vector<ThreadedJob>& ThreadedJobs() {
  static const std::vector<ThreadedJob> jobs = {
      {"24->8 Low", 24, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertTrueColorTo8BitRGBLow(s, r, false, {}); }},
      {"24->4 Low", 24, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertTrueColorTo4BitRGBLow(s, r, false, {}); }},
      {"24->8 High", 24, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertTrueColorTo8BitRGBHigh(s, r, false, {}); }},
      {"24->4 High", 24, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertTrueColorTo4BitRGBHigh(s, r, false, {}); }},
      {"8->4 merge", 8, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert8BitRGBTo4BitRGB(s, r, false, {}); }},
      {"24->1 mono", 24, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertTrueColorTo1BitRGB(s, r, false, 0x102030); }},
      {"8->1 mono", 8, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert8BitTo1BitRGB(s, r, false, 0x102030); }},
      {"4->1 mono", 4, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert4BitRGBTo1BitRGB(s, r, false, 0x102030); }},
      {"1->4", 1, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert1BitRGBTo4BitRGB(s, r, false); }},
      {"1->8", 1, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert1BitRGBTo8BitRGB(s, r, false); }},
      {"4->8", 4, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert4BitRGBTo8BitRGB(s, r, false); }},
      {"1->24", 1, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert1BitRGBToTrueColor(s, r, false); }},
      {"4->24", 4, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert4BitRGBToTrueColor(s, r, false); }},
      {"8->24", 8, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert8BitRGBToTrueColor(s, r, false); }},
      {"RLE8 encode", 8, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert8BitRGBTo8BitRLE(s, r, false); }},
      {"RLE4 encode", 4, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { Convert4BitRGBTo4BitRLE(s, r, false); }},
      {"RLE8 decode", 8, BI_RLE8, [](const TDIBInfos& s, TDIBInfos& r) { Convert8BitRLETo8BitRGB(s, r, false); }},
      {"RLE4 decode", 4, BI_RLE4, [](const TDIBInfos& s, TDIBInfos& r) { Convert4BitRLETo4BitRGB(s, r, false); }},
      {"RLE8 top-left", 8, BI_RLE8, [](const TDIBInfos& s, TDIBInfos& r) { DecodeRLETopLeft(s, r, false, 5, 7); }},
      {"halftone 24", 24, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertToHalfTone(s, r, false); }},
      {"halftone 8", 8, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertToHalfTone(s, r, false); }},
      {"halftone 4", 4, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertToHalfTone(s, r, false); }},
      {"halftone 1", 1, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertToHalfTone(s, r, false); }},
      {"halftone B/W 24", 24, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertToHalfToneBW(s, r, false); }},
      {"halftone B/W 8", 8, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertToHalfToneBW(s, r, false); }},
      {"halftone B/W 4", 4, BI_RGB, [](const TDIBInfos& s, TDIBInfos& r) { ConvertToHalfToneBW(s, r, false); }},
  };
  return jobs;
}

// What one run of a job gave: the result record's bytes, or the exception.
inline std::string Outcome(const ThreadedJob& job, const TDIBInfos& source, int threads) {
  SetConversionThreads(threads);
  DIBRecord result;
  std::string out;
  try {
    job.run(source, result.infos);
  } catch (const Exception& e) {
    out = std::string("exception ") + typeid(e).name() + ": " + e.Message();
  }
  SetConversionThreads(0);
  if (!out.empty()) return out;
  const TDIBInfos& r = result.infos;
  out.assign(reinterpret_cast<const char*>(&r.Header), sizeof r.Header);
  out.append(reinterpret_cast<const char*>(r.ColorTable), sizeof r.ColorTable);
  out.append(std::to_string(r.BitsSize) + ":");
  if (r.Bits) out.append(reinterpret_cast<const char*>(r.Bits), static_cast<std::size_t>(r.BitsSize));
  return out;
}

// The thread counts every job is compared at, against 1.
inline constexpr int kComparedThreads[] = {2, 3, 4, 7};

}  // namespace korvel::test
