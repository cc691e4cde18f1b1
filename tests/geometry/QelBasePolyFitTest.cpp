// Arc fitting over chords and splitting contours at self-crossings.
#include "geometry/QelBasePolygon.h"

#include "geometry/ContourFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace contour_fixtures;

namespace {

constexpr int32_t mm = 1000000;

TQelPoint onCircle(TQelPoint c, double r, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  return {c.X + int32_t(std::lround(r * std::cos(a))), c.Y + int32_t(std::lround(r * std::sin(a)))};
}

// A 10 x 11 mm outline whose south-east corner is a quarter circle of radius 1 mm drawn with
// the given number of chords.
std::vector<TQelPoint> roundedCornerOutline(int chords) {
  std::vector<TQelPoint> v{{0, 0}};
  for (int k = 0; k <= chords; ++k) v.push_back(onCircle({10 * mm, 1 * mm}, mm, -90 + 90.0 * k / chords));
  v.push_back({11 * mm, 10 * mm});
  v.push_back({0, 10 * mm});
  return v;
}

int arcCount(const TQelListPolyStep& list) {
  int n = 0;
  for (qsizetype i = 0; i < list.Count(); ++i) n += list.GetItem(i)->IsArc();
  return n;
}

// The arc fitted to the corner of a closed contour through v: the only arc, last in the list,
// about the corner's centre; nullptr when the fit gave anything else.
const TQelPolyStepItem* fittedCornerArc(const std::vector<TQelPoint>& v,
                                        std::unique_ptr<TQelListPolyStep>& list) {
  list = linesThrough(v);
  list->ConvertLinesToArcs(true);
  const TQelPolyStepItem* arc = list->Last();
  const bool one = arcCount(*list) == 1 && arc->IsArc() &&
                   arc->Center.Colocated(TQelPoint(10 * mm, 1 * mm), 20, 20);
  return one ? arc : nullptr;
}

}  // namespace

TEST(QelPolyFit, QuarterCircleOfChordsBecomesOneArc) {
  auto list = linesThrough(roundedCornerOutline(8));
  const int64_t before = list->Area();
  list->ConvertLinesToArcs(true);
  ASSERT_EQ(list->Count(), 5);
  ASSERT_EQ(arcCount(*list), 1);
  const TQelPolyStepItem* arc = nullptr;
  qsizetype at = 0;
  for (qsizetype i = 0; i < list->Count(); ++i)
    if (list->GetItem(i)->IsArc()) arc = list->GetItem(i), at = i;
  EXPECT_EQ(arc->PolyStepType(), psCCWArc);
  EXPECT_TRUE(arc->Center.Colocated(TQelPoint(10 * mm, 1 * mm), 20, 20));
  EXPECT_EQ(arc->EndLocation, TQelPoint(11 * mm, 1 * mm));
  EXPECT_NEAR(arc->CentralAngle(list->GetItemPrevious(at)->EndLocation), 90, 0.01);
  // Area measures an arc by four chords, the input had eight: the sliver between them is all.
  EXPECT_NEAR(double(list->Area()), double(before), 2e10);
}

// The chords run 0.2 degrees past the east axis of the corner's circle: the arc's end (3491 nm
// above the axis) is pulled back onto the axis, one radius east of the fitted centre. Stopping 0.2
// degrees short, the end stays where it was.
TEST(QelPolyFit, ArcEndThatCrossedAnAxisIsPulledBack) {
  for (const double over : {0.2, -0.2}) {
    SCOPED_TRACE(over);
    std::vector<TQelPoint> v{{0, 0}};
    for (int k = 0; k <= 8; ++k)
      v.push_back(onCircle({10 * mm, 1 * mm}, mm, -90 + (90 + over) * k / 8));
    const TQelPoint last = v.back();
    v.push_back({11 * mm, 10 * mm});
    v.push_back({0, 10 * mm});
    std::unique_ptr<TQelListPolyStep> list;
    const TQelPolyStepItem* arc = fittedCornerArc(v, list);
    ASSERT_NE(arc, nullptr);
    if (over > 0) {
      EXPECT_EQ(arc->EndLocation.Y, arc->Center.Y);
      EXPECT_NEAR(arc->EndLocation.X - arc->Center.X, arc->Radius(), 1);
    } else {
      EXPECT_EQ(arc->EndLocation, last);
    }
  }
}

TEST(QelPolyFit, RunsThatAreNoArcStayLines) {
  // Too few chords.
  auto three = linesThrough(roundedCornerOutline(3));
  three->ConvertLinesToArcs(true);
  EXPECT_EQ(arcCount(*three), 0);
  EXPECT_EQ(three->Count(), 7);
  // One vertex far off the circle spoils every circle fitted to a run that holds it, and the runs
  // on either side of it are too short.
  std::vector<TQelPoint> v = roundedCornerOutline(8);
  v[5] = onCircle({10 * mm, 1 * mm}, mm + 50000, -90 + 90.0 * 4 / 8);
  auto bumped = linesThrough(v);
  bumped->ConvertLinesToArcs(true);
  EXPECT_EQ(arcCount(*bumped), 0);
  EXPECT_EQ(bumped->Count(), qsizetype(v.size()));
}

TEST(QelPolyFit, ClosedContourStartingMidCornerGetsTheWholeCorner) {
  std::vector<TQelPoint> v = roundedCornerOutline(8);
  std::rotate(v.begin(), v.begin() + 3, v.end());  // the list now starts in the corner
  auto closed = linesThrough(v);
  closed->ConvertLinesToArcs(true);
  EXPECT_EQ(arcCount(*closed), 1);
  EXPECT_EQ(closed->Count(), 5);
  // An open path is never rotated: only the part of the corner after the list's start is fitted.
  auto open = linesThrough(v);
  open->ConvertLinesToArcs(false);
  EXPECT_EQ(arcCount(*open), 1);
  EXPECT_EQ(open->Count(), 8);
}

TEST(QelPolyFit, FullCircleBecomesQuadrantArcs) {
  std::vector<TQelPoint> v;
  for (int k = 0; k < 64; ++k) v.push_back(onCircle({}, mm, 360.0 * k / 64));
  auto list = linesThrough(v);
  list->ConvertLinesToArcs(true);
  EXPECT_GE(arcCount(*list), 4);
  EXPECT_LE(list->Count(), 12);
  for (qsizetype i = 0; i < list->Count(); ++i) {
    const TQelPolyStepItem& s = *list->GetItem(i);
    if (!s.IsArc()) continue;
    EXPECT_LE(std::fabs(s.CentralAngle(list->GetItemPrevious(i)->EndLocation)), 90.01f);
    EXPECT_TRUE(s.Center.Colocated(TQelPoint(), 50, 50));
  }
  // Between the area of the four-chord quarters that Area measures and that of the 64 chords.
  EXPECT_GT(double(list->Area()), 8e12 * std::sin(std::numbers::pi / 8) - 1e9);
  EXPECT_LT(double(list->Area()), 32e12 * std::sin(std::numbers::pi / 32) + 1e9);
}

TEST(QelPolyFit, SplitAtTheOneCrossing) {
  // A bow tie with one side split: five steps, crossing at (5, 5) mm.
  auto list = linesThrough({{0, 0}, {10 * mm, 10 * mm}, {10 * mm, 5 * mm}, {10 * mm, 0}, {0, 10 * mm}});
  auto loop = list->SplitSelfIntersectingPolygon();
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(std::llabs(loop->Area()) + std::llabs(list->Area()), 50000000000000LL);
  EXPECT_EQ(std::llabs(loop->Area()), 25000000000000LL);
  EXPECT_EQ(list->SplitSelfIntersectingPolygon(), nullptr);
  EXPECT_EQ(loop->SplitSelfIntersectingPolygon(), nullptr);
}

// A square with a small loop on its east side: a clockwise arc about (12, 4) mm from (10, 4) to
// (12, 6), a line down to (12, 4), and back to (10, 6) by a line (x + y = 16 mm meets the circle at
// 12 - sqrt(2) mm) or by a counter-clockwise arc about (10, 4) (the two circles meet at x = 11 mm,
// y = 4 + sqrt(3) mm). The loop is cut off at the crossing and both parts close there.
TEST(QelPolyFit, LoopsClosedByArcsSplitWhereTheCirclesMeet) {
  // clang-format off
  const struct { const char* name; TQelPolyStepType back; bool mirrored; TQelPoint crossing; } cases[] = {
      {"ArcAndLine",      psLine,   false, {10585786, 5414214}},
      {"TwoArcs",         psCCWArc, false, {11000000, 5732051}},
      // Upside down the circles' other meeting point is the first one found.
      {"TwoArcsMirrored", psCCWArc, true,  {11000000, -5732051}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelListPolyStep list;
    list.AddLine(TQelPoint(10 * mm, 0));
    list.AddLine(TQelPoint(10 * mm, 4 * mm));
    list.AddArc(TQelPoint(12 * mm, 6 * mm), TQelPoint(12 * mm, 4 * mm), psCWArc);
    list.AddLine(TQelPoint(12 * mm, 4 * mm));
    list.AddArc(TQelPoint(10 * mm, 6 * mm),
                c.back == psLine ? TQelPoint() : TQelPoint(10 * mm, 4 * mm), c.back);
    list.AddLine(TQelPoint(10 * mm, 10 * mm));
    list.AddLine(TQelPoint(0, 10 * mm));
    list.AddLine(TQelPoint(0, 0));
    if (c.mirrored) list.Mirror(0, false);
    const TQelPoint flip(1, c.mirrored ? -1 : 1);
    auto loop = list.SplitSelfIntersectingPolygon();
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->Count(), 3);
    EXPECT_EQ(loop->GetItem(0)->EndLocation, c.crossing);  // the step back, cut at the crossing
    EXPECT_EQ(loop->GetItem(0)->IsArc(), c.back != psLine);
    EXPECT_EQ(loop->GetItem(1)->EndLocation, TQelPoint(12 * mm, 6 * mm * flip.Y));
    EXPECT_TRUE(loop->GetItem(1)->IsArc());
    EXPECT_EQ(loop->GetItem(2)->EndLocation, TQelPoint(12 * mm, 4 * mm * flip.Y));
    ASSERT_EQ(list.Count(), 7);
    EXPECT_EQ(list.GetItem(2)->EndLocation, c.crossing);  // the arc now ends at the crossing
    EXPECT_EQ(list.GetItem(2)->Center, TQelPoint(12 * mm, 4 * mm * flip.Y));
    EXPECT_EQ(list.GetItem(3)->EndLocation, TQelPoint(10 * mm, 6 * mm * flip.Y));
  }
}

TEST(QelPolyFit, NoQualifyingCrossing) {
  // clang-format off
  const struct { const char* name; std::vector<TQelPoint> v; } cases[] = {
      {"Square",        {{0, 0}, {mm, 0}, {mm, mm}, {0, mm}}},
      // Four steps whose crossing leaves two sides of two steps each.
      {"FourStepBowTie", {{0, 0}, {mm, mm}, {mm, 0}, {0, mm}}},
      // Consecutive steps share a vertex: never a crossing.
      {"Triangle",      {{0, 0}, {mm, 0}, {0, mm}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = linesThrough(c.v);
    const auto before = list->Clone(TQelPoint(), 0, false);
    EXPECT_EQ(list->SplitSelfIntersectingPolygon(), nullptr);
    EXPECT_TRUE(list->SameProperties(static_cast<const TQelList&>(*before)));
    for (qsizetype i = 0; i < list->Count(); ++i)
      EXPECT_EQ(list->GetItem(i)->EndLocation, before->GetItem(i)->EndLocation);
  }
  EXPECT_EQ(TQelListPolyStep().SplitSelfIntersectingPolygon(), nullptr);
}

TEST(QelPolyFit, ManyLoopsSplitOneByOne) {
  // A comb of ten teeth, each tooth tip twisted into a small loop.
  auto p = std::make_unique<TQelPolygon>(TQelPoint(0, 0));
  const auto add = [&](int32_t x, int32_t y) { p->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(x, y))); };
  for (int t = 0; t < 10; ++t) {
    const int32_t x = t * 4 * mm;
    add(x + mm, 0);
    add(x + mm, 5 * mm);
    add(x + 3 * mm, 7 * mm);  // up the right of the loop
    add(x + mm, 7 * mm);
    add(x + 3 * mm, 5 * mm);  // crosses the step before the last
    add(x + 3 * mm, 0);
    add(x + 4 * mm, 0);
  }
  add(40 * mm, -5 * mm);
  add(0, -5 * mm);
  add(0, 0);
  auto parts = p->SplitSelfIntersectingPolygon();
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->Count(), 10);
  for (qsizetype i = 0; i < parts->Count(); ++i) EXPECT_EQ(std::llabs(parts->GetItem(i)->Segments().Area()), 1000000000000LL);
  EXPECT_EQ(p->Segments().SplitSelfIntersectingPolygon(), nullptr);
}

// Every vertex of a run lies within 5000 nm of the fitted circle. The chord midpoints sag 4815 nm
// inside it, so a vertex moved outwards is judged by its own distance alone.
TEST(QelPolyFit, RunVerticesWithin5000nmOfTheCircle) {
  const struct { int32_t out; bool kept; } cases[] = {{4000, false}, {6000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    std::vector<TQelPoint> v = roundedCornerOutline(8);
    v[5] = onCircle({10 * mm, 1 * mm}, mm + c.out, -45);
    auto list = linesThrough(v);
    list->ConvertLinesToArcs(true);
    bool vertexKept = false;
    for (qsizetype i = 0; i < list->Count(); ++i) vertexKept |= list->GetItem(i)->EndLocation == v[5];
    EXPECT_EQ(vertexKept, c.kept);
    if (!c.kept) {
      EXPECT_EQ(list->Count(), 5);  // the whole corner is one arc
    }
  }
}

// The corner's chords stop at the circle's east point, where X turns back; one more short chord
// runs on along the circle to a point that, once the list is rotated behind the fitted run, is
// the first vertex. The arc takes it over when that chord's end and middle lie within 1000 nm of
// the circle (a sagitta of 343 nm at 3 degrees, 609 nm at 4); at 6 degrees (1370 nm) it stays.
TEST(QelPolyFit, ArcRunsOnToTheFirstVertex) {
  for (const double extra : {3.0, 4.0, 6.0}) {
    SCOPED_TRACE(extra);
    std::vector<TQelPoint> v = roundedCornerOutline(8);
    const TQelPoint beyond = onCircle({10 * mm, 1 * mm}, mm, extra);
    v.insert(v.end() - 2, beyond);  // before (11, 10) mm
    std::unique_ptr<TQelListPolyStep> list;
    const TQelPolyStepItem* arc = fittedCornerArc(v, list);
    ASSERT_NE(arc, nullptr);
    if (extra < 5) {
      EXPECT_EQ(list->Count(), 5);  // the chord is gone
      EXPECT_EQ(arc->EndLocation, beyond);
      EXPECT_EQ(list->GetItem(0)->EndLocation, TQelPoint(11 * mm, 10 * mm));
    } else {
      EXPECT_EQ(list->Count(), 6);
      EXPECT_EQ(arc->EndLocation, TQelPoint(11 * mm, 1 * mm));
      EXPECT_EQ(list->GetItem(0)->EndLocation, beyond);
    }
  }
}
