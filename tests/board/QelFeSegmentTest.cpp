/*
 * Exercises line and arc features, the strokes a brush leaves along a path: box, area, angles,
 * overlap, contact, clearance, transforms, clones, records and texts. A segment holds its start as
 * the location, its end, and a pointer to a brush that has to outlive it; an arc adds a centre and
 * a direction. Setters and transforms change these in place and have to leave the stored box
 * matching, so many tests read the box after a change. Lengths are in nanometres and angles in
 * degrees, with clockwise arcs turning through negative angles.
 */
#include "board/QelFeSegment.h"

#include "board/FeatureTestKit.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/BinaryStream.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Googletest builds a new fixture for each test, so a test may alter a brush, for example give it
// an ID, without affecting the others. The shared unit state lives outside the fixture and is
// reset on both sides instead.
class QelFeSegmentTest : public testing::Test {
protected:
  void SetUp() override { resetQelUnitStateForTesting(); }
  void TearDown() override { resetQelUnitStateForTesting(); }

  TQelShBasic round200{200000, ShRound, 0};  // the usual track brush
  // Same width as the round brush, so where the two give different answers, the form of the brush
  // is the cause.
  TQelShBasic square200{200000, ShSquare, 0};
};

}  // namespace

TEST_F(QelFeSegmentTest, LineBoxAndAreaCoverTheStroke) {
  TQelFeLine line({0, 0}, {10000000, 0}, &round200);
  EXPECT_EQ(line.BoundBox, TQelBox(-100000, -100000, 10100000, 100000));
  // The swept rectangle is 10000000 * 200000 = 2e12. The two round ends together make one full
  // disc of radius 100000, adding pi * 1e10.
  EXPECT_EQ(line.Area(), int64_t(2000000000000) + Round(kPi * 1e10));
  EXPECT_DOUBLE_EQ(line.Length(), 10000000);

  // A brush that is no primitive strokes with its box's width.
  auto outline = TQelShPolygonShape::CreateOuterRectangle(300000, 100000);
  TQelFeLine wide({0, 0}, {1000000, 0}, outline.get());
  // The brush's own area stands in for the two ends, as the disc does for a round brush: 3e11 for
  // the stroke plus the area of the outline.
  EXPECT_EQ(wide.Area(), int64_t(1000000) * 300000 + outline->Area());
  TQelFeArc half({1000000, 0}, {-1000000, 0}, {0, 0}, false, &round200);
  // An arc uses its path length in place of a line's: a half circle of radius 1000000 is pi *
  // 1000000 long. Stroke and ends are rounded separately before they are added, and the expected
  // value has to do the same.
  EXPECT_EQ(half.Area(), Round(kPi * 1000000 * 200000) + Round(kPi * 1e10));

  // Moving the end has to refresh the box as well as the angle. The line now points straight down,
  // which reads as -90 and not 270.
  line.SetEndLocation({0, -3000000});
  EXPECT_EQ(line.BoundBox, TQelBox(-100000, -3100000, 100000, 100000));
  EXPECT_DOUBLE_EQ(line.Angle(), -90);
}

TEST_F(QelFeSegmentTest, ASegmentNeedsABrush) {
  // Written out as try and catch because the message is checked too, which EXPECT_THROW cannot do.
  // FAIL runs only if the constructor returns normally.
  try {
    TQelFeLine line({0, 0}, {1, 1}, nullptr);
    FAIL() << "made a line without a brush";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "FShape can not be nil");
  }
  EXPECT_THROW(TQelFeArc({1, 0}, {0, 1}, {0, 0}, false, nullptr), EAssertionFailed);
}

TEST_F(QelFeSegmentTest, ArcMeasures) {
  // clang-format off
  const struct { const char* name; TQelPoint start, end; bool cw; float central; } rows[] = {
      {"QuarterCcw",   {1000000, 0}, {0, 1000000}, false,   90},
      {"QuarterCw",    {1000000, 0}, {0, 1000000}, true,  -270},
      {"HalfCw",       {0, 1000000}, {0, -1000000}, true, -180},
      {"FullCircleCw", {1000000, 0}, {1000000, 0}, true,     0},
      {"FullCircleCcw",{1000000, 0}, {1000000, 0}, false,    0},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TQelFeArc arc(row.start, row.end, {0, 0}, row.cw, &round200);
    // The sign gives the direction. From (1000000, 0) to (0, 1000000) is 90 counter-clockwise, but
    // clockwise it is the long way round, -270. Equal ends give 0 in either direction.
    EXPECT_FLOAT_EQ(arc.CentralAngle(), row.central);
    EXPECT_DOUBLE_EQ(arc.Radius(), 1000000);
    // Length follows from the size of the central angle, so -270 gives 1.5 * pi * 1000000, and an
    // arc with equal ends has length 0 although its box is that of the whole circle.
    EXPECT_NEAR(arc.Length(), std::fabs(row.central) / 180 * kPi * 1000000, 1e-6);
  }
  TQelFeArc quarter({1000000, 0}, {0, 1000000}, {0, 0}, false, &round200);
  // A point on an axis belongs to the quadrants on both sides of it: the start on the positive X
  // axis to 1 and 4, the end on the positive Y axis to 1 and 2.
  EXPECT_EQ(quarter.QuadrantCenterToLocation(), TQuadrant({1, 4}));
  EXPECT_EQ(quarter.QuadrantCenterToEnd(), TQuadrant({1, 2}));
  EXPECT_FLOAT_EQ(quarter.QuadrantLimit({}), 180);  // the end's quadrants, turning on
  // Quadrant 1 ends at 90 degrees. With the empty set above, the answer is the end of quadrant 2,
  // the farther of the two the end point lies in.
  EXPECT_FLOAT_EQ(quarter.QuadrantLimit({1}), 90);
}

TEST_F(QelFeSegmentTest, ArcBoxCoversTheAxisExtremesItPasses) {
  // A brush of size zero adds no margin, so the boxes below are those of the bare path. The
  // clockwise ThreeQuarter row passes (0, -1000000) and (-1000000, 0), which widens its box on
  // both axes, while InsideOctant runs from 30 to 60 degrees and meets no axis.
  TQelShBasic point{0, ShRound, 0};
  // clang-format off
  const struct { const char* name; TQelPoint start, end, center; bool cw; TQelBox box; } rows[] = {
      // The bulge (707107, 707107) of a quarter arc lies inside its end points' box already.
      {"QuarterCcw",   {1000000, 0}, {0, 1000000}, {0, 0}, false, {0, 0, 1000000, 1000000}},
      {"ThreeQuarter", {1000000, 0}, {0, 1000000}, {0, 0}, true,  {-1000000, -1000000, 1000000, 1000000}},
      {"HalfOverTop",  {1000000, 0}, {-1000000, 0}, {0, 0}, false, {-1000000, 0, 1000000, 1000000}},
      {"FullCircle",   {0, 1000000}, {0, 1000000}, {0, 0}, true,  {-1000000, -1000000, 1000000, 1000000}},
      {"InsideOctant", {866025, 500000}, {500000, 866025}, {0, 0}, false, {500000, 500000, 866025, 866025}},
      // A quadrant piece whose end was rounded one nanometre past the axis adds no extreme.
      {"RoundedEnd",   {1000000, 0}, {-1, 1000000}, {0, 0}, false, {-1, 0, 1000000, 1000000}},
      {"OffCentre",    {3000000, 2000000}, {1000000, 2000000}, {2000000, 2000000}, true,
                       {1000000, 1000000, 3000000, 2000000}},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TQelFeArc arc(row.start, row.end, row.center, row.cw, &point);
    EXPECT_EQ(arc.BoundBox, row.box);
  }
  // With a brush, every covered point carries the brush's box.
  TQelFeArc full({0, 1000000}, {0, 1000000}, {0, 0}, false, &round200);
  EXPECT_EQ(full.BoundBox, TQelBox(-1100000, -1100000, 1100000, 1100000));
  // Turning the direction keeps the box honest.
  TQelFeArc quarter({1000000, 0}, {0, 1000000}, {0, 0}, false, &point);
  // The ends stay put but the path now goes the long way round, past the lowest and leftmost
  // points, so the box has to be worked out anew from the direction.
  quarter.SetClockWise(true);
  EXPECT_EQ(quarter.BoundBox, TQelBox(-1000000, -1000000, 1000000, 1000000));
}

// In the overlap names, the first half is the end of the other line that lies on this one, and the
// second half is the end of this line that lies on the other. For (0, 0)-(100, 0) against (50,
// 0)-(150, 0) these are the other's start and this one's end, hence scrOverlapStEn. Identical
// lines report scrCovers and not scrCoveredBy.
TEST_F(QelFeSegmentTest, LineCheckClassifiesCollinearLines) {
  // clang-format off
  const struct { const char* name; TQelPoint p1, p2, q1, q2; TQelFeSegmentCheckResult result; } rows[] = {
      {"InsideIt",        {0, 0}, {100, 0}, {20, 0}, {80, 0},   scrCovers},
      {"Identical",       {0, 0}, {100, 0}, {0, 0},  {100, 0},  scrCovers},
      {"AroundIt",        {20, 0}, {80, 0}, {0, 0},  {100, 0},  scrCoveredBy},
      {"StartInStart",    {0, 0}, {100, 0}, {50, 0}, {150, 0},  scrOverlapStEn},
      {"StartInBoth",     {0, 0}, {100, 0}, {50, 0}, {-50, 0},  scrOverlapStSt},
      {"EndInStart",      {0, 0}, {100, 0}, {-50, 0}, {50, 0},  scrOverlapEnSt},
      {"EndInEnd",        {0, 0}, {100, 0}, {150, 0}, {50, 0},  scrOverlapEnEn},
      {"Diagonal",        {0, 0}, {100, 100}, {25, 25}, {75, 75}, scrCovers},
      {"OtherCarrier",    {0, 0}, {100, 0}, {20, 1}, {80, 1},   scrSeparate},
      {"Crossing",        {0, 0}, {100, 0}, {50, -50}, {50, 50}, scrSeparate},
      {"SameLineApart",   {0, 0}, {100, 0}, {300, 0}, {400, 0}, scrSeparate},
  };
  // clang-format on
  TQelShBasic thin{0, ShRound, 0};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TQelFeLine p(row.p1, row.p2, &thin), q(row.q1, row.q2, &thin);
    EXPECT_EQ(p.Check(q, true), row.result);
  }
  TQelFeLine p({0, 0}, {100, 0}, &thin), q({20, 0}, {80, 0}, &round200);
  // With the flag false only the centre lines are compared, so the wider brush of the second line
  // makes no difference.
  EXPECT_EQ(p.Check(q, false), scrCovers);
  EXPECT_EQ(p.Check(q, true), scrSeparate);  // another brush
  TQelFeArc arc({100, 0}, {0, 100}, {0, 0}, false, &thin);
  EXPECT_EQ(p.Check(arc, false), scrSeparate);
  // Far-apart coordinates overflow the 64-bit cross products instead of wrapping.
  TQelFeLine far1({-2000000000, -2000000000}, {2000000000, 2000000000}, &thin);
  // The coordinates fit 32 bits, but both lines span 4000000000 on each axis. The product of two
  // such spans is 1.6e19, beyond the 64-bit limit of about 9.2e18, so an exception replaces a
  // wrong classification.
  TQelFeLine far2({-2000000000, 2000000000}, {2000000000, -2000000000}, &thin);
  EXPECT_THROW(far1.Check(far2, false), EIntOverflow);
}

TEST_F(QelFeSegmentTest, ColocatedSegmentsShareTheirEnds) {
  TQelFeLine line({0, 0}, {100, 50}, &round200);
  // For lines the order of the ends does not matter, as both orders describe the same stroke.
  TQelFeLine reversed({100, 50}, {0, 0}, &round200);
  TQelFeLine otherBrush({0, 0}, {100, 50}, &square200);
  TQelFeLine shifted({0, 1}, {100, 50}, &round200);
  EXPECT_TRUE(line.Colocated(reversed, true));
  EXPECT_FALSE(line.Colocated(otherBrush, true));
  EXPECT_TRUE(line.Colocated(otherBrush, false));
  EXPECT_FALSE(line.Colocated(shifted, false));

  const TQelPoint a(1000, 0), b(0, 1000), c(0, 0);
  // Reversing an arc's ends keeps the same path only if the direction is reversed too. Otherwise
  // the two arcs are complementary parts of one circle. A different centre gives another curve
  // between the same ends.
  TQelFeArc arc(a, b, c, false, &round200);
  // clang-format off
  const struct { const char* name; TQelPoint s, e, c; bool cw; bool colocated; } rows[] = {
      {"Same",              a, b, c, false, true},
      {"SameEndsOtherTurn", a, b, c, true,  false},
      {"ReversedOtherTurn", b, a, c, true,  true},
      {"ReversedSameTurn",  b, a, c, false, false},
      {"OtherCentre",       a, b, {1000, 1000}, true, false},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TQelFeArc other(row.s, row.e, row.c, row.cw, &round200);
    EXPECT_EQ(arc.Colocated(other, true), row.colocated);
    // Between arcs, Check finds no partial overlap here: it answers scrCovers for colocated arcs
    // and scrSeparate for the others in the table.
    EXPECT_EQ(arc.Check(other, true), row.colocated ? scrCovers : scrSeparate);
  }
  TQelFeLine chord(a, b, &round200);
  // The answer depends on which segment is asked. An arc wants another arc, while a line compares
  // just the ends, so swapping the two operands can change the result.
  EXPECT_FALSE(arc.Colocated(chord, false));
  EXPECT_TRUE(chord.Colocated(arc, false));  // the segment rule does not look at the kind
}

// Only the two end points are candidates here, not the path between them, and the distance comes
// back squared and without regard to the brush. For the stroke's edge the tests use
// ShortestDistanceTo.
TEST_F(QelFeSegmentTest, ClosestPointIsTheNearerEnd) {
  TQelFeLine line({0, 0}, {100, 0}, &round200);
  int64_t sqr = 0;
  EXPECT_EQ(line.ClosestPointTo({90, 10}, sqr), TQelPoint(100, 0));
  // From (90, 10) to (100, 0) is 10 on both axes: 100 + 100 = 200.
  EXPECT_EQ(sqr, 200);
  EXPECT_EQ(line.ClosestPointTo({50, 7}, sqr), TQelPoint(0, 0));  // a tie keeps the start
  EXPECT_EQ(sqr, 2549);
  // Against the end at X = 100 the difference is 2147483747, just over the 32-bit maximum of
  // 2147483647. The call throws and does not return a wrapped distance.
  EXPECT_THROW(line.ClosestPointTo({-2147483647, 0}, sqr), EIntOverflow);
}

TEST_F(QelFeSegmentTest, DistanceToAPointReachesTheStrokeEdge) {
  TQelFeLine line({0, 0}, {10000000, 0}, &round200);
  TQelFeArc quarter({1000000, 0}, {0, 1000000}, {0, 0}, false, &round200);
  // With start and end equal, this arc stands for the whole circle when distances are measured,
  // although its central angle reads 0.
  TQelFeArc full({1000000, 0}, {1000000, 0}, {0, 0}, false, &round200);
  // clang-format off
  const struct { const char* name; const TQelFeature* f; TQelPoint to; double distance; TQelPoint at; } rows[] = {
      {"LineMiddle",     &line,    {5000000, 500000},  400000,  {5000000, 100000}},
      {"LineBeyondEnd",  &line,    {10300000, 400000}, 400000,  {10060000, 80000}},
      {"ArcBulge",       &quarter, {2000000, 2000000}, 2828427.12474619 - 1100000, {777817, 777817}},
      // Behind the centre the line through it meets the arc on the far side, as measured.
      {"ArcBehindCentre", &quarter, {-500000, -500000}, 1607107.09, {636396, 636396}},
      {"ArcCentre",      &quarter, {0, 0},             900000,  {0, 900000}},
      // The whole circle is the arc: the top is nearest, not the start.
      {"FullCircleTop",  &full,    {0, 3000000},       1900000, {0, 1100000}},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    double d = 0;
    // The distance is taken to the path and then shortened by half the brush, and the point moves
    // by the same amount. Beyond the line's end, (300000, 400000) away is 500000, less 100000 is
    // 400000, and the point is the end plus 100000 * (0.6, 0.8) = (10060000, 80000). From an arc's
    // centre the inner edge is met first, at 1000000 - 100000 = 900000.
    const TQelPoint at = row.f->ShortestDistanceTo(row.to, d);
    EXPECT_NEAR(d, row.distance, 1.0);
    // Points are rounded to whole nanometres, so one unit of difference is allowed.
    EXPECT_NEAR(at.X, row.at.X, 1);
    EXPECT_NEAR(at.Y, row.at.Y, 1);
  }
  double d = 0;
  EXPECT_EQ(line.ShortestDistanceTo(quarter, d), QelNoPoint);  // not a rout slot
  EXPECT_EQ(d, QelNoDistance);
}

TEST_F(QelFeSegmentTest, TransformationsMoveEveryPointAndTheBox) {
  // Without brush width the boxes in the table follow from the transformed path alone.
  TQelShBasic point{0, ShRound, 0};
  // clang-format off
  const struct { const char* name; void (*apply)(TQelFeature&);
                 TQelPoint start, end, center; bool cw; TQelBox box; } rows[] = {
      {"Rotate90Ccw", [](TQelFeature& f) { f.Rotate90(true); },
       {0, 1000}, {1000, 2000}, {1000, 1000}, true, {0, 1000, 1000, 2000}},
      {"Rotate90Cw",  [](TQelFeature& f) { f.Rotate90(false); },
       {0, -1000}, {-1000, -2000}, {-1000, -1000}, true, {-1000, -2000, 0, -1000}},
      {"MirrorX",     [](TQelFeature& f) { f.Mirror(0, true); },
       {-1000, 0}, {-2000, -1000}, {-1000, -1000}, false, {-2000, -1000, -1000, 0}},
      {"MirrorY",     [](TQelFeature& f) { f.Mirror(500, false); },
       {1000, 1000}, {2000, 2000}, {1000, 2000}, false, {1000, 1000, 2000, 2000}},
      {"Offset",      [](TQelFeature& f) { f.Offset({5, -5}); },
       {1005, -5}, {2005, -1005}, {1005, -1005}, true, {1005, -1005, 2005, -5}},
      {"Scale",       [](TQelFeature& f) { f.Scale(2, 3); },
       {2000, 0}, {4000, -3000}, {2000, -3000}, true, {2000, -3000, 4000, 0}},
      {"HalfTurn",    [](TQelFeature& f) { f.Rotate(180); },
       {-1000, 0}, {-2000, 1000}, {-1000, 1000}, true, {-2000, 0, -1000, 1000}},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A quarter arc from (1000, 0) about (1000, -1000) to (2000, -1000), counter-clockwise.
    TQelFeArc arc({1000, 0}, {2000, -1000}, {1000, -1000}, true, &point);
    // Seen from the centre, the start lies at 90 degrees and the end at 0, so counter-clockwise
    // takes 270 degrees and clockwise the short 90. The direction is set back to clockwise before
    // the transform, and the table's boxes are those of that quarter.
    arc.SetClockWise(false);
    ASSERT_EQ(arc.CentralAngle(), 270);
    arc.SetClockWise(true);
    row.apply(arc);
    EXPECT_EQ(arc.Location(), row.start);
    EXPECT_EQ(arc.EndLocation(), row.end);
    // The centre has to take the same transform as the ends. Under Mirror(500, false), Y becomes
    // 1000 - Y, so the centre's -1000 becomes 2000.
    EXPECT_EQ(arc.Center(), row.center);
    EXPECT_EQ(arc.ClockWise(), row.cw);  // mirroring turns the direction
    EXPECT_EQ(arc.BoundBox, row.box);

    // The line shares the arc's ends, so the same rows serve for it, leaving out centre, direction
    // and box.
    TQelFeLine line({1000, 0}, {2000, -1000}, &point);
    row.apply(line);
    EXPECT_EQ(line.Location(), row.start);
    EXPECT_EQ(line.EndLocation(), row.end);
  }
}

TEST_F(QelFeSegmentTest, ChangeDirectionSwapsTheEnds) {
  TQelFeLine line({0, 0}, {100, 0}, &round200);
  line.ChangeDirection();
  EXPECT_EQ(line.Location(), TQelPoint(100, 0));
  EXPECT_EQ(line.EndLocation(), TQelPoint(0, 0));
  TQelFeArc arc({1000, 0}, {0, 1000}, {0, 0}, false, &round200);
  const TQelBox box = arc.BoundBox;
  // Swapping the ends also flips the direction, so the arc still covers the same quarter: the
  // angle goes from 90 to -90 and the box is unchanged.
  arc.ChangeDirection();
  EXPECT_EQ(arc.Location(), TQelPoint(0, 1000));
  EXPECT_TRUE(arc.ClockWise());
  EXPECT_FLOAT_EQ(arc.CentralAngle(), -90);
  EXPECT_EQ(arc.BoundBox, box);
}

TEST_F(QelFeSegmentTest, ClonesTurnAboutTheOriginThenMove) {
  TQelFeArc arc({1000000, 0}, {0, 1000000}, {0, 0}, false, &round200);
  arc.SetTag(7);
  arc.SetNetName("N1");
  auto copy = arc.Clone({10, 20}, 90, true);
  auto* a = dynamic_cast<TQelFeArc*>(copy.get());
  ASSERT_NE(a, nullptr);
  // The clone is an object of its own with a new ID, while tag, net name and brush are taken over.
  EXPECT_NE(a->ID(), arc.ID());
  EXPECT_EQ(a->Shape(), &round200);
  EXPECT_EQ(a->Tag(), 7);
  EXPECT_EQ(a->NetName(), "N1");
  // The start (1000000, 0) turns to (0, 1000000) and then moves by (10, 20). Moving first would
  // turn the offset as well and give another place.
  EXPECT_EQ(a->Location(), TQelPoint(10, 1000020));
  EXPECT_EQ(a->EndLocation(), TQelPoint(-999990, 20));
  EXPECT_EQ(a->Center(), TQelPoint(10, 20));
  EXPECT_FALSE(a->ClockWise());  // Mirrored has no effect on segments
  EXPECT_EQ(a->BoundBox, TQelBox(-1099990, -99980, 100010, 1100020));

  TQelFeLine line({0, 0}, {1000, 0}, &round200);
  auto lineCopy = line.Clone({0, 0}, 45, false);
  auto* l = dynamic_cast<TQelFeLine*>(lineCopy.get());
  ASSERT_NE(l, nullptr);
  // 1000 * cos 45 is 707.1 on both axes, rounded to 707.
  EXPECT_EQ(l->EndLocation(), TQelPoint(707, 707));
  // A clone turned by an odd angle keeps a box that still holds its stroke.
  EXPECT_TRUE(l->BoundBox.PointInside(l->EndLocation()));
  EXPECT_GT(l->BoundBox.GetWidth(), 1000);
  // An angle that is not a number is refused with an exception, so no clone with meaningless
  // coordinates comes out.
  EXPECT_THROW(line.Clone({0, 0}, NAN, false), ERangeError);
}

TEST_F(QelFeSegmentTest, CutOnBoundBoxClipsTheEndsOutside) {
  // Zero width makes the box after the cut equal to the span of the two ends, which the loop below
  // relies on.
  TQelShBasic point{0, ShRound, 0};
  const TQelBox box(0, 0, 1000, 1000);
  // clang-format off
  const struct { const char* name; TQelPoint start, end; bool cut; TQelPoint newStart, newEnd; } rows[] = {
      {"EndOutside",   {500, 500}, {1500, 500},  true,  {500, 500}, {1000, 500}},
      {"StartOutside", {500, -500}, {500, 500},  true,  {500, 0},   {500, 500}},
      {"Inside",       {100, 100}, {900, 900},   false, {100, 100}, {900, 900}},
      {"AroundIt",     {-100, 500}, {1100, 500}, false, {-100, 500}, {1100, 500}},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TQelFeLine line(row.start, row.end, &point);
    // The return value tells whether an end was moved. A line with both ends outside is left
    // alone, even where it passes through the box, as the AroundIt row shows.
    EXPECT_EQ(line.CutOnBoundBox(box), row.cut);
    EXPECT_EQ(line.Location(), row.newStart);
    EXPECT_EQ(line.EndLocation(), row.newEnd);
    // The cleared box is empty, so after the two unions it spans exactly the two expected ends.
    // Comparing it shows that the cut also refreshes the line's own box.
    TQelBox spanned = TQelBox::Cleared();
    spanned.Union(row.newStart);
    spanned.Union(row.newEnd);
    EXPECT_EQ(line.BoundBox, spanned);
  }
  // An arc leaving the box through its top: the end moves onto the circle at the side.
  TQelFeArc arc({1000000, 0}, {0, 1000000}, {0, 0}, false, &point);
  EXPECT_TRUE(arc.CutOnBoundBox(TQelBox(0, 0, 2000000, 600000)));
  EXPECT_EQ(arc.Location(), TQelPoint(1000000, 0));
  // The cut end keeps to the circle: at Y = 600000, X is the root of 1000000 squared less 600000
  // squared, which is 800000.
  EXPECT_EQ(arc.EndLocation(), TQelPoint(800000, 600000));
}

TEST_F(QelFeSegmentTest, ConnectionUsesMarginsOnBothAxes) {
  TQelFeLine a({0, 0}, {1000, 0}, &round200);
  TQelFeLine b({1010, 5}, {2000, 0}, &round200);
  EXPECT_FALSE(a.IsConnectedWith(b, 9));
  // The margin is inclusive and applies to X and Y separately. The gap is 10 by 5, so 9 fails on X
  // and 10 passes, although the straight distance of about 11.2 is larger than the margin.
  EXPECT_TRUE(a.IsConnectedWith(b, 10));
  TQelFeLine c({5000, 5000}, {-10, 10}, &round200);
  EXPECT_TRUE(a.IsConnectedWith(c, 10));  // start meets the other's end
}

TEST_F(QelFeSegmentTest, LineChangeAreaScalesTheLengthAboutTheMiddle) {
  TQelFeLine line({0, 0}, {1000000, 0}, &round200);
  // The argument is a percentage of area and the length changes by its square root: 21 gives a
  // factor of 1.1, so 1000000 becomes 1100000 about the fixed middle at 500000. The brush keeps
  // its size, and so the box its height.
  line.ChangeArea(21);
  EXPECT_EQ(line.Location(), TQelPoint(-50000, 0));
  EXPECT_EQ(line.EndLocation(), TQelPoint(1050000, 0));
  EXPECT_EQ(line.BoundBox, TQelBox(-150000, -100000, 1150000, 100000));
  line.ChangeArea(100);  // out of range: nothing
  EXPECT_EQ(line.EndLocation(), TQelPoint(1050000, 0));
  // A quarter of the area means half the length: 1100000 becomes 550000, which is 275000 on either
  // side of 500000.
  line.ChangeArea(-75);
  EXPECT_EQ(line.Location(), TQelPoint(225000, 0));
  EXPECT_EQ(line.EndLocation(), TQelPoint(775000, 0));
}

TEST_F(QelFeSegmentTest, LineParallelToAxes) {
  // The relative allowance at Y = 1000000 is 100, so a rise of 90 still counts as level without a
  // margin, while the rise of 200 further down needs one. Across, the smaller X is 0 and allows
  // nothing, so the full 5000 has to be given.
  TQelFeLine flat({0, 1000000}, {5000, 1000090}, &round200);
  EXPECT_TRUE(flat.ParallelToXAxis(0));  // within 1e-4 of the smaller Y
  EXPECT_FALSE(flat.ParallelToYAxis(0));
  EXPECT_TRUE(flat.ParallelToYAxis(5000));
  TQelFeLine tilted({0, 1000000}, {5000, 1000200}, &round200);
  EXPECT_FALSE(tilted.ParallelToXAxis(0));
  EXPECT_TRUE(tilted.ParallelToXAxis(200));
}

TEST_F(QelFeSegmentTest, LineContacts) {
  TQelFeLine line({0, 0}, {10000000, 0}, &round200);
  // clang-format off
  const struct { const char* name; TQelBox box; bool hits; } boxes[] = {
      {"OnCentreLine",    {4000000, -50000, 4100000, 50000},    true},
      {"CrossesAnEdge",   {4000000, 90000, 4100000, 300000},    true},
      {"RoundCap",        {-150000, -20000, -80000, 20000},     true},
      {"CornerBesideCap", {-100000, 80000, -90000, 100000},     false},
      {"AboveTheStroke",  {4000000, 100001, 4100000, 300000},   false},
  };
  // clang-format on
  for (const auto& row : boxes) {
    SCOPED_TRACE(row.name);
    // The round end is measured as a circle and not by its box. In CornerBesideCap the nearest
    // corner (-90000, 80000) is about 120416 from the start, outside the radius of 100000.
    EXPECT_EQ(line.IntersectsWith(row.box), row.hits);
  }
  TQelFeLine squareEnds({0, 0}, {10000000, 0}, &square200);
  // The same box as in CornerBesideCap now touches, because a square brush fills the corner that a
  // round one leaves free.
  EXPECT_TRUE(squareEnds.IntersectsWith(TQelBox(-100000, 80000, -90000, 100000)));

  // Radius 200000 against a stroke whose edge is at Y = 100000: from 250000 the pad reaches down
  // to 50000 and crosses it, from 301000 only to 101000 and stays clear.
  TQelShBasic pad{400000, ShRound, 0};
  TQelShRect rect{400000, 400000, ShSquare, 0};
  // clang-format off
  const struct { const char* name; TQelShape* shape; TQelPoint at; bool hits; } pads[] = {
      {"CrossesTheEdge",  &pad,  {5000000, 250000},   true},
      {"ClearOfTheEdge",  &pad,  {5000000, 301000},   false},
      {"OverTheCap",      &pad,  {-250000, 0},        true},
      {"OverTheStart",    &pad,  {-1, 0},             true},
      {"SquareByBox",     &rect, {5000000, 299000},   true},
  };
  // clang-format on
  for (const auto& row : pads) {
    SCOPED_TRACE(row.name);
    // A plain feature is enough here, so the answer comes from its shape and position and not from
    // its being a pad.
    TQelFeature other(row.at, row.shape);
    EXPECT_EQ(line.IntersectsWith(other), row.hits);
  }
}

TEST_F(QelFeSegmentTest, ArcContacts) {
  // The stroke is a ring section between radius 900000 and 1100000. The contacts below depend on
  // where a box or pad lies between those two, and on its being on the arc's side of the centre.
  TQelFeArc arc({1000000, 0}, {0, 1000000}, {0, 0}, false, &round200);
  EXPECT_TRUE(arc.IntersectsWith(TQelBox(650000, 650000, 750000, 750000)));    // on the bulge
  // The corner (1000000, 400000) is about 1077033 from the centre and the opposite one about
  // 1188486, so the outer edge at 1100000 runs through the box.
  EXPECT_TRUE(arc.IntersectsWith(TQelBox(1000000, 400000, 1100000, 450000)));  // the outer edge
  EXPECT_FALSE(arc.IntersectsWith(TQelBox(300000, 300000, 400000, 400000)));   // well inside
  EXPECT_FALSE(arc.IntersectsWith(TQelBox(-500000, -500000, -400000, -400000)));

  TQelShBasic pad{200000, ShRound, 0};
  TQelFeature near({780000, 780000}, &pad);  // 1.103 mm from the centre: crosses the outer edge
  // About 1272792 from the centre, less the pad's radius of 100000, still leaves 1172792, beyond
  // the outer edge.
  TQelFeature far({900000, 900000}, &pad);
  TQelFeature inner({600000, 600000}, &pad);  // 0.849 mm: crosses the inner edge
  EXPECT_TRUE(arc.IntersectsWith(near));
  EXPECT_FALSE(arc.IntersectsWith(far));
  EXPECT_TRUE(arc.IntersectsWith(inner));
}

TEST_F(QelFeSegmentTest, RecordsHoldTheEndAndArcFields) {
  // The record names the brush by its ID and not by its contents. This is the 5 read back after
  // the arc's own ID.
  round200.SetID(5);
  TQelFeArc arc({1, 2}, {3, 4}, {5, 6}, true, &round200);
  arc.SetID(9);
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  arc.WriteToStream(buffer);
  // The buffer is open for both directions and stands at the end after writing, so it goes back to
  // the start before reading. The reads below fix the field order of the record.
  buffer.seek(0);
  EXPECT_EQ(BinaryStream::readUInt8(buffer), uint8_t(CTQelFeArc));
  EXPECT_EQ(BinaryStream::readInt32(buffer), 9);
  EXPECT_EQ(BinaryStream::readInt32(buffer), 5);
  for (int v : {1, 2}) EXPECT_EQ(BinaryStream::readInt32(buffer), v);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(BinaryStream::readString(buffer), "");
  // The end comes first, then the centre, and the direction closes the record.
  for (int v : {3, 4, 5, 6}) EXPECT_EQ(BinaryStream::readInt32(buffer), v);
  EXPECT_TRUE(BinaryStream::readBoolean(buffer));
  EXPECT_TRUE(buffer.atEnd());

  TQelFeLine line({1, 2}, {3, 4}, &round200);
  QBuffer b2;
  b2.open(QIODevice::ReadWrite);
  line.WriteToStream(b2);
  // A line adds only its end to the common fields, 8 bytes, for 45 in all. The five texts are
  // empty and take their 4-byte lengths alone.
  EXPECT_EQ(b2.size(), 1 + 4 + 4 + 8 + 5 * 4 + 8);
  EXPECT_EQ(uint8_t(b2.data()[0]), uint8_t(CTQelFeLine));
}

TEST_F(QelFeSegmentTest, TextsAndVisitorHooks) {
  TQelFeLine line({0, 0}, {1500000, -2000}, &round200);
  // The text gives nanometres as millimetres, so -2000 reads -0.002, and whole values keep one
  // decimal. Only the end of the text is compared, which leaves the lines before it free.
  EXPECT_TRUE(line.ToString().endsWith("\r\nLocation: (0.0, 0.0)\r\nLine to (1.5, -0.002)"));
  TQelFeArc cw({1000000, 0}, {0, 1000000}, {0, 0}, true, &round200);
  TQelFeArc ccw({1000000, 0}, {0, 1000000}, {0, 0}, false, &round200);
  EXPECT_TRUE(cw.ToString().endsWith("\r\nClockwise arc to (0.0, 1.0), center at (0.0, 0.0)"));
  EXPECT_TRUE(
      ccw.ToString().endsWith("\r\nCounter-clockwise arc to (0.0, 1.0), center at (0.0, 0.0)"));

  featuretest::RecordingVisitor v;
  line.AcceptQelObjectVisitor(v);
  EXPECT_EQ(v.Called, "VisitQelFeLine");
  cw.AcceptQelObjectVisitor(v);
  EXPECT_EQ(v.Called, "VisitQelFeArc");
}

TEST_F(QelFeSegmentTest, LineEquivalentPolygonIsTheStrokeWhereItLies) {
  TQelFeLine line({1000000, 1000000}, {1000000, 5000000}, &round200);
  // The polygon is generated on request and fetched afterwards with EquivPoly. Its coordinates are
  // the board's and not relative to the line, so the box lies around (1000000, 1000000) to
  // (1000000, 5000000).
  line.GenerateEquivPoly();
  auto* poly = line.EquivPoly();
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(poly->CalculateBoundingBox(), TQelBox(900000, 900000, 1100000, 5100000));
  // The region's area takes its arcs as the contour unit measures them: near enough here.
  EXPECT_NEAR(double(poly->Area()), 4000000.0 * 200000 + kPi * 1e10, 2e-3 * 8e11);
}

TEST_F(QelFeSegmentTest, ArcFromAContourStep) {
  // A contour step holds its end, centre and kind but no start, because a contour takes that from
  // where the previous step ended. The arc's constructor therefore gets the start as a separate
  // argument.
  TQelPolyStepItem step({0, 1000}, {0, 0}, psCWArc);
  TQelFeArc arc({1000, 0}, step, &round200);
  EXPECT_EQ(arc.EndLocation(), TQelPoint(0, 1000));
  EXPECT_EQ(arc.Center(), TQelPoint(0, 0));
  EXPECT_TRUE(arc.ClockWise());
}

// The clearance to a board's outline rout: the reported point is where the stroke's edge comes
// nearest the rout, half the brush from the centre line towards the rout. Moving it towards the
// middle of the rout's box instead would put it on the far side of the trace, since that middle
// lies inside the board.
TEST_F(QelFeSegmentTest, ClearanceToARoutReportsTheStrokeEdgeFacingIt) {
  TQelShDrillTool cutter(1000000, false);
  TQelFeSlotItem outline(TQelBox(0, 0, 100000000, 100000000), &cutter, TQelPanelCorners(), false,
                         0);
  // The trace is tilted so that one point is clearly nearest: its start is 5 mm above the rout's
  // lower side and its end 8 mm. The reported point is half a brush below the start, at 5000000 -
  // 100000 = 4900000.
  TQelFeLine trace({40000000, 5000000}, {60000000, 8000000}, &round200);
  double d = 0;
  EXPECT_EQ(trace.ShortestDistanceTo(outline, d), TQelPoint(40000000, 4900000));
  EXPECT_NEAR(d, 4400000, 1);  // 5 mm less half the cutter and half the brush
}
