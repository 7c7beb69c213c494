// DebugPrintProtocol as this driver consumes it: only its first member, the
// print operation, is used.
#pragma once

#include "efi_base.h"

using DEBUG_PRINT_MESSAGE = void(EFIAPI *)(UINTN ErrorLevel, const CHAR8 *Format, VA_LIST Marker);

struct DebugPrintProtocol {
  DEBUG_PRINT_MESSAGE PrintMessage;
};
static_assert(offsetof(DebugPrintProtocol, PrintMessage) == 0);
static_assert(sizeof(DebugPrintProtocol) == 8);
