
/*
 * Searches the hand-off blocks, a run of variable-length records without an index, in layers:
 * FindFirstGuidHob gets the start from FetchHobList, FindNextGuidHob filters by name, and
 * FindHobOfType steps along with NextHob. Only HobListCache outlives a call. The HOB passed to a
 * search is itself tested, so a caller continues with NextHob of its last hit.
 */
#include "handoff/hob_list.h"

#include "base/guid_compare.h"
#include "base/service_globals.h"
#include "debug/debug_print.h"
#include "driver_state.h"

DRIVER_STATE constinit const HobGenericHeader *HobListCache = nullptr;

const HobGenericHeader *FetchHobList(void) {
  if (HobListCache != nullptr) {
    return HobListCache;
  }
  void *Table = nullptr;
  const EFI_STATUS Status = LookupConfigTable(&HobListGuid, &Table);
  if (EfiError(Status)) {
    AssertStatus(Status);
    return nullptr;
  }
  HobListCache = static_cast<const HobGenericHeader *>(Table);
  return HobListCache;
}

EFI_STATUS CaptureHobList(EFI_HANDLE, EFI_SYSTEM_TABLE *) {
  // A missing list does not fail start-up; the later searches simply find nothing.
  FetchHobList();
  return EFI_SUCCESS;
}

const HobGenericHeader *NextHob(const HobGenericHeader *Hob) {
  return reinterpret_cast<const HobGenericHeader *>(reinterpret_cast<const UINT8 *>(Hob) + Hob->HobLength);
}

const HobGenericHeader *FindHobOfType(UINT16 Type, const HobGenericHeader *Hob) {
  if (Hob == nullptr) {
    return nullptr;
  }
  for (;;) {
    // The end test comes before the type match, so a search for EfiHobTypeEndOfList itself gives
    // NULL.
    if (Hob->HobType == EfiHobTypeEndOfList || Hob->HobLength < sizeof(HobGenericHeader)) {
      return nullptr;
    }
    if (Hob->HobType == Type) {
      return Hob;
    }
    Hob = NextHob(Hob);
  }
}

const HobGenericHeader *FindNextGuidHob(const EFI_GUID *Guid, const HobGenericHeader *Hob) {
  while ((Hob = FindHobOfType(EfiHobTypeGuidExtension, Hob)) != nullptr) {
    const auto *Name = reinterpret_cast<const EFI_GUID *>(reinterpret_cast<const UINT8 *>(Hob) + GuidHobNameOffset);
    // The length test must come first: it keeps the GUID comparison inside the HOB.
    if (Hob->HobLength >= GuidHobDataOffset && GuidsEqual(Name, Guid)) {
      return Hob;
    }
    Hob = NextHob(Hob);
  }
  return nullptr;
}

const HobGenericHeader *FindFirstGuidHob(const EFI_GUID *Guid) { return FindNextGuidHob(Guid, FetchHobList()); }

EFI_STATUS LookupConfigTable(const EFI_GUID *Guid, void **Table) {
  *Table = nullptr;
  const EFI_CONFIGURATION_TABLE *Entries = SystemTableGlobal->ConfigurationTable;
  for (UINTN Index = 0; Index < SystemTableGlobal->NumberOfTableEntries; ++Index) {
    if (GuidsEqual(&Entries[Index].VendorGuid, Guid)) {
      *Table = Entries[Index].VendorTable;
      return EFI_SUCCESS;
    }
  }
  return EFI_NOT_FOUND;
}
