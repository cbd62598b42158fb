// The window's place: read from the settings file when the window is made (the model reads and
// writes the file), and put on a screen once the window is shown. The place is the top-left of
// its frame, title bar and border included.
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <vector>

#include "app/qt/MainWindow.h"
#include "window/WindowPlacement.h"

namespace korvel::app {

namespace {

std::vector<TScreenArea> ScreenAreas() {
  const auto rect = [](const QRect& r) { return TScreenRect{r.x(), r.y(), r.width(), r.height()}; };
  std::vector<TScreenArea> areas;
  for (const QScreen* screen : QGuiApplication::screens())
    areas.push_back({rect(screen->geometry()), rect(screen->availableGeometry())});
  return areas;
}

}  // namespace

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
  const TWindowPlace placed = TitleBarOnScreen({FFramePlace.x(), FFramePlace.y()},
                                               frameSize.width(), frame.top(), ScreenAreas());
  const QPoint place(placed.Left, placed.Top);
  if (window->framePosition() == place && pos() == place) return;
  // The client area's place, so that neither Qt nor the window manager has to know the frame.
  setGeometry(QRect(place + QPoint(frame.left(), frame.top()), size()));
}

}  // namespace korvel::app
