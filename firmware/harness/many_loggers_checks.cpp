// More loggers than the driver's five-slot table: four more loggers (log
// type 2) join the three already installed, one at a time. The pass after
// the last install must stop examining handles once five loggers are
// recorded, so exactly five of the six serving loggers are probed, and the
// records still reach the loggers of types 0 and 1 and nobody else.
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/report_check.h"

namespace {

constexpr UINTN ExtraLoggerCount = 4;
constinit RecordingLogger ExtraLoggers[ExtraLoggerCount] = {};
constexpr const CHAR8 *ExtraLoggerNames[ExtraLoggerCount] = {"extra 1 (log type 2)", "extra 2 (log type 2)",
                                                             "extra 3 (log type 2)", "extra 4 (log type 2)"};


}  // namespace

void RunManyLoggersChecks(HarnessContext &Context) {
  if (!Check("many-loggers/error-log-protocol-available", Context.ErrorLog != nullptr)) return;
  InstallDescriptorLogger(Context);

  UINTN ProbesBefore[3 + ExtraLoggerCount] = {};
  RecordingLogger *Serving[3 + ExtraLoggerCount] = {Context.SelLogger, Context.DescriptorLogger};
  UINTN ServingCount = 2;
  for (UINTN I = 0; I < ExtraLoggerCount; ++I) {
    InitRecordingLogger(&ExtraLoggers[I], ExtraLoggerNames[I], 2);
    Serving[ServingCount++] = &ExtraLoggers[I];
    if (I + 1 == ExtraLoggerCount) {
      for (UINTN S = 0; S < ServingCount; ++S) ProbesBefore[S] = Serving[S]->ActivateCalls;
    }
    CHAR8 Name[64];
    Check(JoinName(Name, sizeof(Name), "many-loggers/installed", ExtraLoggerNames[I]),
          !EfiError(InstallLogger(Context, &ExtraLoggers[I])));
  }

  UINTN Probed = 0;
  for (UINTN S = 0; S < ServingCount; ++S) {
    if (Serving[S]->ActivateCalls != ProbesBefore[S]) ++Probed;
  }
  CheckValue("many-loggers/last-pass-probed-five-of-six-serving-loggers", Probed, 5);

  UINT8 Record[ReportRecordSize];
  BuildReportRecord(Record, PcieSystemErrorReport);
  ClearLoggers(Context);
  for (RecordingLogger &Extra : ExtraLoggers) ClearRecordingLogger(&Extra);
  CheckReport(Context, "many-loggers/pcie",
              Context.ErrorLog->LogPcieError(reinterpret_cast<const PcieErrorRecord *>(Record)),
              PcieSystemErrorRecords);
  UINTN ExtraWrites = 0;
  for (const RecordingLogger &Extra : ExtraLoggers) ExtraWrites += Extra.WriteCount;
  CheckValue("many-loggers/type-2-loggers-received-nothing", ExtraWrites, 0);
}
