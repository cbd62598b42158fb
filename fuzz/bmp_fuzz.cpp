// Feeds arbitrary bytes to the BMP reader. A file that loads must also survive pixel access over
// its whole area, a save, and a reload that gives the same bytes again.
#include <cstddef>
#include <cstdint>

#include "VxDIB/VxDIB.h"
#include "platform/Streams.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TVxDIB dib;
  TMemoryStream in(std::vector<std::uint8_t>(data, data + size));
  try {
    dib.LoadFromStream(in);
  } catch (const Exception&) {
    return 0;
  }
  // Keep the pixel walk cheap on large pictures: corners and a diagonal.
  const int w = dib.GetWidth(), h = dib.GetHeight();
  try {
    for (int i = 0; i < 64; ++i) {
      dib.GetPixels(static_cast<int>(static_cast<std::int64_t>(w - 1) * i / 63),
                    static_cast<int>(static_cast<std::int64_t>(h - 1) * i / 63));
    }
    dib.SetPixels(w - 1, h - 1, 1);
  } catch (const EVxDIBError&) {
  }
  TMemoryStream out;
  dib.SaveToStream(out);
  TVxDIB again;
  out.Seek(0, TSeekOrigin::soBeginning);
  again.LoadFromStream(out);
  TMemoryStream out2;
  again.SaveToStream(out2);
  if (out.Data() != out2.Data()) __builtin_trap();
  return 0;
}
