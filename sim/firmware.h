// The simulated UEFI firmware: a system table with the real layout, boot
// services with UEFI semantics for everything the driver and its peers call,
// a configuration table, failure injection and a record of every call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "efi_system_table.h"

namespace sim {

enum class Service : uint8_t {
  RaiseTPL,
  RestoreTPL,
  AllocatePool,
  FreePool,
  CreateEvent,
  SignalEvent,
  InstallProtocolInterface,
  UninstallProtocolInterface,
  HandleProtocol,
  RegisterProtocolNotify,
  LocateHandle,
  LocateProtocol,
  Count,
};

const char *ServiceName(Service service);

struct ServiceCall {
  Service service;
  EFI_TPL tpl;         // the TPL the call was made at
  EFI_STATUS status;   // what it returned (EFI_SUCCESS for the TPL services)
  bool injected;       // the failure was injected
  EFI_GUID guid{};     // the protocol GUID, where the service takes one
};

struct PoolBlock {
  void *buffer;
  UINT32 memoryType;
  UINTN size;
};

bool operator==(const EFI_GUID &a, const EFI_GUID &b);

class Firmware {
 public:
  static Firmware &Get();
  // Gives back the pool blocks still outstanding at exit (a block whose
  // FreePool was failed on purpose, for one), so that no leak is reported.
  ~Firmware();

  // A fresh firmware: empty handle database apart from the driver's image
  // handle (with a loaded-image protocol), no events, TPL_APPLICATION, no
  // pool in use, no configuration tables, no failures armed, empty call log.
  void Reset();

  EFI_SYSTEM_TABLE *SystemTable() { return &systemTable_; }
  EFI_BOOT_SERVICES *BootServices() { return &bootServices_; }
  EFI_RUNTIME_SERVICES *RuntimeServices() { return &runtimeServices_; }
  EFI_HANDLE ImageHandle() const { return imageHandle_; }
  EFI_LOADED_IMAGE_PROTOCOL *LoadedImage() { return &loadedImage_; }

  // --- the handle database, as a peer driver sees it ---------------------
  // Installs as a peer driver would (notifications fire); returns the handle,
  // or NULL when the handle already carries the protocol.
  EFI_HANDLE Install(const EFI_GUID &guid, void *interface, EFI_HANDLE handle = nullptr);
  void Uninstall(EFI_HANDLE handle, const EFI_GUID &guid);
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID &guid) const;
  void *InterfaceOf(EFI_HANDLE handle, const EFI_GUID &guid) const;

  // --- configuration table ----------------------------------------------
  void AddConfigurationTable(const EFI_GUID &guid, void *table);

  // --- TPL --------------------------------------------------------------
  EFI_TPL CurrentTpl() const { return tpl_; }
  // Sets the TPL directly, as code running at that level would find it.
  void SetTpl(EFI_TPL tpl) { tpl_ = tpl; }

  // --- failure injection -------------------------------------------------
  // The n-th call (1-based, counted from now) of the service fails with status.
  void FailNth(Service service, uint64_t n, EFI_STATUS status);
  // Every call of the service fails with status.
  void FailEvery(Service service, EFI_STATUS status);
  // The n-th call of any status-returning service (counted from now) fails.
  void FailNthOfAny(uint64_t n, EFI_STATUS status);
  void ClearFailures();
  // Runs before the service acts (after failure injection was decided not to
  // apply); lets a test change the world between two calls.
  void BeforeCall(Service service, std::function<void(uint64_t callNumber)> hook);

  // --- call record -------------------------------------------------------
  const std::vector<ServiceCall> &Calls() const { return calls_; }
  size_t CallCount(Service service) const;
  void ClearCalls() { calls_.clear(); }

  // --- pool --------------------------------------------------------------
  // Blocks allocated and not freed, in allocation order.
  std::vector<PoolBlock> Outstanding() const;
  size_t OutstandingCount() const { return pool_.size(); }
  uint64_t AllocationCount() const { return allocations_; }
  uint64_t BadFreeCount() const { return badFrees_; }

  // --- the services' implementation -----------------------------------
  EFI_TPL RaiseTpl(EFI_TPL newTpl);
  void RestoreTpl(EFI_TPL oldTpl);
  EFI_STATUS AllocatePool(UINT32 type, UINTN size, void **buffer);
  EFI_STATUS FreePool(void *buffer);
  EFI_STATUS CreateEvent(UINT32 type, EFI_TPL notifyTpl, EFI_EVENT_NOTIFY notify, void *context,
                         EFI_EVENT *event);
  EFI_STATUS SignalEvent(EFI_EVENT event);
  EFI_STATUS InstallProtocolInterface(EFI_HANDLE *handle, const EFI_GUID *guid, UINT32 type, void *interface);
  EFI_STATUS UninstallProtocolInterface(EFI_HANDLE handle, const EFI_GUID *guid, void *interface);
  EFI_STATUS HandleProtocol(EFI_HANDLE handle, const EFI_GUID *guid, void **interface);
  EFI_STATUS RegisterProtocolNotify(const EFI_GUID *guid, EFI_EVENT event, void **registration);
  EFI_STATUS LocateHandle(UINT32 searchType, const EFI_GUID *guid, void *searchKey, UINTN *bufferSize,
                          EFI_HANDLE *buffer);
  EFI_STATUS LocateProtocol(const EFI_GUID *guid, void *registration, void **interface);

  // Events and their state, for tests that look at what the driver set up.
  struct Event {
    UINT32 type;
    EFI_TPL notifyTpl;
    EFI_EVENT_NOTIFY notify;
    void *context;
    bool signaled = false;
    uint64_t notifications = 0;  // times the notify function ran
  };
  const std::vector<std::unique_ptr<Event>> &Events() const { return events_; }

 private:
  struct ProtocolEntry {
    EFI_GUID guid;
    void *interface;
    uint64_t order;  // installation order of this protocol instance
  };
  struct Handle {
    std::vector<ProtocolEntry> protocols;
  };
  struct Registration {
    EFI_GUID guid;
    Event *event;
  };
  struct FailureRule {
    Service service;
    bool any;
    bool every;
    uint64_t n;     // remaining calls until the failing one (1 = next)
    EFI_STATUS status;
  };

  // Decides injection and records the call; returns true when it fails.
  bool Enter(Service service, const EFI_GUID *guid, EFI_STATUS &status);
  EFI_STATUS Leave(Service service, const EFI_GUID *guid, EFI_STATUS status);
  bool IsHandle(EFI_HANDLE handle) const;
  EFI_STATUS AddProtocol(EFI_HANDLE *handle, const EFI_GUID &guid, void *interface);
  void NotifyInstalled(const EFI_GUID &guid);
  Event *FindEvent(EFI_EVENT event) const;
  void DispatchPending();

  EFI_SYSTEM_TABLE systemTable_{};
  EFI_BOOT_SERVICES bootServices_{};
  EFI_RUNTIME_SERVICES runtimeServices_{};
  EFI_LOADED_IMAGE_PROTOCOL loadedImage_{};
  std::vector<EFI_CONFIGURATION_TABLE> configTables_;
  std::vector<std::unique_ptr<Handle>> handles_;
  EFI_HANDLE imageHandle_ = nullptr;
  std::vector<std::unique_ptr<Event>> events_;
  std::vector<std::unique_ptr<Registration>> registrations_;
  std::map<void *, PoolBlock> pool_;
  std::vector<void *> poolOrder_;
  uint64_t allocations_ = 0;
  uint64_t badFrees_ = 0;
  uint64_t installOrder_ = 0;
  EFI_TPL tpl_ = TPL_APPLICATION;
  std::vector<FailureRule> failures_;
  std::map<Service, std::function<void(uint64_t)>> beforeHooks_;
  std::vector<uint64_t> callCounts_;
  std::vector<ServiceCall> calls_;
  uint64_t dispatchDepth_ = 0;
};

}  // namespace sim
