// The harness's output channel: the debug console (I/O port 0xE9), which
// QEMU writes to the file given with -debugcon. Formatting understands the
// conversions the driver and the harness use: %a %c %d %u %x %X %p %r and
// %%, with flags 0 and -, a width, and l/ll for 64-bit values.
#pragma once

#include "efi_base.h"

void ConsoleWrite(const CHAR8 *Text);
void ConsolePrint(const CHAR8 *Format, ...);
// Label, then " %02x" for each of the Length bytes, then the end of the line.
void ConsolePrintHexLine(const CHAR8 *Label, const UINT8 *Bytes, UINTN Length);
// Variable arguments in the MS form, as DebugPrintProtocol hands them on.
void ConsolePrintList(const CHAR8 *Format, VA_LIST Marker);
// Formats into Buffer (always terminated); returns the length written.
UINTN FormatText(CHAR8 *Buffer, UINTN BufferSize, const CHAR8 *Format, VA_LIST Marker);
