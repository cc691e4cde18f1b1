#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int32_t mm = 1000000;
constexpr double kPi = std::numbers::pi;

// A drawn outline as a route layer holds it: lines and arcs of one aperture, the first tagged
// with the number of features that follow.
class RouteRun {
public:
  RouteRun(TQelPoint start, int32_t apertureTag, int32_t apertureWidth = 200000)
      : fAperture(apertureWidth, ShRound, 0), fAt(start) {
    fAperture.SetTag(apertureTag);
  }
  RouteRun& line(TQelPoint to) {
    fFeatures.Add(std::make_unique<TQelFeLine>(fAt, to, &fAperture));
    fAt = to;
    return *this;
  }
  RouteRun& arc(TQelPoint to, TQelPoint centre, bool cw) {
    fFeatures.Add(std::make_unique<TQelFeArc>(fAt, to, centre, cw, &fAperture));
    fAt = to;
    return *this;
  }
  const TQelList& features() {
    fFeatures.GetItem(0)->SetTag(int32_t(fFeatures.Count() - 1));
    return fFeatures;
  }

private:
  TQelShBasic fAperture;
  TQelPoint fAt;
  TQelList fFeatures;
};

std::vector<TQelPoint> stepEnds(const TQelListPolyStep& steps) {
  std::vector<TQelPoint> ends;
  for (qsizetype i = 0; i < steps.Count(); ++i) ends.push_back(steps.GetItem(i)->EndLocation);
  return ends;
}

// The same points in any order, each within a few nanometres.
void expectSamePoints(std::vector<TQelPoint> actual,
                      std::vector<TQelPoint> expected,
                      int32_t tolerance = 2) {
  ASSERT_EQ(actual.size(), expected.size());
  for (const TQelPoint e : expected) {
    const auto hit = std::find_if(actual.begin(), actual.end(), [&](TQelPoint a) {
      return a.Colocated(e, tolerance, tolerance);
    });
    ASSERT_NE(hit, actual.end()) << "missing " << e.X << "," << e.Y;
    actual.erase(hit);
  }
}

// A counter-clockwise rectangle from its south-west corner.
std::unique_ptr<TQelFeSlotItem> rectangle(TQelShape* tool, TQelBox b) {
  auto slot = std::make_unique<TQelFeSlotItem>(b.SW(), tool, false);
  for (const TQelPoint p : {b.SE(), b.NE(), b.NW(), b.SW()})
    slot->AddSegment(std::make_unique<TQelPolyStepItem>(p));
  return slot;
}

class QelFeSlotContourTest : public testing::Test {
protected:
  void SetUp() override { resetQelUnitStateForTesting(); }
  void TearDown() override { resetQelUnitStateForTesting(); }
};

// ---------------------------------------------------------------------------------------------
// Building from route runs

TEST_F(QelFeSlotContourTest, RouteRunsBecomeSlotsByTheirRoutCode) {
  // clang-format off
  const struct { int32_t tag; const char* name; bool plated; int32_t width; } cases[] = {
      {95, "Scoring",      false, 500000},  // even though the aperture is thinner
      {60, "SlotPlated",   true,  200000},
      {69, "SlotPlated",   true,  200000},
      {70, "SlotUnPlated", false, 200000},
      {85, "",             false, 100000},  // a contour code on an open run: no role
      {59, "",             false, 100000},  // not a rout code: an empty slot at (0, 0)
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    RouteRun run({0, 0}, c.tag);
    run.line({10 * mm, 0}).arc({20 * mm, 0}, {15 * mm, 0}, true);
    TQelShDrillTool tool(100000, true);
    const TQelFeSlotItem slot(run.features(), 0, &tool, nullptr);
    EXPECT_EQ(slot.Name(), c.name);
    EXPECT_EQ(slot.Plating(), c.plated);
    EXPECT_EQ(tool.Width(), c.width);
    EXPECT_EQ(slot.Segments().Count(), c.tag >= 60 ? 2 : 0);
  }
  TQelShDrillTool tool(100000, true);
  RouteRun run({0, 0}, 60);
  run.line({10 * mm, 0}).arc({20 * mm, 0}, {15 * mm, 0}, true).line({30 * mm, 0});
  const TQelFeSlotItem fromSecond(run.features(), 1, &tool, nullptr);  // its own tag: 0 followers
  ASSERT_EQ(fromSecond.Segments().Count(), 1);
  EXPECT_EQ(fromSecond.Location(), TQelPoint(10 * mm, 0));
  EXPECT_EQ(fromSecond.Segments().GetItem(0)->PolyStepType(), psCWArc);
  EXPECT_THROW(TQelFeSlotItem(run.features(), 0, nullptr, nullptr), EAssertionFailed);
}

// A 100 x 80 mm board with corners of 2 mm radius, routed outside with a 2.4 mm router: the
// route runs 1.2 mm off the outline, its corners are arcs of 3.2 mm about the same centres.
TEST_F(QelFeSlotContourTest, OuterContourOfARoundedBoard) {
  RouteRun run({2 * mm, 0}, 90);
  run.line({98 * mm, 0}).arc({100 * mm, 2 * mm}, {98 * mm, 2 * mm}, false);
  run.line({100 * mm, 78 * mm}).arc({98 * mm, 80 * mm}, {98 * mm, 78 * mm}, false);
  run.line({2 * mm, 80 * mm}).arc({0, 78 * mm}, {2 * mm, 78 * mm}, false);
  run.line({0, 2 * mm}).arc({2 * mm, 0}, {2 * mm, 2 * mm}, false);
  TQelShDrillTool tool(2400000, false);
  TQelListPolyStep profile;
  profile.AddLine({1, 1});  // replaced, not appended to
  TQelFeSlotItem outer(run.features(), 0, &tool, &profile);

  EXPECT_EQ(outer.Name(), "Outer");
  EXPECT_TRUE(outer.OriginallyClosed());
  EXPECT_FALSE(outer.IsClockwise());
  expectSamePoints(stepEnds(profile), {{98 * mm, 0},
                                       {100 * mm, 2 * mm},
                                       {100 * mm, 78 * mm},
                                       {98 * mm, 80 * mm},
                                       {2 * mm, 80 * mm},
                                       {0, 78 * mm},
                                       {0, 2 * mm},
                                       {2 * mm, 0}});
  const int32_t o = 1200000;
  expectSamePoints(stepEnds(outer.Segments()), {{98 * mm, -o},
                                                {100 * mm + o, 2 * mm},
                                                {100 * mm + o, 78 * mm},
                                                {98 * mm, 80 * mm + o},
                                                {2 * mm, 80 * mm + o},
                                                {-o, 78 * mm},
                                                {-o, 2 * mm},
                                                {2 * mm, -o}});
  int arcs = 0;
  for (qsizetype i = 0; i < outer.Segments().Count(); ++i) {
    const TQelPolyStepItem& s = *outer.Segments().GetItem(i);
    if (!s.IsArc()) continue;
    ++arcs;
    EXPECT_EQ(s.PolyStepType(), psCCWArc);
    EXPECT_NEAR(s.Center.DistanceBetween(s.EndLocation), 3200000, 2);
  }
  EXPECT_EQ(arcs, 4);
  EXPECT_EQ(outer.Location(), outer.GetEndLocation());
  // The box is the whole cut and no more: the route plus half the router. Grown once more by
  // the offset, it would make the board's route width one and a half routers.
  const TQelBox cut(-2 * o, -2 * o, 100 * mm + 2 * o, 80 * mm + 2 * o);
  EXPECT_EQ(outer.BoundBox, cut);
}

// A 20 mm square cut-out routed inside with a 2 mm router: the route is the 18 mm square.
TEST_F(QelFeSlotContourTest, InnerCutOutIsRoutedInside) {
  for (const bool cw : {false, true}) {
    SCOPED_TRACE(cw);
    RouteRun run({40 * mm, 30 * mm}, 80);
    if (cw)
      run.line({40 * mm, 50 * mm})
          .line({60 * mm, 50 * mm})
          .line({60 * mm, 30 * mm})
          .line({40 * mm, 30 * mm});
    else
      run.line({60 * mm, 30 * mm})
          .line({60 * mm, 50 * mm})
          .line({40 * mm, 50 * mm})
          .line({40 * mm, 30 * mm});
    TQelShDrillTool tool(2 * mm, false);
    TQelListPolyStep profile;
    TQelFeSlotItem inner(run.features(), 0, &tool, &profile);
    EXPECT_EQ(inner.Name(), "Inner");
    EXPECT_EQ(profile.Count(), 0);  // only outlines keep a profile
    EXPECT_EQ(inner.IsClockwise(), cw);
    expectSamePoints(
        stepEnds(inner.Segments()),
        {{41 * mm, 31 * mm}, {59 * mm, 31 * mm}, {59 * mm, 49 * mm}, {41 * mm, 49 * mm}});
  }
}

// A round hole of radius 10 mm drawn as two half arcs, as drawing programs often close it, is
// routed with a 2 mm router on the 9 mm circle, like one drawn in quarters.
TEST_F(QelFeSlotContourTest, RoundCutOutOfTwoHalfArcsIsRoutedInside) {
  const TQelPoint c{50 * mm, 40 * mm};
  const struct { const char* name; TQelPoint from; bool cw; } cases[] = {
      {"from the east, counter-clockwise", {10 * mm, 0}, false},
      {"from the north, clockwise", {0, 10 * mm}, true},
      {"off the axes, counter-clockwise", {6 * mm, 8 * mm}, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const TQelPoint p{c.X + k.from.X, c.Y + k.from.Y}, q{c.X - k.from.X, c.Y - k.from.Y};
    RouteRun run(p, 80);
    run.arc(q, c, k.cw).arc(p, c, k.cw);
    TQelShDrillTool tool(2 * mm, false);
    TQelFeSlotItem inner(run.features(), 0, &tool, nullptr);
    EXPECT_EQ(inner.Name(), "Inner");
    EXPECT_EQ(inner.IsClockwise(), k.cw);
    const TQelListPolyStep& steps = inner.Segments();
    ASSERT_GE(steps.Count(), 4);
    for (qsizetype i = 0; i < steps.Count(); ++i) {
      ASSERT_TRUE(steps.GetItem(i)->IsArc());
      EXPECT_EQ(steps.GetItem(i)->Center, c);
      EXPECT_NEAR(steps.GetItem(i)->EndLocation.DistanceBetween(c), 9.0 * mm, 2);
    }
    EXPECT_EQ(steps.BoundBox(), TQelBox(41 * mm, 31 * mm, 59 * mm, 49 * mm));
  }
}

// A 3.6 mm wide slit with a 4 mm router: the full inward offset turns the slit inside out, so
// the offset shrinks by 5 um at a time; the first usable one is the first that leaves the slit
// any width: -2 mm + 41 x 5 um = -1.795 mm.
TEST_F(QelFeSlotContourTest, InnerRetriesWithSmallerOffsetsUntilUsable) {
  RouteRun run({0, 0}, 80);
  run.line({30 * mm, 0}).line({30 * mm, 3600000}).line({0, 3600000}).line({0, 0});
  TQelShDrillTool tool(4 * mm, false);
  TQelFeSlotItem inner(run.features(), 0, &tool, nullptr);
  const int32_t o = 1795000;
  expectSamePoints(stepEnds(inner.Segments()),
                   {{o, o}, {30 * mm - o, o}, {30 * mm - o, 3600000 - o}, {o, 3600000 - o}});
  EXPECT_FALSE(inner.IsClockwise());

  // Drawn with a 40 um gap at the start it is still judged as the closed path it becomes: the
  // slit is never routed inside out.
  RouteRun open({0, 0}, 80);
  open.line({30 * mm, 0}).line({30 * mm, 3600000}).line({0, 3600000}).line({0, 40000});
  TQelShDrillTool tool2(4 * mm, false);
  TQelFeSlotItem nearlyClosed(open.features(), 0, &tool2, nullptr);
  EXPECT_TRUE(nearlyClosed.OriginallyClosed());
  EXPECT_FALSE(nearlyClosed.IsClockwise());
  for (const TQelPoint p : stepEnds(nearlyClosed.Segments())) {
    EXPECT_GT(p.Y, 1700000);
    EXPECT_LT(p.Y, 1900000);
  }
}

// A 1 mm slit with a 2.4 mm router never gets a usable offset: the retries stop once the
// router would overlap the outline by w div 8 (0.3 mm), at -0.9 mm, and that attempt stays,
// inside out as it is.
TEST_F(QelFeSlotContourTest, InnerRetriesStopAtAnEighthOfTheRouter) {
  RouteRun run({0, 0}, 80);
  run.line({30 * mm, 0}).line({30 * mm, mm}).line({0, mm}).line({0, 0});
  TQelShDrillTool tool(2400000, false);
  TQelFeSlotItem inner(run.features(), 0, &tool, nullptr);
  expectSamePoints(stepEnds(inner.Segments()),
                   {{900000, 900000}, {29100000, 900000}, {29100000, 100000}, {900000, 100000}});
  EXPECT_FALSE(rectangle(&tool, {0, 0, 30 * mm, mm})->OffsetValid(-900000));
}

// ---------------------------------------------------------------------------------------------
// Compensation and validity

TEST_F(QelFeSlotContourTest, CompensateOffsetsClosedPathsOnly) {
  TQelShDrillTool tool(2 * mm, false);
  TQelFeSlotItem open({0, 0}, &tool, false);
  open.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 0)));
  open.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 10 * mm)));
  EXPECT_EQ(open.Compensate(true), "");
  EXPECT_EQ(stepEnds(open.Segments()), (std::vector<TQelPoint>{{10 * mm, 0}, {10 * mm, 10 * mm}}));

  const std::unique_ptr<TQelFeSlotItem> out = rectangle(&tool, {0, 0, 10 * mm, 10 * mm});
  EXPECT_EQ(out->Compensate(false), "");
  expectSamePoints(stepEnds(out->Segments()),
                   {{-mm, -mm}, {11 * mm, -mm}, {11 * mm, 11 * mm}, {-mm, 11 * mm}});
  EXPECT_EQ(out->Location(), out->GetEndLocation());

  const std::unique_ptr<TQelFeSlotItem> in = rectangle(&tool, {0, 0, 10 * mm, 10 * mm});
  EXPECT_EQ(in->Compensate(true), "");
  expectSamePoints(stepEnds(in->Segments()),
                   {{mm, mm}, {9 * mm, mm}, {9 * mm, 9 * mm}, {mm, 9 * mm}});

  // A router wider than the hole turns the path inside out across its width.
  TQelShDrillTool wide(6 * mm, false);
  const std::unique_ptr<TQelFeSlotItem> tiny = rectangle(&wide, {0, 0, 2 * mm, 20 * mm});
  EXPECT_TRUE(
      tiny->Compensate(true).endsWith("\r\nself-intersecting polygon -- should be deleted"));
}

TEST_F(QelFeSlotContourTest, OffsetValidity) {
  TQelShDrillTool tool(2 * mm, false);
  const std::unique_ptr<TQelFeSlotItem> square = rectangle(&tool, {0, 0, 10 * mm, 10 * mm});
  EXPECT_TRUE(square->OffsetValid(-mm));
  EXPECT_TRUE(square->OffsetValid(mm));
  const std::unique_ptr<TQelFeSlotItem> strip = rectangle(&tool, {0, 0, 10 * mm, 4 * mm});
  EXPECT_TRUE(strip->OffsetValid(-1900000));
  EXPECT_FALSE(strip->OffsetValid(-2100000));  // past the middle: inside out
  // The check leaves the slot itself alone.
  EXPECT_EQ(stepEnds(square->Segments()),
            (std::vector<TQelPoint>{{10 * mm, 0}, {10 * mm, 10 * mm}, {0, 10 * mm}, {0, 0}}));

  // An offset path that crosses its original is no offset of it.
  const std::unique_ptr<TQelFeSlotItem> crossing = rectangle(&tool, {5 * mm, -mm, 12 * mm, 9 * mm});
  EXPECT_FALSE(crossing->OffsetValid(-mm, square->Segments()));
  // A direction that differs from the original's fails at once.
  const std::unique_ptr<TQelFeSlotItem> inset = rectangle(&tool, {mm, mm, 9 * mm, 9 * mm});
  EXPECT_TRUE(inset->OffsetValid(-mm, square->Segments()));
  inset->ReverseDirection();
  EXPECT_FALSE(inset->OffsetValid(-mm, square->Segments()));
  // An offset that lost a whole side of the original is not usable either.
  TQelFeSlotItem partial({mm, mm}, &tool, false);
  for (const TQelPoint p :
       {TQelPoint(9 * mm, mm), TQelPoint(9 * mm, 3 * mm), TQelPoint(mm, 3 * mm), TQelPoint(mm, mm)})
    partial.AddSegment(std::make_unique<TQelPolyStepItem>(p));
  EXPECT_FALSE(partial.OffsetValid(-mm / 10, square->Segments()));
}

// ---------------------------------------------------------------------------------------------
// Splitting

TEST_F(QelFeSlotContourTest, SelfIntersectingPathSplitsIntoLoops) {
  TQelShDrillTool tool(mm, false);
  // A triangle on the left, crossed over into a rectangle on the right.
  TQelFeSlotItem bowTie({0, 0}, &tool, false);
  for (const TQelPoint p :
       {TQelPoint(10 * mm, 10 * mm), TQelPoint(20 * mm, 10 * mm), TQelPoint(20 * mm, 0),
        TQelPoint(10 * mm, 0), TQelPoint(0, 10 * mm), TQelPoint(0, 0)})
    bowTie.AddSegment(std::make_unique<TQelPolyStepItem>(p));
  const std::unique_ptr<TQelListFeature> loops = bowTie.SplitSelfIntersectingPolygon();
  ASSERT_TRUE(loops);
  ASSERT_EQ(loops->Count(), 1);
  auto* loop = dynamic_cast<TQelFeSlotItem*>(loops->GetItem(0));
  ASSERT_TRUE(loop);
  EXPECT_TRUE(loop->Plating());
  EXPECT_EQ(loop->Shape(), &tool);
  EXPECT_TRUE(loop->IsValidPolygon(0, 0));
  EXPECT_TRUE(bowTie.IsValidPolygon(0, 0));
  // Both parts meet at the crossing (5, 5).
  std::vector<TQelPoint> all = stepEnds(bowTie.Segments());
  for (const TQelPoint p : stepEnds(loop->Segments())) all.push_back(p);
  expectSamePoints(all, {{5 * mm, 5 * mm},
                         {10 * mm, 10 * mm},
                         {20 * mm, 10 * mm},
                         {20 * mm, 0},
                         {10 * mm, 0},
                         {5 * mm, 5 * mm},
                         {0, 10 * mm},
                         {0, 0}});
  EXPECT_EQ(bowTie.Location(), bowTie.GetEndLocation());

  const std::unique_ptr<TQelFeSlotItem> plain = rectangle(&tool, {0, 0, mm, mm});
  EXPECT_EQ(plain->SplitSelfIntersectingPolygon(), nullptr);
}

TEST_F(QelFeSlotContourTest, SplitAlongBoundBoxRemovesEdgeRouting) {
  TQelShDrillTool tool(2 * mm, false);
  const TQelBox frame(0, 0, 100 * mm, 80 * mm);
  // An outline lying wholly on the frame is consumed.
  const std::unique_ptr<TQelFeSlotItem> onFrame = rectangle(&tool, frame);
  EXPECT_EQ(onFrame->SplitAlongBoundBox(frame, true, true, true, true), nullptr);
  EXPECT_EQ(onFrame->Segments().Count(), 0);

  // A board in the frame's south-west corner: its west and south sides are the frame's edge.
  // Once the first side is gone the path is open, so the second one splits off an empty piece
  // that the caller deletes.
  const std::unique_ptr<TQelFeSlotItem> board = rectangle(&tool, {0, 0, 50 * mm, 40 * mm});
  const std::unique_ptr<TQelFeSlotItem> empty =
      board->SplitAlongBoundBox(frame, true, true, false, false);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->IsValidSlot());
  EXPECT_EQ(board->Location(), TQelPoint(50 * mm, 0));
  EXPECT_EQ(stepEnds(board->Segments()),
            (std::vector<TQelPoint>{{50 * mm, 40 * mm}, {0, 40 * mm}}));
  EXPECT_EQ(board->SplitAlongBoundBox(frame, true, true, false, false), nullptr);

  // Only the sides asked for go: with the north edge the board keeps its outline.
  const std::unique_ptr<TQelFeSlotItem> kept = rectangle(&tool, {0, 0, 50 * mm, 40 * mm});
  EXPECT_EQ(kept->SplitAlongBoundBox(frame, false, false, false, true), nullptr);
  EXPECT_EQ(kept->Segments().Count(), 4);

  // A closed path whose edge step is not its first: it is opened after that step.
  TQelFeSlotItem inset({10 * mm, 10 * mm}, &tool, false);
  for (const TQelPoint p : {TQelPoint(100 * mm, 10 * mm), TQelPoint(100 * mm, 70 * mm),
                            TQelPoint(10 * mm, 70 * mm), TQelPoint(10 * mm, 10 * mm)})
    inset.AddSegment(std::make_unique<TQelPolyStepItem>(p));
  inset.SplitAlongBoundBox(frame, false, false, true, false);
  EXPECT_EQ(inset.Location(), TQelPoint(100 * mm, 70 * mm));
  EXPECT_EQ(stepEnds(inset.Segments()),
            (std::vector<TQelPoint>{{10 * mm, 70 * mm}, {10 * mm, 10 * mm}, {100 * mm, 10 * mm}}));

  // An open route touching the edge in its middle falls into two pieces.
  TQelFeSlotItem route({50 * mm, 40 * mm}, &tool, true);
  for (const TQelPoint p :
       {TQelPoint(50 * mm, 0), TQelPoint(70 * mm, 0), TQelPoint(70 * mm, 40 * mm)})
    route.AddSegment(std::make_unique<TQelPolyStepItem>(p));
  std::unique_ptr<TQelFeSlotItem> rest = route.SplitAlongBoundBox(frame, false, true, false, false);
  ASSERT_TRUE(rest);
  EXPECT_EQ(stepEnds(route.Segments()), (std::vector<TQelPoint>{{50 * mm, 0}}));
  EXPECT_EQ(rest->Location(), TQelPoint(70 * mm, 0));
  EXPECT_EQ(stepEnds(rest->Segments()), (std::vector<TQelPoint>{{70 * mm, 40 * mm}}));
  EXPECT_TRUE(rest->Plating());
  EXPECT_EQ(rest->SplitAlongBoundBox(frame, false, true, false, false), nullptr);
}

class SplitOnTabTest : public QelFeSlotContourTest {
protected:
  TQelShDrillTool router{2 * mm, false};
  TQelShTab tabShape{3 * mm, 0, 0, 0, 0, 0};  // with a 2 mm slot the gap is 5 mm, h = 2.5 mm

  TQelFeTabItem straightTab(TQelPoint at, float angle) {
    return TQelFeTabItem(at, &tabShape, 2 * mm, angle, false, true, false, TlCenter, 0, 0, false);
  }
};

TEST_F(SplitOnTabTest, TabOutsideThePathLeavesItAlone) {
  const std::unique_ptr<TQelFeSlotItem> board = rectangle(&router, {0, 0, 100 * mm, 50 * mm});
  std::unique_ptr<TQelFeTabItem> overlap;
  std::unique_ptr<TQelShape> overlapShape;
  EXPECT_EQ(board->SplitOnTab(straightTab({200 * mm, 0}, 0), {0, 0}, overlap, overlapShape),
            nullptr);
  // Inside the box, but placed in instance coordinates that move it off.
  EXPECT_EQ(board->SplitOnTab(straightTab({50 * mm, 0}, 0), {0, 500 * mm}, overlap, overlapShape),
            nullptr);
  EXPECT_EQ(board->Segments().Count(), 4);
  EXPECT_EQ(board->Location(), TQelPoint(0, 0));
  EXPECT_FALSE(overlap);
}

// A tab in the middle of the 100 mm bottom edge: the router stops 2.5 mm before it and starts
// again 2.5 mm after it, leaving exactly tab width + slot width uncut.
TEST_F(SplitOnTabTest, StraightEdgeLeavesAGapOfTabPlusSlotWidth) {
  for (const TQelPoint instance : {TQelPoint(0, 0), TQelPoint(300 * mm, -20 * mm)}) {
    SCOPED_TRACE(instance.X);
    std::unique_ptr<TQelFeSlotItem> board = rectangle(&router, {0, 0, 100 * mm, 50 * mm});
    board->Offset(instance);
    std::unique_ptr<TQelFeTabItem> overlap;
    std::unique_ptr<TQelShape> overlapShape;
    EXPECT_EQ(board->SplitOnTab(straightTab({50 * mm, 0}, 0), instance, overlap, overlapShape),
              nullptr);
    board->Offset({-instance.X, -instance.Y});
    EXPECT_EQ(board->Location(), TQelPoint(52500000, 0));
    EXPECT_EQ(stepEnds(board->Segments()),
              (std::vector<TQelPoint>{
                  {100 * mm, 0}, {100 * mm, 50 * mm}, {0, 50 * mm}, {0, 0}, {47500000, 0}}));
    EXPECT_EQ(board->GetEndLocation().DistanceBetween(board->Location()), 5.0 * mm);
    EXPECT_FALSE(board->IsValidPolygon(0, 0));
  }
}

TEST_F(SplitOnTabTest, OpenRouteIsCutIntoTwoPieces) {
  TQelFeSlotItem route({0, 0}, &router, true);
  route.SetName("SlotPlated");
  route.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(0, 40 * mm)));
  route.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(30 * mm, 40 * mm)));
  std::unique_ptr<TQelFeTabItem> overlap;
  std::unique_ptr<TQelShape> overlapShape;
  std::unique_ptr<TQelFeSlotItem> second =
      route.SplitOnTab(straightTab({0, 20 * mm}, 90), {0, 0}, overlap, overlapShape);
  ASSERT_TRUE(second);
  EXPECT_EQ(stepEnds(route.Segments()), (std::vector<TQelPoint>{{0, 17500000}}));
  EXPECT_EQ(second->Location(), TQelPoint(0, 22500000));
  EXPECT_EQ(stepEnds(second->Segments()),
            (std::vector<TQelPoint>{{0, 40 * mm}, {30 * mm, 40 * mm}}));
  EXPECT_EQ(second->Name(), "SlotPlated");
  EXPECT_TRUE(second->Plating());
  EXPECT_EQ(second->BoundBox, TQelBox(-mm, 21500000, 31 * mm, 41 * mm));
}

// A tab at a corner cuts the path back from the corner along the step the tab sits on.
TEST_F(SplitOnTabTest, TabAtAStepEndCutsBackAlongTheStep) {
  std::unique_ptr<TQelFeSlotItem> board = rectangle(&router, {0, 0, 100 * mm, 50 * mm});
  std::unique_ptr<TQelFeTabItem> overlap;
  std::unique_ptr<TQelShape> overlapShape;
  // Within 0.1 mm of the corner counts as the corner.
  EXPECT_EQ(board->SplitOnTab(straightTab({100 * mm - 60000, 0}, 0), {0, 0}, overlap, overlapShape),
            nullptr);
  EXPECT_EQ(board->Location(), TQelPoint(100 * mm, 0));
  EXPECT_EQ(stepEnds(board->Segments()),
            (std::vector<TQelPoint>{{100 * mm, 50 * mm}, {0, 50 * mm}, {0, 0}, {97500000, 0}}));
}

// A circular cut-out of 10 mm radius in four quarter arcs, a tab 5 degrees before the end of the
// first quarter: the gap reaches 11.46 degrees each way, so its forward part runs past the
// quarter and is handed back as an overlap tab of exactly the excess arc.
TEST_F(SplitOnTabTest, ArcTabPastTheStepEndMakesAnOverlapTab) {
  const int32_t r = 10 * mm;
  TQelFeSlotItem circle({r, 0}, &router, false);
  circle.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(0, r), TQelPoint(0, 0), psCCWArc));
  circle.AddSegment(
      std::make_unique<TQelPolyStepItem>(TQelPoint(-r, 0), TQelPoint(0, 0), psCCWArc));
  circle.AddSegment(
      std::make_unique<TQelPolyStepItem>(TQelPoint(0, -r), TQelPoint(0, 0), psCCWArc));
  circle.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(r, 0), TQelPoint(0, 0), psCCWArc));
  circle.BoundBox = TQelBox(-r, -r, r, r);
  const double a0 = 85.0 * kPi / 180;
  const TQelPoint A = TQelPoint::CreateFloat(r * std::cos(a0), r * std::sin(a0));
  const TQelFeTabItem tab(A, &tabShape, 2 * mm, 0, false, false, false, TlCenter, 0, 1, false);
  ASSERT_TRUE(tab.IsArcTab());
  std::unique_ptr<TQelFeTabItem> overlap;
  std::unique_ptr<TQelShape> overlapShape;
  EXPECT_EQ(circle.SplitOnTab(tab, {0, 0}, overlap, overlapShape), nullptr);

  const double delta = 2.5 * mm * 180 / (kPi * r);  // 14.32 degrees
  const double back = (85 - delta) * kPi / 180;
  EXPECT_EQ(circle.Location(), TQelPoint(0, r));  // the forward gap end, held at the quarter's end
  EXPECT_EQ(circle.Segments().Count(), 4);
  EXPECT_EQ(circle.Segments().GetItem(0)->EndLocation, TQelPoint(-r, 0));
  const TQelPolyStepItem& last = *circle.Segments().Last();
  EXPECT_EQ(last.PolyStepType(), psCCWArc);
  EXPECT_EQ(last.Center, TQelPoint(0, 0));
  EXPECT_NEAR(last.EndLocation.X, r * std::cos(back), 2);
  EXPECT_NEAR(last.EndLocation.Y, r * std::sin(back), 2);

  ASSERT_TRUE(overlap);
  ASSERT_TRUE(overlapShape);
  EXPECT_EQ(overlap->Name(), "Overlaptab");
  EXPECT_EQ(overlap->Shape(), overlapShape.get());
  const double excess = (85 + delta - 90) * kPi / 180 * r;  // 1.61 mm beyond the quarter
  EXPECT_NEAR(static_cast<TQelShTab&>(*overlapShape).Width() + tab.SlotWidth(), excess, 2);
  const double middle = (90 + (85 + delta)) / 2 * kPi / 180;
  EXPECT_NEAR(overlap->Location().X, r * std::cos(middle), 2);
  EXPECT_NEAR(overlap->Location().Y, r * std::sin(middle), 2);
  EXPECT_EQ(tabShape.Width(), 3 * mm);  // the caller's shape is untouched
}

// Step ends that lie strictly inside the gap [from, to] on the X axis: the router would cut
// into the bridge there.
std::vector<TQelPoint> endsInsideGap(const TQelFeSlotItem& slot, int32_t from, int32_t to) {
  std::vector<TQelPoint> inside;
  for (const TQelPoint p : stepEnds(slot.Segments()))
    if (p.Y == 0 && p.X > from && p.X < to) inside.push_back(p);
  return inside;
}

// Bottom edges drawn in short steps (a rounded or re-drawn outline breaks its edges up): the
// gap must still be tab width + slot width wide, wherever the tab falls among the steps.
TEST_F(SplitOnTabTest, ShortStepsAroundTheTabNeverShortenTheBridge) {
  // closedFrom: where the closed outline starts (a break point; 0 for its corner).
  const struct {
    const char* what;
    std::vector<int32_t> breaks;
    int32_t tab;
    int32_t closedFrom = 0;
  } cases[] = {
      {"one break just inside the gap ahead", {50 * mm}, 49 * mm},
      {"one break just inside the gap behind", {50 * mm}, 51 * mm},
      {"many 1 mm steps, tab mid-step", {46 * mm, 47 * mm, 48 * mm, 49 * mm, 50 * mm, 51 * mm,
                                         52 * mm, 53 * mm}, 49500000},
      {"closed outline starting right after the tab", {46 * mm, 47 * mm, 48 * mm, 49 * mm,
                                                       50 * mm, 51 * mm, 52 * mm, 53 * mm},
       49500000, 50 * mm},
      {"0.7 mm steps", {47100000, 47800000, 48500000, 49200000, 49900000, 50600000, 51300000,
                        52000000, 52700000, 53400000}, 50200000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t from = c.tab - 2500000;
    const int32_t to = c.tab + 2500000;
    std::unique_ptr<TQelFeTabItem> overlap;
    std::unique_ptr<TQelShape> overlapShape;

    // Closed: the rectangle is opened at the tab.
    std::vector<TQelPoint> ring{{0, 0}};
    for (const int32_t x : c.breaks) ring.emplace_back(x, 0);
    ring.insert(ring.end(), {{100 * mm, 0}, {100 * mm, 50 * mm}, {0, 50 * mm}});
    const auto first = std::find(ring.begin(), ring.end(), TQelPoint(c.closedFrom, 0));
    std::rotate(ring.begin(), first, ring.end());
    TQelFeSlotItem board(ring.front(), &router, false);
    for (size_t n = 1; n <= ring.size(); ++n)
      board.AddSegment(std::make_unique<TQelPolyStepItem>(ring[n % ring.size()]));
    board.CalculateBoundingBox();
    EXPECT_EQ(board.SplitOnTab(straightTab({c.tab, 0}, 0), {0, 0}, overlap, overlapShape), nullptr);
    EXPECT_EQ(board.Location(), TQelPoint(to, 0));
    EXPECT_EQ(board.Segments().Last()->EndLocation, TQelPoint(from, 0));
    EXPECT_GT(board.Segments().First()->EndLocation.X, to);  // no step back into the gap
    EXPECT_TRUE(endsInsideGap(board, from, to).empty());
    EXPECT_FALSE(overlap);

    // Open: a route along the X axis is cut in two at the gap's ends.
    TQelFeSlotItem route({0, 0}, &router, true);
    for (const int32_t x : c.breaks)
      route.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(x, 0)));
    route.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(100 * mm, 0)));
    route.CalculateBoundingBox();
    const std::unique_ptr<TQelFeSlotItem> second =
        route.SplitOnTab(straightTab({c.tab, 0}, 0), {0, 0}, overlap, overlapShape);
    ASSERT_TRUE(second);
    EXPECT_EQ(route.Segments().Last()->EndLocation, TQelPoint(from, 0));
    EXPECT_EQ(second->Location(), TQelPoint(to, 0));
    EXPECT_TRUE(endsInsideGap(route, from, to).empty());
    EXPECT_TRUE(endsInsideGap(*second, from, to).empty());
    for (const TQelFeSlotItem* piece : {&route, second.get()}) {  // never running backwards
      TQelPoint at = piece->Location();
      for (const TQelPoint p : stepEnds(piece->Segments())) {
        EXPECT_GT(p.X, at.X);
        at = p;
      }
    }
  }
}

// A tab among the first short steps of an open route: the steps behind it all lie in the gap,
// so the route before it shrinks to the gap's end.
TEST_F(SplitOnTabTest, TabAmongTheFirstShortStepsOfAnOpenRoute) {
  TQelFeSlotItem route({10 * mm, 0}, &router, true);
  for (const int32_t x : {11 * mm, 12 * mm, 13 * mm, 14 * mm, 30 * mm})
    route.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(x, 0)));
  route.CalculateBoundingBox();
  std::unique_ptr<TQelFeTabItem> overlap;
  std::unique_ptr<TQelShape> overlapShape;
  const std::unique_ptr<TQelFeSlotItem> second =
      route.SplitOnTab(straightTab({12500000, 0}, 0), {0, 0}, overlap, overlapShape);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Location(), TQelPoint(15 * mm, 0));
  EXPECT_EQ(stepEnds(second->Segments()), (std::vector<TQelPoint>{{30 * mm, 0}}));
  EXPECT_EQ(stepEnds(route.Segments()), (std::vector<TQelPoint>{{10 * mm, 0}}));
}

}  // namespace
