#include "VxLibrary.h"

#include "Clipboard.h"
#include "VxDIB.h"
#include "VxDraw.h"

namespace korvel {

namespace {

bool gInitialized = false;

std::unique_ptr<TGraphic> NewDIB() { return std::make_unique<TVxDIB>(); }

}  // namespace

void InitializeVxDIB() {
  if (gInitialized) return;
  TPicture::RegisterClipboardFormat(CF_DIB, "TVxDIB", NewDIB);
  TPicture::RegisterFileFormat("dib", "Device Independent Bitmap", "TVxDIB", NewDIB);
  gInitialized = true;
}

void FinalizeVxDIB() {
  DeleteSharedPalettes();
  if (!gInitialized) return;
  TPicture::UnregisterGraphicClass("TVxDIB");
  gInitialized = false;
}

}  // namespace korvel
