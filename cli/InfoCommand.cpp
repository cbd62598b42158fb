// korvel-cli info FILE [--palette] [--pixels]: the header facts of a picture, one per line.
#include <cstdio>
#include <iostream>
#include <memory>

#include "VxDIB/VxDIB.h"
#include "cli/CliSupport.h"
#include "formats/Picture.h"
#include "platform/Errors.h"

namespace korvel::cli {

namespace {

// The name is taken by the pixel format's position in kNames. A storage that GetPixelFormat
// rejects with EVxDIBInvalidDIB prints as "invalid" instead of ending the command.
const char* FormatName(const TVxInternalDIB& dib) {
  static constexpr const char* kNames[] = {"1bit", "4bit", "4bit-rle", "8bit", "8bit-rle", "24bit"};
  try {
    return kNames[dib.GetPixelFormat()];
  } catch (const EVxDIBInvalidDIB&) {
    return "invalid";
  }
}

// Writes one text line per pixel row, with cells separated by single blanks. A 24-bit picture
// prints each pixel as hex red, green and blue; any other picture prints each pixel's palette
// index in decimal.
void PrintPixels(TVxDIB& dib) {
  // Run-length-encoded pictures are decoded on a copy that shares the loaded picture.
  TVxDIB plain;
  plain.Assign(&dib);
  const TVxPixelFormat format = plain.GetPixelFormat();
  if (format == vxPf8BitRLE) plain.SetPixelFormat(vxPf8Bit);
  if (format == vxPf4BitRLE) plain.SetPixelFormat(vxPf4Bit);

  // The bit count is read after the run-length decoding, so a decoded 4-bit or 8-bit picture still
  // prints indices.
  const bool trueColor = plain.GetBitCount() == 24;
  std::string line;
  char cell[16];
  std::cout << "pixels:\n";
  for (int y = 0; y < plain.GetHeight(); ++y) {
    line.clear();
    for (int x = 0; x < plain.GetWidth(); ++x) {
      const std::int32_t v = plain.GetPixels(x, y);
      if (trueColor) {
        const TColor c = static_cast<TColor>(v);
        // The low byte of a TColor is red. For example, 0x00336699 prints as "996633".
        std::snprintf(cell, sizeof cell, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      } else {
        std::snprintf(cell, sizeof cell, "%d", v);
      }
      if (x) line += ' ';
      line += cell;
    }
    // Each row is built whole and written with one stream insertion.
    line += '\n';
    std::cout << line;
  }
}

}  // namespace

// Reads exactly one FILE, loads it, and prints the storage's header facts. The palette and the
// pixels follow only when their flags are given.
int RunInfo(const Args& args) {
  std::string file;
  bool palette = false, pixels = false;
  for (const std::string& a : args) {
    CheckHelp(a);
    if (a == "--palette")
      palette = true;
    else if (a == "--pixels")
      pixels = true;
    else if (IsOption(a))
      throw UsageError{"unknown option " + a};
    else if (file.empty())
      file = a;
    else
      throw UsageError{"info takes one file"};
  }
  if (file.empty()) throw UsageError{"info needs a file"};
  RefuseTerminals(file, "");

  TVxDIB dib;
  try {
    LoadInput(dib, file);  // a PNG or GIF file is described as the DIB it loads as
    const TVxInternalDIB& in = dib.Storage();
    const BITMAPINFOHEADER& h = in.DIBInfos.Header;
    std::cout << "size: " << in.Width << 'x' << in.Height << '\n'
              << "bit-count: " << h.biBitCount << '\n'
              << "compression: " << h.biCompression << '\n'
              << "pixel-format: " << FormatName(in) << '\n'
              << "colors: " << h.biClrUsed << '\n'
              << "top-down: " << (h.biHeight < 0 ? "yes" : "no") << '\n';
    if (palette) {
      std::cout << "palette:\n";
      // Each palette entry prints as its index, then red, green and blue in decimal.
      for (int i = 0; i < dib.ColorCount(); ++i) {
        const TColor c = dib.GetColors(i);
        std::cout << i << ": " << (c & 0xFF) << ' ' << ((c >> 8) & 0xFF) << ' ' << ((c >> 16) & 0xFF)
                  << '\n';
      }
    }
    if (pixels) PrintPixels(dib);
  } catch (const Exception& e) {
    // Lines already printed leave standard output before the error report is made.
    std::cout.flush();
    ReportError(InputName(file), e.Message());
    return kInputFailed;
  }
  return 0;
}

}  // namespace korvel::cli
