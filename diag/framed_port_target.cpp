/*
 * Frames the text of each call on a single port, where the access width sets a 32-bit marker apart
 * from an 8-bit text byte. The target needs no set-up and keeps no state between calls.
 */
#include "diag/framed_port_target.h"

#include "diag/debug_output_settings.h"
#include "platform/hw_access.h"

namespace {

constexpr AccessWidthCode Width8 = 1;
constexpr AccessWidthCode Width32 = 3;

BOOLEAN FramedPortIsSupported(void) { return FramedPortOutputOn; }
void FramedPortInitialize(void) {}
BOOLEAN FramedPortQueryFilter(UINT64 *) { return FALSE; }

}  // namespace

void FramedPortWriteText(const UINT8 *Text, UINTN Length) {
  const UINT32 Start = FramedPortStartMarker;
  IoPortWriteByWidth(Width32, FramedPortNumber, &Start);
  // A Length of 0 sends an empty frame, the two markers alone.
  for (UINTN Index = 0; Index < Length; ++Index) {
    IoPortWriteByWidth(Width8, FramedPortNumber, &Text[Index]);
  }
  const UINT32 End = FramedPortEndMarker;
  IoPortWriteByWidth(Width32, FramedPortNumber, &End);
}

constinit const DebugOutputTarget FramedPortTarget = {
    FramedPortIsSupported,
    FramedPortInitialize,
    FramedPortQueryFilter,
    FramedPortWriteText,
};
