/*
 * Runs the start-up cases on the simulated platform and checks that the driver did what each case
 * expects. CheckStartup has PrepareStartup reset the platform, clears the recorders, makes the one
 * measured call through RunStartup, then reads the counts and compares the driver's state with the
 * case. PrepareStartup must come before RunStartup, because it builds the state the call runs on.
 * Budgets are only listed here; CheckStartup does not compare costs with them.
 */
#include "bench/startup_cases.h"

#include "bench/bench_peers.h"
#include "bench/bench_platform.h"
#include "base/record_variant.h"
#include "efi_guid.h"
#include "sim/hob_list_builder.h"
#include "sim/platform.h"
#include "targets/log_target_table.h"

namespace bench {

namespace {

// Upper limit for a case's logger count: PrepareStartup indexes Loggers by it without a check.
constexpr unsigned MaxLoggers = 5;

// Shared by all loggers; CheckStartup zeroes it after the preparation, so that only queries of the
// measured call count.
unsigned ActivationQueries = 0;

// Logger n answers EFI_SUCCESS for log type n only.
template <UINT32 Served>
EFI_STATUS EFIAPI ServeOneType(ElogRedirectProtocol *, UINT32 LogType, BOOLEAN *, UINT32 *) {
  ++ActivationQueries;
  return LogType == Served ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI IgnoreWrite(ElogRedirectProtocol *, UINT8 *, UINT32, BOOLEAN, UINTN, UINT64 *) {
  return EFI_SUCCESS;
}

ElogRedirectProtocol Loggers[MaxLoggers] = {
    {IgnoreWrite, nullptr, nullptr, ServeOneType<0>}, {IgnoreWrite, nullptr, nullptr, ServeOneType<1>},
    {IgnoreWrite, nullptr, nullptr, ServeOneType<2>}, {IgnoreWrite, nullptr, nullptr, ServeOneType<3>},
    {IgnoreWrite, nullptr, nullptr, ServeOneType<4>},
};

// The hand-off table and the end of the list: no heap buffer to import.
void *HandedOverHobList() {
  // Static, so that the builder and the storage it owns outlive this call while the configuration
  // table still holds the pointer.
  static sim::HobListBuilder hobs;
  return hobs.Finish();
}

void FreshPlatform(UINT8 variant) {
  ResetPlatformFor(variant);
  sim::Firmware::Get().AddConfigurationTable(HobListGuid, HandedOverHobList());
  InstallPrinter();
}

std::string CheckTable(unsigned loggers) {
  for (unsigned slot = 0; slot < LogTargetSlotCount; ++slot) {
    const LogTargetSlot &s = LogTargetTable[slot];
    const bool filled = slot < loggers;
    // An empty slot must hold a null interface and type 0. Logger 0 also serves type 0, so for
    // slot 0 only the interface tells filled from empty.
    if (s.Interface != (filled ? &Loggers[slot] : nullptr) || s.LogType != (filled ? slot : 0)) {
      return "LogTargetTable slot " + std::to_string(slot) + " is not as the loggers answer";
    }
  }
  return {};
}

}  // namespace

const std::vector<StartupCase> &StartupCases() {
  static const std::vector<StartupCase> cases = {
      // Budgets {instructions, boot-service calls, hardware accesses}.
      {"DriverEntry", StartupKind::DriverEntry, RecordVariantF17M3, 0, {820, 11, 0}},
      {"DriverEntry", StartupKind::DriverEntry, RecordVariantDefault, 0, {820, 11, 0}},
      {"discovery pass", StartupKind::Discovery, RecordVariantDefault, 0, {56, 2, 0}},
      {"discovery pass", StartupKind::Discovery, RecordVariantDefault, 1, {280, 8, 0}},
      {"discovery pass", StartupKind::Discovery, RecordVariantDefault, 5, {835, 14, 0}},
  };
  return cases;
}

std::string PrepareStartup(const StartupCase &c) {
  SetPeerMode(PeerMode::Fast);
  FreshPlatform(c.variant);
  // Stops before loading, since loading the driver is the measured call itself.
  if (c.kind == StartupKind::DriverEntry) {
    return {};
  }
  if (sim::LoadDriver() != EFI_SUCCESS) {
    return "the driver's entry failed";
  }
  sim::Firmware &firmware = sim::Firmware::Get();
  for (unsigned n = 0; n < c.loggers; ++n) {
    firmware.Install(ElogRedirectProtocolGuid, &Loggers[n]);
  }
  return {};
}

EFI_STATUS RunStartup(const StartupCase &c) {
  if (c.kind == StartupKind::DriverEntry) {
    return sim::LoadDriver();
  }
  // Calls the notify function directly, so that signalling an event adds nothing to the figures.
  OnElogRedirectInstalled(nullptr, nullptr);
  return EFI_SUCCESS;
}

StartupEffects CheckStartup(const StartupCase &c) {
  StartupEffects effects;
  effects.problem = PrepareStartup(c);
  if (!effects.problem.empty()) {
    return effects;
  }
  sim::Firmware &firmware = sim::Firmware::Get();
  sim::Machine &machine = sim::Machine::Get();
  // Drops what the preparation recorded, such as the driver load before a discovery pass, so that
  // the counts belong to the measured call alone.
  firmware.ClearCalls();
  machine.ClearLog();
  const size_t outstanding = firmware.OutstandingCount();
  SetPeerMode(PeerMode::Checking);
  ClearReceived();
  ActivationQueries = 0;
  const EFI_STATUS status = RunStartup(c);
  SetPeerMode(PeerMode::Fast);

  effects.costs.serviceCalls = firmware.Calls().size();
  effects.costs.hardwareAccesses = machine.IoLog().size();
  for (sim::Op op : {sim::Op::MsrRead, sim::Op::MsrWrite, sim::Op::Cpuid, sim::Op::Cr4Read, sim::Op::Cr4Write,
                     sim::Op::Dr2Read, sim::Op::Dr2Write, sim::Op::Dr3Read, sim::Op::Dr7Read, sim::Op::Dr7Write,
                     sim::Op::DebuggerSignal}) {
    effects.otherAccesses += machine.CountOf(op);
  }

  std::string &problem = effects.problem;
  if (PrintedLines() != 0) {
    problem = "printed " + std::to_string(PrintedLines()) + " debug line(s), expected none";
  } else if (c.kind == StartupKind::Discovery && firmware.OutstandingCount() != outstanding) {
    // A pass gives back the handle list it took.
    problem = "pool blocks outstanding changed by " +
              std::to_string(static_cast<long long>(firmware.OutstandingCount()) - static_cast<long long>(outstanding));
  } else if (c.kind == StartupKind::DriverEntry) {
    if (status != EFI_SUCCESS) {
      problem = "DriverEntry returned " + std::to_string(status);
    } else if (RecordVariant != c.variant) {
      problem = "the driver chose record variant " + std::to_string(RecordVariant);
    } else if (firmware.HandlesWith(ErrorLogProtocolGuid).size() != 1) {
      problem = "ErrorLogProtocol is not installed on one handle";
    } else {
      // A DriverEntry case installs no logger, so every slot must still be empty.
      problem = CheckTable(0);
    }
  } else {
    unsigned expectedQueries = 0;
    // Logger n refuses types 0 to n - 1 and accepts n, so asking upwards from 0 takes n + 1
    // queries: 1 for one logger, 15 for five, 0 for none.
    for (unsigned n = 0; n < c.loggers; ++n) expectedQueries += n + 1;
    if (ActivationQueries != expectedQueries) {
      problem = std::to_string(ActivationQueries) + " activation queries, expected " + std::to_string(expectedQueries);
    } else {
      problem = CheckTable(c.loggers);
    }
  }
  return effects;
}

}  // namespace bench
