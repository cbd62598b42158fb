// Placeholder bodies until the routines of this file are written.
#include "Errors.h"
#include "VxConvert.h"
#include "VxDIB.h"

namespace korvel {
void ConvertTrueColorTo8BitRGBLow(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void ConvertTrueColorTo4BitRGBLow(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void ConvertTrueColorTo8BitRGBHigh(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void ConvertTrueColorTo4BitRGBHigh(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&) { AssertionFailed("not built yet", __FILE__, __LINE__); }
void Convert8BitRGBTo4BitRGB(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&) { AssertionFailed("not built yet", __FILE__, __LINE__); }
}  // namespace korvel
