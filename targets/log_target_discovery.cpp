// The log target table, the discovery pass over the installed event loggers
// that fills it, and the notification that runs the pass.
#include "base/mem_ops.h"
#include "base/service_globals.h"
#include "driver_state.h"
#include "targets/log_target_table.h"

DRIVER_STATE constinit LogTargetSlot LogTargetTable[LogTargetSlotCount] = {};

namespace {

// Probes log types 0 to 4 in order; the first answer other than EFI_NOT_FOUND
// (success or any other error) is the type the instance is recorded under.
// Returns FALSE when the instance answered EFI_NOT_FOUND to every type.
BOOLEAN ProbeLogType(ElogRedirectProtocol *Interface, LogTargetSlot *Slot) {
  for (UINT32 LogType = 0; LogType < LogTypeCount; ++LogType) {
    const EFI_STATUS Status = Interface->ActivateLog(Interface, LogType, nullptr, &Slot->LogStatus);
    if (Status != EFI_NOT_FOUND) {
      Slot->LogType = LogType;
      return TRUE;
    }
  }
  return FALSE;
}

// Records the listed instances from slot 0 on. The interface is fetched
// straight into the current slot; a handle that is not recorded leaves that
// slot zero, so that no sender finds an instance that serves no log type.
// Once every slot holds an instance no further handle is examined.
void RecordLogTargets(const EFI_HANDLE *Handles, UINTN HandleCount) {
  MemZero(LogTargetTable, sizeof(LogTargetTable));
  UINTN Current = 0;
  for (UINTN Index = 0; Index < HandleCount && Current < LogTargetSlotCount; ++Index) {
    LogTargetSlot *Slot = &LogTargetTable[Current];
    const EFI_STATUS Status = DriverBootServices->HandleProtocol(Handles[Index], &ElogRedirectProtocolGuid,
                                                                 reinterpret_cast<void **>(&Slot->Interface));
    ElogRedirectProtocol *Interface = Slot->Interface;
    if (!EfiError(Status) && Interface != nullptr && ProbeLogType(Interface, Slot)) {
      ++Current;
      continue;
    }
    MemZero(Slot, sizeof(*Slot));
  }
}

}  // namespace

void DiscoverLogTargets(void) {
  EFI_HANDLE *Handles = nullptr;
  UINTN BufferSize = 0;

  // The first call only learns the size; anything but "too small" (no
  // instance at all, or a failure) leaves the table as it is.
  EFI_STATUS Status =
      DriverBootServices->LocateHandle(ByProtocol, &ElogRedirectProtocolGuid, nullptr, &BufferSize, nullptr);
  if (Status != EFI_BUFFER_TOO_SMALL) {
    return;
  }

  Status = DriverBootServices->AllocatePool(EfiRuntimeServicesData, BufferSize, reinterpret_cast<void **>(&Handles));
  if (!EfiError(Status)) {
    Status = DriverBootServices->LocateHandle(ByProtocol, &ElogRedirectProtocolGuid, nullptr, &BufferSize, Handles);
    if (Status == EFI_SUCCESS) {
      RecordLogTargets(Handles, BufferSize / sizeof(EFI_HANDLE));
    }
  }

  if (Handles != nullptr) {
    DriverBootServices->FreePool(Handles);
  }
}

void EFIAPI OnElogRedirectInstalled(EFI_EVENT, void *) { DiscoverLogTargets(); }
