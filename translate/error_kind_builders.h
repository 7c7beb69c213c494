// The builders of the PCIe, memory-test and three OEM error kinds, in both
// record variants. Each takes (record, buffer) and refuses a NULL one.
//
// - PCIe: a descriptor and a SEL record in both variants, read from the
//   variant's PcieErrorRecord layout. Severity 0 and 1 report a PCI system
//   error, every other value a PCI parity error.
// - Memory test: VariantF17M3 only; VariantDefault has no builder, so
//   nothing is written there.
// - OEM 0x40: the caller's pointer is opaque; only its being non-NULL
//   matters. A descriptor only.
// - OEM 0x50: bits 25:18 of ErrorWord become the descriptor's detail byte.
//   A descriptor only.
// - OEM 0x60: VariantF17M3 reads Severity, Flags and ErrorId and sends a SEL
//   record only when bit 2 of Flags is set. VariantDefault reads nothing: its
//   descriptor is the VariantDefault PCIe descriptor, and it has no SEL form.
#pragma once

#include "error_records.h"
#include "logger_records.h"

namespace VariantDefault {
EFI_STATUS BuildPcieDescriptor(const PcieErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildPcieSelRecord(const PcieErrorRecord *Record, SelRecord *Out);
EFI_STATUS BuildOem40Descriptor(const void *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem40SelRecord(const void *Record, SelRecord *Out);
EFI_STATUS BuildOem50Descriptor(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem50SelRecord(const Oem50ErrorRecord *Record, SelRecord *Out);
EFI_STATUS BuildOem60Descriptor(const Oem60ErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem60SelRecord(const Oem60ErrorRecord *Record, SelRecord *Out);
}  // namespace VariantDefault

namespace VariantF17M3 {
EFI_STATUS BuildPcieDescriptor(const PcieErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildPcieSelRecord(const PcieErrorRecord *Record, SelRecord *Out);
EFI_STATUS BuildMemTestDescriptor(const MemTestErrorRecord *Record, SmbiosEventDescriptor *Out);
// Prints the failing location at debug level 0x40 on the way.
EFI_STATUS BuildMemTestSelRecord(const MemTestErrorRecord *Record, SelRecord *Out);
EFI_STATUS BuildOem40Descriptor(const void *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem40SelRecord(const void *Record, SelRecord *Out);
EFI_STATUS BuildOem50Descriptor(const Oem50ErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem50SelRecord(const Oem50ErrorRecord *Record, SelRecord *Out);
EFI_STATUS BuildOem60Descriptor(const Oem60ErrorRecord *Record, SmbiosEventDescriptor *Out);
EFI_STATUS BuildOem60SelRecord(const Oem60ErrorRecord *Record, SelRecord *Out);
}  // namespace VariantF17M3
