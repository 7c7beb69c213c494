// LogOem40Error: the caller's pointer is opaque; only its being non-NULL
// matters. A descriptor only; there is no SEL form in either variant.
#pragma once

#include "translate/record_formats.h"

namespace VariantDefault {
EFI_STATUS BuildOem40Descriptor(const void *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem40SelRecord(const void *Record, SelRecord *Out);
}  // namespace VariantDefault

namespace VariantF17M3 {
EFI_STATUS BuildOem40Descriptor(const void *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem40SelRecord(const void *Record, SelRecord *Out);
}  // namespace VariantF17M3
