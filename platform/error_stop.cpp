// The fatal stop: a marker on port 0xE0, the code on the POST-code port, then
// a display of the code that cycles until reset unless the execution
// environment lets the stop return.
#include "platform/error_stop.h"

#include "base/arith.h"
#include "platform/cpu_primitives.h"
#include "platform/delay.h"

namespace {

constexpr UINT16 ErrorMarkerPort = 0xE0;
constexpr UINT16 ErrorMarkerValue = 0xDEAD;
constexpr UINT16 PostCodePort = 0x80;
constexpr UINT64 DisplayStepMicroseconds = 2500000;
constexpr UINT64 DisplayPattern = 0xDEAD000000000000ULL;
constexpr UINT32 DisplayCodeShift = 16;
constexpr UINT32 DisplayValuesPerPass = 6;
constexpr UINT32 DisplayStepRotate = 8;
// Six steps of 8 and this one make a full turn of 64 bits.
constexpr UINT32 DisplayPassRotate = 16;
static_assert(DisplayValuesPerPass * DisplayStepRotate + DisplayPassRotate == 64);

}  // namespace

BOOLEAN ErrorStop(UINT32 Code) {
  if (ErrorStopEnabled) {
    ErrorStopDisplay(Code);
  }
  return TRUE;
}

void ErrorStopDisplay(UINT32 Code) {
  IoPortWrite16(ErrorMarkerPort, ErrorMarkerValue);
  IoPortWrite32(PostCodePort, Code);
  // Asked once: the decision to return is fixed at entry.
  const UINT16 MayReturn = ErrorStopExitProbe();
  UINT64 Window = ShiftLeft64(Code, DisplayCodeShift) | DisplayPattern;
  if (MayReturn != 0) {
    return;
  }
  for (;;) {
    for (UINT32 Step = 0; Step < DisplayValuesPerPass; ++Step) {
      Window = RotateLeft64(Window, DisplayStepRotate);
      IoPortWrite32(PostCodePort, static_cast<UINT32>(Window));
      MicroDelay(DisplayStepMicroseconds);
    }
    Window = RotateLeft64(Window, DisplayPassRotate);
  }
}
