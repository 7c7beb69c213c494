// LogOem50Error: bits 25:18 of the record's ErrorWord become the descriptor's
// detail byte. A descriptor only; there is no SEL form in either variant.
#pragma once

#include "error_records.h"
#include "translate/record_formats.h"

namespace VariantDefault {
EFI_STATUS BuildOem50Descriptor(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem50SelRecord(const Oem50ErrorRecord *Record, SelRecord *Out);
}  // namespace VariantDefault

namespace VariantF17M3 {
EFI_STATUS BuildOem50Descriptor(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem50SelRecord(const Oem50ErrorRecord *Record, SelRecord *Out);
}  // namespace VariantF17M3
