// Contour steps and step lists: measures, flattening, rectangles, nearest edges, clipping paths.
#include "geometry/QelBasePolygon.h"

#include "geometry/ContourFixtures.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <QBuffer>

#include <cmath>
#include <numbers>

using namespace contour_fixtures;

namespace {

constexpr double kPi = std::numbers::pi;

std::unique_ptr<TQelListPolyStep> circleSteps(int32_t radius) {
  auto p = TQelPolygon::CreateCircle(radius);
  return p->Segments().Clone(TQelPoint(), 0, false);
}

// An arc about (0, 0) from angle a to angle b (degrees) with the given radius, behind a line from
// its end back to its start, so the list is a closed contour of more than two steps.
std::unique_ptr<TQelListPolyStep> arcContour(double radius, double a, double b, TQelPolyStepType kind) {
  TQelPoint s, e;
  s.PolarToCartesian(radius, a);
  e.PolarToCartesian(radius, b);
  auto list = std::make_unique<TQelListPolyStep>();
  list->AddLine(s);
  list->AddArc(e, TQelPoint(), kind);
  list->AddLine(s);  // a zero-length closing step keeps the arc's start where the arc needs it
  return list;
}

}  // namespace

TEST(QelPolyStep, AreaAndOrientation) {
  // clang-format off
  const struct { const char* name; std::unique_ptr<TQelListPolyStep> list; int64_t area; } cases[] = {
      // Quarters of ~15708 nm stay single chords: the inscribed square.
      {"SmallCircleIsInscribedSquare", circleSteps(10000), 200000000},
      {"CCWSquare", square(0, 0, 1000000, true), 1000000000000},
      {"CWSquare", square(0, 0, 1000000, false), -1000000000000},
      {"TwoSteps", linesThrough({{0, 0}, {100, 0}}), 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.list->Area(), c.area);
    EXPECT_EQ(c.list->GetIsClockWise(), c.area < 0);
  }
  // A large circle: each quarter becomes four chords, so the area comes close to the circle's.
  const int64_t big = circleSteps(1000000)->Area();
  EXPECT_GT(big, 0);
  const double inscribed16 = 16 / 2.0 * 1e12 * std::sin(2 * kPi / 16);
  EXPECT_NEAR(double(big), inscribed16, 1e7);
  // The limit is an arc of 80000 nm: a quarter of r = 50000 (78540 nm) stays one chord, a quarter
  // of r = 60000 (94248 nm) becomes four.
  EXPECT_NEAR(double(circleSteps(50000)->Area()), 2.0 * 50000 * 50000, 1e6);
  EXPECT_NEAR(double(circleSteps(60000)->Area()), 8.0 * 60000 * 60000 * std::sin(kPi / 8), 1e6);

  TQelListPolyStep rect;
  rect.AddBoundBox(TQelBox(0, 0, 2000000, 1000000), TQelPanelCorners());
  EXPECT_EQ(rect.Count(), 4);
  EXPECT_LT(rect.Area(), 0);
  EXPECT_TRUE(rect.GetIsClockWise());
}

TEST(QelPolyStep, AnglesOfArcs) {
  const TQelPolyStepItem ccw(TQelPoint(0, 1000000), TQelPoint(), psCCWArc);
  const TQelPolyStepItem cw(TQelPoint(0, 1000000), TQelPoint(), psCWArc);
  const TQelPoint start(1000000, 0);
  EXPECT_DOUBLE_EQ(ccw.AngleOfEntry(start), 90);
  EXPECT_DOUBLE_EQ(ccw.AngleOfExit(start), 180);
  EXPECT_DOUBLE_EQ(cw.AngleOfEntry(start), -90);
  EXPECT_DOUBLE_EQ(cw.AngleOfExit(start), 0);
  // A clockwise quarter from (0, R) to (R, 0) sets off east and arrives heading south.
  const TQelPolyStepItem cwQuarter(TQelPoint(1000000, 0), TQelPoint(), psCWArc);
  EXPECT_DOUBLE_EQ(cwQuarter.AngleOfEntry(TQelPoint(0, 1000000)), 0);
  EXPECT_DOUBLE_EQ(cwQuarter.AngleOfExit(TQelPoint(0, 1000000)), -90);
  EXPECT_FLOAT_EQ(ccw.CentralAngle(start), 90);
  EXPECT_FLOAT_EQ(cw.CentralAngle(start), -270);
  EXPECT_FLOAT_EQ(ccw.CentralAngle(ccw.EndLocation), 0);  // start equals end: no full turn
  EXPECT_EQ(TQelPolyStepItem(TQelPoint(5, 5)).CentralAngle(start), 0);
  EXPECT_DOUBLE_EQ(TQelPolyStepItem(TQelPoint(5, 5)).Radius(), -1);
}

TEST(QelPolyStep, ArcLengthIsSweepTimesRadius) {
  const double r = 1000000;
  // clang-format off
  const struct { const char* name; double from, to; TQelPolyStepType kind; double length; } cases[] = {
      {"Quarter",             0,   90, psCCWArc, kPi / 2 * r},
      // Crosses the 0 degree direction: comparing absolute directions gave 0 here.
      {"AcrossZero",        -45,   45, psCCWArc, kPi / 2 * r},
      {"AcrossHalfTurn",    135, -135, psCCWArc, kPi / 2 * r},
      {"ClockwiseLongWay",    0,   90, psCWArc,  3 * kPi / 2 * r},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = arcContour(r, c.from, c.to, c.kind);
    EXPECT_NEAR(list->DistanceToPrevious(1, list->GetItem(0)->EndLocation), c.length, 2);
  }
  auto lines = square(0, 0, 3000, true);
  EXPECT_DOUBLE_EQ(lines->DistanceToPrevious(0, TQelPoint(0, 0)), 3000);
}

TEST(QelPolyStep, ConvertArcsToLinesChordCount) {
  // clang-format off
  const struct { const char* name; double radius; int segments, minLength; qsizetype chords; } cases[] = {
      {"ShortArcOneChord",  38197, 4, 20000, 1},   // ~60000 nm along the arc
      {"LongArcFourChords", 51000, 4, 20000, 4},   // ~80110 nm
      {"ByMinLength",      100000, 0, 35000, 4},   // 157080 / 35000 -> 4 chords
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = arcContour(c.radius, 0, 90, psCCWArc);
    const TQelPoint end = list->GetItem(1)->EndLocation;
    list->ConvertArcsToLines(c.segments, c.minLength);
    ASSERT_EQ(list->Count(), 2 + c.chords);
    for (qsizetype i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->GetItem(i)->IsArc());
    EXPECT_EQ(list->GetItem(c.chords)->EndLocation, end);
    // The chord ends lie on the circle, in order from the start.
    for (qsizetype i = 1; i <= c.chords; ++i) {
      EXPECT_NEAR(list->GetItem(i)->EndLocation.DistanceBetween(TQelPoint()), c.radius, 2);
      EXPECT_GT(list->GetItem(i)->EndLocation.Y, list->GetItem(i - 1)->EndLocation.Y);
    }
  }
  auto bad = arcContour(100000, 0, 90, psCCWArc);
  EXPECT_THROW(bad->ConvertArcsToLines(0, 0), EZeroDivide);
  EXPECT_EQ(bad->Count(), 3);  // nothing lost on the way out
}

TEST(QelPolyStep, CentroidAndItsZeroDivide) {
  EXPECT_EQ(square(1000000, 2000000, 2000000, true)->Centroid(), TQelPoint(2000000, 3000000));
  EXPECT_EQ(square(1000000, 2000000, 2000000, false)->Centroid(), TQelPoint(2000000, 3000000));
  // A flat contour has no area: the error is raised, no NaN turned into a point.
  EXPECT_THROW(linesThrough({{0, 0}, {1000, 0}, {2000, 0}})->Centroid(), EZeroDivide);
  EXPECT_THROW(TQelListPolyStep().Centroid(), EZeroDivide);
  EXPECT_THROW(TQelListPolyStep().GetItemNext(0), EZeroDivide);
}

TEST(QelPolyStep, ColocatedAndNearestEnd) {
  auto list = linesThrough({{0, 0}, {10, 0}, {10, 10}, {0, 10}});  // ends: 10,0 / 10,10 / 0,10 / 0,0
  EXPECT_EQ(list->Colocated(TQelPoint(0, 10)), 2);
  EXPECT_EQ(list->Colocated(TQelPoint(5, 5)), 0);
  EXPECT_EQ(list->Colocated(TQelPoint(10, 0)), 0);  // only step 0 matches: not searched
  EXPECT_EQ(TQelListPolyStep().Colocated(TQelPoint()), -1);
  // A figure of eight passes its crossing twice: the later step wins.
  auto eight = linesThrough({{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}});
  EXPECT_EQ(eight->Colocated(TQelPoint(5, 5)), 4);

  int64_t d = 0;
  EXPECT_EQ(list->ClosestPointTo(TQelPoint(9, 1), d), TQelPoint(10, 0));
  EXPECT_EQ(d, 2);
  // A step's nearest point is its end even when its middle is nearer.
  const TQelPolyStepItem line(TQelPoint(1000, 0));
  EXPECT_EQ(line.ClosestPointTo(TQelPoint(0, 1), d), TQelPoint(1000, 0));
  EXPECT_EQ(d, 1000001);
}

TEST(QelPolyStep, NearestEdge) {
  auto list = square(0, 0, 1000000, true);
  TQelPoint p;
  double dist = 0;
  EXPECT_EQ(list->GetIndexOfClosestEdgeToPoint(TQelPoint(0, 0), TQelPoint(500000, -300), p, dist), 0);
  EXPECT_EQ(p, TQelPoint(500000, 0));
  EXPECT_DOUBLE_EQ(dist, 300);
  // An arc: the nearest point on its circle within the box of its end points.
  auto arc = arcContour(1000000, 0, 90, psCCWArc);
  const double d = arc->GetEdgeDistanceToPoint(1, arc->GetItem(0)->EndLocation, TQelPoint(800000, 800000), p);
  EXPECT_NEAR(d, 800000 * std::sqrt(2.0) - 1000000, 1);
  EXPECT_NEAR(p.X, 707107, 1);
  EXPECT_EQ(arc->GetEdgeDistanceToPoint(1, arc->GetItem(0)->EndLocation, TQelPoint(), p), 1000000);
  EXPECT_EQ(p, arc->GetItem(1)->EndLocation);  // the centre itself: the end point
  // Behind the centre: the circle point on the far side lies in the arc's box and is taken.
  EXPECT_NEAR(
      arc->GetEdgeDistanceToPoint(1, arc->GetItem(0)->EndLocation, TQelPoint(-500000, -500000), p),
      500000 * std::sqrt(2.0) + 1000000, 1);
  EXPECT_TRUE(p.Colocated(TQelPoint(707107, 707107), 1, 1));
  // Neither circle point lies in the box: the nearer end.
  arc->GetEdgeDistanceToPoint(1, arc->GetItem(0)->EndLocation, TQelPoint(-500000, 200000), p);
  EXPECT_EQ(p, TQelPoint(0, 1000000));

  // Against another contour only its ends are measured; the first zero distance is kept.
  TQelListPolyStep other;
  other.AddLine(TQelPoint(2000000, 500000));
  other.AddLine(TQelPoint(500000, 1200000));
  other.AddLine(TQelPoint(3000000, 3000000));
  EXPECT_EQ(list->GetIndexOfClosestEdgeToSegmentList(TQelPoint(0, 0), other, p, dist), 2);
  EXPECT_EQ(p, TQelPoint(500000, 1000000));
  EXPECT_DOUBLE_EQ(dist, 200000);
  other.AddLine(TQelPoint(1000000, 300000));  // on the east side, step 1
  other.AddLine(TQelPoint(500000, 1000000));  // on step 2, also at distance zero
  EXPECT_EQ(list->GetIndexOfClosestEdgeToSegmentList(TQelPoint(0, 0), other, p, dist), 1);
  EXPECT_EQ(p, TQelPoint(1000000, 300000));
  EXPECT_EQ(dist, 0);
  EXPECT_EQ(list->AngleToNext(0), 90);
  EXPECT_EQ(list->AngleToPrev(0), 180);
}

TEST(QelPolyStep, BoundBoxWithShapedCorners) {
  const TQelBox box(0, 0, 20000000, 10000000);
  // clang-format off
  const struct { const char* name; TQelPanelCorners corners; qsizetype steps; TQelPoint first, second; } cases[] = {
      {"Plain",         {PCSNormal, 500000},         4, {0, 0},       {0, 10000000}},
      {"RoundedSize0",  {PCSRounded, 0},             4, {0, 0},       {0, 10000000}},
      {"Rounded",       {PCSRounded, 1000000},       8, {1000000, 0}, {0, 1000000}},
      // The size is limited to 2500000: cuts 2000000 across and 10000000 up.
      {"ChamferedTop",  {PCSChamferedTop, 3000000},  8, {2000000, 0}, {0, 10000000}},
      {"ChamferedSide", {PCSChamferedSide, 1000000}, 8, {4000000, 0}, {0, 800000}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelListPolyStep list;
    list.AddLine(TQelPoint(1, 1));  // cleared first
    list.AddBoundBox(box, c.corners);
    ASSERT_EQ(list.Count(), c.steps);
    EXPECT_EQ(list.GetItem(0)->EndLocation, c.first);
    EXPECT_EQ(list.GetItem(1)->EndLocation, c.second);
    EXPECT_TRUE(list.GetIsClockWise());
    EXPECT_EQ(list.BoundBox(), box);
  }
  TQelListPolyStep rounded;
  rounded.AddBoundBox(box, {PCSRounded, 1000000});
  EXPECT_EQ(rounded.GetItem(1)->PolyStepType(), psCWArc);
  EXPECT_EQ(rounded.GetItem(1)->Center, TQelPoint(1000000, 1000000));
  EXPECT_EQ(rounded.GetItem(7)->EndLocation, TQelPoint(19000000, 0));
}

TEST(QelPolyStep, TransformsAndText) {
  TQelPolyStepItem arc(TQelPoint(1000, 0), TQelPoint(500, 0), psCCWArc);
  arc.Mirror(0, true);
  EXPECT_EQ(arc.EndLocation, TQelPoint(-1000, 0));
  EXPECT_EQ(arc.Center, TQelPoint(-500, 0));
  EXPECT_EQ(arc.PolyStepType(), psCWArc);
  auto copy = arc.Clone(TQelPoint(10, 20), 90, true);
  EXPECT_EQ(copy->EndLocation, TQelPoint(10, -980));
  EXPECT_EQ(copy->Center, TQelPoint(10, -480));
  EXPECT_NE(copy->ID(), arc.ID());
  EXPECT_TRUE(copy->SameProperties(*copy->Clone(TQelPoint(), 0, false)));
  arc.ChangeDirection();
  EXPECT_EQ(arc.PolyStepType(), psCCWArc);
  arc.Rotate90(true);
  EXPECT_EQ(arc.EndLocation, TQelPoint(0, -1000));
  EXPECT_EQ(arc.Center, TQelPoint(0, -500));
  arc.Move(100, TQelPoint(0, 1000));  // end and centre each 100 nm towards the point
  EXPECT_EQ(arc.EndLocation, TQelPoint(0, -900));
  EXPECT_EQ(arc.Center, TQelPoint(0, -400));
  arc.SetPolyStepType(psLine);
  EXPECT_EQ(arc.Center, TQelPoint());
  arc.Move(100, TQelPoint(0, 1000));  // a line's centre stays
  EXPECT_EQ(arc.Center, TQelPoint());

  // The list operations reach every step.
  auto steps = square(0, 0, 1000, true);
  steps->Mirror(500, true);
  EXPECT_EQ(steps->GetItem(0)->EndLocation, TQelPoint(0, 0));
  steps->Rotate90(false);
  EXPECT_EQ(steps->GetItem(1)->EndLocation, TQelPoint(1000, 0));
  EXPECT_EQ(steps->BoundBox(), TQelBox(0, -1000, 1000, 0));
  steps->MoveSegments(10, TQelPoint(500, 1000000000));
  EXPECT_EQ(steps->BoundBox(), TQelBox(0, -990, 1000, 10));

  EXPECT_TRUE(TQelPolyStepItem(TQelPoint(1000000, 0)).AsText().startsWith("Line to (1.0, 0.0)"));
  EXPECT_EQ(TQelPolyStepItem(TQelPoint(1000000, 0), TQelPoint(0, 0), psCCWArc).AsText(),
            "Counter-clockwise arc to (1.0, 0.0), center at (0.0, 0.0)");
  EXPECT_TRUE(TQelPolyStepItem(TQelPoint(0, 0), TQelPoint(0, 0), psCWArc).AsText().startsWith("Clockwise arc"));
}

TEST(QelPolyStep, StreamRecordCarriesNoClassByte) {
  const TQelPolyStepItem line(TQelPoint(1, 2));
  const TQelPolyStepItem arc(TQelPoint(3, 4), TQelPoint(5, 6), psCWArc);
  QBuffer lineBytes, arcBytes;
  lineBytes.open(QIODevice::WriteOnly);
  arcBytes.open(QIODevice::WriteOnly);
  line.WriteToStream(lineBytes);
  arc.WriteToStream(arcBytes);
  ASSERT_EQ(lineBytes.data().size(), 4 + 1 + 8);  // ID, kind, end
  ASSERT_EQ(arcBytes.data().size(), 4 + 1 + 16);  // and the centre
  EXPECT_EQ(lineBytes.data().mid(4), QByteArray::fromHex("00" "01000000" "02000000"));
  EXPECT_EQ(arcBytes.data().mid(4, 1), QByteArray::fromHex("02"));
}

TEST(QelPolyStep, ClippingLibraryPaths) {
  auto circle = circleSteps(1000000);
  const ClipperLib::Path path = circle->AsClipper();
  // Quarters of 1570796 nm flatten into 44 chords of at least 35000 nm, kept in the list.
  EXPECT_EQ(path.size(), 4u * 44);
  EXPECT_EQ(circle->Count(), 4 * 44);
  EXPECT_NEAR(std::fabs(ClipperLib::Area(path)), kPi * 1e12, 1e9);

  TQelListPolyStep list;
  list.FromClipper({{0, 0}, {1000, 0}}, true);
  EXPECT_EQ(list.Count(), 0);
  // Vertices within 25 nm of the line through their neighbours are cleaned away.
  list.FromClipper({{0, 0}, {1000000, 0}, {2000000, 10}, {2000000, 2000000}, {0, 2000000}}, true);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Area(), 4000000000000 - 10000000);  // less the sliver under the cleaned vertex
  // A 10 um chamfer is more than a cleaning sliver but shorter than 20 um: it goes, and its
  // neighbours meet in the corner again.
  list.FromClipper({{0, 0}, {2000000, 0}, {2000000, 1990000}, {1990000, 2000000}, {0, 2000000}}, true);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetItem(2)->EndLocation, TQelPoint(2000000, 2000000));
}
