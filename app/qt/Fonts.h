// The window's fonts. Layouts ask for the Japanese Windows font names; substitutions map them to
// the IPA Gothic fonts that the system has, since fontconfig maps none of these names.
#pragma once

#include <QFont>
#include <QString>

#include "window/WindowTexts.h"

namespace korvel::app {

inline const QString kPGothic = QString::fromUtf8(korvel::kPGothic);
inline const QString kGothic = QString::fromUtf8(korvel::kGothic);
inline const QString kUIGothic = QString::fromUtf8(korvel::kUIGothic);

// Registers the substitutions once per program; later calls do nothing.
void InstallFontSubstitutions();

// A font of family at pixelSize pixels.
QFont MakeFont(const QString& family, int pixelSize, bool bold = false);

}  // namespace korvel::app
