// Run-length codecs: decoding BI_RLE8 / BI_RLE4 streams into plain rows and encoding plain rows
// into such streams.
//
// Stream codes are two bytes: (n, v) with n > 0 is a run; (0, 0) ends a line, (0, 1) the
// bitmap, (0, 2) is followed by a move (dx, dy); (0, n >= 3) is followed by n literal pixels,
// padded to an even byte count. Stream row 0 is the first stored row of the buffer.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxConvertShape.h"
#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxThreads.h"
#include "platform/Errors.h"

namespace korvel {

namespace {

// --- Messages ---

struct DecoderTexts {
  const char* badType;
  const char* badSize;    // header outside what the library ever makes or reads
  const char* endOfLine;  // a line end moved past the last row
  const char* delta;      // a move left the picture
  const char* absolute;   // literal pixels do not fit the row
  const char* run;        // run does not fit the row
};

constexpr DecoderTexts kRLE8Decoder{
    "Convert8BitRLETo8BitRGB: Invalid Bitcount & Compression Combination",
    "Convert8BitRLETo8BitRGB: Invalid Width or Height",
    "Convert8BitRLETo8BitRGB: Bad RLE Data 1",
    "Convert8BitRLETo8BitRGB: Bad RLE Data 2",
    "Convert8BitRLETo8BitRGB: Bad RLE Data 3",
    "Convert8BitRLETo8BitRGB: Bad RLE Data 4",
};

constexpr DecoderTexts kRLE4Decoder{
    "Convert4BitRLETo4BitRGB: Invalid Bitcount & Compression Combination",
    "Convert4BitRLETo4BitRGB: Invalid Width or Height",
    "Convert4BitRLETo4BitRGB: Bad RLE Data 5",
    "Convert4BitRLETo4BitRGB: Bad RLE Data 6",
    "Convert4BitRLETo4BitRGB: Bad RLE Data 7",
    "Convert4BitRLETo4BitRGB: Bad RLE Data 8",
};

struct EncoderTexts {
  const char* badType;
  const char* failed;
  const char* emptyLiteral;
  const char* badSource;
};

constexpr EncoderTexts kRLE8Encoder{
    "Convert8BitRGBTo8BitRLE: Invalid Bitcount & Compression Combination",
    "Convert8BitRGBTo8BitRLE: Compression Failed",
    "Convert8BitRGBTo8BitRLE: WriteAbsolute Error",
    "Convert8BitRGBTo8BitRLE: Pixel Data Smaller Than Picture",
};

constexpr EncoderTexts kRLE4Encoder{
    "Convert4BitRGBTo4BitRLE: Invalid Bitcount & Compression Combination",
    "Convert4BitRGBTo4BitRLE: Compression Failed",
    "Convert4BitRGBTo4BitRLE: WriteAbsolute Error",
    "Convert4BitRGBTo4BitRLE: Pixel Data Smaller Than Picture",
};

// Longest run or literal, in stream units: pixels for RLE8, bytes (two pixels each) for RLE4,
// so that an RLE4 pixel count (2 x bytes) still fits the count byte.
constexpr int kMaxPiece8 = 255;
constexpr int kMaxPiece4 = 127;
static_assert(2 * kMaxPiece4 <= 255);

// Plain picture geometry. Width > 0, |height| > 0 and stride x |height| within a signed 32-bit
// size hold for every picture the library makes or reads; a header outside them is a broken
// caller, not bad input.
struct Geometry {
  std::int64_t width;
  std::int64_t height;  // absolute
  std::int64_t stride;
  std::int32_t size;    // stride x height
};

Geometry PlainGeometry(const BITMAPINFOHEADER& h, int bitCount, const char* routine) {
  Geometry g{};
  g.width = h.biWidth;
  g.height = AbsHeight(h);
  g.stride = RowStride(g.width, bitCount);
  const std::int64_t size = UncompressedSize(g.width, g.height, bitCount);
  VX_ASSERT(size >= 0, routine);
  g.size = static_cast<std::int32_t>(size);
  return g;
}

// --- Decoding ---

// Reads the stream bytes in order; never past the data size of the source.
class StreamReader {
public:
  StreamReader(const std::uint8_t* data, std::int64_t size)
      : data_(data), left_(data && size > 0 ? size : 0) {}

  std::int64_t Left() const { return left_; }
  // Two bytes, or false when fewer than two are left.
  bool TakePair(std::uint8_t& a, std::uint8_t& b) {
    if (left_ < 2) return false;
    a = data_[0];
    b = data_[1];
    Skip(2);
    return true;
  }
  const std::uint8_t* Here() const { return data_; }
  void Skip(std::int64_t n) {
    n = std::min(n, left_);
    data_ += n;
    left_ -= n;
  }

private:
  const std::uint8_t* data_;
  std::int64_t left_;
};

// Pixel writers of one depth. Positions handed to them are always inside the row: the decoder
// checks every run against the row before it writes.
struct Pixels8 {
  static constexpr int kBitCount = 8;
  static constexpr std::uint32_t kCompression = BI_RLE8;
  // Runs may reach the right edge of the picture.
  static std::int64_t Limit(std::int64_t width) { return width; }
  static std::int64_t LiteralBytes(std::int64_t n) { return n; }
  // Literal bytes plus the pad byte that brings them to an even count.
  static std::int64_t LiteralSpan(std::int64_t n) { return (n + 1) / 2 * 2; }
  static std::int64_t PixelsIn(std::int64_t bytes) { return bytes; }

  static void Run(std::uint8_t* row, std::int64_t x, std::int64_t n, std::uint8_t v) {
    if (n <= 8) {  // most runs of a photograph are short; a call costs more than the bytes
      for (std::int64_t i = 0; i < n; ++i) row[x + i] = v;
      return;
    }
    std::memset(row + x, v, static_cast<std::size_t>(n));
  }
  static void Literal(std::uint8_t* row, std::int64_t x, std::int64_t n, const std::uint8_t* src) {
    std::memcpy(row + x, src, static_cast<std::size_t>(n));
  }
};

struct Pixels4 {
  static constexpr int kBitCount = 4;
  static constexpr std::uint32_t kCompression = BI_RLE4;
  // Width rounded up to even: a run may fill the pad nibble at the end of a row of odd width.
  static std::int64_t Limit(std::int64_t width) { return (width + 1) / 2 * 2; }
  static std::int64_t LiteralBytes(std::int64_t n) { return (n + 1) / 2; }
  static std::int64_t LiteralSpan(std::int64_t n) { return (n * 4 + 15) / 16 * 2; }
  static std::int64_t PixelsIn(std::int64_t bytes) { return bytes * 2; }

  // Pixel i of the run is hi for even i and lo for odd i. An even position starts a fresh byte
  // (its low nibble cleared); an odd one fills the low nibble of the byte begun before it.
  static void Run(std::uint8_t* row, std::int64_t x, std::int64_t n, std::uint8_t v) {
    std::uint8_t hi = v >> 4;
    std::uint8_t lo = v & 0x0F;
    if (x & 1) {
      row[x / 2] |= hi;
      ++x;
      --n;
      std::swap(hi, lo);
    }
    std::memset(row + x / 2, (hi << 4) | lo, static_cast<std::size_t>(n / 2));
    if (n & 1) row[(x + n - 1) / 2] = static_cast<std::uint8_t>(hi << 4);
  }
  // Pixel i is the high nibble of src[i / 2] for even i, its low nibble for odd i.
  static void Literal(std::uint8_t* row, std::int64_t x, std::int64_t n, const std::uint8_t* src) {
    if ((x & 1) == 0) {
      std::memcpy(row + x / 2, src, static_cast<std::size_t>(n / 2));
      if (n & 1) row[(x + n - 1) / 2] = src[n / 2] & 0xF0;
      return;
    }
    for (std::int64_t i = 0; i < n; ++i, ++x) {
      const std::uint8_t p = (i & 1) ? (src[i / 2] & 0x0F) : (src[i / 2] >> 4);
      if (x & 1)
        row[x / 2] |= p;
      else
        row[x / 2] = static_cast<std::uint8_t>(p << 4);
    }
  }
};

// Where a walk through the stream stands: the bytes consumed and the pixel position.
struct WalkState {
  std::int64_t offset = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// The walk through a stream, code by code, that checks every code against the picture's own
// size and writes the pixels the region holds. The same walk first runs without writing when
// the pixels are written in bands: it checks the whole stream and notes where each band's rows
// begin, and the bands then write from there on their own threads, each its own rows.
template <class Depth>
class RLEWalk {
public:
  RLEWalk(const Geometry& g, const DecoderTexts& texts, std::int64_t regionWidth,
          std::int64_t regionRows, std::int64_t firstRow, std::uint8_t* bits)
      : height_(g.height),
        limit_(Depth::Limit(g.width)),
        texts_(texts),
        regionLimit_(Depth::Limit(regionWidth)),  // even for RLE4, like limit
        regionStride_(RowStride(regionWidth, Depth::kBitCount)),
        regionRows_(regionRows),
        firstRow_(firstRow),
        bits_(bits) {}

  // Walks from state until the data ends, the end-of-bitmap code, or (when stopAt is given) the
  // first code that starts at or after offset stopAt. With Write, the region's pixels are
  // written; onLine(state) is called after every code that moves to another row.
  template <bool Write, class OnLine>
  WalkState Walk(const TDIBInfos& source, WalkState state, std::int64_t stopAt,
                 OnLine onLine) const {
    // Data that ends before an end-of-bitmap code ends the bitmap there: many writers leave the
    // final code out.
    StreamReader in(source.Bits, source.BitsSize);
    in.Skip(state.offset);
    const std::int64_t total = in.Left() + state.offset;
    std::int64_t x = state.x;
    std::int64_t y = state.y;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    auto at = [&] { return WalkState{total - in.Left(), x, y}; };
    while (total - in.Left() < stopAt && in.TakePair(a, b)) {
      if (a != 0) {  // run of a pixels
        if (x + a > limit_ || y >= height_) throw EVxDIBInvalidDIB(texts_.run);
        if constexpr (Write)
          if (std::uint8_t* row = RegionRow(y); row && Clipped(x, a) > 0)
            Depth::Run(row, x, Clipped(x, a), b);
        x += a;
      } else if (b == 0) {  // end of line; a line end onto the row above the picture is allowed
        ++y;
        x = 0;
        if (y > height_) throw EVxDIBInvalidDIB(texts_.endOfLine);
        onLine(at());
      } else if (b == 1) {  // end of bitmap
        break;
      } else if (b == 2) {  // delta
        std::uint8_t dx = 0;
        std::uint8_t dy = 0;
        if (!in.TakePair(dx, dy)) break;
        x += dx;
        y += dy;
        if (x > limit_ || y > height_) throw EVxDIBInvalidDIB(texts_.delta);
        if (dy) onLine(at());
      } else {  // b literal pixels
        if (x + b > limit_ || y >= height_) throw EVxDIBInvalidDIB(texts_.absolute);
        if constexpr (Write) {
          // A literal cut short by the end of the data writes the pixels that are there.
          const std::int64_t bytes = std::min(Depth::LiteralBytes(b), in.Left());
          const std::int64_t n = Clipped(x, std::min<std::int64_t>(b, Depth::PixelsIn(bytes)));
          if (std::uint8_t* row = RegionRow(y); row && n > 0) Depth::Literal(row, x, n, in.Here());
        }
        in.Skip(Depth::LiteralSpan(b));
        x += b;
      }
    }
    return at();
  }

private:
  // The row of the region that stream row y is, or null; the pixels it takes from x on of n.
  std::uint8_t* RegionRow(std::int64_t y) const {
    return y >= firstRow_ && y < firstRow_ + regionRows_ ? bits_ + (y - firstRow_) * regionStride_
                                                         : nullptr;
  }
  std::int64_t Clipped(std::int64_t x, std::int64_t n) const {
    return std::min(n, std::max<std::int64_t>(regionLimit_ - x, 0));
  }

  std::int64_t height_;
  std::int64_t limit_;
  const DecoderTexts& texts_;
  std::int64_t regionLimit_;
  std::int64_t regionStride_;
  std::int64_t regionRows_;
  std::int64_t firstRow_;
  std::uint8_t* bits_;
};

// Decodes the stream into its top-left RegionWidth x RegionHeight pixels as shown (the whole
// picture when the region covers it). The stream is walked and checked in full against the
// picture's own size, so errors do not depend on the region; only the writes are clipped to it.
template <class Depth>
void DecodeRLE(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, const DecoderTexts& texts,
               std::int64_t RegionWidth = INT64_MAX, std::int64_t RegionHeight = INT64_MAX) {
  const BITMAPINFOHEADER& sh = Source.Header;
  CheckSource(Source, Depth::kBitCount, Depth::kCompression, texts.badType);

  const Geometry g = PlainGeometry(sh, Depth::kBitCount, texts.badSize);
  // The region: its width, its rows, and the stream row its first stored row is. The top rows
  // as shown are the last stored rows of a bottom-up picture.
  const std::int64_t regionWidth = std::clamp<std::int64_t>(RegionWidth, 1, g.width);
  const std::int64_t regionRows = std::clamp<std::int64_t>(RegionHeight, 1, g.height);
  const std::int64_t firstRow = sh.biHeight > 0 ? g.height - regionRows : 0;
  const std::int64_t regionStride = RowStride(regionWidth, Depth::kBitCount);
  PixelMemory pixels(static_cast<std::int32_t>(regionStride * regionRows), UseFMO);  // zero-filled:
  // pixels the stream skips stay index 0
  const RLEWalk<Depth> walk(g, texts, regionWidth, regionRows, firstRow, pixels.Bits());
  auto noMarks = [](const WalkState&) {};

  const int threads = ConversionThreads(regionStride * regionRows + std::max(Source.BitsSize, 0));
  if (threads <= 1 || g.height < 2) {
    walk.template Walk<true>(Source, {}, INT64_MAX, noMarks);
  } else {
    // Stream row boundary b x height / threads starts band b; its walk begins at the first
    // code after the one that reached that row (a band no code reaches starts, and ends, where
    // the stream ends).
    const int bands = static_cast<int>(std::min<std::int64_t>(threads, g.height));
    std::vector<WalkState> starts(static_cast<std::size_t>(bands) + 1);
    int next = 1;
    const WalkState end = walk.template Walk<false>(Source, {}, INT64_MAX, [&](const WalkState& at) {
      while (next < bands && at.y >= g.height * next / bands) starts[static_cast<std::size_t>(next++)] = at;
    });
    for (; next <= bands; ++next) starts[static_cast<std::size_t>(next)] = end;
    RunBands(bands, bands, [&](int band, std::int64_t, std::int64_t) {
      const auto b = static_cast<std::size_t>(band);
      walk.template Walk<true>(Source, starts[b], starts[b + 1].offset, noMarks);
    });
  }

  TDIBInfos out = Source;
  out.Header.biWidth = static_cast<std::int32_t>(regionWidth);
  out.Header.biHeight = static_cast<std::int32_t>(sh.biHeight > 0 ? regionRows : -regionRows);
  out.Header.biCompression = BI_RGB;
  out.Header.biSizeImage = 0;
  pixels.CommitTo(out);
  Result = out;
}

// --- Encoding ---

// The stream being written into the work buffer. Every write first checks that, after it, room
// stays for the end-of-line and end-of-bitmap codes that must still follow; when it does not,
// the stream would outgrow the uncompressed pixels and encoding gives up.
//
// A band of rows encoded on its own writes a part of the stream that begins at an offset not
// yet known: its capacity is what is left after the least the rows before it can take, and
// Reach() keeps the furthest any check looked, so that the check can be made again with the
// real offset once the parts before it are done.
class StreamWriter {
public:
  StreamWriter(std::uint8_t* buffer, std::int64_t capacity, const char* failText)
      : out_(buffer), capacity_(capacity), failText_(failText) {}

  std::int64_t Length() const { return pos_; }
  std::int64_t Reach() const { return reach_; }

  void Room(std::int64_t need) {
    reach_ = std::max(reach_, pos_ + need);
    if (capacity_ - pos_ < need) throw EVxDIBCompressionFailed(failText_);
  }
  void Pair(std::int64_t count, std::uint8_t value) {
    Room(6);
    Put(count, value);
  }
  void EndOfLine() {
    Room(4);
    Put(0, 0);
  }
  // Absolute run header, literal bytes and the pad byte; the caller has checked the room.
  void Absolute(std::int64_t count, const std::uint8_t* bytes, std::int64_t length) {
    Put(0, count);
    std::memcpy(out_ + pos_, bytes, static_cast<std::size_t>(length));
    pos_ += length;
    if (length & 1) out_[pos_++] = 0;
  }
  // Unchecked: only after a Room check that covers it.
  void Put(std::int64_t first, std::uint8_t second) {
    out_[pos_++] = static_cast<std::uint8_t>(first);
    out_[pos_++] = second;
  }

private:
  std::uint8_t* out_;
  std::int64_t capacity_;
  std::int64_t pos_ = 0;
  std::int64_t reach_ = 0;
  const char* failText_;
};

// Writes runs and literals of one row. RLE8 counts bytes, which are pixels.
struct Emitter8 {
  StreamWriter& out;
  const EncoderTexts& texts;

  void Run(std::int64_t bytes, std::uint8_t value) { out.Pair(bytes, value); }
  void Literal(const std::uint8_t* bytes, std::int64_t length) {
    VX_ASSERT(length >= 1, texts.emptyLiteral);
    out.Room((length + 1) / 2 * 2 + 6);
    if (length <= 2) {
      // Absolute mode needs at least 3 pixels.
      for (std::int64_t i = 0; i < length; ++i) out.Put(1, bytes[i]);
    } else {
      out.Absolute(length, bytes, length);
    }
  }
};

// RLE4 counts pixels, two a byte; the last byte of a row of odd width holds only one.
struct Emitter4 {
  StreamWriter& out;
  const EncoderTexts& texts;
  std::int64_t left;  // pixels of the row not yet written

  std::int64_t Take(std::int64_t bytes) {
    const std::int64_t p = std::min(2 * bytes, left);
    left -= p;
    return p;
  }
  void Run(std::int64_t bytes, std::uint8_t value) {
    out.Room(6);
    out.Put(Take(bytes), value);
  }
  void Literal(const std::uint8_t* bytes, std::int64_t length) {
    VX_ASSERT(length >= 1, texts.emptyLiteral);
    out.Room((length + 1) / 2 * 2 + 6);
    if (length == 1)
      out.Put(Take(1), bytes[0]);
    else
      out.Absolute(Take(length), bytes, length);
  }
};

// How many of the max bytes from p equal v. Eight bytes at a time: runs are where pictures that
// compress spend their bytes.
std::int64_t CountEqual(const std::uint8_t* p, std::int64_t max, std::uint8_t v) {
  std::int64_t j = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint64_t pattern = 0x0101010101010101ull * v;
    for (; j + 8 <= max; j += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + j, 8);
      if (const std::uint64_t diff = w ^ pattern) return j + std::countr_zero(diff) / 8;
    }
  }
  while (j < max && p[j] == v) ++j;
  return j;
}

// How many of the max bytes from p differ from the byte before them (p[-1] must be readable).
std::int64_t CountDistinct(const std::uint8_t* p, std::int64_t max) {
  std::int64_t j = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    for (; j + 8 <= max; j += 8) {
      std::uint64_t here, before;
      std::memcpy(&here, p + j, 8);
      std::memcpy(&before, p + j - 1, 8);
      const std::uint64_t x = here ^ before;  // a zero byte where a byte equals its neighbour
      // Marks zero bytes; the lowest mark is always exact, which is the one wanted.
      if (const std::uint64_t zero = (x - kOnes) & ~x & kHighs) return j + std::countr_zero(zero) / 8;
    }
  }
  while (j < max && p[j] != p[j - 1]) ++j;
  return j;
}

// Encodes one row of n bytes without look-ahead: every decision depends only on the current
// byte and the state. Equal neighbours always end a literal and start a run; runs and literals
// are cut at maxPiece. The inner loops below only take many steps of the same state at once.
template <class Emitter>
void EncodeRow(const std::uint8_t* row, std::int64_t n, std::int64_t maxPiece, Emitter& emit) {
  enum class State { OneHeld, Run, Literal };
  State state = State::OneHeld;
  std::int64_t start = 0;   // first byte held (run byte, or literal start)
  std::int64_t length = 1;  // run count or literal length
  std::int64_t i = 1;
  while (i < n) {
    const std::uint8_t b = row[i];
    switch (state) {
      case State::OneHeld:
        state = b == row[start] ? State::Run : State::Literal;
        length = 2;
        ++i;
        break;
      case State::Run: {
        const std::uint8_t h = row[start];
        const std::int64_t end = std::min(n, i + (maxPiece - length));
        const std::int64_t j = i + CountEqual(row + i, end - i, h);
        length += j - i;
        i = j;
        if (i < n && (length == maxPiece || row[i] != h)) {
          emit.Run(length, h);
          start = i;
          length = 1;
          state = State::OneHeld;
          ++i;
        }
        break;
      }
      case State::Literal: {
        // The literal's last byte is always the byte before i.
        const std::int64_t end = std::min(n, i + (maxPiece - length));
        const std::int64_t j = i + CountDistinct(row + i, end - i);
        length += j - i;
        i = j;
        if (i == n) break;
        if (row[i] == row[i - 1]) {
          // The repeated byte leaves the literal and begins a run of two with this one.
          emit.Literal(row + start, length - 1);
          start = i - 1;
          length = 2;
          state = State::Run;
        } else {  // full literal
          emit.Literal(row + start, length);
          start = i;
          length = 1;
          state = State::OneHeld;
        }
        ++i;
        break;
      }
    }
  }
  switch (state) {
    case State::OneHeld: emit.Run(1, row[start]); break;
    case State::Run: emit.Run(length, row[start]); break;
    case State::Literal: emit.Literal(row + start, length); break;
  }
}

template <class Depth>
void EncodeRLE(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, const EncoderTexts& texts) {
  const BITMAPINFOHEADER& sh = Source.Header;
  CheckSource(Source, Depth::kBitCount, BI_RGB, texts.badType);

  const Geometry g = PlainGeometry(sh, Depth::kBitCount, texts.badSource);
  const std::int64_t rowBytes = Depth::kBitCount == 8 ? g.width : (g.width + 1) / 2;
  const bool bottomUp = sh.biHeight > 0;

  // The stream may be no longer than the plain pixels. Rows are encoded in bands of stream
  // rows, each into a work buffer of its own; every row takes at least 4 bytes (a code and the
  // line end), so a band's part can start no earlier than 4 bytes a row before it.
  const int bands = static_cast<int>(
      std::min<std::int64_t>(ConversionThreads(2 * std::int64_t{g.size}), g.height));
  std::vector<std::unique_ptr<WorkArray<std::uint8_t>>> work;
  std::vector<StreamWriter> parts;
  for (int band = 0; band < bands; ++band) {
    const std::int64_t capacity = g.size - 4 * (g.height * band / bands);
    work.push_back(std::make_unique<WorkArray<std::uint8_t>>(static_cast<std::size_t>(capacity)));
    parts.emplace_back(work.back()->Data(), capacity, texts.failed);
  }
  RunBands(g.height, bands, [&](int band, std::int64_t begin, std::int64_t end) {
    StreamWriter& out = parts[static_cast<std::size_t>(band)];
    for (std::int64_t k = begin; k < end; ++k) {
      const std::int64_t stored = bottomUp ? k : g.height - 1 - k;
      const std::uint8_t* row = Source.Bits + stored * g.stride;
      if constexpr (Depth::kBitCount == 8) {
        Emitter8 emit{out, texts};
        EncodeRow(row, rowBytes, kMaxPiece8, emit);
      } else {
        Emitter4 emit{out, texts, g.width};
        EncodeRow(row, rowBytes, kMaxPiece4, emit);
      }
      out.EndOfLine();
    }
  });
  // Each part's checks again at its real offset; then the end-of-bitmap code.
  std::int64_t length = 0;
  for (const StreamWriter& part : parts) {
    if (length + part.Reach() > g.size) throw EVxDIBCompressionFailed(texts.failed);
    length += part.Length();
  }
  if (length + 2 > g.size) throw EVxDIBCompressionFailed(texts.failed);

  PixelMemory stream(static_cast<std::int32_t>(length + 2), UseFMO);
  std::uint8_t* to = stream.Bits();
  for (std::size_t band = 0; band < parts.size(); ++band) {
    std::memcpy(to, work[band]->Data(), static_cast<std::size_t>(parts[band].Length()));
    to += parts[band].Length();
  }
  to[0] = 0;  // end of bitmap
  to[1] = 1;

  TDIBInfos result = Source;
  result.Header.biCompression = Depth::kCompression;
  result.Header.biSizeImage = static_cast<std::uint32_t>(length + 2);
  result.Header.biHeight = static_cast<std::int32_t>(g.height);
  stream.CommitTo(result);
  Result = result;
}

}  // namespace

void Convert8BitRLETo8BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  DecodeRLE<Pixels8>(Source, Result, UseFMO, kRLE8Decoder);
}

void Convert4BitRLETo4BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  DecodeRLE<Pixels4>(Source, Result, UseFMO, kRLE4Decoder);
}

void DecodeRLETopLeft(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, int Width,
                      int Height) {
  if (Source.Header.biBitCount == 4)
    DecodeRLE<Pixels4>(Source, Result, UseFMO, kRLE4Decoder, Width, Height);
  else
    DecodeRLE<Pixels8>(Source, Result, UseFMO, kRLE8Decoder, Width, Height);
}

void Convert8BitRGBTo8BitRLE(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  EncodeRLE<Pixels8>(Source, Result, UseFMO, kRLE8Encoder);
}

void Convert4BitRGBTo4BitRLE(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO) {
  EncodeRLE<Pixels4>(Source, Result, UseFMO, kRLE4Encoder);
}

}  // namespace korvel
