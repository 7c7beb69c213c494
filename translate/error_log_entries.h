// The nine entries of ErrorLogProtocol and the interface table installed by
// InitializeDriver.
#pragma once

#include "error_log_protocol.h"

// DimmSelector, Location and BankIndex are used only under VariantF17M3; otherwise Record alone is
// passed on.
EFI_STATUS EFIAPI LogMcaError(const McaErrorRecord *Record, const UINT8 *DimmSelector,
                              const McaLocation *Location, UINT8 BankIndex);
EFI_STATUS EFIAPI LogOem40Error(const void *Record);
EFI_STATUS EFIAPI LogOem50Error(const Oem50ErrorRecord *Record);
EFI_STATUS EFIAPI LogPcieError(const PcieErrorRecord *Record);
EFI_STATUS EFIAPI LogMemTestError(const MemTestErrorRecord *Record);
// Returns EFI_SUCCESS and writes nothing.
EFI_STATUS EFIAPI ReservedEntry(const void *Ignored);
EFI_STATUS EFIAPI LogOem60Error(const Oem60ErrorRecord *Record);

// Constant-initialized, so its entries are set before any code runs.
extern const ErrorLogProtocol ErrorLogInterface;
