/*
 * ColorPanel stores its colour in the palette entry for its background role and emits Clicked when
 * the left button is released inside it. StaticText is a sunken label that shows its text
 * literally. The two drop helpers let a window accept dropped files only as a copy and read the
 * local paths of those files.
 */
#include "app/qt/Controls.h"

#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QUrl>

namespace korvel::app {

ColorPanel::ColorPanel(QWidget* parent, const QString& name, Bevel bevel) : QFrame(parent) {
  setObjectName(name);
  setFrameStyle(QFrame::Panel | (bevel == Bevel::Raised ? QFrame::Raised : QFrame::Sunken));
  setLineWidth(1);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
}

QColor ColorPanel::Color() const { return palette().color(backgroundRole()); }

void ColorPanel::SetColor(const QColor& color) {
  auto p = palette();
  p.setColor(backgroundRole(), color);
  setPalette(p);
}

void ColorPanel::mouseReleaseEvent(QMouseEvent* event) {
  // Clicked is sent only when the release is inside the panel, so pressing and then dragging off
  // the panel cancels the click, as it does on a button.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Clicked();
  QFrame::mouseReleaseEvent(event);
}

StaticText::StaticText(QWidget* parent, const QString& name, const QString& text)
    : QLabel(text, parent) {
  setObjectName(name);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  // Plain text means a name containing markup is shown as written and never read as rich text.
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool AcceptDropAsCopy(QDropEvent* event) {
  if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) {
    event->ignore();
    return false;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

QStringList DroppedFiles(const QDropEvent* event) {
  QStringList files;
  // toLocalFile gives an empty string for a URL that is not a local file, and that string goes
  // into the list unchanged.
  for (const QUrl& url : event->mimeData()->urls()) files << url.toLocalFile();
  return files;
}

}  // namespace korvel::app
