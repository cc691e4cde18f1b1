/*
 * Builds slots, which are paths of line and arc steps followed by a tool, and checks how they are
 * assembled, measured, transformed, written out and read back. A slot keeps its start point apart
 * from its steps, and a step stores where it ends but not where it begins, so reversing or
 * prepending has to shift the ends along the path. The fixture owns the common tools and makes a
 * closed square whose figures can be worked out by hand. The last test compares SlotGapToPath with
 * a plain search over pairs of segments, using random zigzags and many-sided polygons.
 */
#include "board/QelFeSlot.h"

#include "board/FeatureTestKit.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "board/QelSlotGap.h"
#include "board/SvgTextLines.h"
#include "geometry/QelBasePolygon.h"
#include "platform/BinaryStream.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Coordinates are whole numbers, a million to the millimetre. An int32_t therefore reaches about
// 2147 mm, and a product of two lengths has to be widened to 64 bits before it is multiplied.
constexpr int32_t mm = 1000000;

class QelFeSlotTest : public testing::Test {
protected:
  // The reset runs on both sides of a test, so a test neither inherits global unit state from an
  // earlier one nor leaves its own behind.
  void SetUp() override { resetQelUnitStateForTesting(); }
  void TearDown() override { resetQelUnitStateForTesting(); }

  // A counter-clockwise square slot of side 10 mm from (0, 0).
  std::unique_ptr<TQelFeSlotItem> squareSlot(TQelShape* tool) {
    // The slot gets the tool as a plain pointer to an object the caller holds, so the tool has to
    // outlive the slot. The start corner is given here and again as the last step's end, which is
    // what closes the path after four steps.
    auto slot = std::make_unique<TQelFeSlotItem>(TQelPoint(0, 0), tool, true);
    for (const TQelPoint p : {TQelPoint(10 * mm, 0), TQelPoint(10 * mm, 10 * mm),
                              TQelPoint(0, 10 * mm), TQelPoint(0, 0)})
      slot->AddSegment(std::make_unique<TQelPolyStepItem>(p));
    return slot;
  }

  // gtest builds a new fixture for each test, so a test may change a tool, as the route layer test
  // does with its tag, without affecting the others.
  TQelShDrillTool tool2{2 * mm, true};
  TQelShDrillTool tool01{100000, true};
  TQelShBasic brush{200000, ShRound, 0};
};

TEST_F(QelFeSlotTest, BoundBoxCoversTheToolAtEveryStepEnd) {
  const std::unique_ptr<TQelFeSlotItem> wide = squareSlot(&tool2);
  // The corners run from 0 to 10 mm and the tool reaches half its 2 mm width beyond them, which
  // gives -1 to 11 mm on both axes.
  EXPECT_EQ(wide->BoundBox, TQelBox(-mm, -mm, 11 * mm, 11 * mm));
  // The 0.1 mm stand-in tool adds nothing, not even the start point.
  TQelFeSlotItem thin({-5 * mm, -5 * mm}, &tool01, false);
  thin.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(3 * mm, 4 * mm)));
  thin.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(7 * mm, 1 * mm)));
  // The two step ends are (3, 4) and (7, 1), so the smallest and largest value are taken per axis.
  // Had the start at (-5, -5) counted, the lower corner would lie there.
  EXPECT_EQ(thin.CalculateBoundingBox(), TQelBox(3 * mm, 1 * mm, 7 * mm, 4 * mm));
}

TEST_F(QelFeSlotTest, PathQueriesOfASquare) {
  const std::unique_ptr<TQelFeSlotItem> slot = squareSlot(&tool2);
  EXPECT_TRUE(slot->OriginallyClosed());
  EXPECT_FALSE(slot->GetIsClockwise());
  EXPECT_TRUE(slot->GetIsRectangular());
  EXPECT_DOUBLE_EQ(slot->Length(), 40.0 * mm);
  // Index 0 has no step before it and falls back to the slot's start. Index 2 gives the end of
  // step 1, which is where step 2 begins.
  EXPECT_EQ(slot->GetPreviousEndLocation(0), TQelPoint(0, 0));
  EXPECT_EQ(slot->GetPreviousEndLocation(2), TQelPoint(10 * mm, 10 * mm));
  EXPECT_EQ(slot->RouteWidth(), 2 * mm);
  // The tolerance is measured from the centre line and lies between 0.015 and 0.025 mm. It does
  // not depend on the tool here: both points are well within the 1 mm that the tool reaches to
  // either side.
  EXPECT_TRUE(slot->PointOnSegment({5 * mm, 15000}, 0));
  EXPECT_FALSE(slot->PointOnSegment({5 * mm, 25000}, 0));
  const std::unique_ptr<TQelPolygon> polygon = slot->ToPolygon();
  ASSERT_TRUE(polygon);
  EXPECT_EQ(polygon->Segments().Count(), 4);
  // Tool area plus length times width.
  EXPECT_EQ(slot->Area(), tool2.Area() + int64_t(40) * mm * 2 * mm);

  // A slot may exist without steps, but it is not valid yet and its end is the marker QelNoPoint
  // rather than its start. One step makes it valid; it stays open, and an open path yields no
  // polygon.
  TQelFeSlotItem single({0, 0}, &tool2, false);
  EXPECT_FALSE(single.IsValidSlot());
  EXPECT_EQ(single.GetEndLocation(), QelNoPoint);
  single.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(mm, 0)));
  EXPECT_TRUE(single.IsValidSlot());
  EXPECT_FALSE(single.OriginallyClosed());
  EXPECT_EQ(single.ToPolygon(), nullptr);
}

TEST_F(QelFeSlotTest, ConstructorsAssertTheirInput) {
  // A box without width and a list without steps are both refused on construction, since neither
  // describes a path.
  EXPECT_THROW(TQelFeSlotItem(TQelBox(0, 0, 0, 5 * mm), &tool2), EAssertionFailed);
  EXPECT_THROW(TQelFeSlotItem(TQelListPolyStep(), &tool2), EAssertionFailed);
  // A missing tool is accepted by the constructor and is caught only when a step or a drawn
  // feature is added.
  TQelFeSlotItem noTool({0, 0}, nullptr, false);
  EXPECT_THROW(noTool.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(mm, 0))),
               EAssertionFailed);
  TQelFeLine line({0, 0}, {mm, 0}, &brush);
  EXPECT_THROW(noTool.AddSegment(line, 0), EAssertionFailed);

  // The box describes the outside of the rout and not its centre line: with a 2 mm tool the
  // bounding box stays 20 by 10 mm instead of growing by 1 mm on each side.
  TQelFeSlotItem box(TQelBox(0, 0, 20 * mm, 10 * mm), &tool2);
  EXPECT_TRUE(box.OriginallyClosed());
  EXPECT_TRUE(box.Plating());
  EXPECT_EQ(box.BoundBox, TQelBox(0, 0, 20 * mm, 10 * mm));
  EXPECT_EQ(box.GetEndLocation(), box.Location());

  // A step list carries no start point of its own. Taking the last end (5, 5) as the start makes
  // the two steps run to (5, 0) and back, so the path closes.
  TQelListPolyStep steps;
  steps.AddLine({5 * mm, 0});
  steps.AddLine({5 * mm, 5 * mm});
  TQelFeSlotItem fromList(steps, &tool2);
  EXPECT_EQ(fromList.Location(), TQelPoint(5 * mm, 5 * mm));  // starts at the list's last end
  EXPECT_FALSE(fromList.Plating());
  EXPECT_EQ(fromList.Segments().Count(), 2);
}

TEST_F(QelFeSlotTest, AddSegmentJoinsDrawnFeaturesAtEitherEnd) {
  TQelFeSlotItem slot({0, 0}, &tool2, false);
  slot.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 0)));
  // The joining tolerance is 1000 units, a thousandth of a millimetre. The first line starts
  // exactly that far from the path's end and still joins, so the limit itself is included. The
  // small gap vanishes, because the new step stores just its far end.
  const int32_t m = 1000;
  // Start on the path's end: appended as drawn.
  TQelFeLine forward({10 * mm + m, 0}, {10 * mm, 10 * mm}, &brush);
  EXPECT_EQ(slot.AddSegment(forward, m), 1);
  EXPECT_EQ(slot.GetEndLocation(), TQelPoint(10 * mm, 10 * mm));
  // An arc drawn towards the path's end is appended reversed, its turn flipped.
  TQelFeArc arc({0, 20 * mm}, {10 * mm, 10 * mm}, {10 * mm, 20 * mm}, true, &brush);
  // The arc is drawn clockwise from (0, 20) to (10, 10), and its end is what touches the path.
  // Followed from (10, 10) back to (0, 20), the same curve turns counter-clockwise.
  EXPECT_EQ(slot.AddSegment(arc, m), 2);
  EXPECT_EQ(slot.Segments().GetItem(2)->PolyStepType(), psCCWArc);
  EXPECT_EQ(slot.GetEndLocation(), TQelPoint(0, 20 * mm));
  // A line ending on the start is prepended: the path now starts at the line's start.
  TQelFeLine before({-5 * mm, 0}, {0, 0}, &brush);
  // The result is the index of the last step after joining, not the place where the new step went:
  // the line becomes item 0, yet 3 is returned. The old start turns into the end of that new first
  // step.
  EXPECT_EQ(slot.AddSegment(before, m), 3);
  EXPECT_EQ(slot.Location(), TQelPoint(-5 * mm, 0));
  EXPECT_EQ(slot.Segments().GetItem(0)->EndLocation, TQelPoint(0, 0));
  // A line starting on the start is prepended reversed.
  TQelFeLine away({-5 * mm, 0}, {-5 * mm, -5 * mm}, &brush);
  EXPECT_EQ(slot.AddSegment(away, m), 4);
  EXPECT_EQ(slot.Location(), TQelPoint(-5 * mm, -5 * mm));
  EXPECT_EQ(slot.Segments().GetItem(0)->EndLocation, TQelPoint(-5 * mm, 0));

  // Neither end of this line is near an end of the path, so -1 comes back and the five existing
  // steps stay as they are.
  TQelFeLine loose({50 * mm, 50 * mm}, {60 * mm, 50 * mm}, &brush);
  EXPECT_EQ(slot.AddSegment(loose, m), -1);
  EXPECT_EQ(slot.Segments().Count(), 5);

  // A full circle joins as a line step.
  TQelFeSlotItem round({0, 0}, &tool2, false);
  TQelFeArc circle({0, 0}, {500, 0}, {5 * mm, 0}, false, &brush);
  // The circle's ends lie 500 units apart on a radius of 5 mm. The slot has no steps yet, so the
  // join is made at its start and the new step gets index 0.
  EXPECT_EQ(round.AddSegment(circle, m), 0);
  EXPECT_EQ(round.Segments().GetItem(0)->PolyStepType(), psLine);

  TQelShDrillTool drill(mm, true);
  TQelFeHoleItem hole({0, 0}, &drill, true);
  // The hole sits right on the path's start, so it is refused for its type and not for its
  // distance. The exception is caught by hand because its message is checked too, and FAIL reports
  // the case where nothing is thrown.
  try {
    round.AddSegment(hole, m);
    FAIL() << "a hole joined a contour";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown object type during contour creation");
  }
}

TEST_F(QelFeSlotTest, ReverseDirectionRetracesThePath) {
  TQelFeSlotItem slot({0, 0}, &tool2, false);
  slot.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 0)));
  slot.AddSegment(
      std::make_unique<TQelPolyStepItem>(TQelPoint(0, 10 * mm), TQelPoint(0, 0), psCCWArc));
  slot.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(0, 0)));
  ASSERT_TRUE(slot.OriginallyClosed());
  EXPECT_FALSE(slot.IsClockwise());
  // The ends (10, 0), (0, 10), (0, 0) become (0, 10), (10, 0), (0, 0). The arc stays in the middle
  // and keeps its centre, but its turn has to flip, or it would take the long way round the
  // circle.
  slot.ReverseDirection();
  EXPECT_EQ(slot.Location(), TQelPoint(0, 0));
  ASSERT_EQ(slot.Segments().Count(), 3);
  EXPECT_EQ(slot.Segments().GetItem(0)->EndLocation, TQelPoint(0, 10 * mm));
  EXPECT_EQ(slot.Segments().GetItem(1)->EndLocation, TQelPoint(10 * mm, 0));
  EXPECT_EQ(slot.Segments().GetItem(1)->PolyStepType(), psCWArc);
  EXPECT_EQ(slot.Segments().GetItem(1)->Center, TQelPoint(0, 0));
  EXPECT_EQ(slot.Segments().GetItem(2)->PolyStepType(), psLine);
  EXPECT_TRUE(slot.IsClockwise());

  // The reversed copy is colocated with the original, and a changed step breaks it.
  TQelFeSlotItem original({0, 0}, &tool2, false);
  // This path is open, from (0, 0) to (0, 5), so the reversed copy has another start point.
  // Colocated must therefore also match the steps back to front, and it has to agree whichever of
  // the two slots is asked.
  original.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 0)));
  original.AddSegment(
      std::make_unique<TQelPolyStepItem>(TQelPoint(0, 10 * mm), TQelPoint(0, 0), psCCWArc));
  original.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(0, 5 * mm)));
  std::unique_ptr<TQelFeature> reversed = original.Clone({0, 0}, 0, false);
  static_cast<TQelFeSlotItem&>(*reversed).ReverseDirection();
  EXPECT_TRUE(original.Colocated(*reversed, true));
  EXPECT_TRUE(reversed->Colocated(original, true));
  // Moving the arc's centre by a single unit is enough to break the match, although the step ends
  // are unchanged.
  static_cast<TQelFeSlotItem&>(*reversed).Segments().GetItem(1)->Center = TQelPoint(1, 0);
  EXPECT_FALSE(original.Colocated(*reversed, true));
  std::unique_ptr<TQelFeature> same = original.Clone({0, 0}, 0, false);
  EXPECT_TRUE(original.Colocated(*same, true));
  // The line shares the slot's start, end and tool, yet it is a different kind of feature and so
  // does not match.
  TQelFeLine line({0, 0}, {0, 5 * mm}, &tool2);
  EXPECT_FALSE(original.Colocated(line, true));
}

TEST_F(QelFeSlotTest, SmallStepsAndArcFitting) {
  TQelFeSlotItem slot({0, 0}, &tool2, false);
  // The first end lies about 583 units from the start, below the limit of 1000 used further down.
  // Once that step is removed, the next one simply begins at the slot's start, so no other end has
  // to move.
  slot.AddSegment(
      std::make_unique<TQelPolyStepItem>(TQelPoint(500, 300)));  // within the limit of the start
  slot.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 0)));
  slot.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 10 * mm)));
  slot.RemoveSmallSegments(1000);
  ASSERT_EQ(slot.Segments().Count(), 2);
  EXPECT_EQ(slot.Segments().GetItem(0)->EndLocation, TQelPoint(10 * mm, 0));
  // Fewer than three steps: nothing to fit.
  slot.ConvertLinesToArcs();
  EXPECT_EQ(slot.Segments().Count(), 2);
}

TEST_F(QelFeSlotTest, ScoringProtectionTagsOnlyAnUntaggedSlot) {
  // clang-format off
  const struct { int32_t before; bool x; bool y; int32_t after; } cases[] = {
      {0, true, false, 10}, {0, false, true, 20}, {0, true, true, 30}, {0, false, false, 0}, {95, true, true, 95},
  };
  // clang-format on
  for (const auto& c : cases) {
    TQelFeSlotItem slot({0, 0}, &tool2, false);
    slot.SetTag(c.before);
    // The x flag contributes 10 and the y flag 20, so both together give 30 and neither leaves 0.
    // A tag that is already set, such as 95, is kept whatever the flags say.
    slot.TagScoringProtection(c.x, c.y);
    EXPECT_EQ(slot.Tag(), c.after) << c.before << c.x << c.y;
  }
}

TEST_F(QelFeSlotTest, DistancesAndCoverage) {
  const std::unique_ptr<TQelFeSlotItem> slot = squareSlot(&tool2);
  double distance = 0;
  // The returned point lies on the edge of the rout, 1 mm outside the centre line, and the
  // distance is a plain length. ClosestPointTo further down differs in both respects.
  const TQelPoint onEdge = slot->ShortestDistanceTo(TQelPoint(5 * mm, -4 * mm), distance);
  EXPECT_DOUBLE_EQ(distance, 3.0 * mm);  // 4 mm to the centre line, less half the tool
  EXPECT_EQ(onEdge, TQelPoint(5 * mm, -mm));

  TQelShBasic pad(400000, ShRound, 0);
  TQelFePadItem under({5 * mm, 500000}, &pad);   // 0.2 + 0.5 < 1 mm
  TQelFePadItem beside({5 * mm, 900000}, &pad);  // 0.2 + 0.9 >= 1 mm
  EXPECT_TRUE(slot->CoversFeature(under));
  EXPECT_FALSE(slot->CoversFeature(beside));
  TQelShBasic rect(600000, ShSquare, 0);
  // The square pad reaches 0.3 mm from its centre. On the centre line that stays within the tool's
  // 1 mm, while 0.8 mm off it the far side is at 1.1 mm and sticks out.
  TQelFePadItem squarePad({5 * mm, 0}, &rect);
  TQelFePadItem squareOff({5 * mm, 800000}, &rect);
  EXPECT_TRUE(slot->CoversFeature(squarePad));
  EXPECT_FALSE(slot->CoversFeature(squareOff));
  int64_t sqr = 0;
  // Step ends are compared, not points along the steps: (9, 10) on the top side would be nearer,
  // but the corner (10, 10) is returned. The squared distance is 1 + 1 square millimetres, or 2e12
  // units, hence the 64-bit type.
  EXPECT_EQ(slot->ClosestPointTo({9 * mm, 11 * mm}, sqr), TQelPoint(10 * mm, 10 * mm));
  EXPECT_EQ(sqr, int64_t(2) * mm * mm);
  // Only a query box that surrounds, overlaps or equals the slot's box counts.
  EXPECT_TRUE(slot->IntersectsWith(TQelBox(-5 * mm, -5 * mm, 20 * mm, 20 * mm)));
  EXPECT_TRUE(slot->IntersectsWith(TQelBox(10 * mm, 10 * mm, 20 * mm, 20 * mm)));
  EXPECT_TRUE(slot->IntersectsWith(slot->BoundBox));
  // This query lies in the hollow of the square. The rout covers 1 mm to either side of the path,
  // so the area from 2 to 8 mm touches none of it.
  EXPECT_FALSE(slot->IntersectsWith(TQelBox(2 * mm, 2 * mm, 8 * mm, 8 * mm)));
  EXPECT_FALSE(slot->IntersectsWith(TQelBox(20 * mm, 20 * mm, 30 * mm, 30 * mm)));
  // The pad is only 0.5 mm off the path, but a tool without width covers nothing.
  TQelShDrillTool none(0, true);
  const std::unique_ptr<TQelFeSlotItem> zero = squareSlot(&none);
  EXPECT_FALSE(zero->CoversFeature(under));
}

TEST_F(QelFeSlotTest, TransformsMoveLocationAndSteps) {
  const std::unique_ptr<TQelFeSlotItem> slot = squareSlot(&tool2);
  // The transforms build on one another, so an expected value holds only after the steps above it.
  // For the start: the shift gives (1, 2), the quarter turn maps (x, y) to (-y, x) and gives (-2,
  // 1), the mirror about x = 0 gives (2, 1), and doubling X alone gives (4, 1).
  slot->Offset({mm, 2 * mm});
  EXPECT_EQ(slot->Location(), TQelPoint(mm, 2 * mm));
  EXPECT_EQ(slot->Segments().GetItem(1)->EndLocation, TQelPoint(11 * mm, 12 * mm));
  EXPECT_EQ(slot->BoundBox, TQelBox(0, mm, 12 * mm, 13 * mm));
  slot->Rotate90(true);
  EXPECT_EQ(slot->Location(), TQelPoint(-2 * mm, mm));
  EXPECT_EQ(slot->Segments().GetItem(1)->EndLocation, TQelPoint(-12 * mm, 11 * mm));
  slot->Mirror(0, true);
  EXPECT_EQ(slot->Location(), TQelPoint(2 * mm, mm));
  slot->Scale(2, 1);
  EXPECT_EQ(slot->Location(), TQelPoint(4 * mm, mm));
  EXPECT_EQ(slot->Segments().GetItem(1)->EndLocation, TQelPoint(24 * mm, 11 * mm));
}

// Angles that the old normalising loops never finished with: they must raise or return at once,
// and a rejected angle must leave the path as it was.
TEST_F(QelFeSlotTest, RotationRejectsNonFiniteAnglesAndReducesHugeOnes) {
  const std::unique_ptr<TQelFeSlotItem> slot = squareSlot(&tool2);
  // The corner (10, 10) is away from the origin, so a turn that was partly applied before the
  // exception would show here.
  const TQelPoint end = slot->Segments().GetItem(1)->EndLocation;
  for (const double bad :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(slot->Rotate(bad), ERangeError);
    // Clone takes its angle as a float. Infinity and NaN survive that conversion, so the copy has
    // to refuse them as Rotate does.
    EXPECT_THROW(slot->Clone({0, 0}, float(bad), false), ERangeError);
    EXPECT_EQ(slot->Segments().GetItem(1)->EndLocation, end);
  }
  slot->Rotate(1e30);  // 1e30 mod 360 in double: no loop, no lost precision in the steps
  const std::unique_ptr<TQelFeature> copy = slot->Clone({0, 0}, 3.6e12f, false);
  ASSERT_TRUE(copy);
  // A whole number of turns is no turn at all.
  const std::unique_ptr<TQelFeSlotItem> turned = squareSlot(&tool2);
  // A new square is used because the first one has already been turned by the huge angle above.
  // Two full turns must bring the corner back exactly, without rounding drift.
  turned->Rotate(720);
  EXPECT_EQ(turned->Segments().GetItem(1)->EndLocation, end);
}

TEST_F(QelFeSlotTest, CloneKeepsPathNameAndTextsAndSplitsArcsOnOddTurns) {
  TQelFeSlotItem slot({10 * mm, 0}, &tool2, true);
  slot.SetName("Outer");
  slot.SetNetName("GND");
  slot.SetAttr("a¶b");
  slot.AddSegment(
      std::make_unique<TQelPolyStepItem>(TQelPoint(-10 * mm, 0), TQelPoint(0, 0), psCCWArc));
  slot.AddSegment(
      std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 0), TQelPoint(0, 0), psCCWArc));
  // The steps could not produce a box this large, so it shows whether a clone copies the box or
  // works it out again.
  slot.BoundBox =
      TQelBox(-50 * mm, -50 * mm, 50 * mm, 50 * mm);  // as an outline grown by its offset
  std::unique_ptr<TQelFeature> same = slot.Clone({0, 0}, 0, false);
  EXPECT_EQ(same->BoundBox, slot.BoundBox);  // an outline kept in place keeps its box
  EXPECT_EQ(same->Name(), "Outer");
  EXPECT_EQ(same->NetName(), "GND");
  EXPECT_EQ(same->Attr(), "a¶b");
  EXPECT_TRUE(static_cast<TQelFeSlotItem&>(*same).Plating());

  std::unique_ptr<TQelFeature> moved = slot.Clone({mm, 0}, 0, false);
  EXPECT_EQ(moved->Location(), TQelPoint(11 * mm, 0));
  // The moved ends are (-9, 0) and (11, 0), and 1 mm of tool radius around them gives this box. It
  // is built from the step ends and not from the sweep of the arcs.
  EXPECT_EQ(moved->BoundBox, TQelBox(-10 * mm, -mm, 12 * mm, mm));  // recalculated from the steps

  // 45 degrees: each half circle now spans three quadrants and is split at the axes.
  std::unique_ptr<TQelFeature> odd = slot.Clone({0, 0}, 45, false);
  // After the turn the first half circle runs from 45 to 225 degrees and crosses the axes at 90
  // and 180, so it needs more than one step. A turn of 90 degrees puts the ends back on the axes
  // and leaves two steps.
  EXPECT_GT(static_cast<TQelFeSlotItem&>(*odd).Segments().Count(), 2);
  std::unique_ptr<TQelFeature> quarter = slot.Clone({0, 0}, 90, false);
  EXPECT_EQ(static_cast<TQelFeSlotItem&>(*quarter).Segments().Count(), 2);
}

TEST_F(QelFeSlotTest, SegmentFeaturesReadBackAsTheSameRoute) {
  TQelFeSlotItem slot({0, 0}, &tool2, false);
  slot.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 0)));
  slot.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 10 * mm),
                                                     TQelPoint(10 * mm, 5 * mm), psCWArc));
  slot.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(0, 10 * mm)));
  TQelShBasic route(2 * mm, ShRound, 0);
  route.SetTag(70);
  std::vector<std::unique_ptr<TQelFeature>> features = slot.SegmentFeatures(&route);
  ASSERT_EQ(features.size(), 3u);
  EXPECT_EQ(features[0]->Tag(), 2);
  const auto* arc = dynamic_cast<const TQelFeArc*>(features[1].get());
  ASSERT_TRUE(arc);
  EXPECT_TRUE(arc->ClockWise());
  // A feature carries its own start, which a step does not, so it has to be filled in from the
  // previous step's end.
  EXPECT_EQ(arc->Location(), TQelPoint(10 * mm, 0));

  TQelList layerSet;
  // Moving hands the features over to the list, so the entries of the vector must not be used
  // after this loop.
  for (auto& f : features) layerSet.Add(std::move(f));
  TQelShDrillTool tool(100000, false);
  // The tool is written to as well as read: it goes in 0.1 mm wide and comes out with the route's
  // 2 mm. Its plating flag decides the name the new slot gets.
  TQelFeSlotItem back(layerSet, 0, &tool, nullptr);
  EXPECT_EQ(back.Name(), "SlotUnPlated");
  EXPECT_TRUE(back.Colocated(slot, false));
  EXPECT_EQ(tool.Width(), 2 * mm);  // the route aperture's width
}

TEST_F(QelFeSlotTest, CloneToSegmentsWritesARouteLayerThatReadsBack) {
  TQelFeSlotItem slot({0, 0}, &tool2, true);
  slot.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 0)));
  slot.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 10 * mm),
                                                     TQelPoint(10 * mm, 5 * mm), psCCWArc));
  TQelLayerItem layer(260);
  TQelShDrillTool empty(mm, true);
  EXPECT_THROW(TQelFeSlotItem(layer, 0, &empty, nullptr), EAssertionFailed);  // no sets yet

  // The tool's tag is what the aperture is looked up by, so it has to be set before the first run.
  tool2.SetTag(65);
  slot.CloneToSegments(layer);  // no aperture of tag 65 yet: a round one of the tool's width
  ASSERT_EQ(layer.ShapeCount(), 1);
  auto* made = dynamic_cast<TQelShBasic*>(layer.FShapes.GetItem(0));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Width(), 2 * mm);
  EXPECT_EQ(made->Tag(), 65);
  slot.CloneToSegments(layer);  // the second run finds it
  EXPECT_EQ(layer.ShapeCount(), 1);
  // Each run adds one feature per step, so two runs of a two-step slot leave four features but
  // share one aperture.
  EXPECT_EQ(layer.FeatureCount(), 4);

  TQelShDrillTool tool(100000, true);
  TQelFeSlotItem back(layer, 2, &tool, nullptr);  // the second run starts at feature 2
  EXPECT_EQ(back.Name(), "SlotPlated");
  EXPECT_TRUE(back.Plating());
  EXPECT_TRUE(back.Colocated(slot, false));
}

TEST_F(QelFeSlotTest, TextAndSvgForms) {
  const std::unique_ptr<TQelFeSlotItem> slot = squareSlot(&tool2);
  const QString text = slot->ToString();
  EXPECT_TRUE(text.contains("\r\nSegment 0: Line to ")) << qPrintable(text);
  EXPECT_TRUE(text.contains("\r\nPlated milling track\r\nCounter-clockwise closed loop contour"));
  slot->ReverseDirection();
  EXPECT_TRUE(slot->ToString().endsWith("\r\nClockwise closed loop contour"));

  // A closed outline of a hair-thin tool is filled, a 0.05 mm tool strokes it.
  // clang-format off
  const struct { int32_t width; bool filled; } fills[] = {{40000, true}, {50000, false}};
  // clang-format on
  for (const auto& c : fills) {
    TQelShDrillTool tool(c.width, true);
    QByteArray svg;
    squareSlot(&tool)->WriteToSvg(svg);
    const QStringList lines = svgTextLines(svg);
    // The seven lines are the opening tag, the move to the start, four line steps and the closing
    // mark.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0].contains("fill=\"none\""), !c.filled) << c.width;
    EXPECT_EQ(lines[1], "      d=\"M 0.0 0.0");
    EXPECT_EQ(lines[2], "         L 10.0 0.0");
    EXPECT_EQ(lines[6], "\" />");
  }
  TQelFeSlotItem arc({mm, 0}, &tool2, false);
  arc.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(0, mm), TQelPoint(0, 0), psCCWArc));
  arc.SetName("outer");
  QByteArray contour;
  arc.WriteToSvgContour(contour);
  QStringList lines = svgTextLines(contour);
  // The slot's name picks the style: "outer" is written with stroke width 0, while "Inner" is
  // stroked with the tool's 2 mm and filled black.
  EXPECT_EQ(lines[0], "<path class=\"QELSlot_outer\" stroke-width=\"0\"");
  // An SVG arc lists both radii, the rotation, the large-arc flag, the sweep flag and the end. A
  // quarter turn is the small arc, hence 0, and its counter-clockwise turn is written as sweep 1.
  EXPECT_EQ(lines[2], "         A 1.0 1.0 0 0 1 0.0 1.0");
  contour.clear();
  arc.SetName("Inner");
  arc.WriteToSvgContour(contour);
  lines = svgTextLines(contour);
  EXPECT_EQ(lines[0],
            "<path class=\"QELSlot_Inner\" stroke=\"black\" stroke-width=\"2.0\" fill=\"black\"");
}

TEST_F(QelFeSlotTest, StreamRecordEndsWithFlagsAndSteps) {
  const std::unique_ptr<TQelFeSlotItem> slot = squareSlot(&tool2);
  QBuffer whole, mech;
  whole.open(QIODevice::WriteOnly);
  mech.open(QIODevice::WriteOnly);
  slot->WriteToStream(whole);
  // The qualified call writes the base record alone. Its length tells where the slot's own bytes
  // begin, which works as long as the base part is written first.
  slot->TQelFeMech::WriteToStream(mech);
  const QByteArray tail = whole.data().mid(mech.data().size());
  // Seven bytes are read below: two flags, one type byte and a four-byte step count. The buffer
  // gets its data before it is opened, since QBuffer ignores setData while open.
  ASSERT_GE(tail.size(), 7);
  EXPECT_EQ(tail[0], 1);  // originally closed
  EXPECT_EQ(tail[1], 0);  // counter-clockwise
  EXPECT_EQ(uint8_t(tail[2]), uint8_t(CTQelListPolyStep));
  QBuffer in;
  in.setData(tail.mid(3, 4));
  in.open(QIODevice::ReadOnly);
  EXPECT_EQ(BinaryStream::readInt32(in), 4);
}

}  // namespace

namespace {

// The plain measure of a slot's gap to a closed path of straight steps: every pair of segments,
// the nearest of their ends to the other segment, none when they cross.
double plainSlotGap(const std::vector<QPointF>& slot, std::vector<QPointF> path, double routWidth) {
  // The path is taken by value so that the closing point can be appended. It must not be empty,
  // and if it already ends on its start the extra edge has no length, which the test for len == 0
  // below keeps from dividing by zero.
  path.push_back(path.front());
  const auto toSegment = [](QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double len = QPointF::dotProduct(ab, ab);
    const double t = len == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, ab) / len, 0.0, 1.0);
    const QPointF d = p - (a + ab * t);
    return std::sqrt(QPointF::dotProduct(d, d));
  };
  // The sign tells on which side of the line through a and b the point lies: 1 for left, -1 for
  // right and 0 on the line itself.
  const auto side = [](QPointF a, QPointF b, QPointF p) {
    const double c = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
    return (c > 0) - (c < 0);
  };
  double best = INFINITY;
  for (size_t i = 0; i + 1 < slot.size(); ++i)
    for (size_t j = 0; j + 1 < path.size(); ++j) {
      const QPointF a = slot[i], b = slot[i + 1], c = path[j], d = path[j + 1];
      // Both segments have to separate the other's ends for a true crossing. Mere touching gives a
      // product of 0 and falls through to the end distances, which are then 0 and lead to the same
      // result.
      if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0)
        return -routWidth / 2;
      best = std::min(
          {best, toSegment(c, a, b), toSegment(d, a, b), toSegment(a, c, d), toSegment(b, c, d)});
    }
  // Distances are taken from the centre line, so half the rout's width comes off: 5 mm with a 2 mm
  // rout leaves a gap of 4 mm. A negative result means the rout reaches over the path.
  return best - routWidth / 2;
}

}  // namespace

// A long rout beside regions of many edges is measured by the pairs of steps whose boxes come
// near, not by every pair: the gap stays what every pair gives, wherever the nearest pair lies.
TEST_F(QelFeSlotTest, GapToARegionAgreesWithEveryPairOfSteps) {
  // The fixed seed makes a failing round come up again on the next run, and the trace below names
  // that round.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> wiggle(-400000, 400000);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    // A zigzag rout of 80 steps along x, and a region of 150 edges somewhere beside or over it.
    std::vector<QPointF> route;
    auto slot = std::make_unique<TQelFeSlotItem>(TQelPoint(0, 0), &tool2, false);
    route.emplace_back(0, 0);
    for (int k = 1; k <= 80; ++k) {
      const TQelPoint p(k * mm, wiggle(rng));
      slot->AddSegment(std::make_unique<TQelPolyStepItem>(p));
      route.emplace_back(p.X, p.Y);
    }
    std::unique_ptr<TQelPolygonAdv> region =
        TQelPolygonAdv::CreateOuterRegularPolygon(3 * mm + wiggle(rng) * 5, 150, double(round));
    // The shift runs from -5 to 85 mm in X and from -2 to 6 mm in Y, so regions fall beside the
    // rout, across it and past its ends. The remainder is made signed before 5 mm is taken off, or
    // it could not go below zero.
    region->Offset(TQelPoint(int32_t(rng() % (90 * mm)) - 5 * mm, 2 * mm + wiggle(rng) * 10));
    const TQelPolygon& ring = region->Outer();
    std::vector<QPointF> path{QPointF(ring.Start.X, ring.Start.Y)};
    for (qsizetype i = 0; i < ring.Segments().Count(); ++i)
      path.emplace_back(ring.Segments().GetItem(i)->EndLocation.X,
                        ring.Segments().GetItem(i)->EndLocation.Y);
    TQelPoint onPath, onSlot;
    // The tolerance is a thousandth of one coordinate unit, which leaves room for floating-point
    // rounding only. The two points are outputs the call needs; just the gap is compared.
    EXPECT_NEAR(SlotGapToPath(*slot, ring, true, onPath, onSlot), plainSlotGap(route, path, 2 * mm),
                1e-3);
  }
}
