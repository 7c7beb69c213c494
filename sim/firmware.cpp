/*
 * Emulates a set of UEFI boot services over in-memory tables, so that code written against an
 * EFI_SYSTEM_TABLE can run as an ordinary program. The function pointers in the tables lead to
 * thunks that forward to the one Firmware instance. A service that returns a status starts in
 * Enter, which may inject a failure or run a hook, and otherwise ends in Leave, which logs the
 * outcome. Signalling an event, restoring the TPL or installing a protocol goes on to
 * DispatchPending, which runs the notify functions that lie above the current TPL. Reset has to
 * run before the tables are used, since it fills in the service pointers and creates the image
 * handle.
 */
#include "sim/firmware.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace {

constexpr size_t ServiceCount = static_cast<size_t>(Service::Count);

// UEFI services are plain function pointers with no object argument, so the thunks below reach
// their state through the singleton.
Firmware &Fw() { return Firmware::Get(); }

EFI_TPL EFIAPI RaiseTplThunk(EFI_TPL t) { return Fw().RaiseTpl(t); }
void EFIAPI RestoreTplThunk(EFI_TPL t) { Fw().RestoreTpl(t); }
EFI_STATUS EFIAPI AllocatePoolThunk(UINT32 type, UINTN size, void **buffer) {
  return Fw().AllocatePool(type, size, buffer);
}
EFI_STATUS EFIAPI FreePoolThunk(void *buffer) { return Fw().FreePool(buffer); }
EFI_STATUS EFIAPI CreateEventThunk(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY fn, void *ctx, EFI_EVENT *ev) {
  return Fw().CreateEvent(type, tpl, fn, ctx, ev);
}
EFI_STATUS EFIAPI SignalEventThunk(EFI_EVENT ev) { return Fw().SignalEvent(ev); }
EFI_STATUS EFIAPI InstallThunk(EFI_HANDLE *h, const EFI_GUID *g, UINT32 type, void *i) {
  return Fw().InstallProtocolInterface(h, g, type, i);
}
EFI_STATUS EFIAPI UninstallThunk(EFI_HANDLE h, const EFI_GUID *g, void *i) {
  return Fw().UninstallProtocolInterface(h, g, i);
}
EFI_STATUS EFIAPI HandleProtocolThunk(EFI_HANDLE h, const EFI_GUID *g, void **i) {
  return Fw().HandleProtocol(h, g, i);
}
EFI_STATUS EFIAPI RegisterNotifyThunk(const EFI_GUID *g, EFI_EVENT ev, void **reg) {
  return Fw().RegisterProtocolNotify(g, ev, reg);
}
EFI_STATUS EFIAPI LocateHandleThunk(UINT32 st, const EFI_GUID *g, void *key, UINTN *size, EFI_HANDLE *buf) {
  return Fw().LocateHandle(st, g, key, size, buf);
}
EFI_STATUS EFIAPI LocateProtocolThunk(const EFI_GUID *g, void *reg, void **i) {
  return Fw().LocateProtocol(g, reg, i);
}
// Returns to its caller and leaves no entry in the call log.
void EFIAPI ResetSystemThunk(UINT32, EFI_STATUS, UINTN, void *) {}

// Has static storage because the system table keeps a pointer to it, not a copy.
CHAR16 VendorName[] = {'s', 'i', 'm', 0};

}  // namespace

bool operator==(const EFI_GUID &a, const EFI_GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const char *ServiceName(Service service) {
  // The order must match the Service enumerators. The array takes its size from Count, so an
  // enumerator added without a name compiles and leaves a null pointer at the end.
  static const char *const Names[ServiceCount] = {
      "RaiseTPL",      "RestoreTPL",     "AllocatePool",           "FreePool",
      "CreateEvent",   "SignalEvent",    "InstallProtocolInterface", "UninstallProtocolInterface",
      "HandleProtocol", "RegisterProtocolNotify", "LocateHandle",   "LocateProtocol",
  };
  return Names[static_cast<size_t>(service)];
}

Firmware &Firmware::Get() {
  static Firmware firmware;
  return firmware;
}

Firmware::~Firmware() {
  for (auto &entry : pool_) {
    std::free(entry.first);
  }
}

// Invalidates the handles, events, registrations and pool blocks handed out earlier. The tables
// are members and keep their addresses, so a system table pointer stays usable.
void Firmware::Reset() {
  // The map keys are the allocated addresses, so the blocks have to be freed before the map is
  // cleared.
  for (auto &entry : pool_) {
    std::free(entry.first);
  }
  pool_.clear();
  poolOrder_.clear();
  allocations_ = 0;
  badFrees_ = 0;
  configTables_.clear();
  handles_.clear();
  events_.clear();
  registrations_.clear();
  installOrder_ = 0;
  tpl_ = TPL_APPLICATION;
  failures_.clear();
  beforeHooks_.clear();
  // Kept apart from calls_: ClearCalls empties the log but leaves these counters, so the number
  // passed to a hook counts from the last Reset.
  callCounts_.assign(ServiceCount, 0);
  calls_.clear();
  dispatchDepth_ = 0;

  // Members that are not assigned below stay zero, so a service without a thunk is a null pointer.
  bootServices_ = {};
  bootServices_.Hdr.Signature = 0x56524553544f4f42ULL;  // "BOOTSERV"
  // Major version in the upper 16 bits, minor in the lower: 2 and 70 give 0x00020046, UEFI 2.70.
  bootServices_.Hdr.Revision = (2u << 16) | 70;
  bootServices_.Hdr.HeaderSize = sizeof(EFI_BOOT_SERVICES);
  bootServices_.RaiseTPL = RaiseTplThunk;
  bootServices_.RestoreTPL = RestoreTplThunk;
  bootServices_.AllocatePool = AllocatePoolThunk;
  bootServices_.FreePool = FreePoolThunk;
  bootServices_.CreateEvent = CreateEventThunk;
  bootServices_.SignalEvent = SignalEventThunk;
  bootServices_.InstallProtocolInterface = InstallThunk;
  bootServices_.UninstallProtocolInterface = UninstallThunk;
  bootServices_.HandleProtocol = HandleProtocolThunk;
  bootServices_.RegisterProtocolNotify = RegisterNotifyThunk;
  bootServices_.LocateHandle = LocateHandleThunk;
  bootServices_.LocateProtocol = LocateProtocolThunk;

  runtimeServices_ = {};
  runtimeServices_.Hdr.Signature = 0x56524553544e5552ULL;  // "RUNTSERV"
  runtimeServices_.Hdr.Revision = (2u << 16) | 70;
  runtimeServices_.Hdr.HeaderSize = sizeof(EFI_RUNTIME_SERVICES);
  runtimeServices_.ResetSystem = ResetSystemThunk;

  systemTable_ = {};
  systemTable_.Hdr.Signature = EfiSystemTableSignature;
  systemTable_.Hdr.Revision = (2u << 16) | 70;
  systemTable_.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
  systemTable_.FirmwareVendor = VendorName;
  systemTable_.FirmwareRevision = 0x10000;
  systemTable_.RuntimeServices = &runtimeServices_;
  systemTable_.BootServices = &bootServices_;
  systemTable_.NumberOfTableEntries = 0;
  systemTable_.ConfigurationTable = nullptr;

  // The driver's own image handle with its loaded-image protocol, installed
  // directly so that it leaves no trace in the call record.
  loadedImage_ = {};
  loadedImage_.Revision = 0x1000;
  loadedImage_.SystemTable = &systemTable_;
  loadedImage_.ImageCodeType = 3;
  loadedImage_.ImageDataType = 4;
  handles_.push_back(std::make_unique<Handle>());
  imageHandle_ = handles_.back().get();
  // Takes order 0, the lowest, so a search by this GUID lists the image handle ahead of later
  // instances.
  handles_.back()->protocols.push_back({LoadedImageProtocolGuid, &loadedImage_, installOrder_++});
}

// --- bookkeeping -------------------------------------------------------------

void Firmware::FailNth(Service service, uint64_t n, EFI_STATUS status) {
  // The fields are service, any, every, n, status. This rule matches one service and counts n down
  // to the failing call.
  failures_.push_back({service, false, false, n, status});
}
void Firmware::FailEvery(Service service, EFI_STATUS status) {
  // The countdown is 0 because Enter tests the every flag before it looks at n.
  failures_.push_back({service, false, true, 0, status});
}
void Firmware::FailNthOfAny(uint64_t n, EFI_STATUS status) {
  // Count is only a filler here: with the any flag set, Enter skips the service comparison.
  // RaiseTPL and RestoreTPL do not pass through Enter and so do not advance the countdown.
  failures_.push_back({Service::Count, true, false, n, status});
}
void Firmware::ClearFailures() { failures_.clear(); }

void Firmware::BeforeCall(Service service, std::function<void(uint64_t)> hook) {
  // Replaces an earlier hook of the same service; an empty function switches it off, as Enter
  // tests for one.
  beforeHooks_[service] = std::move(hook);
}

// Counts log entries, so injected failures are included and ClearCalls brings the result back to
// 0.
size_t Firmware::CallCount(Service service) const {
  return static_cast<size_t>(std::count_if(calls_.begin(), calls_.end(),
                                           [service](const ServiceCall &c) { return c.service == service; }));
}

// On true, status is set and the call is already logged, so the service must return at once
// without Leave. On false, nothing has been logged and the service owes one call to Leave on
// whichever path it takes.
bool Firmware::Enter(Service service, const EFI_GUID *guid, EFI_STATUS &status) {
  // Before the first Reset the vector is empty, and the index below would be out of range.
  if (callCounts_.size() != ServiceCount) {
    callCounts_.assign(ServiceCount, 0);
  }
  const uint64_t number = ++callCounts_[static_cast<size_t>(service)];
  bool fail = false;
  // The scan goes on after a match, so that the countdowns of the remaining rules see this call
  // too.
  for (FailureRule &rule : failures_) {
    if (!rule.any && rule.service != service) {
      continue;
    }
    // Overrides the status of a countdown rule matched earlier in the list; among several such
    // rules the last one decides.
    if (rule.every) {
      fail = true;
      status = rule.status;
      continue;
    }
    // A used-up rule stays in the list with n at 0. Without this test the decrement would wrap to
    // a huge count.
    if (rule.n == 0) {
      continue;
    }
    // With n = 2 the first call takes it to 1 and passes, the second takes it to 0 and fails. The
    // decrement stands first in the condition so that it happens even when another rule has
    // already failed the call.
    if (--rule.n == 0 && !fail) {
      fail = true;
      status = rule.status;
    }
  }
  if (fail) {
    ServiceCall call{service, tpl_, status, true};
    if (guid != nullptr) call.guid = *guid;
    calls_.push_back(call);
    return true;
  }
  auto hook = beforeHooks_.find(service);
  if (hook != beforeHooks_.end() && hook->second) {
    auto fn = hook->second;  // the hook may replace itself
    // Runs before the service checks its arguments and before the call is logged, so service calls
    // made by the hook appear earlier in the log.
    fn(number);
  }
  return false;
}

// Logs tpl_ as it stands now, so a service that dispatches events calls this first. The status is
// handed back unchanged, which lets an exit path log and return in one statement; with a null guid
// the entry keeps a zero GUID.
EFI_STATUS Firmware::Leave(Service service, const EFI_GUID *guid, EFI_STATUS status) {
  ServiceCall call{service, tpl_, status, false};
  if (guid != nullptr) call.guid = *guid;
  calls_.push_back(call);
  return status;
}

// Compares addresses without dereferencing the argument, so callers can test an unknown pointer
// before casting it to Handle. Null never matches.
bool Firmware::IsHandle(EFI_HANDLE handle) const {
  return std::any_of(handles_.begin(), handles_.end(), [handle](const auto &h) { return h.get() == handle; });
}

Firmware::Event *Firmware::FindEvent(EFI_EVENT event) const {
  for (const auto &e : events_) {
    if (e.get() == event) return e.get();
  }
  return nullptr;
}

// --- TPL and events ---------------------------------------------------------

EFI_TPL Firmware::RaiseTpl(EFI_TPL newTpl) {
  const EFI_TPL old = tpl_;
  // Logged before the change, so the entry carries the caller's TPL. Enter is not involved:
  // failure rules, hooks and callCounts_ do not apply.
  calls_.push_back({Service::RaiseTPL, old, EFI_SUCCESS, false});
  tpl_ = newTpl;
  return old;
}

void Firmware::RestoreTpl(EFI_TPL oldTpl) {
  calls_.push_back({Service::RestoreTPL, tpl_, EFI_SUCCESS, false});
  tpl_ = oldTpl;
  // Lowering the TPL can release events that were held back. One with notify TPL 8 signalled at
  // TPL 16 stays pending, and runs here once tpl_ is back at 4.
  DispatchPending();
}

void Firmware::DispatchPending() {
  // Highest notify TPL first, each at its own TPL, as long as it lies above
  // the current one.
  for (;;) {
    // The search starts over after each notification, because a notify function may signal or
    // create events.
    Event *next = nullptr;
    for (const auto &e : events_) {
      // The strict comparison between candidates lets the event created first win a tie. An event
      // without a notify function is passed over and stays signaled.
      if (e->signaled && e->notify != nullptr && e->notifyTpl > tpl_ &&
          (next == nullptr || e->notifyTpl > next->notifyTpl)) {
        next = e.get();
      }
    }
    if (next == nullptr) {
      return;
    }
    // Cleared before the call, so that a notify function can signal its own event again and have
    // it run in a later pass.
    next->signaled = false;
    const EFI_TPL saved = tpl_;
    tpl_ = next->notifyTpl;
    ++next->notifications;
    ++dispatchDepth_;
    // Nested calls to DispatchPending from here see the raised tpl_ and run only events above it.
    // The Event is a separate heap object, so next stays valid if the function creates events and
    // events_ grows.
    next->notify(next, next->context);
    --dispatchDepth_;
    // Also undoes a TPL change the notify function left behind, so that the next pass compares
    // against the original level.
    tpl_ = saved;
  }
}

EFI_STATUS Firmware::CreateEvent(UINT32 type, EFI_TPL notifyTpl, EFI_EVENT_NOTIFY notify, void *context,
                                 EFI_EVENT *event) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Enter(Service::CreateEvent, nullptr, status)) {
    return status;
  }
  // The notify function and its TPL are checked only with EVT_NOTIFY_SIGNAL set. The TPL must then
  // lie above TPL_APPLICATION, since DispatchPending would otherwise not run the event at
  // application level, and TPL_HIGH_LEVEL itself is accepted.
  if (event == nullptr || ((type & EVT_NOTIFY_SIGNAL) != 0 &&
                           (notify == nullptr || notifyTpl <= TPL_APPLICATION || notifyTpl > TPL_HIGH_LEVEL))) {
    return Leave(Service::CreateEvent, nullptr, EFI_INVALID_PARAMETER);
  }
  // The Event's address is the EFI_EVENT, so it is allocated on its own and does not move when the
  // vector grows.
  events_.push_back(std::make_unique<Event>(Event{type, notifyTpl, notify, context}));
  *event = events_.back().get();
  return Leave(Service::CreateEvent, nullptr, EFI_SUCCESS);
}

EFI_STATUS Firmware::SignalEvent(EFI_EVENT event) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Enter(Service::SignalEvent, nullptr, status)) {
    return status;
  }
  Event *e = FindEvent(event);
  if (e == nullptr) {
    return Leave(Service::SignalEvent, nullptr, EFI_INVALID_PARAMETER);
  }
  // A flag, not a counter: signals that arrive while the event is pending lead to one
  // notification.
  e->signaled = true;
  // Logged before dispatching, so that this entry comes ahead of the calls made by the notify
  // functions.
  Leave(Service::SignalEvent, nullptr, EFI_SUCCESS);
  DispatchPending();
  return EFI_SUCCESS;
}

// --- protocols ----------------------------------------------------------------

EFI_STATUS Firmware::InstallProtocolInterface(EFI_HANDLE *handle, const EFI_GUID *guid, UINT32 type,
                                              void *interface) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Enter(Service::InstallProtocolInterface, guid, status)) {
    return status;
  }
  if (handle == nullptr || guid == nullptr || type != EFI_NATIVE_INTERFACE) {
    return Leave(Service::InstallProtocolInterface, guid, EFI_INVALID_PARAMETER);
  }
  status = AddProtocol(handle, *guid, interface);
  // The entry has to precede NotifyInstalled, whose notify functions add entries of their own.
  Leave(Service::InstallProtocolInterface, guid, status);
  if (status == EFI_SUCCESS) {
    NotifyInstalled(*guid);
  }
  return status;
}

// Shared by the service and by Install, so it neither logs nor notifies. A null *handle asks for a
// new handle, and *handle is written only on success.
EFI_STATUS Firmware::AddProtocol(EFI_HANDLE *handle, const EFI_GUID &guid, void *interface) {
  Handle *target = nullptr;
  if (*handle == nullptr) {
    handles_.push_back(std::make_unique<Handle>());
    target = handles_.back().get();
  } else {
    if (!IsHandle(*handle)) {
      return EFI_INVALID_PARAMETER;
    }
    target = static_cast<Handle *>(*handle);
    // A handle holds at most one instance of a GUID, which is why lookups can stop at the first
    // match.
    for (const ProtocolEntry &p : target->protocols) {
      if (p.guid == guid) {
        return EFI_INVALID_PARAMETER;
      }
    }
  }
  // The counter does not go down on removal, so a protocol removed and installed again moves to
  // the end of the order.
  target->protocols.push_back({guid, interface, installOrder_++});
  *handle = target;
  return EFI_SUCCESS;
}

void Firmware::NotifyInstalled(const EFI_GUID &guid) {
  // Marks the events first and dispatches afterwards: notify functions may register more
  // notifications, which would invalidate this loop's iterators. It also makes the notify TPL, not
  // the registration order, decide what runs first.
  for (const auto &r : registrations_) {
    if (r->guid == guid) {
      r->event->signaled = true;
    }
  }
  DispatchPending();
}

EFI_STATUS Firmware::UninstallProtocolInterface(EFI_HANDLE handle, const EFI_GUID *guid, void *interface) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Enter(Service::UninstallProtocolInterface, guid, status)) {
    return status;
  }
  if (guid == nullptr || !IsHandle(handle)) {
    return Leave(Service::UninstallProtocolInterface, guid, EFI_INVALID_PARAMETER);
  }
  auto &protocols = static_cast<Handle *>(handle)->protocols;
  for (auto it = protocols.begin(); it != protocols.end(); ++it) {
    // Both the GUID and the interface pointer must match; the right GUID with another pointer ends
    // in EFI_NOT_FOUND.
    if (it->guid == *guid && it->interface == interface) {
      // The erase invalidates the iterator, so the loop must not continue. The handle stays in the
      // database even when this was its last protocol.
      protocols.erase(it);
      return Leave(Service::UninstallProtocolInterface, guid, EFI_SUCCESS);
    }
  }
  return Leave(Service::UninstallProtocolInterface, guid, EFI_NOT_FOUND);
}

EFI_STATUS Firmware::HandleProtocol(EFI_HANDLE handle, const EFI_GUID *guid, void **interface) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Enter(Service::HandleProtocol, guid, status)) {
    return status;
  }
  if (guid == nullptr || interface == nullptr) {
    return Leave(Service::HandleProtocol, guid, EFI_INVALID_PARAMETER);
  }
  *interface = nullptr;
  // The output was set to null before this test, so a caller sees null for an unknown handle and
  // for a missing protocol, though not after an injected failure.
  if (!IsHandle(handle)) {
    return Leave(Service::HandleProtocol, guid, EFI_INVALID_PARAMETER);
  }
  for (const ProtocolEntry &p : static_cast<Handle *>(handle)->protocols) {
    if (p.guid == *guid) {
      *interface = p.interface;
      return Leave(Service::HandleProtocol, guid, EFI_SUCCESS);
    }
  }
  return Leave(Service::HandleProtocol, guid, EFI_UNSUPPORTED);
}

EFI_STATUS Firmware::RegisterProtocolNotify(const EFI_GUID *guid, EFI_EVENT event, void **registration) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Enter(Service::RegisterProtocolNotify, guid, status)) {
    return status;
  }
  Event *e = FindEvent(event);
  if (guid == nullptr || e == nullptr || registration == nullptr) {
    return Leave(Service::RegisterProtocolNotify, guid, EFI_INVALID_PARAMETER);
  }
  // Applies to later installations only; instances already present do not signal the event.
  registrations_.push_back(std::make_unique<Registration>(Registration{*guid, e}));
  *registration = registrations_.back().get();
  return Leave(Service::RegisterProtocolNotify, guid, EFI_SUCCESS);
}

std::vector<EFI_HANDLE> Firmware::HandlesWith(const EFI_GUID &guid) const {
  // In the installation order of the protocol instances.
  std::vector<std::pair<uint64_t, EFI_HANDLE>> found;
  for (const auto &h : handles_) {
    for (const ProtocolEntry &p : h->protocols) {
      if (p.guid == guid) {
        // The order number comes first in the pair, so the sort goes by it.
        found.emplace_back(p.order, h.get());
      }
    }
  }
  // handles_ is in creation order, which can differ. If the older handle got the GUID at order 5
  // and a newer one at order 3, the newer one is listed first.
  std::sort(found.begin(), found.end());
  std::vector<EFI_HANDLE> out;
  for (const auto &f : found) out.push_back(f.second);
  return out;
}

// Null means an unknown handle, a missing protocol, or an instance installed with a null
// interface.
void *Firmware::InterfaceOf(EFI_HANDLE handle, const EFI_GUID &guid) const {
  if (!IsHandle(handle)) return nullptr;
  for (const ProtocolEntry &p : static_cast<Handle *>(handle)->protocols) {
    if (p.guid == guid) return p.interface;
  }
  return nullptr;
}

EFI_STATUS Firmware::LocateHandle(UINT32 searchType, const EFI_GUID *guid, void *, UINTN *bufferSize,
                                  EFI_HANDLE *buffer) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Enter(Service::LocateHandle, guid, status)) {
    return status;
  }
  // A size of 0 may come with a null buffer, which lets a caller ask for the size first.
  if (bufferSize == nullptr || (*bufferSize != 0 && buffer == nullptr)) {
    return Leave(Service::LocateHandle, guid, EFI_INVALID_PARAMETER);
  }
  std::vector<EFI_HANDLE> found;
  // This search ignores the GUID and lists handles in creation order, including those with no
  // protocols left.
  if (searchType == AllHandles) {
    for (const auto &h : handles_) found.push_back(h.get());
  } else if (searchType == ByProtocol && guid != nullptr) {
    found = HandlesWith(*guid);
  } else {
    return Leave(Service::LocateHandle, guid, EFI_INVALID_PARAMETER);
  }
  if (found.empty()) {
    return Leave(Service::LocateHandle, guid, EFI_NOT_FOUND);
  }
  // With three handles of 8 bytes, a call with size 0 gets EFI_BUFFER_TOO_SMALL and 24 in
  // *bufferSize; a second call with 24 succeeds.
  const UINTN needed = found.size() * sizeof(EFI_HANDLE);
  if (*bufferSize < needed) {
    *bufferSize = needed;
    return Leave(Service::LocateHandle, guid, EFI_BUFFER_TOO_SMALL);
  }
  *bufferSize = needed;
  std::copy(found.begin(), found.end(), buffer);
  return Leave(Service::LocateHandle, guid, EFI_SUCCESS);
}

EFI_STATUS Firmware::LocateProtocol(const EFI_GUID *guid, void *, void **interface) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Enter(Service::LocateProtocol, guid, status)) {
    return status;
  }
  if (guid == nullptr || interface == nullptr) {
    return Leave(Service::LocateProtocol, guid, EFI_INVALID_PARAMETER);
  }
  // Sorted by installation, so the front entry is the oldest instance still installed.
  const std::vector<EFI_HANDLE> found = HandlesWith(*guid);
  if (found.empty()) {
    *interface = nullptr;
    return Leave(Service::LocateProtocol, guid, EFI_NOT_FOUND);
  }
  *interface = InterfaceOf(found.front(), *guid);
  return Leave(Service::LocateProtocol, guid, EFI_SUCCESS);
}

// --- pool ---------------------------------------------------------------------

EFI_STATUS Firmware::AllocatePool(UINT32 type, UINTN size, void **buffer) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Enter(Service::AllocatePool, nullptr, status)) {
    return status;
  }
  if (buffer == nullptr || type == 0 || type > 14) {
    return Leave(Service::AllocatePool, nullptr, EFI_INVALID_PARAMETER);
  }
  // Rounds up to a multiple of 8, as aligned_alloc expects, and adds 8: size 13 takes 24 bytes,
  // and size 0 still gets a block of 8.
  void *p = std::aligned_alloc(8, (size + 7) / 8 * 8 + 8);
  if (p == nullptr) {
    return Leave(Service::AllocatePool, nullptr, EFI_OUT_OF_RESOURCES);
  }
  pool_[p] = {p, type, size};
  // pool_ is sorted by address, so this list preserves the allocation order for Outstanding. Both
  // must hold the same pointers.
  poolOrder_.push_back(p);
  ++allocations_;
  *buffer = p;
  return Leave(Service::AllocatePool, nullptr, EFI_SUCCESS);
}

EFI_STATUS Firmware::FreePool(void *buffer) {
  EFI_STATUS status = EFI_SUCCESS;
  if (Enter(Service::FreePool, nullptr, status)) {
    return status;
  }
  // Looked up before anything is freed: null, a foreign pointer or a block already given back is
  // counted as a bad free and does not reach std::free.
  auto it = pool_.find(buffer);
  if (it == pool_.end()) {
    ++badFrees_;
    return Leave(Service::FreePool, nullptr, EFI_INVALID_PARAMETER);
  }
  std::free(buffer);
  pool_.erase(it);
  poolOrder_.erase(std::find(poolOrder_.begin(), poolOrder_.end(), buffer));
  return Leave(Service::FreePool, nullptr, EFI_SUCCESS);
}

std::vector<PoolBlock> Firmware::Outstanding() const {
  std::vector<PoolBlock> out;
  for (void *p : poolOrder_) out.push_back(pool_.at(p));
  return out;
}

// --- peers' view -------------------------------------------------------------

EFI_HANDLE Firmware::Install(const EFI_GUID &guid, void *interface, EFI_HANDLE handle) {
  // A peer's installation is not one of the driver's calls: it is neither
  // recorded nor subject to injected failures. The notifications it triggers
  // run the driver's code, whose calls are.
  if (AddProtocol(&handle, guid, interface) != EFI_SUCCESS) {
    // Covers an unknown handle as well as a GUID the handle already carries.
    return nullptr;
  }
  NotifyInstalled(guid);
  return handle;
}

// Matches by GUID alone, unlike the service, and leaves no log entry; an unknown handle is
// ignored.
void Firmware::Uninstall(EFI_HANDLE handle, const EFI_GUID &guid) {
  if (!IsHandle(handle)) return;
  auto &protocols = static_cast<Handle *>(handle)->protocols;
  protocols.erase(std::remove_if(protocols.begin(), protocols.end(),
                                 [&guid](const ProtocolEntry &p) { return p.guid == guid; }),
                  protocols.end());
}

void Firmware::AddConfigurationTable(const EFI_GUID &guid, void *table) {
  configTables_.push_back({guid, table});
  // Count and pointer are refreshed after each addition because push_back may move the array. A
  // ConfigurationTable pointer read earlier can therefore be stale.
  systemTable_.NumberOfTableEntries = configTables_.size();
  systemTable_.ConfigurationTable = configTables_.data();
}

}  // namespace sim
