// The library's exception family. Each raise carries one fixed message that starts with the
// routine's name, a colon and a blank.
#pragma once

#include "Errors.h"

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

}  // namespace korvel
