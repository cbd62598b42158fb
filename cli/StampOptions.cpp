/*
 * Reads the arguments of korvel-cli stamp into a StampOptions, one flag at a time, and then checks
 * how the flags combine once all of them are in. A value is checked as it is read: numbers go
 * through ParseInt, and words such as those of --colors are matched against their allowed set. Any
 * wrong command line raises UsageError.
 */
#include "cli/StampOptions.h"

namespace korvel::cli {

namespace {

// The whole text must be one decimal integer from min to max. A failing stoll (no digits, or out
// of long long range) leaves used at 0, and trailing characters leave used short of text.size().
// For example, "12a" gives used 2 of 3 and is refused, and "300" for --high is refused as above
// 255.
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
  // Every caller here passes bounds inside the int32 range, so the checked value fits the cast.
  return static_cast<std::int32_t>(v);
}

}  // namespace

StampOptions ParseStampOptions(const Args& args) {
  StampOptions o;
  // Kept apart from o.kind so that the --prices check below can refuse --sold-out on its own.
  bool soldOutGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& { return OptionValue(args, i); };
    CheckHelp(a);
    if (a == "-o") {
      o.out = value();
    } else if (a == "--out-dir") {
      o.outDir = value();
    } else if (a == "--prices") {
      o.prices = value();
    } else if (a == "--price") {
      // The renderer clamps to 0..99999 itself, as it does for the window's price box.
      o.price = ParseInt(a, value(), INT32_MIN, INT32_MAX);
      o.priceGiven = true;
    } else if (a == "--sold-out") {
      o.kind = TTagKind::SoldOut;
      soldOutGiven = true;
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
  // A price list supplies both the cards and each card's tag, so neither loose CARD arguments nor
  // a single tag may be given with it.
  if (!o.prices.empty()) {
    if (!o.cards.empty()) throw UsageError{"--prices takes its cards from LIST; give no CARD"};
    if (o.priceGiven || soldOutGiven)
      throw UsageError{"--prices takes each card's tag from LIST; leave out --price and --sold-out"};
  } else if (o.cards.empty()) {
    throw UsageError{"stamp needs at least one CARD"};
  }
  // Comparing the two empties catches both mistakes: giving both -o and --out-dir, or giving
  // neither.
  if (o.out.empty() == o.outDir.empty()) throw UsageError{"stamp needs either -o OUT or --out-dir DIR"};
  // With --prices no CARD is given, so this check passes; -o's fit to the list is judged once the
  // list is read.
  if (!o.out.empty() && o.cards.size() > 1) throw UsageError{"-o takes one CARD; use --out-dir for several"};
  // A card read from standard input has no file name for --out-dir to name its output after.
  for (const std::string& card : o.cards)
    if (IsStandardStream(card) && !o.outDir.empty())
      throw UsageError{"--out-dir needs card files to name its outputs after; use -o with -"};
  if (o.priceGiven && o.kind == TTagKind::SoldOut) throw UsageError{"--price and --sold-out exclude each other"};
  // Both indices or neither: one alone does not make a picked pair.
  if (o.high.has_value() != o.low.has_value()) throw UsageError{"--high and --low go together"};
  if (o.high && o.colors) throw UsageError{"--colors and --high/--low exclude each other"};
  return o;
}

}  // namespace korvel::cli
