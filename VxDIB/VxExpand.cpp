// Placeholder bodies until the routines of this file are written.
#include "Errors.h"
#include "VxConvert.h"
#include "VxDIB.h"

namespace korvel {
void Convert1BitRGBTo4BitRGB(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert1BitRGBTo8BitRGB(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert4BitRGBTo8BitRGB(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert1BitRGBToTrueColor(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert4BitRGBToTrueColor(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert8BitRGBToTrueColor(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
}  // namespace korvel
