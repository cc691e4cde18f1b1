// Hit tests on contours, with the clipping library as the referee for the inside test.
#include "geometry/QelBasePolygon.h"

#include "geometry/ContourFixtures.h"
#include "geometry/ContourHitTest.h"
#include "geometry/QelBasePolyHitDetail.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <typeinfo>

using namespace contour_fixtures;

namespace {

constexpr int32_t mm = 1000000;

}  // namespace

TEST(QelPolyHit, PointInSquareWithBoundaryBand) {
  auto sq = square(0, 0, 10 * mm, true);
  // clang-format off
  const struct { const char* name; TQelPoint p; bool touchWanted; bool inside; bool touch; } cases[] = {
      {"Centre",               {5 * mm, 5 * mm},     false, true,  false},
      {"InsideTheBand",        {500, 5 * mm},        false, false, false},
      {"InsideTheBandTouch",   {500, 5 * mm},        true,  false, false},
      {"JustPastTheBand",      {1001, 5 * mm},       false, true,  false},
      {"NearVertexSameY",      {500, 0},             true,  true,  true},
      {"NearVertexOtherY",     {0, 500},             true,  false, false},
      {"NearVertexNoTouch",    {500, 0},             false, false, false},
      {"OutsideTheBox",        {-500, 0},            true,  false, false},
      {"FarOutside",           {20 * mm, 5 * mm},    false, false, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool touch = c.touchWanted;
    EXPECT_EQ(sq->PointInPolygon(c.p, touch), c.inside);
    EXPECT_EQ(touch, c.touch);
  }
  EXPECT_FALSE(linesThrough({{0, 0}, {mm, mm}})->PointInPolygon(TQelPoint(1, 1)));
}

TEST(QelPolyHit, VertexOnTheRayIsResolvedByTurningIt) {
  auto diamond = linesThrough({{0, -5 * mm}, {5 * mm, 0}, {0, 5 * mm}, {-5 * mm, 0}});
  EXPECT_TRUE(diamond->PointInPolygon(TQelPoint(mm, 0)));
  EXPECT_TRUE(diamond->PointInPolygon(TQelPoint(-mm, 0)));
  // A notch in the east side: the point in the notch is level with the notch's vertex.
  auto notched = linesThrough({{0, 0}, {10 * mm, 0}, {10 * mm, 4 * mm}, {6 * mm, 5 * mm}, {10 * mm, 6 * mm},
                               {10 * mm, 10 * mm}, {0, 10 * mm}});
  EXPECT_FALSE(notched->PointInPolygon(TQelPoint(8 * mm, 5 * mm)));
  EXPECT_TRUE(notched->PointInPolygon(TQelPoint(4 * mm, 5 * mm)));
  // Many vertices level with the point: a comb whose teeth all end on one line.
  std::vector<TQelPoint> comb{{0, 0}};
  for (int t = 0; t < 40; ++t) {
    comb.push_back({t * 2 * mm + mm, 0});
    comb.push_back({t * 2 * mm + mm, 5 * mm});
    comb.push_back({t * 2 * mm + 2 * mm, 5 * mm});
    comb.push_back({t * 2 * mm + 2 * mm, 0});
  }
  comb.push_back({81 * mm, -mm});
  comb.push_back({0, -mm});
  auto teeth = linesThrough(comb);
  EXPECT_TRUE(teeth->PointInPolygon(TQelPoint(79 * mm + mm / 2, 5 * mm / 2)));
  EXPECT_TRUE(teeth->PointInPolygon(TQelPoint(79 * mm + mm / 2, 0)));   // level with every tooth's foot
  EXPECT_FALSE(teeth->PointInPolygon(TQelPoint(80 * mm + mm / 2, 5 * mm)));  // level with every tip
}

TEST(QelPolyHit, ArcsAreFollowedExactly) {
  auto circle = TQelPolygon::CreateCircle(TQelPoint(2 * mm, 3 * mm), 5 * mm)->Segments().Clone(TQelPoint(), 0, false);
  std::mt19937 rng(99);
  std::uniform_int_distribution<int32_t> coord(-4 * mm, 8 * mm);
  int inside = 0, outside = 0;
  for (int n = 0; n < 2000; ++n) {
    const TQelPoint p(coord(rng), coord(rng) + mm);
    const double d = p.DistanceBetween(TQelPoint(2 * mm, 3 * mm));
    if (std::fabs(d - 5 * mm) <= 4000) continue;
    const bool expected = d < 5 * mm;
    EXPECT_EQ(circle->PointInPolygon(p), expected) << p.X << "," << p.Y;
    (expected ? inside : outside)++;
  }
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 100);
}

// Away from the boundary our inside test and the clipping library's agree.
TEST(QelPolyHit, AgreesWithClippingLibrary) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> sides(3, 60);
  int compared = 0, insides = 0;
  for (int n = 0; n < 1000; ++n) {
    const std::vector<TQelPoint> v = randomStar(rng, TQelPoint(0, 0), 1 * mm, 20 * mm, sides(rng));
    if (v.size() < 3) continue;
    auto list = linesThrough(v);
    const ClipperLib::Path path = toPath(v);
    const TQelBox box = list->BoundBox();
    std::uniform_int_distribution<int32_t> x(box.W - 1000, box.E + 1000), y(box.S - 1000, box.N + 1000);
    for (int k = 0; k < 20; ++k) {
      TQelPoint p(x(rng), y(rng));
      if (k == 0) p.Y = v[1].Y;  // level with a vertex: the ray has to be turned
      TQelPoint nearest;
      double distance = 0;
      list->GetIndexOfClosestEdgeToPoint(v.front(), p, nearest, distance);
      if (distance <= 2000) continue;
      const int theirs = ClipperLib::PointInPolygon(ClipperLib::IntPoint(p.X, p.Y), path);
      ASSERT_NE(theirs, -1);
      EXPECT_EQ(list->PointInPolygon(p), theirs == 1) << "polygon " << n << " point " << p.X << "," << p.Y;
      ++compared;
      insides += theirs;
    }
  }
  EXPECT_GT(compared, 15000);
  EXPECT_GT(insides, 3000);
}

TEST(QelPolyHit, SegmentsCirclesAndBoxes) {
  auto sq = square(0, 0, 10 * mm, true);
  // clang-format off
  const struct { const char* name; TQelPoint a, b; bool crosses; } segments[] = {
      {"Through",           {5 * mm, 5 * mm},  {15 * mm, 5 * mm}, true},
      {"Inside",            {2 * mm, 2 * mm},  {8 * mm, 8 * mm},  false},
      {"EndsNearTheEdge",   {5 * mm, 5 * mm},  {10 * mm + 15000, 5 * mm}, false},  // within 20000 of its end
      {"AlongTheEdge",      {2 * mm, 0},       {8 * mm, 0},       false},
      // Crossing the edge at a shallow angle, never farther from it than the margin.
      {"ShallowAcrossEdge", {2 * mm, -5000},   {8 * mm, 5000},    false},
  };
  // clang-format on
  for (const auto& c : segments) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sq->SegmentIntersects(c.a, TQelPolyStepItem(c.b)), c.crosses);
  }
  // An arc from inside to outside crosses; one within the square does not.
  EXPECT_TRUE(sq->SegmentIntersects(TQelPoint(8 * mm, 5 * mm), TQelPolyStepItem({11 * mm, 8 * mm}, {11 * mm, 5 * mm}, psCWArc)));
  EXPECT_FALSE(sq->SegmentIntersects(TQelPoint(6 * mm, 5 * mm), TQelPolyStepItem({5 * mm, 6 * mm}, {5 * mm, 5 * mm}, psCCWArc)));

  EXPECT_TRUE(sq->CircleIntersects(TQelPoint(10 * mm, 5 * mm), mm));
  EXPECT_FALSE(sq->CircleIntersects(TQelPoint(5 * mm, 5 * mm), mm));
  // A corner arc is met as an arc: this circle crosses the rounded corner (radius 1 mm about (1, 1)
  // mm) but stays 0.35 mm from the corner's chord and clear of both sides.
  TQelListPolyStep rounded;
  rounded.AddBoundBox(TQelBox(0, 0, 20 * mm, 10 * mm), {PCSRounded, mm});
  EXPECT_TRUE(rounded.CircleIntersects(TQelPoint(mm / 4, mm / 4), 150000));
  EXPECT_FALSE(rounded.CircleIntersects(TQelPoint(mm / 10, mm / 10), 100000));
  // This one meets the corner arc's full circle, at about (1.98, 1.20) and (1.20, 1.98) mm, but only
  // where the circle runs inside the outline, not on the arc.
  EXPECT_FALSE(rounded.CircleIntersects(TQelPoint(2 * mm, 2 * mm), 800000));

  const TQelBox inner(2 * mm, 2 * mm, 4 * mm, 4 * mm), across(8 * mm, 2 * mm, 12 * mm, 4 * mm);
  EXPECT_FALSE(sq->BoxIntersects(inner));
  EXPECT_TRUE(sq->BoxInsidePolygon(inner));
  EXPECT_TRUE(sq->BoxIntersects(across));
  EXPECT_FALSE(sq->BoxInsidePolygon(across));
  EXPECT_FALSE(sq->BoxIntersects(TQelBox(-mm, -mm, 11 * mm, 11 * mm)));
  // A U: the box's corners lie in the two arms and its middle in the notch between them.
  auto u = linesThrough({{0, 0}, {30 * mm, 0}, {30 * mm, 20 * mm}, {20 * mm, 20 * mm}, {20 * mm, 5 * mm},
                         {10 * mm, 5 * mm}, {10 * mm, 20 * mm}, {0, 20 * mm}});
  EXPECT_FALSE(u->BoxInsidePolygon(TQelBox(5 * mm, 10 * mm, 25 * mm, 15 * mm)));
  EXPECT_TRUE(u->BoxInsidePolygon(TQelBox(2 * mm, 10 * mm, 8 * mm, 15 * mm)));

  auto other = square(9 * mm, 9 * mm, 2 * mm, true);
  EXPECT_TRUE(sq->SegmentListIntersects(*other));
  EXPECT_FALSE(sq->SegmentListIntersects(*square(2 * mm, 2 * mm, mm, true)));
  EXPECT_TRUE(sq->SegmentListIntersectsBoxAtEndPoints(*square(3 * mm / 10, 2 * mm, 3 * mm, true), mm));
  EXPECT_TRUE(sq->PointOnSegment(TQelPoint(5 * mm, 15000)));
  EXPECT_FALSE(sq->PointOnSegment(TQelPoint(5 * mm, 25000)));
}

// An arc step is hit within three margins of its circle, and only inside the box of its ends
// widened by as much; inside a contour that makes a band of 3000 nm along its arcs.
TEST(QelPolyHit, ArcStepsAreHitWithinThreeMargins) {
  // A quarter circle of 10 mm about the origin, from (10, 0) to (0, 10) mm.
  TQelListPolyStep quarter;
  quarter.AddLine({0, 0});
  quarter.AddLine({10 * mm, 0});
  quarter.AddArc({0, 10 * mm}, {0, 0}, psCCWArc);
  const TQelPoint start(10 * mm, 0);
  const auto at45 = [](double radius) {
    return TQelPoint::CreateFloat(radius / std::sqrt(2.0), radius / std::sqrt(2.0));
  };
  // clang-format off
  const struct { const char* name; TQelPoint p; int32_t margin; bool hit; } cases[] = {
      {"OnTheArc",             at45(10 * mm),          1000,  true},
      {"JustWithinOutside",    at45(10 * mm + 2900),   1000,  true},
      {"JustBeyondOutside",    at45(10 * mm + 3100),   1000,  false},
      {"JustWithinInside",     at45(10 * mm - 2900),   1000,  true},
      {"JustBeyondInside",     at45(10 * mm - 3100),   1000,  false},
      // Past the start, on the circle, within the widened box but not the plain one.
      {"PastTheStartInBox",    {10 * mm + 2500, -2500}, 1000, true},
      {"PastTheStartOutOfBox", {10 * mm + 1000, -3500}, 1000, false},
      // On the circle but far from the arc: the other half of the circle.
      {"OtherSideOfCircle",    at45(-10 * mm),         1000,  false},
      {"WideMargin",           at45(10 * mm + 59000),  20000, true},
      {"BeyondWideMargin",     at45(10 * mm + 61000),  20000, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quarter.PointOnSegment(c.p, 2, start, c.margin), c.hit);
  }
  // The one-argument form uses a margin of 20000 nm.
  EXPECT_TRUE(quarter.PointOnSegment(at45(10 * mm - 59000)));
  EXPECT_FALSE(quarter.PointOnSegment(at45(10 * mm - 61000)));

  // Inside the contour, a point within 3000 nm of the arc counts as outside; a line keeps 1000 nm.
  // clang-format off
  const struct { const char* name; TQelPoint p; bool inside; } inside[] = {
      {"NearTheArc",     at45(10 * mm - 2900),  false},
      {"PastTheArcBand", at45(10 * mm - 3100),  true},
      {"NearTheLine",    {3 * mm, 1500},        true},
      {"InTheLineBand",  {3 * mm, 900},         false},
  };
  // clang-format on
  for (const auto& c : inside) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quarter.PointInPolygon(c.p), c.inside);
    EXPECT_EQ(ContourHitTest(quarter).pointInPolygon(c.p), c.inside);
  }
}

namespace {

// A closed contour of random lines and arcs on a coarse grid, so that steps often share end
// points, run along each other or just miss; arcs bend either way, up to more than a half turn.
std::unique_ptr<TQelListPolyStep> randomContour(std::mt19937& rng, TQelPoint origin, int32_t grid) {
  std::uniform_int_distribution<int> cell(0, 8), count(2, 9), kind(0, 2), bend(-12, 12);
  auto list = std::make_unique<TQelListPolyStep>();
  const int n = count(rng);
  const auto vertex = [&] { return TQelPoint(origin.X + cell(rng) * grid, origin.Y + cell(rng) * grid); };
  const TQelPoint first = vertex();
  TQelPoint at = first;
  for (int i = 0; i < n; ++i) {
    const TQelPoint to = i + 1 == n ? first : vertex();
    if (to == at) continue;
    if (kind(rng) == 0) {
      // The centre on the chord's perpendicular bisector, so both ends lie on the circle.
      const double k = bend(rng) / 8.0;
      const double mx = (double(at.X) + to.X) / 2, my = (double(at.Y) + to.Y) / 2;
      const double dx = double(to.X) - at.X, dy = double(to.Y) - at.Y;
      const TQelPoint centre = TQelPoint::CreateFloat(mx - k * dy, my + k * dx);
      list->AddArc(to, centre, rng() % 2 ? psCWArc : psCCWArc);
    } else {
      list->AddLine(to);
    }
    at = to;
  }
  return list;
}

}  // namespace

// The step and list tests skip pairs of steps whose boxes cannot meet; they must answer exactly as
// testing every pair does.
TEST(QelPolyHit, SegmentListIntersectsAnswersAsEveryPairDoes) {
  std::mt19937 rng(20261214);
  std::uniform_int_distribution<int> shift(-6, 6), fine(-30000, 30000);
  int crossing = 0, apart = 0;
  for (int round = 0; round < 3000; ++round) {
    const int32_t grid = round % 3 == 0 ? 20000 : mm;  // the finest grid is at the hit margin
    auto a = randomContour(rng, {0, 0}, grid);
    if (a->Count() == 0) continue;
    std::unique_ptr<TQelListPolyStep> b;
    if (round % 4 == 0) {
      // A near copy, as an offset is of its original.
      b = a->Clone(TQelPoint(fine(rng), fine(rng)), 0, false);
    } else {
      b = randomContour(rng, {shift(rng) * grid, shift(rng) * grid}, grid);
    }
    // Every pair of steps, one by one, with the hit margin of the list test and with none.
    const auto pairwise = [&](qsizetype k, TQelPoint from, int32_t margin) {
      const TQelPolyStepItem& t = *b->GetItem(k);
      bool hit = false;
      TQelPoint prev = a->Last()->EndLocation;
      for (qsizetype i = 0; i < a->Count() && !hit; ++i) {
        hit = contour_detail::stepCrossesStep(from, t.EndLocation, t.Center, t.PolyStepType(), prev, *a->GetItem(i),
                                              margin);
        prev = a->GetItem(i)->EndLocation;
      }
      return hit;
    };
    bool plain = false;
    TQelPoint start = b->Count() > 0 ? b->Last()->EndLocation : TQelPoint();
    for (qsizetype k = 0; k < b->Count(); ++k) {
      const TQelPolyStepItem& t = *b->GetItem(k);
      const bool hit = pairwise(k, start, 20000);
      ASSERT_EQ(a->SegmentIntersects(start, t), hit) << "round " << round << ", step " << k;
      ASSERT_EQ(a->SegmentIntersects(start, t.EndLocation, t.Center, t.PolyStepType(), 0), pairwise(k, start, 0))
          << "round " << round << ", step " << k;
      plain = plain || hit;
      start = t.EndLocation;
    }
    ASSERT_EQ(a->SegmentListIntersects(*b), plain) << "round " << round;
    ++(plain ? crossing : apart);
  }
  // Both answers must be common, or the comparison proves little.
  EXPECT_GT(crossing, 500);
  EXPECT_GT(apart, 500);
}

TEST(QelPolyHit, CornersAndArcs) {
  // An L: the corner at (5, 5) mm points inward.
  auto ell = linesThrough({{0, 0}, {10 * mm, 0}, {10 * mm, 5 * mm}, {5 * mm, 5 * mm}, {5 * mm, 10 * mm}, {0, 10 * mm}});
  EXPECT_TRUE(ell->IsOuterCorner(0, *ell));   // (10, 0)
  EXPECT_FALSE(ell->IsOuterCorner(2, *ell));  // (5, 5)
  EXPECT_FALSE(ell->IsOuterCorner(6, *ell));  // no such step
  auto fewer = square(0, 0, 10 * mm, true);
  EXPECT_TRUE(ell->IsOuterCorner(0, *fewer) == fewer->IsOuterCorner(0, *fewer));

  TQelListPolyStep rounded;
  rounded.AddBoundBox(TQelBox(0, 0, 20 * mm, 10 * mm), {PCSRounded, mm});
  rounded.GetItem(3)->Center = TQelPoint(mm, 9 * mm + 1);  // a tighter corner, by a hair
  EXPECT_EQ(rounded.SmallestRadius(false, false), rounded.GetItem(3));
  EXPECT_EQ(rounded.SmallestRadius(true, false), nullptr);  // every corner's centre lies inside
  EXPECT_NE(rounded.SmallestRadius(true, true), nullptr);
  EXPECT_EQ(square(0, 0, mm, true)->SmallestRadius(false, false), nullptr);
  // Of equal radii the first arc is the answer.
  TQelListPolyStep even;
  even.AddBoundBox(TQelBox(0, 0, 20 * mm, 10 * mm), {PCSRounded, mm});
  qsizetype firstArc = 0;
  while (!even.GetItem(firstArc)->IsArc()) ++firstArc;
  EXPECT_EQ(even.SmallestRadius(false, false), even.GetItem(firstArc));
  EXPECT_EQ(even.SmallestRadius(true, true), even.GetItem(firstArc));

  // A counter-clockwise outline with two rounded corners (3 and 2 mm, turning with the outline)
  // and a bite of 1 mm into its west side, whose two quarter arcs turn against it.
  TQelListPolyStep bitten;
  bitten.AddLine({17 * mm, 0});
  bitten.AddArc({20 * mm, 3 * mm}, {17 * mm, 3 * mm}, psCCWArc);
  bitten.AddLine({20 * mm, 18 * mm});
  bitten.AddArc({18 * mm, 20 * mm}, {18 * mm, 18 * mm}, psCCWArc);  // step 3
  bitten.AddLine({0, 20 * mm});
  bitten.AddLine({0, 11 * mm});
  bitten.AddArc({mm, 10 * mm}, {0, 10 * mm}, psCWArc);  // step 6
  bitten.AddArc({0, 9 * mm}, {0, 10 * mm}, psCWArc);
  bitten.AddLine({0, 0});
  ASSERT_FALSE(bitten.GetIsClockWise());
  EXPECT_EQ(bitten.SmallestRadius(false, false), bitten.GetItem(6));
  EXPECT_EQ(bitten.SmallestRadius(true, true), bitten.GetItem(3));   // clockwise arcs ignored
  EXPECT_EQ(bitten.SmallestRadius(true, false), bitten.GetItem(6));  // the first of the two bite arcs
  // Drawn the other way round every arc turns the other way, and the answers stay with the same arcs.
  TQelListPolyStep reversed;
  for (qsizetype i = bitten.Count() - 1; i >= 0; --i) {
    const TQelPolyStepItem& s = *bitten.GetItem(i);
    const TQelPoint to = bitten.GetItemPrevious(i)->EndLocation;
    if (s.IsArc())
      reversed.AddArc(to, s.Center, s.PolyStepType() == psCWArc ? psCCWArc : psCWArc);
    else
      reversed.AddLine(to);
  }
  ASSERT_TRUE(reversed.GetIsClockWise());
  // Step k of the reversed list is step Count - 1 - k of the original, ending where that one starts.
  ASSERT_EQ(reversed.Count(), 9);
  EXPECT_EQ(reversed.SmallestRadius(true, true), reversed.GetItem(8 - 3));
  EXPECT_EQ(reversed.SmallestRadius(true, false), reversed.GetItem(8 - 7));  // first in the new order
}

TEST(QelPolyHit, Rectangles) {
  EXPECT_TRUE(square(0, 0, 10 * mm, false)->GetIsRectangular());
  // One corner pulled out by 0.5 mm: 102.5 / 105 of the box.
  EXPECT_FALSE(linesThrough({{0, 0}, {10 * mm + mm / 2, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}})->GetIsRectangular());
  EXPECT_FALSE(linesThrough({{0, 0}, {1, 0}, {1, 1}, {0, 1}})->GetIsRectangular());  // too small to tell

  // clang-format off
  const struct { const char* name; TQelPanelCorners corners; qsizetype lineIndex; TQelShapeEnum shape; } cases[] = {
      {"Rounded",   {PCSRounded, mm},       0, ShRound},
      {"Chamfered", {PCSChamferedSide, mm}, 0, ShChamfer},  // the long side comes first
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelListPolyStep list;
    list.AddBoundBox(TQelBox(0, 0, 20 * mm, 10 * mm), c.corners);
    qsizetype lineIndex = -1;
    TQelShapeEnum shape = ShVirtual;
    EXPECT_TRUE(list.GetIsRectangularRounded(lineIndex, shape));
    EXPECT_EQ(lineIndex, c.lineIndex);
    EXPECT_EQ(shape, c.shape);
    // Started one step later the first step is a corner (an arc, or a chamfer shorter than the
    // side after it): the sides start at step 1.
    auto first = list.GetItem(0)->Clone(TQelPoint(), 0, false);
    list.Delete(0);
    list.Add(std::move(first));
    EXPECT_TRUE(list.GetIsRectangularRounded(lineIndex, shape));
    EXPECT_EQ(lineIndex, 1);
    EXPECT_EQ(shape, c.shape);
  }

  // A corner arc split in two is merged back; the list keeps the merged steps.
  TQelListPolyStep split;
  split.AddBoundBox(TQelBox(0, 0, 20 * mm, 10 * mm), {PCSRounded, mm});
  TQelPoint mid(mm, mm);
  mid.Move(mm, -135.0);
  split.Insert(1, std::make_unique<TQelPolyStepItem>(mid, TQelPoint(mm, mm), psCWArc));
  ASSERT_EQ(split.Count(), 9);
  qsizetype lineIndex = -1;
  TQelShapeEnum shape = ShVirtual;
  EXPECT_TRUE(split.GetIsRectangularRounded(lineIndex, shape));
  EXPECT_EQ(split.Count(), 8);

  // Unrecognised: the steps come back as they were.
  auto odd = linesThrough({{0, 0}, {mm, 0}, {2 * mm, mm}, {3 * mm, 0}, {4 * mm, 0}, {4 * mm, 4 * mm}, {3 * mm, 4 * mm},
                           {2 * mm, 3 * mm}, {mm, 4 * mm}, {0, 4 * mm}});
  const auto before = odd->Clone(TQelPoint(), 0, false);
  EXPECT_FALSE(odd->GetIsRectangularRounded(lineIndex, shape));
  EXPECT_TRUE(odd->SameProperties(static_cast<const TQelList&>(*before)));

  // Opposite sides of equal length, but the corners alternate between radii of 1 and 2 mm.
  TQelListPolyStep mixed;
  const auto arc = [&](TQelPoint end, TQelPoint centre) {
    mixed.Add(std::make_unique<TQelPolyStepItem>(end, centre, psCWArc));
  };
  mixed.AddLine({mm, 0});
  arc({0, mm}, {mm, mm});
  mixed.AddLine({0, 8 * mm});
  arc({2 * mm, 10 * mm}, {2 * mm, 8 * mm});
  mixed.AddLine({19 * mm, 10 * mm});
  arc({20 * mm, 9 * mm}, {19 * mm, 9 * mm});
  mixed.AddLine({20 * mm, 2 * mm});
  arc({18 * mm, 0}, {18 * mm, 2 * mm});
  EXPECT_FALSE(mixed.GetIsRectangularRounded(lineIndex, shape));

  // Equal corners and equal slanted sides, but the bottom is 1 mm longer than the top.
  TQelListPolyStep trapezoid;
  const auto corner = [&](TQelPoint end, TQelPoint centre) {
    trapezoid.Add(std::make_unique<TQelPolyStepItem>(end, centre, psCWArc));
  };
  trapezoid.AddLine({mm, 0});
  corner({0, mm}, {mm, mm});
  trapezoid.AddLine({mm / 2, 9 * mm});
  corner({3 * mm / 2, 10 * mm}, {3 * mm / 2, 9 * mm});
  trapezoid.AddLine({37 * mm / 2, 10 * mm});
  corner({39 * mm / 2, 9 * mm}, {37 * mm / 2, 9 * mm});
  trapezoid.AddLine({20 * mm, mm});
  corner({19 * mm, 0}, {19 * mm, mm});
  const auto asBuilt = trapezoid.Clone(TQelPoint(), 0, false);
  EXPECT_FALSE(trapezoid.GetIsRectangularRounded(lineIndex, shape));
  EXPECT_TRUE(trapezoid.SameProperties(static_cast<const TQelList&>(*asBuilt)));
}

// ---------------------------------------------------------------------------------------------
// The prepared tester against the list's own inside test

namespace {

// The answer, the touch flag and the error, if any: the tester must agree on all three.
struct Answer {
  bool inside = false;
  bool touch = false;
  std::string error;
  friend bool operator==(const Answer&, const Answer&) = default;
};

template <class Ask>
Answer answer(Ask ask, bool touchWanted) {
  Answer a;
  a.touch = touchWanted;
  try {
    a.inside = ask(a.touch);
  } catch (const std::exception& e) {
    a.inside = false;
    a.error = typeid(e).name();
  }
  return a;
}

std::string show(const Answer& a) {
  return std::string(a.inside ? "inside" : "outside") + (a.touch ? " touch" : "") + (a.error.empty() ? "" : " " + a.error);
}

// A contour that holds what the inside test has to get right: vertices sharing a height (so rays
// run through vertices and along edges), arcs of every sweep about centres near and far, arcs
// whose centre is not equidistant from their ends, repeated vertices and crossing edges.
std::unique_ptr<TQelListPolyStep> randomContourWithArcs(std::mt19937& rng, int32_t scale) {
  std::uniform_int_distribution<int> sides(3, 24), percent(0, 99);
  std::vector<TQelPoint> v;
  if (percent(rng) < 70) {
    v = randomStar(rng, TQelPoint(0, 0), scale / 20.0, scale, sides(rng));
  } else {
    std::uniform_int_distribution<int32_t> coord(-scale, scale);
    for (int k = sides(rng); k > 0; --k) v.emplace_back(coord(rng), coord(rng));
  }
  if (percent(rng) < 50) {  // onto a coarse grid: many vertices level with each other
    const int32_t g = std::max(scale / 8, 1);
    for (TQelPoint& p : v) p = {p.X / g * g, p.Y / g * g};
  }
  if (percent(rng) < 20) v.push_back(v.back());  // a zero-length step
  auto list = std::make_unique<TQelListPolyStep>();
  std::uniform_real_distribution<double> bulge(-2, 2);
  for (size_t i = 0; i < v.size(); ++i) {
    const TQelPoint a = v[i], b = v[(i + 1) % v.size()];
    const int kind = percent(rng);
    if (kind < 55) {
      list->AddLine(b);
      continue;
    }
    TQelPoint c;
    if (kind < 85) {  // on the chord's bisector: a proper arc
      const double h = bulge(rng);
      c = {int32_t(std::lround((double(a.X) + b.X) / 2 - h * (double(b.Y) - a.Y))),
           int32_t(std::lround((double(a.Y) + b.Y) / 2 + h * (double(b.X) - a.X)))};
    } else if (kind < 97) {
      std::uniform_int_distribution<int32_t> coord(-scale, scale);
      c = {coord(rng), coord(rng)};
    } else {
      c = b;  // radius 0
    }
    list->AddArc(b, c, percent(rng) < 50 ? psCCWArc : psCWArc);
  }
  return list;
}

// Points that sit where the inside test decides things: on and around vertices, level with
// them, on edges and arcs, and anywhere in the box.
std::vector<TQelPoint> probePoints(std::mt19937& rng, const TQelListPolyStep& list, int count) {
  const TQelBox box = list.BoundBox();
  std::uniform_int_distribution<int64_t> x(int64_t(box.W) - 4000, int64_t(box.E) + 4000),
      y(int64_t(box.S) - 4000, int64_t(box.N) + 4000);
  std::uniform_int_distribution<qsizetype> step(0, list.Count() - 1);
  std::uniform_int_distribution<int> kind(0, 5);
  const int32_t nudges[] = {0, 1, -1, 999, 1000, 1001, -1000, 2999, 3000, 3001, -3001};
  std::uniform_int_distribution<size_t> nudge(0, std::size(nudges) - 1);
  const auto clamp32 = [](int64_t c) { return int32_t(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX)); };
  std::vector<TQelPoint> points;
  while (int(points.size()) < count) {
    const qsizetype i = step(rng);
    const TQelPolyStepItem& s = *list.GetItem(i);
    const TQelPoint start = list.GetItemPrevious(i)->EndLocation, e = s.EndLocation;
    switch (kind(rng)) {
      case 0: points.push_back({clamp32(x(rng)), clamp32(y(rng))}); break;
      case 1: points.push_back({clamp32(int64_t(e.X) + nudges[nudge(rng)]), e.Y}); break;
      case 2: points.push_back({e.X, clamp32(int64_t(e.Y) + nudges[nudge(rng)])}); break;
      case 3: points.push_back({clamp32(x(rng)), e.Y}); break;  // the westward ray meets the vertex
      case 4:
        points.push_back({clamp32((int64_t(start.X) + e.X) / 2), clamp32((int64_t(start.Y) + e.Y) / 2)});
        break;
      case 5: {
        if (!s.IsArc()) continue;
        const double t = std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(rng);
        points.push_back({clamp32(std::llround(s.Center.X + s.Radius() * std::cos(t))),
                          clamp32(std::llround(s.Center.Y + s.Radius() * std::sin(t)))});
        break;
      }
    }
  }
  return points;
}

struct AgreementTally {
  int queries = 0, inside = 0, touched = 0, errors = 0, levelWithVertex = 0;
};

void expectSameAnswers(const TQelListPolyStep& list, const std::vector<TQelPoint>& points, AgreementTally& tally,
                       const std::string& what) {
  const ContourHitTest tester(list);
  for (const TQelPoint& p : points) {
    for (const bool touchWanted : {false, true}) {
      const Answer theirs = answer([&](bool& t) { return list.PointInPolygon(p, t); }, touchWanted);
      const Answer ours = answer([&](bool& t) { return tester.pointInPolygon(p, t); }, touchWanted);
      ASSERT_EQ(ours, theirs) << what << " point " << p.X << "," << p.Y << (touchWanted ? " touch wanted" : "")
                              << ": list " << show(theirs) << ", tester " << show(ours);
      ++tally.queries;
      tally.inside += theirs.inside;
      tally.touched += theirs.touch;
      tally.errors += !theirs.error.empty();
    }
    for (qsizetype i = 0; i < list.Count(); ++i) {
      const TQelPoint e = list.GetItem(i)->EndLocation;
      if (e.Y == p.Y && e.X < p.X) {
        ++tally.levelWithVertex;
        break;
      }
    }
  }
  // The one-argument form is the same question without touch.
  for (size_t k = 0; k < std::min<size_t>(points.size(), 5); ++k)
    EXPECT_EQ(answer([&](bool&) { return tester.pointInPolygon(points[k]); }, false),
              answer([&](bool&) { return list.PointInPolygon(points[k]); }, false));
}

}  // namespace

TEST(ContourHitTest, AgreesWithTheListsInsideTest) {
  std::mt19937 rng(2024);
  // Small contours put most points in the boundary band; the largest go past the working range,
  // where lengths overflow and both have to raise the same error.
  const int32_t scales[] = {6000, 60000, 20 * mm, 20 * mm, 1000 * mm, 2000 * mm};
  AgreementTally tally;
  for (int n = 0; n < 4000; ++n) {
    const int32_t scale = scales[size_t(n) % std::size(scales)];
    const auto list = randomContourWithArcs(rng, scale);
    expectSameAnswers(*list, probePoints(rng, *list, 40), tally, "contour " + std::to_string(n));
    if (HasFatalFailure()) return;
  }
  // The sweep met every situation it is there for.
  EXPECT_GT(tally.queries, 300000);
  EXPECT_GT(tally.inside, 20000);
  EXPECT_GT(tally.touched, 2000);
  EXPECT_GT(tally.levelWithVertex, 20000);
  EXPECT_GT(tally.errors, 0);  // the largest contours raise, and the tester has to raise alike
}

TEST(ContourHitTest, SmallAndChangedContours) {
  AgreementTally tally;
  // Two steps or fewer: never inside, touch or not.
  for (const auto& vertices : std::vector<std::vector<TQelPoint>>{{{0, 0}}, {{0, 0}, {mm, mm}}}) {
    const auto list = linesThrough(vertices);
    expectSameAnswers(*list, {{0, 0}, {1, 1}, {mm / 2, mm / 2}}, tally, "short");
    EXPECT_FALSE(ContourHitTest(*list).pointInPolygon(TQelPoint(0, 0)));
  }
  TQelListPolyStep empty;
  bool touch = true;
  EXPECT_FALSE(ContourHitTest(empty).pointInPolygon(TQelPoint(0, 0), touch));
  EXPECT_FALSE(touch);

  // The tester keeps the contour as it was built.
  auto sq = square(0, 0, 10 * mm, true);
  ContourHitTest before(*sq);
  sq->Offset(TQelPoint(20 * mm, 0));
  EXPECT_TRUE(before.pointInPolygon(TQelPoint(5 * mm, 5 * mm)));
  EXPECT_FALSE(sq->PointInPolygon(TQelPoint(5 * mm, 5 * mm)));
  const ContourHitTest moved(std::move(before));
  EXPECT_TRUE(moved.pointInPolygon(TQelPoint(5 * mm, 5 * mm)));
}

// Long teeth cross every height: the index has to merge bands to stay within its budget, and a
// merged band must still hand over every step the point's height meets.
TEST(ContourHitTest, CombOfLongTeethMergesBands) {
  std::vector<TQelPoint> comb{{0, 0}};
  for (int t = 0; t < 400; ++t) {
    const int32_t x = t * 200000;
    comb.push_back({x + 50000, 0});
    comb.push_back({x + 50000 + t % 7, 50 * mm + 3000 * (t % 11)});
    comb.push_back({x + 150000, 50 * mm + 3000 * (t % 13)});
    comb.push_back({x + 150000 - t % 5, 0});
  }
  comb.push_back({80 * mm, -mm});
  comb.push_back({0, -mm});
  const auto list = linesThrough(comb);
  // Round every tip off with an arc about the middle of the tooth.
  for (qsizetype i = 2; i < list->Count(); i += 4) {
    TQelPolyStepItem& tip = *list->GetItem(i);
    const TQelPoint a = list->GetItem(i - 1)->EndLocation;
    tip.Center = {(a.X + tip.EndLocation.X) / 2, (a.Y + tip.EndLocation.Y) / 2};
    tip.SetPolyStepType(psCWArc);
  }
  const ContourHitTest tester(*list);
  EXPECT_LE(tester.indexSize(), 32 * size_t(list->Count()) + 1024);
  EXPECT_GE(tester.indexSize(), size_t(list->Count()));
  std::mt19937 rng(7);
  AgreementTally tally;
  expectSameAnswers(*list, probePoints(rng, *list, 3000), tally, "comb");
  EXPECT_GT(tally.inside, 1000);
  EXPECT_GT(tally.levelWithVertex, 500);
}

// ---------------------------------------------------------------------------------------------
// The winding number that decides once turned rays keep meeting vertices

namespace {

// No point nearer to a step than this (to its whole circle, for an arc) is compared: there the
// ray and the winding number may differ by design.
bool clearOfSteps(const std::vector<contour_detail::HitStep>& steps, TQelPoint p, double margin) {
  for (const auto& s : steps) {
    TQelPoint foot;
    const double d = s.isArc() ? std::fabs(s.center.DistanceBetween(p) - s.arcRadius)
                               : DistancePointToSegment(p, s.start, s.end, true, foot);
    if (d <= margin) return false;
  }
  return true;
}

}  // namespace

TEST(QelPolyHit, WindingNumberAgreesWithRaysAndTheClippingLibrary) {
  std::mt19937 rng(31);
  int compared = 0, insides = 0, againstClipper = 0;
  for (int n = 0; n < 600; ++n) {
    const bool withArcs = n % 2 == 0;
    const std::vector<TQelPoint> v = randomStar(rng, TQelPoint(0, 0), 2 * mm, 20 * mm, 5 + n % 30);
    if (v.size() < 3) continue;
    auto list = linesThrough(v);
    if (withArcs) {
      // Shallow arcs on some sides, bulging either way; split at the quadrants as the model keeps them.
      std::uniform_real_distribution<double> depth(0.6, 3.0);
      for (qsizetype i = 0; i < list->Count(); i += 2) {
        TQelPolyStepItem& s = *list->GetItem(i);
        const TQelPoint a = list->GetItemPrevious(i)->EndLocation, b = s.EndLocation;
        const double h = (i % 4 == 0 ? 1 : -1) * depth(rng);
        s.Center = {int32_t(std::lround((double(a.X) + b.X) / 2 - h * (double(b.Y) - a.Y))),
                    int32_t(std::lround((double(a.Y) + b.Y) / 2 + h * (double(b.X) - a.X)))};
        s.SetPolyStepType(h > 0 ? psCWArc : psCCWArc);  // the centre on the left bulges to the right
      }
      list->SplitMultiQuadrantArcs();
    }
    const auto steps = contour_detail::hitSteps(*list);
    const TQelBox box = list->BoundBox();
    const ClipperLib::Path path = toPath(v);
    std::uniform_int_distribution<int32_t> x(box.W, box.E), y(box.S, box.N);
    for (int k = 0; k < 30; ++k) {
      const TQelPoint p(x(rng), y(rng));
      if (!clearOfSteps(steps, p, 5000)) continue;
      const bool winding = contour_detail::windingInside(steps, p);
      // With no turns allowed the winding number decides at once.
      EXPECT_EQ(contour_detail::insideAfterAbandonedRay(steps, p, box, 0), winding);
      EXPECT_EQ(list->PointInPolygon(p), winding) << "contour " << n << " point " << p.X << "," << p.Y;
      if (!withArcs) {
        EXPECT_EQ(winding, ClipperLib::PointInPolygon(ClipperLib::IntPoint(p.X, p.Y), path) == 1);
        ++againstClipper;
      }
      ++compared;
      insides += winding;
    }
  }
  EXPECT_GT(compared, 8000);
  EXPECT_GT(insides, 3000);
  EXPECT_GT(againstClipper, 4000);
}

using contour_detail::int128;

// A point whose westward ray and first turned ray both run through vertices: the second turn
// decides, and with one turn allowed the winding number does, with the same answer.
TEST(QelPolyHit, TurnedRayThroughAVertexTurnsAgainOrFallsBackToWinding) {
  // The first turned ray is (dx, dy) from P; a vertex sits on it only at a lattice point, so
  // look for a square whose ray has a common factor large enough to put one inside.
  const auto firstTurn = [](int32_t side) {
    const double reach = 1.001 * (side * 3 / 4) + 10;  // as insideAfterAbandonedRay works it out
    const double angle = (180.0 + 0.001) * std::numbers::pi / 180.0;
    return std::pair{static_cast<int64_t>(std::nearbyint(reach * std::cos(angle))),
                     static_cast<int64_t>(std::nearbyint(reach * std::sin(angle)))};
  };
  int32_t side = 10 * mm;
  int64_t g = 1;
  for (; side < 11 * mm; ++side) {
    const auto [dx, dy] = firstTurn(side);
    g = std::gcd(-dx, -dy);
    if (g >= 16 && dy != 0) break;
  }
  ASSERT_GE(g, 16);
  const auto [dx, dy] = firstTurn(side);
  const TQelPoint p(side * 3 / 4, side / 2);
  const TQelPoint onTurned(p.X + int32_t(dx / g), p.Y + int32_t(dy / g));  // on the turned ray
  const TQelPoint onWest((p.X + onTurned.X) / 2, p.Y);                      // on the westward ray
  ASSERT_GT(onTurned.X, 0);
  ASSERT_EQ(int128(onTurned.X - p.X) * dy, int128(onTurned.Y - p.Y) * dx);  // on the ray, as meant
  ASSERT_LT(onTurned.Y, p.Y);
  // A square with a spike from its west side whose tip and shoulder are those two vertices.
  const auto list = linesThrough({{0, 0}, {side, 0}, {side, side}, {0, side}, {0, p.Y + mm}, onWest, onTurned,
                                  {0, p.Y - mm}});
  ASSERT_EQ(list->BoundBox().GetWidth(), side);
  ASSERT_EQ(list->BoundBox().GetHeight(), side);
  const auto steps = contour_detail::hitSteps(*list);
  const TQelBox box = list->BoundBox();
  // clang-format off
  const struct { const char* name; TQelPoint p; bool inside; } cases[] = {
      {"EastOfTheSpike", p,                                   true},
      {"InTheNotch",     {onTurned.X / 2, p.Y},               false},  // west of the spike, level with its tip
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int turns : {0, 1, 2, contour_detail::kMaxRayPasses})
      EXPECT_EQ(contour_detail::insideAfterAbandonedRay(steps, c.p, box, turns), c.inside) << turns << " turns";
    EXPECT_EQ(list->PointInPolygon(c.p), c.inside);
    EXPECT_EQ(ContourHitTest(*list).pointInPolygon(c.p), c.inside);
  }
}

// A contour across most of the working range with a vertex on the point's westward ray: the
// turned ray has to stay in the 32-bit plane (one twice the contour's size did not, and the arc
// step raised a range error instead of an answer).
TEST(QelPolyHit, TurnedRayStaysInRangeForLargeContours) {
  constexpr int32_t g = 1000000000, r = 10 * mm;
  TQelListPolyStep list;
  list.AddLine({g - r, -g});
  list.AddArc({g, -g + r}, {g - r, -g + r}, psCCWArc);
  list.AddLine({g, g});
  list.AddLine({-g, g});
  list.AddLine({-g, 0});  // level with the points below
  list.AddLine({-g, -g});
  // clang-format off
  const struct { const char* name; TQelPoint p; bool inside; } cases[] = {
      {"East",       {g / 2, 0},      true},
      {"FarEast",    {g - 5000, 0},   true},
      {"West",       {-g + 5000, 0},  true},
      {"PastTheArc", {g + 5000, 0},   false},
  };
  // clang-format on
  const ContourHitTest tester(list);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(list.PointInPolygon(c.p), c.inside);
    EXPECT_EQ(tester.pointInPolygon(c.p), c.inside);
  }
}
