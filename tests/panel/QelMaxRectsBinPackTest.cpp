// The maximal-rectangles packer: free-list splitting and pruning, the choice rules and their
// orientation order, the greedy stage, the order search and its hand-off to the watching thread.

#include "panel/QelMaxRectsBinPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <tuple>

using H = TQelFreeRectChoiceHeuristic;

namespace {

TQelListBox listOf(std::initializer_list<TQelBox> boxes) {
  TQelListBox l;
  for (const TQelBox& b : boxes) l.Add(b);
  return l;
}

std::vector<TQelBox> boxesOf(const TQelListBox& l) {
  std::vector<TQelBox> v;
  for (qsizetype i = 0; i < l.Count(); ++i) v.push_back(l.GetBox(i));
  return v;
}

bool overlaps(const TQelBox& a, const TQelBox& b) { return a.W < b.E && b.W < a.E && a.S < b.N && b.S < a.N; }

// Every placed box lies in the bin, has one of the input sizes (maybe turned) and overlaps no other.
void expectSoundPacking(const std::vector<TQelBox>& used, int32_t w, int32_t h, std::vector<TQelBox> sizes) {
  for (size_t i = 0; i < used.size(); ++i) {
    const TQelBox& b = used[i];
    EXPECT_TRUE(b.W >= 0 && b.S >= 0 && b.E <= w && b.N <= h) << i;
    auto it = std::find_if(sizes.begin(), sizes.end(), [&](const TQelBox& s) {
      const int32_t w = s.E - s.W, h = s.N - s.S;
      return (w == b.E - b.W && h == b.N - b.S) || (h == b.E - b.W && w == b.N - b.S);
    });
    ASSERT_NE(it, sizes.end()) << "box " << i << " has no input size";
    sizes.erase(it);
    for (size_t j = i + 1; j < used.size(); ++j) EXPECT_FALSE(overlaps(b, used[j])) << i << " and " << j;
  }
}

TQelListBox randomSizes(unsigned seed, int count, int lo, int hi) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(lo, hi);
  TQelListBox l;
  for (int i = 0; i < count; ++i) l.Add(TQelBox(0, 0, d(rng), d(rng)));
  return l;
}

}  // namespace

TEST(TQelMaxRectsBinPack, AreaFitDivisorKeepsTheScoreIn32Bits) {
  EXPECT_EQ(TQelMaxRectsBinPack(40000, 50000).AreaFitDivisor(), 1);
  EXPECT_EQ(TQelMaxRectsBinPack(500000000, 600000000).AreaFitDivisor(), 139698387);  // 3e17 / (2^31 - 1) + 1
}

TEST(TQelMaxRectsBinPack, PlacingSplitsEveryTouchedFreeRectangleAndPrunes) {
  TQelMaxRectsBinPack p(100, 100);
  p.PlaceBox(TQelBox(0, 0, 30, 20));
  // Above and right of the box; the bin itself is gone.
  EXPECT_EQ(p.FreeRects(), (std::vector<TQelBox>{{0, 20, 100, 100}, {30, 0, 100, 100}}));

  // A box that only touches the free rectangle (30, 0, 100, 100) along x = 30 still splits it:
  // the rectangle comes back as a copy at the end, so the list order changes.
  TQelMaxRectsBinPack q(100, 100);
  q.PlaceBox(TQelBox(0, 0, 30, 20));
  q.PlaceBox(TQelBox(0, 20, 30, 40));
  EXPECT_EQ(q.FreeRects(), (std::vector<TQelBox>{{30, 0, 100, 100}, {0, 40, 100, 100}}));
  TQelMaxRectsBinPack r(100, 100);
  r.PlaceBox(TQelBox(0, 0, 100, 20));
  r.PlaceBox(TQelBox(0, 20, 40, 100));  // touches (0, 20, 100, 100) only inside, splits it right
  EXPECT_EQ(r.FreeRects(), (std::vector<TQelBox>{{40, 20, 100, 100}}));

  // The ignored failed score: a box with E = 0 changes nothing.
  r.PlaceBox(TQelBox(0, 0, 0, 0));
  EXPECT_EQ(r.FreeRects().size(), 1u);
  EXPECT_EQ(r.UsedRects().Count(), 2);
}

TEST(TQelMaxRectsBinPack, TouchingSplitHandsBackACopyAtTheEnd) {
  TQelMaxRectsBinPack p(100, 100);
  p.PlaceBox(TQelBox(0, 0, 50, 100));  // free: (50, 0, 100, 100)
  p.PlaceBox(TQelBox(50, 0, 100, 30));  // free: (50, 30, 100, 100)
  p.PlaceBox(TQelBox(10, 30, 50, 60));  // overlaps nothing free, touches x = 50: copy replaces it
  EXPECT_EQ(p.FreeRects(), (std::vector<TQelBox>{{50, 30, 100, 100}}));
}

TEST(TQelMaxRectsBinPack, RulesAndOrientationOrder) {
  // A w x h box in an empty square bin: both orientations leave the same leftovers under the
  // side rules and the area rule, and the turned one, tried first, wins.
  for (H h : {H::RectBestShortSideFit, H::RectBestLongSideFit, H::RectBestAreaFit, H::RectContactPointRule}) {
    const auto s = TQelMaxRectsBinPack(100, 100).ScoreBox(30, 70, h);
    EXPECT_EQ(s.Box, TQelBox(0, 0, 70, 30)) << int(h);
  }
  // Bottom-left prefers the lower top edge, left-bottom the smaller right edge.
  EXPECT_EQ(TQelMaxRectsBinPack(100, 100).ScoreBox(30, 70, H::RectBottomLeftRule).Box, TQelBox(0, 0, 70, 30));
  EXPECT_EQ(TQelMaxRectsBinPack(100, 100).ScoreBox(30, 70, H::RectLeftBottomRule).Box, TQelBox(0, 0, 30, 70));

  // Free list after (0, 0, 60, 40): above (0, 40, 100, 100) 100 x 60, right (60, 0, 100, 100) 40 x 100.
  TQelMaxRectsBinPack p(100, 100);
  p.PlaceBox(TQelBox(0, 0, 60, 40));
  // clang-format off
  const struct { H rule; int32_t w, h; TQelBox box; int32_t s1, s2; } cases[] = {
      {H::RectBestShortSideFit, 35, 90, {60, 0, 95, 90},   5,    10},   // right, unturned
      {H::RectBestLongSideFit,  35, 50, {60, 0, 95, 50},   50,   5},    // long 50 above (turned) and right: short side 5 wins
      {H::RectBestAreaFit,      35, 50, {60, 0, 95, 50},   2250, 5},    // right area 4000 - 1750
      {H::RectBottomLeftRule,   20, 30, {60, 0, 90, 20},   20,   60},   // right, turned, top 20
      {H::RectLeftBottomRule,   20, 30, {0, 40, 20, 70},   20,   40},   // above, unturned, right edge 20
      {H::RectContactPointRule, 40, 10, {60, 0, 100, 10},  -60, 2147483647},  // bin edges 10 + 40, the box's side 10
      {H::RectBestShortSideFit, 120, 5, {},                2147483647, 2147483647},
  };
  // clang-format on
  for (const auto& c : cases) {
    const auto s = p.ScoreBox(c.w, c.h, c.rule);
    EXPECT_EQ(s.Box, c.box) << int(c.rule) << " " << c.w << "x" << c.h;
    EXPECT_EQ(s.Score1, c.s1) << int(c.rule) << " " << c.w << "x" << c.h;
    EXPECT_EQ(s.Score2, c.s2) << int(c.rule) << " " << c.w << "x" << c.h;
  }
}

TEST(TQelMaxRectsBinPack, GreedyStagePacksHandCheckableSets) {
  // clang-format off
  const struct { int32_t w, h; TQelListBox input; H rule; std::vector<TQelBox> used; } cases[] = {
      // Four quarters fill the bin under the first rule.
      {100, 100, listOf({{0, 0, 50, 50}, {0, 0, 50, 50}, {0, 0, 50, 50}, {0, 0, 50, 50}}), H::RectBestShortSideFit,
       {{0, 0, 50, 50}, {0, 50, 50, 100}, {50, 0, 100, 50}, {50, 50, 100, 100}}},
      // One box: turned under the first rule, the stage ends there.
      {100, 40, listOf({{0, 0, 30, 90}}), H::RectBestShortSideFit, {{0, 0, 90, 30}}},
      // A strip and the rest: the 100-wide strip is placed first (leftover 0), then 100 x 60.
      {100, 100, listOf({{0, 0, 60, 100}, {0, 0, 40, 100}}), H::RectBestShortSideFit,
       {{0, 0, 100, 60}, {0, 60, 100, 100}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    TQelMaxRectsBinPack p(c.w, c.h);
    TQelBinPackControl t;
    TQelListBox input = c.input;
    EXPECT_EQ(p.BinPack(input, t), c.rule);
    EXPECT_EQ(boxesOf(p.UsedRects()), c.used);
    EXPECT_TRUE(t.Interrupt);  // everything placed: no search
    EXPECT_EQ(t.Iterations, 6);
    EXPECT_EQ(input.Count(), c.input.Count());
    EXPECT_GE(t.SolutionsFound, 0);
    std::lock_guard lock(t.HandOff);
    EXPECT_EQ(t.UsedRects.Count(), qsizetype(c.used.size()));  // published
  }
}

TEST(TQelMaxRectsBinPack, OversizedTotalStopsAfterTheGreedyStage) {
  TQelMaxRectsBinPack p(100, 100);
  TQelBinPackControl t;
  TQelListBox input = listOf({{0, 0, 80, 80}, {0, 0, 50, 50}, {0, 0, 40, 40}});
  p.BinPack(input, t);
  EXPECT_TRUE(t.Interrupt);
  EXPECT_FLOAT_EQ(t.Utilization, 1.05f);  // (6400 + 2500 + 1600) / 10000
  EXPECT_EQ(t.Iterations, 6);
  EXPECT_EQ(t.Permutations, 0);
  // The stage keeps the placement with the most boxes: 50 and 40 side by side beat the 80 alone,
  // though the 80 covers more of the bin.
  auto used = boxesOf(p.UsedRects());
  ASSERT_EQ(used.size(), 2u);
  std::sort(used.begin(), used.end(),
            [](const TQelBox& a, const TQelBox& b) { return a.E - a.W < b.E - b.W; });
  EXPECT_EQ(used[0].E - used[0].W, 40);
  EXPECT_EQ(used[1].E - used[1].W, 50);
  expectSoundPacking(boxesOf(p.UsedRects()), 100, 100, boxesOf(input));
}

TEST(TQelMaxRectsBinPack, LockedBoxesArePlacedFirstAndNeverMove) {
  TQelMaxRectsBinPack p(100, 100);
  TQelBinPackControl t;
  const TQelBox locked(40, 40, 60, 60);
  TQelListBox input = listOf({{0, 0, 40, 100}, locked, {0, 0, 40, 100}});
  p.BinPack(input, t);
  const auto used = boxesOf(p.UsedRects());
  ASSERT_EQ(used.size(), 3u);
  EXPECT_EQ(used[0], locked);
  EXPECT_EQ(t.LockedCount, 1);
  EXPECT_EQ(input.GetBox(input.Count() - 1), locked);  // appended at the end
  expectSoundPacking(used, 100, 100, boxesOf(input));
  std::lock_guard lock(t.HandOff);
  EXPECT_EQ(t.UsedRects.Count(), 2);  // the locked box is not handed over
}

TEST(TQelMaxRectsBinPack, LockedBoxEndingAtTheOriginIsStillPlaced) {
  // E = 0 marks a failed score; a locked box west of the bin that ends at x = 0 must not be
  // dropped while counted, or the locked entries of the result would be wrong.
  TQelMaxRectsBinPack p(100, 100);
  TQelBinPackControl t;
  TQelListBox input = listOf({{0, 0, 50, 50}, {-20, 10, 0, 30}});
  p.BinPack(input, t);
  const auto used = boxesOf(p.UsedRects());
  ASSERT_EQ(used.size(), 2u);
  EXPECT_EQ(used[0], TQelBox(-20, 10, 0, 30));
  EXPECT_EQ(input.GetBox(1), TQelBox(-20, 10, 0, 30));
}

TEST(TQelMaxRectsBinPack, SearchCountsDistinctOrdersAndParksAfterTheLast) {
  // Two 60 x 60 cannot share a 100 x 100 bin; the three boxes have two kinds: 3 orders.
  TQelMaxRectsBinPack p(100, 100);
  TQelBinPackControl t;
  TQelListBox input = listOf({{0, 0, 60, 60}, {0, 0, 10, 10}, {0, 0, 60, 60}});
  std::thread worker([&] { p.BinPack(input, t); });
  while (!t.AllCombinationsTried || !t.Suspended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_DOUBLE_EQ(t.Permutations, 24);
  EXPECT_EQ(t.Iterations, 6 + 3 * 6);  // every attempt of every order fails
  EXPECT_EQ(t.SolutionsFound, 0);
  EXPECT_FALSE(t.Interrupt);
  t.RequestStop();
  worker.join();
  const auto used = boxesOf(p.UsedRects());
  EXPECT_EQ(used.size(), 2u);
  expectSoundPacking(used, 100, 100, boxesOf(input));
}

TEST(TQelMaxRectsBinPack, CountDistinctOrders) {
  EXPECT_EQ(double(CountDistinctOrders(listOf({{0, 0, 10, 40}, {0, 0, 20, 20}}))), 1);  // equal areas
  EXPECT_EQ(double(CountDistinctOrders(listOf({{0, 0, 1, 1}, {0, 0, 1, 2}, {0, 0, 1, 3}, {0, 0, 1, 4}}))), 24);
  EXPECT_EQ(double(CountDistinctOrders(listOf({{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 2}, {0, 0, 1, 2}}))), 6);
}

TEST(TQelMaxRectsBinPack, OverfullRandomSetsPackSoundlyAndDeterministically) {
  // 80 boxes of about 70 x 70 exceed the bin's area, so the greedy stage is the whole run.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    const TQelListBox sizes = randomSizes(seed, 80, 20, 120);
    std::vector<TQelBox> first;
    for (int run = 0; run < 2; ++run) {
      TQelMaxRectsBinPack p(500, 600);
      TQelBinPackControl t;
      TQelListBox input = sizes;
      p.BinPack(input, t);
      ASSERT_TRUE(t.Interrupt) << seed;
      const auto used = boxesOf(p.UsedRects());
      expectSoundPacking(used, 500, 600, boxesOf(sizes));
      if (run == 0) first = used;
      else EXPECT_EQ(used, first) << seed;
    }
  }
}

TEST(TQelMaxRectsBinPack, StoppedSearchKeepsASoundBestPlacement) {
  // Boxes that fill the bin's area but cannot all fit: the search runs until stopped.
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const TQelListBox sizes = randomSizes(seed, 12, 100, 200);
    TQelMaxRectsBinPack p(500, 600);
    TQelBinPackControl t;
    TQelListBox input = sizes;
    std::thread worker([&] { p.BinPack(input, t); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    t.RequestStop();
    worker.join();
    EXPECT_EQ(input.Count(), 12);
    expectSoundPacking(boxesOf(p.UsedRects()), 500, 600, boxesOf(sizes));
    if (!t.Interrupt) continue;
    std::lock_guard lock(t.HandOff);
    EXPECT_LE(t.UsedRects.Count(), p.UsedRects().Count());
  }
}

namespace {

// The greedy stage leaves one of these out of 100 x 100; some orders of the search place all four.
TQelListBox searchFindsAll() { return listOf({{0, 0, 70, 10}, {0, 0, 80, 40}, {0, 0, 50, 60}, {0, 0, 20, 80}}); }

void waitParked(TQelBinPackControl& t) {
  while (!t.Suspended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(TQelMaxRectsBinPack, SearchParksOnANewSolutionWhenAsked) {
  TQelMaxRectsBinPack p(100, 100);
  TQelBinPackControl t;
  t.StopOnNewSolution = true;
  TQelListBox input = searchFindsAll();
  int published = 0;
  t.OnNewBestFit = [&](TQelMaxRectsBinPack& sender) {
    EXPECT_EQ(&sender, &p);
    ++published;
  };
  std::thread worker([&] { p.BinPack(input, t); });
  waitParked(t);
  EXPECT_EQ(t.SolutionsFound, 1);
  EXPECT_FALSE(t.AllCombinationsTried);
  EXPECT_DOUBLE_EQ(t.Permutations, 24 * 6 + 6);
  {
    std::lock_guard lock(t.HandOff);
    EXPECT_EQ(t.UsedRects.Count(), 4);
    EXPECT_FLOAT_EQ(t.CurrentUtilization, 0.85f);
    expectSoundPacking(boxesOf(t.UsedRects), 100, 100, boxesOf(searchFindsAll()));
  }
  t.Resume();  // on to the next solution
  while (t.SolutionsFound < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  waitParked(t);
  t.RequestStop();
  worker.join();
  EXPECT_GE(published, 2);
  EXPECT_EQ(p.UsedRects().Count(), 4);
  expectSoundPacking(boxesOf(p.UsedRects()), 100, 100, boxesOf(searchFindsAll()));
}

TEST(TQelMaxRectsBinPack, LockedBoxesDoNotMakeKnownPlacementsNew) {
  // Every attempt is counted once, and a placement already handed over is no new solution, with
  // or without a locked box that the packing never meets.
  int32_t solutions[2] = {};
  for (int withLock = 0; withLock < 2; ++withLock) {
    TQelMaxRectsBinPack p(100, 100);
    TQelBinPackControl t;
    TQelListBox input = searchFindsAll();
    if (withLock) input.Add(TQelBox(-20, -20, -15, -15));  // small: its area counts
    std::thread worker([&] { p.BinPack(input, t); });
    while (!t.AllCombinationsTried) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    waitParked(t);
    EXPECT_DOUBLE_EQ(t.Iterations, t.Permutations);  // 6 greedy + 6 per order, all tried
    solutions[withLock] = t.SolutionsFound;
    t.RequestStop();
    worker.join();
    EXPECT_EQ(p.UsedRects().Count(), 4 + withLock);
  }
  EXPECT_GT(solutions[0], 0);
  EXPECT_EQ(solutions[1], solutions[0]);
}

TEST(TQelMaxRectsBinPack, PruningDropsEqualAndContainedFreeRectangles) {
  // Two boxes side by side at the bottom leave the region above them twice (once from each
  // split); the duplicate and every contained piece go.
  TQelMaxRectsBinPack p(100, 100);
  p.PlaceBox(TQelBox(0, 0, 50, 30));
  p.PlaceBox(TQelBox(50, 0, 100, 30));
  EXPECT_EQ(p.FreeRects(), (std::vector<TQelBox>{{0, 30, 100, 100}}));
}

TEST(TQelMaxRectsBinPack, StopRequestedBeforeParkingDoesNotStrandTheWorker) {
  // The watcher stops the search while the packer is handing over a solution; the packer then
  // wants to park for that solution and must return instead of waiting for a resume.
  TQelMaxRectsBinPack p(100, 100);
  TQelBinPackControl t;
  t.StopOnNewSolution = true;
  t.OnNewBestFit = [&](TQelMaxRectsBinPack&) {
    // Only a complete placement of the search (the callback runs holding the hand-off).
    if (t.Permutations > 0 && t.UsedRects.Count() == 4) t.RequestStop();
  };
  TQelListBox input = searchFindsAll();
  p.BinPack(input, t);  // on this thread: a stranded worker would hang the test
  EXPECT_TRUE(t.Interrupt);
  EXPECT_EQ(t.SolutionsFound, 1);
  EXPECT_FALSE(t.Suspended());
  EXPECT_EQ(p.UsedRects().Count(), 4);
}

// Past a few dozen placed boxes the contact rule looks its neighbours up by edge; its score must
// still be the sum a walk over every placed box gives (bin edges included).
TEST(TQelMaxRectsBinPack, ContactScoreOfManyPlacedBoxesMatchesAWalk) {
  constexpr int32_t kW = 1000, kH = 800;
  TQelMaxRectsBinPack p(kW, kH);
  for (int i = 0; i < 150; ++i) {  // a grid of 40 x 40 cells with a few gaps
    if (i % 7 == 3) continue;
    p.PlaceBox(TQelBox((i % 25) * 40, (i / 25) * 40, (i % 25) * 40 + 40, (i / 25) * 40 + 40));
  }
  const auto walk = [&](const TQelBox& c) {
    const int64_t x = c.W, y = c.S, x1 = c.E, y1 = c.N;
    int64_t score = 0;
    if (x == 0 || x1 == kW) score += y1 - y;
    if (y == 0 || y1 == kH) score += x1 - x;
    const auto common = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
      return (b0 > a1 || a0 > b1) ? 0 : std::min(a1, b1) - std::max(a0, b0);
    };
    for (const TQelBox& P : boxesOf(p.UsedRects())) {
      if (P.W == x1 || P.E == x) score += common(P.S, P.N, y, y1);
      if (P.S == y1 || P.N == y) score += common(P.W, P.E, x, x1);
    }
    return score;
  };
  int scored = 0;
  for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{40, 40}, {30, 40}, {80, 40}, {25, 70}, {400, 100}}) {
    const auto s = p.ScoreBox(w, h, H::RectContactPointRule);
    ASSERT_GT(s.Box.E, 0) << w << "x" << h;
    EXPECT_EQ(s.Score1, -walk(s.Box)) << w << "x" << h;
    ++scored;
  }
  EXPECT_EQ(scored, 5);
  EXPECT_EQ(p.ScoreBox(40, 40, H::RectContactPointRule).Score1, -160);  // a gap in the grid: four sides
}

namespace {

std::vector<TQelBox> sorted(std::vector<TQelBox> v) {
  std::sort(v.begin(), v.end(), [](const TQelBox& a, const TQelBox& b) {
    return std::tie(a.W, a.S, a.E, a.N) < std::tie(b.W, b.S, b.E, b.N);
  });
  return v;
}

int64_t boundingArea(const std::vector<TQelBox>& v) {
  TQelBox r = TQelBox::Cleared();
  for (const TQelBox& b : v) r.Union(b);
  return v.empty() ? 0 : int64_t(r.E - r.W) * (r.N - r.S);
}

// Runs the packer on a worker until it is stopped (by stopWhen, called with each handed-over
// placement) or has tried every order; returns every placement handed over, in order.
std::vector<std::vector<TQelBox>> packUntilStopped(TQelMaxRectsBinPack& p, TQelListBox input,
                                                   const std::function<bool(const TQelBinPackControl&)>& stopWhen) {
  TQelBinPackControl t;
  std::vector<std::vector<TQelBox>> published;
  t.OnNewBestFit = [&](TQelMaxRectsBinPack&) {  // called on the worker, holding the hand-off
    published.push_back(boxesOf(t.UsedRects));
    if (stopWhen(t)) t.RequestStop();
  };
  std::thread worker([&] { p.BinPack(input, t); });
  while (!t.Interrupt && !(t.AllCombinationsTried && t.Suspended()))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  t.RequestStop();
  worker.join();
  return published;
}

}  // namespace

// The greedy stage ranks by boxes placed, then the smaller bounding box; the order search by the
// count alone. An attempt of the search that places as many boxes as the best replaces it, and so
// does every complete placement, so the search ends on the placement it handed over last.
TEST(TQelMaxRectsBinPack, SearchEndsOnThePlacementItHandedOverLast) {
  // clang-format off
  // The first set fits four boxes (48 x 69, 27 x 63 and 12 x 65 side by side, 39 x 16 above:
  // 6417 of area), while three of them cover more (the 41 x 69 in place of the two small ones).
  // The second never fits all four; its attempts of three boxes come in several bounding boxes.
  const struct { const char* name; TQelListBox sizes; size_t boxes; } kSets[] = {
      {"four small beat three large", listOf({{0, 0, 48, 69}, {0, 0, 39, 16}, {0, 0, 12, 65}, {0, 0, 27, 63}, {0, 0, 41, 69}}), 4},
      {"equal counts",                listOf({{0, 0, 67, 31}, {0, 0, 54, 22}, {0, 0, 50, 30}, {0, 0, 66, 57}}), 3},
  };
  // clang-format on
  for (const auto& c : kSets) {
    SCOPED_TRACE(c.name);
    TQelMaxRectsBinPack p(100, 100);
    const auto published = packUntilStopped(p, c.sizes, [](const TQelBinPackControl&) { return false; });
    const auto used = boxesOf(p.UsedRects());
    expectSoundPacking(used, 100, 100, boxesOf(c.sizes));
    EXPECT_EQ(used.size(), c.boxes);
    ASSERT_FALSE(published.empty());
    EXPECT_EQ(sorted(used), sorted(published.back()));
    // An equal count in a larger bounding box was still handed over.
    bool equalCountLargerBox = false;
    for (size_t i = 1; i < published.size(); ++i)
      equalCountLargerBox |= published[i].size() == published[i - 1].size() &&
                             boundingArea(published[i]) > boundingArea(published[i - 1]);
    EXPECT_TRUE(equalCountLargerBox);
  }
  // Stopped right after the k-th complete placement of the search, the packer returns that one,
  // also when an earlier one had a smaller bounding box. The greedy stage leaves one of these
  // four out; the search places all four in bounding boxes of 8051 and 8633.
  const TQelListBox sizes = listOf({{0, 0, 25, 54}, {0, 0, 29, 35}, {0, 0, 59, 56}, {0, 0, 72, 20}});
  std::vector<std::vector<TQelBox>> complete;
  {
    TQelMaxRectsBinPack p(100, 100);
    for (const auto& placed : packUntilStopped(p, sizes, [](const TQelBinPackControl&) { return false; }))
      if (placed.size() == 4) complete.push_back(placed);
    ASSERT_GE(complete.size(), 2u);
    EXPECT_EQ(sorted(boxesOf(p.UsedRects())), sorted(complete.back()));  // run through every order
  }
  bool largerAfterSmaller = false;
  for (size_t k = 1; k < complete.size(); ++k)
    largerAfterSmaller |= boundingArea(complete[k]) > boundingArea(complete[k - 1]);
  ASSERT_TRUE(largerAfterSmaller) << "the set must show a later, larger complete placement";
  for (size_t k = 0; k < complete.size(); ++k) {
    SCOPED_TRACE(k);
    TQelMaxRectsBinPack p(100, 100);
    size_t seen = 0;
    packUntilStopped(p, sizes, [&](const TQelBinPackControl& t) {
      return t.UsedRects.Count() == 4 && seen++ == k;
    });
    EXPECT_EQ(sorted(boxesOf(p.UsedRects())), sorted(complete[k]));
  }
}
