/*
 * Writes text straight to serial port registers, polling the line status before each byte. The
 * base value alone selects port or memory access, and status and data must apply the same 0xFFFF
 * limit to reach the same device. A byte whose wait runs out is lost and the next one is tried, so
 * a stuck port delays the caller but does not hang it.
 */
#include "diag/serial_direct_target.h"

#include "diag/debug_output_settings.h"
#include "platform/hw_access.h"

namespace {

constexpr AccessWidthCode Width8 = 1;
constexpr UINT64 HighestIoPortBase = 0xFFFF;
// Both offsets name register 5: 5 x 1 byte for ports, 5 x 4 = 0x14 for memory.
constexpr UINT64 IoLineStatusOffset = 5;
constexpr UINT64 MmioLineStatusOffset = 0x14;
constexpr UINT8 TransmitHoldingEmpty = 0x20;
constexpr UINT8 LineFeed = 0x0A;
constexpr UINT8 CarriageReturn = 0x0D;

BOOLEAN SerialDirectIsSupported(void) { return SerialDirectOutputOn; }
void SerialDirectInitialize(void) {}
BOOLEAN SerialDirectQueryFilter(UINT64 *) { return FALSE; }

UINT8 ReadLineStatus(UINT64 Base) {
  UINT8 Status = 0;
  if (Base <= HighestIoPortBase) {
    IoPortReadByWidth(Width8, static_cast<UINT16>(Base + IoLineStatusOffset), &Status);
  } else {
    MemIoReadByWidth(Width8, Base + MmioLineStatusOffset, &Status);
  }
  return Status;
}

}  // namespace

BOOLEAN SerialDirectPutCharAt(UINT64 Base, UINT8 Char) {
  BOOLEAN Ready = FALSE;
  for (UINT32 Read = 0; Read < SerialDirectStatusReads && !Ready; ++Read) {
    Ready = (ReadLineStatus(Base) & TransmitHoldingEmpty) != 0;
  }
  if (!Ready) {
    return FALSE;
  }
  if (Base <= HighestIoPortBase) {
    IoPortWriteByWidth(Width8, static_cast<UINT16>(Base), &Char);
  } else {
    MemIoWriteByWidth(Width8, Base, &Char);
  }
  return TRUE;
}

BOOLEAN SerialDirectPutChar(UINT8 Char) { return SerialDirectPutCharAt(SerialPortBase, Char); }

void SerialDirectWriteText(const UINT8 *Text, UINTN Length) {
  for (UINTN Index = 0; Index < Length; ++Index) {
    if (Text[Index] == LineFeed) {
      // The result is ignored, so a lost carriage return does not hold back its line feed.
      SerialDirectPutChar(CarriageReturn);
    }
    SerialDirectPutChar(Text[Index]);
  }
}

constinit const DebugOutputTarget SerialDirectTarget = {
    SerialDirectIsSupported,
    SerialDirectInitialize,
    SerialDirectQueryFilter,
    SerialDirectWriteText,
};
