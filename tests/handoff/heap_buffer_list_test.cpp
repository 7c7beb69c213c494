// The registry's circular list: insertion order, both link directions, and
// the length check that bounds its walk without changing any result, also on
// a list broken by a NULL link or a ring that misses the head.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "handoff/heap_buffer_list.h"

namespace {

TEST(HeapBufferListTest, EmptyHeadPointsToItselfAndIsAtItsEnd) {
  ListLink head{nullptr, nullptr};
  EXPECT_EQ(ListInit(&head), &head);
  EXPECT_EQ(head.Next, &head);
  EXPECT_EQ(head.Prev, &head);
  EXPECT_EQ(ListFirst(&head), &head);
  EXPECT_TRUE(ListAtEnd(&head, ListFirst(&head)));
  EXPECT_TRUE(ListLengthValid(&head));
}

TEST(HeapBufferListTest, AppendKeepsInsertionOrderBothWays) {
  ListLink head;
  ListLink nodes[3];
  ListInit(&head);
  for (ListLink &node : nodes) {
    EXPECT_EQ(ListAppend(&head, &node), &head);
  }
  std::vector<ListLink *> forward;
  for (ListLink *link = ListFirst(&head); !ListAtEnd(&head, link); link = ListNext(&head, link)) {
    forward.push_back(link);
  }
  EXPECT_EQ(forward, (std::vector<ListLink *>{&nodes[0], &nodes[1], &nodes[2]}));
  EXPECT_EQ(head.Prev, &nodes[2]);
  EXPECT_EQ(nodes[2].Prev, &nodes[1]);
  EXPECT_EQ(nodes[1].Prev, &nodes[0]);
  EXPECT_EQ(nodes[0].Prev, &head);
  EXPECT_EQ(nodes[2].Next, &head);
}

// A list of n nodes closes after n + 1 steps; the check holds below 1000000.
TEST(HeapBufferListTest, LengthCheckHoldsBelowAMillionSteps) {
  std::vector<ListLink> links(ListLengthLimit);
  ListLink &head = links[0];
  auto closeAfter = [&](size_t nodes) {
    for (size_t i = 0; i < nodes; ++i) links[i].Next = &links[i + 1];
    links[nodes].Next = &head;
  };
  closeAfter(ListLengthLimit - 2);  // 999999 steps
  EXPECT_TRUE(ListLengthValid(&head));
  closeAfter(ListLengthLimit - 1);  // 1000000 steps
  EXPECT_FALSE(ListLengthValid(&head));
}

TEST(HeapBufferListTest, RingThatMissesTheHeadFailsTheCheckAndChangesNoResult) {
  ListLink head;
  ListLink a;
  ListLink b;
  head.Next = &a;
  head.Prev = &b;
  a = {&b, &head};
  b = {&a, &a};  // back to a, never to the head
  EXPECT_FALSE(ListLengthValid(&head));
  EXPECT_EQ(ListFirst(&head), &a);
  EXPECT_EQ(ListNext(&head, &a), &b);
  EXPECT_EQ(ListNext(&head, &b), &a);
  EXPECT_FALSE(ListAtEnd(&head, &b));
  EXPECT_TRUE(ListAtEnd(&head, &head));
}

// Lists another driver may hand over broken: a chain of nodes from the head
// whose last link is NULL or goes back to an earlier node instead of the
// head. Each fails the check without reading through the NULL link; closed
// at the head, the same chain passes.
TEST(HeapBufferListTest, BrokenListsFailTheCheck) {
  constexpr long Null = -1;
  struct Case {
    const char *name;
    size_t nodes;
    long lastNext;  // index of the node the last one links to, or Null
  };
  const Case cases[] = {
      {"NullFirstLink", 0, Null},
      {"EndsInNull", 3, Null},
      {"NodeLinksToItself", 2, 1},
      {"RingThroughTheFirstNode", 3, 0},
      {"RingBehindTheFirstNode", 4, 1},
      {"LongTailBeforeALongRing", 3000, 1000},
  };
  for (const Case &c : cases) {
    std::vector<ListLink> links(c.nodes + 1);
    ListLink &head = links[c.nodes];
    head.Next = c.nodes > 0 ? &links[0] : nullptr;
    for (size_t i = 0; i + 1 < c.nodes; ++i) links[i].Next = &links[i + 1];
    if (c.nodes > 0) {
      links[c.nodes - 1].Next = c.lastNext == Null ? nullptr : &links[static_cast<size_t>(c.lastNext)];
    }
    EXPECT_FALSE(ListLengthValid(&head)) << c.name;
    (c.nodes > 0 ? links[c.nodes - 1].Next : head.Next) = &head;
    EXPECT_TRUE(ListLengthValid(&head)) << c.name;
  }
}

// The guard on rings that miss the head: a tail of T nodes from the head,
// then a ring of R nodes. The walk must give up after every link of the
// tail and of the ring has been shown once, and within the bound the header
// gives (about 2 * (T + R) + R links), far below the length limit.
TEST(HeapBufferListTest, GuardStopsARingWithinTheBoundOfItsLength) {
  struct Case {
    const char *name;
    size_t tail;
    size_t ring;
  };
  const Case cases[] = {
      {"NodeLinksToItself", 0, 1},   {"TwoNodeRing", 0, 2},       {"RingBehindOneNode", 1, 2},
      {"RingBehindALongTail", 1000, 3}, {"LongRingBehindOneNode", 1, 5000}, {"LongTailAndLongRing", 3000, 2000},
  };
  for (const Case &c : cases) {
    std::vector<ListLink> links(c.tail + c.ring + 1);
    ListLink &head = links.back();
    head.Next = &links[0];
    for (size_t i = 0; i + 1 < c.tail + c.ring; ++i) links[i].Next = &links[i + 1];
    links[c.tail + c.ring - 1].Next = &links[c.tail];
    BoundedListWalk walk(&head);
    size_t admitted = 0;
    std::vector<bool> shown(c.tail + c.ring, false);
    for (const ListLink *link = head.Next; link != &head; link = link->Next) {
      if (!walk.Admits(link)) break;
      shown[static_cast<size_t>(link - links.data())] = true;
      ++admitted;
      ASSERT_LT(admitted, ListLengthLimit) << c.name;
    }
    EXPECT_EQ(std::count(shown.begin(), shown.end(), true), static_cast<long>(c.tail + c.ring)) << c.name;
    EXPECT_LE(admitted, 2 * (c.tail + c.ring) + c.ring) << c.name;
  }
}

}  // namespace
