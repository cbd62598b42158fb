// Builds PNG and GIF files sample by sample for tests, independently of the codecs under test:
// PNG through zlib with unfiltered rows, GIF with an LZW stream of literal codes only. Each
// fixture shows the fields it is about, and hostile files are a field away from good ones.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "VxDIB/VxDIB.h"

namespace korvel::test {

using PictureBytes = std::vector<std::uint8_t>;

// --- PNG ---

struct PngSpec {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint8_t depth = 8;
  std::uint8_t colorType = 3;  // 0 grey, 2 RGB, 3 indexed, 4 grey and alpha, 6 RGBA
  bool interlaced = false;
  PictureBytes palette;                // PLTE contents (RGB triples); no chunk when empty
  std::vector<std::uint16_t> samples;  // row by row, every channel of every pixel
  std::vector<PictureBytes> extraChunks;  // whole chunks (see PngChunk) written before IDAT
};

inline int PngChannels(int colorType) {
  switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

inline void PutBe32(PictureBytes& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// A chunk: length, type, data and the CRC over type and data.
inline PictureBytes PngChunk(const std::string& type, const PictureBytes& data) {
  PictureBytes out;
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + 4, static_cast<uInt>(out.size() - 4));
  PutBe32(out, static_cast<std::uint32_t>(crc));
  return out;
}

// The scanlines of the pixels at (x0 + i * dx, y0 + j * dy), each led by filter type 0.
inline void AppendScanlines(const PngSpec& s, int x0, int y0, int dx, int dy, PictureBytes& raw) {
  const int channels = PngChannels(s.colorType);
  for (std::uint32_t y = y0; y < s.height; y += dy) {
    if (static_cast<std::uint32_t>(x0) >= s.width) return;  // an empty pass has no scanlines
    raw.push_back(0);
    int bits = 0;
    std::uint32_t acc = 0;
    for (std::uint32_t x = x0; x < s.width; x += dx) {
      for (int c = 0; c < channels; ++c) {
        const std::uint16_t v = s.samples[(y * s.width + x) * channels + c];
        if (s.depth == 16) {
          raw.push_back(static_cast<std::uint8_t>(v >> 8));
          raw.push_back(static_cast<std::uint8_t>(v));
          continue;
        }
        acc = acc << s.depth | v;
        bits += s.depth;
        if (bits == 8) {
          raw.push_back(static_cast<std::uint8_t>(acc));
          acc = 0;
          bits = 0;
        }
      }
    }
    if (bits) raw.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
  }
}

inline PictureBytes BuildPng(const PngSpec& s) {
  PictureBytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PictureBytes ihdr;
  PutBe32(ihdr, s.width);
  PutBe32(ihdr, s.height);
  ihdr.insert(ihdr.end(), {s.depth, s.colorType, 0, 0, static_cast<std::uint8_t>(s.interlaced)});
  const auto append = [&out](const PictureBytes& chunk) { out.insert(out.end(), chunk.begin(), chunk.end()); };
  append(PngChunk("IHDR", ihdr));
  if (!s.palette.empty()) append(PngChunk("PLTE", s.palette));
  for (const PictureBytes& chunk : s.extraChunks) append(chunk);

  PictureBytes raw;
  if (s.interlaced) {
    constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : kPasses) AppendScanlines(s, p[0], p[1], p[2], p[3], raw);
  } else {
    AppendScanlines(s, 0, 0, 1, 1, raw);
  }
  uLongf length = compressBound(static_cast<uLong>(raw.size()));
  PictureBytes idat(length);
  compress2(idat.data(), &length, raw.data(), static_cast<uLong>(raw.size()), 9);
  idat.resize(length);
  append(PngChunk("IDAT", idat));
  append(PngChunk("IEND", {}));
  return out;
}

// --- GIF ---

struct GifFrame {
  int left = 0, top = 0, width = 1, height = 1;
  bool interlaced = false;
  PictureBytes localTable;             // RGB triples, a power of two of them; none when empty
  int transparentIndex = -1;           // >= 0: a graphic control extension marks it transparent
  int minCodeSize = 0;                 // 0: from the table size, at least 2
  std::vector<std::uint8_t> pixels;    // row by row, as shown (the builder interlaces them)
};

struct GifSpec {
  int width = 1, height = 1;
  int background = 0;
  PictureBytes globalTable;  // RGB triples, a power of two of them; none when empty
  std::vector<GifFrame> frames;
  bool trailer = true;
};

inline void PutLe16(PictureBytes& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The size field of a colour table's flags: 2^(field + 1) entries.
inline std::uint8_t GifTableSizeField(const PictureBytes& table) {
  std::uint8_t field = 0;
  while ((2u << field) < table.size() / 3) ++field;
  return field;
}

// LZW data of literal codes only, with a clear code before the table could grow a code wider.
inline PictureBytes GifLzw(const std::vector<std::uint8_t>& pixels, int minCodeSize) {
  const int clear = 1 << minCodeSize, width = minCodeSize + 1;
  PictureBytes packed;
  std::uint32_t acc = 0;
  int bits = 0;
  const auto put = [&](int code) {
    acc |= static_cast<std::uint32_t>(code) << bits;
    for (bits += width; bits >= 8; bits -= 8, acc >>= 8) packed.push_back(static_cast<std::uint8_t>(acc));
  };
  int sinceClear = clear;  // forces a clear code first
  for (std::uint8_t p : pixels) {
    if (sinceClear >= clear - 2) {
      put(clear);
      sinceClear = 0;
    }
    put(p);
    ++sinceClear;
  }
  put(clear + 1);  // end of information
  if (bits) packed.push_back(static_cast<std::uint8_t>(acc));
  PictureBytes out = {static_cast<std::uint8_t>(minCodeSize)};
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), packed.begin() + static_cast<long>(at), packed.begin() + static_cast<long>(at + n));
  }
  out.push_back(0);
  return out;
}

inline PictureBytes BuildGif(const GifSpec& s) {
  PictureBytes out = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe16(out, s.width);
  PutLe16(out, s.height);
  out.push_back(s.globalTable.empty() ? 0x70 : static_cast<std::uint8_t>(0xF0 | GifTableSizeField(s.globalTable)));
  out.push_back(static_cast<std::uint8_t>(s.background));
  out.push_back(0);
  out.insert(out.end(), s.globalTable.begin(), s.globalTable.end());
  for (const GifFrame& f : s.frames) {
    if (f.transparentIndex >= 0)
      out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(f.transparentIndex), 0});
    out.push_back(0x2C);
    PutLe16(out, f.left);
    PutLe16(out, f.top);
    PutLe16(out, f.width);
    PutLe16(out, f.height);
    std::uint8_t flags = f.interlaced ? 0x40 : 0;
    if (!f.localTable.empty()) flags |= 0x80 | GifTableSizeField(f.localTable);
    out.push_back(flags);
    out.insert(out.end(), f.localTable.begin(), f.localTable.end());
    std::vector<std::uint8_t> stored;
    const auto row = [&](int y) {
      stored.insert(stored.end(), f.pixels.begin() + y * f.width, f.pixels.begin() + (y + 1) * f.width);
    };
    if (f.interlaced) {
      for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < f.height; y += step) row(y);
    } else {
      for (int y = 0; y < f.height; ++y) row(y);
    }
    const PictureBytes& table = f.localTable.empty() ? s.globalTable : f.localTable;
    const int tableBits = table.empty() ? 1 : GifTableSizeField(table) + 1;
    const PictureBytes data = GifLzw(stored, f.minCodeSize ? f.minCodeSize : std::max(2, tableBits));
    out.insert(out.end(), data.begin(), data.end());
  }
  if (s.trailer) out.push_back(0x3B);
  return out;
}

// count RGB triples, entry i being (i * 7 + 1, 255 - i, i * 3) modulo 256: every entry differs.
inline PictureBytes Triples(int count) {
  PictureBytes out;
  for (int i = 0; i < count; ++i)
    out.insert(out.end(), {static_cast<std::uint8_t>(i * 7 + 1), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 3)});
  return out;
}

inline TColor TripleColor(const PictureBytes& triples, int index) {
  return ColorValue(triples[3 * index], triples[3 * index + 1], triples[3 * index + 2]);
}

// The PNG a foreign program would write for dib: indexed with its colour table for 1, 4 and 8
// bits, RGB for 24.
inline PngSpec PngSpecOf(const TVxDIB& dib) {
  PngSpec s;
  s.width = static_cast<std::uint32_t>(dib.GetWidth());
  s.height = static_cast<std::uint32_t>(dib.GetHeight());
  const bool trueColor = dib.GetBitCount() == 24;
  s.depth = static_cast<std::uint8_t>(trueColor ? 8 : dib.GetBitCount());
  s.colorType = trueColor ? 2 : 3;
  for (int i = 0; !trueColor && i < dib.ColorCount(); ++i) {
    const TColor c = dib.GetColors(i);
    s.palette.insert(s.palette.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                       static_cast<std::uint8_t>(c >> 16)});
  }
  for (int y = 0; y < dib.GetHeight(); ++y)
    for (int x = 0; x < dib.GetWidth(); ++x) {
      const auto v = static_cast<TColor>(dib.GetPixels(x, y));
      if (trueColor)
        s.samples.insert(s.samples.end(), {static_cast<std::uint16_t>(v & 0xFF),
                                           static_cast<std::uint16_t>(v >> 8 & 0xFF),
                                           static_cast<std::uint16_t>(v >> 16 & 0xFF)});
      else
        s.samples.push_back(static_cast<std::uint16_t>(v));
    }
  return s;
}

// The GIF a foreign program would write for a 1-, 4- or 8-bit dib: one picture covering the
// screen, its colour table padded with black to a power of two.
inline GifSpec GifSpecOf(const TVxDIB& dib) {
  GifSpec s;
  s.width = dib.GetWidth();
  s.height = dib.GetHeight();
  int entries = 2;
  while (entries < dib.ColorCount()) entries *= 2;
  for (int i = 0; i < entries; ++i) {
    const TColor c = i < dib.ColorCount() ? dib.GetColors(i) : 0;
    s.globalTable.insert(s.globalTable.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                               static_cast<std::uint8_t>(c >> 16)});
  }
  GifFrame frame;
  frame.width = s.width;
  frame.height = s.height;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) frame.pixels.push_back(static_cast<std::uint8_t>(dib.GetPixels(x, y)));
  s.frames = {frame};
  return s;
}

}  // namespace korvel::test
