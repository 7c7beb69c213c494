// GUID equality for GUIDs at any alignment.
#pragma once

#include "efi_guid.h"

// Compares the two 64-bit halves; neither GUID needs to be aligned.
BOOLEAN GuidsEqual(const EFI_GUID *A, const EFI_GUID *B);
