// HeapBufferRegistryProtocol: the registry of heap buffers handed over from
// the pre-DXE phase in GUID HOBs. The first driver that finds no registry
// imports the buffers into a list of pool copies and publishes the list under
// HeapBufferRegistryProtocolGuid; every later driver joins that list.
//
// Each buffer travels as a HeapBufferHeader followed at once by Size payload
// bytes, at the start of a GUID HOB's data. In the registry every buffer is a
// HeapBufferNode: the list links, a copy of the header, then the payload.
#pragma once

#include "interface_support.h"

ELOG_CONSTANT(UINT32, HeapBufferSignature, 0x50414548);  // the bytes "HEAP"
ELOG_CONSTANT(UINT64, HeapRegistryVersion, 1);
// PoolKind selecting runtime-data pool memory; every other value selects
// boot-services data.
ELOG_CONSTANT(UINT8, HeapBufferRuntimePoolKind, 8);
// The only ImportFlag value for which a buffer is imported.
ELOG_CONSTANT(UINT8, HeapBufferImportWanted, 1);

// A link of a circular doubly linked list with a separate head. An empty head
// points to itself both ways; the nodes follow the head in insertion order.
typedef struct __attribute__((packed, aligned(8))) ListLink {
  struct ListLink *Next;
  struct ListLink *Prev;
} ListLink;
ELOG_CHECK_OFFSET(ListLink, Next, 0x0);
ELOG_CHECK_OFFSET(ListLink, Prev, 0x8);
ELOG_CHECK_SIZE(ListLink, 0x10);

typedef struct __attribute__((packed, aligned(4))) HeapBufferHeader {
  UINT32 Signature;   // HeapBufferSignature
  UINT32 Handle;      // identifier used for lookup
  UINT32 Size;        // payload length in bytes
  UINT8 PoolKind;     // HeapBufferRuntimePoolKind: runtime data; else boot-services data
  UINT8 ImportFlag;   // HeapBufferImportWanted: import this buffer
  UINT8 Reserved[2];  // not interpreted; copied with the header
} HeapBufferHeader;
ELOG_CHECK_OFFSET(HeapBufferHeader, Signature, 0x0);
ELOG_CHECK_OFFSET(HeapBufferHeader, Handle, 0x4);
ELOG_CHECK_OFFSET(HeapBufferHeader, Size, 0x8);
ELOG_CHECK_OFFSET(HeapBufferHeader, PoolKind, 0xC);
ELOG_CHECK_OFFSET(HeapBufferHeader, ImportFlag, 0xD);
ELOG_CHECK_OFFSET(HeapBufferHeader, Reserved, 0xE);
ELOG_CHECK_SIZE(HeapBufferHeader, 0x10);

// One pool allocation of Header.Size + 0x20 bytes; the payload copy starts
// at HeapBufferPayloadOffset. Never freed.
typedef struct __attribute__((packed, aligned(8))) HeapBufferNode {
  ListLink Link;
  HeapBufferHeader Header;
} HeapBufferNode;
ELOG_CHECK_OFFSET(HeapBufferNode, Link, 0x00);
ELOG_CHECK_OFFSET(HeapBufferNode, Header, 0x10);
ELOG_CHECK_SIZE(HeapBufferNode, 0x20);
ELOG_CONSTANT(UINTN, HeapBufferPayloadOffset, 0x20);

// The interface record installed under HeapBufferRegistryProtocolGuid.
// Drivers that find it use the list head inside it.
typedef struct __attribute__((packed, aligned(8))) HeapRegistryInterface {
  UINT64 Version;  // HeapRegistryVersion
  ListLink Head;   // head of the list of HeapBufferNode
} HeapRegistryInterface;
ELOG_CHECK_OFFSET(HeapRegistryInterface, Version, 0x00);
ELOG_CHECK_OFFSET(HeapRegistryInterface, Head, 0x08);
ELOG_CHECK_SIZE(HeapRegistryInterface, 0x18);
