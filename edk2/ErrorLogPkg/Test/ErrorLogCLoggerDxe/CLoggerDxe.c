/** @file
  A test event logger in C: two ElogRedirectProtocol instances, one serving
  log type 0 (SMBIOS event descriptors), one log type 1 (IPMI SEL records);
  ErrorLogDxe records an instance under one log type only. It keeps every
  record written to it and writes each as one line to the debug console,
  where the boot test compares them with elogsim's answers.

  Dispatched before ErrorLogDxe (it precedes the driver in the volume and
  both depend on nothing), so that the driver finds it at its own start.
  The harness withdraws both instances (ERRORLOG_TEST_C_LOGGER_PROTOCOL)
  before it installs loggers of its own.
**/

#include <Uefi.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ElogRedirect.h>
#include <Protocol/ErrorLog.h>
#include "../DebugConsole.h"
#include "../ErrorLogTestProtocols.h"

#define KEPT_RECORDS      64
#define KEPT_RECORD_BYTES 16

typedef struct {
  UINT32    LogType;
  UINTN     DataSize;  // as WriteLogData received it
  UINTN     Length;    // bytes kept
  UINT8     Bytes[KEPT_RECORD_BYTES];
} KEPT_RECORD;

STATIC KEPT_RECORD  mRecords[KEPT_RECORDS];
STATIC UINTN        mWriteCount;  // every write, also those past KEPT_RECORDS

STATIC ElogRedirectProtocol  mLoggers[2];  // [log type]: 0 and 1
STATIC EFI_HANDLE            mHandles[2];

STATIC
UINT32
ServedType (
  IN CONST ElogRedirectProtocol  *This
  )
{
  return (This == &mLoggers[LogTypeIpmi]) ? LogTypeIpmi : LogTypeSmbios;
}

STATIC
EFI_STATUS
EFIAPI
CLoggerWriteLogData (
  IN ElogRedirectProtocol  *This,
  IN UINT8                 *Data,
  IN UINT32                LogType,
  IN BOOLEAN               Alert,
  IN UINTN                 DataSize,
  OUT UINT64               *RecordId
  )
{
  KEPT_RECORD  *Kept;
  UINTN        Length;
  UINTN        Index;

  if ((Data == NULL) || (LogType != ServedType (This))) {
    return EFI_INVALID_PARAMETER;
  }

  // A SEL record is handed over with DataSize 0 and is always 16 bytes.
  Length = (LogType == LogTypeIpmi) ? sizeof (SelRecord) : DataSize;
  if (Length > KEPT_RECORD_BYTES) {
    Length = KEPT_RECORD_BYTES;
  }

  DebugConsoleText ("c-logger record ");
  DebugConsoleNumber (mWriteCount);
  DebugConsoleText (" log-type ");
  DebugConsoleNumber (LogType);
  DebugConsoleText (" data-size ");
  DebugConsoleNumber (DataSize);
  DebugConsoleText (" bytes ");
  DebugConsoleHex (Data, Length);
  DebugConsoleText ("\n");

  if (mWriteCount < KEPT_RECORDS) {
    Kept           = &mRecords[mWriteCount];
    Kept->LogType  = LogType;
    Kept->DataSize = DataSize;
    Kept->Length   = Length;
    for (Index = 0; Index < Length; Index++) {
      Kept->Bytes[Index] = Data[Index];
    }
  }

  mWriteCount++;
  if (RecordId != NULL) {
    *RecordId = mWriteCount;
  }

  return EFI_SUCCESS;
}

STATIC
EFI_STATUS
EFIAPI
CLoggerActivateLog (
  IN ElogRedirectProtocol  *This,
  IN UINT32                LogType,
  IN OUT BOOLEAN           *EnableLog,
  OUT UINT32               *LogStatus
  )
{
  if (LogType != ServedType (This)) {
    return EFI_NOT_FOUND;
  }

  if (LogStatus != NULL) {
    *LogStatus = 1;
  }

  return EFI_SUCCESS;
}

STATIC
EFI_STATUS
EFIAPI
WithdrawLoggers (
  VOID
  )
{
  EFI_STATUS  Status;
  UINTN       Type;

  for (Type = 0; Type < 2; Type++) {
    if (mHandles[Type] == NULL) {
      continue;
    }

    Status = gBS->UninstallProtocolInterface (mHandles[Type], &gElogRedirectProtocolGuid, &mLoggers[Type]);
    if (EFI_ERROR (Status)) {
      return Status;
    }

    mHandles[Type] = NULL;
  }

  DebugConsoleText ("c-logger: withdrawn\n");
  return EFI_SUCCESS;
}

STATIC EFI_GUID                         mCLoggerProtocolGuid = ERRORLOG_TEST_C_LOGGER_PROTOCOL_GUID;
STATIC ERRORLOG_TEST_C_LOGGER_PROTOCOL  mCLogger             = { WithdrawLoggers };

EFI_STATUS
EFIAPI
CLoggerEntry (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  VOID        *ErrorLog;
  EFI_STATUS  Status;
  UINTN       Type;

  DebugConsoleText ("c-logger: ErrorLogProtocol at install: ");
  DebugConsoleText (
    EFI_ERROR (gBS->LocateProtocol (&gErrorLogProtocolGuid, NULL, &ErrorLog)) ? "absent\n" : "present\n"
    );

  // In log-type order: the driver records instances in handle order.
  for (Type = 0; Type < 2; Type++) {
    mLoggers[Type].WriteLogData = CLoggerWriteLogData;
    mLoggers[Type].ActivateLog  = CLoggerActivateLog;
    Status                      = gBS->InstallProtocolInterface (
                                         &mHandles[Type],
                                         &gElogRedirectProtocolGuid,
                                         EFI_NATIVE_INTERFACE,
                                         &mLoggers[Type]
                                         );
    DebugConsoleText ("c-logger: log type ");
    DebugConsoleNumber (Type);
    DebugConsoleText (" installed, status ");
    DebugConsoleNumber (Status);
    DebugConsoleText ("\n");
    if (EFI_ERROR (Status)) {
      return Status;
    }
  }

  return gBS->InstallProtocolInterface (&ImageHandle, &mCLoggerProtocolGuid, EFI_NATIVE_INTERFACE, &mCLogger);
}
