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

inline constexpr McaInstanceEntry UmcInstanceTable[9] = {
    {0x00050F00, 0}, {0x00150F00, 1}, {0x00250F00, 2}, {0x00350F00, 3}, {0x00450F00, 4},
    {0x00550F00, 5}, {0x00650F00, 6}, {0x00750F00, 7}, {McaInstanceTableEnd, 0},
};

inline constexpr McaInstanceEntry NbioInstanceTable[5] = {
    {0x13B17000, 0}, {0x13C17000, 1}, {0x13D17000, 2}, {0x13E17000, 3}, {McaInstanceTableEnd, 0},
};

inline constexpr McaInstanceEntry PcieInstanceTable[5] = {
    {0x115C0000, 0}, {0x116C0000, 1}, {0x117C0000, 2}, {0x118C0000, 3}, {McaInstanceTableEnd, 0},
};

// Which table lists the instances of a HardwareID; a HardwareID without a
// row has none.
struct McaInstanceTableChoice {
  UINT16 HardwareID;
  const McaInstanceEntry *Table;
};

inline constexpr McaInstanceTableChoice McaInstanceTables[] = {
    {McaHardwareIdUmc, UmcInstanceTable},
    {McaHardwareIdNbio, NbioInstanceTable},
    {McaHardwareIdPcie, PcieInstanceTable},
};

// The index of the table entry of the IPID's InstanceId, walking the table
// of its HardwareID from the first entry up to the end marker (so an
// InstanceId equal to the marker never matches); McaInstanceUnknown when no
// table lists it. McaType is not looked at.
UINT8 McaInstanceIndex(UINT64 McaIpid);
