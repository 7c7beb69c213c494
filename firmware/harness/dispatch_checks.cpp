// Dispatch: PCIe, memory-test and OEM reports through the located protocol,
// with the exact bytes and WriteLogData arguments each logger receives, in
// the record variant QEMU's processor selects (the default one: its CPUID
// leaf 0x80000001 carries no package type 4). The log-type-0 logger is
// installed only here, after the driver started, so the records it gets
// prove the notification picked it up in firmware.
#include "firmware/harness/check.h"
#include "firmware/harness/check_groups.h"
#include "firmware/harness/console.h"
#include "firmware/harness/report_check.h"
#include "platform/cpu_primitives.h"

namespace {

struct DispatchCase {
  const CHAR8 *Name;
  ReportEntry Kind;
  RecordFields Fields;
  ExpectedRecords Expected;
};

constexpr DispatchCase DefaultVariantCases[] = {
    {"pcie-severity-0-system-error",
     ReportEntry::Pcie,
     {4, {{PcieSeverity, 4, 0}, {PcieBus, 1, 0x12}, {PcieDevice, 1, 3}, {PcieFunction, 1, 1}}},
     {3, {0x09, 0x06, 0x00}, EXPECTED_SEL(0x09, 0x06, 0x13, 0xA5, 0x12, 0x19)}},
    {"pcie-severity-1-system-error",
     ReportEntry::Pcie,
     {4, {{PcieSeverity, 4, 1}, {PcieBus, 1, 0xFE}, {PcieDevice, 1, 0x1F}, {PcieFunction, 1, 7}}},
     {3, {0x09, 0x06, 0x00}, EXPECTED_SEL(0x09, 0x06, 0x13, 0xA5, 0xFE, 0xFF)}},
    {"pcie-severity-2-parity-error-device-0x20",
     ReportEntry::Pcie,
     {4, {{PcieSeverity, 4, 2}, {PcieBus, 1, 0x00}, {PcieDevice, 1, 0x20}, {PcieFunction, 1, 0}}},
     {3, {0x09, 0x06, 0x00}, EXPECTED_SEL(0x09, 0x06, 0x13, 0xA4, 0x00, 0x00)}},
    {"pcie-severity-7-parity-error",
     ReportEntry::Pcie,
     {4, {{PcieSeverity, 4, 7}, {PcieBus, 1, 0x80}, {PcieDevice, 1, 1}, {PcieFunction, 1, 2}}},
     {3, {0x09, 0x06, 0x00}, EXPECTED_SEL(0x09, 0x06, 0x13, 0xA4, 0x80, 0x0A)}},
    {"oem40-descriptor-only", ReportEntry::Oem40, {0, {}}, {3, {0x09, 0x04, 0x00}, NO_SEL}},
    {"oem50-code-0x3f", ReportEntry::Oem50, {1, {{Oem50ErrorWord, 4, 0x00FC0000}}}, {3, {0x09, 0x05, 0x3F}, NO_SEL}},
    {"oem50-code-0xff", ReportEntry::Oem50, {1, {{Oem50ErrorWord, 4, 0xFFFFFFFF}}}, {3, {0x09, 0x05, 0xFF}, NO_SEL}},
    {"memtest-nothing-in-default-variant",
     ReportEntry::MemTest,
     {3, {{MemTestSocket, 2, 1}, {MemTestChannel, 2, 5}, {MemTestDimm, 2, 1}}},
     {0, {}, NO_SEL}},
    {"oem60-pcie-descriptor-no-sel",
     ReportEntry::Oem60,
     {3, {{Oem60Severity, 4, 1}, {Oem60Flags, 4, 0x4}, {Oem60ErrorId, 1, 0x33}}},
     {3, {0x09, 0x06, 0x00}, NO_SEL}},
};

#undef SEL
#undef NO_SEL

// The record variant the driver must have chosen, worked out here from CPUID
// as the driver's initialisation does.
bool ProcessorSelectsDefaultVariant() {
  UINT32 Eax = 0;
  UINT32 Ebx = 0;
  CpuidQuery(0x80000001, &Eax, &Ebx, nullptr, nullptr);
  ConsolePrint("CPUID 0x80000001: EAX %08x EBX %08x\n", Eax, Ebx);
  return !((Eax & 0x0FFF0F00) == 0x00830F00 && ((Ebx >> 28) & 0xF) == 4);
}

void RunCase(HarnessContext &Context, const DispatchCase &Case) {
  UINT8 Record[ReportRecordSize];
  BuildReportRecord(Record, Case.Fields);
  ClearLoggers(Context);
  const EFI_STATUS Status = SendReport(Context, Case.Kind, Record);
  CheckReport(Context, Case.Name, Status, Case.Expected);
}

}  // namespace

void RunDispatchChecks(HarnessContext &Context) {
  if (!Check("dispatch/error-log-protocol-available", Context.ErrorLog != nullptr)) return;

  // The first discovery pass ran during start-up: the type-1 logger answered
  // "EFI_NOT_FOUND" for type 0 and was recorded at type 1 (two probes); the
  // silent one was asked about all five types.
  CheckValue("first-pass-probed-sel-logger-types-0-1", Context.SelLogger->ActivateCalls, 2);
  CheckValue("first-pass-probed-silent-logger-types-0-4", Context.SilentLogger->ActivateCalls, 5);

  // Only the type-1 logger and the silent one are present: the SEL record is
  // delivered, no descriptor goes anywhere (the silent logger serves no type).
  UINT8 Record[ReportRecordSize];
  BuildReportRecord(Record, PcieSystemErrorReport);
  ClearLoggers(Context);
  CheckReport(Context, "before-descriptor-logger", Context.ErrorLog->LogPcieError(
                  reinterpret_cast<const PcieErrorRecord *>(Record)),
              PcieSystemErrorSelOnly);

  // Installing the log-type-0 logger runs one more discovery pass over all
  // three: the type-1 logger is probed twice more, the silent one five
  // times, the new one once (it serves type 0).
  const UINTN SelProbes = Context.SelLogger->ActivateCalls;
  const UINTN SilentProbes = Context.SilentLogger->ActivateCalls;
  InstallDescriptorLogger(Context);
  CheckValue("notification-probed-sel-logger-again", Context.SelLogger->ActivateCalls - SelProbes, 2);
  CheckValue("notification-probed-silent-logger-again", Context.SilentLogger->ActivateCalls - SilentProbes, 5);
  CheckValue("notification-probed-descriptor-logger-once", Context.DescriptorLogger->ActivateCalls, 1);

  RunDispatchCaseChecks(Context);
}

void RunDispatchCaseChecks(HarnessContext &Context) {
  if (!Check("dispatch/processor-selects-default-variant", ProcessorSelectsDefaultVariant())) return;
  InstallDescriptorLogger(Context);
  for (const DispatchCase &Case : DefaultVariantCases) RunCase(Context, Case);
}
