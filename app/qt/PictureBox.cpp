#include "app/qt/PictureBox.h"

#include <QPainter>

#include "VxDIB/VxDIB.h"
#include "app/qt/QtCanvas.h"

namespace korvel::app {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

PictureBox::~PictureBox() = default;

void PictureBox::Show(const TVxDIB& Picture) {
  auto copy = std::make_unique<TVxDIB>();
  // Assign only shares the storage of its source; the framework's signature is not const.
  copy->Assign(const_cast<TVxDIB*>(&Picture));
  FPicture = std::move(copy);
  update();
}

void PictureBox::Clear() {
  FPicture.reset();
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  if (!FPicture || FPicture->GetEmpty()) return;
  QPainter painter(this);
  QtCanvas canvas(painter);
  // At its own size (times the scale) from the top-left corner; the box clips what does not fit.
  const TRect rect{0, 0, FPicture->GetWidth() * FScale, FPicture->GetHeight() * FScale};
  try {
    FPicture->Draw(canvas, rect);
  } catch (const std::exception&) {
    // A picture the device cannot show leaves the box blank; painting is no place for a
    // message box, and every command that puts a picture here has already read it.
  }
}

}  // namespace korvel::app
