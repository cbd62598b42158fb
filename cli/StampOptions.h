// korvel-cli stamp's command line, read and checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "compose/CardComposer.h"

namespace korvel::cli {

struct StampOptions {
  std::vector<std::string> cards;
  std::string prices;  // --prices LIST; the cards and their tags then come from it
  std::string out;
  std::string outDir;
  std::int32_t price = 0;
  bool priceGiven = false;
  TTagKind kind = TTagKind::Price;
  std::optional<TColorMode> colors;
  std::optional<int> high;
  std::optional<int> low;
  std::optional<std::string> tag, font, so;
};

// The options of args; a wrong command line raises UsageError, --help HelpRequest. Whether -o
// fits a price list is known only once it is read.
StampOptions ParseStampOptions(const Args& args);

}  // namespace korvel::cli
