// Pool allocation for heap-buffer nodes: any failure of AllocatePool is NULL.
#pragma once

#include "efi_base.h"

void *AllocPoolOfType(UINT32 MemoryType, UINTN Size);
void *AllocBootPool(UINTN Size);     // EfiBootServicesData
void *AllocRuntimePool(UINTN Size);  // EfiRuntimeServicesData
