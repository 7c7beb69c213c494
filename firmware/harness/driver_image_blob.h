// The driver image, embedded in the harness so that LoadImage can take it
// from a buffer.
#pragma once

#include "efi_base.h"

extern "C" const UINT8 DriverImageBytes[];
extern "C" const UINT8 DriverImageEnd[];

inline UINTN DriverImageSize() { return static_cast<UINTN>(DriverImageEnd - DriverImageBytes); }
