// Lookup of heap buffers by handle in the registry list in use.
#pragma once

#include "heap_buffer_registry_protocol.h"

// In/out record of LocateHeapBuffer.
struct __attribute__((packed, aligned(8))) HeapBufferQuery {
  UINT32 Handle;  // in
  UINT32 Size;    // out: payload length
  void *Buffer;   // out: payload, or NULL
};
static_assert(offsetof(HeapBufferQuery, Handle) == 0x0);
static_assert(offsetof(HeapBufferQuery, Size) == 0x4);
static_assert(offsetof(HeapBufferQuery, Buffer) == 0x8);
static_assert(sizeof(HeapBufferQuery) == 0x10);

inline constexpr UINT32 HeapBufferFound = 0;
inline constexpr UINT32 HeapBufferMissing = 2;

// The first node, in insertion order, with the handle and the signature;
// NULL when there is none or no registry has been set up. A walk that meets
// a NULL link, a ring that misses the head or more than ListLengthLimit
// links before the node gives up: the assertion print of
// EFI_VOLUME_CORRUPTED, then NULL.
HeapBufferNode *FindHeapBufferNode(UINT32 Handle);

// HeapBufferFound with Buffer and Size of the payload, or HeapBufferMissing
// with Buffer NULL and Size 0.
UINT32 LocateHeapBuffer(HeapBufferQuery *Query);
