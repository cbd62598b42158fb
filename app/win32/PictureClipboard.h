// The system clipboard as the window's Paste reads it: besides CF_DIB, a picture another program
// put there as a PNG file (the registered "PNG" format, which browsers and image programs offer
// beside their 32-bit bitmaps) is read by the PNG reader, so an indexed PNG keeps its palette and
// indices, and a true-colour one arrives in a pixel format the library reads.
#pragma once

#include <vector>

#include "platform/SystemClipboard.h"

namespace korvel::win32 {

class TPictureClipboard : public TSystemClipboard {
public:
  TPictureClipboard();
  ~TPictureClipboard() override;

  void Open() override;
  void Close() override;
  // CF_DIB also when only a PNG is there.
  bool HasFormat(std::uint16_t Format) override;
  // CF_DIB: the PNG when there is one, else the system's CF_DIB. A block made from a PNG stays
  // valid until the last Close (read without Open: until the next read), as the system's copies
  // do. PNG bytes that cannot be read raise the PNG reader's EInvalidGraphic.
  THandle GetAsHandle(std::uint16_t Format) override;

private:
  void ReleaseBlocks();

  std::uint16_t FPngFormat;  // 0 when the system would not register it
  int FOpenCount = 0;
  std::vector<THandle> FBlocks;
};

}  // namespace korvel::win32
