#include "handoff/bounded_list_walk.h"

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
