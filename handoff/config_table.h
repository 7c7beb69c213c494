// Lookup in the system table's configuration table.
#pragma once

#include "efi_system_table.h"

// Sets *Table to NULL, then stores the VendorTable of the first entry whose
// GUID equals Guid: EFI_SUCCESS, or EFI_NOT_FOUND when there is none.
EFI_STATUS LookupConfigTable(const EFI_GUID *Guid, void **Table);
