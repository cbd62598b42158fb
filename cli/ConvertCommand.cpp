// korvel-cli convert IN -o OUT [--format F] [--reduction low|high] [--mono-color RRGGBB]
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>

#include "VxDIB/VxDIB.h"
#include "cli/CliSupport.h"
#include "formats/Picture.h"
#include "platform/Errors.h"
#include "platform/Streams.h"

namespace korvel::cli {

namespace {

const std::map<std::string, TVxPixelFormat> kFormats = {
    {"1bit", vxPf1Bit},         {"4bit", vxPf4Bit},   {"4bit-rle", vxPf4BitRLE},
    {"8bit", vxPf8Bit},         {"8bit-rle", vxPf8BitRLE}, {"24bit", vxPf24Bit},
    {"halftone", vxPfHalftone}, {"halftone-bw", vxPfHalftoneBW},
};

// A bar on standard error, redrawn on each progress notification, when it is a terminal.
void ShowProgress(TProgressStage stage, int percent, const std::string& text) {
  constexpr int kWidth = 30;
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r%s [%s%s] %3d%%", text.c_str(), std::string(filled, '#').c_str(),
               std::string(kWidth - filled, ' ').c_str(), percent);
  if (stage == TProgressStage::psEnding) std::fputc('\n', stderr);
  std::fflush(stderr);
}

TColor ParseColor(const std::string& hex) {
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw UsageError{"--mono-color takes RRGGBB"};
  const unsigned long v = std::stoul(hex, nullptr, 16);
  return ColorValue(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                    static_cast<std::uint8_t>(v));
}

}  // namespace

int RunConvert(const Args& args) {
  std::string in, out, format;
  std::uint8_t reduction = 0;
  TColor mono = kWhite;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string& { return OptionValue(args, i); };
    CheckHelp(a);
    if (a == "-o") {
      out = value();
    } else if (a == "--format") {
      format = value();
      if (!kFormats.count(format)) throw UsageError{"unknown format " + format};
    } else if (a == "--reduction") {
      const std::string& r = value();
      if (r != "low" && r != "high") throw UsageError{"--reduction takes low or high"};
      reduction = r == "high" ? 1 : 0;
    } else if (a == "--mono-color") {
      mono = ParseColor(value());
    } else if (IsOption(a)) {
      throw UsageError{"unknown option " + a};
    } else if (in.empty()) {
      in = a;
    } else {
      throw UsageError{"convert takes one input"};
    }
  }
  if (in.empty() || out.empty()) throw UsageError{"convert needs IN and -o OUT"};
  RefuseTerminals(in, out);

  TVxDIB dib;
  dib.ReductionMode = reduction;
  dib.MonoColor = mono;
  if (::isatty(STDERR_FILENO))
    dib.OnProgress = [](TGraphic*, TProgressStage stage, int percent, bool, const TRect&,
                        const std::string& text) { ShowProgress(stage, percent, text); };
  std::string failing = InputName(in);
  try {
    LoadInput(dib, in);  // BMP, PNG or GIF, told by content
    if (!format.empty() && kFormats.at(format) != dib.GetPixelFormat())
      dib.SetPixelFormat(kFormats.at(format));
    failing = OutputName(out);
    if (IsStandardStream(out)) {
      // Standard output has no name to choose a format by: it gets BMP, made whole in memory
      // first, so a failed conversion writes nothing.
      TMemoryStream bytes;
      dib.SaveToStream(bytes);
      WriteStandardOutput(bytes.Data());
    } else {
      // PNG for a name ending in .png, else BMP; whole or not at all: an existing OUT survives
      // a failed write.
      SavePicture(dib, out);
    }
  } catch (const Exception& e) {
    ReportError(failing, e.Message());
    return kInputFailed;
  }
  return 0;
}

}  // namespace korvel::cli
