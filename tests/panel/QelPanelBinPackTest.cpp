// Packing a panel's boards: instances to boxes (locked boards at their place, lock groups as one
// box), the packed placement applied back, boards that find no place parked east of the panel,
// and the worker with its hand-off, pause gate and final application on the owner's thread.

#include "panel/QelBinPackThread.h"

#include "BinPackTestKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

const TQelBox kFrame = mmBox(10, 10, 10, 10);  // margins W, S, E, N
const int32_t kK = mm(2.4);                     // the boards' keep-out: their 2.4 mm rout

// Every board lies in the client area, and no two come closer than the keep-out distance.
void expectPlacedApart(const std::vector<TQelInstanceItem*>& boards, const TQelBox& client) {
  for (size_t i = 0; i < boards.size(); ++i) {
    const TQelBox a = boards[i]->BoundBox();
    EXPECT_TRUE(a.W >= client.W && a.S >= client.S && a.E <= client.E && a.N <= client.N) << "board " << i;
    for (size_t j = i + 1; j < boards.size(); ++j) {
      const TQelBox b = boards[j]->BoundBox();
      const bool apart = int64_t(a.E) + kK <= b.W || int64_t(b.E) + kK <= a.W || int64_t(a.N) + kK <= b.S ||
                         int64_t(b.N) + kK <= a.S;
      EXPECT_TRUE(apart) << "boards " << i << " and " << j;
    }
  }
}

bool inside(const TQelBox& a, const TQelBox& c) { return a.W >= c.W && a.S >= c.S && a.E <= c.E && a.N <= c.N; }

}  // namespace

TEST(QelPanelBinPack, BoardsThatFitArePlacedInTheClientArea) {
  Batch b;
  TQelStepItem* big = b.board(100, 80);
  TQelStepItem* small = b.board(60, 40);
  for (int i = 0; i < 4; ++i) b.place(big);
  for (int i = 0; i < 2; ++i) b.place(small);
  b.finish(300, 200);
  EXPECT_TRUE(b.panel->BinPack(kFrame, nullptr));
  expectPlacedApart(b.instances(), mmBox(10, 10, 290, 190));
  for (TQelInstanceItem* i : b.instances()) {
    const float r = i->Rotation();
    EXPECT_TRUE(r == 0 || r == 90) << r;
  }
}

TEST(QelPanelBinPack, BoardsBeyondTheClientAreaAreParkedEastOfThePanel) {
  Batch b;
  TQelStepItem* big = b.board(100, 80);
  for (int i = 0; i < 7; ++i) b.place(big);
  b.finish(300, 200);
  EXPECT_FALSE(b.panel->BinPack(kFrame, nullptr));
  std::vector<TQelInstanceItem*> placed, parked;
  for (TQelInstanceItem* i : b.instances()) (i->Location().X >= mm(300) ? parked : placed).push_back(i);
  EXPECT_EQ(placed.size(), 4u);  // 2 x 2 of 102.4 x 82.4 in 282.4 x 182.4; the 77.6 left is too narrow
  expectPlacedApart(placed, mmBox(10, 10, 290, 190));
  ASSERT_EQ(parked.size(), 3u);  // stacked upwards from the panel's south edge, k apart
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(parked[size_t(i)]->Location(), TQelPoint(mm(300) + kK, i * (mm(80) + kK))) << i;
    EXPECT_EQ(parked[size_t(i)]->Rotation(), 0);
  }
}

TEST(QelPanelBinPack, EffectuatePutsBoardsOnTheirBoxesAndStacksTheRest) {
  Batch b;
  TQelStepItem* big = b.board(100, 80);
  for (int i = 0; i < 4; ++i) b.place(big);
  b.finish(400, 300);
  // Client coordinates: one box unturned, one turned (82.4 wide), none for the last two.
  TQelListBox packed;
  packed.Add(mmBox(10, 20, 112.4, 102.4));
  packed.Add(mmBox(0, 120, 82.4, 222.4));
  TQelListBox groups;
  b.panel->EffectuateBinPack(kFrame, packed, groups, {});
  EXPECT_EQ(packed.Count(), 0);  // both used up
  const auto v = b.instances();
  // clang-format off
  const struct { TQelPoint location; float rotation; TQelBox box; } expected[] = {
      {mmPoint(20, 30),                 0,  mmBox(20, 30, 120, 110)},
      {{mm(10 + 82.4) - kK, mm(130)},   90, mmBox(10, 130, 90, 230)},  // turned about its east edge less k
      {{mm(400) + kK, 0},               0,  {mm(400) + kK, 0, mm(500) + kK, mm(80)}},
      {{mm(400) + kK, mm(80) + kK},     0,  {mm(400) + kK, mm(80) + kK, mm(500) + kK, mm(160) + kK}},
  };
  // clang-format on
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i]->Location(), expected[i].location) << i;
    EXPECT_EQ(v[i]->Rotation(), expected[i].rotation) << i;
    EXPECT_EQ(v[i]->BoundBox(), expected[i].box) << i;
  }
}

TEST(QelPanelBinPack, LockedBoardsKeepTheirPlaceWhateverTheirTurn) {
  for (const float rotation : {0.f, 90.f, 180.f, 270.f}) {
    SCOPED_TRACE(rotation);
    Batch b;
    TQelStepItem* big = b.board(100, 80);
    // Locked in the client's north-east corner: at 180 degrees the board lies south-west of its
    // location, so the packer must see the box (x - w, y - h, x + k, y + k).
    TQelPoint at = mmPoint(190, 110);
    if (rotation == 90) at = mmPoint(290, 90);
    if (rotation == 180) at = mmPoint(290, 190);
    if (rotation == 270) at = mmPoint(210, 190);
    TQelInstanceItem* locked = b.place(big, at, rotation);
    locked->FPlacementStatus.Locked = true;
    for (int i = 0; i < 3; ++i) b.place(big);
    b.finish(300, 200);
    const TQelBox before = locked->BoundBox();
    ASSERT_TRUE(inside(before, mmBox(10, 10, 290, 190)));
    EXPECT_TRUE(b.panel->BinPack(kFrame, nullptr));
    EXPECT_EQ(locked->BoundBox(), before);
    EXPECT_EQ(locked->Rotation(), rotation);
    expectPlacedApart(b.instances(), mmBox(10, 10, 290, 190));
  }
}

// A board locked at 270 degrees takes exactly its box and keep-out from the packer: the client
// area is just large enough for it and one more board turned upright beside or below it.
TEST(QelPanelBinPack, ABoardLockedAtThreeQuartersLeavesExactlyTheRestFree) {
  // Turned 270 degrees about its location the board stands 80 wide and 100 high south-east of it.
  // clang-format off
  const struct { const char* name; double panelW, panelH; TQelPoint at; TQelBox lockedBox, freeBox; } cases[] = {
      // A client area of 162.4 x 100 mm, the locked board at its east end.
      {"Beside", 182.4, 120,   mmPoint(92.4, 110),  mmBox(92.4, 10, 172.4, 110), mmBox(10, 10, 90, 110)},
      // 80 x 202.4 mm, the locked board at its north end.
      {"Below",  100,   222.4, mmPoint(10, 212.4),  mmBox(10, 112.4, 90, 212.4), mmBox(10, 10, 90, 110)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Batch b;
    TQelStepItem* big = b.board(100, 80);
    TQelInstanceItem* locked = b.place(big, c.at, 270);
    locked->FPlacementStatus.Locked = true;
    TQelInstanceItem* free = b.place(big);
    b.finish(c.panelW, c.panelH);
    ASSERT_EQ(locked->BoundBox(), c.lockedBox);
    EXPECT_TRUE(b.panel->BinPack(kFrame, nullptr));
    EXPECT_EQ(locked->BoundBox(), c.lockedBox);
    EXPECT_EQ(free->BoundBox(), c.freeBox);
  }
}

TEST(QelPanelBinPack, TurnedLockGroupKeepsItsLayout) {
  Batch b;
  TQelStepItem* strip = b.board(100, 40);
  TQelInstanceItem* a = b.place(strip, mmPoint(0, 0));
  TQelInstanceItem* c = b.place(strip, {mm(100) + kK, 0});
  for (TQelInstanceItem* i : {a, c}) i->FPlacementStatus.LockGroupID = 7;
  b.finish(120, 240);  // client 100 x 220: the 204.8 x 42.4 group fits only turned
  EXPECT_TRUE(b.panel->BinPack(kFrame, nullptr));
  for (TQelInstanceItem* i : {a, c}) EXPECT_EQ(i->Rotation(), 90);
  // Turned a quarter counter-clockwise: what lay east now lies north.
  EXPECT_EQ(c->Location().X - a->Location().X, 0);
  EXPECT_EQ(c->Location().Y - a->Location().Y, mm(100) + kK);
  expectPlacedApart({a, c}, mmBox(10, 10, 110, 230));
}

TEST(QelPanelBinPack, EmptyPanelHasNothingToPack) {
  Batch b;
  b.finish(300, 200);
  EXPECT_FALSE(b.panel->BinPack(kFrame, nullptr));
  TQelBinPackThread t(b.panel, kFrame);
  EXPECT_FALSE(t.Finish());
  EXPECT_TRUE(t.Interrupt);
  EXPECT_EQ(t.Permutations, 0);
}

// A group whose last member is locked used to stay open and swallow the next group's boards.
TEST(QelPanelBinPack, LockGroupEndingOnALockedBoardIsClosed) {
  Batch b;
  TQelStepItem* s = b.board(50, 40);
  TQelInstanceItem* a1 = b.place(s, mmPoint(20, 20));
  TQelInstanceItem* a2 = b.place(s, mmPoint(200, 120));
  TQelInstanceItem* b1 = b.place(s, mmPoint(100, 20));
  TQelInstanceItem* b2 = b.place(s, {mm(150) + kK, mm(20)});
  a1->FPlacementStatus.LockGroupID = a2->FPlacementStatus.LockGroupID = 1;
  a2->FPlacementStatus.Locked = true;
  b1->FPlacementStatus.LockGroupID = b2->FPlacementStatus.LockGroupID = 2;
  b.finish(300, 200);
  TQelBox aBox = a1->BoundBox(), bBox = b1->BoundBox();
  bBox.Union(b2->BoundBox());
  for (TQelBox* g : {&aBox, &bBox}) g->E += kK, g->N += kK;

  TQelBinPackThread t(b.panel, kFrame);
  while (!t.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(t.LockGroupRects().Count(), 2);
  EXPECT_EQ(t.LockGroupRects().GetBox(0), aBox);
  EXPECT_EQ(t.LockGroupRects().GetBox(1), bBox);
  EXPECT_EQ(t.LockGroupIDs(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(t.GetLockGroupID(1), 2);
  EXPECT_THROW(t.GetLockGroupID(2), ERangeError);
  EXPECT_TRUE(t.Finish());
  EXPECT_EQ(b2->Location().X - b1->Location().X, b2->BoundBox().W - b1->BoundBox().W);
  expectPlacedApart(b.instances(), mmBox(10, 10, 290, 190));
}

namespace {

void waitUntil(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

// The worker's life as the dialog drives it: a solution parks it, Continue finds the next, the
// last order parks it for good, Stop ends it and the owner applies the placement. Built with
// ThreadSanitizer this runs clean.
TEST(TQelBinPackThread, PackStopContinueAndStopOnSolution) {
  Batch b;
  searchPanel(b);
  TQelBinPackThread t(b.panel, kFrame);
  std::atomic<int> redraws{0};
  {
    std::lock_guard lock(t.HandOff);  // data before code: the worker reads it under the lock
    t.OnNewBestFit = [&](TQelMaxRectsBinPack&) { ++redraws; };
  }
  waitUntil([&] { return t.Interrupt || t.Permutations > 0; });
  ASSERT_FALSE(t.Interrupt);  // the greedy stage left one board out
  EXPECT_DOUBLE_EQ(t.Permutations, 24 * 6 + 6);
  waitUntil([&] { return t.Suspended(); });  // stopped on the first solution
  EXPECT_EQ(t.SolutionsFound, 1);
  EXPECT_EQ(t.BoardsPacked(), 4);
  {
    std::lock_guard lock(t.HandOff);  // the dialog's application of a published placement
    TQelListBox groups;
    b.panel->EffectuateBinPack(kFrame, t.UsedRects, groups, t.LockGroupIDs());
    EXPECT_EQ(t.UsedRects.Count(), 0);
    EXPECT_EQ(t.PrevUsedRects.Count(), 4);
  }
  expectPlacedApart(b.instances(), mmBox(10, 10, 107.6, 107.6));
  t.Resume();  // Continue
  waitUntil([&] { return t.SolutionsFound >= 2 && t.Suspended(); });
  t.StopOnNewSolution = false;  // the check box cleared, then Continue: on to the last order
  t.Resume();
  waitUntil([&] { return t.AllCombinationsTried && t.Suspended(); });
  EXPECT_GT(t.Iterations, 6);
  EXPECT_GE(redraws, 2);
  EXPECT_TRUE(t.Finish());  // Stop
  EXPECT_TRUE(t.Terminated());
  expectPlacedApart(b.instances(), mmBox(10, 10, 107.6, 107.6));
}

TEST(TQelBinPackThread, StopBeforeAnyCompletePlacementParksTheRest) {
  Batch b;
  for (int i = 0; i < 2; ++i) b.place(b.board(57.6, 57.6));  // two 60 x 60 and a 10 x 10 in 100 x 100
  b.place(b.board(7.6, 7.6));
  b.finish(117.6, 117.6);
  TQelBinPackThread t(b.panel, kFrame);
  waitUntil([&] { return t.Permutations > 0 && t.Iterations > 6; });
  EXPECT_FALSE(t.Finish());
  int parked = 0;
  for (TQelInstanceItem* i : b.instances()) parked += i->Location().X >= mm(117.6);
  EXPECT_EQ(parked, 1);
}

TEST(TQelBinPackThread, PanelSolvedByTheGreedyStageNeedsNoSearch) {
  Batch b;
  for (int i = 0; i < 4; ++i) b.place(b.board(100, 80));
  b.finish(300, 200);
  TQelBinPackThread t(b.panel, kFrame);
  waitUntil([&] { return t.Terminated(); });
  EXPECT_EQ(t.Permutations, 0);
  EXPECT_EQ(t.Iterations, 6);
  EXPECT_EQ(t.BoardsPacked(), 4);
  for (TQelInstanceItem* i : b.instances()) EXPECT_EQ(i->Location(), TQelPoint());  // not applied yet
  EXPECT_TRUE(t.Finish());
  expectPlacedApart(b.instances(), mmBox(10, 10, 290, 190));
}

