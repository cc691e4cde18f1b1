/*
 * Exercises a list that owns its items: deleting an item or destroying the list frees it, while
 * Extract and Put hand an item back to the caller. Freeing is judged by a static counter of live
 * instances, which the item's constructor and destructor keep.
 */
#include "platform/OwningList.h"

#include <gtest/gtest.h>

namespace {
// Counts live instances, so the tests see what the list freed.
struct Counted {
  explicit Counted(int v) : value(v) { ++alive; }
  ~Counted() { --alive; }
  int value;
  static inline int alive = 0;
};
}  // namespace

TEST(OwningList, OwnsWhatItHolds) {
  {
    OwningList<Counted> list;
    Counted* a = list.Add(std::make_unique<Counted>(1));
    list.Add(std::make_unique<Counted>(2));
    // Inserting at the front shifts a from index 0 to 1, which the IndexOf check relies on.
    list.Insert(0, std::make_unique<Counted>(0));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf(a), 1);
    EXPECT_EQ(Counted::alive, 3);

    list.Delete(0);
    EXPECT_EQ(Counted::alive, 2);

    std::unique_ptr<Counted> taken = list.Extract(a);
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(Counted::alive, 2);  // extracted, not freed
    EXPECT_EQ(list.Extract(a), nullptr);
  }
  // The closing brace destroyed both owners: taken with item 1 and the list with item 2.
  EXPECT_EQ(Counted::alive, 0);
}

TEST(OwningList, IndexesAreChecked) {
  OwningList<Counted> list;
  EXPECT_THROW(list.Items(0), EListError);
  list.Add(std::make_unique<Counted>(5));
  EXPECT_THROW(list.Items(-1), EListError);
  EXPECT_THROW(list.Insert(2, std::make_unique<Counted>(6)), EListError);
  EXPECT_THROW(list.Delete(1), EListError);
  EXPECT_EQ(list.Count(), 1);
}

TEST(OwningList, SortIsStableAndMoveKeepsItems) {
  OwningList<Counted> list;
  for (int v : {3, 1, 2, 1}) list.Add(std::make_unique<Counted>(v));
  // The values are 3, 1, 2, 1, so this is the earlier of the equal ones; a stable sort to 1, 1, 2,
  // 3 must put it first.
  Counted* firstOne = list[1];
  list.Sort([](const Counted* a, const Counted* b) { return a->value < b->value; });
  EXPECT_EQ(list[0], firstOne);
  EXPECT_EQ(list[3]->value, 3);
  list.Move(3, 0);
  EXPECT_EQ(list[0]->value, 3);
  EXPECT_EQ(list.Count(), 4);
}

TEST(OwningList, PutSwapsInPlace) {
  OwningList<Counted> list;
  list.Add(std::make_unique<Counted>(1));
  list.Add(std::make_unique<Counted>(2));
  std::unique_ptr<Counted> old = list.Put(0, std::make_unique<Counted>(3));
  EXPECT_EQ(old->value, 1);
  EXPECT_EQ(list[0]->value, 3);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_THROW(list.Put(2, std::make_unique<Counted>(4)), EListError);
}
