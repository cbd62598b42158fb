// The conversion routines between pixel formats. Each reads a source DIBInfos (never changed),
// fills Result as a copy of the source with the fields it names replaced, and allocates the
// result's pixel memory with GetMemory(UseFMO). On failure it releases what it allocated and the
// error passes on; Result is then left as it was. A source it cannot read (another bit count or
// compression than it takes, a header that is no picture, or pixels its record does not hold)
// raises the routine's EVxDIBBadDIBType before anything is allocated.
#pragma once

#include "VxDIB/VxDIBTypes.h"

namespace korvel {

// Run-length codecs.
void Convert8BitRLETo8BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);
void Convert4BitRLETo4BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);
// The RLE8 or RLE4 decoder (by the source's bit count) for the top-left Width x Height pixels
// as shown, or all of a smaller picture. The stream is read and checked in full, with the same
// errors as above, but only pixels inside that part are written, into a result of that size
// (biWidth and biHeight say it; the height keeps the source's sign). A short stream that claims
// a huge picture costs its own length in time and the part's size in memory.
void DecodeRLETopLeft(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, int Width,
                      int Height);
void Convert8BitRGBTo8BitRLE(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);
void Convert4BitRGBTo4BitRLE(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);

// Expansions to more bits per pixel.
void Convert1BitRGBTo4BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);
void Convert1BitRGBTo8BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);
void Convert4BitRGBTo8BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);
void Convert1BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);
void Convert4BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);
void Convert8BitRGBToTrueColor(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);

// Colour reductions; Step is called once per palette entry divided off.
void ConvertTrueColorTo8BitRGBLow(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                                  const TProgressStep& Step);
void ConvertTrueColorTo4BitRGBLow(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                                  const TProgressStep& Step);
void ConvertTrueColorTo8BitRGBHigh(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                                   const TProgressStep& Step);
void ConvertTrueColorTo4BitRGBHigh(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                                   const TProgressStep& Step);
void Convert8BitRGBTo4BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                             const TProgressStep& Step);

// Exact-match conversions to 1 bit: pixels of colour Mono become 1 (white), all others 0.
void ConvertTrueColorTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO,
                               TColor Mono);
void Convert8BitTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, TColor Mono);
void Convert4BitRGBTo1BitRGB(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO, TColor Mono);

// Error-diffusion halftones.
void ConvertToHalfTone(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);
void ConvertToHalfToneBW(const TDIBInfos& Source, TDIBInfos& Result, bool UseFMO);

}  // namespace korvel
