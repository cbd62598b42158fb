/*
 * Combines a runtime switch with a one-time processor check to decide whether the conversions use
 * the BMI2 bit gather.
 */
#include "VxDIB/VxProcessor.h"

#include <atomic>

namespace korvel {

namespace {

std::atomic<bool> gBitGatherAllowed{true};

bool ProcessorHasBitGather() {
#if KORVEL_BIT_GATHER
  // The processor is queried on the first call only; later calls read the cached answer.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace

bool UseBitGather() {
  return gBitGatherAllowed.load(std::memory_order_relaxed) && ProcessorHasBitGather();
}

void SetBitGather(bool Allowed) { gBitGatherAllowed.store(Allowed, std::memory_order_relaxed); }

}  // namespace korvel
