// Placeholder bodies until the routines of this file are written.
#include "Errors.h"
#include "VxConvert.h"
#include "VxDIB.h"

namespace korvel {
void Convert8BitRLETo8BitRGB(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert4BitRLETo4BitRGB(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert8BitRGBTo8BitRLE(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert4BitRGBTo4BitRLE(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
}  // namespace korvel
