// Start and end of the DIB library. A program calls InitializeVxDIB before it uses pictures
// through the framework's picture class, and FinalizeVxDIB when it ends.
//
// These are explicit calls rather than a static object: a static library drops an object file
// that nothing references, so a registration made by a static initializer could silently never
// happen, and its destructor would run at an unspecified point of static destruction.
#pragma once

namespace korvel {

// Registers TVxDIB with TPicture for clipboard format 8 (CF_DIB) and for files with the
// extension "dib" ("Device Independent Bitmap"). A second call does nothing.
void InitializeVxDIB();

// Deletes the shared halftone and black-and-white palettes (when they were made) and removes
// TVxDIB from the picture registry. Safe to call when not initialised.
void FinalizeVxDIB();

}  // namespace korvel
