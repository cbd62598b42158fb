#include "ImagePaths.h"

namespace korvel {

TImagePaths DefaultImagePaths(const std::string& Folder) {
  return {Folder + kTagImageName, Folder + kFontImageName, Folder + kSOImageName};
}

TImagePaths ReadImagePaths(const TIniFile& Ini, const std::string& Folder) {
  const TImagePaths defaults = DefaultImagePaths(Folder);
  TImagePaths paths;
  paths.TagImage = Ini.ReadString(kImageFileSection, kTagImageKey, defaults.TagImage);
  paths.FontImage = Ini.ReadString(kImageFileSection, kFontImageKey, defaults.FontImage);
  paths.SOImage = Ini.ReadString(kImageFileSection, kSOImageKey, defaults.SOImage);
  return paths;
}

}  // namespace korvel
