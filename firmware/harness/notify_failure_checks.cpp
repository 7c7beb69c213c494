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
#include "firmware/harness/report_check.h"

namespace {

using RegisterProtocolNotifyFunction = EFI_STATUS(EFIAPI *)(const EFI_GUID *Protocol, EFI_EVENT Event,
                                                            void **Registration);

constinit RegisterProtocolNotifyFunction OriginalRegisterProtocolNotify = nullptr;
constinit UINTN RefusedRegistrations = 0;

bool IsElogRedirectGuid(const EFI_GUID *Guid) {
  const UINT8 *A = reinterpret_cast<const UINT8 *>(Guid);
  const UINT8 *B = reinterpret_cast<const UINT8 *>(&ElogRedirectProtocolGuid);
  for (UINTN I = 0; I < sizeof(EFI_GUID); ++I) {
    if (A[I] != B[I]) return false;
  }
  return true;
}

EFI_STATUS EFIAPI RefuseElogRedirectRegistration(const EFI_GUID *Protocol, EFI_EVENT Event, void **Registration) {
  if (Protocol != nullptr && IsElogRedirectGuid(Protocol)) {
    ++RefusedRegistrations;
    return EFI_OUT_OF_RESOURCES;
  }
  return OriginalRegisterProtocolNotify(Protocol, Event, Registration);
}


constexpr ExpectedRecords PcieSelOnly = {
    0, {}, true, {0x09, 0x06, 0x02, 0, 0, 0, 0, 0x21, 0x00, 0x04, 0x13, 0x00, 0x6F, 0xA5, 0x12, 0x19}};

void ReportPcie(HarnessContext &Context, const CHAR8 *Name) {
  UINT8 Record[ReportRecordSize];
  BuildReportRecord(Record, PcieSystemErrorReport);
  ClearLoggers(Context);
  CheckReport(Context, Name, Context.ErrorLog->LogPcieError(reinterpret_cast<const PcieErrorRecord *>(Record)),
              PcieSelOnly);
}

}  // namespace

void PrepareNotifyFailure(HarnessContext &Context) {
  OriginalRegisterProtocolNotify = Context.BootServices->RegisterProtocolNotify;
  Context.BootServices->RegisterProtocolNotify = RefuseElogRedirectRegistration;
}

void RunNotifyFailureChecks(HarnessContext &Context) {
  Context.BootServices->RegisterProtocolNotify = OriginalRegisterProtocolNotify;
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
