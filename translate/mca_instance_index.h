// Instance index of a machine-check unit, looked up from its MCA_IPID in the
// instance table of its kind of unit.
#pragma once

#include "efi_base.h"
#include "translate/mca_perfect_hash.h"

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

// An instance table unfolded at compile time into one probe: the entries
// before the end marker hashed into distinct slots (where an InstanceId is
// listed twice, its first entry), every other slot the end marker with the
// unknown index. A lookup answers as a walk from the first entry that tests
// the end marker first: an InstanceId equal to the marker finds no entry.
struct __attribute__((packed)) McaInstanceSlot {
  UINT32 InstanceId;
  UINT8 Index;
};

// One probe of the slots Shape hashes into.
[[gnu::always_inline]] constexpr UINT8 McaInstanceIndexIn(McaHashShape Shape, const McaInstanceSlot *Slots,
                                                          UINT32 InstanceId) {
  const McaInstanceSlot &Slot = Slots[McaHashSlot(Shape, InstanceId)];
  return Slot.InstanceId == InstanceId ? Slot.Index : McaInstanceUnknown;
}

template <UINTN SlotCount>
struct McaInstanceLookup {
  McaHashShape Shape;
  McaInstanceSlot Slots[SlotCount];

  [[gnu::always_inline]] constexpr UINT8 IndexOf(UINT32 InstanceId) const {
    return McaInstanceIndexIn(Shape, Slots, InstanceId);
  }
};

// Entries before the end marker, each InstanceId once.
constexpr UINTN McaListedInstances(const McaInstanceEntry *Table, UINT32 *Ids, UINT8 *Indexes) {
  UINTN Count = 0;
  for (const McaInstanceEntry *Entry = Table; Entry->InstanceId != McaInstanceTableEnd; ++Entry) {
    bool Seen = false;
    for (UINTN Index = 0; Index < Count; ++Index) {
      Seen = Seen || Ids[Index] == Entry->InstanceId;
    }
    if (!Seen) {
      Ids[Count] = Entry->InstanceId;
      Indexes[Count] = Entry->Index;
      ++Count;
    }
  }
  return Count;
}

template <UINTN EntryCount>
constexpr UINTN McaListedInstanceCount(const McaInstanceEntry (&Table)[EntryCount]) {
  UINT32 Ids[EntryCount] = {};
  UINT8 Indexes[EntryCount] = {};
  return McaListedInstances(Table, Ids, Indexes);
}

template <auto &Table>
constexpr auto McaInstanceLookupOf() {
  constexpr UINTN EntryCount = sizeof(Table) / sizeof(Table[0]);
  constexpr UINTN SlotCount = McaHashSlotCount(McaListedInstanceCount(Table));
  UINT32 Ids[EntryCount] = {};
  UINT8 Indexes[EntryCount] = {};
  const UINTN Count = McaListedInstances(Table, Ids, Indexes);
  McaInstanceLookup<SlotCount> Lookup{FindMcaHashShape<SlotCount>(Ids, Count), {}};
  for (McaInstanceSlot &Slot : Lookup.Slots) {
    Slot = {McaInstanceTableEnd, McaInstanceUnknown};
  }
  for (UINTN Index = 0; Index < Count; ++Index) {
    Lookup.Slots[McaHashSlot(Lookup.Shape, Ids[Index])] = {Ids[Index], Indexes[Index]};
  }
  return Lookup;
}

// The answer of a walk of Table, for checking a lookup against it.
constexpr UINT8 McaWalkedInstanceIndex(const McaInstanceEntry *Table, UINT32 InstanceId) {
  for (const McaInstanceEntry *Entry = Table;; ++Entry) {
    if (Entry->InstanceId == McaInstanceTableEnd) {
      return McaInstanceUnknown;
    }
    if (Entry->InstanceId == InstanceId) {
      return Entry->Index;
    }
  }
}

// Every listed InstanceId, its neighbours and the end marker give the walk's answer.
template <UINTN EntryCount, typename Lookup>
constexpr bool McaInstanceLookupAgrees(const McaInstanceEntry (&Table)[EntryCount], const Lookup &InstanceLookup) {
  if (InstanceLookup.Shape.Multiplier == 0) {
    return false;
  }
  for (const McaInstanceEntry &Entry : Table) {
    const UINT32 Probes[] = {Entry.InstanceId, Entry.InstanceId + 1, Entry.InstanceId - 1, 0, McaInstanceTableEnd};
    for (UINT32 Probe : Probes) {
      if (InstanceLookup.IndexOf(Probe) != McaWalkedInstanceIndex(Table, Probe)) {
        return false;
      }
    }
  }
  return true;
}

inline constexpr auto UmcInstanceLookup = McaInstanceLookupOf<UmcInstanceTable>();
static_assert(McaInstanceLookupAgrees(UmcInstanceTable, UmcInstanceLookup));

// The instance index of a memory-controller bank.
[[gnu::always_inline]] constexpr UINT8 UmcInstanceIndex(UINT32 InstanceId) {
  return UmcInstanceLookup.IndexOf(InstanceId);
}

UINT8 McaInstanceIndex(UINT64 McaIpid);
