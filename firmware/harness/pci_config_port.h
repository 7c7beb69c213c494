// PCI configuration through the legacy address/data ports 0xCF8/0xCFC, which
// QEMU's q35 answers whatever the ECAM window is set to: 32-bit registers of
// bus 0-255, device 0-31, function 0-7.
#pragma once

#include "efi_base.h"

UINT32 PciPortRead32(UINT32 Bus, UINT32 Device, UINT32 Function, UINT32 Register);
void PciPortWrite32(UINT32 Bus, UINT32 Device, UINT32 Function, UINT32 Register, UINT32 Value);
