#include "compose/SaveName.h"

#include "formats/Picture.h"

namespace korvel {

std::string ProposedSaveName(const std::string& CardFileName,
                             const std::optional<TStampedTag>& Tag) {
  std::string name = CardFileName;
  // A leading dot starts a hidden file's name, not an extension.
  if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty()) name = kUnnamedCardName;
  if (Tag) name += "-" + (Tag->Kind == TTagKind::SoldOut ? kSoldOutName : std::to_string(Tag->Price));
  return name + (IsPngFileName(CardFileName) ? ".png" : ".bmp");
}

}  // namespace korvel
