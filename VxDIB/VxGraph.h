// TVxGraphic: the base class of the library's graphic objects. It names the clipboard format the
// class reads and writes, and assigns from the clipboard object.
#pragma once

#include <cstdint>

#include "platform/Graphics.h"

namespace korvel {

class TVxGraphic : public TGraphic {
public:
  const char* ClassName() const override { return "TVxGraphic"; }

  // Loads from the clipboard object (open, read the data and palette handles, load, close even
  // when loading fails); every other source goes to the framework.
  void Assign(TPersistent* Source) override;

  virtual std::uint16_t GetClipboardFormat() const = 0;
};

}  // namespace korvel
