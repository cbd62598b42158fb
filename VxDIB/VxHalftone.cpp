// Placeholder bodies until the routines of this file are written.
#include "Errors.h"
#include "VxConvert.h"
#include "VxDIB.h"

namespace korvel {
void ConvertTrueColorTo1BitRGB(const TDIBInfos&, TDIBInfos&, bool, TColor) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert8BitTo1BitRGB(const TDIBInfos&, TDIBInfos&, bool, TColor) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert4BitRGBTo1BitRGB(const TDIBInfos&, TDIBInfos&, bool, TColor) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void ConvertToHalfTone(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void ConvertToHalfToneBW(const TDIBInfos&, TDIBInfos&, bool) { AssertionFailed("not built yet", __FILE__, __LINE__); }
}  // namespace korvel
