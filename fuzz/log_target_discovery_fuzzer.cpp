// Fuzz target: logger discovery.
//
// The input installs 0 to 8 ElogRedirectProtocol instances, each before the
// driver starts or afterwards (every later installation runs a pass), some
// without an interface, each with its own ActivateLog answer per log type
// (success, EFI_NOT_FOUND, other errors, any value) and LogStatus value; some
// early ones are removed after the start; and it makes boot-service calls fail (the n-th call of a service). After the
// start and after every installation the table must be what the pass owes:
//  - a pass cut short (first LocateHandle not "too small", allocation or
//    second LocateHandle failed) leaves the table as it was;
//  - a complete pass records the listed instances in handle order, each
//    under its first type whose answer is not EFI_NOT_FOUND, skipping
//    handles whose HandleProtocol fails or gives NULL and instances that
//    serve no type, at most five, the rest of the table zero;
//  - ActivateLog is asked types 0 up to the recorded one, in order, with a
//    NULL EnableLog and LogStatus inside the current slot; HandleProtocol
//    stores only into the current slot; nothing past slot 4 is examined;
//  - the handle buffer is runtime-data pool and is freed on every path; no
//    driver static but the table changes during a pass.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "efi_guid.h"
#include "efi_system_table.h"
#include "fuzz/fuzz_support.h"
#include "sim/debug_print_peer.h"
#include "sim/platform.h"
#include "sim/recording_logger.h"
#include "targets/log_target_table.h"

namespace {

using fuzz::InputReader;
using sim::operator==;
using sim::Service;

constexpr unsigned MaxInstances = 8;

// What the driver's boot-service calls of one step did, seen from wrappers
// around the simulated services.
struct HandleProtocolCall {
  EFI_HANDLE handle;
  EFI_STATUS status;
};
struct StepRecord {
  std::vector<HandleProtocolCall> handleProtocol;
  std::vector<UINT32> allocationTypes;
};

constinit StepRecord *CurrentStep = nullptr;
constinit EFI_STATUS(EFIAPI *RealHandleProtocol)(EFI_HANDLE, const EFI_GUID *, void **) = nullptr;
constinit EFI_STATUS(EFIAPI *RealAllocatePool)(UINT32, UINTN, void **) = nullptr;

EFI_STATUS EFIAPI CheckedHandleProtocol(EFI_HANDLE Handle, const EFI_GUID *Protocol, void **Interface) {
  if (Protocol != nullptr && *Protocol == ElogRedirectProtocolGuid) {
    bool inTable = false;
    for (LogTargetSlot &slot : LogTargetTable) {
      inTable = inTable || Interface == reinterpret_cast<void **>(&slot.Interface);
    }
    FUZZ_CHECK(inTable, "HandleProtocol stores the interface at %p, outside the table's Interface fields",
               static_cast<void *>(Interface));
  }
  const EFI_STATUS status = RealHandleProtocol(Handle, Protocol, Interface);
  if (CurrentStep != nullptr && Protocol != nullptr && *Protocol == ElogRedirectProtocolGuid) {
    CurrentStep->handleProtocol.push_back({Handle, status});
  }
  return status;
}

EFI_STATUS EFIAPI CheckedAllocatePool(UINT32 Type, UINTN Size, void **Buffer) {
  if (CurrentStep != nullptr) {
    CurrentStep->allocationTypes.push_back(Type);
  }
  return RealAllocatePool(Type, Size, Buffer);
}

struct Instance {
  std::unique_ptr<sim::RecordingLogger> logger;
  bool nullInterface = false;
  bool early = false;
  bool removedLater = false;  // uninstalled after the start (early instances)
  EFI_HANDLE handle = nullptr;
};

EFI_STATUS AnswerFrom(InputReader &in) {
  const uint8_t selector = in.U8();
  switch (selector % 6) {
    case 0: return EFI_SUCCESS;
    case 1:
    case 2: return EFI_NOT_FOUND;
    case 3: return EFI_UNSUPPORTED;
    case 4: return EFI_DEVICE_ERROR;
    default: return in.U64();
  }
}

constexpr Service FailableServices[] = {
    Service::LocateHandle,  Service::AllocatePool,         Service::HandleProtocol,
    Service::FreePool,      Service::CreateEvent,          Service::RegisterProtocolNotify,
    Service::SignalEvent,   Service::InstallProtocolInterface, Service::LocateProtocol,
};
constexpr EFI_STATUS FailureStatuses[] = {EFI_OUT_OF_RESOURCES, EFI_NOT_FOUND, EFI_BUFFER_TOO_SMALL,
                                          EFI_INVALID_PARAMETER, EFI_DEVICE_ERROR};

const Instance *InstanceOf(const std::vector<Instance> &instances, EFI_HANDLE handle) {
  for (const Instance &i : instances) {
    if (i.handle == handle) return &i;
  }
  return nullptr;
}

// Checks the table and the calls of one step (the start, or one
// installation) against the pass those calls allow.
void CheckStep(const std::vector<Instance> &instances, const LogTargetSlot (&before)[LogTargetSlotCount],
               const StepRecord &step, size_t poolBefore, const char *when) {
  sim::Firmware &fw = sim::Firmware::Get();
  std::vector<const sim::ServiceCall *> locates;
  size_t frees = 0;
  size_t failedFrees = 0;
  for (const sim::ServiceCall &c : fw.Calls()) {
    if (c.service == Service::LocateHandle) {
      FUZZ_CHECK(c.guid == ElogRedirectProtocolGuid, "%s: LocateHandle of another protocol", when);
      locates.push_back(&c);
    } else if (c.service == Service::FreePool) {
      ++frees;
      failedFrees += EfiError(c.status) ? 1 : 0;
    }
  }
  FUZZ_CHECK(locates.size() <= 2, "%s: %zu LocateHandle calls in one pass", when, locates.size());
  FUZZ_CHECK_EQ(fw.BadFreeCount(), 0, "FreePool of a block that is not allocated");
  for (UINT32 type : step.allocationTypes) {
    FUZZ_CHECK_EQ(type, EfiRuntimeServicesData, "memory type of the handle buffer");
  }
  const bool allocated = step.allocationTypes.size() == 1 && fw.Calls().size() > 0 &&
                         [&] {
                           for (const sim::ServiceCall &c : fw.Calls()) {
                             if (c.service == Service::AllocatePool) return !EfiError(c.status);
                           }
                           return false;
                         }();
  FUZZ_CHECK_EQ(frees, allocated ? 1 : 0, "FreePool calls of the pass");
  FUZZ_CHECK_EQ(fw.OutstandingCount(), poolBefore + failedFrees, "pool blocks after the pass");

  const bool complete = locates.size() == 2 && locates[0]->status == EFI_BUFFER_TOO_SMALL && allocated &&
                        locates[1]->status == EFI_SUCCESS;
  if (!complete) {
    FUZZ_CHECK(step.handleProtocol.empty(), "%s: handles examined in a pass cut short", when);
    FUZZ_CHECK(std::memcmp(before, LogTargetTable, sizeof before) == 0, "%s: a pass cut short changed the table",
               when);
    return;
  }

  // The complete pass, over the handles the firmware listed.
  const std::vector<EFI_HANDLE> handles = fw.HandlesWith(ElogRedirectProtocolGuid);
  LogTargetSlot expected[LogTargetSlotCount] = {};
  size_t recorded = 0;
  size_t examined = 0;
  for (EFI_HANDLE handle : handles) {
    if (recorded == LogTargetSlotCount) break;
    FUZZ_CHECK(examined < step.handleProtocol.size(), "%s: handle %zu not examined", when, examined);
    FUZZ_CHECK(step.handleProtocol[examined].handle == handle, "%s: handle %zu examined out of order", when,
               examined);
    const EFI_STATUS status = step.handleProtocol[examined].status;
    ++examined;
    const Instance *instance = InstanceOf(instances, handle);
    FUZZ_CHECK(instance != nullptr, "%s: unknown handle listed", when);
    if (EfiError(status) || instance->nullInterface) continue;
    const sim::RecordingLogger &logger = *instance->logger;
    for (UINT32 t = 0; t < LogTypeCount; ++t) {
      if (logger.activateAnswers[t] != EFI_NOT_FOUND) {
        expected[recorded] = {const_cast<sim::RecordingLogger &>(logger).Interface(), t, logger.logStatusValue};
        ++recorded;
        break;
      }
    }
  }
  FUZZ_CHECK_EQ(step.handleProtocol.size(), examined, "HandleProtocol calls of the pass");
  for (size_t s = 0; s < LogTargetSlotCount; ++s) {
    const LogTargetSlot &got = LogTargetTable[s];
    const LogTargetSlot &want = expected[s];
    FUZZ_CHECK(got.Interface == want.Interface && got.LogType == want.LogType && got.LogStatus == want.LogStatus,
               "%s: slot %zu is {%p, %u, 0x%x}, expected {%p, %u, 0x%x}", when, s,
               static_cast<void *>(got.Interface), got.LogType, got.LogStatus, static_cast<void *>(want.Interface),
               want.LogType, want.LogStatus);
  }
  if (fuzz::Verbose()) {
    std::fprintf(stderr, "%s: complete pass, %zu handles examined, %zu recorded\n", when, examined, recorded);
  }
}

// ActivateLog calls of every instance since the mark: types 0, 1, ... in
// order, each with EnableLog NULL and LogStatus in a slot.
void CheckActivations(const std::vector<Instance> &instances, const std::vector<size_t> &marks) {
  for (size_t i = 0; i < instances.size(); ++i) {
    const auto &calls = instances[i].logger->activations;
    const auto &answers = instances[i].logger->activateAnswers;
    UINT32 next = 0;
    for (size_t c = marks[i]; c < calls.size(); ++c) {
      FUZZ_CHECK(calls[c].logType < LogTypeCount, "ActivateLog with type %u", calls[c].logType);
      // Probing goes on only after EFI_NOT_FOUND, and a pass probes an
      // instance once: the next probe after a decision is type 0.
      FUZZ_CHECK_EQ(calls[c].logType, next, "ActivateLog type order");
      next = answers[calls[c].logType] == EFI_NOT_FOUND && calls[c].logType + 1 < LogTypeCount
                 ? calls[c].logType + 1
                 : 0;
      FUZZ_CHECK(calls[c].enableLog == nullptr, "ActivateLog with an EnableLog pointer");
      bool inTable = false;
      for (LogTargetSlot &slot : LogTargetTable) inTable = inTable || calls[c].logStatus == &slot.LogStatus;
      FUZZ_CHECK(inTable, "ActivateLog LogStatus outside the table's LogStatus fields");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  sim::ResetPlatform();
  sim::Firmware &fw = sim::Firmware::Get();
  InputReader in(data, size);

  RealHandleProtocol = fw.BootServices()->HandleProtocol;
  RealAllocatePool = fw.BootServices()->AllocatePool;
  fw.BootServices()->HandleProtocol = CheckedHandleProtocol;
  fw.BootServices()->AllocatePool = CheckedAllocatePool;

  const uint8_t flags = in.U8();
  sim::DebugPrintPeer peer;
  if ((flags & 1) != 0) {
    peer.Install();
  }

  std::vector<Instance> instances(in.U8() % (MaxInstances + 1));
  for (Instance &instance : instances) {
    const uint8_t mode = in.U8();
    instance.early = (mode & 1) != 0;
    instance.nullInterface = (mode & 6) == 6;
    instance.removedLater = (mode & 8) != 0;
    instance.logger = std::make_unique<sim::RecordingLogger>();
    for (UINT32 t = 0; t < LogTypeCount; ++t) {
      instance.logger->activateAnswers[t] = AnswerFrom(in);
    }
    instance.logger->logStatusValue = in.U32();
  }
  for (unsigned n = in.U8() % 4; n > 0; --n) {
    const Service service = FailableServices[in.U8() % (sizeof FailableServices / sizeof FailableServices[0])];
    const uint64_t nth = in.U8() % 16 + 1;
    fw.FailNth(service, nth, FailureStatuses[in.U8() % (sizeof FailureStatuses / sizeof FailureStatuses[0])]);
  }

  auto install = [&](Instance &instance) {
    instance.handle = fw.Install(ElogRedirectProtocolGuid,
                                 instance.nullInterface ? nullptr : instance.logger->Interface());
  };
  auto marks = [&] {
    std::vector<size_t> m;
    for (const Instance &i : instances) m.push_back(i.logger->activations.size());
    return m;
  };

  for (Instance &instance : instances) {
    if (instance.early) install(instance);
  }
  {
    StepRecord step;
    CurrentStep = &step;
    fw.ClearCalls();
    const std::vector<size_t> mark = marks();
    LogTargetSlot before[LogTargetSlotCount];
    std::memcpy(before, LogTargetTable, sizeof before);
    FUZZ_CHECK_EQ(sim::LoadDriver(), EFI_SUCCESS, "DriverEntry");
    CurrentStep = nullptr;
    CheckStep(instances, before, step, 0, "start-up");
    CheckActivations(instances, mark);
  }
  // Instances removed after the start: removal runs no pass, the next
  // installation's pass no longer lists them.
  for (Instance &instance : instances) {
    if (instance.early && instance.removedLater) {
      fw.Uninstall(instance.handle, ElogRedirectProtocolGuid);
    }
  }
  for (Instance &instance : instances) {
    if (instance.early) continue;
    StepRecord step;
    const std::vector<size_t> mark = marks();
    LogTargetSlot before[LogTargetSlotCount];
    std::memcpy(before, LogTargetTable, sizeof before);
    const size_t poolBefore = fw.OutstandingCount();
    fw.ClearCalls();
    const fuzz::DriverStateSnapshot state;
    CurrentStep = &step;
    install(instance);
    CurrentStep = nullptr;
    state.CheckUnchangedExcept({{LogTargetTable, sizeof LogTargetTable}}, "installation of a logger");
    CheckStep(instances, before, step, poolBefore, "installation of a logger");
    CheckActivations(instances, mark);
  }
  return 0;
}
