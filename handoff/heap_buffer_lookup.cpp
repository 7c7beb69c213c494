#include "handoff/heap_buffer_lookup.h"

#include "debug/debug_print.h"
#include "handoff/heap_buffer_list.h"
#include "handoff/heap_buffer_registry.h"

HeapBufferNode *FindHeapBufferNode(UINT32 Handle) {
  const ListLink *Head = HeapRegistryHead;
  if (Head == nullptr) {
    return nullptr;
  }
  // The list may be another driver's: a broken one ends the walk with the
  // assertion print instead of a hang or a fault.
  BoundedListWalk Walk(Head);
  for (ListLink *Link = ListFirst(Head); !ListAtEnd(Head, Link); Link = ListNext(Head, Link)) {
    if (!Walk.Admits(Link)) {
      AssertStatus(EFI_VOLUME_CORRUPTED);
      return nullptr;
    }
    // The link is the node's first member.
    auto *Node = reinterpret_cast<HeapBufferNode *>(Link);
    if (Node->Header.Handle == Handle && Node->Header.Signature == HeapBufferSignature) {
      return Node;
    }
  }
  return nullptr;
}

UINT32 LocateHeapBuffer(HeapBufferQuery *Query) {
  HeapBufferNode *Node = FindHeapBufferNode(Query->Handle);
  if (Node == nullptr) {
    Query->Buffer = nullptr;
    Query->Size = 0;
    return HeapBufferMissing;
  }
  Query->Buffer = reinterpret_cast<UINT8 *>(Node) + HeapBufferPayloadOffset;
  Query->Size = Node->Header.Size;
  return HeapBufferFound;
}
