// What the processor offers the conversions beyond plain instructions: on x86 the bit gather and
// scatter (BMI2), which the colour reductions use to find a pixel's cell, where the processor
// has them. The result is the same bytes either way.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define KORVEL_BIT_GATHER 1
#include <immintrin.h>
#else
#define KORVEL_BIT_GATHER 0
#endif

namespace korvel {

// Whether the conversions use the bit gather: the processor has it and it is not turned off.
bool UseBitGather();

// Turns the bit gather off (false) or back on where the processor has it (true). For tests and
// benchmarks that compare the two forms; not meant to change while a conversion runs.
void SetBitGather(bool Allowed);

}  // namespace korvel
