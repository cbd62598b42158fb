/*
 * Puts a graphic's own clipboard format and palette on the clipboard, closing it before rethrowing
 * any failure.
 */
#include "window/CardClipboard.h"

namespace korvel {

void CopyToClipboard(TClipboard& clipboard, TGraphic& graphic) {
  clipboard.Open();
  try {
    std::uint16_t format = 0;
    THandle data = 0;
    THandle palette = 0;
    graphic.SaveToClipboardFormat(format, data, palette);
    // Cleared only after the save succeeded, so a failed save keeps the old contents.
    clipboard.Clear();
    clipboard.SetAsHandle(format, data);
    if (palette != 0) clipboard.SetAsHandle(CF_PALETTE, palette);
  } catch (...) {
    clipboard.Close();
    throw;
  }
  clipboard.Close();
}

}  // namespace korvel
