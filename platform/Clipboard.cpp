/*
 * Keeps clipboard handles in a map keyed by format number, and picks which clipboard the program
 * uses. Replacing or clearing a format releases the handle it held: a palette object for
 * CF_PALETTE, a memory block otherwise.
 */
#include "platform/Clipboard.h"

#include "platform/Palette.h"

namespace korvel {

namespace {

// A handle of CF_PALETTE is a palette object; every other format holds a global memory block.
void ReleaseHandle(std::uint16_t format, THandle handle) {
  if (!handle) return;
  if (format == CF_PALETTE)
    DeleteObject(handle);
  else
    GlobalFree(handle);
}

TClipboard* gInstalled = nullptr;

}  // namespace

InProcessClipboard::~InProcessClipboard() { Clear(); }

void InProcessClipboard::Open() {
  ++FOpenCalls;
  ++FOpenCount;
}

void InProcessClipboard::Close() {
  ++FCloseCalls;
  // An extra Close is still counted but never pushes the open count below 0.
  if (FOpenCount > 0) --FOpenCount;
}

bool InProcessClipboard::HasFormat(std::uint16_t Format) { return FData.count(Format) != 0; }

THandle InProcessClipboard::GetAsHandle(std::uint16_t Format) {
  auto it = FData.find(Format);
  return it == FData.end() ? 0 : it->second;
}

void InProcessClipboard::SetAsHandle(std::uint16_t Format, THandle Value) {
  auto it = FData.find(Format);
  if (it != FData.end()) {
    // Setting the same handle again must not free it, since it stays stored.
    if (it->second != Value) ReleaseHandle(Format, it->second);
    it->second = Value;
  } else {
    FData.emplace(Format, Value);
  }
}

void InProcessClipboard::Clear() {
  for (const auto& [format, handle] : FData) ReleaseHandle(format, handle);
  FData.clear();
}

TClipboard& Clipboard() {
  static InProcessClipboard inProcess;
  // The in-process clipboard serves whenever none is installed or after SetClipboard(nullptr).
  return gInstalled ? *gInstalled : inProcess;
}

void SetClipboard(TClipboard* Value) { gInstalled = Value; }

}  // namespace korvel
