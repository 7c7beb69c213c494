// A RegisterProtocolNotify that fails for ElogRedirectProtocol, as a firmware
// out of pool would, and passes every other protocol on to the firmware's
// own: the harness puts it in place in the notify-failure scenario, the test
// peers driver in flash-notify-failure, while the driver starts.
#pragma once

#include "efi_system_table.h"

// Puts the refusing function into BootServices. Each refused registration
// (EFI_OUT_OF_RESOURCES) is counted in *Refused; with Once, the firmware's
// own function is back in place after the first.
void RefuseElogRedirectNotify(EFI_BOOT_SERVICES *BootServices, UINTN *Refused, bool Once);

// Puts the firmware's own RegisterProtocolNotify back, if it is not already.
void RestoreRegisterProtocolNotify();
