#include "handoff/heap_buffer_lookup.h"

#include "handoff/heap_buffer_list.h"
#include "handoff/heap_buffer_registry.h"

HeapBufferNode *FindHeapBufferNode(UINT32 Handle) {
  const ListLink *Head = HeapRegistryHead;
  if (Head == nullptr) {
    return nullptr;
  }
  for (ListLink *Link = ListFirst(Head); !ListAtEnd(Head, Link); Link = ListNext(Head, Link)) {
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
