// The machine-check builders of the two record variants, called by LogMcaError.
#pragma once

#include "error_log_protocol.h"
#include "translate/mca_default_entry_scan.h"
#include "translate/record_formats.h"

namespace VariantF17M3 {
EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out, UINT8 BankIndex);
EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *Record, SelRecord *Out, const UINT8 *DimmSelector,
                             const McaLocation *Location, UINT8 BankIndex);

// LogMcaError in this variant.
EFI_STATUS ReportMcaError(const McaErrorRecord *Record, const UINT8 *DimmSelector,
                                 const McaLocation *Location, UINT8 BankIndex);
}  // namespace VariantF17M3

namespace VariantDefault {
EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out);
// DimmSelector and Location are accepted and not read.
EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *Record, SelRecord *Out, const UINT8 *DimmSelector,
                             const McaLocation *Location);
// Each builder is the record's scan followed by one of these; LogMcaError
// scans once and encodes both phases from that scan.
EFI_STATUS EncodeMcaDescriptor(const McaErrorRecord &Record, const McaEntryScan &Scan, SmbiosEventDescriptor *Out);
EFI_STATUS EncodeMcaSelRecord(const McaErrorRecord &Record, const McaEntryScan &Scan, SelRecord *Out);

// LogMcaError in this variant; DimmSelector, Location and BankIndex are not read.
EFI_STATUS ReportMcaError(const McaErrorRecord *Record);
}  // namespace VariantDefault
