// Hardware access built on the processor primitives: read-modify-write forms,
// the access-width dispatch, and PCI configuration through the ECAM window.
#pragma once

#include "cpu_primitives.h"
#include "platform/ecam_settings.h"

// 1/0x81 select 8 bits, 2/0x82 16 bits, 3/0x83 32 bits; bit 7 is ignored.
using AccessWidthCode = UINT32;

// bus << 20 | device << 15 | function << 12 | register
using PciCfgAddress = UINT64;

constexpr PciCfgAddress PciCfgAddressOf(UINT32 Bus, UINT32 Device, UINT32 Function, UINT32 Register) {
  return (static_cast<UINT64>(Bus) << 20) | (static_cast<UINT64>(Device) << 15) |
         (static_cast<UINT64>(Function) << 12) | Register;
}

UINT16 MemIoOr16(UINT64 Address, UINT16 Mask);
UINT16 MemIoAnd16(UINT64 Address, UINT16 Mask);
UINT64 MsrOr64(UINT32 Index, UINT64 Mask);

void IoPortReadByWidth(AccessWidthCode Width, UINT16 Port, void *Buffer);
void IoPortWriteByWidth(AccessWidthCode Width, UINT16 Port, const void *Buffer);
void MemIoReadByWidth(AccessWidthCode Width, UINT64 Address, void *Buffer);
void MemIoWriteByWidth(AccessWidthCode Width, UINT64 Address, const void *Buffer);

UINT8 EcamRead8(PciCfgAddress Address);
UINT16 EcamRead16(PciCfgAddress Address);
UINT32 EcamRead32(PciCfgAddress Address);
UINT32 EcamWrite32(PciCfgAddress Address, UINT32 Value);
UINT16 EcamOr16(PciCfgAddress Address, UINT16 Mask);
UINT16 EcamAnd16(PciCfgAddress Address, UINT16 Mask);

UINT8 PciCfgRead8(PciCfgAddress Address);
UINT16 PciCfgRead16(PciCfgAddress Address);
UINT32 PciCfgRead32(PciCfgAddress Address);
UINT32 PciCfgWrite32(PciCfgAddress Address, UINT32 Value);
UINT16 PciCfgOr16(PciCfgAddress Address, UINT16 Mask);
UINT16 PciCfgAnd16(PciCfgAddress Address, UINT16 Mask);
