// Where the window goes for a saved frame place: there when its title bar is on the screens,
// else pulled the least distance onto the nearest screen's usable area.
#include <QtTest>
#include <climits>

#include "app/Unit1.h"

using namespace korvel::app;

namespace {

enum class Layout {
  None,
  // 800x600 with a 30-pixel panel along the bottom.
  OneScreen,
  // 1920x1080 with a 28-pixel panel along the top, and 1280x1024 to its right.
  TwoScreens,
};

QList<ScreenArea> Screens(Layout layout) {
  switch (layout) {
    case Layout::None:
      return {};
    case Layout::OneScreen:
      return {{QRect(0, 0, 800, 600), QRect(0, 0, 800, 570)}};
    case Layout::TwoScreens:
      return {{QRect(0, 0, 1920, 1080), QRect(0, 28, 1920, 1052)},
              {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)}};
  }
  return {};
}

// The window's frame: a 1-pixel border and a 20-pixel title bar around the 412x402 window.
constexpr QSize kFrame(414, 423);
constexpr int kTitle = 20;

}  // namespace

Q_DECLARE_METATYPE(Layout)

class PlacementTest : public QObject {
  Q_OBJECT
private slots:
  void titleBarIsKeptOnAScreen_data();
  void titleBarIsKeptOnAScreen();
};

void PlacementTest::titleBarIsKeptOnAScreen_data() {
  QTest::addColumn<Layout>("layout");
  QTest::addColumn<QSize>("frame");
  QTest::addColumn<int>("title");
  QTest::addColumn<QPoint>("saved");
  QTest::addColumn<QPoint>("placed");
  const auto one = Layout::OneScreen;
  const auto two = Layout::TwoScreens;
  const auto row = [](const char* name, Layout layout, QPoint saved, QPoint placed,
                      QSize frame = kFrame, int title = kTitle) {
    QTest::newRow(name) << layout << frame << title << saved << placed;
  };
  // Places that are fine stay exactly as saved, up to the last row and column that keep the
  // title bar on the usable area.
  row("designed place", one, {216, 115}, {216, 115});
  row("top-left corner", one, {0, 0}, {0, 0});
  row("title bar on the panel's edge", one, {386, 550}, {386, 550});
  row("straddling two screens", two, {1700, 100}, {1700, 100});
  // Off the screen: pulled back along the axis that is off, the other coordinate kept.
  row("a row into the panel", one, {216, 551}, {216, 550});
  row("far below", one, {216, 3000}, {216, 550});
  row("title bar above the top", one, {216, -60}, {216, 0});
  row("one row above the top", one, {216, -1}, {216, 0});
  row("far left", one, {-5000, 115}, {0, 115});
  row("a column past the right", one, {387, 115}, {386, 115});
  row("far right and above", one, {5000, -5000}, {386, 0});
  row("largest numbers", one, {INT_MAX, INT_MIN}, {386, 0});
  row("frame wider than the screen", one, {-50, 100}, {0, 100}, QSize(1000, 423));
  // With several screens, the one nearest the saved place takes the window.
  row("under the top panel", two, {100, 10}, {100, 28});
  row("right of the right screen", two, {5000, 500}, {2786, 500});
  row("below the left screen", two, {100, 3000}, {100, 1060});
  row("below the shorter right screen", two, {2000, 1050}, {2000, 1004});
  // No frame: the window's top row must be on a screen.
  row("no frame, fine", one, {216, 569}, {216, 569}, QSize(412, 402), 0);
  row("no frame, below", one, {216, 570}, {216, 569}, QSize(412, 402), 0);
  row("no frame, above", one, {7, -5}, {7, 0}, QSize(412, 402), 0);
  row("no screens", Layout::None, {216, 3000}, {216, 3000});
}

void PlacementTest::titleBarIsKeptOnAScreen() {
  QFETCH(Layout, layout);
  QFETCH(QSize, frame);
  QFETCH(int, title);
  QFETCH(QPoint, saved);
  QFETCH(QPoint, placed);
  QCOMPARE(TitleBarOnScreen(saved, frame, title, Screens(layout)), placed);
}

QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
