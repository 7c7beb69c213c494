/*
 * Wraps UartSend in a constant-initialised table of functions, usable before any constructor runs;
 * UartOutputOn decides support, and the initialise step does nothing.
 */
#include "diag/uart_target.h"

#include "diag/debug_output_settings.h"
#include "diag/uart_send.h"

namespace {

BOOLEAN UartIsSupported(void) { return UartOutputOn; }
void UartInitialize(void) {}
BOOLEAN UartQueryFilter(UINT64 *) { return FALSE; }

}  // namespace

void UartTargetWriteText(const UINT8 *Text, UINTN Length) { UartSend(Text, Length); }

constinit const DebugOutputTarget UartTarget = {
    UartIsSupported,
    UartInitialize,
    UartQueryFilter,
    UartTargetWriteText,
};
