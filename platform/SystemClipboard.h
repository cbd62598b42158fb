// TClipboard over the Windows clipboard (Windows build only).
//
// Blocks travel as the system's own global memory: SetAsHandle hands the HGLOBAL behind one of
// our global blocks (or the HPALETTE behind one of our palettes) to the system, which owns it
// from then on. What GetAsHandle reads is copied into a new block (palette) of ours, so the
// handle table's size and lock checks apply to foreign data as to our own; those copies stay
// the clipboard's and are released at the last Close (read without Open: at the next read).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Errors.h"

struct HWND__;

namespace korvel {

// The system clipboard could not be opened (another program holds it) or refused data.
KORVEL_EXCEPTION(EClipboardException, Exception);

inline constexpr const char* kCannotOpenClipboard = "Cannot open clipboard";
inline constexpr const char* kCannotSetClipboardData = "Cannot set clipboard data";

class TSystemClipboard : public TClipboard {
public:
  TSystemClipboard();
  ~TSystemClipboard() override;
  TSystemClipboard(const TSystemClipboard&) = delete;
  TSystemClipboard& operator=(const TSystemClipboard&) = delete;

  // Open and Close nest; the system clipboard is opened by the first Open and closed by the
  // last Close. Open raises EClipboardException when the clipboard stays busy.
  void Open() override;
  void Close() override;
  // What the system offers, its synthesized formats included (CF_DIB for a CF_BITMAP).
  bool HasFormat(std::uint16_t Format) override;
  // A copy of the system's data as a handle of ours: a global block, or a palette for
  // CF_PALETTE; 0 when the format is missing, is a GDI object with no handle kind here
  // (CF_BITMAP, metafiles), or cannot be copied.
  THandle GetAsHandle(std::uint16_t Format) override;
  // Gives Value to the system clipboard; the first call of an Open ... Close empties the
  // clipboard first, so a copy replaces what was there. Value belongs to the clipboard from
  // now on: when the system refuses it, it is released and EClipboardException raised. A
  // handle of no kind the system takes is released and ignored.
  void SetAsHandle(std::uint16_t Format, THandle Value) override;
  void Clear() override;

private:
  void ReleaseCopies();
  void Adding();

  HWND__* FWindow = nullptr;  // message-only window that owns what we put there
  int FOpenCount = 0;
  bool FEmptied = false;
  std::vector<std::pair<std::uint16_t, THandle>> FCopies;
};

}  // namespace korvel
