// Access to the PI hand-off block list found in the configuration table,
// walks over its HOBs, and the configuration-table lookup behind it.
#pragma once

#include "efi_system_table.h"

inline constexpr UINT16 EfiHobTypeGuidExtension = 0x0004;
inline constexpr UINT16 EfiHobTypeEndOfList = 0xFFFF;

// The generic HOB header. HobLength counts the whole HOB, header included;
// the next HOB starts HobLength bytes further. Byte-packed, so that a HOB at
// any address can be read.
struct __attribute__((packed)) HobGenericHeader {
  UINT16 HobType;
  UINT16 HobLength;
  UINT32 Reserved;
};
static_assert(offsetof(HobGenericHeader, HobType) == 0);
static_assert(offsetof(HobGenericHeader, HobLength) == 2);
static_assert(offsetof(HobGenericHeader, Reserved) == 4);
static_assert(sizeof(HobGenericHeader) == 8);

// A GUID extension HOB: the header, its 16-byte name, then its data.
inline constexpr UINTN GuidHobNameOffset = 0x08;
inline constexpr UINTN GuidHobDataOffset = 0x18;

// The cached HOB list; looked up in the configuration table on the first call
// that finds it (a failed lookup is reported and retried by the next call).
const HobGenericHeader *FetchHobList(void);

// Start-up step: locates and caches the HOB list. Always EFI_SUCCESS.
EFI_STATUS CaptureHobList(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// The HOB that starts HobLength bytes after Hob.
const HobGenericHeader *NextHob(const HobGenericHeader *Hob);

// From Hob on, the first HOB of the type; NULL at the end-of-list HOB, and at
// a HOB whose HobLength is below a header's (a walk could not advance past it).
const HobGenericHeader *FindHobOfType(UINT16 Type, const HobGenericHeader *Hob);

// From Hob on, the first GUID extension HOB named Guid. A GUID HOB too short
// to hold its name never matches.
const HobGenericHeader *FindNextGuidHob(const EFI_GUID *Guid, const HobGenericHeader *Hob);

// FindNextGuidHob from the start of the HOB list; NULL without a list.
const HobGenericHeader *FindFirstGuidHob(const EFI_GUID *Guid);

// Test access to the cache.
extern const HobGenericHeader *HobListCache;

// Lookup in the system table's configuration table.
// Sets *Table to NULL, then stores the VendorTable of the first entry whose
// GUID equals Guid: EFI_SUCCESS, or EFI_NOT_FOUND when there is none.
EFI_STATUS LookupConfigTable(const EFI_GUID *Guid, void **Table);
