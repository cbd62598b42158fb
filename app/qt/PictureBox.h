// The picture box of the card group: shows a picture at its own size, drawn by the library's
// Draw through a QtCanvas. It holds its own TVxDIB (sharing the storage of the one it was given),
// so the picture shown stays as it was when the window later converts or stamps its DIBs.
#pragma once

#include <QWidget>
#include <memory>

namespace korvel {
class TVxDIB;
}

namespace korvel::app {

class PictureBox : public QWidget {
  Q_OBJECT
public:
  explicit PictureBox(QWidget* parent);
  ~PictureBox() override;

  void Show(const korvel::TVxDIB& Picture);
  void Clear();
  // Each pixel of the picture as Scale x Scale pixels of the box, not smoothed (1 at first).
  void SetScale(int Scale) {
    FScale = Scale;
    update();
  }
  // The picture shown, or nullptr when the box is empty.
  const korvel::TVxDIB* Picture() const { return FPicture.get(); }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::unique_ptr<korvel::TVxDIB> FPicture;
  int FScale = 1;
};

}  // namespace korvel::app
