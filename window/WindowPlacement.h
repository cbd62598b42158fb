// Where the main window's frame goes when the settings file asks for a place: a place whose title
// bar would be off every screen is pulled back onto one. Plain rectangles, so that every view
// places its window by the same rule.
#pragma once

#include <vector>

#include "window/MainWindowModel.h"

namespace korvel {

// A rectangle of screen pixels: Left and Top inclusive, Width and Height in pixels.
struct TScreenRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// A screen as window placement sees it: all of it, and the part windows may use (without
// panels and task bars).
struct TScreenArea {
  TScreenRect Geometry;
  TScreenRect Available;
};

// Where a window's frame (title bar and border included) FrameWidth pixels wide goes when asked
// to put its top-left at FrameTopLeft: there, when its whole title bar (the frame's top
// TitleHeight rows) lies on the screens' available areas; else moved the least that puts the
// title bar on the available area of the screen nearest FrameTopLeft. With no screens the place
// is taken as asked.
TWindowPlace TitleBarOnScreen(TWindowPlace FrameTopLeft, int FrameWidth, int TitleHeight,
                              const std::vector<TScreenArea>& Screens);

}  // namespace korvel
