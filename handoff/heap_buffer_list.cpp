#include "handoff/heap_buffer_list.h"

#include "debug/debug_print.h"

BOOLEAN ListLengthValid(const ListLink *Head) {
  BoundedListWalk Walk(Head);
  for (const ListLink *Link = Head->Next; Link != Head; Link = Link->Next) {
    if (!Walk.Admits(Link)) {
      return FALSE;
    }
  }
  return TRUE;
}

ListLink *ListInit(ListLink *Head) {
  Head->Next = Head;
  Head->Prev = Head;
  return Head;
}

ListLink *ListAppend(ListLink *Head, ListLink *Node) {
  DebugCheck(ListLengthValid(Head));
  Node->Next = Head;
  Node->Prev = Head->Prev;
  Head->Prev->Next = Node;
  Head->Prev = Node;
  return Head;
}

ListLink *ListFirst(const ListLink *Head) {
  DebugCheck(ListLengthValid(Head));
  return Head->Next;
}

ListLink *ListNext(const ListLink *Head, const ListLink *Node) {
  DebugCheck(ListLengthValid(Head));
  return Node->Next;
}

BOOLEAN ListAtEnd(const ListLink *Head, const ListLink *Node) {
  DebugCheck(ListLengthValid(Head));
  return Node == Head;
}
