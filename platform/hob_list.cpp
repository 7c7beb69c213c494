#include "platform/hob_list.h"

// Placeholder until the HOB list access is built: the step does nothing.
EFI_STATUS CaptureHobList(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }
