#include "platform/SystemClipboard.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/HandleTable.h"
#include "platform/Memory.h"
#include "platform/Palette.h"

namespace korvel {

namespace {

// Another program may hold the clipboard for a moment (a clipboard viewer reading what we just
// put there): a few short tries before giving up.
constexpr int kOpenTries = 20;
constexpr DWORD kOpenRetryMs = 10;

bool OpenSystemClipboard(HWND window) {
  for (int i = 0; i < kOpenTries; ++i) {
    if (::OpenClipboard(window)) return true;
    ::Sleep(kOpenRetryMs);
  }
  return false;
}

// Formats whose data is a GDI object or nothing, not a global memory block.
bool IsObjectFormat(UINT format) {
  switch (format) {
    case CF_BITMAP:
    case CF_METAFILEPICT:  // a block holding a metafile handle: copying it copies no picture
    case CF_PALETTE:
    case CF_ENHMETAFILE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
    case CF_DSPENHMETAFILE:
      return true;
    default:
      return false;
  }
}

// A new block of ours holding the bytes of a system global block; 0 when it cannot be read or
// copied.
THandle CopyGlobalBlock(HGLOBAL source) {
  const SIZE_T size = ::GlobalSize(source);
  if (size == 0) return 0;  // not a block, or discarded
  const void* from = ::GlobalLock(source);
  if (!from) return 0;
  THandle block = korvel::GlobalAlloc(size);
  if (void* to = block ? korvel::GlobalLock(block) : nullptr) {
    std::memcpy(to, from, size);
    korvel::GlobalUnlock(block);
  } else if (block) {
    korvel::GlobalFree(block);
    block = 0;
  }
  ::GlobalUnlock(source);
  return block;
}

// A new palette of ours with the entries of a system palette (at most 256, as ours hold).
THandle CopyPalette(HPALETTE source) {
  const UINT count = std::min<UINT>(::GetPaletteEntries(source, 0, 0, nullptr), 256);
  if (count == 0) return 0;
  PALETTEENTRY entries[256];
  if (::GetPaletteEntries(source, 0, count, entries) != count) return 0;
  TPaletteEntry ours[256];
  for (UINT i = 0; i < count; ++i)
    ours[i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue, entries[i].peFlags};
  return korvel::CreatePalette(ours, static_cast<int>(count));
}

void ReleaseHandle(std::uint16_t format, THandle handle) {
  if (format == CF_PALETTE)
    korvel::DeleteObject(handle);
  else
    korvel::GlobalFree(handle);
}

// Takes Value out of the handle table and gives back the system object behind it, which the
// caller then owns; nullptr when Value is not of the kind Format needs (it is released).
HANDLE TakeNative(std::uint16_t format, THandle value) {
  if (format == CF_PALETTE) {
    const auto palette = handles::Remove<handles::PaletteObject>(value);
    return palette ? static_cast<HANDLE>(palette->native) : nullptr;
  }
  if (IsObjectFormat(format)) {
    ReleaseHandle(format, value);
    return nullptr;
  }
  const auto block = handles::Remove<handles::GlobalBlockObject>(value);
  if (!block) return nullptr;
  // The system takes the block unlocked.
  for (int i = 0; i < block->locks; ++i) ::GlobalUnlock(block->native);
  return static_cast<HANDLE>(block->native);
}

void FreeNative(std::uint16_t format, HANDLE native) {
  if (format == CF_PALETTE)
    ::DeleteObject(static_cast<HPALETTE>(native));
  else
    ::GlobalFree(static_cast<HGLOBAL>(native));
}

}  // namespace

TSystemClipboard::TSystemClipboard() {
  // A message-only window owns what we put on the clipboard; without one the system would
  // take data from no owner.
  FWindow = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
}

TSystemClipboard::~TSystemClipboard() {
  if (FOpenCount > 0) ::CloseClipboard();
  ReleaseCopies();
  // The data stays on the clipboard when its owner window goes.
  if (FWindow) ::DestroyWindow(FWindow);
}

void TSystemClipboard::Open() {
  if (FOpenCount == 0) {
    if (!OpenSystemClipboard(FWindow)) throw EClipboardException(kCannotOpenClipboard);
    FEmptied = false;
  }
  ++FOpenCount;
}

void TSystemClipboard::Close() {
  if (FOpenCount == 0) return;
  if (--FOpenCount > 0) return;
  ::CloseClipboard();
  ReleaseCopies();
}

void TSystemClipboard::ReleaseCopies() {
  for (const auto& [format, handle] : FCopies) ReleaseHandle(format, handle);
  FCopies.clear();
}

bool TSystemClipboard::HasFormat(std::uint16_t Format) {
  return ::IsClipboardFormatAvailable(Format) != 0;
}

THandle TSystemClipboard::GetAsHandle(std::uint16_t Format) {
  const bool wasOpen = FOpenCount > 0;
  if (wasOpen) {
    // The clipboard cannot change while we hold it open: one copy serves every read.
    const auto it = std::find_if(FCopies.begin(), FCopies.end(),
                                 [&](const auto& copy) { return copy.first == Format; });
    if (it != FCopies.end()) return it->second;
  } else {
    ReleaseCopies();
    if (!OpenSystemClipboard(FWindow)) throw EClipboardException(kCannotOpenClipboard);
  }
  THandle copy = 0;
  if (Format == CF_PALETTE || !IsObjectFormat(Format)) {
    if (HANDLE data = ::GetClipboardData(Format)) {
      copy = Format == CF_PALETTE ? CopyPalette(static_cast<HPALETTE>(data))
                                  : CopyGlobalBlock(static_cast<HGLOBAL>(data));
    }
  }
  if (copy) {
    try {
      FCopies.emplace_back(Format, copy);
    } catch (...) {
      ReleaseHandle(Format, copy);
      if (!wasOpen) ::CloseClipboard();
      throw;
    }
  }
  if (!wasOpen) ::CloseClipboard();
  return copy;
}

void TSystemClipboard::Adding() {
  // The first data of an Open ... Close replaces the clipboard's contents, and makes our
  // window their owner.
  if (FEmptied) return;
  ::EmptyClipboard();
  FEmptied = true;
}

void TSystemClipboard::SetAsHandle(std::uint16_t Format, THandle Value) {
  if (Value == 0) return;
  try {
    Open();
  } catch (...) {
    ReleaseHandle(Format, Value);
    throw;
  }
  struct Closer {
    TSystemClipboard* c;
    ~Closer() { c->Close(); }
  } closer{this};
  Adding();
  HANDLE native = TakeNative(Format, Value);
  if (!native) return;
  if (!::SetClipboardData(Format, native)) {
    FreeNative(Format, native);
    throw EClipboardException(kCannotSetClipboardData);
  }
}

void TSystemClipboard::Clear() {
  Open();
  ::EmptyClipboard();
  FEmptied = true;
  Close();
}

}  // namespace korvel
