// korvel-cli stamp CARD... (-o OUT | --out-dir DIR) [--price N | --sold-out]
//   [--colors used|palette] [--high I --low I] [--tag F] [--font F] [--so F]
//
// Each card is taken as the window takes a loaded picture (size check, reduction of a 24-bit
// picture, decoding of a run-length-encoded one, colour scans) and stamped as its Draw command
// stamps, then written whole in the card's own format. A card that fails is reported and the
// batch goes on with the next one. The outputs are written together (TWholeFileBatch), a few
// dozen at a time: each is complete in place, and the disk is flushed once per group rather than
// once per card. A card's line is printed once its output is in place.
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>

#include "cli/CliSupport.h"
#include "compose/CardComposer.h"
#include "compose/CardSize.h"
#include "compose/ImagePaths.h"
#include "compose/ProgramFolders.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"
#include "platform/SystemPaths.h"
#include "platform/WholeFile.h"

namespace korvel::cli {

namespace {

struct StampOptions {
  std::vector<std::string> cards;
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

std::int32_t ParseInt(const std::string& flag, const std::string& text, std::int64_t min,
                      std::int64_t max) {
  std::size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(text, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || v < min || v > max)
    throw UsageError{flag + " takes an integer from " + std::to_string(min) + " to " +
                     std::to_string(max)};
  return static_cast<std::int32_t>(v);
}

StampOptions Parse(const Args& args) {
  StampOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& { return OptionValue(args, i); };
    CheckHelp(a);
    if (a == "-o") {
      o.out = value();
    } else if (a == "--out-dir") {
      o.outDir = value();
    } else if (a == "--price") {
      // The renderer clamps to 0..99999 itself, as it does for the window's price box.
      o.price = ParseInt(a, value(), INT32_MIN, INT32_MAX);
      o.priceGiven = true;
    } else if (a == "--sold-out") {
      o.kind = TTagKind::SoldOut;
    } else if (a == "--colors") {
      const std::string& c = value();
      if (c != "used" && c != "palette") throw UsageError{"--colors takes used or palette"};
      o.colors = c == "used" ? TColorMode::Used : TColorMode::Palette;
    } else if (a == "--high") {
      o.high = ParseInt(a, value(), 0, 255);
    } else if (a == "--low") {
      o.low = ParseInt(a, value(), 0, 255);
    } else if (a == "--tag") {
      o.tag = value();
    } else if (a == "--font") {
      o.font = value();
    } else if (a == "--so") {
      o.so = value();
    } else if (IsOption(a)) {
      throw UsageError{"unknown option " + a};
    } else {
      o.cards.push_back(a);
    }
  }
  if (o.cards.empty()) throw UsageError{"stamp needs at least one CARD"};
  if (o.out.empty() == o.outDir.empty()) throw UsageError{"stamp needs either -o OUT or --out-dir DIR"};
  if (!o.out.empty() && o.cards.size() > 1) throw UsageError{"-o takes one CARD; use --out-dir for several"};
  for (const std::string& card : o.cards)
    if (IsStandardStream(card) && !o.outDir.empty())
      throw UsageError{"--out-dir needs card files to name its outputs after; use -o with -"};
  if (o.priceGiven && o.kind == TTagKind::SoldOut) throw UsageError{"--price and --sold-out exclude each other"};
  if (o.high.has_value() != o.low.has_value()) throw UsageError{"--high and --low go together"};
  if (o.high && o.colors) throw UsageError{"--colors and --high/--low exclude each other"};
  return o;
}

// Outputs written before the disk is flushed and their lines printed: enough to make the flush
// rare, few enough that lines keep coming during a long batch.
constexpr std::size_t kOutputsPerFlush = 64;

std::string OutputPath(const StampOptions& o, const std::string& card) {
  if (!o.out.empty()) return o.out;
  return Utf8FromPath(PathFromUtf8(o.outDir) / PathFromUtf8(card).filename());
}

}  // namespace

int RunStamp(const Args& args) {
  const StampOptions o = Parse(args);
  RefuseTerminals(o.cards.front(), o.out);

  // Two cards of the same name would overwrite each other's result in the output folder.
  std::set<std::string> outputs;
  for (const std::string& card : o.cards)
    if (!outputs.insert(OutputPath(o, card)).second)
      throw UsageError{"two cards would be written to " + OutputPath(o, card)};

  // The output folder is made when missing; a folder that cannot be made fails the whole call.
  if (!o.outDir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(PathFromUtf8(o.outDir), error);
    if (error) {
      ReportError(o.outDir, "Cannot create folder \"" + o.outDir + "\". " + error.message());
      return kInputFailed;
    }
  }

  // Mask paths: the flags, else the window's settings file (the one the window uses: beside the
  // executables, or the user's), else the default pictures beside the executables or installed.
  const std::string folder = ExecutableFolder();
  const TImagePaths settings =
      ReadImagePaths(TIniFile(SettingsFilePath(folder + kSettingsFileName)), folder);

  // With the picture on standard output, the report line goes to standard error.
  std::ostream& report = IsStandardStream(o.out) ? std::cerr : std::cout;
  int status = 0;
  std::string failing;
  // The mask and font are read for the first card that gets to Draw and kept for the rest of the
  // batch; one that cannot be read fails every card with the same report. A mask or font that
  // cannot be read, or does not fit the card, is what the error names.
  TTagImages images(ReadBmpImage, [&failing](const std::string& path) { failing = path; });

  // Outputs in the batch, with the line each prints once it is in place.
  TWholeFileBatch batch;
  std::vector<std::pair<std::string, std::string>> written;  // output, line
  auto putInPlace = [&] {
    const std::vector<std::exception_ptr> errors = batch.Commit();
    for (std::size_t i = 0; i < written.size(); ++i) {
      try {
        if (errors[i]) std::rethrow_exception(errors[i]);
        report << written[i].second << std::endl;
      } catch (const Exception& e) {
        ReportError(OutputName(written[i].first), e.Message());
        status = kInputFailed;
      }
    }
    written.clear();
  };

  for (const std::string& card : o.cards) {
    const std::string out = OutputPath(o, card);
    failing = InputName(card);
    try {
      TCardComposer composer;
      composer.SetTagImagePath(o.tag.value_or(settings.TagImage));
      composer.SetFontImagePath(o.font.value_or(settings.FontImage));
      composer.SetSOImagePath(o.so.value_or(settings.SOImage));

      // A picture of another size than a card's is refused from its header, before its pixels
      // are read, with the same report AcceptImage gives.
      TVxDIB loaded;
      const std::optional<TPictureFormat> format =
          LoadInputOfSize(loaded, card, {kCardWidth, kCardHeight});
      TAcceptResult accepted;
      if (format)
        accepted = composer.AcceptImage(loaded, InputName(card), {}, *format);
      else
        accepted.Message = kNotCardSizeText;
      if (!accepted.Accepted) {
        ReportError(InputName(card), accepted.Message);
        status = kInputFailed;
        continue;
      }
      TColorMode mode = o.colors.value_or(TColorMode::Used);
      if (o.high) {
        // Explicit indices act as colours picked from the card's palette.
        const int colors = composer.CardColorCount();
        for (int index : {*o.high, *o.low})
          if (index >= colors)
            throw Exception("palette index " + std::to_string(index) + " is not in the card's " +
                            std::to_string(colors) + "-colour palette");
        composer.PickIndex(true, *o.high);
        composer.PickIndex(false, *o.low);
        mode = TColorMode::Picked;
      }
      const TIndexPair pair = composer.Draw(o.kind, mode, o.price, images);
      failing = OutputName(out);
      // Encoded whole in memory first: BMP in the card's own format, or PNG for a ".png" name
      // ("-" gets BMP).
      const std::vector<std::uint8_t> bytes = composer.ResultFileBytes(out);
      const std::string line = card + " -> " + out + ' ' + IndexPairText(pair.High, pair.Low);
      if (IsStandardStream(out)) {
        WriteStandardOutput(bytes);
        report << line << std::endl;
      } else {
        batch.Write(out, [&bytes](TStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
        written.emplace_back(out, line);
        if (batch.Pending() >= kOutputsPerFlush) putInPlace();
      }
    } catch (const Exception& e) {
      ReportError(failing, e.Message());
      status = kInputFailed;
    }
  }
  putInPlace();
  return status;
}

}  // namespace korvel::cli
