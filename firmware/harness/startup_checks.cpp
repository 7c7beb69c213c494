// Start-up: the driver starts without an assertion print, publishes
// ErrorLogProtocol, stays without an Unload function, and its nine entries
// answer EFI_SUCCESS.
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/debug_print_console.h"

namespace {

// Steps back through the log from index 0 until no message is returned, so it judges only what the
// log can still give back. An empty log passes, and several matches still give one failed check.
void CheckNoAssertionPrinted(const DebugPrintLog &Log) {
  bool Asserted = false;
  for (UINTN Back = 0; RecentDebugMessage(Log, Back, nullptr) != nullptr; ++Back) {
    if (TextContains(RecentDebugMessage(Log, Back, nullptr), "ASSERT")) Asserted = true;
  }
  Check("start-up-printed-no-assertion", !Asserted);
}

// Context.ErrorLog must not be null; the caller tests it first.
void CheckEntriesAnswerSuccess(HarnessContext &Context) {
  ErrorLogProtocol *Log = Context.ErrorLog;
  // NULL records: every builder refuses them, so nothing may reach a logger.
  CheckStatus("entry-0-LogMcaError-null-success", Log->LogMcaError(nullptr, nullptr, nullptr, 0), EFI_SUCCESS);
  CheckStatus("entry-1-LogOem40Error-null-success", Log->LogOem40Error(nullptr), EFI_SUCCESS);
  CheckStatus("entry-2-LogOem50Error-null-success", Log->LogOem50Error(nullptr), EFI_SUCCESS);
  CheckStatus("entry-3-LogPcieError-null-success", Log->LogPcieError(nullptr), EFI_SUCCESS);
  CheckStatus("entry-4-LogMemTestError-null-success", Log->LogMemTestError(nullptr), EFI_SUCCESS);
  CheckStatus("entry-5-reserved-success", Log->Reserved5(nullptr), EFI_SUCCESS);
  CheckStatus("entry-6-reserved-success", Log->Reserved6(nullptr), EFI_SUCCESS);
  CheckStatus("entry-7-reserved-success", Log->Reserved7(nullptr), EFI_SUCCESS);
  CheckStatus("entry-8-LogOem60Error-null-success", Log->LogOem60Error(nullptr), EFI_SUCCESS);
  // The counts are unsigned and added up, so one stray write to any of the three loggers fails the
  // check. They must be 0 before the first call above, or an earlier record would be blamed on
  // these entries.
  CheckValue("null-records-wrote-nothing",
             Context.SelLogger->WriteCount + Context.SilentLogger->WriteCount +
                 Context.DescriptorLogger->WriteCount,
             0);
}

}  // namespace

void RunStartupChecks(HarnessContext &Context) {
  CheckStatus("load-image-success", Context.LoadStatus, EFI_SUCCESS);
  CheckStatus("start-image-success", Context.StartStatus, EFI_SUCCESS);
  CheckNoAssertionPrinted(*Context.DebugLog);

  // Unload can be read only through an image that was found. A failure here skips that one check
  // and the group goes on.
  if (Check("driver-loaded-image-found", Context.DriverImage != nullptr)) {
    Check("driver-image-has-no-unload", Context.DriverImage->Unload == nullptr);
  }

  // The entries are called through this pointer, so without it the group ends with this failed
  // check.
  if (!Check("error-log-protocol-located", Context.ErrorLog != nullptr)) return;
  CheckEntriesAnswerSuccess(Context);
}
