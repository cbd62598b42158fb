// The settings file: read once when the window is made, written once when it goes.
#include <QFile>

#include "ImagePaths.h"
#include "IniFile.h"
#include "Unit1.h"

namespace korvel::app {

namespace {

constexpr const char* kWindowSection = "Window";
constexpr const char* kTopKey = "Top";
constexpr const char* kLeftKey = "Left";

}  // namespace

std::string LocalPath(const QString& Path) { return QFile::encodeName(Path).toStdString(); }

QString FromLocalPath(const std::string& Path) {
  return QFile::decodeName(QByteArray::fromStdString(Path));
}

void TForm1::LoadSettings() {
  const TIniFile ini(LocalPath(FIniFileName));
  const std::string folder = LocalPath(ExeFolder(FExePath));
  // Taken as read, also when the place lies on no screen. A file that cannot be read at all
  // (a folder of that name, say) reads as empty, like a missing one.
  const int top = ini.ReadInteger(kWindowSection, kTopKey, y());
  move(x(), top);
  const int left = ini.ReadInteger(kWindowSection, kLeftKey, x());
  move(left, y());
  const TImagePaths paths = ReadImagePaths(ini, folder);
  FComposer.FTagImagePath = paths.TagImage;
  FComposer.FFontImagePath = paths.FontImage;
  FComposer.FSOImagePath = paths.SOImage;
}

void TForm1::SaveSettings() {
  TIniFile ini(LocalPath(FIniFileName));
  try {
    ini.WriteInteger(kWindowSection, kTopKey, y());
    ini.WriteInteger(kWindowSection, kLeftKey, x());
    ini.WriteString(kImageFileSection, kTagImageKey, FComposer.FTagImagePath);
    ini.WriteString(kImageFileSection, kFontImageKey, FComposer.FFontImagePath);
    ini.WriteString(kImageFileSection, kSOImageKey, FComposer.FSOImagePath);
  } catch (const std::exception&) {
    // Writing stops at the first key that fails, whatever the reason; the report names the file.
    throw EIniFileException(QStringLiteral("%1 に書き込めません").arg(FIniFileName).toStdString());
  }
}

}  // namespace korvel::app
