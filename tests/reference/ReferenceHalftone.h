// The conversions to 1 bit by exact match and the two error-diffusion halftones, as their rules
// state them, one pixel and one component at a time in plain integers. Sources are uncompressed
// pictures of 1, 4, 8 or 24 bits (24 only for the exact match of a true-colour picture) whose
// buffers hold their rows.
#pragma once

#include "VxDIB/VxDIBTypes.h"
#include "tests/reference/ReferenceOutcome.h"

namespace korvel::reference {

// Each pixel whose colour is exactly mono becomes 1 (white), every other 0 (black).
Outcome ToOneBit(const TDIBInfos& source, TColor mono);

// Error diffusion to the 215-colour halftone palette (8 bit).
Outcome HalftoneColour(const TDIBInfos& source);

// Error diffusion to black and white (1 bit).
Outcome HalftoneBlackWhite(const TDIBInfos& source);

}  // namespace korvel::reference
