// The low-level debug output targets, probed and initialised at start-up.
#pragma once

#include "efi_base.h"

// Start-up step (no arguments): always EFI_SUCCESS.
EFI_STATUS InitDebugOutputTargets(void);
