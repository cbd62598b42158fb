// Placeholder bodies until the routines of this file are written.
#include "Errors.h"
#include "VxConvert.h"
#include "VxDIB.h"

namespace korvel {
void TVxDIB::Draw(TCanvas&, const TRect&) { AssertionFailed("not built yet", __FILE__, __LINE__); }
THandle TVxDIB::GetPalette() { AssertionFailed("not built yet", __FILE__, __LINE__); }
void TVxDIB::SetPalette(THandle) { AssertionFailed("not built yet", __FILE__, __LINE__); }
}  // namespace korvel
