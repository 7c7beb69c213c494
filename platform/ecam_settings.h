// Build-time setting of the platform: where the PCI Express configuration
// window (ECAM) lies. Included through platform/hw_access.h, so that an image
// for another platform can be built with its own platform/ecam_settings.h
// first on its include path.
#pragma once

#include "efi_base.h"

inline constexpr UINT64 EcamBaseAddress = 0xE0000000;
