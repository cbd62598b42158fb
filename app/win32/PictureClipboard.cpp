/*
 * Serves CF_DIB from a PNG on the clipboard: HasFormat reports CF_DIB when only a PNG is there,
 * and GetAsHandle converts the PNG bytes into a DIB block this object owns. Blocks wait in FBlocks
 * until the outermost Close, destruction, or the next read made without Open.
 */
#include "app/win32/PictureClipboard.h"

#include <windows.h>

#include "formats/ClipboardPng.h"
#include "platform/Memory.h"

namespace korvel::win32 {

// RegisterClipboardFormatW gives 0 on failure, which turns the PNG path off at every check of
// FPngFormat.
TPictureClipboard::TPictureClipboard()
    : FPngFormat(static_cast<std::uint16_t>(::RegisterClipboardFormatW(L"PNG"))) {}

TPictureClipboard::~TPictureClipboard() { ReleaseBlocks(); }

void TPictureClipboard::Open() {
  TSystemClipboard::Open();
  ++FOpenCount;
}

void TPictureClipboard::Close() {
  // A Close without a matching Open does nothing, so the count never drops below zero.
  if (FOpenCount == 0) return;
  TSystemClipboard::Close();
  if (--FOpenCount == 0) ReleaseBlocks();
}

void TPictureClipboard::ReleaseBlocks() {
  for (const THandle block : FBlocks) korvel::GlobalFree(block);
  FBlocks.clear();
}

bool TPictureClipboard::HasFormat(std::uint16_t Format) {
  if (TSystemClipboard::HasFormat(Format)) return true;
  return Format == CF_DIB && FPngFormat != 0 && TSystemClipboard::HasFormat(FPngFormat);
}

THandle TPictureClipboard::GetAsHandle(std::uint16_t Format) {
  if (Format != CF_DIB || FPngFormat == 0 || !TSystemClipboard::HasFormat(FPngFormat))
    return TSystemClipboard::GetAsHandle(Format);
  // A read without Open frees the previous read's block, keeping only the newest.
  if (FOpenCount == 0) ReleaseBlocks();
  // The system clipboard stays open while the PNG bytes are read (the base class nests), which
  // leaves this class's own blocks alone.
  TSystemClipboard::Open();
  // Closes the system clipboard on every return and throw, through the base Close so the count and
  // blocks stay untouched.
  struct Closer {
    TPictureClipboard* c;
    ~Closer() { c->TSystemClipboard::Close(); }
  } closer{this};
  const THandle png = TSystemClipboard::GetAsHandle(FPngFormat);
  if (png == 0) return TSystemClipboard::GetAsHandle(Format);
  const auto* bytes = static_cast<const std::uint8_t*>(korvel::GlobalLock(png));
  if (!bytes) return 0;
  THandle block = 0;
  // The PNG is unlocked before the reader's exception goes on.
  try {
    block = DIBBlockFromPng(std::span(bytes, korvel::GlobalSize(png)));
  } catch (...) {
    korvel::GlobalUnlock(png);
    throw;
  }
  korvel::GlobalUnlock(png);
  try {
    FBlocks.push_back(block);
  } catch (...) {
    korvel::GlobalFree(block);
    throw;
  }
  return block;
}

}  // namespace korvel::win32
