// Small controls the windows are built from: a colour panel with a bevel that reports clicks, a
// static text with an inset border, and the handling of files dropped on a window.
#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QRect>
#include <QStringList>

#include "window/WindowTexts.h"

class QDropEvent;

namespace korvel::app {

class ColorPanel : public QFrame {
  Q_OBJECT
public:
  enum class Bevel { Lowered, Raised };
  ColorPanel(QWidget* parent, const QString& name, Bevel bevel);

  // The panel's colour; it starts in the window's face colour.
  QColor Color() const;
  void SetColor(const QColor& color);

signals:
  void Clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A one-line text in a sunken frame.
class StaticText : public QLabel {
  Q_OBJECT
public:
  StaticText(QWidget* parent, const QString& name, const QString& text);
};

// Gives a child widget its name and place (left, top, width, height in the parent's pixels).
template <class W>
W* Place(W* widget, const QString& name, int left, int top, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(left, top, width, height);
  return widget;
}

// A place of the shared layout as a rectangle of the parent's pixels.
inline QRect ToRect(const TPlace& place) {
  return {place.Left, place.Top, place.Width, place.Height};
}

// Gives a child widget its name and its place in the shared layout.
template <class W>
W* Place(W* widget, const QString& name, const TPlace& place) {
  return Place(widget, name, place.Left, place.Top, place.Width, place.Height);
}

// A drop of files is always taken as a copy: a drag source that honours moves would otherwise
// delete the user's file once the card is read. False (and the drop ignored) when it holds no
// files or cannot be a copy.
bool AcceptDropAsCopy(QDropEvent* event);
// The local paths of a drop's files.
QStringList DroppedFiles(const QDropEvent* event);

}  // namespace korvel::app
