// The panel editing facade: its states and transitions, removals that stay on the panel's own
// layers, counts and lock groups, mask layer IDs and the cursor sizes.

#include "PanelTestKit.h"
#include "board/QelFeSegment.h"
#include "board/QelFeTab.h"
#include "board/QelFeText.h"
#include "panel/QelCoupons.h"
#include "panel/QelManipulations.h"
#include "writers/QelBarCode.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// 2 x 2 boards of 20 x 10 mm, 5 mm apart, a 10 mm frame.
std::unique_ptr<TQelBoard> facadePanel() {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 2, mmBox(10, 10, 10, 10),
                       mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  for (int32_t id : {766, 769}) panel.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  return doc;
}

std::vector<float> rotations(const TQelStepContainer& panel) {
  std::vector<float> r;
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
    r.push_back(panel.FInstances.GetItem(i)->FRotation);
  std::sort(r.begin(), r.end());
  return r;
}

TQelPoint pick(TQelManipulator& m, const TQelInstanceItem& inst) {
  TQelPoint closest;
  const TQelBox b = inst.BoundBox();
  EXPECT_TRUE(m.SelectInstances(TQelPoint(b.W - mm(2), b.S - mm(2)), TQelPoint(b.E + mm(2), b.N + mm(2)),
                                closest, false, false));
  return closest;
}

}  // namespace

TEST(TQelManipulator, AddInstanceCentresTheBoardAndMovesIt) {
  auto doc = facadePanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelManipulator m(&panel);
  m.AddInstance(0, 0, 0);
  ASSERT_EQ(m.SelectedInstances().Count(), 1);
  EXPECT_TRUE(m.Move());
  const TQelPoint c = panel.BoundBox().GetCenter();
  EXPECT_EQ(m.SelectedInstances().First()->FLocation, TQelPoint(c.X - mm(10), c.Y - mm(5)));
  m.AddInstance(0, 0, 0);  // nothing while a move is in progress
  EXPECT_EQ(m.SelectedInstances().Count(), 1);
  m.SetMove(false);
  EXPECT_THROW(m.AddInstance(0, 0, 0), EAssertionFailed) << "only when nothing is picked up";
  m.CancelMove(TQelPoint());
}

TEST(TQelManipulator, StatesThroughPickCopyTurnCancelAndDelete) {
  auto doc = facadePanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelManipulator m(&panel);
  const std::vector<float> before = rotations(panel);
  // Idle -> Picked.
  pick(m, *panel.FInstances.First());
  ASSERT_EQ(m.SelectedInstances().Count(), 1);
  EXPECT_EQ(panel.FInstances.Count(), 3);
  EXPECT_TRUE(m.AllowManipulations());
  // Picked -> Moving; two quarter turns, then cancel: turned back and put back.
  m.SetMove(true);
  EXPECT_FALSE(m.AllowManipulations());
  const TQelPoint origin = m.SelectedInstances().First()->BoundBox().GetCenter();
  EXPECT_TRUE(m.Rotate90SelectedInstance(origin));
  EXPECT_TRUE(m.Rotate90SelectedInstance(origin));
  EXPECT_EQ(m.RotSelInst(), 180);
  m.CancelMove(origin);
  EXPECT_FALSE(m.Move());
  EXPECT_EQ(panel.FInstances.Count(), 4);
  EXPECT_EQ(rotations(panel), before);
  // Picked -> Moving copies -> cancelled: the copies go, the originals stay.
  pick(m, *panel.FInstances.First());
  m.CopyInstance();
  EXPECT_TRUE(m.Move());
  EXPECT_TRUE(m.InstanceCopy());
  EXPECT_EQ(panel.FInstances.Count(), 4);
  m.CancelMove(origin);
  EXPECT_EQ(panel.FInstances.Count(), 4);
  EXPECT_TRUE(m.SelectedInstances().IsEmpty());
  // Moving -> deleted.
  pick(m, *panel.FInstances.First());
  m.SetMove(true);
  EXPECT_TRUE(m.DeleteSelectedInstance());
  EXPECT_EQ(panel.FInstances.Count(), 3);
  EXPECT_FALSE(m.Move());
}

TEST(TQelManipulator, TheLastInstanceIsNotDeleted) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 1, 1, mmBox(10, 10, 10, 10),
                       mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  TQelManipulator m(&panel);
  pick(m, *panel.FInstances.First());
  m.SetMove(true);
  EXPECT_FALSE(m.DeleteSelectedInstance());
  EXPECT_EQ(panel.FInstances.Count(), 1);
  EXPECT_FALSE(m.Move());
  EXPECT_TRUE(m.SelectedInstances().IsEmpty());
}

TEST(TQelManipulator, CopiedGroupsGetFreshUniqueIDs) {
  auto doc = facadePanel();
  TQelStepContainer& panel = panelOf(*doc);
  for (qsizetype i = 0; i < 2; ++i) panel.FInstances.GetItem(i)->FPlacementStatus.SetLockGroupID(7);
  TQelManipulator m(&panel);
  TQelPoint closest;
  const TQelBox b = panel.BoundBox();
  ASSERT_TRUE(m.SelectInstances(b.SW(), b.NE(), closest, true, true));
  ASSERT_GE(m.SelectedInstances().Count(), 2);
  m.CopyInstance();
  QSet<int32_t> copyGroups;
  for (qsizetype i = 0; i < m.SelectedInstances().Count(); ++i)
    if (m.SelectedInstances().GetItem(i)->FPlacementStatus.LockGroupID != 0)
      copyGroups << m.SelectedInstances().GetItem(i)->FPlacementStatus.LockGroupID;
  ASSERT_EQ(copyGroups.size(), 1);  // the copies stay one group...
  EXPECT_NE(*copyGroups.begin(), 7);  // ...apart from the originals
  EXPECT_GT(*copyGroups.begin(), 0);
}

TEST(TQelManipulator, LockingTogetherNeedsTwo) {
  auto doc = facadePanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelManipulator m(&panel);
  pick(m, *panel.FInstances.First());
  m.LockInstancesTogether();
  EXPECT_EQ(m.SelectedInstances().Count(), 1);  // stays picked up
  m.ClearSelectedInstances(true);
}

// Picked-up boards land together: every one is moved, and a frame that follows the boards is
// fitted once, when all of them are back on the panel, so the group keeps its shape.
TEST(TQelManipulator, MovedBoardsLandTogetherAndTheFrameFollowsThemOnce) {
  // clang-format off
  const struct { const char* name; TQelPoint p2; bool staticFrame; std::vector<TQelPoint> at; TQelBox panelBox; } cases[] = {
      // The west column 5 mm west, into the margin: the frame pushes every board 5 mm east again.
      {"WestColumn",       mmPoint(31, 40), false, {mmPoint(10, 10), mmPoint(10, 25), mmPoint(40, 10), mmPoint(40, 25)}, mmBox(0, 0, 70, 45)},
      {"EveryBoard",       mmPoint(60, 40), false, {mmPoint(10, 10), mmPoint(10, 25), mmPoint(35, 10), mmPoint(35, 25)}, mmBox(0, 0, 65, 45)},
      {"WestColumnStatic", mmPoint(31, 40), true,  {mmPoint(5, 10),  mmPoint(5, 25),  mmPoint(35, 10), mmPoint(35, 25)}, mmBox(0, 0, 65, 45)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = facadePanel();  // boards at x 10 and 35, y 10 and 25; the panel 65 x 45 mm
    TQelStepContainer& panel = panelOf(*doc);
    TQelManipulator m(&panel);
    m.SetFrame(mmBox(10, 10, 10, 10), true);
    m.SetStaticFrame(c.staticFrame);
    TQelPoint closest;
    ASSERT_TRUE(m.SelectInstances(mmPoint(5, 5), c.p2, closest, false, false));
    m.MoveSelectedInstances(mmPoint(-5, 0), false);
    EXPECT_TRUE(m.SelectedInstances().IsEmpty());
    std::vector<TQelPoint> at;
    for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
      at.push_back(panel.FInstances.GetItem(i)->Location());
    std::sort(at.begin(), at.end(),
              [](TQelPoint a, TQelPoint b) { return std::pair(a.X, a.Y) < std::pair(b.X, b.Y); });
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(panel.BoundBox(), c.panelBox);
  }
  // A static frame is not set anew either: the panel and the remembered margins stay.
  auto doc = facadePanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelManipulator m(&panel);
  m.SetFrame(mmBox(10, 10, 10, 10), true);
  m.SetStaticFrame(true);
  m.SetFrame(mmBox(20, 20, 20, 20), false);
  EXPECT_EQ(panel.BoundBox(), mmBox(0, 0, 65, 45));
  EXPECT_EQ(m.FrameOffset(), mmBox(10, 10, 10, 10));
}

// The text cursor: the text's box at the origin, turned by the text's and the view's rotation
// and mirrored on the bottom side, signed by the corner of it that lies at the origin; a mirrored
// view turns the width round at 0 and 180 degrees, the height at 90 and 270.
TEST(TQelManipulator, TextCursorBySideRotationAndView) {
  auto doc = facadePanel();
  TQelManipulator m(&panelOf(*doc));
  constexpr int32_t w = 2097960, h = 1748300;  // "AB" at a cell height of 1.7483 mm
  // clang-format off
  const struct { const char* name; int32_t rot; int32_t layer; int16_t viewRot; bool viewMir; TQelPoint size; } cases[] = {
      {"Upright",          0,   769,  0,   false, {w, -h}},   // south-west corner at the origin
      {"QuarterTurn",      90,  769,  0,   false, {-h, -w}},  // south-east
      {"ViewTurnedHalf",   0,   769,  180, false, {-w, h}},   // north-east
      {"ThreeQuarters",    270, 769,  0,   false, {h, w}},    // north-west
      {"BottomMirrored",   0,   1025, 0,   false, {-w, -h}},  // south-east
      {"ViewMirrored",     0,   769,  0,   true,  {-w, -h}},
      {"ViewMirroredTurn", 0,   769,  90,  true,  {-h, w}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m.CalculateTextDimensions(QStringLiteral("AB"), h, c.rot, TQelLayerID(c.layer), c.viewRot, c.viewMir);
    EXPECT_EQ(m.TextDimensions(), c.size);
  }
}

// Highlighting by point, by name and all; locking in place toggles and leaves nothing picked up;
// scrapping needs exactly one picked-up board, remembers where it stood and names it to the
// listener.
TEST(TQelManipulator, HighlightingLockingInPlaceAndScrapping) {
  auto doc = facadePanel();  // boards at x 10 and 35, y 10 and 25, 20 x 10 mm
  TQelStepContainer& panel = panelOf(*doc);
  const auto highlighted = [&] {
    int n = 0;
    for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
      n += panel.FInstances.GetItem(i)->FPlacementStatus.Selected ? 1 : 0;
    return n;
  };
  TQelManipulator m(&panel);
  EXPECT_TRUE(m.SelectInstance(mmPoint(20, 15)));
  EXPECT_EQ(highlighted(), 1);
  EXPECT_TRUE(panel.GetInstanceByLocation(mmPoint(20, 15))->FPlacementStatus.Selected);
  EXPECT_FALSE(m.SelectInstance(mmPoint(2, 2)));  // the frame: the highlight goes
  EXPECT_EQ(highlighted(), 0);
  EXPECT_TRUE(m.SelectInstances(QStringLiteral("a")));  // step names containing it, any case
  EXPECT_EQ(highlighted(), 4);
  EXPECT_FALSE(m.SelectInstances(QStringLiteral("B")));
  EXPECT_EQ(highlighted(), 0);
  m.HighLightAll();
  EXPECT_EQ(highlighted(), 4);
  m.SetAvoidSelection(true);
  EXPECT_FALSE(m.SelectInstance(mmPoint(20, 15)));
  EXPECT_EQ(highlighted(), 4);  // refused before anything changed
  m.SetAvoidSelection(false);

  TQelPoint closest;
  TQelInstanceItem* first = panel.GetInstanceByLocation(mmPoint(20, 15));
  ASSERT_TRUE(m.SelectInstances(mmPoint(5, 5), mmPoint(31, 21), closest, false, false));
  m.LockInstancesInPlace();
  EXPECT_TRUE(m.SelectedInstances().IsEmpty());
  EXPECT_TRUE(first->FPlacementStatus.Locked);
  EXPECT_EQ(highlighted(), 0);
  ASSERT_TRUE(m.SelectInstances(mmPoint(5, 5), mmPoint(31, 21), closest, true, false));
  m.LockInstancesInPlace();
  EXPECT_FALSE(first->FPlacementStatus.Locked);

  const void* scrapped = nullptr;
  m.OnManipulated = [&](const void* sender) { scrapped = sender; };
  ASSERT_TRUE(m.SelectInstances(mmPoint(5, 5), mmPoint(60, 40), closest, false, false));
  EXPECT_EQ(m.ScrapInstance(), 4);  // more than one: nothing happens
  EXPECT_EQ(m.SelectedInstances().Count(), 4);
  m.ClearSelectedInstances(true);
  ASSERT_TRUE(m.SelectInstances(mmPoint(5, 5), mmPoint(31, 21), closest, false, false));
  EXPECT_EQ(m.ScrapInstance(), 1);
  EXPECT_TRUE(m.SelectedInstances().IsEmpty());
  EXPECT_EQ(m.LastScrapSelect(), mmPoint(10, 10));
  EXPECT_EQ(scrapped, first);
}

// The impedance coupon cursor: on the edge the coupon snaps to, 0.3 mm inside it, 60.96 mm along
// the edge and 9.525 mm across it (13.97 mm with a trace on the second wing); nowhere to go
// gives (0, 0) and no cursor.
TEST(TQelManipulator, ImpedanceCouponCursorByEdgeAndWings) {
  // A 20 x 10 mm board in a 30 mm frame: the panel runs from (0, 0) to (80, 70) mm.
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 1, 1, mmBox(30, 30, 30, 30),
                       mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  for (int32_t id : {1282, 1283, 769}) panel.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  TQelManipulator m(&panel);
  constexpr int32_t len = 60960000;
  // clang-format off
  const struct { const char* name; TQelPoint pointer; TQelPoint at; int32_t across; TQelPoint size; } cases[] = {
      {"West",    mmPoint(-1, 2),  mmPoint(0.3, 2),  9525000,  {9525000, -len}},
      {"East",    mmPoint(81, 2),  mmPoint(79.7, 2), 9525000,  {-9525000, -len}},
      {"South",   mmPoint(10, -1), mmPoint(10, 0.3), 9525000,  {len, -9525000}},
      {"North",   mmPoint(10, 71), mmPoint(10, 69.7), 9525000, {len, 9525000}},
      {"WingWest", mmPoint(-1, 2), mmPoint(0.3, 2),  13970000, {13970000, -len}},
      {"Nowhere", mmPoint(40, 35), TQelPoint(0, 0),  0,        {0, 0}},  // over the board
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TZCouponRec coupon;
    coupon.Add(TZTraceRec::Create(QStringLiteral("0,4,1,100")));
    if (c.across == 13970000) {
      coupon.Add(TZTraceRec::Create(QStringLiteral("0,4,1,100,0,T")));
    }
    EXPECT_EQ(m.CalculateZCouponDimensions(c.pointer, coupon, mmPoint(2, 2)), c.at);
    EXPECT_EQ(m.TextDimensions(), c.size);
  }
}

// Locking boards together forms a group of the picked-up boards only: a group already on the
// panel keeps its boards, however the new one is trimmed.
TEST(TQelManipulator, LockingTogetherLeavesOtherGroupsAlone) {
  // Two pairs of touching boards (their rout boxes meet), far apart; the west pair is group 7.
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2.4, 0));
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem* board = panel.FEmbeddeds.First();
  panel.AddInstance(board, mmPoint(40, 5), 0, false);
  panel.AddInstance(board, mmPoint(52.4, 5), 0, false);
  panel.CalculateBoundingBox(true);
  for (qsizetype i = 0; i < 2; ++i) panel.FInstances.GetItem(i)->FPlacementStatus.SetLockGroupID(7);
  const auto groupAt = [&](double x) {
    for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
      if (panel.FInstances.GetItem(i)->Location().X == mm(x))
        return panel.FInstances.GetItem(i)->FPlacementStatus.LockGroupID;
    return -1;
  };
  TQelManipulator m(&panel);
  TQelPoint closest;
  ASSERT_TRUE(m.SelectInstances(mmPoint(37, 3), mmPoint(65, 12), closest, false, false));
  ASSERT_EQ(m.SelectedInstances().Count(), 2);
  m.LockInstancesTogether();
  EXPECT_TRUE(m.SelectedInstances().IsEmpty());
  EXPECT_EQ(groupAt(5), 7);
  EXPECT_EQ(groupAt(17.4), 7);
  EXPECT_NE(groupAt(40), 0);
  EXPECT_NE(groupAt(40), 7);
  EXPECT_EQ(groupAt(52.4), groupAt(40));
}

TEST(TQelManipulator, RemovalsStayOnThePanelsOwnLayers) {
  auto doc = facadePanel();
  TQelStepContainer& panel = panelOf(*doc);
  // The customer's board has a legend text and fiducials of its own in a set named "FID".
  TQelStepItem& board = *panel.FEmbeddeds.First();
  auto legend = std::make_unique<TQelLayerItem>(769);
  legend->PlaceText(mmPoint(2, 2), QStringLiteral("REV A"), 1748300, 0, false, false,
                    QStringLiteral("Text"));
  board.AddLayerItem(std::move(legend), QStringLiteral("A-legend"));
  TQelLayerItem& cu = *board.FLayers.GetFirstItemWithLayerID(1280);
  TQelShape* dot = cu.FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  cu.GetOrCreateSet(QStringLiteral("FID"))->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(1, 1), dot));
  cu.GetOrCreateSet(QStringLiteral("TOOL"))->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(1, 9), dot));
  // The panel's own fiducials and text.
  ASSERT_TRUE(panel.PlaceFrameFiducials(mm(3), mm(3), mm(1), mm(2), mm(3), ShRound, ShRound, true,
                                        true, true, true, true, false, false,
                                        FPRPPanelXCornerYCorner));
  ASSERT_TRUE(panel.PlaceText(TQelLayerID(769), mmPoint(2, 2), QStringLiteral("PANEL"), 1748300, 0,
                              false, false));
  TQelManipulator m(&panel);
  const TQelBox all = panel.BoundBox();
  EXPECT_EQ(m.RemoveFiducials(all.SW(), all.NE()), 8);  // the pads and their mask openings
  EXPECT_EQ(m.RemoveTexts(all.SW(), all.NE()), 1);
  m.SetFrame(mmBox(12, 12, 12, 12), false);
  EXPECT_EQ(cu.FSets.GetItemByName(QStringLiteral("FID"))->FeatureCount(), 1);
  EXPECT_EQ(cu.FSets.GetItemByName(QStringLiteral("TOOL"))->FeatureCount(), 1);
  EXPECT_EQ(board.FLayers.GetFirstItemWithLayerID(769)->FeatureCount(), 1);
  EXPECT_EQ(m.FrameOffset(), mmBox(12, 12, 12, 12));
}

TEST(TQelManipulator, RemoveBarCodesCountsEveryFeature) {
  auto doc = facadePanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelLayerItem& legend = *panel.FLayers.GetFirstItemWithLayerID(769);
  TQelShape* bar = legend.FShapes.Add(std::make_unique<TQelShBasic>(mm(0.2), ShSquare, 0.0f));
  TQelSetItem* bars = legend.GetOrCreateSet(QStringLiteral("BarCode"));
  for (int i = 0; i < 3; ++i)
    bars->AddFeature(std::make_unique<TQelFeLine>(mmPoint(2 + i, 2), mmPoint(2 + i, 5), bar));
  legend.GetOrCreateSet(QStringLiteral("DataMatrix"))
      ->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(8, 3), bar));
  TQelManipulator m(&panel);
  EXPECT_EQ(m.RemoveBarCodes(), 4);  // 3 lines and 1 pad: the sum, not 3 | 1
}

TEST(TQelManipulator, MaskLayerIDs) {
  // clang-format off
  const struct { int8_t layer; int32_t top, bottom; } cases[] = {
      {0, 772, 1028}, {1, 775, 1031}, {2, 773, 1029}, {3, 771, 1027},
      {4, 770, 1026}, {5, 774, 1030}, {6, 769, 1025}, {7, 768, 1024}, {-1, 768, 1024},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(TQelManipulator::MaskLayerID(c.layer, true), c.top);
    EXPECT_EQ(TQelManipulator::MaskLayerID(c.layer, false), c.bottom);
  }
}

TEST(TQelManipulator, BarCodeCursorByViewRotationAndMirror) {
  auto doc = facadePanel();
  TQelManipulator m(&panelOf(*doc));
  const TQelPoint e = TQelBarCode::BarCode128Extent(QStringLiteral("ABC"), 200000);
  const int32_t X = e.X, Y = e.Y;
  // clang-format off
  const struct { bool v; int16_t rot; bool mir; TQelPoint expected; } cases[] = {
      {false, 0, false, {X, -Y}},   {false, 0, true, {-X, -Y}},
      {false, 90, false, {-Y, -X}}, {false, 90, true, {-Y, X}},  // turned view: now vertical
      {false, 180, false, {-X, Y}}, {false, 180, true, {X, Y}},
      {false, 270, false, {Y, X}},  {false, 270, true, {Y, -X}},
      {true, 0, false, {Y, -X}},    {true, 0, true, {-Y, -X}},
      {true, 90, false, {-X, -Y}},  {true, 90, true, {-X, Y}},
      {true, 180, false, {-Y, X}},  {true, 180, true, {Y, X}},
      {true, 270, false, {X, Y}},   {true, 270, true, {X, -Y}},
      {false, 45, false, {X, -Y}},  // other view angles count as 0
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("v%1 rot%2 mir%3").arg(c.v).arg(c.rot).arg(c.mir).toStdString());
    m.CalculateBarCodeDimensions(QStringLiteral("ABC"), c.v, c.rot, c.mir);
    EXPECT_EQ(m.TextDimensions(), c.expected);
  }
}

TEST(TQelManipulator, WorksOnBoardsWhereItCan) {
  auto board = makeBoard(QStringLiteral("A"), 20, 10);
  TQelManipulator m(board.get());
  EXPECT_FALSE(m.AllowManipulations());
  EXPECT_EQ(m.PlaceBarCode(TQelLayerID(769), mmPoint(1, 1), QStringLiteral("1"), false, false).Outcome,
            TQelStepContainer::BarCodePlacement::Refused);
  EXPECT_EQ(m.PlaceBreakOutDrills(mm(1), mm(1), true, true, true, true), 0);
  EXPECT_THROW(m.PlaceCoupon(mmPoint(0, 0), QString()), Exception);
  EXPECT_THROW(TQelManipulator(nullptr), EAssertionFailed);
}

TEST(TQelManipulator, PanelizesAndTakesTheBoardOutAgain) {
  auto doc = std::make_unique<TQelBoard>(false);
  doc->SetStep(makeBoard(QStringLiteral("A"), 20, 10));
  TQelManipulator m(doc->Step());
  TQelStepContainer* panel = m.Panelize(3, 2, mm(2.4), mmBox(10, 10, 10, 10), mmPoint(5, 5), false,
                                        false, false, false, PCSNormal, false, false, false, false,
                                        false);
  ASSERT_TRUE(panel);
  EXPECT_EQ(doc->Step(), panel);
  EXPECT_EQ(m.Step(), panel);
  EXPECT_EQ(panel->FInstances.Count(), 6);
  EXPECT_EQ(m.FrameOffset(), mmBox(10, 10, 10, 10));
  TQelStepItem* board = m.UnPanelize();
  EXPECT_EQ(doc->Step(), board);
  EXPECT_EQ(dynamic_cast<TQelStepContainer*>(board), nullptr);
  EXPECT_EQ(board->Name(), QStringLiteral("A"));

  // A panel size smaller than the board is refused and the document keeps its board.
  EXPECT_THROW(m.Panelize(mm(15), mm(50), mm(2.4), mmBox(0, 0, 0, 0), mmPoint(5, 5), false, false,
                          false, false, PCSNormal, true, false, false, false, false),
               EAssertionFailed);
  EXPECT_EQ(doc->Step(), board);
  EXPECT_EQ(m.Step(), board);
  EXPECT_EQ(board->BoundBox(), mmBox(0, 0, 20, 10));
}

namespace {

// The 0.5 mm pads of a layer of the flat panel, in order of X then Y.
std::vector<TQelPoint> smallPads(TQelStepContainer& panel, int32_t id) {
  std::vector<TQelPoint> at;
  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
  const TQelLayerItem* L = flat->FLayers.GetFirstItemWithLayerID(id);
  for (qsizetype s = 0; L && s < L->FSets.Count(); ++s)
    for (qsizetype f = 0; f < L->FSets.GetItem(s)->FeatureCount(); ++f) {
      const TQelFeature* x = L->FSets.GetItem(s)->FFeatures.GetItem(f);
      if (dynamic_cast<const TQelFePadItem*>(x) && x->Shape()->BoundBox.GetWidth() == mm(0.5))
        at.push_back(x->Location());
    }
  std::sort(at.begin(), at.end(), [](TQelPoint a, TQelPoint b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; });
  return at;
}

void expectNear(const std::vector<TQelPoint>& got, std::vector<TQelPoint> expected) {
  std::sort(expected.begin(), expected.end(),
            [](TQelPoint a, TQelPoint b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; });
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_LE(std::abs(got[i].X - expected[i].X), 2) << i;
    EXPECT_LE(std::abs(got[i].Y - expected[i].Y), 2) << i;
  }
}

}  // namespace

// A board clicked without being picked up turns half round about its centre, or goes to the
// other side mirrored; where it then fits it stays, and nothing remains picked up.
TEST(TQelManipulator, AnUnpickedBoardTurnsHalfRoundOrFlips) {
  auto board = makeBoard(QStringLiteral("A"), 20, 10);
  TQelLayerItem* top = board->FLayers.GetFirstItemWithLayerID(1280);
  TQelShape* small = top->FShapes.Add(std::make_unique<TQelShBasic>(mm(0.5), ShRound, 0.0f));
  top->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(2, 2), small));  // marks the SW corner
  auto doc = makePanel(std::move(board), 2, 1, mmBox(10, 10, 10, 10), mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  TQelManipulator m(&panel);
  const TQelInstanceItem& first = *panel.FInstances.GetItem(0);
  const TQelInstanceItem& second = *panel.FInstances.GetItem(1);
  const TQelPoint a = first.LocalToGlobalPoint(mmPoint(2, 2));
  const TQelPoint b = second.LocalToGlobalPoint(mmPoint(2, 2));
  const TQelPoint ca = first.AbsoluteBoundBox().GetCenter();
  const TQelPoint cb = second.AbsoluteBoundBox().GetCenter();
  expectNear(smallPads(panel, 1280), {a, b});

  EXPECT_FALSE(m.Rotate180UnSelectedInstance(TQelPoint(ca.X, panel.BoundBox().S + mm(1))));  // the frame
  ASSERT_TRUE(m.Rotate180UnSelectedInstance(ca));
  EXPECT_FALSE(m.Move());
  EXPECT_EQ(m.SelectedInstances().Count(), 0);
  const TQelPoint turned(2 * ca.X - a.X, 2 * ca.Y - a.Y);  // the corner opposite
  expectNear(smallPads(panel, 1280), {b, turned});

  ASSERT_TRUE(m.FlipUnSelectedInstance(cb));
  EXPECT_EQ(m.SelectedInstances().Count(), 0);
  // The flipped copy's top copper is on the bottom now, mirrored about its centre line.
  expectNear(smallPads(panel, 1280), {turned});
  expectNear(smallPads(panel, 1281), {TQelPoint(2 * cb.X - b.X, b.Y)});
  EXPECT_EQ(panel.FEmbeddeds.Count(), 2);  // the board and its mirrored copy
}

namespace {

// One frame object of every kind the removals know, each in the south frame band with an opening
// of its own name in the copper fill: a set name, the layer its feature is on, and whether the
// feature is a drill hole.
struct FrameKind {
  const char* set;
  int32_t layer;
  bool hole;
  const char* opening;  // nullptr: no opening
};
// clang-format off
const FrameKind kFrameKinds[] = {
    {"TOOL",       1280, false, "TOOL SW"},
    {"BREAK",      766,  true,  "BREAK"},
    {"TABREMOVAL", 766,  true,  nullptr},
    {"FID",        1280, false, "FID"},
    {"BAD",        1280, false, "BAD"},
    {"ANNOT",      768,  false, "ANNOT"},
    {"Coupon",     1280, false, "Coupon"},
    {"ZCoupon",    1281, false, "ZCoupon"},
    {"BrdCoupon",  1281, false, "BrdCoupon"},
};
// clang-format on

std::unique_ptr<TQelBoard> panelWithEveryFrameKind() {
  auto doc = facadePanel();  // 65 x 45 mm, the south band 10 mm high
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddCopperFill(true, false, false, mm(0.3));
  double x = 5;
  for (const FrameKind& k : kFrameKinds) {
    TQelLayerItem& L = *panel.FLayers.GetFirstItemWithLayerID(k.layer);
    auto shape = std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f);
    shape->SetName(QString::fromLatin1(k.set));
    TQelShape* dot = L.FShapes.Add(std::move(shape));
    TQelSetItem* set = L.GetOrCreateSet(QString::fromLatin1(k.set));
    if (k.hole)
      set->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(x, 5), dot, false));
    else
      set->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(x, 5), dot));
    L.CalculateBoundingBox(true);
    if (k.opening)
      panel.PlaceFillOpeningsAllCpr(mmPoint(x, 5), mmPoint(2, 2), ShRound,
                                    QString::fromLatin1(k.opening));
    x += 6;
  }
  return doc;
}

std::string kindsText(const QStringList& features, const QStringList& openings) {
  return (features.join(QLatin1Char(' ')) + QStringLiteral(" / openings: ") +
          openings.join(QLatin1Char(' ')))
      .toStdString();
}

// The kinds still on the panel: a feature in the kind's set, an opening of its name in the fill.
std::string frameKindsLeft(const TQelStepContainer& panel) {
  QStringList features, openings;
  const TQelFePolygonItem* fill = panel.GetCopperFillPolygon(1280);
  for (const FrameKind& k : kFrameKinds) {
    const TQelSetItem* s = panel.FLayers.GetFirstItemWithLayerID(k.layer)->FSets.GetItemByName(
        QString::fromLatin1(k.set));
    if (s && s->FeatureCount() > 0) features << QString::fromLatin1(k.set);
    if (k.opening && fill->Polygon().CutOuts().GetItemByName(QString::fromLatin1(k.opening)))
      openings << QString::fromLatin1(k.set);
  }
  return kindsText(features, openings);
}

}  // namespace

// Every removal takes the features of its own sets and the copper-fill openings of its own names,
// and leaves every other kind of frame object with its opening; a new frame without keeping the
// frame objects clears drills, marks and fiducials but leaves the coupons and annotation fields,
// and opens the fill again only where drills stood.
TEST(TQelManipulator, RemovalsTakeTheirOwnObjectsAndOpeningsOnly) {
  const QStringList all = {"TOOL", "BREAK", "TABREMOVAL", "FID", "BAD",
                           "ANNOT", "Coupon", "ZCoupon", "BrdCoupon"};
  const auto without = [&](const QStringList& gone) {
    QStringList left;
    for (const QString& k : all)
      if (!gone.contains(k)) left << k;
    return left;
  };
  const QStringList withOpenings = without({"TABREMOVAL"});
  const auto openingsWithout = [&](const QStringList& gone) {
    QStringList left;
    for (const QString& k : withOpenings)
      if (!gone.contains(k)) left << k;
    return left;
  };
  using Remove = std::function<int(TQelManipulator&, const TQelBox&)>;
  // clang-format off
  const struct { const char* name; Remove remove; int count; QStringList gone; QStringList openingsGone; } cases[] = {
      {"FrameDrills",     [](TQelManipulator& m, const TQelBox& b) { return m.RemoveFrameDrills(b.SW(), b.NE()); },
                          3, {"TOOL", "BREAK", "TABREMOVAL"}, {"TOOL", "BREAK"}},
      {"Fiducials",       [](TQelManipulator& m, const TQelBox& b) { return m.RemoveFiducials(b.SW(), b.NE()); },
                          1, {"FID"}, {"FID"}},
      {"BadMarks",        [](TQelManipulator& m, const TQelBox&) { return m.RemoveBadMarks(); },
                          1, {"BAD"}, {"BAD"}},
      // The annotation field keeps its opening.
      {"AnnotationField", [](TQelManipulator& m, const TQelBox& b) { return m.RemoveAnnotationField(b.SW(), b.NE()); },
                          1, {"ANNOT"}, {}},
      {"Coupon",          [](TQelManipulator& m, const TQelBox&) { return m.RemoveCoupon(); },
                          1, {"Coupon"}, {"Coupon"}},
      {"ZCoupon",         [](TQelManipulator& m, const TQelBox&) { return m.RemoveZCoupon(); },
                          1, {"ZCoupon"}, {"ZCoupon"}},
      {"BrdCoupon",       [](TQelManipulator& m, const TQelBox&) { return m.RemoveBrdCoupon(); },
                          1, {"BrdCoupon"}, {"BrdCoupon"}},
      {"NewFrame",        [](TQelManipulator& m, const TQelBox&) { m.SetFrame(mmBox(10, 10, 10, 10), false); return 0; },
                          0, {"TOOL", "BREAK", "TABREMOVAL", "FID", "BAD"}, {"TOOL", "BREAK"}},
      {"NewFrameKeeping", [](TQelManipulator& m, const TQelBox&) { m.SetFrame(mmBox(10, 10, 10, 10), true); return 0; },
                          0, {}, {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = panelWithEveryFrameKind();
    TQelStepContainer& panel = panelOf(*doc);
    ASSERT_EQ(frameKindsLeft(panel), kindsText(all, withOpenings));
    TQelManipulator m(&panel);
    EXPECT_EQ(c.remove(m, panel.BoundBox()), c.count);
    EXPECT_EQ(frameKindsLeft(panel), kindsText(without(c.gone), openingsWithout(c.openingsGone)));
  }
  // The coupons' sets go with their shapes; a shape of another name stays.
  auto doc = panelWithEveryFrameKind();
  TQelStepContainer& panel = panelOf(*doc);
  TQelManipulator m(&panel);
  m.RemoveZCoupon();
  const TQelLayerItem& bottom = *panel.FLayers.GetFirstItemWithLayerID(1281);
  EXPECT_EQ(bottom.FSets.GetItemByName(QStringLiteral("ZCoupon")), nullptr);
  QStringList shapes;
  for (qsizetype s = 0; s < bottom.FShapes.Count(); ++s) shapes << bottom.FShapes.GetItem(s)->Name();
  EXPECT_FALSE(shapes.contains(QStringLiteral("ZCoupon")));
  EXPECT_TRUE(shapes.contains(QStringLiteral("BrdCoupon")));
}

// Locking needs two boards that were placed with the checks: with two dropped without them only
// one would receive the new ID, and it is taken back. Locking a group together a second time
// dissolves it, and only it.
TEST(TQelManipulator, LockingTogetherAgainDissolvesTheGroup) {
  // Three boards in a row whose rout boxes meet, and a fourth far east in group 7.
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 3, 1, mmBox(5, 5, 5, 5), mmPoint(2.4, 0));
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddInstance(panel.FEmbeddeds.First(), mmPoint(80, 5), 0, false);
  panel.FInstances.Last()->FPlacementStatus.SetLockGroupID(7);
  panel.CalculateBoundingBox(true);
  const auto groups = [&] {
    std::vector<int32_t> ids;
    for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
      ids.push_back(panel.FInstances.GetItem(i)->FPlacementStatus.LockGroupID);
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  TQelManipulator m(&panel);
  TQelPoint closest;
  const auto pickRow = [&] {
    EXPECT_TRUE(m.SelectInstances(mmPoint(2, 2), mmPoint(45, 12), closest, false, false));
    EXPECT_EQ(m.SelectedInstances().Count(), 3);
  };
  pickRow();
  // Two of them dropped without the checks; the one left is the last picked up.
  for (qsizetype i = 0; i < 2; ++i) m.SelectedInstances().GetItem(i)->FPlacementStatus.TempLoc = true;
  m.LockInstancesTogether();
  EXPECT_TRUE(m.SelectedInstances().IsEmpty());
  EXPECT_EQ(groups(), (std::vector<int32_t>{0, 0, 0, 7}));

  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
    panel.FInstances.GetItem(i)->FPlacementStatus.TempLoc = false;
  pickRow();
  m.LockInstancesTogether();
  const std::vector<int32_t> locked = groups();  // a new ID beside 7, three times
  EXPECT_EQ(std::count(locked.begin(), locked.end(), 7), 1);
  EXPECT_NE(locked[3], 0);
  EXPECT_EQ(std::count(locked.begin(), locked.end(), locked[3]), 3);
  // Picking one board of the group brings the group; locking it together again dissolves it.
  TQelInstanceItem* middle = panel.GetInstanceByLocation(mmPoint(23, 7));
  ASSERT_NE(middle, nullptr);
  const TQelBox b = middle->BoundBox();
  ASSERT_TRUE(m.SelectInstances(b.SW(), b.NE(), closest, false, false));
  EXPECT_EQ(m.SelectedInstances().Count(), 3);
  m.LockInstancesTogether();
  EXPECT_TRUE(m.SelectedInstances().IsEmpty());
  EXPECT_EQ(groups(), (std::vector<int32_t>{0, 0, 0, 7}));
}

// The listener hears of copper under tab holes when the layers named change to a new text, not
// again for the same text, and not when the conflicts are gone.
TEST(TQelManipulator, TabHoleConflictsAreAnnouncedWhenTheyChange) {
  auto doc = makePanelWithCopperAlongTheSouthEdge();
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& inst = *panel.FInstances.First();
  panel.FTabShapes.Add(std::make_unique<TQelShTab>(mm(2), mm(0.5), mm(0.25), 0, 0, 0));
  auto* shape = static_cast<TQelShTab*>(panel.FTabShapes.First());
  // The tab's holes on the board's side of its rout: over the copper at x 5, clear of it at x 9.
  const auto tabAt = [&](double x) {
    for (bool cw : {false, true}) {
      inst.FTabs.Clear();
      inst.AddTab(mmPoint(x, -1.2), shape, mm(2.4), 0, cw, true, true, TlCenter, 0, 0, false);
      const auto* t = static_cast<const TQelFeTabItem*>(inst.FTabs.First());
      if (t->GetTabHoleLocations(inst.Location()).front().Y >= mm(5)) break;
    }
  };
  TQelManipulator m(&panel);
  int heard = 0;
  QString text;
  m.OnTabHoleCprConflicts = [&](const void* sender) {
    ++heard;
    EXPECT_EQ(sender, &m);
    text = m.TabHoleCprConflicts();  // already the new text
  };
  // clang-format off
  const struct { const char* name; double x; int heard; const char* text; } steps[] = {
      {"OverCopper",    5, 1, "A-1280 and A-1281"},
      {"SameAgain",     5, 1, "A-1280 and A-1281"},
      {"ClearOfIt",     9, 1, ""},
      {"OverItAgain",   5, 2, "A-1280 and A-1281"},
  };
  // clang-format on
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    tabAt(s.x);
    m.SetTabHoleCprConflicts();
    EXPECT_EQ(heard, s.heard);
    EXPECT_EQ(m.TabHoleCprConflicts(), QLatin1String(s.text));
  }
  EXPECT_EQ(text, QStringLiteral("A-1280 and A-1281"));
}

// The test coupon's cursor: on the edge the coupon snaps to, 0.3 mm inside it, 23.848 mm along
// the edge and 4.6 mm across it; nowhere to go gives (0, 0) and no cursor.
TEST(TQelManipulator, CouponCursorByEdge) {
  // A 20 x 10 mm board in a 30 mm frame: the panel runs from (0, 0) to (80, 70) mm.
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 1, 1, mmBox(30, 30, 30, 30),
                       mmPoint(5, 5));
  TQelManipulator m(&panelOf(*doc));
  constexpr int32_t len = 23848000, across = 4600000;
  // clang-format off
  const struct { const char* name; TQelPoint pointer; TQelPoint at; TQelPoint size; } cases[] = {
      {"West",    mmPoint(-1, 30), mmPoint(0.3, 30),  {across, -len}},
      {"East",    mmPoint(81, 30), mmPoint(79.7, 30), {-across, -len}},
      {"South",   mmPoint(30, -1), mmPoint(30, 0.3),  {len, -across}},
      {"North",   mmPoint(30, 71), mmPoint(30, 69.7), {len, across}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(m.CalculateCouponDimensions(c.pointer), c.at);
    EXPECT_EQ(m.TextDimensions(), c.size);
  }
  // A 2 mm frame holds no coupon.
  auto narrow = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 1, 1, mmBox(2, 2, 2, 2),
                          mmPoint(5, 5));
  TQelManipulator n(&panelOf(*narrow));
  n.CalculateTextDimensions(QStringLiteral("AB"), 1748300, 0, TQelLayerID(769), 0, false);
  EXPECT_EQ(n.CalculateCouponDimensions(mmPoint(-1, 5)), TQelPoint(0, 0));
  EXPECT_EQ(n.TextDimensions(), TQelPoint(0, 0));
}

// A mask drawn in the frame of a panel is removed from its own layer only.
TEST(TQelManipulator, RemoveMaskTakesTheFramesMaskOfItsLayer) {
  auto doc = facadePanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelManipulator m(&panel);
  const TQelPoint p1 = mmPoint(2, 2), p2 = mmPoint(8, 6);
  ASSERT_TRUE(m.PlaceMask(0, true, true, p1, p2));     // top, layer 772
  ASSERT_TRUE(m.PlaceMask(0, false, true, p1, p2));    // bottom, layer 1028
  EXPECT_EQ(m.RemoveMask(1, true, p1, p2), 0);         // layer 775: none there
  EXPECT_EQ(m.RemoveMask(0, true, p1, p2), 1);
  EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(772), nullptr);  // no board has the layer
  ASSERT_NE(panel.FLayers.GetFirstItemWithLayerID(1028), nullptr);
  EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(1028)->FeatureCount(), 1);
}
