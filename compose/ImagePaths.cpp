/*
 * Resolves where the tag mask, font image and sold-out mask are read from: each settings key in
 * the ImageFile section, falling back to its default picture path.
 */
#include "compose/ImagePaths.h"

#include "compose/ProgramFolders.h"

namespace korvel {

TImagePaths DefaultImagePaths(const std::string& Folder) {
  return {DefaultPicturePath(Folder, kTagImageName), DefaultPicturePath(Folder, kFontImageName),
          DefaultPicturePath(Folder, kSOImageName)};
}

TImagePaths ReadImagePaths(const TIniFile& Ini, const std::string& Folder) {
  // All three defaults are built first, so each ReadString below has its own fallback when its key
  // is absent.
  const TImagePaths defaults = DefaultImagePaths(Folder);
  TImagePaths paths;
  paths.TagImage = Ini.ReadString(kImageFileSection, kTagImageKey, defaults.TagImage);
  paths.FontImage = Ini.ReadString(kImageFileSection, kFontImageKey, defaults.FontImage);
  paths.SOImage = Ini.ReadString(kImageFileSection, kSOImageKey, defaults.SOImage);
  return paths;
}

}  // namespace korvel
