// A random conversion request on a decoded picture. Input: byte 0 the request (0..7), byte 1
// the reduction mode (bit 0), bytes 2..4 the mono colour, the rest a BMP file. Whatever the
// request, the picture afterwards has the requested format (or the old one after an error), its
// pixels can be read at the corners, and it saves and loads back to the same bytes.
#include <cstddef>
#include <cstdint>

#include "VxDIB/VxDIB.h"
#include "platform/Streams.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const auto request = static_cast<TVxPixelFormat>(data[0] % 8);
  TVxDIB dib;
  dib.ReductionMode = data[1] & 1;
  dib.MonoColor = ColorValue(data[2], data[3], data[4]);
  TMemoryStream in(std::vector<std::uint8_t>(data + 5, data + size));
  try {
    dib.LoadFromStream(in);
  } catch (const Exception&) {
    return 0;
  }
  // Keep each input cheap: the reductions walk every pixel.
  if (static_cast<std::int64_t>(dib.GetWidth()) * dib.GetHeight() > 512 * 512) return 0;

  TVxPixelFormat before;
  try {
    before = dib.GetPixelFormat();
  } catch (const EVxDIBInvalidDIB&) {
    return 0;
  }
  bool converted = false;
  try {
    if (request != before) dib.SetPixelFormat(request);
    converted = true;
  } catch (const EVxDIBError&) {
    // Damaged run-length data, or a picture that does not compress: the old format stays.
  }
  const TVxPixelFormat after = dib.GetPixelFormat();
  const TVxPixelFormat expected = !converted ? before
                                  : request == vxPfHalftone ? vxPf8Bit
                                  : request == vxPfHalftoneBW ? vxPf1Bit
                                                              : request;
  if (after != expected) __builtin_trap();
  if (after != vxPf4BitRLE && after != vxPf8BitRLE) {
    const int w = dib.GetWidth() - 1, h = dib.GetHeight() - 1;
    dib.GetPixels(0, 0);
    dib.GetPixels(w, h);
    dib.GetPixels(w, 0);
    dib.GetPixels(0, h);
  }
  TMemoryStream out;
  dib.SaveToStream(out);
  out.Seek(0, TSeekOrigin::soBeginning);
  TVxDIB again;
  again.LoadFromStream(out);
  TMemoryStream out2;
  again.SaveToStream(out2);
  if (out.Data() != out2.Data()) __builtin_trap();
  return 0;
}
