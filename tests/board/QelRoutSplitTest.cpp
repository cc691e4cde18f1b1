#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>
#include <vector>

// Readable failure messages.
void PrintTo(const TQelPoint& p, std::ostream* os) {
  *os << "(" << p.X << ", " << p.Y << ")";
}

namespace {

constexpr int32_t mm = 1000000;

std::vector<TQelPoint> pathPoints(const TQelFeSlotItem& s) {
  std::vector<TQelPoint> points{s.Location()};
  for (qsizetype i = 0; i < s.Segments().Count(); ++i)
    points.push_back(s.Segments().GetItem(i)->EndLocation);
  return points;
}

// A contour layer holding rout paths of one set.
class RoutSplitTest : public testing::Test {
protected:
  void SetUp() override {
    resetQelUnitStateForTesting();
    layer.AddSetItem(0);
  }
  void TearDown() override { resetQelUnitStateForTesting(); }

  TQelShape* tool(int32_t width) {
    return layer.FShapes.Add(std::make_unique<TQelShDrillTool>(width, false));
  }
  TQelFeSlotItem* path(const char* name, TQelShape* t, std::vector<TQelPoint> points) {
    auto s = std::make_unique<TQelFeSlotItem>(points.front(), t, false);
    for (size_t i = 1; i < points.size(); ++i)
      s->AddSegment(std::make_unique<TQelPolyStepItem>(points[i]));
    s->SetName(QString::fromLatin1(name));
    s->CalculateBoundingBox();
    auto* raw = s.get();
    layer.AddFeature(std::move(s));
    return raw;
  }
  TQelFeSlotItem* rectangle(const char* name, TQelShape* t, const TQelBox& b) {
    return path(name, t, {b.SW(), b.SE(), b.NE(), b.NW(), b.SW()});
  }
  // The router's path around a 100 x 80 mm board whose corners are rounded to c, 1 mm outside
  // the board for a 2 mm tool: corner arcs of radius c + 1 mm.
  void roundedBoard(int32_t c) {
    const int32_t r = c + mm;
    auto s = std::make_unique<TQelFeSlotItem>(TQelPoint(c, -mm), tool(2 * mm), false);
    const auto line = [&](TQelPoint p) { s->AddSegment(std::make_unique<TQelPolyStepItem>(p)); };
    const auto arc = [&](TQelPoint p, TQelPoint centre) {
      s->AddSegment(std::make_unique<TQelPolyStepItem>(p, centre, psCCWArc));
    };
    line({100 * mm - c, -mm});
    arc({100 * mm - c + r, c}, {100 * mm - c, c});
    line({101 * mm, 80 * mm - c});
    arc({100 * mm - c, 80 * mm - c + r}, {100 * mm - c, 80 * mm - c});
    line({c, 81 * mm});
    arc({c - r, 80 * mm - c}, {c, 80 * mm - c});
    line({-mm, c});
    arc({c, c - r}, {c, c});
    s->SetName("Outer");
    s->CalculateBoundingBox();
    layer.AddFeature(std::move(s));
  }
  std::vector<std::vector<TQelPoint>> paths() const {
    std::vector<std::vector<TQelPoint>> result;
    const TQelListFeature& fs = layer.LastSet()->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      result.push_back(pathPoints(*static_cast<const TQelFeSlotItem*>(fs.GetItem(i))));
    return result;
  }

  TQelLayerItem layer{256};
};

using Paths = std::vector<std::vector<TQelPoint>>;

// The router's path around a 100 x 80 mm board with a 2 mm tool: the board's box sides go where
// the board meets its neighbours, and the rest stops where the board's corners are.
TEST_F(RoutSplitTest, SplitAlongBoundBoxKeepsTheSidesThatAreNotShared) {
  // clang-format off
  const struct { const char* name; TQelPoint limit; bool x; bool y; bool allowOutside; Paths expected; } cases[] = {
      {"BottomAndTop", {0, 0}, true, false, false,
       {{{101 * mm, 0}, {101 * mm, 80 * mm}}, {{-mm, 80 * mm}, {-mm, 0}}}},
      {"LeftAndRight", {0, 0}, false, true, false,
       {{{0, -mm}, {100 * mm, -mm}}, {{100 * mm, 81 * mm}, {0, 81 * mm}}}},
      // Allowed past the box: the ends stop half a tool short of the router's own end.
      {"AllowOutside", {0, 0}, true, false, true,
       {{{101 * mm, 50000}, {101 * mm, 79950000}}, {{-mm, 79950000}, {-mm, 50000}}}},
      // A neighbour at least a router's width away leaves room to rout past the corners: the
      // path is neither pulled in nor shortened.
      {"LimitIsTheRouteWidth", {2 * mm, 0}, true, false, false,
       {{{101 * mm, -mm}, {101 * mm, 81 * mm}}, {{-mm, 81 * mm}, {-mm, -mm}}}},
      {"LimitBeyondTheRouteWidth", {5 * mm, 0}, true, false, false,
       {{{101 * mm, -mm}, {101 * mm, 81 * mm}}, {{-mm, 81 * mm}, {-mm, -mm}}}},
      {"SidesLimitIsTheRouteWidth", {0, 2 * mm}, false, true, false,
       {{{101 * mm, 81 * mm}, {-mm, 81 * mm}}, {{-mm, -mm}, {101 * mm, -mm}}}},
      // Half a router's width: the cut at the box grown by 1 - 2 mm (Y = 0, 80), then half a
      // tool outwards since the board's outline has no neighbour across.
      {"LimitBelowTheRouteWidth", {mm, 0}, true, false, false,
       {{{101 * mm, -mm}, {101 * mm, 81 * mm}}, {{-mm, 81 * mm}, {-mm, -mm}}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layer.LastSet()->FFeatures.Clear();
    rectangle("Outer", tool(2 * mm), {-mm, -mm, 101 * mm, 81 * mm});
    layer.SplitAlongBoundBox(c.limit, c.x, c.y, c.allowOutside);
    EXPECT_EQ(paths(), c.expected);
  }
}

// Rounded corners: the cut at the box side lands on the corner arc and, with no neighbour
// across, stops half a tool (1 mm along the 6 mm arc) short: at -41.8 - 9.55 degrees.
TEST_F(RoutSplitTest, SplitAlongBoundBoxCutsCornerArcs) {
  roundedBoard(5 * mm);
  layer.SplitAlongBoundBox({0, 0}, true, false, false);
  const Paths expected = {
      {{98746586, 313514}, {101 * mm, 5 * mm}, {101 * mm, 75 * mm}, {98746586, 79686486}},
      {{1253414, 79686486}, {-mm, 75 * mm}, {-mm, 5 * mm}, {1253414, 313514}}};
  const Paths result = paths();
  ASSERT_EQ(result.size(), expected.size());
  for (size_t i = 0; i < result.size(); ++i) {
    ASSERT_EQ(result[i].size(), expected[i].size());
    for (size_t k = 0; k < result[i].size(); ++k) {
      SCOPED_TRACE(testing::Message() << "path " << i << " point " << k);
      EXPECT_NEAR(result[i][k].X, expected[i][k].X, 10);
      EXPECT_NEAR(result[i][k].Y, expected[i][k].Y, 10);
    }
  }
  const auto& right = *static_cast<const TQelFeSlotItem*>(layer.LastSet()->FFeatures.First());
  EXPECT_EQ(right.Segments().First()->PolyStepType(), psCCWArc);
  EXPECT_EQ(right.Segments().GetItem(1)->PolyStepType(), psLine);
  EXPECT_EQ(right.Segments().Last()->PolyStepType(), psCCWArc);
}

// Tight corners (0.5 mm with a 2 mm router, neighbours touching): the box the ends are cut at
// lies 1 mm inside the board, so the unshared side runs from outside it, across it, to outside
// again. The side is kept and trimmed as a sharp-cornered board's; only the corner arcs, wholly
// outside the box, go.
TEST_F(RoutSplitTest, SplitAlongBoundBoxKeepsASideThatCrossesTheBox) {
  // clang-format off
  const struct { const char* name; bool x; bool y; Paths expected; } cases[] = {
      {"BottomAndTop", true, false, {{{101 * mm, 0}, {101 * mm, 80 * mm}}, {{-mm, 80 * mm}, {-mm, 0}}}},
      // The path starts on the bottom side, so the top comes off it first.
      {"LeftAndRight", false, true, {{{100 * mm, 81 * mm}, {0, 81 * mm}}, {{0, -mm}, {100 * mm, -mm}}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layer.LastSet()->FFeatures.Clear();
    roundedBoard(500000);
    layer.SplitAlongBoundBox({0, 0}, c.x, c.y, false);
    EXPECT_EQ(paths(), c.expected);
  }
}

// With the box where the ends are cut at Y = 1 .. 79 mm: a stub wholly below it has nothing to
// rout and goes; a slot whose last step, an arc, starts and ends below it but dips into it still
// cuts the board and stays.
TEST_F(RoutSplitTest, SplitAlongBoundBoxDropsOnlyWhatLiesOutsideTheBox) {
  rectangle("Outer", tool(2 * mm), {-mm, -mm, 101 * mm, 81 * mm});
  path("SlotUnPlated", tool(2 * mm), {{50 * mm, -mm}, {50 * mm, 500000}});
  TQelFeSlotItem* dip = path("SlotUnPlated", tool(2 * mm), {{60 * mm, 40 * mm}, {60 * mm, 500000}});
  dip->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(64 * mm, 500000),
                                                     TQelPoint(62 * mm, 500000), psCWArc));
  layer.SplitAlongBoundBox({0, 0}, true, false, false);
  EXPECT_EQ(paths(), (Paths{{{101 * mm, 0}, {101 * mm, 80 * mm}},
                            {{-mm, 80 * mm}, {-mm, 0}},
                            {{60 * mm, 40 * mm}, {60 * mm, 500000}, {64 * mm, 500000}}}));
  EXPECT_EQ(dip->Segments().Last()->PolyStepType(), psCWArc);
}

TEST_F(RoutSplitTest, SplitAlongBoundBoxLeavesOtherPathsAlone) {
  const Paths board = {
      {{-mm, -mm}, {101 * mm, -mm}, {101 * mm, 81 * mm}, {-mm, 81 * mm}, {-mm, -mm}}};
  // clang-format off
  const struct { const char* name; int32_t layerId; const char* pathName; int32_t width; bool x; bool y; } cases[] = {
      {"OtherLayer",   257, "Outer", 2 * mm, true,  true},
      {"NoSide",       256, "Outer", 2 * mm, false, false},
      {"ThinTool",     256, "Outer", 400000, true,  true},
      {"CutOut",       256, "Inner", 2 * mm, true,  true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    layer.LastSet()->FFeatures.Clear();
    layer.FLayerID = TQelLayerID(c.layerId);
    rectangle(c.pathName, tool(c.width), {-mm, -mm, 101 * mm, 81 * mm});
    layer.SplitAlongBoundBox({0, 0}, c.x, c.y, false);
    EXPECT_EQ(paths(), board);
  }
}

TEST_F(RoutSplitTest, SplitAlongBoundBoxMatchesNamesWithoutCase) {
  rectangle("OUTER", tool(2 * mm), {-mm, -mm, 101 * mm, 81 * mm});
  path("slotunplated", tool(mm), {{40 * mm, -mm}, {40 * mm, 20 * mm}});
  layer.SplitAlongBoundBox({0, 0}, true, false, false);
  const Paths result = paths();
  // The width of the last path examined decides where all of them stop: here the 1 mm slot's.
  EXPECT_EQ(result, (Paths{{{101 * mm, -500000}, {101 * mm, 80500000}},
                           {{-mm, 80500000}, {-mm, -500000}},
                           {{40 * mm, 0}, {40 * mm, 20 * mm}}}));
}

class RoutTabTest : public RoutSplitTest {
protected:
  TQelShTab tabShape{3 * mm, 0, 0, 0, 0, 0};  // with a 2 mm tool the gap is 5 mm
  TQelFeTabItem tab(TQelPoint at, float angle) {
    return TQelFeTabItem(at, &tabShape, 2 * mm, angle, false, true, false, TlCenter, 0, 0, false);
  }
};

TEST_F(RoutTabTest, TabCutsTheFirstPathItCrossesInASet) {
  TQelShape* router = tool(2 * mm);
  path("SlotUnPlated", router, {{0, 0}, {0, 40 * mm}, {30 * mm, 40 * mm}});
  path("SlotUnPlated", router, {{0, 5 * mm}, {0, 35 * mm}});  // crossed too, but not examined
  EXPECT_TRUE(layer.SplitOnTab(tab({0, 20 * mm}, 90), {0, 0}));
  EXPECT_EQ(paths(), (Paths{{{0, 0}, {0, 17500000}},
                            {{0, 22500000}, {0, 40 * mm}, {30 * mm, 40 * mm}},
                            {{0, 5 * mm}, {0, 35 * mm}}}));
}

// A closed path comes back as one piece opened at the tab: that is a cut all the same.
TEST_F(RoutTabTest, TabOpeningAClosedPathCountsAsACut) {
  rectangle("SlotUnPlated", tool(2 * mm), {0, 0, 40 * mm, 30 * mm});
  EXPECT_TRUE(layer.SplitOnTab(tab({20 * mm, 0}, 0), {0, 0}));
  EXPECT_EQ(
      paths(),
      (Paths{
          {{22500000, 0}, {40 * mm, 0}, {40 * mm, 30 * mm}, {0, 30 * mm}, {0, 0}, {17500000, 0}}}));
}

TEST_F(RoutTabTest, TabCuttingNothingOnlyDropsTinySteps) {
  path("SlotUnPlated", tool(2 * mm), {{0, 0}, {10 * mm, 0}, {10 * mm, 10000}, {20 * mm, 10000}});
  path("SlotUnPlated", tool(100000), {{0, 5 * mm}, {10 * mm, 5 * mm}, {10 * mm, 5010000}});
  EXPECT_FALSE(layer.SplitOnTab(tab({50 * mm, 50 * mm}, 0), {0, 0}));
  // The 10 um jog goes, and the two lines it separated become one.
  EXPECT_EQ(paths(), (Paths{{{0, 0}, {20 * mm, 10000}},
                            // thinner than any rout tool: not examined
                            {{0, 5 * mm}, {10 * mm, 5 * mm}, {10 * mm, 5010000}}}));

  layer.FLayerID = TQelLayerID(257);
  EXPECT_FALSE(layer.SplitOnTab(tab({0, 0}, 0), {0, 0}));
}

}  // namespace

namespace {

double angleOf(TQelPoint p) {
  return std::atan2(double(p.Y), double(p.X)) * 180 / std::numbers::pi;
}

// A round cut-out of four quarter arcs and an arc tab 5 degrees before the end of the first
// quarter: the gap reaches past the quarter, and the layer cuts its paths again at the overlap
// tab the cut hands back, so the whole gap of tab and slot width stays uncut.
TEST_F(RoutTabTest, ArcTabPastAStepEndIsFollowedOntoTheNextStep) {
  const int32_t r = 10 * mm;
  TQelShape* router = tool(2 * mm);
  auto circle = std::make_unique<TQelFeSlotItem>(TQelPoint(r, 0), router, false);
  for (const TQelPoint end : {TQelPoint(0, r), TQelPoint(-r, 0), TQelPoint(0, -r), TQelPoint(r, 0)})
    circle->AddSegment(std::make_unique<TQelPolyStepItem>(end, TQelPoint(0, 0), psCCWArc));
  circle->SetName(QStringLiteral("SlotUnPlated"));
  circle->BoundBox = TQelBox(-r - mm, -r - mm, r + mm, r + mm);
  layer.AddFeature(std::move(circle));
  const double a0 = 85.0 * std::numbers::pi / 180;
  const TQelPoint at = TQelPoint::CreateFloat(r * std::cos(a0), r * std::sin(a0));
  const TQelFeTabItem arcTab(at, &tabShape, 2 * mm, 0, false, false, false, TlCenter, 0, 1, false);
  ASSERT_TRUE(arcTab.IsArcTab());

  EXPECT_TRUE(layer.SplitOnTab(arcTab, {0, 0}));
  // Half the gap is 2.5 mm of arc: 14.32 degrees either side of 85.
  const double half = 2.5 * mm * 180 / (std::numbers::pi * r);
  double gapStart = 0, gapEnd = 0;
  int ends = 0, starts = 0;
  for (const std::vector<TQelPoint>& p : paths()) {
    if (p.size() < 2) continue;  // a path cut down to nothing
    for (size_t i = 1; i + 1 < p.size(); ++i) {
      const double a = angleOf(p[i]);
      EXPECT_FALSE(a > 85 - half + 0.01 && a < 85 + half - 0.01)
          << "a routed point in the gap: " << a;
    }
    if (std::fabs(angleOf(p.back()) - (85 - half)) < 0.01) ++ends, gapStart = angleOf(p.back());
    if (std::fabs(angleOf(p.front()) - (85 + half)) < 0.01) ++starts, gapEnd = angleOf(p.front());
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_NEAR((gapEnd - gapStart) * std::numbers::pi / 180 * r, 5.0 * mm, 5);
}

}  // namespace
