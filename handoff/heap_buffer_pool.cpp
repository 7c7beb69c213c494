/*
 * Turns pool allocation into plain pointers: both fixed-type helpers go through AllocPoolOfType,
 * which drops the firmware's status and leaves NULL.
 */
#include "handoff/heap_buffer_pool.h"

#include "base/service_globals.h"

void *AllocPoolOfType(UINT32 MemoryType, UINTN Size) {
  void *Buffer = nullptr;
  if (EfiError(BootServicesGlobal->AllocatePool(MemoryType, Size, &Buffer))) {
    return nullptr;
  }
  return Buffer;
}

void *AllocBootPool(UINTN Size) { return AllocPoolOfType(EfiBootServicesData, Size); }

void *AllocRuntimePool(UINTN Size) { return AllocPoolOfType(EfiRuntimeServicesData, Size); }
