// The registry's circular list: insertion order, both link directions, and
// the length check that bounds its walk without changing any result.
#include <gtest/gtest.h>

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

}  // namespace
