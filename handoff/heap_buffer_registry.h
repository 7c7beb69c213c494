// The registry of heap buffers handed over from the pre-DXE phase: joined
// when another driver has published it, otherwise built from the heap-buffer
// GUID HOBs and published as HeapBufferRegistryProtocol.
#pragma once

#include "efi_base.h"
#include "efi_system_table.h"
#include "heap_buffer_registry_protocol.h"

// Start-up step: joins an existing registry, or creates, imports and
// publishes one. EFI_SUCCESS, or the failed installation's status.
EFI_STATUS InitHeapBufferRegistry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// Imports every heap-buffer HOB that carries the signature and asks for
// import, in HOB-list order, payload included.
void ImportHeapBufferHobs(void);

// Allocates a node for the buffer Header describes from the pool its
// PoolKind selects, copies the header into it and appends it to the list in
// use. EFI_UNSUPPORTED when the allocation failed and the fatal stop returned.
EFI_STATUS ImportHeapBuffer(const HeapBufferHeader *Header, HeapBufferNode **Node);

// This driver's own interface record, and the head of the list in use: the
// one inside HeapRegistry, or the one inside another driver's record.
extern HeapRegistryInterface HeapRegistry;
extern ListLink *HeapRegistryHead;

// Pool allocation for heap-buffer nodes: any failure of AllocatePool is NULL.
void *AllocPoolOfType(UINT32 MemoryType, UINTN Size);
void *AllocBootPool(UINTN Size);     // EfiBootServicesData
void *AllocRuntimePool(UINTN Size);  // EfiRuntimeServicesData
