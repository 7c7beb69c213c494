// The machine-check builders of the two record variants, and the report
// function of each that LogMcaError calls.
#pragma once

#include "error_log_protocol.h"
#include "logger_records.h"

namespace VariantF17M3 {
EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out, UINT8 BankIndex);
EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *Record, SelRecord *Out, const UINT8 *DimmSelector,
                             const McaLocation *Location, UINT8 BankIndex);
EFI_STATUS ReportMcaError(const McaErrorRecord *Record, const UINT8 *DimmSelector, const McaLocation *Location,
                          UINT8 BankIndex);
}  // namespace VariantF17M3

namespace VariantDefault {
EFI_STATUS BuildMcaDescriptor(const McaErrorRecord *Record, SmbiosEventDescriptor *Out);
// DimmSelector and Location are accepted and not read.
EFI_STATUS BuildMcaSelRecord(const McaErrorRecord *Record, SelRecord *Out, const UINT8 *DimmSelector,
                             const McaLocation *Location);
EFI_STATUS ReportMcaError(const McaErrorRecord *Record);
}  // namespace VariantDefault
