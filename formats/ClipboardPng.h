// Pictures other programs put on a clipboard as PNG file bytes, for the windows' Paste: read as
// a PNG file is read (palette and indices kept), and handed on as the CF_DIB block the library
// pastes from.
#pragma once

#include <cstdint>
#include <span>

#include "platform/Memory.h"

namespace korvel {

// What errors call the clipboard's PNG bytes, in place of a file name.
inline constexpr const char* kClipboardPngName = "クリップボードのPNG画像";

// A new global block holding the CF_DIB of the PNG file Png; the caller owns it. Bytes that are
// no readable PNG raise the reader's EInvalidGraphic, naming kClipboardPngName.
THandle DIBBlockFromPng(std::span<const std::uint8_t> Png);

}  // namespace korvel
