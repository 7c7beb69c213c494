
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

BOOLEAN BoundedListWalk::Admits(const ListLink *Link) {
  // The mark starts at the head, which a walk never shows here; after that a
  // link equal to the mark has been reached twice without the head between.
  if (Link == nullptr || Link == Mark) {
    return FALSE;
  }
  ++Taken;
  // Link is Taken steps from the head: the list needs at least one step more.
  if (Taken + 1 >= ListLengthLimit) {
    return FALSE;
  }
  if (Taken == NextMarkAt) {
    Mark = Link;
    NextMarkAt *= 2;
  }
  return TRUE;
}
