// The DIB header part, read and written in one place for BMP files and CF_DIB clipboard blocks:
// the 40-byte information header or the 12-byte core header, the three masks of a bit-field
// picture, and the colour table. Every field is decoded and encoded byte by byte as
// little-endian, so the layout in memory of BITMAPINFOHEADER never meets the bytes outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "VxDIB/VxDIBTypes.h"

namespace korvel {

class TStream;

inline constexpr std::int64_t kInfoHeaderSize = 40;
inline constexpr std::int64_t kCoreHeaderSize = 12;
inline constexpr std::int64_t kMaskBytes = 12;  // three 32-bit masks after a bit-field header

inline std::uint16_t LoadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Where a DIB comes from. Both hold the same layout; they differ in which checks run when, with
// which messages, and in which bit counts and masks they take (VxDIBHeader.cpp lists it all).
enum class TDIBSource : std::uint8_t { BmpFile, ClipboardBlock };

// Reads that ask for exactly the bytes they need. Over a stream, data that ends too soon raises
// the stream's EReadError, and a skip is a seek that may pass the end (the read after it
// fails). Over a run of bytes, both raise EVxDIBInvalidDIB with the message given.
class DIBByteReader {
public:
  // The most one Read returns: the masks and 256 colour entries.
  static constexpr std::size_t kMaxRead = kMaskBytes + 4 * kMaxColors;

  explicit DIBByteReader(TStream& Stream) : FStream(&Stream) {}
  DIBByteReader(std::span<const std::uint8_t> Bytes, const char* ShortMessage)
      : FBytes(Bytes), FShortMessage(ShortMessage) {}
  DIBByteReader(const DIBByteReader&) = delete;
  DIBByteReader& operator=(const DIBByteReader&) = delete;

  // The next Count (at most kMaxRead) bytes, valid until the next Read.
  const std::uint8_t* Read(std::size_t Count);
  void Skip(std::int64_t Count);

private:
  TStream* FStream = nullptr;
  std::span<const std::uint8_t> FBytes;
  const char* FShortMessage = nullptr;
  std::uint8_t FBuffer[kMaxRead];
};

// Reads the header part into Infos.Header and Infos.ColorTable and returns its length in the
// source. The header is left in its stored form: 40 bytes (a core header converted, with its
// full colour count), resolutions of 0 set to 96 dots per inch, biClrUsed at most 256 (0 read
// as the full table of a 1-, 4- or 8-bit picture). A bit-field picture's masks take the first
// three table slots, its colours the slots after them. Infos must be fresh (table zeroed).
std::int64_t ReadDIBHeaderPart(DIBByteReader& In, TDIBSource Source, TDIBInfos& Infos);

// The checks on a header part that was read: width and height, the bit count where the source
// checks it only here, and that plain rows of the picture fit the signed 32-bit pixel size.
// Returns the size of those rows (24-bit rows for a 16- or 32-bit picture).
std::int64_t CheckDIBHeader(const BITMAPINFOHEADER& Header, TDIBSource Source);

// The channel masks (red, green, blue) of a 16- or 32-bit picture; raises "Invalid Masks" when
// it has none or one of them is 0.
void DIBMasks(const TDIBInfos& Infos, TDIBSource Source, std::uint32_t Masks[3]);

// Raises the source's "Bitmap is too Large".
[[noreturn]] void RaiseBitmapTooLarge(TDIBSource Source);

// The 40-byte information header of Header, as files and blocks hold it.
void EncodeInfoHeader(const BITMAPINFOHEADER& Header, std::uint8_t* Out);

}  // namespace korvel
