/*
 * Builds BMP bytes for tests: BuildBmp writes the file header with its size and pixel offset as
 * zero, then the header, masks, colours, gap and pixels in that order, and patches those two
 * fields afterwards from the real layout unless the spec gives them. The other helpers make colour
 * tables and move pictures to and from byte vectors.
 */
#include "tests/BmpBuilder.h"

#include <fstream>
#include <iterator>

#include "platform/Streams.h"
#include "platform/SystemPaths.h"

namespace korvel::test {

namespace {

// Little-endian, low byte first: 0x1234 gives 0x34 then 0x12.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Overwrites four bytes in place, little-endian; out must already hold at least at + 4 bytes.
void Set32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

Bytes BuildBmp(const BmpSpec& s) {
  Bytes out;
  Put16(out, 0x4D42);
  Put32(out, 0);  // bfSize, set below
  Put32(out, 0);  // reserved
  Put32(out, 0);  // bfOffBits, set below
  Put32(out, s.headerSize);
  // The core header keeps only the low 16 bits of width and height.
  if (s.headerSize == 12) {
    Put16(out, static_cast<std::uint32_t>(s.width));
    Put16(out, static_cast<std::uint32_t>(s.height));
    Put16(out, s.planes);
    Put16(out, s.bitCount);
  } else {
    Put32(out, static_cast<std::uint32_t>(s.width));
    Put32(out, static_cast<std::uint32_t>(s.height));
    Put16(out, s.planes);
    Put16(out, s.bitCount);
    Put32(out, s.compression);
    Put32(out, s.sizeImage);
    Put32(out, static_cast<std::uint32_t>(s.xPelsPerMeter));
    Put32(out, static_cast<std::uint32_t>(s.yPelsPerMeter));
    Put32(out, s.clrUsed);
    Put32(out, s.clrImportant);
  }
  for (std::uint32_t m : s.masks) Put32(out, m);
  out.insert(out.end(), s.colors.begin(), s.colors.end());
  out.insert(out.end(), s.gap.begin(), s.gap.end());
  // Measured before the pixels go in: a 40-byte header with four colour quads and no masks or gap
  // gives 14 + 40 + 16 = 70.
  const auto offBits = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  // Offset 2 follows the 2-byte signature, and offset 10 follows the size and the reserved field.
  Set32(out, 2, s.bfSize.value_or(static_cast<std::uint32_t>(out.size())));
  Set32(out, 10, s.bfOffBits.value_or(offBits));
  return out;
}

Bytes GreyishQuads(int count) {
  Bytes out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<std::uint8_t>(i));
    // The casts wrap modulo 256, so i = 100 gives (100, 200, 44).
    out.push_back(static_cast<std::uint8_t>(2 * i));
    out.push_back(static_cast<std::uint8_t>(3 * i));
    out.push_back(0);
  }
  return out;
}

Bytes Quad(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  return {blue, green, red, 0};
}

void LoadBytes(TVxDIB& dib, const Bytes& bytes) {
  TMemoryStream stream(bytes);
  dib.LoadFromStream(stream);
}

Bytes SaveBytes(const TVxDIB& dib) {
  // Saved from a picture of its own that shares dib's storage, so that a read-only picture can
  // be saved too.
  TVxDIB shared;
  shared.Assign(const_cast<TVxDIB*>(&dib));
  TMemoryStream stream;
  shared.SaveToStream(stream);
  return stream.Data();
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  // A file that cannot be opened gives empty bytes.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace korvel::test
