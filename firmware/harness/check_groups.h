// The boot test's check groups. Each group is one file; this table names
// them in running order with the scenarios they run in. Growing the test is
// adding a file and a row.
#pragma once

#include "firmware/harness/harness_context.h"

using CheckGroupFunction = void (*)(HarnessContext &Context);

struct CheckGroup {
  const CHAR8 *Name;
  UINT32 Scenarios;              // bit mask of Scenario values
  CheckGroupFunction Prepare;    // before the driver starts; may be NULL
  CheckGroupFunction Run;        // after the driver has started
};

void RunStartupChecks(HarnessContext &Context);
void RunDispatchChecks(HarnessContext &Context);
void RunDispatchCaseChecks(HarnessContext &Context);
void RunFlashOriginChecks(HarnessContext &Context);
void RunFlashDiscoveryChecks(HarnessContext &Context);
void RunFlashNotifyFailureChecks(HarnessContext &Context);
void RunCModulesChecks(HarnessContext &Context);
void RunMcaChecks(HarnessContext &Context);
void RunBmcChecks(HarnessContext &Context);
void PrepareNotifyFailure(HarnessContext &Context);
void RunNotifyFailureChecks(HarnessContext &Context);
void RunHeapRegistryChecks(HarnessContext &Context);
void RunManyLoggersChecks(HarnessContext &Context);
void PrepareHeapRegistryJoin(HarnessContext &Context);
void RunHeapRegistryJoinChecks(HarnessContext &Context);

constexpr UINT32 InScenario(Scenario S) { return static_cast<UINT32>(S); }

// The plain flash boot, also in an EDK2-built image with the C test modules.
inline constexpr UINT32 InFlashBoots = InScenario(Scenario::Flash) | InScenario(Scenario::FlashCModules);
inline constexpr UINT32 InFlashScenarios = InFlashBoots | InScenario(Scenario::FlashNotifyFailure);

inline constexpr CheckGroup CheckGroups[] = {
    {"start-up", InScenario(Scenario::Standard) | InScenario(Scenario::JoinRegistry) | InScenario(Scenario::Bmc),
     nullptr, RunStartupChecks},
    {"flash-origin", InFlashScenarios, nullptr, RunFlashOriginChecks},
    // First after the origin: the loggers hold nothing the harness sent yet.
    {"c-modules", InScenario(Scenario::FlashCModules), nullptr, RunCModulesChecks},
    {"notify-failure", InScenario(Scenario::NotifyFailure), PrepareNotifyFailure, RunNotifyFailureChecks},
    {"flash-notify-failure", InScenario(Scenario::FlashNotifyFailure), nullptr, RunFlashNotifyFailureChecks},
    {"dispatch", InScenario(Scenario::Standard), nullptr, RunDispatchChecks},
    {"flash-discovery", InFlashBoots, nullptr, RunFlashDiscoveryChecks},
    {"flash-dispatch", InFlashBoots, nullptr, RunDispatchCaseChecks},
    {"mca", InScenario(Scenario::Standard) | InFlashBoots, nullptr, RunMcaChecks},
    {"heap-buffer-registry", InScenario(Scenario::Standard) | InFlashScenarios, nullptr, RunHeapRegistryChecks},
    // Last in its scenario: it leaves seven loggers installed.
    {"many-loggers", InScenario(Scenario::Standard), nullptr, RunManyLoggersChecks},
    {"heap-buffer-registry-join", InScenario(Scenario::JoinRegistry), PrepareHeapRegistryJoin,
     RunHeapRegistryJoinChecks},
    {"bmc", InScenario(Scenario::Bmc), nullptr, RunBmcChecks},
};
