/*
 * Finds a vendor table by GUID with a linear scan; the first match wins over later duplicates, and
 * an empty table falls through to EFI_NOT_FOUND.
 */
#include "handoff/config_table.h"

#include "base/service_globals.h"
#include "base/guid_compare.h"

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
