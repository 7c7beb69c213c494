// Memory zeroing and copying in 8-byte steps.
#pragma once

#include "efi_base.h"

void *MemZero(void *Buffer, UINT64 Length);
// Overlapping ranges are copied correctly.
void *MemCopy(void *Destination, const void *Source, UINT64 Length);
