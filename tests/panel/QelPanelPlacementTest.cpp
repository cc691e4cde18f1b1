// Placement checks: selection, arrays, lock groups, orientation checks and sorts, the movement
// check, the nearest allowed place and snapping.

#include "PanelTestKit.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A panel of 3 x 2 boards of 10 x 5 mm, 2 mm apart, in a 5 mm frame.
std::unique_ptr<TQelBoard> array3x2() {
  return makePanel(makeBoard(QStringLiteral("A"), 10, 5), 3, 2, mmBox(5, 5, 5, 5),
                   mmPoint(2.4, 2.4));
}

TEST(QelPanelPlacement, ArrayDetection) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  panel.SetInstanceArray(3, 2, mmBox(5, 5, 5, 5), mmPoint(2, 2), false);
  TQelPoint spacing;
  EXPECT_EQ(panel.FInstances.GetInstanceArray(spacing), TQelPoint(3, 2));
  EXPECT_EQ(spacing, mmPoint(2, 2));
  panel.FInstances.Delete(3);
  EXPECT_EQ(panel.FInstances.GetInstanceArray(spacing), TQelPoint(0, 0));
  EXPECT_EQ(spacing, TQelPoint(-1, -1));
}

TEST(QelPanelPlacement, LockGroupsKeepOnlyTheBoardsConnectedToTheLast) {
  auto step = makeBoard(QStringLiteral("A"), 10, 5);
  // clang-format off
  const struct { const char* name; std::vector<double> xs; std::vector<int32_t> ids; int result;
                 std::vector<int32_t> after; } cases[] = {
      // Route boxes reach 2.4 mm around each board: 12 mm apart they touch, 40 mm apart not.
      {"FirstIsApart",     {0, 40, 52},  {7, 7, 7}, 1, {0, 7, 7}},
      {"NoneTouchesLast",  {0, 40, 80},  {7, 7, 7}, 3, {0, 0, 0}},
      // The board that joins after the seed was dropped without checks (ID 0): the first board
      // of the list is still tested, not taken because of it.
      {"JoinerWithoutID",  {100, 24, 12}, {7, 0, 7}, 1, {0, 0, 7}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = std::make_unique<TQelListInstance>();
    for (size_t i = 0; i < c.xs.size(); ++i)
      list->Add(std::make_unique<TQelInstanceItem>(step.get(), mmPoint(c.xs[i], 0), 0, false))
          ->FPlacementStatus.LockGroupID = c.ids[i];
    EXPECT_EQ(list->CheckLockGroup(), c.result);
    std::vector<int32_t> byX;
    for (double x : c.xs)
      for (qsizetype i = 0; i < list->Count(); ++i)
        if (list->GetItem(i)->Location().X == mm(x))
          byX.push_back(list->GetItem(i)->FPlacementStatus.LockGroupID);
    EXPECT_EQ(byX, c.after);
  }
}

TEST(QelPanelPlacement, OrientationChecksAndSorts) {
  auto a = makeBoard(QStringLiteral("A"), 10, 5);
  auto b = makeBoard(QStringLiteral("B"), 10, 5);
  TQelListInstance list;
  const auto add = [&](TQelStepItem* s, double x, double y, float r, int32_t group) {
    auto* inst = list.Add(std::make_unique<TQelInstanceItem>(s, mmPoint(x, y), r, false));
    inst->FPlacementStatus.LockGroupID = group;
    return inst;
  };
  add(b.get(), 0, 0, 0, 2);
  add(a.get(), 30, 0, 90, 1);
  add(a.get(), 0, 20, 0, 2);
  add(a.get(), 0, 0, 0, 1);
  float r = 0;
  EXPECT_FALSE(list.CheckSameOrientation(a.get(), r));  // 90 then 0
  EXPECT_FLOAT_EQ(r, 0);
  list.GetItem(1)->FRotation = 180;
  EXPECT_TRUE(list.CheckSameOrientation(a.get(), r));
  EXPECT_FALSE(list.CheckSameRotation(a.get()));
  EXPECT_FALSE(list.CheckSameRotation());
  list.GetItem(1)->FRotation = 90;

  list.SortForStepAndRepeat();
  // A before B; within A the unturned boards first, column by column.
  const TQelPoint order[] = {mmPoint(0, 0), mmPoint(0, 20), mmPoint(30, 0), mmPoint(0, 0)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetItem(i)->Location(), order[i]) << i;
  EXPECT_FLOAT_EQ(list.GetItem(2)->Rotation(), 90);
  EXPECT_EQ(list.GetItem(3)->Step(), b.get());

  // Sorted whenever two neighbours differ, though every group already stands together.
  list.SortByLockGroupID();
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(list.GetItem(i)->FPlacementStatus.LockGroupID, i < 2 ? 1 : 2) << i;
}

TEST(QelPanelPlacement, HitTestsAndSelection) {
  auto doc = array3x2();
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem* first = panel.FInstances.First();  // at (5, 5)
  EXPECT_EQ(panel.GetInstanceByLocation(mmPoint(9, 7)), first);
  EXPECT_EQ(panel.GetInstanceByLocation(mmPoint(1, 1)), nullptr);
  // Separate means nothing touches, as for features, layers and steps.
  EXPECT_TRUE(panel.FInstances.IsSeperateFrom(mmBox(200, 200, 210, 210)));
  EXPECT_FALSE(panel.FInstances.IsSeperateFrom(mmBox(8, 6, 9, 7)));
  EXPECT_TRUE(panel.BoxIntersectsWithInstance(0, mmBox(8, 6, 9, 7), false));
  EXPECT_FALSE(panel.BoxIntersectsWithAnyInstance(mmBox(0, 0, 1, 1), false));

  // A click far from the rout picks the board through the second pass and clears TempLoc.
  first->FPlacementStatus.SetTempLoc(true);
  TQelListInstance picked;
  TQelPoint closest;
  panel.GetInstancesByBox(mmBox(9.3, 6.8, 10.7, 8.2), closest, picked, false, false);
  ASSERT_EQ(picked.Count(), 1);
  EXPECT_EQ(picked.First(), first);
  // The rout point it reports is the one nearest the box's SW corner (9.3, 6.8): on the rout's
  // south side, 1.2 mm below the board, not on its north side nearest the NW corner.
  EXPECT_EQ(closest, mmPoint(9.3, 3.8));
  EXPECT_FALSE(first->FPlacementStatus.TempLoc);
  EXPECT_TRUE(first->FPlacementStatus.Selected);
  EXPECT_EQ(panel.FInstances.Count(), 5);
  // Clicking a board of lock group 7 brings the whole group.
  panel.FInstances.Add(picked.ExtractAt(0));
  for (qsizetype i = 0; i < 3; ++i) panel.FInstances.GetItem(i)->FPlacementStatus.LockGroupID = 7;
  TQelListInstance group;
  const TQelBox b = panel.FInstances.GetItem(1)->BoundBox();
  panel.GetInstancesByBox(TQelBox::CreateCentered(mm(1.4), b.GetCenter()), closest, group, false,
                          false);
  EXPECT_EQ(group.Count(), 3);
  // On a board's rout: a box narrower than half the rout width selects nothing, a wider one
  // selects the board.
  const int32_t routY = panel.FInstances.First()->BoundBox().S - mm(2.4);
  const int32_t routX = panel.FInstances.First()->BoundBox().GetCenter().X;
  TQelListInstance none;
  panel.GetInstancesByBox(TQelBox::CreateCentered(mm(0.5), TQelPoint(routX, routY)), closest, none,
                          false, false);
  EXPECT_EQ(none.Count(), 0);
  panel.GetInstancesByBox(TQelBox::CreateCentered(mm(1.4), TQelPoint(routX, routY)), closest, none,
                          false, false);
  EXPECT_EQ(none.Count(), 1);
}

// The point the viewer snaps to over a panel: an end point of the frame's own features or of the
// board under the pointer (or, in the frame, of the board whose rout box is nearest), in panel
// coordinates, turned with its board; the frame's answer stands unless a board's is nearer.
TEST(QelPanelPlacement, ClosestPointComesFromTheFrameOrTheBoardUnderThePointer) {
  // Two 10 x 5 mm boards at (5, 5) and (17, 5) in a 5 mm frame; each board's rout runs 1.2 mm
  // outside it, a 1 mm pad sits at its centre. The panel runs from (0, 0) to (32, 15).
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2, 0));
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_EQ(panel.BoundBox(), mmBox(0, 0, 32, 15));
  // The second board a quarter turn about its centre (22, 7.5): its rout corner (-1.2, -1.2)
  // lands at (25.7, 1.3), the corner (11.2, 6.2) at (18.3, 13.7).
  panel.FInstances.GetItem(1)->SetRotation(90);
  ASSERT_EQ(panel.FInstances.GetItem(1)->Location(), mmPoint(24.5, 2.5));
  // clang-format off
  const struct { const char* name; TQelPoint pointer; TQelPoint snapped; const char* feature; } cases[] = {
      {"PadOfTheTurnedBoard",     mmPoint(22.3, 7.4),  mmPoint(22, 7.5),    "TQelFePadItem"},
      {"RoutCornerTurned",        mmPoint(25.5, 1.5),  mmPoint(25.7, 1.3),  "TQelFeSlotItem"},
      {"OtherRoutCornerTurned",   mmPoint(18.6, 13.4), mmPoint(18.3, 13.7), "TQelFeSlotItem"},
      {"PadOfTheUpright",         mmPoint(9.6, 7.9),   mmPoint(10, 7.5),    "TQelFePadItem"},
      // In the frame: the nearest board's rout corner beats the panel's own corner ...
      {"FrameNearABoard",         mmPoint(3.5, 3.5),   mmPoint(3.8, 3.8),   "TQelFeSlotItem"},
      // ... and the panel's own outline corner beats a board farther away.
      {"FrameNearThePanelCorner", mmPoint(0.5, 14.5),  mmPoint(0, 15),      "TQelFeSlotItem"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t sqrDist = 0;
    TQelFeature* feature = nullptr;
    EXPECT_EQ(panel.ClosestPointTo(c.pointer, sqrDist, feature, TQelClassIDs()), c.snapped);
    EXPECT_EQ(sqrDist, c.snapped.SqrDistanceBetween(c.pointer));
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->ClassName(), QLatin1String(c.feature));
  }

  // A list without boards answers the point itself, with no feature and the largest distance.
  TQelListInstance none;
  int64_t sqrDist = 0;
  TQelFeature* feature = nullptr;
  EXPECT_EQ(none.ClosestPointTo(mmPoint(1, 1), sqrDist, feature, TQelClassIDs()), mmPoint(1, 1));
  EXPECT_EQ(sqrDist, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(feature, nullptr);
}

TEST(QelPanelPlacement, MovementCheckOnlyRejectsStraddlingAndOverlap) {
  auto doc = array3x2();
  TQelStepContainer& panel = panelOf(*doc);
  TQelListInstance moved;
  moved.Add(panel.FInstances.ExtractAt(5));  // the board at (29.8, 12.4)
  const TQelInstanceItem& m = *moved.First();
  const TQelBox edge = panel.BoundBox();
  const TQelPoint home = m.Location();
  const auto by = [&](double x, double y) { return TQelPoint(mm(x) - home.X, mm(y) - home.Y); };
  // clang-format off
  const struct { const char* name; TQelPoint movement; bool valid; } cases[] = {
      {"BackHome",            by(29.8, 12.4), true},
      {"HalfAcrossTheFrame",  by(40, 12.4), false},
      {"WhollyOutside",       by(200, 12.4), true},
      {"OnAnotherBoard",      by(17.2, 12.4), false},
      {"RoutOverNeighbour",   by(29.7, 12.4), false},
      {"RoutClearOfIt",       by(29.9, 12.4), true},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(panel.ValidMovement(moved, c.movement, edge, true, false), c.valid) << c.name;
  EXPECT_EQ(m.Location(), home);  // every check puts the board back

  // A frame object across the board's keep-out contour and touching its box blocks it when frame
  // objects are checked; the copper fill, cut open around the boards, never does.
  panel.AddCopperFill(true, false, false, mm(0.3));
  EXPECT_TRUE(panel.ValidMovement(moved, by(29.9, 12.4), edge, true, false));
  TQelLayerItem& mask = *panel.FLayers.GetFirstItemWithLayerID(768);
  TQelShape* dot = mask.FShapes.Add(std::make_unique<TQelShBasic>(mm(1.5), ShRound, 0.0f));
  dot->CalculateBoundingBox();
  mask.AddFeature(std::make_unique<TQelFePadItem>(mmPoint(29.25, 15), dot));
  mask.CalculateBoundingBox(true);
  EXPECT_FALSE(panel.ValidMovement(moved, by(29.9, 12.4), edge, true, false));
  EXPECT_TRUE(panel.ValidMovement(moved, by(29.9, 12.4), edge, false, false));
  mask.FSets.Last()->FFeatures.Clear();
  mask.CalculateBoundingBox(true);
  // Nor do the fill's dots, drawn with its 2.0002 mm aperture, or anything on the panel's rout.
  const auto dotAt = [&](int32_t layerID, int32_t width) {
    TQelLayerItem& L = *panel.FLayers.GetFirstItemWithLayerID(layerID);
    TQelShape* d = L.FShapes.Add(std::make_unique<TQelShBasic>(width, ShRound, 0.0f));
    d->CalculateBoundingBox();
    L.AddFeature(std::make_unique<TQelFePadItem>(mmPoint(29.25, 15), d));
    L.CalculateBoundingBox(true);
    return L.FSets.Last();
  };
  ASSERT_NE(panel.FLayers.GetFirstItemWithLayerID(256), nullptr);
  TQelSetItem* fillDot = dotAt(1280, 2000200);
  EXPECT_TRUE(panel.ValidMovement(moved, by(29.9, 12.4), edge, true, false));
  fillDot->FFeatures.Delete(fillDot->FFeatures.Count() - 1);
  TQelSetItem* routDot = dotAt(256, mm(1.5));
  EXPECT_TRUE(panel.ValidMovement(moved, by(29.9, 12.4), edge, true, false));
  routDot->FFeatures.Delete(routDot->FFeatures.Count() - 1);

  // Boxes within 0.02 mm block each other even without contours.
  for (qsizetype e = 0; e < panel.FEmbeddeds.Count(); ++e) {
    panel.FEmbeddeds.GetItem(e)->FProfileRoute.Clear();
    panel.FEmbeddeds.GetItem(e)->FProfileKeepOut.Clear();
  }
  EXPECT_FALSE(panel.ValidMovement(moved, by(17.41, 12.41), TQelBox(), false, false));
  EXPECT_TRUE(panel.ValidMovement(moved, by(17.6, 12.4), TQelBox(), false, false));

  // Mark mode runs every check and marks both sides.
  EXPECT_FALSE(panel.ValidMovement(moved, by(17.4, 12.4), TQelBox(), false, true));
  EXPECT_TRUE(moved.First()->FPlacementStatus.TempLoc);
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    const TQelInstanceItem& o = *panel.FInstances.GetItem(i);
    EXPECT_EQ(o.FPlacementStatus.TempLoc, o.Location() == mmPoint(17.4, 12.4)) << i;
  }
}

TEST(QelPanelPlacement, NearestAllowedPlaceEndsWhereNothingFits) {
  auto doc = array3x2();
  TQelStepContainer& panel = panelOf(*doc);
  TQelListInstance moved;
  moved.Add(panel.FInstances.ExtractAt(5));
  // Dropped onto its neighbour: a ring or two away is free.
  const TQelPoint overlap(mm(-8), 0);
  moved.First()->SetLocation(
      TQelPoint(moved.First()->Location().X + overlap.X, moved.First()->Location().Y));
  const TQelPoint m = panel.GetNearestValidMovement(moved, moved.First()->BoundBox().GetCenter());
  ASSERT_NE(m, QelNoPoint);
  EXPECT_TRUE(panel.ValidMovement(moved, m, panel.BoundBox(), false, false));
  EXPECT_LE(std::abs(m.X), mm(12));

  // A group bigger than the panel fits nowhere inside it: the rings end within the panel box
  // grown by the group, at a place that holds or leaves the panel.
  panel.FInstances.Add(moved.ExtractAt(0));
  panel.AddStepItem(makeBoard(QStringLiteral("Big"), 80, 60));
  TQelListInstance huge;
  huge.Add(
      std::make_unique<TQelInstanceItem>(panel.FEmbeddeds.Last(), mmPoint(-20, -20), 0, false));
  const TQelPoint h = panel.GetNearestValidMovement(huge, mmPoint(10, 10));
  ASSERT_NE(h, QelNoPoint);
  EXPECT_TRUE(panel.ValidMovement(huge, h, panel.BoundBox(), false, false));
}

TEST(QelPanelPlacement, SnapLinesUpWithinTheSnapDistanceOnly) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(10, 10, 10, 10), mmPoint(20, 0));
  TQelStepContainer& panel = panelOf(*doc);
  TQelListInstance moved;
  moved.Add(panel.FInstances.ExtractAt(1));  // at (40, 10)
  TQelPoint p1, p2;
  const TQelPoint dist = mmPoint(0.5, 0.5);
  // The other board's grown east edge stands at 10 + 10 + 1.2 = 21.2 mm; the moved board's grown
  // west edge at 40 - 1.2 + dx. 0.3 mm short of touching in X, 3 mm off in Y: X snaps only.
  const TQelPoint movement = mmPoint(-17.3, 3);
  const TQelPoint snapped = panel.Snap(moved, movement, TQelBox(), dist, p1, p2);
  EXPECT_EQ(snapped, TQelPoint(movement.X - mm(0.3), movement.Y));
  // The snap point on the neighbour's grown east edge, at its grown north end (10 + 5 + 1.2); with
  // only X snapped the second point lies across it, moved by the correction turned onto Y.
  EXPECT_EQ(p1, mmPoint(21.2, 16.2));
  EXPECT_EQ(p2, mmPoint(21.2, 16.2 - 0.3));
  // Nothing within reach: the movement comes back unchanged.
  EXPECT_EQ(panel.Snap(moved, mmPoint(0, 3), TQelBox(), dist, p1, p2), mmPoint(0, 3));
  // A frame edge snaps as well.
  const TQelBox frame = panel.BoundBox();
  const TQelPoint toFrame = mmPoint(frame.E / 1e6 - 1.2 - 50 - 0.2, 0.1);
  EXPECT_EQ(panel.Snap(moved, toFrame, frame, dist, p1, p2).X, toFrame.X + mm(0.2));

  TQelStepContainer empty(nullptr);
  EXPECT_EQ(empty.Snap(moved, movement, TQelBox(), dist, p1, p2), QelNoPoint);
}

TEST(QelPanelPlacement, OccupancyCountsEveryPlacedBoard) {
  auto doc = array3x2();
  TQelStepContainer& panel = panelOf(*doc);
  const double boards = 6.0 * mm(10) * double(mm(5));
  EXPECT_DOUBLE_EQ(panel.Occupancy(), boards / double(panel.BoundBox().GetArea()));
  EXPECT_EQ(panel.OccupiedArea(), int64_t(6) * mm(10) * int64_t(mm(5)));
  TQelStepContainer empty(nullptr);
  empty.SetBoundBox(TQelBox(0, 0, 0, 0));
  EXPECT_EQ(empty.Occupancy(), 0);
}

}  // namespace

namespace {

TEST(QelPanelPlacement, SweptNeighbourListsEqualThePlainOnes) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 6, 5, mmBox(5, 5, 5, 5), mmPoint(2.4, 3));
  TQelStepContainer& panel = panelOf(*doc);
  panel.FInstances.GetItem(7)->SetRotation(90);
  panel.FInstances.GetItem(11)->SetRotation(33);
  panel.MakeInstanceNeighbourLists();
  int links = 0;
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    const std::vector<TQelInstanceItem*> swept = inst.FNeighbours;
    const TQelBox sweptBox = inst.NeighbourBoundBox();
    inst.MakeNeighbourList(panel.FInstances);
    EXPECT_EQ(swept, inst.FNeighbours) << i;
    EXPECT_EQ(sweptBox, inst.NeighbourBoundBox()) << i;
    links += int(swept.size());
  }
  EXPECT_GT(links, 60);  // the array's boards touch their neighbours
}

}  // namespace

namespace {

// A dragged box over the bottom row of the 3 x 2 array: with lock groups asked for, once a board
// of a group is picked the box adds no board of another group or of none; and boards dropped
// without checks are never picked together with placed ones.
TEST(QelPanelPlacement, ABoxPicksOnlyBoardsThatBelongTogether) {
  // The bottom row's boards at x 5, 17.4 and 29.8; picked from the last to the first.
  // clang-format off
  const struct { const char* name; std::vector<int32_t> groups; std::vector<bool> tempLoc; bool lockGroup;
                 std::vector<double> picked; } cases[] = {
      {"Plain",              {0, 0, 0}, {false, false, false}, true,  {29.8, 17.4, 5}},
      {"GroupSkipsNoGroup",  {7, 0, 7}, {false, false, false}, true,  {29.8, 5}},
      {"GroupSkipsOther",    {7, 8, 7}, {false, false, false}, true,  {29.8, 5}},
      {"GroupsNotAsked",     {7, 0, 7}, {false, false, false}, false, {29.8, 17.4, 5}},
      {"DroppedApart",       {0, 0, 0}, {false, true, false},  false, {29.8, 5}},
      {"OnlyTheDropped",     {0, 0, 0}, {true, false, true},   false, {29.8, 5}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = array3x2();
    TQelStepContainer& panel = panelOf(*doc);
    for (qsizetype i = 0; i < 3; ++i) {
      TQelInstPlacementStatus& s = panel.FInstances.GetItem(i)->FPlacementStatus;
      s.SetLockGroupID(c.groups[size_t(i)]);
      s.TempLoc = c.tempLoc[size_t(i)];
    }
    TQelListInstance picked;
    TQelPoint closest;
    panel.GetInstancesByBox(mmBox(3, 3, 42, 9), closest, picked, false, c.lockGroup);
    std::vector<double> xs;
    for (qsizetype i = 0; i < picked.Count(); ++i) xs.push_back(picked.GetItem(i)->Location().X / 1e6);
    EXPECT_EQ(xs, c.picked);
  }
}

// Seen from each board, the sides from which no other board lies straight outward.
TEST(QelPanelPlacement, SidesTowardsTheFrame) {
  auto doc = array3x2();  // indices 0-2 the bottom row west to east, 3-5 the top row
  const TQelListInstance& list = panelOf(*doc).FInstances;
  // clang-format off
  const struct { qsizetype index; TQuadrant sides; } cases[] = {
      {0, TQuadrant{0, 3}},  // 0 south, 1 east, 2 north, 3 west
      {1, TQuadrant{0}},
      {2, TQuadrant{0, 1}},
      {3, TQuadrant{2, 3}},
      {4, TQuadrant{2}},
      {5, TQuadrant{1, 2}},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_TRUE(list.NextToFrame(c.index) == c.sides) << c.index;
  EXPECT_THROW(list.NextToFrame(6), std::exception);
}

// A line meets a placed board when it crosses the board's outline, taken through the board's
// place and turn; running along an edge is no crossing.
TEST(QelPanelPlacement, LinesMeetBoardsThroughTheirPlaceAndTurn) {
  auto doc = array3x2();
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& first = *panel.FInstances.First();  // (5, 5) to (15, 10)
  // clang-format off
  const struct { const char* name; TQelPoint a, b; bool meets; } cases[] = {
      {"Across",          mmPoint(0, 7),      mmPoint(16, 7),      true},
      {"InTheChannel",    mmPoint(16.2, 0),   mmPoint(16.2, 20),   false},
      {"Downward",        mmPoint(8, 20),     mmPoint(8, 0),       true},
      {"AlongTheEdge",    mmPoint(15.01, 0),  mmPoint(15.01, 20),  false},  // no crossing
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(first.IntersectsWithLine(c.a, c.b), c.meets);
    EXPECT_EQ(panel.FInstances.IntersectsWithLine(c.a, c.b), c.meets);
  }
  // Turned a quarter about its centre (10, 7.5) the board stands from 7.5 to 12.5 in x: a line
  // at x 14 that crossed it upright passes it now.
  first.Rotate(90, first.BoundBox().GetCenter());
  EXPECT_FALSE(first.IntersectsWithLine(mmPoint(14, 0), mmPoint(14, 11)));
  EXPECT_TRUE(first.IntersectsWithLine(mmPoint(12, 0), mmPoint(12, 11)));
}

// The nearest allowed place is the first allowed movement of a ring whose box reaches the square
// around the point asked for, not merely the first allowed one.
TEST(QelPanelPlacement, NearestAllowedPlaceLeansTowardsThePoint) {
  // A lone board in a wide frame: every movement of the first ring is allowed.
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(30, 30, 30, 30),
                       TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  TQelListInstance moved;
  moved.Add(panel.FInstances.ExtractAt(0));
  const int32_t s = mm(2.4);  // the ring step: the rout width
  const TQelPoint sw = moved.BoundBox().SW();
  // clang-format off
  const struct { const char* name; TQelPoint ref; TQelPoint movement; } cases[] = {
      {"SouthWest", TQelPoint(sw.X - 3 * s, sw.Y - 3 * s), TQelPoint(-s, -s)},
      {"West",      TQelPoint(sw.X - 3 * s, sw.Y),         TQelPoint(-s, s)},
      {"AtTheBox",  sw,                                    TQelPoint(s, s)},
  };
  // clang-format on
  for (const auto& c : cases)
    EXPECT_EQ(panel.GetNearestValidMovement(moved, c.ref), c.movement) << c.name;
}

// Occupancy counts the boards' outlines, not their boxes.
TEST(QelPanelPlacement, OccupancyByTheBoardsOutlines) {
  auto doc = array3x2();
  TQelStepContainer& panel = panelOf(*doc);
  // The board's outline cut to a 10 x 5 mm triangle inside its box.
  TQelStepItem& board = *panel.FEmbeddeds.First();
  const TQelBox box = board.BoundBox();
  board.FProfile.Clear();
  board.FProfile.Add(std::make_unique<TQelPolyStepItem>(box.SW()));
  board.FProfile.Add(std::make_unique<TQelPolyStepItem>(box.SE()));
  board.FProfile.Add(std::make_unique<TQelPolyStepItem>(box.NE()));
  const double triangles = 6 * 0.5 * mm(10) * double(mm(5));
  EXPECT_DOUBLE_EQ(panel.Occupancy(), triangles / double(panel.BoundBox().GetArea()));
}

// Snapping lines a moved board up with a neighbour's outline, not only with its box: a board
// dropped into the notch of an L-shaped neighbour snaps onto the notch's edge.
TEST(QelPanelPlacement, SnapFindsTheEdgesOfANeighboursOutline) {
  // N: 20 x 20 mm with its north-east quarter cut away; its rout runs 1.2 mm outside the L, so
  // the notch's west edge lies at x 11.2 and its floor at y 11.2.
  auto n = makeBoard(QStringLiteral("N"), 20, 20);
  const TQelPoint l[] = {mmPoint(-1.2, -1.2), mmPoint(21.2, -1.2), mmPoint(21.2, 11.2),
                         mmPoint(11.2, 11.2), mmPoint(11.2, 21.2), mmPoint(-1.2, 21.2)};
  n->FProfileRoute.Clear();
  for (TQelPoint p : l) n->FProfileRoute.Add(std::make_unique<TQelPolyStepItem>(p));
  auto doc = makePanel(std::move(n), 1, 1, mmBox(10, 10, 10, 10), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_EQ(panel.FInstances.First()->Location(), mmPoint(10, 10));
  TQelStepItem* m = panel.FEmbeddeds.GetItem(panel.AddStepItem(makeBoard(QStringLiteral("M"), 5, 5)));
  // M's rout 0.3 mm east of the notch's west edge (10 + 11.2 + 0.3 + 1.2), well above its floor
  // and clear of every edge of N's box.
  TQelListInstance moved;
  moved.Add(std::make_unique<TQelInstanceItem>(m, mmPoint(22.7, 24), 0, false));
  TQelPoint p1, p2;
  EXPECT_EQ(panel.Snap(moved, TQelPoint(), TQelBox(), mmPoint(0.5, 0.5), p1, p2), mmPoint(-0.3, 0));
  // Turned half round, N's notch stands to the south-west: M below and left of it snaps the same.
  panel.FInstances.First()->SetRotation(180);
  const TQelBox nb = panel.FInstances.First()->BoundBox();
  moved.First()->SetLocation(TQelPoint(nb.E - mm(22.7 - 10) - mm(5), nb.N - mm(24 - 10) - mm(5)));
  EXPECT_EQ(panel.Snap(moved, TQelPoint(), TQelBox(), mmPoint(0.5, 0.5), p1, p2), mmPoint(0.3, 0));
}

}  // namespace
