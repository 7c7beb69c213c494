// The ECC symbol size of the memory, read from the memory controllers' ECC
// control registers: the Data Fabric nodes are walked in PCI configuration
// space and each node's register is read over SMN. Nothing is cached; every
// call reads the hardware again.
#pragma once

#include "efi_base.h"

// bus 0, device 0x18, function 1, register 0x204: the number of nodes
inline constexpr UINT32 DataFabricNodeCountAddress = 0xC1204;
// Node n is device 0x18 + n on bus 0; its function 0 register 0x84 holds its bus.
inline constexpr UINT32 DataFabricFirstNodeDevice = 0x18;
inline constexpr UINT32 DataFabricNodeBusRegister = 0x84;
// Node devices run from 0x18 to 0x1F; a larger count read is taken as this.
inline constexpr UINT32 DataFabricMaxNodes = 8;
// ECC control register of memory controller 0, in SMN space.
inline constexpr UINT32 UmcEccControlSmnAddress = 0x5014C;

// Bits of the ECC control value that decide the size.
inline constexpr UINT32 EccControlSizeDecided = 0x400;  // bit 10: this node decides
inline constexpr UINT32 EccControlX16Symbols = 0x200;   // bit 9
inline constexpr UINT32 EccControlX8Symbols = 0x080;    // bit 7: clear means x4

namespace VariantDefault {
// 4 or 8.
UINT32 GetEccSymbolSize(void);
}  // namespace VariantDefault

namespace VariantF17M3 {
// 4, 8 or 16.
UINT32 GetEccSymbolSize(void);
}  // namespace VariantF17M3
