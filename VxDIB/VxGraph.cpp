/*
 * Loads the graphic from the clipboard's data in the class's own format and its palette; any other
 * source goes to the base class.
 */
#include "VxDIB/VxGraph.h"

#include "platform/Clipboard.h"

namespace korvel {

void TVxGraphic::Assign(TPersistent* Source) {
  auto* clipboard = dynamic_cast<TClipboard*>(Source);
  if (!clipboard) {
    TGraphic::Assign(Source);
    return;
  }
  clipboard->Open();
  // Closes the clipboard on every exit, even when a read or the load throws.
  struct Closer {
    TClipboard* c;
    ~Closer() { c->Close(); }
  } closer{clipboard};
  const std::uint16_t format = GetClipboardFormat();
  const THandle data = clipboard->GetAsHandle(format);
  const THandle palette = clipboard->GetAsHandle(CF_PALETTE);
  LoadFromClipboardFormat(format, data, palette);
}

}  // namespace korvel
