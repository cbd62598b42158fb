// A main window in a temporary folder, as a test drives it: the executable path lies in that
// folder (so the settings file and the default masks are there), dialogs are scripted and the
// clipboard is the system one. Card, mask and font pictures are built in the test.
#pragma once

#include <QStatusBar>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "app/qt/SystemClipboard.h"
#include "app/qt/MainWindow.h"
#include "app/qt/PaletteWindow.h"
#include "app/qt/tests/ScriptedDialogs.h"
#include "tests/BmpBuilder.h"

namespace korvel::app::test {

using korvel::test::Bytes;

// The colours of the test cards' palette, by index: 0 is the grey background; 3, 4 and 5 are
// used by pixels; 1 (black) and 2 (white) are in the palette only.
inline constexpr int kUsedHigh = 5;     // (250, 250, 0), brightness 500
inline constexpr int kUsedLow = 4;      // (20, 20, 120), brightness 160
inline constexpr int kPaletteHigh = 2;  // white
inline constexpr int kPaletteLow = 1;   // black

// The test card: palette as above (16 entries), background index 0, index 3 at (10, 10),
// kUsedLow at (20, 20), kUsedHigh at (30, 30). bitCount 4 or 8; rle makes an 8-bit RLE file.
Bytes CardBmp(int bitCount, int width = 74, int height = 94);
Bytes CardRle8Bmp();
// A 24-bit card: grey background, a yellow and a dark blue pixel.
Bytes Card24Bmp();
// A 24-bit picture of width x height filled by color(x, y) as (R, G, B) colour value.
Bytes TrueColorBmp(int width, int height, const std::function<TColor(int, int)>& color);
// Tag mask: green band on rows 76..93, red at (0, 76). Sold-out mask: red rows 40..50.
Bytes TagMaskBmp();
Bytes SoldOutMaskBmp();
// Font: cell d (11 x 14) has a red pixel at (d*11 + 1, 0) and nothing else.
Bytes FontBmp();

class WindowFixture {
public:
  explicit WindowFixture(bool writeMasks = true);
  ~WindowFixture();

  QString ExePath() const { return FDir.filePath(QStringLiteral("korvel")); }
  QString Path(const QString& name) const { return FDir.filePath(name); }
  QString Write(const QString& name, const Bytes& bytes) const;

  // Closes the window (its settings are written) and makes a new one in the same folder.
  void Restart();
  void Close();
  // Makes a new window after Close.
  void Reopen();

  template <class T>
  T* Find(const QString& name) const {
    auto* found = Form1->findChild<T*>(name);
    if (!found) qFatal("no child %s", qPrintable(name));
    return found;
  }
  QAction* Action(const QString& name) const { return Find<QAction>(name); }
  // Triggers an action, as its menu item or shortcut would.
  void Trigger(const QString& name) const { Action(name)->trigger(); }
  // Opens path through the Open command.
  void OpenCard(const QString& path);
  QString Info() const;
  QString Status() const { return Find<QStatusBar>(QStringLiteral("StatusBar1"))->currentMessage(); }
  QString Errors() const;  // the error display's texts, one per line

  ScriptedDialogs Dialogs;
  std::unique_ptr<TForm1> Form1;
  std::unique_ptr<TForm2> Form2;

private:
  QTemporaryDir FDir;
  SystemClipboard FClipboard;
};

}  // namespace korvel::app::test
