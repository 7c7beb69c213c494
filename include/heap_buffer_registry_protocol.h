// HeapBufferRegistryProtocol: the registry of heap buffers handed over from
// the pre-DXE phase in GUID HOBs. The first driver that finds no registry
// imports the buffers into a list of pool copies and publishes the list under
// HeapBufferRegistryProtocolGuid; every later driver joins that list.
//
// Each buffer travels as a HeapBufferHeader followed at once by Size payload
// bytes, at the start of a GUID HOB's data. In the registry every buffer is a
// HeapBufferNode: the list links, a copy of the header, then the payload.
#pragma once

#include "efi_base.h"

inline constexpr UINT32 HeapBufferSignature = 0x50414548;  // the bytes "HEAP"
inline constexpr UINT64 HeapRegistryVersion = 1;
// PoolKind selecting runtime-data pool memory; every other value selects
// boot-services data.
inline constexpr UINT8 HeapBufferRuntimePoolKind = 8;
// The only ImportFlag value for which a buffer is imported.
inline constexpr UINT8 HeapBufferImportWanted = 1;

// A link of a circular doubly linked list with a separate head. An empty head
// points to itself both ways; the nodes follow the head in insertion order.
struct __attribute__((packed, aligned(8))) ListLink {
  ListLink *Next;
  ListLink *Prev;
};
static_assert(offsetof(ListLink, Next) == 0x0);
static_assert(offsetof(ListLink, Prev) == 0x8);
static_assert(sizeof(ListLink) == 0x10);

struct __attribute__((packed, aligned(4))) HeapBufferHeader {
  UINT32 Signature;   // HeapBufferSignature
  UINT32 Handle;      // identifier used for lookup
  UINT32 Size;        // payload length in bytes
  UINT8 PoolKind;     // HeapBufferRuntimePoolKind: runtime data; else boot-services data
  UINT8 ImportFlag;   // HeapBufferImportWanted: import this buffer
  UINT8 Reserved[2];  // not interpreted; copied with the header
};
static_assert(offsetof(HeapBufferHeader, Signature) == 0x0);
static_assert(offsetof(HeapBufferHeader, Handle) == 0x4);
static_assert(offsetof(HeapBufferHeader, Size) == 0x8);
static_assert(offsetof(HeapBufferHeader, PoolKind) == 0xC);
static_assert(offsetof(HeapBufferHeader, ImportFlag) == 0xD);
static_assert(offsetof(HeapBufferHeader, Reserved) == 0xE);
static_assert(sizeof(HeapBufferHeader) == 0x10);

// One pool allocation of Header.Size + 0x20 bytes; the payload copy starts
// at HeapBufferPayloadOffset. Never freed.
struct __attribute__((packed, aligned(8))) HeapBufferNode {
  ListLink Link;
  HeapBufferHeader Header;
};
static_assert(offsetof(HeapBufferNode, Link) == 0x00);
static_assert(offsetof(HeapBufferNode, Header) == 0x10);
static_assert(sizeof(HeapBufferNode) == 0x20);
inline constexpr UINTN HeapBufferPayloadOffset = 0x20;

// The interface record installed under HeapBufferRegistryProtocolGuid.
// Drivers that find it use the list head inside it.
struct __attribute__((packed, aligned(8))) HeapRegistryInterface {
  UINT64 Version;  // HeapRegistryVersion
  ListLink Head;   // head of the list of HeapBufferNode
};
static_assert(offsetof(HeapRegistryInterface, Version) == 0x00);
static_assert(offsetof(HeapRegistryInterface, Head) == 0x08);
static_assert(sizeof(HeapRegistryInterface) == 0x18);
