// Pixel formats: reading the format off a header, choosing the chain of conversion routines for
// a request, running it, and the TVxDIB layer with copy-on-write and progress framing.
#include <cstring>
#include <string>
#include <vector>

#include "VxDIB/VxConvert.h"
#include "VxDIB/VxDIB.h"
#include "platform/Errors.h"

namespace korvel {

namespace {

constexpr const char* kFormatError = "TVxIntenalDIB.SetPixelsFormat: PixelFormat Error";

// One step of a chain: a routine with its extra arguments bound.
using Step = void (*)(const TDIBInfos&, TDIBInfos&, bool, std::uint8_t, const TProgressStep&,
                      TColor);

template <void (*Routine)(const TDIBInfos&, TDIBInfos&, bool)>
void Plain(const TDIBInfos& s, TDIBInfos& r, bool fmo, std::uint8_t, const TProgressStep&, TColor) {
  Routine(s, r, fmo);
}

template <void (*Routine)(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&)>
void WithProgress(const TDIBInfos& s, TDIBInfos& r, bool fmo, std::uint8_t,
                  const TProgressStep& step, TColor) {
  Routine(s, r, fmo, step);
}

template <void (*Routine)(const TDIBInfos&, TDIBInfos&, bool, TColor)>
void WithMono(const TDIBInfos& s, TDIBInfos& r, bool fmo, std::uint8_t, const TProgressStep&,
              TColor mono) {
  Routine(s, r, fmo, mono);
}

// The Low or High form of a 24-bit reduction, chosen by the reduction mode.
template <void (*Low)(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&),
          void (*High)(const TDIBInfos&, TDIBInfos&, bool, const TProgressStep&)>
void Reduction(const TDIBInfos& s, TDIBInfos& r, bool fmo, std::uint8_t mode,
               const TProgressStep& step, TColor) {
  (mode == 0 ? Low : High)(s, r, fmo, step);
}

constexpr Step kRLE8Decode = Plain<Convert8BitRLETo8BitRGB>;
constexpr Step kRLE4Decode = Plain<Convert4BitRLETo4BitRGB>;
constexpr Step kRLE8Encode = Plain<Convert8BitRGBTo8BitRLE>;
constexpr Step kRLE4Encode = Plain<Convert4BitRGBTo4BitRLE>;
constexpr Step k1To4 = Plain<Convert1BitRGBTo4BitRGB>;
constexpr Step k1To8 = Plain<Convert1BitRGBTo8BitRGB>;
constexpr Step k4To8 = Plain<Convert4BitRGBTo8BitRGB>;
constexpr Step k1To24 = Plain<Convert1BitRGBToTrueColor>;
constexpr Step k4To24 = Plain<Convert4BitRGBToTrueColor>;
constexpr Step k8To24 = Plain<Convert8BitRGBToTrueColor>;
constexpr Step k8To4 = WithProgress<Convert8BitRGBTo4BitRGB>;
constexpr Step k24To4 = Reduction<ConvertTrueColorTo4BitRGBLow, ConvertTrueColorTo4BitRGBHigh>;
constexpr Step k24To8 = Reduction<ConvertTrueColorTo8BitRGBLow, ConvertTrueColorTo8BitRGBHigh>;
constexpr Step k24To1 = WithMono<ConvertTrueColorTo1BitRGB>;
constexpr Step k8To1 = WithMono<Convert8BitTo1BitRGB>;
constexpr Step k4To1 = WithMono<Convert4BitRGBTo1BitRGB>;
constexpr Step kHalftone = Plain<ConvertToHalfTone>;
constexpr Step kHalftoneBW = Plain<ConvertToHalfToneBW>;

struct Chain {
  Step steps[3];
  int length;
  bool reduces24;  // holds a 24-bit reduction, which needs a reduction mode of 0 or 1
};

// kChains[current][request] for requests 0..5; length 0 marks the same-format diagonal.
constexpr Chain kChains[6][6] = {
    // vxPf1Bit
    {{{}, 0, false},
     {{k1To4}, 1, false},
     {{k1To4, kRLE4Encode}, 2, false},
     {{k1To8}, 1, false},
     {{k1To8, kRLE8Encode}, 2, false},
     {{k1To24}, 1, false}},
    // vxPf4Bit
    {{{k4To1}, 1, false},
     {{}, 0, false},
     {{kRLE4Encode}, 1, false},
     {{k4To8}, 1, false},
     {{k4To8, kRLE8Encode}, 2, false},
     {{k4To24}, 1, false}},
    // vxPf4BitRLE
    {{{kRLE4Decode, k4To1}, 2, false},
     {{kRLE4Decode}, 1, false},
     {{}, 0, false},
     {{kRLE4Decode, k4To8}, 2, false},
     {{kRLE4Decode, k4To8, kRLE8Encode}, 3, false},
     {{kRLE4Decode, k4To24}, 2, false}},
    // vxPf8Bit
    {{{k8To1}, 1, false},
     {{k8To4}, 1, false},
     {{k8To4, kRLE4Encode}, 2, false},
     {{}, 0, false},
     {{kRLE8Encode}, 1, false},
     {{k8To24}, 1, false}},
    // vxPf8BitRLE
    {{{kRLE8Decode, k8To1}, 2, false},
     {{kRLE8Decode, k8To4}, 2, false},
     {{kRLE8Decode, k8To4, kRLE4Encode}, 3, false},
     {{kRLE8Decode}, 1, false},
     {{}, 0, false},
     {{kRLE8Decode, k8To24}, 2, false}},
    // vxPf24Bit
    {{{k24To1}, 1, false},
     {{k24To4}, 1, true},
     {{k24To4, kRLE4Encode}, 2, true},
     {{k24To8}, 1, true},
     {{k24To8, kRLE8Encode}, 2, true},
     {{}, 0, false}},
};

// Owns the pixel buffer of an intermediate result until the chain has ended.
struct Intermediate {
  TDIBInfos infos;
  bool useFMO;
  ~Intermediate() {
    if (infos.Bits) ReleaseMemory(infos.FMOHandle, infos.Bits, useFMO);
  }
};

}  // namespace

TVxPixelFormat TVxInternalDIB::GetPixelFormat() const {
  const BITMAPINFOHEADER& h = DIBInfos.Header;
  switch (h.biBitCount) {
    case 1:
      if (h.biCompression == BI_RGB) return vxPf1Bit;
      throw EVxDIBInvalidDIB("TVxInternalDIB.GetPixelFormat: Invalid DIB(1Bit)");
    case 4:
      if (h.biCompression == BI_RGB) return vxPf4Bit;
      if (h.biCompression == BI_RLE4) return vxPf4BitRLE;
      throw EVxDIBInvalidDIB("TVxInternalDIB.GetPixelFormat: Invalid DIB(4Bit)");
    case 8:
      if (h.biCompression == BI_RGB) return vxPf8Bit;
      if (h.biCompression == BI_RLE8) return vxPf8BitRLE;
      throw EVxDIBInvalidDIB("TVxInternalDIB.GetPixelFormat: Invalid DIB(8Bit)");
    case 24:
      if (h.biCompression == BI_RGB) return vxPf24Bit;
      throw EVxDIBInvalidDIB("TVxInternalDIB.GetPixelFormat: Invalid DIB(24Bit)");
    default:
      throw EVxDIBInvalidDIB("TVxInternalDIB.GetPixelFormat: Invalid DIB(Illegal BitCount)");
  }
}

void TVxInternalDIB::SetPixelFormat(TVxPixelFormat Request, std::uint8_t ReductionMode,
                                    const TProgressStep& Step, TColor Mono) {
  // The UpdatePalette that ends every conversion needs a sole owner; checked first, so that
  // pixels other objects still show are never replaced.
  VX_ASSERT(RefCount() == 1, "TVxInternalDIB.UpdatePalette: RefCount Must be 1");
  const TVxPixelFormat current = GetPixelFormat();
  Chain chain{};
  if (Request == vxPfHalftone || Request == vxPfHalftoneBW) {
    const ::korvel::Step last = Request == vxPfHalftone ? kHalftone : kHalftoneBW;
    if (current == vxPf4BitRLE)
      chain = {{kRLE4Decode, last}, 2, false};
    else if (current == vxPf8BitRLE)
      chain = {{kRLE8Decode, last}, 2, false};
    else
      chain = {{last}, 1, false};
  } else {
    VX_ASSERT(Request <= vxPf24Bit, kFormatError);
    chain = kChains[current][Request];
    VX_ASSERT(chain.length > 0, kFormatError);
    VX_ASSERT(!chain.reduces24 || ReductionMode <= 1, kFormatError);
  }

  // Intermediates are released when the chain ends, the later one first (reverse order of
  // construction), whether it succeeded or failed.
  Intermediate first{{}, UseFMO};
  Intermediate second{{}, UseFMO};
  Intermediate* intermediates[2] = {&first, &second};
  TDIBInfos result;
  const TDIBInfos* source = &DIBInfos;
  for (int i = 0; i < chain.length; ++i) {
    TDIBInfos& target = i == chain.length - 1 ? result : intermediates[i]->infos;
    chain.steps[i](*source, target, UseFMO, ReductionMode, Step, Mono);
    source = &target;
  }

  ReleaseMemory(DIBInfos.FMOHandle, DIBInfos.Bits, UseFMO);
  DIBInfos = result;
  UpdatePalette();
}

// --- TVxDIB layer ---

TVxPixelFormat TVxDIB::GetPixelFormat() const {
  VX_ASSERT(FStorage, "TVxDIB.GetPixelFormat: InternalDIB Should not be Nil");
  return FStorage->GetPixelFormat();
}

namespace {

struct Framing {
  TVxPixelFormat current;
  TVxPixelFormat request;
  const char* text;
  int total;
};

// The requests whose chain divides colours, with the progress text and the number of steps.
constexpr Framing kFramings[] = {
    {vxPf8Bit, vxPf4Bit, "PixelFormat 8Bit -> 4Bit", 16},
    {vxPf8Bit, vxPf4BitRLE, "PixelFormat 8Bit -> 4BitRLE", 16},
    {vxPf8BitRLE, vxPf4Bit, "PixelFormat 8BitRLE -> 4Bit", 16},
    {vxPf8BitRLE, vxPf4BitRLE, "PixelFormat 8BitRLE -> 4BitRLE", 16},
    {vxPf24Bit, vxPf4Bit, "PixelFormat 24Bit -> 4Bit", 16},
    {vxPf24Bit, vxPf4BitRLE, "PixelFormat 24Bit -> 4BitRLE", 16},
    {vxPf24Bit, vxPf8Bit, "PixelFormat 24Bit -> 8Bit", 256},
    {vxPf24Bit, vxPf8BitRLE, "PixelFormat 24Bit -> 8BitRLE", 256},
};

}  // namespace

void TVxDIB::SetPixelFormat(TVxPixelFormat Value) {
  VX_ASSERT(FStorage, "TVxDIB.SetPixelFormat: InternalDIB Should not be Nil");
  const TVxPixelFormat current = FStorage->GetPixelFormat();
  if (Value == current) return;
  // The conversion frees the pixels it converts. A canvas drawing on them keeps that picture,
  // and this object goes on with a copy of its own.
  if (FStorage.HeldByCanvas())
    CopyInternalDIB();
  else
    UniqueDIB();

  bool framed = false;
  for (const Framing& f : kFramings) {
    if (f.current == current && f.request == Value) {
      StartProgress(f.total, f.text);
      BeginProgress();
      framed = true;
      break;
    }
  }

  try {
    FStorage->SetPixelFormat(Value, ReductionMode, [this] { StepProgress(); },
                             MonoColor & 0xFFFFFF);
  } catch (...) {
    UpdatePaletteModified();
    if (framed) EndProgress();
    throw;
  }
  UpdatePaletteModified();
  if (framed) EndProgress();
  SetModified(true);
}

void TVxDIB::StartProgress(int Total, const std::string& Text) {
  FProgressText = Text;
  FProgressTotal = Total;
  FProgressCount = 0;
}

void TVxDIB::BeginProgress() {
  Progress(TProgressStage::psStarting, 0, false, {0, 0, GetWidth(), GetHeight()}, FProgressText);
}

void TVxDIB::StepProgress() {
  ++FProgressCount;
  if (FProgressCount == FProgressTotal) return;
  Progress(TProgressStage::psRunning, FProgressCount * 100 / FProgressTotal, false,
           {0, 0, GetWidth(), GetHeight()}, FProgressText);
}

void TVxDIB::EndProgress() {
  Progress(TProgressStage::psEnding, 100, true, {0, 0, GetWidth(), GetHeight()}, FProgressText);
}

}  // namespace korvel
