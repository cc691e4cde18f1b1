// Hit tests on contours, with the clipping library as the referee for the inside test.
#include "qel/QelBasePolygon.h"

#include "qel/ContourFixtures.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <random>

using namespace contour_fixtures;

namespace {

// Coordinates are int32_t with a million units to the millimetre, so a value overflows just past
// 2147 mm.
constexpr int32_t mm = 1000000;

}  // namespace

// A point 500 units inside the left side counts as outside, while one at 1001 counts as inside.
// Asking for touch changes the answer only for (500, 0), level with the vertex at the origin; (0,
// 500) is just as near and stays outside.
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
    // The flag goes in as the request and comes back as the answer, so each case needs its own
    // copy.
    bool touch = c.touchWanted;
    EXPECT_EQ(sq->PointInPolygon(c.p, touch), c.inside);
    EXPECT_EQ(touch, c.touch);
  }
  // Two points enclose no area, so even a point on the line is not inside.
  EXPECT_FALSE(linesThrough({{0, 0}, {mm, mm}})->PointInPolygon(TQelPoint(1, 1)));
}

TEST(QelPolyHit, VertexOnTheRayIsResolvedByTurningIt) {
  // Both test points are level with the vertices at (5, 0) and (-5, 0) mm. A horizontal ray would
  // meet two edges at one spot, and counting both or neither gives the wrong parity.
  auto diamond = linesThrough({{0, -5 * mm}, {5 * mm, 0}, {0, 5 * mm}, {-5 * mm, 0}});
  EXPECT_TRUE(diamond->PointInPolygon(TQelPoint(mm, 0)));
  EXPECT_TRUE(diamond->PointInPolygon(TQelPoint(-mm, 0)));
  // A notch in the east side: the point in the notch is level with the notch's vertex.
  auto notched = linesThrough({{0, 0}, {10 * mm, 0}, {10 * mm, 4 * mm}, {6 * mm, 5 * mm}, {10 * mm, 6 * mm},
                               {10 * mm, 10 * mm}, {0, 10 * mm}});
  // At y = 5 mm the contour reaches only to x = 6 mm, so 8 is in the notch and 4 is in the body,
  // with the notch's vertex straight to its east.
  EXPECT_FALSE(notched->PointInPolygon(TQelPoint(8 * mm, 5 * mm)));
  EXPECT_TRUE(notched->PointInPolygon(TQelPoint(4 * mm, 5 * mm)));
  // Many vertices level with the point: a comb whose teeth all end on one line.
  std::vector<TQelPoint> comb{{0, 0}};
  // Tooth t spans x from 2t + 1 to 2t + 2 mm and y from 0 to 5 mm, so the last one runs from 79 to
  // 80 mm. The two points added after the loop close a base 1 mm deep below the teeth, which is
  // why a point at a tooth's foot is inside.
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
  // The steps are cloned because the polygon they come from is a temporary not kept past this
  // statement.
  auto circle = TQelPolygon::CreateCircle(TQelPoint(2 * mm, 3 * mm), 5 * mm)->Segments().Clone(TQelPoint(), 0, false);
  std::mt19937 rng(99);
  // With y shifted by 1 mm, the points fill a 12 mm square around the centre (2, 3) mm, 1 mm wider
  // than the circle on every side. About 55% of them should land inside.
  std::uniform_int_distribution<int32_t> coord(-4 * mm, 8 * mm);
  int inside = 0, outside = 0;
  for (int n = 0; n < 2000; ++n) {
    const TQelPoint p(coord(rng), coord(rng) + mm);
    const double d = p.DistanceBetween(TQelPoint(2 * mm, 3 * mm));
    // Points within 4000 units of the circle are skipped, since the boundary band makes their
    // answer differ from the plain distance.
    if (std::fabs(d - 5 * mm) <= 4000) continue;
    const bool expected = d < 5 * mm;
    EXPECT_EQ(circle->PointInPolygon(p), expected) << p.X << "," << p.Y;
    (expected ? inside : outside)++;
  }
  // Without these counts the test would also pass if nearly all points fell on one side or were
  // skipped.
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
    // Fewer than three vertices make no polygon, and the loop below reads v[1].
    if (v.size() < 3) continue;
    auto list = linesThrough(v);
    const ClipperLib::Path path = toPath(v);
    const TQelBox box = list->BoundBox();
    // The range reaches 1000 units past the bounding box, so some points can fall outside it.
    std::uniform_int_distribution<int32_t> x(box.W - 1000, box.E + 1000), y(box.S - 1000, box.N + 1000);
    for (int k = 0; k < 20; ++k) {
      TQelPoint p(x(rng), y(rng));
      if (k == 0) p.Y = v[1].Y;  // level with a vertex: the ray has to be turned
      TQelPoint nearest;
      double distance = 0;
      list->GetIndexOfClosestEdgeToPoint(v.front(), p, nearest, distance);
      // Our test treats a band along the edges as outside and the library does not, so only points
      // clear of it can be compared.
      if (distance <= 2000) continue;
      // The library returns 1 for inside, 0 for outside and -1 for on the boundary. With -1 ruled
      // out, the result can be added straight to insides.
      const int theirs = ClipperLib::PointInPolygon(ClipperLib::IntPoint(p.X, p.Y), path);
      ASSERT_NE(theirs, -1);
      EXPECT_EQ(list->PointInPolygon(p), theirs == 1) << "polygon " << n << " point " << p.X << "," << p.Y;
      ++compared;
      insides += theirs;
    }
  }
  // At most 1000 x 20 = 20000 points can be compared; the floor shows that the skips left most of
  // them.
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
  };
  // clang-format on
  for (const auto& c : segments) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sq->SegmentIntersects(c.a, TQelPolyStepItem(c.b)), c.crosses);
  }
  // An arc from inside to outside crosses; one within the square does not.
  EXPECT_TRUE(sq->SegmentIntersects(TQelPoint(8 * mm, 5 * mm), TQelPolyStepItem({11 * mm, 8 * mm}, {11 * mm, 5 * mm}, psCWArc)));
  // A quarter circle of radius 1 mm about the square's centre, from (6, 5) to (5, 6) mm, far from
  // every side.
  EXPECT_FALSE(sq->SegmentIntersects(TQelPoint(6 * mm, 5 * mm), TQelPolyStepItem({5 * mm, 6 * mm}, {5 * mm, 5 * mm}, psCCWArc)));

  EXPECT_TRUE(sq->CircleIntersects(TQelPoint(10 * mm, 5 * mm), mm));
  EXPECT_FALSE(sq->CircleIntersects(TQelPoint(5 * mm, 5 * mm), mm));

  // BoxIntersects asks whether the outlines cross, not whether the areas overlap: a box wholly
  // inside and a box enclosing the square both give false. BoxInsidePolygon picks out the first of
  // these.
  const TQelBox inner(2 * mm, 2 * mm, 4 * mm, 4 * mm), across(8 * mm, 2 * mm, 12 * mm, 4 * mm);
  EXPECT_FALSE(sq->BoxIntersects(inner));
  EXPECT_TRUE(sq->BoxInsidePolygon(inner));
  EXPECT_TRUE(sq->BoxIntersects(across));
  EXPECT_FALSE(sq->BoxInsidePolygon(across));
  EXPECT_FALSE(sq->BoxIntersects(TQelBox(-mm, -mm, 11 * mm, 11 * mm)));

  auto other = square(9 * mm, 9 * mm, 2 * mm, true);
  EXPECT_TRUE(sq->SegmentListIntersects(*other));
  EXPECT_FALSE(sq->SegmentListIntersects(*square(2 * mm, 2 * mm, mm, true)));
  // No edges cross here, but the small square's left corners lie 0.3 mm from the big one's left
  // side, within reach of a 1 mm box.
  EXPECT_TRUE(sq->SegmentListIntersectsBoxAtEndPoints(*square(3 * mm / 10, 2 * mm, 3 * mm, true), mm));
  EXPECT_TRUE(sq->PointOnSegment(TQelPoint(5 * mm, 15000)));
  EXPECT_FALSE(sq->PointOnSegment(TQelPoint(5 * mm, 25000)));
}

TEST(QelPolyHit, CornersAndArcs) {
  // An L: the corner at (5, 5) mm points inward.
  auto ell = linesThrough({{0, 0}, {10 * mm, 0}, {10 * mm, 5 * mm}, {5 * mm, 5 * mm}, {5 * mm, 10 * mm}, {0, 10 * mm}});
  // The start point is not a step, so step 0 ends at (10, 0) and step 5 closes the contour; 6 is
  // the first index past the end.
  EXPECT_TRUE(ell->IsOuterCorner(0, *ell));   // (10, 0)
  EXPECT_FALSE(ell->IsOuterCorner(2, *ell));  // (5, 5)
  EXPECT_FALSE(ell->IsOuterCorner(6, *ell));  // no such step
  auto fewer = square(0, 0, 10 * mm, true);
  EXPECT_TRUE(ell->IsOuterCorner(0, *fewer) == fewer->IsOuterCorner(0, *fewer));

  TQelListPolyStep rounded;
  rounded.AddBoundBox(TQelBox(0, 0, 20 * mm, 10 * mm), {PCSRounded, mm});
  // Raising the centre by one unit cuts its distance to the arc's end at (1, 10) mm from 1,000,000
  // to 999,999, enough to single out this corner.
  rounded.GetItem(3)->Center = TQelPoint(mm, 9 * mm + 1);  // a tighter corner, by a hair
  EXPECT_EQ(rounded.SmallestRadius(false, false), rounded.GetItem(3));
  EXPECT_EQ(rounded.SmallestRadius(true, false), nullptr);  // every corner's centre lies inside
  EXPECT_NE(rounded.SmallestRadius(true, true), nullptr);
  EXPECT_EQ(square(0, 0, mm, true)->SmallestRadius(false, false), nullptr);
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
    // Both start at values no case expects, so a call that left them unset would fail the checks
    // below.
    qsizetype lineIndex = -1;
    TQelShapeEnum shape = ShVirtual;
    EXPECT_TRUE(list.GetIsRectangularRounded(lineIndex, shape));
    EXPECT_EQ(lineIndex, c.lineIndex);
    EXPECT_EQ(shape, c.shape);
  }

  // A corner arc split in two is merged back; the list keeps the merged steps.
  TQelListPolyStep split;
  split.AddBoundBox(TQelBox(0, 0, 20 * mm, 10 * mm), {PCSRounded, mm});
  TQelPoint mid(mm, mm);
  // Moving 1 mm from the centre (1, 1) mm at -135 degrees gives about (0.293, 0.293) mm, halfway
  // along the lower left arc. Inserted before step 1, the new arc takes the first half and the old
  // step keeps the second.
  mid.Move(mm, -135.0);
  split.Insert(1, std::make_unique<TQelPolyStepItem>(mid, TQelPoint(mm, mm), psCWArc));
  ASSERT_EQ(split.Count(), 9);
  qsizetype lineIndex = -1;
  TQelShapeEnum shape = ShVirtual;
  // This call changes the list it examines, bringing the nine steps back to eight: four sides and
  // four arcs.
  EXPECT_TRUE(split.GetIsRectangularRounded(lineIndex, shape));
  EXPECT_EQ(split.Count(), 8);

  // Unrecognised: the steps come back as they were.
  auto odd = linesThrough({{0, 0}, {mm, 0}, {2 * mm, mm}, {3 * mm, 0}, {4 * mm, 0}, {4 * mm, 4 * mm}, {3 * mm, 4 * mm},
                           {2 * mm, 3 * mm}, {mm, 4 * mm}, {0, 4 * mm}});
  // The copy has to be taken first, because the check may merge steps in place.
  const auto before = odd->Clone(TQelPoint(), 0, false);
  EXPECT_FALSE(odd->GetIsRectangularRounded(lineIndex, shape));
  EXPECT_TRUE(odd->SameProperties(static_cast<const TQelList&>(*before)));
}
