// ErrorLogProtocol: the nine error-report entries this driver publishes.
// A static table of function pointers with no revision field; no entry takes
// the interface pointer.
#pragma once

#include "error_records.h"
#include "interface_support.h"
#include "mca_error_record.h"

// EFIAPI fixes the calling convention, since callers are separately built modules. DimmSelector
// points to a byte rather than carrying its value.
typedef EFI_STATUS(EFIAPI *LOG_MCA_ERROR)(const McaErrorRecord *Record, const UINT8 *DimmSelector,
                                          const McaLocation *Location, UINT8 BankIndex);
typedef EFI_STATUS(EFIAPI *LOG_OEM40_ERROR)(const void *Record);
typedef EFI_STATUS(EFIAPI *LOG_OEM50_ERROR)(const Oem50ErrorRecord *Record);
// The record has no tag saying which layout was filled: Bus is at 0x63 in one and 0x6B in the
// other, so a mismatch still compiles.
typedef EFI_STATUS(EFIAPI *LOG_PCIE_ERROR)(const PcieErrorRecord *Record);
typedef EFI_STATUS(EFIAPI *LOG_MEM_TEST_ERROR)(const MemTestErrorRecord *Record);
typedef EFI_STATUS(EFIAPI *LOG_RESERVED_ENTRY)(const void *Ignored);
typedef EFI_STATUS(EFIAPI *LOG_OEM60_ERROR)(const Oem60ErrorRecord *Record);

// With no revision field, consumers can't detect a changed table; slot order and signatures are
// the whole contract.
typedef struct ErrorLogProtocol {
  LOG_MCA_ERROR LogMcaError;           // 0
  LOG_OEM40_ERROR LogOem40Error;       // 1
  LOG_OEM50_ERROR LogOem50Error;       // 2
  LOG_PCIE_ERROR LogPcieError;         // 3
  LOG_MEM_TEST_ERROR LogMemTestError;  // 4
  // These three slots hold LogOem60Error at offset 64; dropping them would move it to 40.
  LOG_RESERVED_ENTRY Reserved5;        // 5
  LOG_RESERVED_ENTRY Reserved6;        // 6
  LOG_RESERVED_ENTRY Reserved7;        // 7
  LOG_OEM60_ERROR LogOem60Error;       // 8
} ErrorLogProtocol;
// Each offset is slot times 8, so a build with 4-byte pointers stops here.
ELOG_CHECK_OFFSET(ErrorLogProtocol, LogMcaError, 0);
ELOG_CHECK_OFFSET(ErrorLogProtocol, LogOem40Error, 8);
ELOG_CHECK_OFFSET(ErrorLogProtocol, LogOem50Error, 16);
ELOG_CHECK_OFFSET(ErrorLogProtocol, LogPcieError, 24);
ELOG_CHECK_OFFSET(ErrorLogProtocol, LogMemTestError, 32);
ELOG_CHECK_OFFSET(ErrorLogProtocol, Reserved5, 40);
ELOG_CHECK_OFFSET(ErrorLogProtocol, Reserved6, 48);
ELOG_CHECK_OFFSET(ErrorLogProtocol, Reserved7, 56);
ELOG_CHECK_OFFSET(ErrorLogProtocol, LogOem60Error, 64);
ELOG_CHECK_SIZE(ErrorLogProtocol, 72);
