// Start and end of the DIB library. A program calls InitializeVxDIB before it uses pictures
// through the framework's picture class, and FinalizeVxDIB when it ends.
//
// These are explicit calls rather than a static object: a static library drops an object file
// that nothing references, so a registration made by a static initializer could silently never
// happen, and its destructor would run at an unspecified point of static destruction.
#pragma once

#include <cstdint>

namespace korvel {

// Registers TVxDIB with TPicture for clipboard format 8 (CF_DIB) and for files with the
// extension "dib" ("Device Independent Bitmap"). A second call does nothing.
void InitializeVxDIB();

// Deletes the shared halftone and black-and-white palettes (when they were made) and removes
// TVxDIB from the picture registry. Safe to call when not initialised.
void FinalizeVxDIB();

// The most pixels (width x height) a picture may have, process-wide. Every picture read (a BMP
// file, a CF_DIB block, a PNG or GIF file through the formats layer) and every picture made or
// resized is checked against it before its pixel memory is taken, so a small file that claims
// an enormous picture is refused at once instead of costing gigabytes. The default takes
// pictures up to 16384 x 16384.
inline constexpr std::int64_t kDefaultVxDIBPixelLimit = std::int64_t{16384} * 16384;

std::int64_t GetVxDIBPixelLimit();
// Limit must be at least 1; anything else raises EVxDIBInvalidDIBPara
// "SetVxDIBPixelLimit: Invalid Limit" and keeps the current limit.
void SetVxDIBPixelLimit(std::int64_t Limit);

// Raises EVxDIBPixelLimit "Routine: Picture of W x H pixels exceeds the limit of N pixels" when
// Width x Height (each at least 0) is more than the limit.
void CheckVxDIBPixelLimit(std::int64_t Width, std::int64_t Height, const char* Routine);

}  // namespace korvel
