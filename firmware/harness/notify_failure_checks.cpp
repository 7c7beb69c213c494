// A failing boot service in real firmware: in the notify-failure scenario
// the harness makes RegisterProtocolNotify fail for ElogRedirectProtocol
// while the driver starts. The driver must print its assertion line through
// the harness's DebugPrintProtocol (the MS va_list crossing a real firmware
// boundary), still signal its event once, so the logger present at start is
// recorded, start successfully, and never see a logger installed later.
#include "efi_guid.h"
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/debug_print_console.h"
#include "firmware/harness/notify_refusal.h"
#include "firmware/harness/report_check.h"

namespace {

constinit UINTN RefusedRegistrations = 0;

void ReportPcie(HarnessContext &Context, const CHAR8 *Name) {
  UINT8 Record[ReportRecordSize];
  BuildReportRecord(Record, PcieSystemErrorReport);
  ClearLoggers(Context);
  CheckReport(Context, Name, Context.ErrorLog->LogPcieError(reinterpret_cast<const PcieErrorRecord *>(Record)),
              PcieSystemErrorSelOnly);
}

}  // namespace

// Every registration for the loggers is refused until the checks run: a
// driver that registered twice shows up in the count.
void PrepareNotifyFailure(HarnessContext &Context) {
  RefuseElogRedirectNotify(Context.BootServices, &RefusedRegistrations, false);
}

void RunNotifyFailureChecks(HarnessContext &Context) {
  RestoreRegisterProtocolNotify();
  CheckValue("notify-failure/registration-refused-once", RefusedRegistrations, 1);

  UINTN Level = 0;
  const CHAR8 *Line = RecentDebugMessage(*Context.DebugLog, 0, &Level);
  CheckValue("notify-failure/driver-printed-one-message", Context.DebugLog->Count, 1);
  Check("notify-failure/assertion-text", TextEquals(Line, "\nASSERT_EFI_ERROR (Status = Out of Resources)\n"));
  CheckValue("notify-failure/assertion-level-error", Level, 0x80000000);

  if (!Check("notify-failure/error-log-protocol-available", Context.ErrorLog != nullptr)) return;
  // The event was still signalled once: the type-1 logger present at start
  // was probed and recorded, and receives the SEL record.
  CheckValue("notify-failure/signal-probed-sel-logger", Context.SelLogger->ActivateCalls, 2);
  ReportPcie(Context, "notify-failure/report-before-late-logger");

  // Without the registration, a logger installed now is never probed and
  // never receives a descriptor.
  InstallDescriptorLogger(Context);
  CheckValue("notify-failure/late-logger-not-probed", Context.DescriptorLogger->ActivateCalls, 0);
  ReportPcie(Context, "notify-failure/report-after-late-logger");
}
