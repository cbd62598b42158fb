/*
 * Get first tells the hook, then searches the kept entries by name; an unknown file is read once,
 * and its picture or exception is stored before being returned or raised.
 */
#include "compose/TagImages.h"

#include <utility>

namespace korvel {

TTagImages::TTagImages(TImageReader Reader, TRequestHook OnRequest)
    : FReader(std::move(Reader)), FOnRequest(std::move(OnRequest)) {}

const TPixelReader& TTagImages::Get(const std::string& FileName) {
  if (FOnRequest) FOnRequest(FileName);
  for (const TEntry& entry : FEntries) {
    if (entry.FileName != FileName) continue;
    if (entry.Error) std::rethrow_exception(entry.Error);
    return *entry.Image;
  }
  TEntry entry{FileName, nullptr, nullptr};
  try {
    entry.Image = FReader(FileName);
  } catch (...) {
    entry.Error = std::current_exception();
  }
  FEntries.push_back(std::move(entry));
  // Raised only after the entry is stored, so later requests for this file raise the same error
  // without reading it again.
  if (FEntries.back().Error) std::rethrow_exception(FEntries.back().Error);
  return *FEntries.back().Image;
}

}  // namespace korvel
