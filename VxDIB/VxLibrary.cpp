/*
 * Registers TVxDIB for clipboard and file loading, removes it again at finalisation, and holds the
 * process-wide pixel limit that picture sizes are checked against before pixel memory is taken.
 */
#include "VxDIB/VxLibrary.h"

#include <atomic>
#include <string>

#include "VxDIB/VxDIB.h"
#include "VxDIB/VxDraw.h"
#include "platform/Clipboard.h"

namespace korvel {

namespace {

// Makes a second InitializeVxDIB do nothing and lets FinalizeVxDIB unregister only what was
// registered.
bool gInitialized = false;

// Read by every picture load; a caller may set it from any thread.
std::atomic<std::int64_t> gPixelLimit{kDefaultVxDIBPixelLimit};

std::unique_ptr<TGraphic> NewDIB() { return std::make_unique<TVxDIB>(); }

}  // namespace

void InitializeVxDIB() {
  if (gInitialized) return;
  TPicture::RegisterClipboardFormat(CF_DIB, "TVxDIB", NewDIB);
  TPicture::RegisterFileFormat("dib", "Device Independent Bitmap", "TVxDIB", NewDIB);
  gInitialized = true;
}

void FinalizeVxDIB() {
  // Runs before the initialised check, so the palettes are deleted even when InitializeVxDIB never
  // ran.
  DeleteSharedPalettes();
  if (!gInitialized) return;
  TPicture::UnregisterGraphicClass("TVxDIB");
  gInitialized = false;
}

std::int64_t GetVxDIBPixelLimit() { return gPixelLimit.load(std::memory_order_relaxed); }

void SetVxDIBPixelLimit(std::int64_t Limit) {
  if (Limit < 1) throw EVxDIBInvalidDIBPara("SetVxDIBPixelLimit: Invalid Limit");
  gPixelLimit.store(Limit, std::memory_order_relaxed);
}

void CheckVxDIBPixelLimit(std::int64_t Width, std::int64_t Height, const char* Routine) {
  // With the default limit and Height 16384, limit / Height is 16384, so Width 16384 passes and
  // 16385 throws.
  const std::int64_t limit = GetVxDIBPixelLimit();
  // Width <= limit / Height keeps the product out of 64-bit overflow.
  if (Width <= 0 || Height <= 0 || Width <= limit / Height) return;
  throw EVxDIBPixelLimit(std::string(Routine) + ": Picture of " + std::to_string(Width) + " x " +
                         std::to_string(Height) + " pixels exceeds the limit of " +
                         std::to_string(limit) + " pixels");
}

}  // namespace korvel
