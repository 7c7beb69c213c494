// Instance index of a machine-check unit, looked up from its MCA_IPID in the
// instance table of its kind of unit.
#pragma once

#include "efi_base.h"

// One packed 5-byte entry: an InstanceId value and the index it stands for.
struct __attribute__((packed)) McaInstanceEntry {
  UINT32 InstanceId;
  UINT8 Index;
};
static_assert(sizeof(McaInstanceEntry) == 5);
static_assert(offsetof(McaInstanceEntry, InstanceId) == 0);
static_assert(offsetof(McaInstanceEntry, Index) == 4);

// Ends every table; its index byte is never used.
inline constexpr UINT32 McaInstanceTableEnd = 0x0000FFFF;
// The answer for a unit kind without a table or an instance no table lists.
inline constexpr UINT8 McaInstanceUnknown = 0xFF;

inline constexpr UINT16 McaHardwareIdUmc = 0x96;
inline constexpr UINT16 McaHardwareIdNbio = 0x18;
inline constexpr UINT16 McaHardwareIdPcie = 0x46;

extern const McaInstanceEntry UmcInstanceTable[9];
extern const McaInstanceEntry NbioInstanceTable[5];
extern const McaInstanceEntry PcieInstanceTable[5];

UINT8 McaInstanceIndex(UINT64 McaIpid);
