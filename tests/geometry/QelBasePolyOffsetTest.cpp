// Contour offsetting and clean-up, checked against the clipping library's own offset.
#include "geometry/QelBasePolygon.h"

#include "geometry/ContourFixtures.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <numbers>
#include <random>
#include <tuple>
#include <vector>

using namespace contour_fixtures;

namespace {

std::unique_ptr<TQelListPolyStep> circleSteps(TQelPoint centre, int32_t radius) {
  return TQelPolygon::CreateCircle(centre, radius)->Segments().Clone(TQelPoint(), 0, false);
}

}  // namespace

TEST(QelPolyOffset, NothingToDo) {
  auto sq = square(0, 0, 1000000, true);
  EXPECT_EQ(sq->Offset(0, false), QString());
  auto two = linesThrough({{0, 0}, {1000000, 0}});
  EXPECT_EQ(two->Offset(100000, false), QString());
  EXPECT_EQ(two->GetItem(0)->EndLocation, TQelPoint(1000000, 0));
  EXPECT_EQ(sq->BoundBox(), TQelBox(0, 0, 1000000, 1000000));
}

TEST(QelPolyOffset, SquaresGrowAndShrinkWithSharpCorners) {
  // clang-format off
  const struct { const char* name; bool ccw; int32_t offset; TQelBox box; } cases[] = {
      {"GrowCCW",   true,   1000000, {-1000000, -1000000, 11000000, 11000000}},
      {"GrowCW",    false,  1000000, {-1000000, -1000000, 11000000, 11000000}},
      {"ShrinkCCW", true,  -1000000, {1000000, 1000000, 9000000, 9000000}},
      {"ShrinkCW",  false, -1000000, {1000000, 1000000, 9000000, 9000000}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sq = square(0, 0, 10000000, c.ccw);
    EXPECT_EQ(sq->Offset(c.offset, false), QString());
    ASSERT_EQ(sq->Count(), 4);
    EXPECT_EQ(sq->BoundBox(), c.box);
    for (qsizetype i = 0; i < 4; ++i) {
      EXPECT_FALSE(sq->GetItem(i)->IsArc());
      const TQelPoint p = sq->GetItem(i)->EndLocation;
      EXPECT_TRUE((p.X == c.box.W || p.X == c.box.E) && (p.Y == c.box.S || p.Y == c.box.N));
    }
    EXPECT_EQ(sq->GetIsClockWise(), !c.ccw);
  }
}

TEST(QelPolyOffset, CircleKeepsItsCentre) {
  const TQelPoint centre(3000000, -2000000);
  auto circle = circleSteps(centre, 5000000);
  EXPECT_EQ(circle->Offset(1000000, false), QString());
  ASSERT_EQ(circle->Count(), 4);
  for (qsizetype i = 0; i < 4; ++i) {
    const TQelPolyStepItem& s = *circle->GetItem(i);
    EXPECT_EQ(s.PolyStepType(), psCCWArc);
    EXPECT_EQ(s.Center, centre);
    EXPECT_NEAR(s.Radius(), 6000000, 1);
  }
  // Shrunk to nothing: every arc's offset radius is 0, so each becomes a line.
  auto gone = circleSteps(centre, 5000000);
  gone->Offset(-5000000, false);
  for (qsizetype i = 0; i < gone->Count(); ++i) EXPECT_FALSE(gone->GetItem(i)->IsArc());
}

TEST(QelPolyOffset, RoundedRectangleStaysRounded) {
  TQelListPolyStep list;
  list.AddBoundBox(TQelBox(0, 0, 20000000, 10000000), {PCSRounded, 2000000});
  list.Offset(500000, false);
  EXPECT_EQ(list.BoundBox(), TQelBox(-500000, -500000, 20500000, 10500000));
  qsizetype lineIndex = -1;
  TQelShapeEnum shape = ShChamfer;
  ASSERT_TRUE(list.GetIsRectangularRounded(lineIndex, shape));
  EXPECT_EQ(shape, ShRound);
  EXPECT_NEAR(list.SmallestRadius(false, false)->Radius(), 2500000, 2);
}

// Convex outlines offset outward: the area matches the clipping library's mitred offset. Keeping
// small steps, nothing leaves the starting box grown by the offset (by more than 25000 nm); without,
// removing the short cut along the box re-joins its neighbours, and a clipped mitre grows back.
TEST(QelPolyOffset, ConvexOffsetsAgreeWithClippingLibrary) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> radiusOf(2e6, 20e6);
  std::uniform_int_distribution<int32_t> offsetOf(20000, 500000);
  int compared = 0;
  for (int n = 0; n < 1000; ++n) {
    const std::vector<TQelPoint> v = randomConvex(rng, TQelPoint(1000000, -3000000), radiusOf(rng));
    const int32_t d = offsetOf(rng);
    auto list = linesThrough(v);
    TQelBox grown = list->BoundBox();
    grown.Expand(d + 25000);
    const bool keepSmall = n % 2 == 0;
    list->Offset(d, keepSmall);

    ClipperLib::ClipperOffset co(1000);
    co.AddPath(toPath(v), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    co.Execute(out, d);
    ASSERT_EQ(out.size(), 1u);
    const double expected = std::fabs(ClipperLib::Area(out[0]));
    const double ours = std::fabs(double(list->Area()));
    EXPECT_NEAR(ours, expected, expected * 0.005) << "polygon " << n << " offset " << d;
    for (qsizetype i = 0; i < list->Count() && keepSmall; ++i)
      EXPECT_TRUE(grown.PointInside(list->GetItem(i)->EndLocation)) << "polygon " << n << " step " << i;
    ++compared;
  }
  EXPECT_EQ(compared, 1000);
}

TEST(QelPolyOffset, ShrinkingMatchesClippingLibraryToo) {
  std::mt19937 rng(7);
  for (int n = 0; n < 200; ++n) {
    const std::vector<TQelPoint> v = randomConvex(rng, TQelPoint(), 10e6);
    auto list = linesThrough(v);
    list->Offset(-300000, false);
    ClipperLib::ClipperOffset co(1000);
    co.AddPath(toPath(v), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    co.Execute(out, -300000);
    ASSERT_EQ(out.size(), 1u);
    const double expected = std::fabs(ClipperLib::Area(out[0]));
    EXPECT_NEAR(std::fabs(double(list->Area())), expected, expected * 0.005) << "polygon " << n;
  }
}

// Joins that drop an edge name it in the log. Each contour below reaches one such join; the
// results are the quarter disc of radius 5 mm grown by 0.1 mm (its straight sides meet the grown
// circle at x = sqrt(5.1^2 - 0.1^2) mm = 5099020 nm), or the whole circle shrunk to 4 mm.
TEST(QelPolyOffset, EdgesDroppedAtJoinsAreLogged) {
  const int32_t R = 5000000;
  const auto onCircle = [](double radius, double deg) {
    const double rad = deg * std::numbers::pi / 180;
    return TQelPoint(int32_t(std::lround(radius * std::cos(rad))),
                     int32_t(std::lround(radius * std::sin(rad))));
  };
  const auto arc = [](TQelPoint end) { return std::make_tuple(end, TQelPoint(), psCCWArc); };
  const auto line = [](TQelPoint end) { return std::make_tuple(end, TQelPoint(), psLine); };
  using Steps = std::vector<std::tuple<TQelPoint, TQelPoint, TQelPolyStepType>>;
  const Steps grownQuarterDisc = {line({5099020, -100000}), arc({5100000, 0}), arc({0, 5100000}),
                                  arc({-100000, 5099020}), line({-100000, -100000})};
  Steps grownWithSplitSide = grownQuarterDisc;
  grownWithSplitSide.insert(grownWithSplitSide.begin(), line({2500000, -100000}));
  const Steps shrunkCircle = {arc({0, 4000000}), arc({-4000000, 0}), arc({0, -4000000}),
                              arc({4000000, 0})};

  // clang-format off
  const struct { const char* name; Steps input; int32_t offset; const char* log; Steps result; } cases[] = {
      // An arc followed by a short chord of its own circle takes the chord over.
      {"ArcSwallowsChordAfterIt",
       {line({R, 0}), arc(onCircle(R, 80)), line({0, R}), line({0, 0})},
       100000, "\n\r(0.0, 5.0) (edge deleted)", grownQuarterDisc},
      // A short chord of the next arc's circle is dropped and the step before it joined again.
      {"ChordBeforeArcDropped",
       {line({R / 2, 0}), line({R, 0}), line(onCircle(R, 10)), arc({0, R}), line({0, 0})},
       100000, "\n\r(4.924039, 0.868241) (edge deleted)", grownWithSplitSide},
      // Two arcs turning the same way about one centre: shrunk, their meeting point leaves the
      // box of the next arc, so the first is dropped and the next arc runs on from its start.
      {"ConcentricArcsMerge",
       {arc({0, R}), arc(onCircle(R, 135)), arc({-R, 0}), arc({0, -R}), arc({R, 0})},
       -1000000, "\n\r(-3.535534, 3.535534) (edge deleted)", shrunkCircle},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelListPolyStep list;
    for (const auto& [end, centre, kind] : c.input) list.AddArc(end, centre, kind);
    EXPECT_EQ(list.Offset(c.offset, false), QString::fromLatin1(c.log));
    ASSERT_EQ(list.Count(), qsizetype(c.result.size()));
    for (qsizetype i = 0; i < list.Count(); ++i) {
      SCOPED_TRACE(i);
      const auto& [end, centre, kind] = c.result[size_t(i)];
      const TQelPolyStepItem& s = *list.GetItem(i);
      EXPECT_EQ(s.PolyStepType(), kind);
      EXPECT_EQ(s.Center, centre);
      EXPECT_TRUE(s.EndLocation.Colocated(end, 1, 1)) << s.EndLocation.X << ", " << s.EndLocation.Y;
    }
  }
}

// Two arcs about one centre whose radii disagree by more than 10000 nm have no meeting point: the
// first is dropped. Here they turn opposite ways, so only the missing meeting point drops it.
TEST(QelPolyOffset, ConcentricArcsWithoutMeetingPointDropTheFirst) {
  const int32_t R = 5000000;
  TQelListPolyStep list;
  list.AddLine(TQelPoint(R, 0));
  list.AddArc(TQelPoint(0, R), TQelPoint(), psCCWArc);
  list.AddArc(TQelPoint(-R / 2, 0), TQelPoint(), psCWArc);
  list.AddLine(TQelPoint(0, 0));
  EXPECT_EQ(list.Offset(100000, false), QStringLiteral("\n\r(0.0, 5.0) (edge deleted)"));
  for (qsizetype i = 0; i < list.Count(); ++i)
    EXPECT_FALSE(list.GetItem(i)->EndLocation == TQelPoint(0, R));
  TQelBox grown(-R / 2, 0, R, R);
  grown.Expand(100000 + 25000);
  EXPECT_TRUE(grown.Check(list.BoundBox()) == crSurrounds)
      << list.BoundBox().AsCoords().toStdString();
}

// A shallow arc shorter than the offset joins its neighbours as its chord: the bump on the bottom
// side (0.5 mm chord, 10 degrees) vanishes and the 10 mm square grows to an exact 12 mm square.
TEST(QelPolyOffset, ShortShallowArcIsOffsetAsItsChord) {
  const int32_t M = 1000000;
  TQelListPolyStep list;
  list.AddLine(TQelPoint(4750000, 0));
  list.AddArc(TQelPoint(5250000, 0), TQelPoint(5000000, 2857148), psCCWArc);
  list.AddLine(TQelPoint(10 * M, 0));
  list.AddLine(TQelPoint(10 * M, 10 * M));
  list.AddLine(TQelPoint(0, 10 * M));
  list.AddLine(TQelPoint(0, 0));
  EXPECT_EQ(list.Offset(M, false), QString());
  for (qsizetype i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.GetItem(i)->IsArc()) << i;
  EXPECT_EQ(list.BoundBox(), TQelBox(-M, -M, 11 * M, 11 * M));
  EXPECT_EQ(list.Area(), int64_t(144) * M * M);
}

// Shrunk by more than their radius, the corner arcs of a rounded square vanish: each corner becomes
// the meeting point of its two sides, so the result is the plain 9 mm square, not one with
// chamfers.
TEST(QelPolyOffset, CollapsedCornerArcsLeaveSharpCorners) {
  const int32_t M = 1000000;
  TQelListPolyStep list;
  list.AddBoundBox(TQelBox(0, 0, 10 * M, 10 * M), {PCSRounded, 200000});
  // Small steps kept: no clean-up hides a chamfer.
  EXPECT_EQ(list.Offset(-500000, true), QString());
  ASSERT_EQ(list.Count(), 4);
  const TQelPoint corners[] = {
      {500000, 500000}, {500000, 9500000}, {9500000, 9500000}, {9500000, 500000}};
  for (qsizetype i = 0; i < 4; ++i) {
    EXPECT_FALSE(list.GetItem(i)->IsArc());
    EXPECT_EQ(list.GetItem(i)->EndLocation, corners[i]);
  }
}

// A rounded star (a clipping-library round offset of a random star, fitted back into arcs) shrunk
// by 0.79 mm: at one join the shrunk circle misses the shifted next side even after growing, and a
// short line bridges the gap. The area agrees with the clipping library's mitred offset of the
// flattened outline within 3 % (arcs against chords); joining without the bridge overshoots it by 9
// %.
TEST(QelPolyOffset, ArcThatMissesTheNextSideIsBridged) {
  // clang-format off
  const struct { TQelPolyStepType kind; TQelPoint end, centre; } steps[] = {
      {psLine,   {2732457, 1689073},   {}},
      {psCCWArc, {3268569, 2496745},   {2361049, 2517368}},
      {psCCWArc, {2631336, 3383684},   {2361756, 2517705}},
      {psLine,   {2882248, 4125830},   {}},
      {psCCWArc, {2930066, 4416562},   {2022351, 4416562}},
      {psCCWArc, {2039768, 5324149},   {2022314, 4416566}},
      {psCCWArc, {1448968, 5120332},   {2022306, 4416582}},
      {psLine,   {-4150739, 558348},   {}},
      {psCCWArc, {-4485145, -145422},  {-3577390, -145422}},
      {psCCWArc, {-3592908, -1053038}, {-3577396, -145422}},
      {psCCWArc, {-3205987, -973713},  {-3577402, -145381}},
  };
  // clang-format on
  TQelListPolyStep list;
  for (const auto& s : steps) list.AddArc(s.end, s.centre, s.kind);
  const int32_t d = -786942;
  const auto flattened = list.Clone(TQelPoint(), 0, false);
  ClipperLib::ClipperOffset co(10, 250);
  co.AddPath(flattened->AsClipper(), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
  ClipperLib::Paths out;
  co.Execute(out, d);
  ASSERT_EQ(out.size(), 1u);
  const double expected = std::fabs(ClipperLib::Area(out[0]));
  list.Offset(d, true);
  EXPECT_NEAR(std::fabs(double(list.Area())), expected, expected * 0.03);
}

TEST(QelPolyOffset, SplitMultiQuadrantArcs) {
  const int32_t R = 1000000;
  TQelListPolyStep half;
  half.AddArc(TQelPoint(-R, 0), TQelPoint(), psCCWArc);
  half.SplitMultiQuadrantArcs(TQelPoint(R, 0));
  ASSERT_EQ(half.Count(), 2);
  EXPECT_EQ(half.GetItem(0)->EndLocation, TQelPoint(0, R));
  EXPECT_EQ(half.GetItem(0)->PolyStepType(), psCCWArc);
  EXPECT_EQ(half.GetItem(1)->EndLocation, TQelPoint(-R, 0));

  // A clockwise three-quarter turn is split at every axis it passes.
  TQelListPolyStep turn;
  turn.AddArc(TQelPoint(0, R), TQelPoint(), psCWArc);
  turn.SplitMultiQuadrantArcs(TQelPoint(R, 0));
  ASSERT_EQ(turn.Count(), 3);
  EXPECT_EQ(turn.GetItem(0)->EndLocation, TQelPoint(0, -R));
  EXPECT_EQ(turn.GetItem(1)->EndLocation, TQelPoint(-R, 0));
  TQelPoint start(R, 0);
  for (qsizetype i = 0; i < turn.Count(); ++i) {
    EXPECT_LE(std::fabs(turn.GetItem(i)->CentralAngle(start)), 90.01f);
    start = turn.GetItem(i)->EndLocation;
  }

  // Ending 10000 nm past the east axis: the split leaves a remainder too short for an arc.
  TQelListPolyStep past;
  past.AddArc(TQelPoint(999950, 10000), TQelPoint(), psCCWArc);
  past.SplitMultiQuadrantArcs(TQelPoint(0, -R));
  ASSERT_EQ(past.Count(), 2);
  EXPECT_EQ(past.GetItem(0)->EndLocation, TQelPoint(R, 0));
  EXPECT_EQ(past.GetItem(0)->PolyStepType(), psCCWArc);
  EXPECT_EQ(past.GetItem(1)->PolyStepType(), psLine);
}

TEST(QelPolyOffset, RemoveSmallSegmentsAndMergeLines) {
  auto dup = linesThrough({{0, 0}, {1000000, 0}, {1000000, 0}, {1000000, 1000000}, {0, 1000000}});
  dup->RemoveSmallSegments(0);
  ASSERT_EQ(dup->Count(), 4);
  EXPECT_EQ(dup->BoundBox(), TQelBox(0, 0, 1000000, 1000000));

  // A short step is removed and its neighbours meet where their lines cross.
  auto notch = linesThrough({{0, 0}, {1000000, 0}, {1000000, 5000}, {1000000, 1000000}, {0, 1000000}});
  notch->RemoveSmallSegments(20000);
  ASSERT_EQ(notch->Count(), 4);
  EXPECT_EQ(notch->GetItem(0)->EndLocation, TQelPoint(1000000, 0));

  auto split = linesThrough({{0, 0}, {500000, 0}, {1000000, 0}, {1000000, 1000000}, {0, 1000000}});
  split->MergeSplittedLines();
  ASSERT_EQ(split->Count(), 4);
  EXPECT_EQ(split->Area(), 1000000000000);

  // A step that turns back along the one before it is dropped.
  auto spur =
      linesThrough({{0, 0}, {1000000, 0}, {1000000, 1200000}, {1000000, 1000000}, {0, 1000000}});
  spur->MergeSplittedLines();
  ASSERT_EQ(spur->Count(), 4);
  EXPECT_EQ(spur->GetItem(1)->EndLocation, TQelPoint(1000000, 1200000));
  EXPECT_EQ(spur->GetItem(2)->EndLocation, TQelPoint(0, 1000000));
}

TEST(QelPolyOffset, FitInBoundBoxCutsAlongTheEdge) {
  auto sq = square(0, 0, 1000000, true);
  sq->FitInBoundBox(TQelBox(-100, -100, 600000, 2000000));
  EXPECT_EQ(sq->BoundBox(), TQelBox(0, 0, 600000, 1000000));
  EXPECT_EQ(sq->Area(), 600000000000);
  // An arc that crosses the edge is cut where its circle meets the edge: x = 0.5 mm on a 1 mm
  // circle.
  auto circle = circleSteps(TQelPoint(), 1000000);
  circle->FitInBoundBox(TQelBox(-2000000, -2000000, 500000, 2000000));
  EXPECT_EQ(circle->BoundBox(), TQelBox(-1000000, -1000000, 500000, 1000000));
  int onEdge = 0;
  for (qsizetype i = 0; i < circle->Count(); ++i) {
    const TQelPoint p = circle->GetItem(i)->EndLocation;
    if (p.X != 500000) continue;
    EXPECT_EQ(std::abs(p.Y), 866025);
    ++onEdge;
  }
  EXPECT_EQ(onEdge, 2);
  auto outside = square(0, 0, 1000000, true);
  outside->FitInBoundBox(TQelBox(2000000, 0, 3000000, 1000000));
  EXPECT_EQ(outside->Count(), 0);
  auto inside = square(0, 0, 1000000, true);
  inside->FitInBoundBox(TQelBox(-1, -1, 2000000, 2000000));
  EXPECT_EQ(inside->Count(), 4);
}

TEST(QelPolyOffset, FixRadiusMissMatch) {
  // clang-format off
  const struct { const char* name; int32_t endRadius; qsizetype steps; } cases[] = {
      {"WithinTolerance", 1010000, 3},
      {"Repaired",        1020000, 4},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelListPolyStep list;
    list.AddLine(TQelPoint(1000000, 0));
    list.AddArc(TQelPoint(0, c.endRadius), TQelPoint(), psCCWArc);
    list.AddLine(TQelPoint(0, 0));
    list.FixRadiusMissMatch();
    ASSERT_EQ(list.Count(), c.steps);
    if (c.steps == 4) {
      EXPECT_EQ(list.GetItem(1)->EndLocation, TQelPoint(0, 1000000));
      EXPECT_EQ(list.GetItem(2)->EndLocation, TQelPoint(0, 1020000));
    }
  }
}

TEST(QelPolyOffset, StepIntersection) {
  const TQelPolyStepItem a(TQelPoint(1000000, 0));
  const TQelPolyStepItem b(TQelPoint(1000000, 1000000));
  EXPECT_EQ(a.Intersection(TQelPoint(0, 0), TQelPoint(900000, -500000), b), TQelPoint(933333, 0));
  // Parallel lines: the middle of the nearest end points.
  const TQelPolyStepItem c(TQelPoint(2000000, 10));
  EXPECT_EQ(a.Intersection(TQelPoint(0, 0), TQelPoint(1000000, 10), c), TQelPoint(1000000, 5));

  // With arcs the circles are met; of two meeting points the one nearer the closest pair of ends
  // wins.
  const int32_t M = 1000000;
  const TQelPolyStepItem arc(TQelPoint(M, 0), TQelPoint(), psCCWArc);
  // y = 0.1 mm meets the unit circle at x = sqrt(1 - 0.01) mm.
  EXPECT_EQ(arc.Intersection(TQelPoint(0, -M), TQelPoint(2 * M, 100000),
                             TQelPolyStepItem(TQelPoint(3 * M, 100000))),
            TQelPoint(994987, 100000));
  const TQelPolyStepItem otherArc(TQelPoint(M / 2, -866025), TQelPoint(M, 0), psCWArc);
  EXPECT_EQ(arc.Intersection(TQelPoint(0, -M), TQelPoint(), otherArc), TQelPoint(M / 2, -866025));
  const TQelPolyStepItem arcRight(TQelPoint(3 * M, 0), TQelPoint(2 * M, 0), psCCWArc);
  EXPECT_EQ(a.Intersection(TQelPoint(-M, 0), TQelPoint(2 * M, -M), arcRight), TQelPoint(M, 0));
  // Circles that do not meet: the middle of the closest pair of ends.
  const TQelPolyStepItem farArc(TQelPoint(10 * M, 5 * M), TQelPoint(10 * M, 0), psCCWArc);
  EXPECT_EQ(arc.Intersection(TQelPoint(0, -M), TQelPoint(10 * M, -5 * M), farArc),
            TQelPoint(5500000, -2500000));
}

// A jog in the bottom side keeps its height when the outline grows by 300000 nm. Unless small
// steps are kept, those shorter than 300000 / 3 + 20000 = 120000 nm are removed afterwards.
TEST(QelPolyOffset, StepsShorterThanAThirdOfTheOffsetAndAMarginGo) {
  // clang-format off
  const struct { int32_t jog; bool keepSmall; qsizetype count; } cases[] = {
      {110000, false, 5},
      {110000, true,  6},
      {130000, false, 6},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("%1 %2").arg(c.jog).arg(c.keepSmall).toStdString());
    auto jog = linesThrough({{0, 0}, {5000000, 0}, {5000000, c.jog}, {10000000, c.jog}, {10000000, 10000000},
                             {0, 10000000}});
    jog->Offset(300000, c.keepSmall);
    EXPECT_EQ(jog->Count(), c.count);
    EXPECT_EQ(jog->BoundBox(), TQelBox(-300000, -300000, 10300000, 10300000));
  }
}

// An oval of four arcs whose long arcs sweep past the vertical axis of their centres: their tops
// lie above every step end. Grown by 200000 nm, the outline is not cut to the box of those ends.
TEST(QelPolyOffset, ArcsBulgingPastTheirEndsGrowWhole) {
  const double R = 1000000 + 3000000 * std::sqrt(2.0);  // the long arcs touch the 1 mm end arcs
  const int32_t jx = int32_t(std::lround(R * std::sqrt(0.5))), jy = jx - 3000000;
  TQelListPolyStep oval;
  oval.AddArc({-jx, jy}, {0, -3000000}, psCCWArc);
  oval.AddArc({-jx, -jy}, {-3000000, 0}, psCCWArc);
  oval.AddArc({jx, -jy}, {0, 3000000}, psCCWArc);
  oval.AddArc({jx, jy}, {3000000, 0}, psCCWArc);
  const int64_t before = oval.Area();
  oval.Offset(200000, false);
  const TQelBox box = oval.BoundBox();
  EXPECT_NEAR(box.N, R + 200000 - 3000000, 2);
  EXPECT_NEAR(box.S, -(R + 200000 - 3000000), 2);
  EXPECT_NEAR(box.E, 4200000, 2);
  EXPECT_NEAR(box.W, -4200000, 2);
  EXPECT_GT(oval.Area(), before);
  for (qsizetype i = 0; i < oval.Count(); ++i) EXPECT_TRUE(oval.GetItem(i)->IsArc()) << i;
}

// A rounded rectangle turned off the axes: rounding moves the offset sides a few nm off their
// corner circles. Every corner keeps the offset radius, in any orientation.
TEST(QelPolyOffset, TurnedRoundedRectangleKeepsItsOffsetRadius) {
  for (const double turn : {17.0, 30.0, 33.3, 45.0, 61.0}) {
    for (const int32_t offset : {500000, 123457, -300000}) {
      SCOPED_TRACE(std::to_string(turn) + " degrees, offset " + std::to_string(offset));
      TQelListPolyStep list;
      list.AddBoundBox(TQelBox(0, 0, 20000000, 10000000), {PCSRounded, 2000000});
      list.Rotate(turn);
      list.Offset(offset, false);
      int arcs = 0;
      for (qsizetype i = 0; i < list.Count(); ++i) {
        if (!list.GetItem(i)->IsArc()) continue;
        ++arcs;
        EXPECT_NEAR(list.GetItem(i)->Radius(), 2000000.0 + offset, 10) << i;
      }
      EXPECT_GE(arcs, 4);
    }
  }
}
