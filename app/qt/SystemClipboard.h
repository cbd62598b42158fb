// TClipboard over the system clipboard (QClipboard). Pictures travel as "image/bmp", a BMP file
// in memory; the CF_DIB block the library exchanges is that file without its 14-byte file
// header. Without a BMP, "image/png" bytes are read as a PNG file is read (palette and indices
// kept), and a picture in some other image format is turned into a 24-bit CF_DIB block, so
// Paste takes whatever picture the clipboard holds.
#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>
#include <vector>

#include "platform/Clipboard.h"

class QClipboard;

namespace korvel::app {

inline constexpr const char* kBmpMimeType = "image/bmp";
inline constexpr const char* kPngMimeType = "image/png";

class SystemClipboard : public korvel::TClipboard {
public:
  explicit SystemClipboard(QClipboard* clipboard);
  ~SystemClipboard() override;

  // Open and Close nest. Blocks handed out by GetAsHandle stay valid until the last Close.
  void Open() override;
  void Close() override;
  // CF_DIB and CF_BITMAP: any picture; CF_METAFILEPICT and CF_ENHMETAFILE: a Windows metafile
  // ("image/x-wmf", "image/x-emf"), which nothing here can read as a DIB.
  bool HasFormat(std::uint16_t Format) override;
  // CF_DIB only: a new global block made from the clipboard's picture, or 0. PNG bytes that
  // cannot be read raise the PNG reader's EInvalidGraphic.
  THandle GetAsHandle(std::uint16_t Format) override;
  // CF_DIB becomes the clipboard's content as "image/bmp" (and as an image for programs that
  // want another format); the handle of any format is released here, since it belongs to the
  // clipboard from now on.
  void SetAsHandle(std::uint16_t Format, THandle Value) override;
  void Clear() override;

private:
  void ReleaseBlocks();

  QClipboard* FClipboard;
  int FOpenCount = 0;
  std::vector<THandle> FBlocks;
};

// The BMP file of a CF_DIB block: a file header whose pixel offset follows the header part
// (information or core header, bit-field masks, colour table). Empty when the block is too short
// to hold a header.
QByteArray BmpFileFromDIBBlock(const QByteArray& block);
// The CF_DIB block of a BMP file: the header part, then the pixels from the file's pixel
// offset. Nothing when the bytes are not a BMP file.
std::optional<QByteArray> DIBBlockFromBmpFile(const QByteArray& file);
// A bottom-up 24-bit CF_DIB block of image. Nothing for a null image or one too large for a DIB.
std::optional<QByteArray> DIBBlockFromImage(const QImage& image);

}  // namespace korvel::app
