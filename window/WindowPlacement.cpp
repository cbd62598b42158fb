#include "window/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace korvel {

namespace {

// Screen coordinates are 16-bit on X11 and Windows: a point beyond this lies on no screen, and
// bounding it first keeps the rectangle arithmetic clear of int overflow.
constexpr int kFarthestPlace = 1 << 24;

// A rectangle as the half-open ranges [X0, X1) x [Y0, Y1), wide enough that no edge overflows.
struct TSpan {
  std::int64_t X0, Y0, X1, Y1;
};

TSpan SpanOf(const TScreenRect& Rect) {
  return {Rect.Left, Rect.Top, std::int64_t{Rect.Left} + Rect.Width,
          std::int64_t{Rect.Top} + Rect.Height};
}

bool IsEmpty(const TSpan& Span) { return Span.X0 >= Span.X1 || Span.Y0 >= Span.Y1; }

// Whether the union of Areas covers every pixel of Target. The areas are clipped to Target and
// their edges cut it into cells that each lie wholly inside or wholly outside every area; Target
// is covered when every cell lies inside one of them.
bool Covered(const TSpan& Target, const std::vector<TScreenArea>& Areas) {
  std::vector<TSpan> clipped;
  std::vector<std::int64_t> xs{Target.X0, Target.X1};
  std::vector<std::int64_t> ys{Target.Y0, Target.Y1};
  for (const TScreenArea& area : Areas) {
    const TSpan span = SpanOf(area.Available);
    const TSpan part{std::max(span.X0, Target.X0), std::max(span.Y0, Target.Y0),
                     std::min(span.X1, Target.X1), std::min(span.Y1, Target.Y1)};
    if (IsEmpty(span) || IsEmpty(part)) continue;
    clipped.push_back(part);
    xs.insert(xs.end(), {part.X0, part.X1});
    ys.insert(ys.end(), {part.Y0, part.Y1});
  }
  for (auto* edges : {&xs, &ys}) {
    std::sort(edges->begin(), edges->end());
    edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
  }
  for (std::size_t i = 0; i + 1 < xs.size(); ++i)
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const bool inside = std::any_of(clipped.begin(), clipped.end(), [&](const TSpan& part) {
        return part.X0 <= xs[i] && xs[i + 1] <= part.X1 && part.Y0 <= ys[j] &&
               ys[j + 1] <= part.Y1;
      });
      if (!inside) return false;
    }
  return true;
}

// How far the pixel Point is from Area, squared; 0 inside it. Area's last column and row are
// Left + Width - 1 and Top + Height - 1. Each axis is bounded to 2^31 pixels, which only rectangles
// far beyond any screen reach, so that the sum of the squares fits in 64 bits.
std::uint64_t SquaredDistance(TWindowPlace Point, const TScreenRect& Area) {
  const auto axis = [](std::int64_t p, std::int64_t first, std::int64_t last) {
    const std::int64_t d = std::max({first - p, std::int64_t{0}, p - last});
    return static_cast<std::uint64_t>(std::min(d, std::int64_t{1} << 31));
  };
  const std::uint64_t dx = axis(Point.Left, Area.Left, std::int64_t{Area.Left} + Area.Width - 1);
  const std::uint64_t dy = axis(Point.Top, Area.Top, std::int64_t{Area.Top} + Area.Height - 1);
  return dx * dx + dy * dy;
}

}  // namespace

TWindowPlace TitleBarOnScreen(TWindowPlace FrameTopLeft, int FrameWidth, int TitleHeight,
                              const std::vector<TScreenArea>& Screens) {
  if (Screens.empty()) return FrameTopLeft;
  const TWindowPlace place{std::clamp(FrameTopLeft.Left, -kFarthestPlace, kFarthestPlace),
                           std::clamp(FrameTopLeft.Top, -kFarthestPlace, kFarthestPlace)};
  // With no frame (no window manager, or the offscreen platform) the window's top row stands for
  // the title bar, so a window is never put wholly off the screens.
  const std::int64_t width = std::max(FrameWidth, 1);
  const std::int64_t height = std::max(TitleHeight, 1);
  const TSpan titleBar{place.Left, place.Top, place.Left + width, place.Top + height};
  if (Covered(titleBar, Screens)) return FrameTopLeft;

  const TScreenArea* nearest = &Screens.front();
  for (const TScreenArea& screen : Screens)
    if (SquaredDistance(place, screen.Geometry) < SquaredDistance(place, nearest->Geometry))
      nearest = &screen;
  const TScreenRect& area = nearest->Available;
  // A frame wider than the screen keeps its left end, the window menu and caption, on it. The
  // result lies between the area's top-left and the bounded place, so it fits an int.
  const std::int64_t pastRight = std::int64_t{area.Left} + area.Width;
  const std::int64_t pastBottom = std::int64_t{area.Top} + area.Height;
  const std::int64_t x = std::min(std::int64_t{place.Left}, pastRight - width);
  const std::int64_t y = std::min(std::int64_t{place.Top}, pastBottom - height);
  return {static_cast<int>(std::max<std::int64_t>(area.Left, x)),
          static_cast<int>(std::max<std::int64_t>(area.Top, y))};
}

}  // namespace korvel
