// TVxDIB: the picture object. Objects share one TVxInternalDIB until one of them writes to it
// (copy-on-write); assignment between them costs a reference-count increment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Canvas.h"
#include "VxDIBErrors.h"
#include "VxDIBTypes.h"
#include "VxGraph.h"
#include "VxStorage.h"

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

  // The storage, for the library's own code and for tests. Never null between operations.
  TVxInternalDIB* InternalDIB = nullptr;

private:
  // Installs New (built completely by the caller) in place of the current picture, then
  // announces the change.
  void ReplaceInternalDIB(std::unique_ptr<TVxInternalDIB> New);
  // A new storage with this object's memory kind, holding a blank picture.
  std::unique_ptr<TVxInternalDIB> NewBlank(int Width, int Height, int BitCount, int ClrUsed) const;

  void StartProgress(int Total, const std::string& Text);
  void BeginProgress();
  void StepProgress();
  void EndProgress();

  std::int32_t FProgressCount = 0;
  std::int32_t FProgressTotal = 0;
  std::string FProgressText;
};

}  // namespace korvel
