// TVxDIB: the picture object. Objects share one TVxInternalDIB until one of them writes to it
// (copy-on-write); assignment between them costs a reference-count increment. Also the one
// public fact of the DIB header layout that code outside the library needs: the length of a
// CF_DIB block's header part.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "VxDIB/VxDIBErrors.h"
#include "VxDIB/VxDIBTypes.h"
#include "VxDIB/VxGraph.h"
#include "VxDIB/VxStorage.h"
#include "platform/Canvas.h"

namespace korvel {

class TVxDIB : public TVxGraphic {
public:
  TVxDIB();
  ~TVxDIB() override;
  TVxDIB(const TVxDIB&) = delete;
  TVxDIB& operator=(const TVxDIB&) = delete;

  const char* ClassName() const override { return "TVxDIB"; }
  std::unique_ptr<TGraphic> NewInstance() const override;

  // Sharing and assignment.
  void Assign(TPersistent* Source) override;
  void AssignTo(TPersistent* Dest) override;
  void UniqueDIB();
  void ReleaseInternalDIB();
  void UpdatePaletteModified();

  // Size and bit count: each replaces the picture by a blank one when the value changes.
  void SetWidth(int Value) override;
  void SetHeight(int Value) override;
  void SetBitCount(int Value);

  // Pixel and palette access.
  int GetWidth() const override;
  int GetHeight() const override;
  bool GetEmpty() const override;
  int GetBitCount() const;
  int ColorCount() const;
  TColor GetColors(int Index) const;
  std::int32_t GetPixels(int X, int Y) const;
  void SetPixels(int X, int Y, std::int32_t Value);
  bool GetUseFMO() const;

  // Pixel format and conversion.
  TVxPixelFormat GetPixelFormat() const;
  void SetPixelFormat(TVxPixelFormat Value);

  // Files and streams (LoadFromFile / SaveToFile come from TGraphic).
  void LoadFromStream(TStream& Stream) override;
  void SaveToStream(TStream& Stream) override;
  // Reads only the top-left Width x Height pixels as shown (Width, Height > 0) of the BMP file in
  // Stream, or all of a smaller picture, and returns the file's own width and height. The file
  // is checked and refused as LoadFromStream checks it; the picture becomes that part, plain, with
  // the file's bit count (24 for a 16- or 32-bit file) and colour table. Pixel memory is taken,
  // and the pixel limit applied, for that part only, and a run-length-encoded file is decoded
  // only into it, so a small file claiming a huge picture costs its own size. A compression that
  // has no plain form here (a bit-field 8-bit file, say) is kept whole as stored, as
  // LoadFromStream keeps it.
  TPictureSize LoadTopLeftFromStream(TStream& Stream, int Width, int Height);

  // Clipboard exchange as CF_DIB blocks.
  void LoadFromClipboardFormat(std::uint16_t Format, THandle Data, THandle Palette) override;
  void SaveToClipboardFormat(std::uint16_t& Format, THandle& Data, THandle& Palette) override;
  std::uint16_t GetClipboardFormat() const override { return 8; }

  // Drawing and palettes.
  void Draw(TCanvas& Canvas, const TRect& Rect) override;
  THandle GetPalette() override;
  void SetPalette(THandle Value) override;

  // Conversion settings, copied by Assign.
  std::uint8_t ReductionMode = 0;  // 0 Low, 1 High
  TColor MonoColor = kWhite;       // the colour that becomes 1 when reducing to 1 bit
  std::uint8_t HalftoneMode = 0;   // 0 own palette, 1 colour halftone, 2 black and white

  // The storage, read only: header, colour table and pixels as stored, and how many objects
  // share it. For korvel-cli info and for tests; valid until this object changes its picture.
  const TVxInternalDIB& Storage() const;
  // The storage for a change in place that no method above makes (a colour table filled entry
  // by entry, a header field set by a test). It is made this object's own first, so no sharer
  // sees the change; the caller keeps the record consistent and calls UpdatePalette after
  // changing the colour table.
  TVxInternalDIB& EditStorage();

private:
  friend class TVxDIBCanvas;

  // Installs New (built completely by the caller) in place of the current picture, then
  // announces the change.
  void ReplaceInternalDIB(std::unique_ptr<TVxInternalDIB> New);
  // Copies the picture into storage of this object's own, whoever else holds the current one.
  void CopyInternalDIB();
  // A new storage with this object's memory kind, holding a blank picture.
  std::unique_ptr<TVxInternalDIB> NewBlank(int Width, int Height, int BitCount, int ClrUsed) const;

  void StartProgress(int Total, const std::string& Text);
  void BeginProgress();
  void StepProgress();
  void EndProgress();

  // Never empty between operations.
  TVxStorageHandle FStorage;

  std::int32_t FProgressCount = 0;
  std::int32_t FProgressTotal = 0;
  std::string FProgressText;
};

// Bytes of the header part at the start of a CF_DIB block (or of a BMP file after its 14-byte
// file header): the information or core header, the three masks of a bit-field picture and the
// colour table, as the library's reader counts them. -1 when the bytes do not start with a
// complete 40- or 12-byte header. The length may exceed the bytes given: callers compare.
std::int64_t DIBHeaderPartLength(std::span<const std::uint8_t> Bytes);

}  // namespace korvel
