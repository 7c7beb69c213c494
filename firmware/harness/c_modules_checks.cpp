// The C test modules of an EDK2-built platform image (scenario
// flash-c-modules). The C logger printed what the C RAS driver's first
// sending brought it, in the DXE phase, and was withdrawn before the
// harness installed its loggers, as was the firmware's SEL logger (it
// preceded the C logger and took the SEL records of that first sending to
// the BMC); now the C RAS driver sends every report
// again, to the harness's loggers: the test peers' early logger (log type 0)
// and the SEL logger. Their records are printed, one line each, for the boot
// test to compare with elogsim's answers for the same reports.
// The C modules' header takes the UEFI base types from its includer.
#include "efi_base.h"

#include "base/guid_compare.h"
#include "edk2/ErrorLogPkg/Test/ErrorLogTestProtocols.h"
#include "efi_guid.h"
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/console.h"
#include "firmware/harness/image_origin.h"

namespace {

constexpr EFI_GUID CLoggerProtocolGuid = ERRORLOG_TEST_C_LOGGER_PROTOCOL_GUID;
constexpr EFI_GUID RasTestProtocolGuid = ERRORLOG_TEST_RAS_PROTOCOL_GUID;
// {8818C7B8-3447-4E5D-A6B9-B374B86104CE}: IpmiSelLoggerDxe's file in the DXE volume.
constexpr EFI_GUID SelLoggerFileGuid = {0x8818C7B8, 0x3447, 0x4E5D, {0xA6, 0xB9, 0xB3, 0x74, 0xB8, 0x61, 0x04, 0xCE}};

// A memory SEL record (sensor 0x0C, event data 0xA1 0x5E 0x1F) that no
// example report gives; the boot test finds it after the first sending's.
UINT8 SelProbeRecord[16] = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x21,
                            0x00, 0x04, 0x0C, 0x00, 0x6F, 0xA1, 0x5E, 0x1F};

// Asks the SEL logger what the driver asks, then has it write the probe
// record (to the BMC, when there is one).
void ProbeSelLogger(HarnessContext &Context, ElogRedirectProtocol *Logger) {
  for (UINT32 LogType = 0; LogType < 5; ++LogType) {
    UINT32 LogStatus = 0;
    Context.SelLoggerActivate[LogType] = Logger->ActivateLog(Logger, LogType, nullptr, &LogStatus);
  }
  Context.SelLoggerProbeRecordId = 0;
  Context.SelLoggerProbeWrite =
      Logger->WriteLogData(Logger, SelProbeRecord, LogTypeIpmi, FALSE, 0, &Context.SelLoggerProbeRecordId);
}

// Probes, then uninstalls, the one logger instance whose interface lies in
// the image dispatched from the SEL logger's file: EFI_NOT_FOUND when there
// is none.
EFI_STATUS WithdrawSelLogger(HarnessContext &Context) {
  EFI_BOOT_SERVICES *BootServices = Context.BootServices;
  EFI_HANDLE Handles[8];
  UINTN Size = sizeof(Handles);
  EFI_STATUS Status = BootServices->LocateHandle(ByProtocol, &ElogRedirectProtocolGuid, nullptr, &Size, Handles);
  if (EfiError(Status)) return Status;
  for (UINTN I = 0; I < Size / sizeof(EFI_HANDLE); ++I) {
    void *Interface = nullptr;
    if (EfiError(BootServices->HandleProtocol(Handles[I], &ElogRedirectProtocolGuid, &Interface))) continue;
    const EFI_LOADED_IMAGE_PROTOCOL *Image = ImageHolding(BootServices, Interface, nullptr);
    const EFI_GUID *File = Image != nullptr ? FirmwareFileName(Image) : nullptr;
    if (File != nullptr && GuidsEqual(File, &SelLoggerFileGuid)) {
      ProbeSelLogger(Context, static_cast<ElogRedirectProtocol *>(Interface));
      return BootServices->UninstallProtocolInterface(Handles[I], &ElogRedirectProtocolGuid, Interface);
    }
  }
  return EFI_NOT_FOUND;
}

// The line format the C logger prints too: the boot test reads both.
void PrintWrites(const RecordingLogger &Logger) {
  const UINTN Kept = Logger.WriteCount < LoggerCapacity ? Logger.WriteCount : LoggerCapacity;
  for (UINTN I = 0; I < Kept; ++I) {
    const LoggedWrite &Write = Logger.Writes[I];
    constexpr CHAR8 Digits[] = "0123456789abcdef";
    CHAR8 Hex[2 * sizeof(Write.Bytes) + 1];
    UINTN Length = 0;
    for (UINTN B = 0; B < Write.CopiedLength; ++B) {
      Hex[Length++] = Digits[Write.Bytes[B] >> 4];
      Hex[Length++] = Digits[Write.Bytes[B] & 0xF];
    }
    Hex[Length] = '\0';
    ConsolePrint("harness-logger record 0x%lx log-type 0x%x data-size 0x%lx bytes %a\n", I, Write.LogType,
                 Write.DataSize, Hex);
  }
}

}  // namespace

void WithdrawCLogger(HarnessContext &Context) {
  void *Found = nullptr;
  Context.CLoggerWithdrawal = Context.BootServices->LocateProtocol(&CLoggerProtocolGuid, nullptr, &Found);
  if (!EfiError(Context.CLoggerWithdrawal)) {
    Context.CLoggerWithdrawal = static_cast<ERRORLOG_TEST_C_LOGGER_PROTOCOL *>(Found)->WithdrawLoggers();
  }
  Context.SelLoggerWithdrawal = WithdrawSelLogger(Context);
}

void RunCModulesChecks(HarnessContext &Context) {
  CheckStatus("c-modules/c-logger-withdrawn", Context.CLoggerWithdrawal, EFI_SUCCESS);
  CheckStatus("c-modules/sel-logger-withdrawn", Context.SelLoggerWithdrawal, EFI_SUCCESS);
  for (UINT32 LogType = 0; LogType < 5; ++LogType) {
    CHAR8 Name[64] = "c-modules/sel-logger-activate-log-type-";
    Name[39] = static_cast<CHAR8>('0' + LogType);
    CheckStatus(Name, Context.SelLoggerActivate[LogType], LogType == LogTypeIpmi ? EFI_SUCCESS : EFI_NOT_FOUND);
  }
  // Whether the write must succeed depends on the boot (a BMC or none): the
  // boot test judges the line.
  ConsolePrint("sel-logger probe record ");
  for (const UINT8 Byte : SelProbeRecord) ConsolePrint("%02x", Byte);
  ConsolePrint(" status 0x%lx record-id 0x%lx\n", Context.SelLoggerProbeWrite, Context.SelLoggerProbeRecordId);
  void *Found = nullptr;
  if (!Check("c-modules/ras-test-protocol-found",
             !EfiError(Context.BootServices->LocateProtocol(&RasTestProtocolGuid, nullptr, &Found)))) {
    return;
  }
  ClearLoggers(Context);
  const UINTN Sent = static_cast<ERRORLOG_TEST_RAS_PROTOCOL *>(Found)->SendReports();
  Check("c-modules/reports-sent", Sent != 0);
  Check("c-modules/descriptor-logger-kept-every-write", Context.DescriptorLogger->WriteCount <= LoggerCapacity);
  Check("c-modules/sel-logger-kept-every-write", Context.SelLogger->WriteCount <= LoggerCapacity);
  CheckValue("c-modules/silent-logger-received-nothing", Context.SilentLogger->WriteCount, 0);
  PrintWrites(*Context.DescriptorLogger);
  PrintWrites(*Context.SelLogger);
  ClearLoggers(Context);
}
