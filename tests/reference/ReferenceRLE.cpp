#include "tests/reference/ReferenceRLE.h"

#include <algorithm>
#include <string>

#include "VxDIB/VxStorage.h"

namespace korvel::reference {

// --- Encoding ---

void ModelEncoder::Row(const Bytes& row, std::int64_t width) {
  const std::size_t cap = bitCount_ == 8 ? 255 : 127;
  left_ = width;
  enum { None, One, Run, Literal } state = None;
  Bytes lit;
  std::uint8_t h = 0;
  std::size_t k = 0;
  for (std::uint8_t b : row) {
    switch (state) {
      case None: lit = {b}; state = One; break;
      case One:
        if (b == lit[0]) { h = b; k = 2; state = Run; }
        else { lit.push_back(b); state = Literal; }
        break;
      case Run:
        if (k < cap && b == h) { ++k; }
        else { Pair(k, h); lit = {b}; state = One; }
        break;
      case Literal:
        if (lit.size() < cap && b != lit.back()) { lit.push_back(b); }
        else if (b == lit.back()) { lit.pop_back(); Absolute(lit); h = b; k = 2; state = Run; }
        else { Absolute(lit); lit = {b}; state = One; }
        break;
    }
  }
  if (state == One) Pair(1, lit[0]);
  if (state == Run) Pair(k, h);
  if (state == Literal) Absolute(lit);
  if (Room(4)) Put(0, 0);
}

void ModelEncoder::End() {
  if (Room(2)) Put(0, 1);
}

bool ModelEncoder::Room(std::size_t need) {
  if (!failed_ && capacity_ - static_cast<std::int64_t>(out_.size()) < static_cast<std::int64_t>(need))
    failed_ = true;
  return !failed_;
}

void ModelEncoder::Put(std::size_t a, std::uint8_t b) {
  out_.push_back(static_cast<std::uint8_t>(a));
  out_.push_back(b);
}

std::size_t ModelEncoder::Count(std::size_t bytes) {
  if (bitCount_ == 8) return bytes;
  const auto p = std::min<std::int64_t>(2 * static_cast<std::int64_t>(bytes), left_);
  left_ -= p;
  return static_cast<std::size_t>(p);
}

void ModelEncoder::Pair(std::size_t k, std::uint8_t v) {
  if (Room(6)) Put(Count(k), v);
}

void ModelEncoder::Absolute(const Bytes& lit) {
  if (!Room((lit.size() + 1) / 2 * 2 + 6)) return;
  if (lit.size() == 1 || (bitCount_ == 8 && lit.size() == 2)) {
    for (std::uint8_t b : lit) Put(Count(1), b);
    return;
  }
  Put(0, static_cast<std::uint8_t>(Count(lit.size())));
  out_.insert(out_.end(), lit.begin(), lit.end());
  if (lit.size() % 2) out_.push_back(0);
}

Outcome EncodeRLE(const TDIBInfos& source) {
  const int bitCount = source.Header.biBitCount;
  const std::int64_t width = source.Header.biWidth;
  const std::int64_t height = AbsHeight(source.Header);
  const std::int64_t stride = RowStride(width, bitCount);
  const std::int64_t rowBytes = bitCount == 8 ? width : (width + 1) / 2;
  ModelEncoder model(bitCount, stride * height);
  for (std::int64_t k = 0; k < height; ++k) {
    const std::int64_t stored = source.Header.biHeight > 0 ? k : height - 1 - k;
    const std::uint8_t* row = source.Bits + stored * stride;
    model.Row(Bytes(row, row + rowBytes), width);
  }
  model.End();
  const std::string name = bitCount == 8 ? "Convert8BitRGBTo8BitRLE" : "Convert4BitRGBTo4BitRLE";
  if (model.Failed()) return Failure(name + ": Compression Failed");

  Outcome o;
  o.header = source.Header;
  o.header.biCompression = bitCount == 8 ? BI_RLE8 : BI_RLE4;
  o.header.biSizeImage = static_cast<std::uint32_t>(model.Stream().size());
  o.header.biHeight = static_cast<std::int32_t>(height);
  std::copy(source.ColorTable, source.ColorTable + kColorTableEntries, o.colorTable.begin());
  o.bits = model.Stream();
  return o;
}

// --- Decoding ---

// Stream codes are two bytes: (n, v) with n > 0 is a run of n pixels (for 4 bits alternately
// the high and the low nibble of v); (0, 0) ends a line, (0, 1) the bitmap, (0, 2) is followed
// by a move (dx, dy); (0, n >= 3) is followed by n literal pixels (4 bits: two a byte, high
// nibble first) padded to an even byte count. Runs and literals must end within the row (for 4
// bits, within its width rounded up to even) and a row of the picture; line ends and moves may
// reach the row above the last. Data that ends early ends the bitmap there; a literal cut short
// keeps the pixels that are there.
Outcome DecodeRLE(const TDIBInfos& source) {
  const int bitCount = source.Header.biBitCount;
  const std::int64_t width = source.Header.biWidth;
  const std::int64_t height = AbsHeight(source.Header);
  const std::int64_t limit = bitCount == 8 ? width : (width + 1) / 2 * 2;
  const std::string name = bitCount == 8 ? "Convert8BitRLETo8BitRGB" : "Convert4BitRLETo4BitRGB";
  const int first = bitCount == 8 ? 1 : 5;  // number of the first "Bad RLE Data" message
  auto bad = [&](int n) { return Failure(name + ": Bad RLE Data " + std::to_string(first + n)); };

  Outcome o = PlainResult(source, bitCount);
  const Bytes stream(source.Bits, source.Bits + (source.Bits ? source.BitsSize : 0));
  std::size_t at = 0;
  auto left = [&] { return stream.size() - at; };
  std::int64_t x = 0, y = 0;
  while (left() >= 2) {
    const std::uint8_t a = stream[at], b = stream[at + 1];
    at += 2;
    if (a != 0) {
      if (x + a > limit || y >= height) return bad(3);
      for (int i = 0; i < a; ++i) {
        const std::uint32_t v = bitCount == 8 ? b : i % 2 == 0 ? b >> 4 : b & 0x0F;
        SetPixel(o, y, x + i, v);
      }
      x += a;
    } else if (b == 0) {
      ++y;
      x = 0;
      if (y > height) return bad(0);
    } else if (b == 1) {
      break;
    } else if (b == 2) {
      if (left() < 2) break;
      x += stream[at];
      y += stream[at + 1];
      at += 2;
      if (x > limit || y > height) return bad(1);
    } else {
      if (x + b > limit || y >= height) return bad(2);
      const std::size_t bytes = bitCount == 8 ? b : (b + 1) / 2;
      for (int i = 0; i < b; ++i) {
        const std::size_t byte = bitCount == 8 ? static_cast<std::size_t>(i) : i / 2;
        if (byte >= left()) break;
        const std::uint8_t v = stream[at + byte];
        SetPixel(o, y, x + i, bitCount == 8 ? v : i % 2 == 0 ? v >> 4 : v & 0x0F);
      }
      at += std::min(left(), (bytes + 1) / 2 * 2);
      x += b;
    }
  }
  o.header.biSizeImage = 0;
  return o;
}

}  // namespace korvel::reference
