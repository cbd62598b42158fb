#include "cli/StampBatch.h"

#include <iostream>

#include "compose/CardSize.h"
#include "compose/ProgramFolders.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"

namespace korvel::cli {

namespace {

// Outputs written before the disk is flushed and their lines printed: enough to make the flush
// rare, few enough that lines keep coming during a long batch.
constexpr std::size_t kOutputsPerFlush = 64;

TImagePaths MaskPaths(const StampOptions& o) {
  const std::string folder = ExecutableFolder();
  const TImagePaths settings =
      ReadImagePaths(TIniFile(SettingsFilePath(folder + kSettingsFileName)), folder);
  return {o.tag.value_or(settings.TagImage), o.font.value_or(settings.FontImage),
          o.so.value_or(settings.SOImage)};
}

}  // namespace

StampBatch::StampBatch(const StampOptions& options, std::ostream& report)
    : FOptions(options),
      FReport(report),
      FSettings(MaskPaths(options)),
      FImages(ReadBmpImage, [this](const std::string& path) { FFailing = path; }) {}

void StampBatch::Fail(const std::string& name, const std::string& message) {
  ReportError(name, message);
  FStatus = kInputFailed;
}

void StampBatch::Stamp(const StampJob& job) {
  FFailing = job.cardName;
  try {
    TCardComposer composer;
    composer.SetTagImagePath(FSettings.TagImage);
    composer.SetFontImagePath(FSettings.FontImage);
    composer.SetSOImagePath(FSettings.SOImage);

    // A picture of another size than a card's is refused from its header, before its pixels
    // are read, with the same report AcceptImage gives.
    TVxDIB loaded;
    const TPictureSize card{kCardWidth, kCardHeight};
    const std::optional<TPictureFormat> format =
        job.cardMayBeStandardInput ? LoadInputOfSize(loaded, job.card, card)
                                   : LoadPictureOfSize(loaded, job.card, card);
    if (!format) return Fail(job.cardName, kNotCardSizeText);
    const TAcceptResult accepted = composer.AcceptImage(loaded, InputName(job.card), {}, *format);
    if (!accepted.Accepted) return Fail(job.cardName, accepted.Message);
    TColorMode mode = FOptions.colors.value_or(TColorMode::Used);
    if (FOptions.high) {
      // Explicit indices act as colours picked from the card's palette.
      const int colors = composer.CardColorCount();
      for (int index : {*FOptions.high, *FOptions.low})
        if (index >= colors)
          throw Exception("palette index " + std::to_string(index) + " is not in the card's " +
                          std::to_string(colors) + "-colour palette");
      composer.PickIndex(true, *FOptions.high);
      composer.PickIndex(false, *FOptions.low);
      mode = TColorMode::Picked;
    }
    const TIndexPair pair = composer.Draw(job.tag.Kind, mode, job.tag.Price, FImages);
    FFailing = job.outName;
    // Encoded whole in memory first: BMP in the card's own format, or PNG for a ".png" name
    // ("-" gets BMP).
    const std::vector<std::uint8_t> bytes = composer.ResultFileBytes(job.out);
    const std::string line = job.card + " -> " + job.out + ' ' + IndexPairText(pair.High, pair.Low);
    if (IsStandardStream(job.out)) {
      WriteStandardOutput(bytes);
      FReport << line << std::endl;
    } else {
      FBatch.Write(job.out, [&bytes](TStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
      FWritten.emplace_back(job.outName, line);
      if (FBatch.Pending() >= kOutputsPerFlush) PutInPlace();
    }
  } catch (const Exception& e) {
    Fail(FFailing, e.Message());
  }
}

void StampBatch::PutInPlace() {
  const std::vector<std::exception_ptr> errors = FBatch.Commit();
  for (std::size_t i = 0; i < FWritten.size(); ++i) {
    try {
      if (errors[i]) std::rethrow_exception(errors[i]);
      FReport << FWritten[i].second << std::endl;
    } catch (const Exception& e) {
      Fail(FWritten[i].first, e.Message());
    }
  }
  FWritten.clear();
}

int StampBatch::Finish() {
  PutInPlace();
  return FStatus;
}

}  // namespace korvel::cli
