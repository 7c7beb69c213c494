// LogPcieError: a descriptor and a SEL record in both variants, read from the
// PcieErrorRecord layout of the variant (error_records.h). Severity 0 and 1
// report a PCI system error, every other value a PCI parity error.
#pragma once

#include "error_records.h"
#include "translate/record_formats.h"

namespace VariantDefault {
EFI_STATUS BuildPcieDescriptor(const PcieErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildPcieSelRecord(const PcieErrorRecord *Record, SelRecord *Out);
}  // namespace VariantDefault

namespace VariantF17M3 {
EFI_STATUS BuildPcieDescriptor(const PcieErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildPcieSelRecord(const PcieErrorRecord *Record, SelRecord *Out);
}  // namespace VariantF17M3
