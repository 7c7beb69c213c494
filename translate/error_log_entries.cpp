#include "translate/error_log_entries.h"

// Placeholder entries until the translation is built: each returns EFI_SUCCESS.
EFI_STATUS EFIAPI LogMcaError(const McaErrorRecord *, const UINT8 *, const McaLocation *, UINT8) {
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI LogOem40Error(const void *) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI LogOem50Error(const Oem50ErrorRecord *) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI LogPcieError(const PcieErrorRecord *) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI LogMemTestError(const MemTestErrorRecord *) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI ReservedEntry(const void *) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI LogOem60Error(const Oem60ErrorRecord *) { return EFI_SUCCESS; }

constinit const ErrorLogProtocol ErrorLogInterface = {
    LogMcaError,   LogOem40Error, LogOem50Error, LogPcieError,  LogMemTestError,
    ReservedEntry, ReservedEntry, ReservedEntry, LogOem60Error,
};
