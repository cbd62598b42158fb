// Where the tag mask, the font image and the sold-out mask are found: the settings file's
// "ImageFile" section, defaulting to the pictures beside the executable or, for an installed
// program, in its installed data folder.
#pragma once

#include <string>

#include "platform/IniFile.h"

namespace korvel {

inline constexpr const char* kImageFileSection = "ImageFile";
inline constexpr const char* kTagImageKey = "TagImage";
inline constexpr const char* kFontImageKey = "FontImage";
inline constexpr const char* kSOImageKey = "SOImage";

inline constexpr const char* kTagImageName = "tag00.bmp";
inline constexpr const char* kFontImageName = "font00.bmp";
inline constexpr const char* kSOImageName = "so00.bmp";

struct TImagePaths {
  std::string TagImage;
  std::string FontImage;
  std::string SOImage;
};

// The defaults for a program in Folder (ending with the path separator): each default file name
// in Folder when it is there, else in the installed data folder (DefaultPicturePath).
TImagePaths DefaultImagePaths(const std::string& Folder);

// Reads the three keys in the order tag, font, sold-out, each defaulting as above.
TImagePaths ReadImagePaths(const TIniFile& Ini, const std::string& Folder);

}  // namespace korvel
