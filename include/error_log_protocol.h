// ErrorLogProtocol: the nine error-report entries this driver publishes.
// A static table of function pointers with no revision field; no entry takes
// the interface pointer. The input records are declared in their own headers.
#pragma once

#include "efi_base.h"

struct McaErrorRecord;
struct McaLocation;
struct Oem50ErrorRecord;
struct PcieErrorRecord;
struct MemTestErrorRecord;
struct Oem60ErrorRecord;

using LOG_MCA_ERROR = EFI_STATUS(EFIAPI *)(const McaErrorRecord *Record, const UINT8 *DimmSelector,
                                           const McaLocation *Location, UINT8 BankIndex);
using LOG_OEM40_ERROR = EFI_STATUS(EFIAPI *)(const void *Record);
using LOG_OEM50_ERROR = EFI_STATUS(EFIAPI *)(const Oem50ErrorRecord *Record);
using LOG_PCIE_ERROR = EFI_STATUS(EFIAPI *)(const PcieErrorRecord *Record);
using LOG_MEM_TEST_ERROR = EFI_STATUS(EFIAPI *)(const MemTestErrorRecord *Record);
using LOG_RESERVED_ENTRY = EFI_STATUS(EFIAPI *)(const void *Ignored);
using LOG_OEM60_ERROR = EFI_STATUS(EFIAPI *)(const Oem60ErrorRecord *Record);

struct ErrorLogProtocol {
  LOG_MCA_ERROR LogMcaError;          // 0
  LOG_OEM40_ERROR LogOem40Error;      // 1
  LOG_OEM50_ERROR LogOem50Error;      // 2
  LOG_PCIE_ERROR LogPcieError;        // 3
  LOG_MEM_TEST_ERROR LogMemTestError; // 4
  LOG_RESERVED_ENTRY Reserved5;       // 5
  LOG_RESERVED_ENTRY Reserved6;       // 6
  LOG_RESERVED_ENTRY Reserved7;       // 7
  LOG_OEM60_ERROR LogOem60Error;      // 8
};
static_assert(offsetof(ErrorLogProtocol, LogMcaError) == 0);
static_assert(offsetof(ErrorLogProtocol, LogOem40Error) == 8);
static_assert(offsetof(ErrorLogProtocol, LogOem50Error) == 16);
static_assert(offsetof(ErrorLogProtocol, LogPcieError) == 24);
static_assert(offsetof(ErrorLogProtocol, LogMemTestError) == 32);
static_assert(offsetof(ErrorLogProtocol, Reserved5) == 40);
static_assert(offsetof(ErrorLogProtocol, Reserved6) == 48);
static_assert(offsetof(ErrorLogProtocol, Reserved7) == 56);
static_assert(offsetof(ErrorLogProtocol, LogOem60Error) == 64);
static_assert(sizeof(ErrorLogProtocol) == 72);
