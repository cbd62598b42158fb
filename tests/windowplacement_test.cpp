// Where the window goes for a saved frame place: there when its title bar is on the screens,
// else pulled the least distance onto the nearest screen's usable area.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "window/WindowPlacement.h"

namespace korvel {
namespace {

enum class Layout {
  None,
  // 800x600 with a 30-pixel panel along the bottom.
  OneScreen,
  // 1920x1080 with a 28-pixel panel along the top, and 1280x1024 to its right.
  TwoScreens,
};

std::vector<TScreenArea> Screens(Layout layout) {
  switch (layout) {
    case Layout::None:
      return {};
    case Layout::OneScreen:
      return {{{0, 0, 800, 600}, {0, 0, 800, 570}}};
    case Layout::TwoScreens:
      return {{{0, 0, 1920, 1080}, {0, 28, 1920, 1052}},
              {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}}};
  }
  return {};
}

// The window's frame: a 1-pixel border and a 20-pixel title bar around the 412x402 window.
constexpr int kFrameWidth = 414;
constexpr int kTitle = 20;

struct PlacementCase {
  const char* name;
  Layout layout;
  TWindowPlace saved;
  TWindowPlace placed;
  int frameWidth = kFrameWidth;
  int title = kTitle;
};

TEST(WindowPlacement, TitleBarIsKeptOnAScreen) {
  const auto one = Layout::OneScreen;
  const auto two = Layout::TwoScreens;
  const PlacementCase cases[] = {
      // Places that are fine stay exactly as saved, up to the last row and column that keep the
      // title bar on the usable area.
      {"designed place", one, {216, 115}, {216, 115}},
      {"top-left corner", one, {0, 0}, {0, 0}},
      {"title bar on the panel's edge", one, {386, 550}, {386, 550}},
      {"straddling two screens", two, {1700, 100}, {1700, 100}},
      // Off the screen: pulled back along the axis that is off, the other coordinate kept.
      {"a row into the panel", one, {216, 551}, {216, 550}},
      {"far below", one, {216, 3000}, {216, 550}},
      {"title bar above the top", one, {216, -60}, {216, 0}},
      {"one row above the top", one, {216, -1}, {216, 0}},
      {"far left", one, {-5000, 115}, {0, 115}},
      {"a column past the right", one, {387, 115}, {386, 115}},
      {"far right and above", one, {5000, -5000}, {386, 0}},
      {"largest numbers", one, {INT_MAX, INT_MIN}, {386, 0}},
      {"frame wider than the screen", one, {-50, 100}, {0, 100}, 1000},
      {"frame of the largest width", one, {216, 115}, {0, 115}, INT_MAX},
      // With several screens, the one nearest the saved place takes the window.
      {"under the top panel", two, {100, 10}, {100, 28}},
      {"right of the right screen", two, {5000, 500}, {2786, 500}},
      {"below the left screen", two, {100, 3000}, {100, 1060}},
      {"below the shorter right screen", two, {2000, 1050}, {2000, 1004}},
      // Each screen holds part of the title bar, but the corner below the shorter screen is on
      // neither: the screen under the saved place takes the whole bar.
      {"straddling into the gap under the right screen", two, {1700, 1010}, {1506, 1010}},
      // No frame: the window's top row must be on a screen.
      {"no frame, fine", one, {216, 569}, {216, 569}, 412, 0},
      {"no frame, below", one, {216, 570}, {216, 569}, 412, 0},
      {"no frame, above", one, {7, -5}, {7, 0}, 412, 0},
      {"no screens", Layout::None, {216, 3000}, {216, 3000}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TWindowPlace placed = TitleBarOnScreen(c.saved, c.frameWidth, c.title, Screens(c.layout));
    EXPECT_EQ(placed.Left, c.placed.Left);
    EXPECT_EQ(placed.Top, c.placed.Top);
  }
}

}  // namespace
}  // namespace korvel
