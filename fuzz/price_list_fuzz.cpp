// Hostile price lists: the bytes are read as a list, in whichever encoding they pass for, and as
// one price text. Every card line must come out either read, with a tag a card can show, or with
// the reason it could not be, in the order of the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "compose/PriceList.h"
#include "compose/PriceText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::int64_t line = 0;
  for (const korvel::TPriceListEntry& entry : korvel::ReadPriceList(bytes, "lists")) {
    if (entry.Line <= line) std::abort();
    line = entry.Line;
    if (entry.Error.empty() && (entry.Card.empty() || entry.Tag.Price < korvel::kLowestPrice ||
                                entry.Tag.Price > korvel::kHighestPrice))
      std::abort();
  }
  if (const auto price = korvel::ReadPriceText(bytes))
    if (*price < korvel::kLowestPrice || *price > korvel::kHighestPrice) std::abort();
  return 0;
}
