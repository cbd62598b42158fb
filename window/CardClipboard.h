// Putting a picture on a clipboard, for the window's Copy.
#pragma once

#include "platform/Clipboard.h"
#include "platform/Graphics.h"

namespace korvel {

// Replaces the clipboard's contents with graphic: one block in the graphic's own clipboard
// format, and its palette when it has one. The clipboard is closed also when saving fails.
void CopyToClipboard(TClipboard& clipboard, TGraphic& graphic);

}  // namespace korvel
