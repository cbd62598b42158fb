// Placeholder bodies until the routines of this file are written.
#include "Errors.h"
#include "VxConvert.h"
#include "VxDIB.h"

namespace korvel {
void TVxDIB::LoadFromClipboardFormat(std::uint16_t, THandle, THandle) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void TVxDIB::SaveToClipboardFormat(std::uint16_t&, THandle&, THandle&) { AssertionFailed("not built yet", __FILE__, __LINE__); }
}  // namespace korvel
