// Systematic fault injection: the driver is started again and again, and run
// k makes the k-th boot-service call fail, for every k up to the number of
// calls an unfailed run makes. Each call is identified by its site (the
// registry lookup, a node allocation, the protocol installation, the event
// set-up, each step of a discovery pass, the debug-print lookup), and each
// failed run is checked against what that site's failure owes: no crash, no
// pool left behind but the nodes and what a failed FreePool keeps, the
// assertion print where the site asserts, the fatal-stop code where the site
// names one, a discovery pass that stops short, skips a handle or never runs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/driver_entry.h"
#include "efi_guid.h"
#include "heap_buffer_registry_protocol.h"
#include "handoff/heap_buffer_registry.h"
#include "sim/debug_print_peer.h"
#include "sim/hob_list_builder.h"
#include "sim/platform.h"
#include "sim/recording_logger.h"
#include "targets/log_target_table.h"

namespace {

using sim::Firmware;
using sim::Machine;
using sim::operator==;
using sim::Service;

constexpr EFI_STATUS Injected = EFI_OUT_OF_RESOURCES;
constexpr uint64_t PostCodePort = 0x80;
constexpr uint64_t StopMarkerPort = 0xE0;

enum class Site {
  DebugPrintLookup,
  RegistryLookup,
  RuntimeNodeAllocation,
  BootNodeAllocation,
  RegistryInstall,
  ErrorLogInstall,
  CreateEvent,
  RegisterNotify,
  SignalEvent,
  FirstLocateHandle,
  HandleBufferAllocation,
  SecondLocateHandle,
  LoggerHandleProtocol,
  HandleBufferFree,
  LoadedImageLookup,
};

const char *SiteName(Site site) {
  static const char *const Names[] = {
      "debug-print lookup", "registry lookup",     "runtime node allocation", "boot node allocation",
      "registry install",   "ErrorLog install",    "CreateEvent",             "RegisterProtocolNotify",
      "SignalEvent",        "first LocateHandle",  "handle buffer allocation", "second LocateHandle",
      "logger HandleProtocol", "handle buffer FreePool", "loaded-image lookup",
  };
  return Names[static_cast<size_t>(site)];
}

// What the table of discovered loggers holds after the run.
enum class Table {
  AllRecorded,  // every logger present, in installation order
  AsBefore,     // the pass stopped short: as it was before the pass
  OneSkipped,   // the logger whose HandleProtocol failed is missing
};

// The owed outcome of a failure at each site.
struct Outcome {
  Site site;
  uint32_t stopCode;     // fatal-stop code shown on the POST-code port, 0 for none
  int extraPrints;       // assertion prints beyond the unfailed run's (-1: a message is lost)
  bool nodeLost;         // the node of that allocation is missing from the registry
  bool registryInstalled;
  bool errorLogInstalled;
  Table table;
  bool bufferKept;       // the handle buffer stays allocated (its FreePool failed)
  bool laterLoggerSeen;  // a logger installed afterwards runs a discovery pass
};

constexpr Outcome Outcomes[] = {
    // A lost message; the next print looks the protocol up again.
    {Site::DebugPrintLookup, 0, -1, false, true, true, Table::AllRecorded, false, true},
    // Taken as "no registry yet": the driver builds and publishes its own.
    {Site::RegistryLookup, 0, 0, false, true, true, Table::AllRecorded, false, true},
    {Site::RuntimeNodeAllocation, 0x70177, 0, true, true, true, Table::AllRecorded, false, true},
    {Site::BootNodeAllocation, 0x70180, 0, true, true, true, Table::AllRecorded, false, true},
    // The fatal stop, then the step's status is asserted; the list stays in use.
    {Site::RegistryInstall, 0x70268, 1, false, false, true, Table::AllRecorded, false, true},
    // Not reported; the logger notification is still set up.
    {Site::ErrorLogInstall, 0, 0, false, true, false, Table::AllRecorded, false, true},
    // Asserted; no event, so nothing is registered or signalled.
    {Site::CreateEvent, 0, 1, false, true, true, Table::AsBefore, false, false},
    // Asserted; signalled once all the same, later loggers are not seen.
    {Site::RegisterNotify, 0, 1, false, true, true, Table::AllRecorded, false, false},
    // Not looked at: no first pass, the registration stands.
    {Site::SignalEvent, 0, 0, false, true, true, Table::AsBefore, false, true},
    {Site::FirstLocateHandle, 0, 0, false, true, true, Table::AsBefore, false, true},
    {Site::HandleBufferAllocation, 0, 0, false, true, true, Table::AsBefore, false, true},
    {Site::SecondLocateHandle, 0, 0, false, true, true, Table::AsBefore, false, true},
    {Site::LoggerHandleProtocol, 0, 0, false, true, true, Table::OneSkipped, false, true},
    {Site::HandleBufferFree, 0, 0, false, true, true, Table::AllRecorded, true, true},
    // Asserted; no unload function is set (checked below).
    {Site::LoadedImageLookup, 0, 1, false, true, true, Table::AllRecorded, false, true},
};

const Outcome &OutcomeOf(Site site) {
  for (const Outcome &o : Outcomes) {
    if (o.site == site) return o;
  }
  ADD_FAILURE() << "no outcome for " << SiteName(site);
  return Outcomes[0];
}

struct CallSite {
  Site site;
  size_t index;  // the node (HOB order) or the handle (pass order) it concerns
};

struct Scenario {
  const char *name;
  bool hobList;          // a HOB list with two heap buffers, runtime then boot pool
  bool failInLaterPass;  // fail the pass that a logger installed after start-up runs
  bool registerUnload;   // start as a build with UnloadSupport would (the loaded-image lookup)
};

constexpr Scenario Scenarios[] = {
    {"start-up with heap buffers and two loggers", true, false, false},
    {"start-up without a HOB list (assertion prints)", false, false, false},
    {"discovery pass of a logger installed later", true, true, false},
    {"start-up with the unload registration", true, false, true},
};

EFI_STATUS Start(const Scenario &scenario) {
  Firmware &fw = Firmware::Get();
  return DriverEntryWith(0, scenario.registerUnload ? TRUE : FALSE, fw.ImageHandle(), fw.SystemTable());
}

struct World {
  std::vector<uint8_t> hobList;
  std::unique_ptr<sim::DebugPrintPeer> peer;
  std::vector<std::unique_ptr<sim::RecordingLogger>> loggers;  // A (type 1), B (type 0), C (type 2, later)
};

std::vector<uint8_t> HeapHob(uint32_t handle, uint8_t poolKind, const char *payload) {
  const size_t length = std::strlen(payload);
  std::vector<uint8_t> data(sizeof(HeapBufferHeader) + length);
  HeapBufferHeader header{};
  header.Signature = HeapBufferSignature;
  header.Handle = handle;
  header.Size = static_cast<uint32_t>(length);
  header.PoolKind = poolKind;
  header.ImportFlag = HeapBufferImportWanted;
  std::memcpy(data.data(), &header, sizeof header);
  std::memcpy(data.data() + sizeof header, payload, length);
  return data;
}

// A fresh platform with the scenario's world in place, the driver not started.
std::unique_ptr<World> Prepare(const Scenario &scenario) {
  sim::ResetPlatform();
  Firmware &fw = Firmware::Get();
  auto world = std::make_unique<World>();
  if (scenario.hobList) {
    sim::HobListBuilder builder;
    const std::vector<uint8_t> runtime = HeapHob(0x10, HeapBufferRuntimePoolKind, "runtime buffer");
    const std::vector<uint8_t> boot = HeapHob(0x20, 0, "boot buffer");
    builder.AddGuidHob(HeapBufferHobGuid, runtime.data(), runtime.size());
    builder.AddGuidHob(HeapBufferHobGuid, boot.data(), boot.size());
    builder.Finish();
    world->hobList.assign(builder.Bytes(), builder.Bytes() + builder.Size());
    fw.AddConfigurationTable(HobListGuid, world->hobList.data());
  }
  world->peer = std::make_unique<sim::DebugPrintPeer>();
  world->peer->Install();
  for (UINT32 type : {1u, 0u, 2u}) {
    world->loggers.push_back(std::make_unique<sim::RecordingLogger>());
    world->loggers.back()->activateAnswers = sim::RecordingLogger::Serving({type});
  }
  world->loggers[0]->Install();
  world->loggers[1]->Install();
  return world;
}

// Names every status-returning call of an unfailed run by its site; the calls
// of a later pass come after start-up, with the registry in place.
std::vector<CallSite> Classify(const std::vector<sim::ServiceCall> &calls, bool afterStartup) {
  std::vector<CallSite> sites;
  bool registryInstalled = afterStartup;
  size_t nodes = 0;
  size_t locates = 0;
  size_t handles = 0;
  for (const sim::ServiceCall &c : calls) {
    switch (c.service) {
      case Service::RaiseTPL:
      case Service::RestoreTPL: continue;  // not status-returning: never failed
      case Service::LocateProtocol:
        if (c.guid == DebugPrintProtocolGuid) {
          sites.push_back({Site::DebugPrintLookup, 0});
        } else if (c.guid == HeapBufferRegistryProtocolGuid) {
          sites.push_back({Site::RegistryLookup, 0});
        } else {
          ADD_FAILURE() << "LocateProtocol of an unknown protocol";
        }
        continue;
      case Service::AllocatePool:
        if (!registryInstalled) {
          // The heap-buffer HOBs in list order: runtime pool, then boot pool.
          sites.push_back({nodes == 0 ? Site::RuntimeNodeAllocation : Site::BootNodeAllocation, nodes});
          ++nodes;
        } else {
          sites.push_back({Site::HandleBufferAllocation, 0});
        }
        continue;
      case Service::InstallProtocolInterface:
        if (c.guid == HeapBufferRegistryProtocolGuid) {
          registryInstalled = true;
          sites.push_back({Site::RegistryInstall, 0});
        } else if (c.guid == ErrorLogProtocolGuid) {
          sites.push_back({Site::ErrorLogInstall, 0});
        } else {
          ADD_FAILURE() << "installation of an unknown protocol";
        }
        continue;
      case Service::CreateEvent: sites.push_back({Site::CreateEvent, 0}); continue;
      case Service::RegisterProtocolNotify: sites.push_back({Site::RegisterNotify, 0}); continue;
      case Service::SignalEvent: sites.push_back({Site::SignalEvent, 0}); continue;
      case Service::LocateHandle:
        sites.push_back({locates++ % 2 == 0 ? Site::FirstLocateHandle : Site::SecondLocateHandle, 0});
        handles = 0;
        continue;
      case Service::HandleProtocol:
        if (c.guid == LoadedImageProtocolGuid) {
          sites.push_back({Site::LoadedImageLookup, 0});
          continue;
        }
        EXPECT_TRUE(c.guid == ElogRedirectProtocolGuid) << "HandleProtocol of another protocol";
        sites.push_back({Site::LoggerHandleProtocol, handles++});
        continue;
      case Service::FreePool: sites.push_back({Site::HandleBufferFree, 0}); continue;
      default: ADD_FAILURE() << "uncovered call site: " << sim::ServiceName(c.service); continue;
    }
  }
  // A scenario must make every registry node allocation with a heap buffer.
  EXPECT_TRUE(nodes == 0 || nodes == 2) << nodes << " node allocations";
  return sites;
}

size_t RegistryNodes() {
  size_t n = 0;
  for (const ListLink *l = HeapRegistry.Head.Next; l != nullptr && l != &HeapRegistry.Head && n < 16; l = l->Next) {
    ++n;
  }
  return n;
}

// The table a complete pass over these loggers owes, without the skipped one.
void ExpectTable(const World &world, size_t present, long skipped) {
  std::vector<std::pair<ElogRedirectProtocol *, UINT32>> want;
  const UINT32 types[] = {1, 0, 2};
  for (size_t i = 0; i < present; ++i) {
    if (static_cast<long>(i) != skipped) want.push_back({world.loggers[i]->Interface(), types[i]});
  }
  for (size_t s = 0; s < LogTargetSlotCount; ++s) {
    if (s < want.size()) {
      EXPECT_EQ(LogTargetTable[s].Interface, want[s].first) << "slot " << s;
      EXPECT_EQ(LogTargetTable[s].LogType, want[s].second) << "slot " << s;
    } else {
      EXPECT_EQ(LogTargetTable[s].Interface, nullptr) << "slot " << s;
      EXPECT_EQ(LogTargetTable[s].LogType, 0u) << "slot " << s;
    }
  }
}

// What the run without a failure showed, which every failing run of its
// scenario is measured against.
struct Baseline {
  std::vector<sim::ServiceCall> statusCalls;  // the calls that return a status, in order
  std::vector<CallSite> sites;                // the site of each
  size_t prints = 0;
  size_t nodes = 0;
};

struct TableCopy {
  LogTargetSlot slots[LogTargetSlotCount];
};

class FaultInjectionTest : public ::testing::Test {
 protected:
  Firmware &firmware = Firmware::Get();
  Machine &machine = Machine::Get();

  // The unfailed run: its calls, their sites, its prints.
  void RunUnfailed(const Scenario &scenario, Baseline &baseline) {
    std::unique_ptr<World> world = Prepare(scenario);
    ASSERT_EQ(Start(scenario), EFI_SUCCESS);
    if (scenario.failInLaterPass) {
      firmware.ClearCalls();
      world->loggers[2]->Install();
    }
    const std::vector<sim::ServiceCall> unfailed = firmware.Calls();
    baseline.sites = Classify(unfailed, scenario.failInLaterPass);
    for (const sim::ServiceCall &c : unfailed) {
      if (c.service != Service::RaiseTPL && c.service != Service::RestoreTPL) baseline.statusCalls.push_back(c);
    }
    ASSERT_EQ(baseline.sites.size(), baseline.statusCalls.size());
    ASSERT_GT(baseline.statusCalls.size(), 0u);
    baseline.prints = world->peer->messages.size();
    baseline.nodes = RegistryNodes();
    EXPECT_EQ(baseline.nodes, scenario.hobList ? 2u : 0u);
    EXPECT_EQ(baseline.prints, scenario.hobList ? 0u : 2u);  // the missing list, at capture and at import
  }

  // The run with the k-th status-returning call failed: in the start-up, or
  // in the discovery pass of a logger installed after it. The table as the
  // start-up left it goes to beforePass.
  void RunFailingCall(const Scenario &scenario, size_t k, std::unique_ptr<World> &world, TableCopy &beforePass) {
    world = Prepare(scenario);
    if (!scenario.failInLaterPass) {
      firmware.FailNthOfAny(k, Injected);
    }
    ASSERT_EQ(Start(scenario), EFI_SUCCESS);
    std::memcpy(beforePass.slots, LogTargetTable, sizeof beforePass.slots);
    if (scenario.failInLaterPass) {
      firmware.ClearCalls();
      firmware.FailNthOfAny(k, Injected);
      world->loggers[2]->Install();
    }
  }

  // Exactly the k-th call failed, and it is the call of that site.
  void ExpectOnlyCallFailed(size_t k, const Baseline &baseline) {
    size_t injected = 0;
    size_t position = 0;
    for (const sim::ServiceCall &c : firmware.Calls()) {
      if (c.service == Service::RaiseTPL || c.service == Service::RestoreTPL) continue;
      ++position;
      if (c.injected) {
        ++injected;
        EXPECT_EQ(position, k);
        EXPECT_EQ(c.service, baseline.statusCalls[k - 1].service);
        EXPECT_TRUE(c.guid == baseline.statusCalls[k - 1].guid);
      }
    }
    ASSERT_EQ(injected, 1u);
  }

  // The fatal stop where the site names one: the marker, then its code.
  void ExpectFatalStop(const Outcome &owed) {
    std::vector<sim::Access> stops;
    for (const sim::Access &a : machine.LogOf(sim::Op::PortWrite)) {
      if (a.address == PostCodePort || a.address == StopMarkerPort) stops.push_back(a);
    }
    if (owed.stopCode != 0) {
      ASSERT_EQ(stops.size(), 2u);
      EXPECT_EQ(stops[0], (sim::Access{sim::Op::PortWrite, StopMarkerPort, 2, 0xDEAD}));
      EXPECT_EQ(stops[1], (sim::Access{sim::Op::PortWrite, PostCodePort, 4, owed.stopCode}));
    } else {
      EXPECT_TRUE(stops.empty()) << "fatal stop 0x" << std::hex << stops[0].value;
    }
  }

  // The assertion prints: the unfailed run's, plus the site's own with the
  // injected status, or one fewer when the lookup of the protocol failed.
  static void ExpectAssertionPrints(const World &world, const Baseline &baseline, const Outcome &owed) {
    const auto &messages = world.peer->messages;
    EXPECT_EQ(static_cast<long>(messages.size()), static_cast<long>(baseline.prints) + owed.extraPrints);
    size_t injectedPrints = 0;
    for (const sim::PrintedMessage &m : messages) {
      EXPECT_EQ(m.level, 0x80000000u);
      EXPECT_EQ(m.format, "\nASSERT_EFI_ERROR (Status = %r)\n");
      injectedPrints += m.arguments == std::vector<uint64_t>{Injected} ? 1 : 0;
    }
    EXPECT_EQ(injectedPrints, owed.extraPrints > 0 ? 1u : 0u);
  }

  // The unload function, the registry, the protocol and the pool.
  void ExpectDriverState(const Scenario &scenario, const CallSite &site, const Outcome &owed, const Baseline &baseline) {
    // The unload function: set only when the lookup succeeded.
    const bool unloadOwed = scenario.registerUnload && site.site != Site::LoadedImageLookup;
    EXPECT_EQ(firmware.LoadedImage()->Unload, unloadOwed ? &DriverUnload : nullptr);

    EXPECT_EQ(RegistryNodes(), baseline.nodes - (owed.nodeLost ? 1 : 0));
    EXPECT_EQ(firmware.HandlesWith(HeapBufferRegistryProtocolGuid).size(), owed.registryInstalled ? 1u : 0u);
    EXPECT_EQ(firmware.HandlesWith(ErrorLogProtocolGuid).size(), owed.errorLogInstalled ? 1u : 0u);

    // The pool: the registry nodes, and the handle buffer only when its
    // FreePool was the failed call. Nothing freed twice or unknown.
    EXPECT_EQ(firmware.OutstandingCount(), RegistryNodes() + (owed.bufferKept ? 1 : 0));
    EXPECT_EQ(firmware.BadFreeCount(), 0u);
  }

  // The discovery pass's table.
  static void ExpectDiscoveryTable(const World &world, const Scenario &scenario, const CallSite &site,
                                   const Outcome &owed, const TableCopy &beforePass) {
    const size_t present = scenario.failInLaterPass ? 3 : 2;
    switch (owed.table) {
      case Table::AllRecorded: ExpectTable(world, present, -1); break;
      case Table::OneSkipped: ExpectTable(world, present, static_cast<long>(site.index)); break;
      case Table::AsBefore:
        EXPECT_EQ(std::memcmp(beforePass.slots, LogTargetTable, sizeof beforePass.slots), 0) << "the table changed";
        if (!scenario.failInLaterPass) ExpectTable(world, 0, -1);
        break;
    }
  }

  // A logger installed afterwards: discovery runs again unless the
  // notification was never registered.
  void ExpectLaterLogger(World &world, const Outcome &owed) {
    firmware.ClearFailures();
    firmware.ClearCalls();
    world.loggers[2]->Install();
    EXPECT_EQ(firmware.CallCount(Service::LocateHandle) > 0, owed.laterLoggerSeen);
    if (owed.laterLoggerSeen) ExpectTable(world, 3, -1);
  }
};

TEST_F(FaultInjectionTest, EveryBootServiceCallFailsInTurnAndIsHandledAtItsSite) {
  std::set<Site> covered;
  for (const Scenario &scenario : Scenarios) {
    SCOPED_TRACE(scenario.name);
    Baseline baseline;
    ASSERT_NO_FATAL_FAILURE(RunUnfailed(scenario, baseline));

    const size_t callCount = baseline.statusCalls.size();
    for (size_t k = 1; k <= callCount; ++k) {
      const CallSite &site = baseline.sites[k - 1];
      const Outcome &owed = OutcomeOf(site.site);
      SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(callCount) + ": " + SiteName(site.site) +
                   " " + std::to_string(site.index));
      covered.insert(site.site);

      std::unique_ptr<World> world;
      TableCopy beforePass;
      ASSERT_NO_FATAL_FAILURE(RunFailingCall(scenario, k, world, beforePass));
      ASSERT_NO_FATAL_FAILURE(ExpectOnlyCallFailed(k, baseline));
      ASSERT_NO_FATAL_FAILURE(ExpectFatalStop(owed));
      ExpectAssertionPrints(*world, baseline, owed);
      ExpectDriverState(scenario, site, owed, baseline);
      ExpectDiscoveryTable(*world, scenario, site, owed, beforePass);
      if (!scenario.failInLaterPass) {
        ExpectLaterLogger(*world, owed);
      }
    }
  }

  // Every site of the start-up and discovery paths failed at least once.
  for (const Outcome &o : Outcomes) {
    EXPECT_EQ(covered.count(o.site), 1u) << "site never failed: " << SiteName(o.site);
  }
}

}  // namespace
