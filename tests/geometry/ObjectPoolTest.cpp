#include "geometry/ObjectPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

struct Slot {
  void* at;
  std::size_t size;
  unsigned char mark;
};

void fill(const Slot& slot) { std::memset(slot.at, slot.mark, slot.size); }

bool intact(const Slot& slot) {
  const auto* bytes = static_cast<const unsigned char*>(slot.at);
  for (std::size_t i = 0; i < slot.size; ++i)
    if (bytes[i] != slot.mark) return false;
  return true;
}

}  // namespace

// Objects of several sizes over several blocks each: no two overlap, each is aligned as its size
// needs, freed slots are used again without touching live neighbours, and blocks that empty go
// back to the system while blocks that still hold objects stay readable.
TEST(ObjectPool, ObjectsNeverOverlapAndSurviveTheirNeighboursFreeing) {
  std::vector<Slot> slots;
  unsigned char mark = 1;
  for (const std::size_t size : {8, 20, 112, 120, 256, 300}) {
    for (int i = 0; i < 40000; ++i) {
      slots.push_back({poolAllocate(size), size, mark});
      mark = mark == 255 ? 1 : mark + 1;
    }
  }
  for (const Slot& slot : slots) {
    const std::size_t alignment = slot.size % 16 == 0 ? 16 : (slot.size % 8 == 0 ? 8 : 4);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot.at) % alignment, 0u) << slot.size;
    fill(slot);
  }
  std::set<std::uintptr_t> starts;
  for (const Slot& slot : slots) starts.insert(reinterpret_cast<std::uintptr_t>(slot.at));
  ASSERT_EQ(starts.size(), slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) ASSERT_TRUE(intact(slots[i])) << i;

  // Every other object freed, and the first half of each size entirely (whole blocks empty).
  std::vector<Slot> kept;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (i % 2 == 0 || i % 40000 < 20000)
      poolFree(slots[i].at, slots[i].size);
    else
      kept.push_back(slots[i]);
  }
  for (const Slot& slot : kept) ASSERT_TRUE(intact(slot));
  std::vector<Slot> again;
  for (int i = 0; i < 60000; ++i) {
    const std::size_t size = i % 2 ? 120 : 20;
    again.push_back({poolAllocate(size), size, static_cast<unsigned char>(i % 200 + 30)});
    fill(again.back());
  }
  for (const Slot& slot : kept) ASSERT_TRUE(intact(slot));
  for (const Slot& slot : again) ASSERT_TRUE(intact(slot));
  for (const Slot& slot : kept) poolFree(slot.at, slot.size);
  for (const Slot& slot : again) poolFree(slot.at, slot.size);
}
