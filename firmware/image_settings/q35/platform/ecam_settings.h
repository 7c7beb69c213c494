// The ECAM window of QEMU's q35 machine as OVMF sets it up (the host
// bridge's PCIEXBAR; the harness prints it at every boot).
#pragma once

#include "efi_base.h"

inline constexpr UINT64 EcamBaseAddress = 0xB0000000;
