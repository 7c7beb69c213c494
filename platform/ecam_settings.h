// Build-time setting of the platform: where the PCI Express configuration
// window (ECAM) lies. Its default here; an image for another platform sets
// its own with a line of a .settings file (cmake/settings.cmake), as the
// q35 test images do (0xB0000000).
#pragma once

#include "efi_base.h"

#ifndef PcdEcamBaseAddress
#define PcdEcamBaseAddress 0xE0000000
#endif
inline constexpr UINT64 EcamBaseAddress = PcdEcamBaseAddress;
