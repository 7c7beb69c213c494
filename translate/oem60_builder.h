// LogOem60Error. VariantF17M3 reads Severity, Flags and ErrorId and sends a
// SEL record only when bit 2 of Flags is set. VariantDefault reads nothing:
// its descriptor is the VariantDefault PCIe descriptor and it has no SEL form.
#pragma once

#include "error_records.h"
#include "translate/record_formats.h"

namespace VariantDefault {
// The VariantDefault BuildPcieDescriptor, taking this kind's record.
EFI_STATUS BuildOem60Descriptor(const Oem60ErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem60SelRecord(const Oem60ErrorRecord *Record, SelRecord *Out);
}  // namespace VariantDefault

namespace VariantF17M3 {
EFI_STATUS BuildOem60Descriptor(const Oem60ErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem60SelRecord(const Oem60ErrorRecord *Record, SelRecord *Out);
}  // namespace VariantF17M3
