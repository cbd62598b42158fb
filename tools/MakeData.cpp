// korvel-makedata DIR: writes the default masks, the digit font and the sample cards into DIR
// (the repository's data/ folder).
#include <filesystem>
#include <iostream>

#include "platform/Errors.h"
#include "tools/DataImages.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: korvel-makedata DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  try {
    for (const auto& image : korvel::data::DataImages()) {
      const std::filesystem::path path = dir / image.RelativePath;
      std::filesystem::create_directories(path.parent_path());
      korvel::TVxDIB dib;
      image.Make(dib);
      dib.SaveToFile(path.string());
      std::cout << path.string() << '\n';
    }
  } catch (const std::exception& e) {
    std::cerr << "korvel-makedata: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
