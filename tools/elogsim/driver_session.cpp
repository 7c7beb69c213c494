#include "tools/elogsim/driver_session.h"

#include "efi_guid.h"
#include "sim/data_fabric_model.h"
#include "sim/platform.h"

namespace elogsim {

namespace {

struct CpuidSignature {
  Variant variant;
  uint32_t eax;
  uint32_t ebx;
};

// What CPUID leaf 0x80000001 answers for each variant.
constexpr CpuidSignature CpuidSignatures[] = {
    {Variant::F17M3, 0x00830F10, 0x40000000},
    {Variant::Default, 0x00A00F11, 0x40000000},
};

constexpr uint32_t ExtendedSignatureLeaf = 0x80000001;

}  // namespace

std::string DriverSession::Start(Variant variant, const std::vector<uint32_t> &eccNodes) {
  sim::ResetPlatform();
  sim::Machine &machine = sim::Machine::Get();
  for (const CpuidSignature &row : CpuidSignatures) {
    if (row.variant == variant) machine.SetCpuid(ExtendedSignatureLeaf, row.eax, row.ebx, 0, 0);
  }
  sim::DataFabricModel::Install(eccNodes);
  sim::Firmware::Get().AddConfigurationTable(HobListGuid, hobs_.Finish());

  debugPrint_.Install();
  // Logger A serves log type 0; logger B refuses type 0 and serves type 1.
  loggerA_.activateAnswers = sim::RecordingLogger::Serving({LogTypeSmbios});
  loggerB_.activateAnswers = sim::RecordingLogger::Serving({LogTypeIpmi});
  loggerA_.Install();
  loggerB_.Install();

  const EFI_STATUS loaded = sim::LoadDriver();
  if (loaded != EFI_SUCCESS) return "the driver's entry returned " + sim::StatusName(loaded);

  // Found like any other driver finds it: through the boot services.
  EFI_BOOT_SERVICES *bootServices = sim::Firmware::Get().SystemTable()->BootServices;
  void *interface = nullptr;
  const EFI_STATUS located = bootServices->LocateProtocol(&ErrorLogProtocolGuid, nullptr, &interface);
  if (located != EFI_SUCCESS || interface == nullptr) {
    return "ErrorLogProtocol is not installed (LocateProtocol: " + sim::StatusName(located) + ")";
  }
  protocol_ = static_cast<ErrorLogProtocol *>(interface);
  return {};
}

ReportOutcome DriverSession::Run(const EncodedReport &report) {
  const size_t writesA = loggerA_.writes.size();
  const size_t writesB = loggerB_.writes.size();
  const size_t messages = debugPrint_.messages.size();

  const void *record = report.RecordPointer();
  switch (report.kind) {
    case ReportKind::Mca:
      protocol_->LogMcaError(static_cast<const McaErrorRecord *>(record), report.DimmPointer(),
                             static_cast<const McaLocation *>(report.LocationPointer()), report.bankIndex);
      break;
    case ReportKind::Pcie:
      protocol_->LogPcieError(static_cast<const PcieErrorRecord *>(record));
      break;
    case ReportKind::MemTest:
      protocol_->LogMemTestError(static_cast<const MemTestErrorRecord *>(record));
      break;
    case ReportKind::Oem40:
      protocol_->LogOem40Error(record);
      break;
    case ReportKind::Oem50:
      protocol_->LogOem50Error(static_cast<const Oem50ErrorRecord *>(record));
      break;
    case ReportKind::Oem60:
      protocol_->LogOem60Error(static_cast<const Oem60ErrorRecord *>(record));
      break;
  }

  ReportOutcome outcome;
  // An entry writes at most one record to each logger; should it write
  // more, the counts say so and the first one is shown.
  outcome.smbiosWrites = loggerA_.writes.size() - writesA;
  outcome.selWrites = loggerB_.writes.size() - writesB;
  if (outcome.smbiosWrites != 0) outcome.smbios = loggerA_.writes[writesA].bytes;
  if (outcome.selWrites != 0) outcome.sel = loggerB_.writes[writesB].bytes;
  for (size_t i = messages; i < debugPrint_.messages.size(); ++i) {
    outcome.debug.push_back(debugPrint_.messages[i].text);
  }
  // Nothing reads the logs afterwards: keep a long run's memory flat.
  loggerA_.writes.clear();
  loggerB_.writes.clear();
  debugPrint_.messages.clear();
  sim::Machine::Get().ClearLog();
  sim::Firmware::Get().ClearCalls();
  return outcome;
}

}  // namespace elogsim
