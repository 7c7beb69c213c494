// Busy-wait delay calibrated from the time-stamp counter and the frequency of
// the current P-state. Nothing is cached: each call reads the MSRs again.
#include "platform/delay.h"

#include "base/arith.h"
#include "platform/cpu_primitives.h"

namespace {

constexpr UINT32 PStateStatusMsr = 0xC0010063;
constexpr UINT32 PStateDefinitionMsrBase = 0xC0010064;
constexpr UINT64 PStateNumberMask = 0x7;
constexpr UINT32 FrequencyIdMask = 0xFF;
constexpr UINT32 DivisorIdShift = 8;
constexpr UINT32 DivisorIdMask = 0x3F;
constexpr UINT64 FrequencyReferenceHz = 200000000;
constexpr UINT32 MicrosecondsPerSecond = 1000000;

}  // namespace

UINT64 TscFrequencyHz(void) {
  const UINT32 PState = static_cast<UINT32>(MsrRead64(PStateStatusMsr) & PStateNumberMask);
  const UINT32 Definition = static_cast<UINT32>(MsrRead64(PStateDefinitionMsrBase + PState));
  const UINT32 FrequencyId = Definition & FrequencyIdMask;
  UINT32 DivisorId = (Definition >> DivisorIdShift) & DivisorIdMask;
  // A divisor field of 0 would reach the division below as a zero divisor, so it counts as 1.
  if (DivisorId == 0) {
    DivisorId = 1;
  }
  // Multiplying before dividing rounds only once: a definition of 0x88C gives 140 * 200000000 / 8
  // = 3500000000 Hz.
  return DivideU64ByU32(Multiply64(FrequencyId, FrequencyReferenceHz), DivisorId);
}

void TscWaitTicks(UINT64 Ticks) {
  const UINT64 End = TscRead() + Ticks;
  // The wait ends only once the counter has passed End, so even 0 ticks needs a reading later than
  // the first.
  while (TscRead() <= End) {
    CpuPause();
  }
}

UINT64 MicroDelay(UINT64 Microseconds) {
  // At 3500000000 Hz, 10 microseconds become 35000000000 / 1000000 = 35000 ticks.
  TscWaitTicks(DivideU64ByU32(Multiply64(TscFrequencyHz(), Microseconds), MicrosecondsPerSecond));
  return Microseconds;
}
