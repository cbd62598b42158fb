// Hostile pictures through the whole stamping path: the bytes are taken as a card (accepted as
// the window accepts it) and as the tag mask, sold-out mask and digit font stamped onto it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "compose/CardComposer.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace {

std::unique_ptr<korvel::TPixelReader> ReadBytes(const std::vector<std::uint8_t>& bytes) {
  korvel::TMemoryStream stream(bytes);
  return std::make_unique<korvel::TDIBPixelReader>(stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  korvel::TCardComposer composer;
  const auto readBytes = [&bytes](const std::string&) { return ReadBytes(bytes); };
  composer.SetImageReader(readBytes);
  try {
    korvel::TMemoryStream stream(bytes);
    korvel::TVxDIB loaded;
    loaded.LoadFromStream(stream);
    if (composer.AcceptImage(loaded, "fuzz").Accepted) {
      composer.Draw(korvel::TTagKind::SoldOut, korvel::TColorMode::Palette, 0);
      composer.Draw(korvel::TTagKind::Price, korvel::TColorMode::Used, 12345);
    }
  } catch (const korvel::Exception&) {
  }
  // Also as masks on a card of its own, whatever the bytes were as a card.
  try {
    korvel::TCardComposer card;
    card.SetImageReader(readBytes);
    korvel::TVxDIB blank;
    blank.SetBitCount(8);
    blank.SetWidth(74);
    blank.SetHeight(94);
    card.AcceptImage(blank, "blank");
    card.Draw(korvel::TTagKind::Price, korvel::TColorMode::Used, 99999);
  } catch (const korvel::Exception&) {
  }
  return 0;
}
