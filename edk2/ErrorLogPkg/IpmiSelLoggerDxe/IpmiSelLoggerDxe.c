/** @file
  An event logger for ErrorLogDxe that writes each IPMI SEL record (log type
  1) to the BMC with Add SEL Entry over the KCS system interface at
  PcdIpmiKcsDataPort. It serves no other log type.

  ErrorLogDxe finds the instance through its notification on
  ElogRedirectProtocol, whenever this driver is dispatched. A BMC that does
  not answer costs a bounded time per record (KcsTransfer.h) and fails that
  record's WriteLogData; the boot goes on.
**/

#include <Uefi.h>
#include <Library/IoLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ElogRedirect.h>
#include "KcsTransfer.h"

// Between two status reads. Before the timer's architectural protocol is
// there Stall returns at once, and a wait is KCS_POLL_LIMIT reads.
#define KCS_POLL_INTERVAL_US  10

UINT8
KcsPortRead (
  IN UINT16  Port
  )
{
  return IoRead8 (Port);
}

VOID
KcsPortWrite (
  IN UINT16  Port,
  IN UINT8   Value
  )
{
  IoWrite8 (Port, Value);
}

VOID
KcsPollDelay (
  VOID
  )
{
  gBS->Stall (KCS_POLL_INTERVAL_US);
}

STATIC
EFI_STATUS
EFIAPI
SelLoggerWriteLogData (
  IN ElogRedirectProtocol  *This,
  IN UINT8                 *Data,
  IN UINT32                LogType,
  IN BOOLEAN               Alert,
  IN UINTN                 DataSize,
  OUT UINT64               *RecordId
  )
{
  EFI_STATUS   Status;
  UINT16       BmcRecordId;
  CONST CHAR8  *FailedStep;

  // A SEL record comes with DataSize 0 and is always 16 bytes.
  if ((Data == NULL) || (LogType != LogTypeIpmi)) {
    return EFI_INVALID_PARAMETER;
  }

  Status = KcsAddSelEntry (FixedPcdGet16 (PcdIpmiKcsDataPort), Data, &BmcRecordId, &FailedStep);
  if (!EFI_ERROR (Status) && (RecordId != NULL)) {
    *RecordId = BmcRecordId;
  }

  return Status;
}

STATIC
EFI_STATUS
EFIAPI
SelLoggerActivateLog (
  IN ElogRedirectProtocol  *This,
  IN UINT32                LogType,
  IN OUT BOOLEAN           *EnableLog,
  OUT UINT32               *LogStatus
  )
{
  if (LogType != LogTypeIpmi) {
    return EFI_NOT_FOUND;
  }

  // The log is always on: EnableLog (NULL from ErrorLogDxe) is not used.
  if (LogStatus != NULL) {
    *LogStatus = 1;
  }

  return EFI_SUCCESS;
}

STATIC ElogRedirectProtocol  mSelLogger = {
  SelLoggerWriteLogData,
  NULL,
  NULL,
  SelLoggerActivateLog
};

EFI_STATUS
EFIAPI
IpmiSelLoggerEntry (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  return gBS->InstallProtocolInterface (&ImageHandle, &gElogRedirectProtocolGuid, EFI_NATIVE_INTERFACE, &mSelLogger);
}
