// The drawing surface. Its operations are added as the drawing code needs them.
#pragma once

#include "Graphics.h"

namespace korvel {

class TCanvas {
public:
  virtual ~TCanvas() = default;
};

}  // namespace korvel
