// korvel-cli stamp CARD... (-o OUT | --out-dir DIR) [--price N | --sold-out]
// korvel-cli stamp --prices LIST (-o OUT | --out-dir DIR)
//   [--colors used|palette] [--high I --low I] [--tag F] [--font F] [--so F]
//
// Each card is taken as the window takes a loaded picture (size check, reduction of a 24-bit
// picture, decoding of a run-length-encoded one, colour scans) and stamped as its Draw command
// stamps, then written whole in the card's own format (StampBatch). A card that fails is
// reported and the batch goes on with the next one.
//
// With --prices, the cards and their tags come from a price list (ReadPriceList), and each output
// in DIR is named as the window's Save proposes (card8-1280.bmp, card8-完売.bmp), so one card may
// be stamped at several prices. A line that cannot be read or stamped is reported as
// "LIST:LINE: MESSAGE"; only a mask or font that cannot be read is named itself.
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "cli/CliSupport.h"
#include "cli/StampBatch.h"
#include "cli/StampOptions.h"
#include "compose/PriceList.h"
#include "compose/SaveName.h"
#include "platform/Errors.h"
#include "platform/SystemPaths.h"

namespace korvel::cli {

namespace {

std::string FileNameOf(const std::string& path) {
  return Utf8FromPath(PathFromUtf8(path).filename());
}

std::string InDirectory(const std::string& dir, const std::string& name) {
  return Utf8FromPath(PathFromUtf8(dir) / PathFromUtf8(name));
}

// The output folder is made when missing; false, with the failure reported, when it cannot be.
bool MakeOutputFolder(const std::string& dir) {
  if (dir.empty()) return true;
  std::error_code error;
  std::filesystem::create_directories(PathFromUtf8(dir), error);
  if (!error) return true;
  ReportError(dir, "Cannot create folder \"" + dir + "\". " + error.message());
  return false;
}

// With the picture on standard output, the report lines go to standard error.
std::ostream& ReportStream(const StampOptions& o) {
  return IsStandardStream(o.out) ? std::cerr : std::cout;
}

int StampCards(const StampOptions& o) {
  RefuseTerminals(o.cards.front(), o.out);
  auto outputPath = [&o](const std::string& card) {
    return o.out.empty() ? InDirectory(o.outDir, FileNameOf(card)) : o.out;
  };
  // Two cards of the same name would overwrite each other's result in the output folder.
  std::set<std::string> outputs;
  for (const std::string& card : o.cards)
    if (!outputs.insert(outputPath(card)).second)
      throw UsageError{"two cards would be written to " + outputPath(card)};
  if (!MakeOutputFolder(o.outDir)) return kInputFailed;

  StampBatch batch(o, ReportStream(o));
  for (const std::string& card : o.cards) {
    const std::string out = outputPath(card);
    batch.Stamp({card, true, out, {o.kind, o.price}, InputName(card), OutputName(out)});
  }
  return batch.Finish();
}

int StampPriceList(const StampOptions& o) {
  // A list may be typed on a terminal; a picture on standard output may not go to one.
  RefuseTerminals("", o.out);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadInputBytes(o.prices);
  } catch (const Exception& e) {
    ReportError(InputName(o.prices), e.Message());
    return kInputFailed;
  }
  const std::vector<TPriceListEntry> entries = ReadPriceList(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
      IsStandardStream(o.prices) ? std::string() : PriceListFolder(o.prices));
  if (!o.out.empty() && entries.size() != 1)
    throw UsageError{"-o takes a list of one card; use --out-dir for several"};
  if (!MakeOutputFolder(o.outDir)) return kInputFailed;

  StampBatch batch(o, ReportStream(o));
  std::map<std::string, std::int64_t> outputs;  // output, the line that writes it
  for (const TPriceListEntry& entry : entries) {
    const std::string name = InputName(o.prices) + ":" + std::to_string(entry.Line);
    if (!entry.Error.empty()) {
      batch.Fail(name, entry.Error);
      continue;
    }
    const std::string out =
        o.out.empty() ? InDirectory(o.outDir, ProposedSaveName(FileNameOf(entry.Card), entry.Tag))
                      : o.out;
    // Two lines of one card and one tag, or of cards of one name, would write the same file.
    if (const auto [first, added] = outputs.emplace(out, entry.Line); !added) {
      batch.Fail(name, "line " + std::to_string(first->second) + " writes " + out + " already");
      continue;
    }
    batch.Stamp({entry.Card, false, out, entry.Tag, name, name});
  }
  return batch.Finish();
}

}  // namespace

int RunStamp(const Args& args) {
  const StampOptions o = ParseStampOptions(args);
  return o.prices.empty() ? StampCards(o) : StampPriceList(o);
}

}  // namespace korvel::cli
