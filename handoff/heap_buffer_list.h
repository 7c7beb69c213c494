// Operations on the circular doubly linked ListLink lists of the heap-buffer
// registry. With assertions on, every operation but ListInit first checks
// that the list closes within ListLengthLimit links; the check reports
// nothing and changes no outcome.
#pragma once

#include "heap_buffer_registry_protocol.h"

// Makes Head an empty list (pointing to itself both ways) and returns it.
ListLink *ListInit(ListLink *Head);
// Appends Node behind the last node and returns Head.
ListLink *ListAppend(ListLink *Head, ListLink *Node);
ListLink *ListFirst(const ListLink *Head);
ListLink *ListNext(const ListLink *Head, const ListLink *Node);
BOOLEAN ListAtEnd(const ListLink *Head, const ListLink *Node);

// Following Next from Head gets back to Head in fewer than ListLengthLimit
// steps. A NULL link or a ring that misses the head fails at once.
BOOLEAN ListLengthValid(const ListLink *Head);

// A guard for walks over a ListLink list that another driver may have built
// and broken. The walk shows it each link it reaches before using it; the
// guard refuses a NULL link, a link of a ring that never comes back to the
// head, and the link at which the walk could no longer close within
// ListLengthLimit steps. Reaching the head again is the walk's own business.
//
// The ring test is Brent's cycle check: a mark that jumps to the current link
// whenever the count of links passes a power of two. It needs no memory
// beyond the guard itself, and a ring of R links behind T others is found
// within about 2 * (T + R) + R links.
inline constexpr UINTN ListLengthLimit = 1000000;

class BoundedListWalk {
 public:
  explicit BoundedListWalk(const ListLink *Head) : Mark(Head) {}

  // TRUE when the walk may use Link, the next link after the head or after
  // the last link admitted; FALSE when it must give up.
  BOOLEAN Admits(const ListLink *Link);

 private:
  const ListLink *Mark;
  UINTN Taken = 0;
  UINTN NextMarkAt = 1;
};
