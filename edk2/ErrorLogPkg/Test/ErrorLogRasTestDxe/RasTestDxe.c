/** @file
  A test RAS driver in C: dispatched once ErrorLogProtocol is installed (its
  dependency expression names the protocol), it sends every example report
  through the protocol's entries, in the examples' order, and writes each
  entry's status to the debug console for the boot test. The harness has it
  send them all once more later (ERRORLOG_TEST_RAS_PROTOCOL), to its own
  loggers.
**/

#include <Uefi.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/ErrorLog.h>
#include "../DebugConsole.h"
#include "../ErrorLogTestProtocols.h"
#include "ExampleReports.h"

STATIC
EFI_STATUS
SendReport (
  IN CONST ErrorLogProtocol  *Log,
  IN CONST EXAMPLE_REPORT    *Report
  )
{
  switch (Report->Kind) {
    case ExampleReportMca:
      // The default layout has no use for the bank index; it goes as 0.
      return Log->LogMcaError (Report->Record, Report->Dimm, Report->Location, 0);
    case ExampleReportPcie:
      return Log->LogPcieError (Report->Record);
    case ExampleReportMemTest:
      return Log->LogMemTestError (Report->Record);
    case ExampleReportOem40:
      return Log->LogOem40Error (Report->Record);
    case ExampleReportOem50:
      return Log->LogOem50Error (Report->Record);
    case ExampleReportOem60:
      return Log->LogOem60Error (Report->Record);
  }

  return EFI_INVALID_PARAMETER;
}

STATIC ErrorLogProtocol  *mLog;

STATIC
UINTN
EFIAPI
SendReports (
  VOID
  )
{
  EFI_STATUS  Status;
  UINTN       Index;

  for (Index = 0; Index < gExampleReportCount; Index++) {
    Status = SendReport (mLog, &gExampleReports[Index]);
    DebugConsoleText ("ras-test report ");
    DebugConsoleNumber (Index);
    DebugConsoleText (" ");
    DebugConsoleText (gExampleReports[Index].Source);
    DebugConsoleText (" status ");
    DebugConsoleNumber (Status);
    DebugConsoleText ("\n");
  }

  DebugConsoleText ("ras-test: reports sent ");
  DebugConsoleNumber (gExampleReportCount);
  DebugConsoleText ("\n");
  return gExampleReportCount;
}

STATIC EFI_GUID                    mRasTestProtocolGuid = ERRORLOG_TEST_RAS_PROTOCOL_GUID;
STATIC ERRORLOG_TEST_RAS_PROTOCOL  mRasTest             = { SendReports };

EFI_STATUS
EFIAPI
RasTestEntry (
  IN EFI_HANDLE        ImageHandle,
  IN EFI_SYSTEM_TABLE  *SystemTable
  )
{
  EFI_STATUS  Status;

  Status = gBS->LocateProtocol (&gErrorLogProtocolGuid, NULL, (VOID **)&mLog);
  if (EFI_ERROR (Status)) {
    DebugConsoleText ("ras-test: ErrorLogProtocol not found\n");
    return Status;
  }

  SendReports ();
  return gBS->InstallProtocolInterface (&ImageHandle, &mRasTestProtocolGuid, EFI_NATIVE_INTERFACE, &mRasTest);
}
