// The stamping half of korvel-cli stamp: the masks a call reads once, one card stamped as the
// window's Draw stamps it, and the outputs written together.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "cli/StampOptions.h"
#include "compose/CardComposer.h"
#include "compose/ImagePaths.h"
#include "compose/TagImages.h"
#include "platform/WholeFile.h"

namespace korvel::cli {

// One card to stamp, and the names its failures are reported under.
struct StampJob {
  std::string card;      // "-" is standard input when cardMayBeStandardInput
  bool cardMayBeStandardInput = true;
  std::string out;       // "-" is standard output
  TStampedTag tag;
  std::string cardName;  // for what goes wrong with the card or its stamping
  std::string outName;   // for what goes wrong with the output
};

// Cards stamped one by one and written whole, a few dozen at a time (TWholeFileBatch): each is
// complete in place, and the disk is flushed once per group rather than once per card. A card's
// line "CARD -> OUT ih:H il:L" is printed once its output is in place.
class StampBatch {
public:
  // Report gets the cards' lines. The mask paths are read here: the flags, else the window's
  // settings file (the one the window uses), else the default pictures beside the executables or
  // installed.
  StampBatch(const StampOptions& options, std::ostream& report);
  StampBatch(const StampBatch&) = delete;
  StampBatch& operator=(const StampBatch&) = delete;

  // Stamps one card; a failure is reported and the batch goes on.
  void Stamp(const StampJob& job);
  // Reports a failure that did not get as far as stamping.
  void Fail(const std::string& name, const std::string& message);
  // Puts the outputs still pending in place: 0 when every card went well, else kInputFailed.
  int Finish();

private:
  void PutInPlace();

  const StampOptions& FOptions;
  std::ostream& FReport;
  TImagePaths FSettings;
  std::string FFailing;  // what a failure inside Draw is reported under
  // The mask and font are read for the first card that gets to Draw and kept for the rest of the
  // batch; one that cannot be read fails every card with the same report, naming that file.
  TTagImages FImages;
  TWholeFileBatch FBatch;
  std::vector<std::pair<std::string, std::string>> FWritten;  // output's name, line
  int FStatus = 0;
};

}  // namespace korvel::cli
