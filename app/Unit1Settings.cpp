// The window's place: read from the settings file when the window is made (the model reads and
// writes the file), and put on a screen once the window is shown. The place is the top-left of
// its frame, title bar and border included.
#include <QFile>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#include "app/Unit1.h"

namespace korvel::app {

namespace {

// Screen coordinates are 16-bit on X11 and Windows: a point beyond this lies on no screen, and
// bounding it first keeps the rectangle arithmetic clear of int overflow.
constexpr int kFarthestPlace = 1 << 24;

QList<ScreenArea> ScreenAreas() {
  QList<ScreenArea> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.push_back({screen->geometry(), screen->availableGeometry()});
  return areas;
}

// How far Point is from Area, squared; 0 inside it.
qint64 SquaredDistance(QPoint Point, const QRect& Area) {
  const qint64 dx = std::max({qint64{Area.left()} - Point.x(), qint64{0},
                              qint64{Point.x()} - Area.right()});
  const qint64 dy = std::max({qint64{Area.top()} - Point.y(), qint64{0},
                              qint64{Point.y()} - Area.bottom()});
  return dx * dx + dy * dy;
}

}  // namespace

QPoint TitleBarOnScreen(QPoint FrameTopLeft, QSize FrameSize, int TitleHeight,
                        const QList<ScreenArea>& Screens) {
  if (Screens.isEmpty()) return FrameTopLeft;
  const QPoint place(std::clamp(FrameTopLeft.x(), -kFarthestPlace, kFarthestPlace),
                     std::clamp(FrameTopLeft.y(), -kFarthestPlace, kFarthestPlace));
  // With no frame (no window manager, or the offscreen platform) the window's top row stands for
  // the title bar, so a window is never put wholly off the screens.
  const QRect titleBar(place, QSize(std::max(FrameSize.width(), 1), std::max(TitleHeight, 1)));
  QRegion uncovered(titleBar);
  for (const ScreenArea& screen : Screens) uncovered -= screen.Available;
  if (uncovered.isEmpty()) return FrameTopLeft;

  const ScreenArea* nearest = &Screens.front();
  for (const ScreenArea& screen : Screens)
    if (SquaredDistance(place, screen.Geometry) < SquaredDistance(place, nearest->Geometry))
      nearest = &screen;
  const QRect& area = nearest->Available;
  // A frame wider than the screen keeps its left end, the window menu and caption, on it.
  const int x = std::min(place.x(), area.left() + area.width() - titleBar.width());
  const int y = std::min(place.y(), area.top() + area.height() - titleBar.height());
  return {std::max(area.left(), x), std::max(area.top(), y)};
}

std::string LocalPath(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

QString FromLocalPath(const std::string& Path) {
  return QFile::decodeName(QByteArray::fromStdString(Path));
}

void TForm1::LoadSettings() {
  // Taken as read; PlaceFrame pulls it onto a screen when the window is shown.
  const TWindowPlace place = FModel.Start({x(), y()});
  move(place.Left, place.Top);
}

// pos() of a window is its frame's top-left, the same point LoadSettings reads.
void TForm1::SaveSettings() { FModel.SaveSettings({x(), y()}); }

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  QWindow* window = windowHandle();
  if (!FPlacementPending || event->spontaneous() || !window) return;
  FPlacementPending = false;
  FFramePlace = pos();
  // Until the window manager has framed the window its frame is unknown, and Qt takes a place
  // given before the first show as the client area's: the window would open lower by the height
  // of the title bar. Asking for the frame's place lets the window manager put the frame there
  // (on X11, through the window's gravity); PlaceFrame checks the result once the frame is known.
  window->setFramePosition(FFramePlace);
  window->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  QWindow* window = windowHandle();
  if (watched == window && event->type() == QEvent::Expose && window->isExposed()) {
    window->removeEventFilter(this);
    PlaceFrame();
  }
  return QMainWindow::eventFilter(watched, event);
}

// Puts the frame at the saved place, or onto a screen when its title bar would be off them.
// Runs once the window is exposed: by then the window manager has framed it.
void TForm1::PlaceFrame() {
  QWindow* window = windowHandle();
  const QMargins frame = window->frameMargins();
  const QSize frameSize = window->size().grownBy(frame);
  const QPoint place = TitleBarOnScreen(FFramePlace, frameSize, frame.top(), ScreenAreas());
  if (window->framePosition() == place && pos() == place) return;
  // The client area's place, so that neither Qt nor the window manager has to know the frame.
  setGeometry(QRect(place + QPoint(frame.left(), frame.top()), size()));
}

}  // namespace korvel::app
