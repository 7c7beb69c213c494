// Operations on the circular doubly linked ListLink lists of the heap-buffer
// registry. With assertions on, every operation but ListInit first checks
// that the list closes within ListLengthLimit links; the check reports
// nothing and changes no outcome.
#pragma once

#include "handoff/bounded_list_walk.h"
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
