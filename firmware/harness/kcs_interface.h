// The IPMI KCS system interface at I/O ports 0xCA2 (data) and 0xCA3
// (status/command): one request/response transfer with every wait bounded.
#pragma once

#include "efi_system_table.h"

struct KcsTransfer {
  EFI_BOOT_SERVICES *BootServices;  // Stall paces the bounded waits
  const UINT8 *Request;
  UINTN RequestLength;               // at least 1
  UINT8 *Response;
  UINTN ResponseCapacity;
  UINTN ResponseLength;              // out
  const CHAR8 *FailedStep;           // out: where a failed transfer stopped
};

// EFI_SUCCESS, EFI_TIMEOUT (a wait ran out), EFI_DEVICE_ERROR (the interface
// reported an error state or a wrong state), EFI_BUFFER_TOO_SMALL.
EFI_STATUS KcsExchange(KcsTransfer &Transfer);

// Add SEL Entry (network function Storage, command 0x44) with a 16-byte
// record; the completion code must be 0. RecordId receives the BMC's ID.
EFI_STATUS KcsAddSelEntry(EFI_BOOT_SERVICES *BootServices, const UINT8 *Record, UINT16 *RecordId,
                          const CHAR8 **FailedStep);
