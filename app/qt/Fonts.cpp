#include "app/qt/Fonts.h"

#include <QStringList>

namespace korvel::app {

void InstallFontSubstitutions() {
  static const bool installed = [] {
    // The proportional names go to the proportional IPA font, the fixed-pitch one to the fixed.
    QFont::insertSubstitutions(kPGothic, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(kUIGothic, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(kGothic, {QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic")});
    return true;
  }();
  (void)installed;
}

QFont MakeFont(const QString& family, int pixelSize, bool bold) {
  QFont font(family);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

}  // namespace korvel::app
