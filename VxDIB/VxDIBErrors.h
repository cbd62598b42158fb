// The library's exception family. Each raise carries one fixed message that starts with the
// routine's name, a colon and a blank.
#pragma once

#include "platform/Errors.h"

namespace korvel {

KORVEL_EXCEPTION(EVxDIBError, Exception);
KORVEL_EXCEPTION(EVxDIBInvalidDIB, EVxDIBError);
KORVEL_EXCEPTION(EVxDIBInvalidDIBFile, EVxDIBError);
KORVEL_EXCEPTION(EVxDIBInvalidDIBPara, EVxDIBError);
KORVEL_EXCEPTION(EVxDIBBadDIBType, EVxDIBError);
KORVEL_EXCEPTION(EVxDIBPaletteIndexRange, EVxDIBError);
KORVEL_EXCEPTION(EVxDIBPixelPositionRange, EVxDIBError);
KORVEL_EXCEPTION(EVxDIBInvalidPalette, EVxDIBError);
KORVEL_EXCEPTION(EVxDIBCompressionFailed, EVxDIBError);
KORVEL_EXCEPTION(EVxDIBCanvasFailed, EVxDIBError);
// A picture larger than the library's pixel limit (VxLibrary.h); its message names the size and
// the limit.
KORVEL_EXCEPTION(EVxDIBPixelLimit, EVxDIBError);

}  // namespace korvel
