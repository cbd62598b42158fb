// The mask and font pictures Draw stamps with, read through one reader and kept. Each file is
// read the first time it is asked for; what came of that, the picture or the error reading it
// raised, is what every later request for the same file gets. A batch that stamps many cards with
// the same files so reads each of them once and still fails every card that needs a bad one, with
// the same error; the window takes a fresh set for each Draw, so a file the user changed between
// two Draws is read as it is now.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compose/PixelReader.h"

namespace korvel {

class TTagImages {
public:
  // Called with the file name on every request, whether the file is read then or was kept, before
  // anything is raised: lets a caller say which file a failure came from.
  using TRequestHook = std::function<void(const std::string& FileName)>;

  explicit TTagImages(TImageReader Reader = ReadBmpImage, TRequestHook OnRequest = {});
  TTagImages(const TTagImages&) = delete;
  TTagImages& operator=(const TTagImages&) = delete;

  // The picture of FileName, read now or earlier; raises, again, what reading it raised.
  const TPixelReader& Get(const std::string& FileName);

private:
  struct TEntry {
    std::string FileName;
    std::unique_ptr<TPixelReader> Image;
    std::exception_ptr Error;
  };

  TImageReader FReader;
  TRequestHook FOnRequest;
  // At most the three files of the settings; a search by name is cheaper than any map here.
  std::vector<TEntry> FEntries;
};

}  // namespace korvel
