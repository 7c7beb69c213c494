// The table of discovered event loggers and the discovery pass that rebuilds it.
#pragma once

#include "efi_base.h"
#include "elog_redirect_protocol.h"

// One discovered logger: its interface and the one log type it was recorded
// under. LogStatus receives what ActivateLog writes through its LogStatus
// argument and is never read.
struct LogTargetSlot {
  ElogRedirectProtocol *Interface;
  UINT32 LogType;
  UINT32 LogStatus;
};
static_assert(offsetof(LogTargetSlot, Interface) == 0);
static_assert(offsetof(LogTargetSlot, LogType) == 8);
static_assert(offsetof(LogTargetSlot, LogStatus) == 12);
static_assert(sizeof(LogTargetSlot) == 16);

// The whole capacity of the table: the senders look at exactly these slots.
inline constexpr UINTN LogTargetSlotCount = 5;

// All zero at load; rewritten by every discovery pass that gets a handle list.
extern LogTargetSlot LogTargetTable[LogTargetSlotCount];
static_assert(sizeof(LogTargetSlot[LogTargetSlotCount]) == 80);

// Lists every ElogRedirectProtocol instance and records each, in handle
// order, under the first log type 0 to 4 for which its ActivateLog does not
// answer EFI_NOT_FOUND. At most LogTargetSlotCount instances are recorded.
void DiscoverLogTargets(void);

// Notify function registered on ElogRedirectProtocol: runs DiscoverLogTargets.
void EFIAPI OnElogRedirectInstalled(EFI_EVENT Event, void *Context);
