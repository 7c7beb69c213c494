// LogMemTestError: built in VariantF17M3 only; VariantDefault has no builder
// for this kind, so nothing is written there.
#pragma once

#include "error_records.h"
#include "translate/record_formats.h"

namespace VariantF17M3 {
EFI_STATUS BuildMemTestDescriptor(const MemTestErrorRecord *Record, SmbiosEventDescriptor *Out);
// Prints the failing location at debug level 0x40 on the way.
EFI_STATUS BuildMemTestSelRecord(const MemTestErrorRecord *Record, SelRecord *Out);
}  // namespace VariantF17M3
