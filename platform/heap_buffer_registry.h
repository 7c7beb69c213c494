// The registry of heap buffers handed over from the pre-DXE phase.
#pragma once

#include "efi_system_table.h"

// Start-up step: joins an existing registry, or creates, imports and publishes one.
EFI_STATUS InitHeapBufferRegistry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
