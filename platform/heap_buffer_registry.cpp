#include "platform/heap_buffer_registry.h"

// Placeholder until the registry is built: the step does nothing.
EFI_STATUS InitHeapBufferRegistry(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }
