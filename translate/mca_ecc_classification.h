// Classification of a memory ECC error as single-bit or multi-bit, from its
// MCA_SYND value and the memory's ECC symbol size. The symbol size is read
// from the memory controllers' ECC control registers: the Data Fabric nodes
// are walked in PCI configuration space and each node's register is read
// over SMN. Nothing is cached; every classification reads the hardware again.
#pragma once

#include "efi_base.h"
#include "logger_records.h"

enum EccErrorClass : UINT8 {
  EccClassNone = 0,  // no usable syndrome
  EccClassSingleBit = 1,
  EccClassMultiBit = 2,
};

// The SMBIOS event type of each class: parity, single-bit ECC, multi-bit ECC.
inline constexpr UINT8 EccClassEventTypes[] = {SmbiosEventParityMemory, SmbiosEventSingleBitEcc,
                                               SmbiosEventMultiBitEcc};
constexpr UINT8 SmbiosEventTypeOfEccClass(EccErrorClass Class) {
  return Class < sizeof(EccClassEventTypes) ? EccClassEventTypes[Class] : EccClassEventTypes[EccClassNone];
}

using EccErrorClassifier = EccErrorClass (*)(UINT64 McaSynd);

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

// The SMN index/data register pair of a bus (device 0, function 0). The pair
// is one hardware resource: nothing else may use it between the two accesses.
inline constexpr UINT32 SmnIndexRegister = 0xB8;
inline constexpr UINT32 SmnDataRegister = 0xBC;

// One write of Address to the index register, one read of the data register.
void SmnRead32(UINT32 Bus, UINT32 Address, UINT32 *Result);

namespace VariantDefault {
// 4 or 8.
UINT32 GetEccSymbolSize(void);
// 1 for a multi-bit error, 0 for a single-bit error, at symbol size 4 or 8.
UINT8 IsMultiBitEcc(UINT8 Symbol, UINT32 Syndrome);
EccErrorClass ClassifyEccError(UINT64 McaSynd);
}  // namespace VariantDefault

namespace VariantF17M3 {
// 4, 8 or 16.
UINT32 GetEccSymbolSize(void);
// The same at symbol size 4, 8 or 16.
UINT8 IsMultiBitEcc(UINT8 Symbol, UINT32 Syndrome);
EccErrorClass ClassifyEccError(UINT64 McaSynd);
}  // namespace VariantF17M3
