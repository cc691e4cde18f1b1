#include "ScopedUserFormat.h"
#include "board/OutlineGaps.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelRouteDiameter.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int32_t mm = 1000000;

// Drawn outlines on one layer of a step: runs of lines and arcs, each run's first feature tagged
// with the number of features that follow it, the aperture's tag the rout code.
class Drawing {
public:
  explicit Drawing(TQelLayerItem& layer) : fLayer(layer) {}

  Drawing& start(TQelPoint at, int32_t code, int32_t width = 100000) {
    fFirst = fLayer.FeatureCount();
    fAt = at;
    fBrush = brush(code, width);
    return *this;
  }
  Drawing& line(TQelPoint to) {
    fLayer.AddFeature(std::make_unique<TQelFeLine>(fAt, to, fBrush));
    fAt = to;
    return mark();
  }
  Drawing& arc(TQelPoint to, TQelPoint centre, bool cw) {
    fLayer.AddFeature(std::make_unique<TQelFeArc>(fAt, to, centre, cw, fBrush));
    fAt = to;
    return mark();
  }
  // A closed run through the corners of the box, counter-clockwise from its south-west corner.
  Drawing& box(const TQelBox& b, int32_t code) {
    return start(b.SW(), code).line(b.SE()).line(b.NE()).line(b.NW()).line(b.SW());
  }
  // The same with quarter-circle corners of radius r.
  Drawing& roundedBox(const TQelBox& b, int32_t r, int32_t code) {
    start({b.W + r, b.S}, code);
    line({b.E - r, b.S}).arc({b.E, b.S + r}, {b.E - r, b.S + r}, false);
    line({b.E, b.N - r}).arc({b.E - r, b.N}, {b.E - r, b.N - r}, false);
    line({b.W + r, b.N}).arc({b.W, b.N - r}, {b.W + r, b.N - r}, false);
    line({b.W, b.S + r}).arc({b.W + r, b.S}, {b.W + r, b.S + r}, false);
    return *this;
  }
  // Four quarter arcs, counter-clockwise from the east.
  Drawing& circle(TQelPoint centre, int32_t r, int32_t code) {
    const TQelPoint c = centre;
    start({c.X + r, c.Y}, code).arc({c.X, c.Y + r}, c, false).arc({c.X - r, c.Y}, c, false);
    return arc({c.X, c.Y - r}, c, false).arc({c.X + r, c.Y}, c, false);
  }
  TQelShape* brush(int32_t code, int32_t width = 100000) {
    for (qsizetype i = 0; i < fLayer.FShapes.Count(); ++i)
      if (fLayer.FShapes.GetItem(i)->Tag() == code) return fLayer.FShapes.GetItem(i);
    auto shape = std::make_unique<TQelShBasic>(width, ShRound, 0);
    shape->SetTag(code);
    return fLayer.FShapes.Add(std::move(shape));
  }

private:
  Drawing& mark() {
    const TQelListFeature& fs = fLayer.LastSet()->FFeatures;
    fs.GetItem(fFirst)->SetTag(int32_t(fLayer.FeatureCount() - 1 - fFirst));
    return *this;
  }

  TQelLayerItem& fLayer;
  qsizetype fFirst = 0;
  TQelPoint fAt;
  TQelShape* fBrush = nullptr;
};

// A fresh board whose outline layer holds what draw puts on it.
template <class Draw>
std::unique_ptr<TQelStepItem> boardWithOutline(const Draw& draw) {
  resetQelUnitStateForTesting();
  auto board = std::make_unique<TQelStepItem>(nullptr);
  auto outline = std::make_unique<TQelLayerItem>(260);
  Drawing d(*outline);
  draw(d);
  board->FLayers.Add(std::move(outline));
  return board;
}

class StepContourTest : public testing::Test {
protected:
  void SetUp() override { resetQelUnitStateForTesting(); }
  void TearDown() override { resetQelUnitStateForTesting(); }

  TQelLayerItem& addLayer(int32_t id) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    TQelLayerItem* raw = layer.get();
    step.FLayers.Add(std::move(layer));
    return *raw;
  }
  TQelLayerItem* layer(int32_t id) const { return step.FLayers.GetFirstItemWithLayerID(id); }
  std::vector<TQelFeSlotItem*> routSlots() const {
    std::vector<TQelFeSlotItem*> result;
    const TQelLayerItem* rout = layer(256);
    if (!rout || rout->SetCount() == 0) return result;
    const TQelListFeature& fs = rout->LastSet()->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (auto* s = dynamic_cast<TQelFeSlotItem*>(fs.GetItem(i))) result.push_back(s);
    return result;
  }

  TQelStepItem step{nullptr};
};

TEST(RouteDiameterText, LooksUpCodesLikeTheFileReaders) {
  const QString text = QStringLiteral(
      "92=1.9\r\nd71=0,8\r\n72=1.5mm\r\n73=cut only\r\n60=1.0\r\n85=3.0\r\n93=1.2\r\n93=1.6\r\n");
  // clang-format off
  const struct { int32_t code; int32_t expected; } cases[] = {
      {92, 1900000},
      {71, 800000},    // digits of the name make the code; a comma is the decimal point
      {72, 1500000},   // text after the number is cut off
      {73, -1},        // "cut" entries are no entries
      {60, 2400000},   // standard codes ignore the table
      {90, 2400000},
      {85, 2400000},   // cut-out tools never exceed the standard diameter
      {93, 1600000},   // the last entry wins
      {94, -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(GetFresedimRouteDiameter(text, c.code), c.expected);
  }
  EXPECT_EQ(lowerToStdRoutDiameter(1900000), 1800000);
  EXPECT_EQ(lowerToStdRoutDiameter(5000000), 2400000);
  EXPECT_EQ(lowerToStdRoutDiameter(1000000), 1000000);
  EXPECT_EQ(lowerToStdRoutDiameter(900000), 900000);  // below the smallest it stays
}

// ---------------------------------------------------------------------------------------------
// Rout layer from a contour layer

TEST_F(StepContourTest, OuterCodeTakesItsWidthFromTheRouteDiameterText) {
  // clang-format off
  const struct { const char* name; const char* text; bool panelized; bool mix; int32_t tag;
                 int32_t orig; int32_t width; } cases[] = {
      {"LoweredToStandard",   "92=1.9", false, false, 92, 1800000, 2000000},
      {"PanelTakesSmaller",   "92=1.9", true,  false, 92, 1800000, 1800000},
      {"MixedPanelRouteWidth","92=1.9", true,  true,  92, 1800000, 2000000},
      {"DefaultBecomes90",    "92=2.4", true,  false, 90, 2400000, 2000000},
      {"NoTableRouteWidth",   "",       false, false, 92, 2000000, 2000000},
      // A table without the code gives -1: the route width stands in, not a tool of -1 nm.
      {"CodeNotInTable",      "91=1.6", true,  false, 92, 2000000, 2000000},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetQelUnitStateForTesting();
    TQelStepItem board(nullptr);
    auto owned = std::make_unique<TQelLayerItem>(260);
    TQelLayerItem& outline = *owned;
    board.FLayers.Add(std::move(owned));
    Drawing(outline).box({0, 0, 100 * mm, 80 * mm}, 92);

    TQelLayerItem* rout =
        board.AddRouteLayer(&outline, QString::fromLatin1(c.text), 2 * mm, c.panelized, "", c.mix);
    ASSERT_TRUE(rout);
    EXPECT_EQ(rout->LayerID(), 256);
    const TQelShDrillTool* tool = board.GetOuterDrillTool();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->Tag(), c.tag);
    EXPECT_EQ(tool->OrigWidth(), c.orig);
    EXPECT_EQ(tool->Width(), c.width);
    EXPECT_EQ(outline.FShapes.GetItem(0)->Tag(), c.tag);  // the drawing's aperture follows
    EXPECT_EQ(board.GetHasPredefinedRouteWidth(), c.tag == 90 ? 0 : c.orig);
    EXPECT_EQ(board.GetOuterSlotCount(), 1);
    EXPECT_TRUE(board.HasValidOuterContour());
    EXPECT_TRUE(board.GetIsRectangular());
  }
}

// A contour file without a route-diameter table read for a board on its own (route width 0) gives
// tools of no diameter; panelized with a route width, each tool cuts with that width, never with
// nothing (a rout of no width is not split at the tabs and reports a rout width of 0).
TEST_F(StepContourTest, ToolsWithoutADiameterTakeThePanelsRouteWidth) {
  TQelLayerItem& outline = addLayer(260);
  Drawing d(outline);
  d.box({150 * mm, 70 * mm, 250 * mm, 150 * mm}, 92);
  d.box({190 * mm, 100 * mm, 210 * mm, 110 * mm}, 82);
  step.AddRouteLayer(&outline, QString(), 0, false, QString(), false);
  step.AddRouteLayer(&outline, QString(), 2 * mm, true, QString(), false);
  const TQelLayerItem* rout = layer(256);
  ASSERT_TRUE(rout);
  for (const int32_t code : {92, 82}) {
    SCOPED_TRACE(code);
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(rout->FShapes.GetItemByTag(code));
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->Width(), 2 * mm);
  }
  EXPECT_EQ(step.RouteWidth(), 2 * mm);
}

// A 100 x 80 mm board with a 20 x 10 mm cut-out and an open slot running off its right edge.
TEST_F(StepContourTest, RoutLayerOfARectangleWithCutOutAndEdgeSlot) {
  TQelLayerItem& outline = addLayer(260);
  Drawing d(outline);
  d.box({0, 0, 100 * mm, 80 * mm}, 90);
  // The cut-out drawn clockwise: the rout layer turns it round.
  d.start({40 * mm, 30 * mm}, 81).line({40 * mm, 40 * mm}).line({60 * mm, 40 * mm});
  d.line({60 * mm, 30 * mm}).line({40 * mm, 30 * mm});
  // Open slots are cut with the brush they are drawn with.
  d.start({90 * mm, 10 * mm}, 71, 800000).line({100 * mm, 10 * mm});

  const QString table = QStringLiteral("81=1.0\r\n71=0.8\r\n");
  TQelLayerItem* rout = step.AddRouteLayer(&outline, table, 2 * mm, false, "", false);
  ASSERT_TRUE(rout);
  ASSERT_EQ(rout->SetCount(), 1);
  const std::vector<TQelFeSlotItem*> paths = routSlots();
  ASSERT_EQ(paths.size(), 3u);

  // The outer rout runs clockwise half its 2 mm tool outside the drawn outline.
  TQelFeSlotItem& outer = *paths[0];
  EXPECT_EQ(outer.Name(), "Outer");
  EXPECT_EQ(step.GetOuterSlot(), &outer);
  EXPECT_TRUE(outer.GetIsClockwise());
  EXPECT_EQ(outer.Segments().BoundBox(), TQelBox(-mm, -mm, 101 * mm, 81 * mm));
  // The profile is the drawing itself; the route contour the router's path.
  EXPECT_EQ(step.FProfile.BoundBox(), TQelBox(0, 0, 100 * mm, 80 * mm));
  EXPECT_EQ(step.FProfileRoute.Count(), outer.Segments().Count());
  EXPECT_TRUE(step.FProfileRoute.GetIsClockWise());
  // The rout reaches one router's width past the board: that is the route width panels read.
  step.CalculateBoundingBox(true);
  EXPECT_EQ(step.BoundBox(), TQelBox(0, 0, 100 * mm, 80 * mm));
  EXPECT_EQ(step.RouteWidth(), 2 * mm);
  EXPECT_EQ(step.RouteHeight(), 2 * mm);

  // Cut-outs run counter-clockwise, half the 1 mm tool inside.
  const TQelFeSlotItem* inner = nullptr;
  const TQelFeSlotItem* open = nullptr;
  for (const TQelFeSlotItem* s : paths) {
    if (s->Name() == "Inner") inner = s;
    if (s->Shape() && s->Shape()->Tag() == 71) open = s;
  }
  ASSERT_TRUE(inner);
  EXPECT_FALSE(inner->Segments().GetIsClockWise());
  EXPECT_EQ(inner->Segments().BoundBox(), TQelBox(40500000, 30500000, 59500000, 39500000));
  // The open slot stays as drawn, touching the edge.
  ASSERT_TRUE(open);
  EXPECT_EQ(open->Location(), TQelPoint(90 * mm, 10 * mm));
  EXPECT_EQ(open->GetEndLocation(), TQelPoint(100 * mm, 10 * mm));
  EXPECT_EQ(dynamic_cast<const TQelShDrillTool*>(open->Shape())->Width(), 800000);
}

// A contour that crosses itself is cut at the crossing. The outer rout keeps its main loop and
// drops the loop cut off; a cut-out keeps neither when its offset paths run closer to the drawing
// than half the tool (they would cut into the board).
TEST_F(StepContourTest, SelfCrossingContoursAreSplitAtTheCrossing) {
  using Path = std::vector<TQelPoint>;
  // clang-format off
  const struct { const char* name; int32_t code; Path drawn; std::vector<Path> routed; } cases[] = {
      // The last side overshoots the first and comes back: a small triangle hangs at the corner.
      {"Outer with an ear", 91,
       {{0, 20 * mm}, {100 * mm, 20 * mm}, {100 * mm, 80 * mm}, {20 * mm, 80 * mm}, {20 * mm, 0}, {0, 20 * mm}},
       {{{19 * mm, 19 * mm}, {19 * mm, 81 * mm}, {101 * mm, 81 * mm}, {101 * mm, 19 * mm}, {19 * mm, 19 * mm}}}},
      {"Cut-out with an ear", 81,
       {{30 * mm, 30 * mm}, {60 * mm, 30 * mm}, {60 * mm, 50 * mm}, {35 * mm, 50 * mm}, {35 * mm, 25 * mm}, {30 * mm, 30 * mm}},
       {}},
      {"Cut-out drawn as a figure eight", 81,
       {{30 * mm, 30 * mm}, {50 * mm, 30 * mm}, {50 * mm, 50 * mm}, {70 * mm, 50 * mm}, {70 * mm, 30 * mm},
        {50 * mm, 30 * mm}, {50 * mm, 50 * mm}, {30 * mm, 50 * mm}, {30 * mm, 30 * mm}},
       {}},
  };
  // clang-format on
  const Path board{{-mm, -mm}, {-mm, 81 * mm}, {101 * mm, 81 * mm}, {101 * mm, -mm}, {-mm, -mm}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelStepItem drawnStep(nullptr);
    auto outline = std::make_unique<TQelLayerItem>(260);
    TQelLayerItem* source = outline.get();
    Drawing d(*outline);
    if (c.code < 90) d.box({0, 0, 100 * mm, 80 * mm}, 90);
    d.start(c.drawn.front(), c.code);
    for (size_t i = 1; i < c.drawn.size(); ++i) d.line(c.drawn[i]);
    drawnStep.FLayers.Add(std::move(outline));
    TQelLayerItem* rout = drawnStep.AddRouteLayer(source, QStringLiteral("81=1.0\r\n91=2.0\r\n"),
                                                  2 * mm, false, "", false);
    ASSERT_TRUE(rout);
    std::vector<Path> routed;
    const TQelListFeature& fs = rout->LastSet()->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const auto* s = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(i));
      ASSERT_TRUE(s);
      Path points{s->Location()};
      for (qsizetype k = 0; k < s->Segments().Count(); ++k)
        points.push_back(s->Segments().GetItem(k)->EndLocation);
      routed.push_back(points);
    }
    std::vector<Path> expected = c.routed;
    if (c.code < 90) expected.insert(expected.begin(), board);
    EXPECT_EQ(routed, expected);
  }
}

TEST_F(StepContourTest, WithoutAnOuterContourTheRouterGoesAroundTheBox) {
  // Outer-contour lines that start no chain are no contour; their box still is the board's.
  TQelLayerItem& outline = addLayer(260);
  Drawing(outline).start({10 * mm, 10 * mm}, 90).line({30 * mm, 10 * mm});
  Drawing(outline).start({10 * mm, 25 * mm}, 90).line({30 * mm, 25 * mm});
  TQelLayerItem* rout = step.AddRouteLayer(&outline, "", 2 * mm, false, "", false);
  ASSERT_TRUE(rout);
  const TQelFeSlotItem* outer = step.GetOuterSlot();
  ASSERT_TRUE(outer);
  EXPECT_EQ(rout->LastSet()->FFeatures.First(), outer);
  EXPECT_EQ(rout->FeatureCount(), 1);
  EXPECT_FALSE(outer->Plating());
  EXPECT_EQ(outer->Shape()->Tag(), 94);
  EXPECT_EQ(dynamic_cast<const TQelShDrillTool*>(outer->Shape())->Width(), 2 * mm);
  EXPECT_TRUE(outer->GetIsRectangular());
  EXPECT_TRUE(outer->Segments().GetIsClockWise());
  // The cutter's centre runs half the 2 mm tool outside the box, which is the board's profile:
  // on the box it took 1 mm off the board all round.
  EXPECT_EQ(outer->Segments().BoundBox(), TQelBox(9 * mm, 9 * mm, 31 * mm, 26 * mm));
  EXPECT_EQ(step.FProfileRoute.BoundBox(), TQelBox(9 * mm, 9 * mm, 31 * mm, 26 * mm));
  EXPECT_EQ(step.FProfile.BoundBox(), TQelBox(10 * mm, 10 * mm, 30 * mm, 25 * mm));
  EXPECT_EQ(step.RouteWidth(), 2 * mm);
  // Made again without the outline, as for a panel, the rout keeps to that profile: copper that
  // reaches past it (a layer's title beside the board) moves neither the cutter nor the board.
  step.FLayers.DeleteByLayerID(260);
  TQelLayerItem& copper = addLayer(1280);
  Drawing(copper).start({0, 0}, 10).line({50 * mm, 40 * mm});
  step.CalculateBoundingBox(true);
  step.AddRouteLayer(nullptr, "", 2 * mm, true, "", false);
  ASSERT_TRUE(step.GetOuterSlot());
  EXPECT_EQ(step.GetOuterSlot()->Segments().BoundBox(), TQelBox(9 * mm, 9 * mm, 31 * mm, 26 * mm));
  EXPECT_EQ(step.BoundBox(), TQelBox(10 * mm, 10 * mm, 30 * mm, 25 * mm));

  // Without an outline layer the copper's box is taken, not a drawing's that reaches past it.
  TQelStepItem bare(nullptr);
  for (const auto& [id, box] : {std::pair{1280, TQelBox(0, 0, 40 * mm, 30 * mm)},
                                std::pair{1792, TQelBox(-5 * mm, -5 * mm, 60 * mm, 70 * mm)}}) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    TQelShape* pen = layer->FShapes.Add(std::make_unique<TQelShBasic>(0, ShRound, 0.0f));
    layer->AddFeature(std::make_unique<TQelFeLine>(box.SW(), box.NE(), pen));
    bare.AddLayerItem(std::move(layer), QString());
  }
  bare.CalculateBoundingBox(true);
  bare.AddRouteLayer(nullptr, "", 2 * mm, false, "", false);
  ASSERT_TRUE(bare.GetOuterSlot());
  EXPECT_EQ(bare.GetOuterSlot()->Segments().BoundBox(), TQelBox(-mm, -mm, 41 * mm, 31 * mm));
  // The board is as large as its copper.
  EXPECT_EQ(bare.BoundBox(), TQelBox(0, 0, 40 * mm, 30 * mm));
  EXPECT_EQ(bare.RouteWidth(), 2 * mm);
  // Nothing but the step's box: that is taken.
  TQelStepItem empty(nullptr);
  empty.FBoundBox = TQelBox(0, 0, 40 * mm, 30 * mm);
  empty.AddRouteLayer(nullptr, "", 2 * mm, false, "", false);
  ASSERT_TRUE(empty.GetOuterSlot());
  EXPECT_EQ(empty.GetOuterSlot()->Segments().BoundBox(), TQelBox(-mm, -mm, 41 * mm, 31 * mm));
}

TEST_F(StepContourTest, LargerOuterContourGoesFirst) {
  TQelLayerItem& outline = addLayer(260);
  Drawing d(outline);
  d.box({0, 0, 30 * mm, 30 * mm}, 90);
  d.box({40 * mm, 0, 140 * mm, 80 * mm}, 90);
  d.box({150 * mm, 0, 170 * mm, 20 * mm}, 90);
  step.AddRouteLayer(&outline, "", 2 * mm, false, "", false);
  const std::vector<TQelFeSlotItem*> found = routSlots();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(step.GetOuterSlotCount(), 3);
  EXPECT_EQ(found[0]->Segments().BoundBox(), TQelBox(39 * mm, -mm, 141 * mm, 81 * mm));
  EXPECT_EQ(found[1]->Segments().BoundBox(), TQelBox(149 * mm, -mm, 171 * mm, 21 * mm));
  EXPECT_EQ(found[2]->Segments().BoundBox(), TQelBox(-mm, -mm, 31 * mm, 31 * mm));
  // The route contour is the first one's.
  EXPECT_EQ(step.FProfileRoute.BoundBox(), TQelBox(39 * mm, -mm, 141 * mm, 81 * mm));
}

TEST_F(StepContourTest, RebuildingEmptiesTheRoutLayerFirst) {
  TQelLayerItem& outline = addLayer(260);
  Drawing(outline).box({0, 0, 50 * mm, 50 * mm}, 90);
  step.AddRouteLayer(&outline, "", 2 * mm, false, "", false);
  step.AddRouteLayer(&outline, "", 2 * mm, false, "", false);
  EXPECT_EQ(routSlots().size(), 1u);
  int routLayers = 0;
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
    if (step.FLayers.GetItem(i)->LayerID() == 256) ++routLayers;
  EXPECT_EQ(routLayers, 1);
}

TEST_F(StepContourTest, UlMarkMustBeDrawnWithLines) {
  TQelLayerItem& outline = addLayer(260);
  outline.SetName("contour");
  Drawing d(outline);
  d.box({0, 0, 50 * mm, 50 * mm}, 90);
  outline.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(5 * mm, 5 * mm), d.brush(40)));
  try {
    step.AddRouteLayer(&outline, "", 2 * mm, false, "", false);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "In layer contour, D4x is not a closed outline as it must be.");
  }
}

// ---------------------------------------------------------------------------------------------
// Automatic contours

TEST_F(StepContourTest, AutoContourOfARectangleWithACircularCutOut) {
  TQelLayerItem& outline = addLayer(260);
  Drawing d(outline);
  d.box({0, 0, 100 * mm, 80 * mm}, 10);
  d.circle({50 * mm, 40 * mm}, 10 * mm, 10);

  EXPECT_EQ(step.AutoContour(), 2);
  EXPECT_EQ(step.ID(), 1);
  const std::vector<TQelFeSlotItem*> paths = routSlots();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0]->Name(), "Outer");
  EXPECT_EQ(paths[1]->Name(), "Inner");
  EXPECT_EQ(paths[0]->Shape()->Tag(), 91);
  EXPECT_EQ(paths[1]->Shape()->Tag(), 81);
  EXPECT_FALSE(paths[0]->Plating());
  EXPECT_EQ(paths[0]->Tag(), 1);
  // Drawn thin, with the route width found by the trial.
  const auto* tool = dynamic_cast<const TQelShDrillTool*>(paths[0]->Shape());
  EXPECT_EQ(tool->Width(), 100000);
  EXPECT_EQ(tool->OrigWidth(), 1600000);
  EXPECT_EQ(paths[0]->Segments().BoundBox(), TQelBox(0, 0, 100 * mm, 80 * mm));
  EXPECT_EQ(paths[1]->Segments().BoundBox(), TQelBox(40 * mm, 30 * mm, 60 * mm, 50 * mm));
  EXPECT_TRUE(step.HasValidOuterContour());
  // Done once: a board with a contour is left alone.
  EXPECT_EQ(step.AutoContour(), 0);
}

// A board whose contour was made of the outline the customer drew (no rout codes on it) keeps that
// contour each time the rout is made again, as it is going into a panel and coming out: the router
// runs half its width outside the drawn edge and inside the cut-out, and made again and again the
// path does not drift. Away from the origin, with round corners.
TEST_F(StepContourTest, DrawnContourKeptWhenTheRoutIsMadeAgain) {
  TQelLayerItem& outline = addLayer(260);
  Drawing d(outline);
  const TQelBox edge(150 * mm, 70 * mm, 250 * mm, 150 * mm);
  const TQelBox cutOut(190 * mm, 100 * mm, 210 * mm, 120 * mm);
  d.roundedBox(edge, 5 * mm, 10);
  d.box(cutOut, 10);
  ASSERT_EQ(step.AutoContour(), 2);
  step.SetID(7);
  // The cut-out is routed as a contour file's cut-out is: with the route width of this use,
  // whatever width the row before left. Each row's width differs from the one before it.
  // clang-format off
  const struct { const char* name; int32_t routeWidth; bool panelized, mix; int32_t outer, inner; } kUses[] = {
      // Made again on its own right after the automatic contour drew it thin.
      {"OnItsOwnFirst",       1600000, false, false, 1600000, 1600000},
      {"Panel",               1200000, true,  false, 1200000, 1200000},
      // On its own without a route width nothing is widened: the path runs on the drawn edges.
      {"OnItsOwn",            0,       false, false, 0,       0},
      // No wider than the drawn contour was found to allow.
      {"WidePanel",           2000000, true,  false, 1600000, 1600000},
      {"OnItsOwnAfterAPanel", 1000000, false, false, 1000000, 1000000},
      // A panel holding a mix of boards, with BV text: as on its own.
      {"MixWithBVText",       800000,  true,  true,  800000,  800000},
  };
  // clang-format on
  for (const auto& c : kUses) {
    SCOPED_TRACE(c.name);
    step.AddRouteLayer(&outline, QString(), c.routeWidth, c.panelized,
                       c.mix ? QStringLiteral("BV") : QString(), c.mix);
    const std::vector<TQelFeSlotItem*> paths = routSlots();
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_EQ(paths[0]->Name(), "Outer");
    ASSERT_EQ(paths[1]->Name(), "Inner");
    EXPECT_EQ(paths[0]->Shape()->Tag(), 91);
    EXPECT_EQ(paths[1]->Shape()->Tag(), 81);
    EXPECT_EQ(paths[0]->RouteWidth(), c.outer);
    EXPECT_EQ(paths[1]->RouteWidth(), c.inner);
    TQelBox outerPath = edge;
    outerPath.Expand(c.outer / 2);
    TQelBox innerPath = cutOut;
    innerPath.Expand(-c.inner / 2);
    EXPECT_EQ(paths[0]->Segments().BoundBox(), outerPath);
    EXPECT_EQ(paths[1]->Segments().BoundBox(), innerPath);
    EXPECT_TRUE(paths[0]->GetIsClockwise());
    EXPECT_FALSE(paths[1]->GetIsClockwise());
    EXPECT_EQ(step.FProfile.BoundBox(), edge);
    EXPECT_EQ(step.BoundBox(), edge);
    EXPECT_EQ(step.RouteWidth(), c.outer);
    EXPECT_EQ(step.ID(), 7);
  }
}

// Without an outline file, the drawing on the user layer gives the contour; it stays on its layer.
TEST_F(StepContourTest, AutoContourFromTheUserLayerWithoutAnOutline) {
  TQelLayerItem& drawing = addLayer(1792);
  Drawing d(drawing);
  d.box({0, 0, 100 * mm, 80 * mm}, 10);
  EXPECT_EQ(step.AutoContour(), 1);
  ASSERT_EQ(routSlots().size(), 1u);
  EXPECT_EQ(routSlots()[0]->Segments().BoundBox(), TQelBox(0, 0, 100 * mm, 80 * mm));
  EXPECT_EQ(step.FLayers.GetFirstItemWithLayerID(260), nullptr);
}

// Drawing programs often close a round hole with two half arcs; the cut-out must come out as the
// same circle as one drawn in quarters, whichever way and wherever the halves meet.
TEST_F(StepContourTest, AutoContourOfACircularCutOutDrawnAsTwoHalfArcs) {
  struct Case {
    const char* name;
    TQelPoint from;  // where the halves meet, relative to the centre
    bool cw;
  };
  const Case cases[] = {
      {"east, counter-clockwise", {10 * mm, 0}, false},
      {"north, counter-clockwise", {0, 10 * mm}, false},
      {"east, clockwise", {10 * mm, 0}, true},
      {"off the axes, clockwise", {6 * mm, 8 * mm}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQelStepItem st{nullptr};
    auto layer = std::make_unique<TQelLayerItem>(260);
    Drawing d(*layer);
    st.FLayers.Add(std::move(layer));
    d.box({0, 0, 100 * mm, 80 * mm}, 10);
    const TQelPoint centre{50 * mm, 40 * mm};
    const TQelPoint p{centre.X + c.from.X, centre.Y + c.from.Y};
    const TQelPoint q{centre.X - c.from.X, centre.Y - c.from.Y};
    d.start(p, 10).arc(q, centre, c.cw).arc(p, centre, c.cw);

    ASSERT_EQ(st.AutoContour(), 2);
    const TQelFeSlotItem* inner = nullptr;
    const TQelLayerItem* rout = st.FLayers.GetFirstItemWithLayerID(256);
    ASSERT_TRUE(rout && rout->SetCount() > 0);
    const TQelListFeature& fs = rout->LastSet()->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (const auto* s = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(i)); s && s->Name() == "Inner") inner = s;
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Segments().BoundBox(), TQelBox(40 * mm, 30 * mm, 60 * mm, 50 * mm));
    const TQelListPolyStep& steps = inner->Segments();
    for (qsizetype i = 0; i < steps.Count(); ++i) {
      ASSERT_TRUE(steps.GetItem(i)->IsArc());
      EXPECT_EQ(steps.GetItem(i)->Center, centre);
      EXPECT_NEAR(steps.GetItem(i)->EndLocation.DistanceBetween(centre), 10.0 * mm, 2);
    }
  }
}

// The smallest corner radius decides the route width: radius + 0.1 mm must reach half of it.
TEST_F(StepContourTest, AutoContourWidthFollowsTheCornerRadius) {
  // clang-format off
  const struct { int32_t radius; int32_t width; } cases[] = {
      {3000000, 1600000},
      {500000,  1200000},
      {450000,  1000000},
      {350000,  800000},
      {250000,  0},  // no width fits: no contour
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    const std::unique_ptr<TQelStepItem> owned = boardWithOutline([&](Drawing& d) {
      d.roundedBox({0, 0, 60 * mm, 40 * mm}, c.radius, 10);
    });
    TQelStepItem& board = *owned;
    const int made = board.AutoContour();
    if (c.width == 0) {
      EXPECT_EQ(made, 0);
      continue;
    }
    ASSERT_EQ(made, 1);
    const TQelShDrillTool* tool = board.GetOuterDrillTool();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->OrigWidth(), c.width);
  }
}

// A slot drawn into the outline from its top edge: the contour follows it, and the router must
// fit into the 1 mm slot after its outward offset.
TEST_F(StepContourTest, AutoContourFollowsASlotTouchingTheEdge) {
  TQelLayerItem& outline = addLayer(260);
  Drawing d(outline);
  d.start({0, 0}, 10).line({60 * mm, 0}).line({60 * mm, 40 * mm}).line({30500000, 40 * mm});
  d.line({30500000, 30 * mm}).line({29500000, 30 * mm}).line({29500000, 40 * mm});
  d.line({0, 40 * mm}).line({0, 0});
  ASSERT_EQ(step.AutoContour(), 1);
  const TQelFeSlotItem* outer = step.GetOuterSlot();
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->Segments().Count(), 8);
  // 1.0 mm leaves (1.0 - 0.9) mm of the slot open, 1.2 mm closes it.
  EXPECT_EQ(step.GetOuterDrillTool()->OrigWidth(), 1000000);
}

TEST_F(StepContourTest, AutoContourFindsNothingInUnusableDrawings) {
  const auto drawOpen = [](Drawing& d) {
    d.start({0, 0}, 10).line({50 * mm, 0}).line({50 * mm, 50 * mm}).line({0, 50 * mm});
  };
  const auto drawSmall = [](Drawing& d) { d.box({0, 0, 9 * mm, 9 * mm}, 10); };
  const auto drawCrossing = [](Drawing& d) {
    d.box({0, 0, 50 * mm, 50 * mm}, 10);
    d.box({40 * mm, 40 * mm, 90 * mm, 90 * mm}, 10);
  };
  const auto drawTouchingInner = [](Drawing& d) {
    d.box({0, 0, 100 * mm, 100 * mm}, 10);
    d.box({10 * mm, 10 * mm, 40 * mm, 40 * mm}, 10);
    d.box({30 * mm, 30 * mm, 60 * mm, 60 * mm}, 10);
  };
  const auto drawTooMany = [](Drawing& d) {
    d.box({0, 0, 100 * mm, 100 * mm}, 10);
    d.start({mm, mm}, 11);
    for (int i = 0; i < 3000; ++i) d.line({mm + (i + 1) * 1000, mm});
  };
  const auto drawTightCorners = [](Drawing& d) {
    d.roundedBox({0, 0, 60 * mm, 40 * mm}, 250000, 10);
  };
  const auto drawNearlyClosed = [](Drawing& d) {  // a gap of 0.5 mm, wider than the 0.1 mm pen
    d.start({0, 0}, 10).line({50 * mm, 0}).line({50 * mm, 50 * mm}).line({0, 50 * mm});
    d.line({0, 500000});
  };
  // clang-format off
  const struct { const char* name; void (*draw)(Drawing&); const char* why; } cases[] = {
      {"OpenChain",       +drawOpen,          "it holds no closed path of 10 mm or more"},
      {"NearlyClosed",    +drawNearlyClosed,  "it does not close"},
      {"Under10mm",       +drawSmall,         "it holds no closed path of 10 mm or more"},
      {"CrossingChains",  +drawCrossing,      "its closed paths cross or touch each other, so none of them is the edge"},
      {"InnerOverlap",    +drawTouchingInner, "its closed paths cross or touch each other, so none of them is the edge"},
      {"TightCorners",    +drawTightCorners,  "its outer path has corners too tight for a 0.8 mm cutter"},
      {"Over3000",        +drawTooMany,       "it holds 3004 strokes, more than the 3000 a contour is made of"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TQelStepItem> board = boardWithOutline(c.draw);
    AutoContourReport report;
    EXPECT_EQ(board->AutoContour(&report), 0);
    EXPECT_FALSE(board->HasValidOuterContour());
    EXPECT_EQ(report.why, QString::fromLatin1(c.why));
    EXPECT_EQ(board->FLayers.GetFirstItemWithLayerID(256), nullptr);  // no empty rout layer left
  }
}

// Ends that miss each other by no more than 0.3 mm, or by no more than the pen when it is wider,
// are joined before the chains are sorted, and the report names each gap joined; one wider gap
// leaves the outline open and is named among the gaps left.
TEST_F(StepContourTest, AutoContourJoinsGapsUpToThePen) {
  // clang-format off
  const struct { const char* name; int32_t pen; int32_t gap; bool made; } cases[] = {
      {"0.28 mm, thin pen",     100000, 280000, true},
      {"0.32 mm, thin pen",     100000, 320000, false},
      {"0.45 mm, 0.5 mm pen",   500000, 450000, true},
      {"0.55 mm, 0.5 mm pen",   500000, 550000, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Away from the origin; the west edge stops short of the start by the gap.
    const int32_t x = 150 * mm, y = 70 * mm;
    const std::unique_ptr<TQelStepItem> owned = boardWithOutline([&](Drawing& d) {
      d.start({x, y}, 10, c.pen).line({x + 50 * mm, y}).line({x + 50 * mm, y + 40 * mm});
      d.line({x, y + 40 * mm}).line({x, y + c.gap});
    });
    TQelStepItem& board = *owned;
    AutoContourReport report;
    EXPECT_EQ(board.AutoContour(&report), c.made ? 1 : 0);
    const std::vector<OutlineGap>& named = c.made ? report.gaps.joined : report.gaps.remaining;
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0].Length(), c.gap);
    EXPECT_EQ(report.why, c.made ? QString() : QStringLiteral("it does not close"));
    if (c.made) {
      ASSERT_TRUE(board.GetOuterSlot());
      EXPECT_EQ(board.GetOuterSlot()->BoundBox.SW(), TQelPoint(x, y));
    }
  }
}

// The gap's text is read in the import's message: its numbers in the user's format.
TEST(OutlineGapText, LengthAndEndsInTheUsersNumberFormat) {
  const OutlineGap gap{TQelPoint(150000000, 70280000), TQelPoint(150000000, 70000000)};
  ScopedUserFormat format(ScopedUserFormat::german());
  EXPECT_EQ(gap.AsText(), QStringLiteral("0,28 mm between (150,0, 70,28) and (150,0, 70,0)"));
}

TEST_F(StepContourTest, AutoContourNeedsAnOutlineLayer) {
  Drawing(addLayer(1)).box({0, 0, 50 * mm, 50 * mm}, 10);
  EXPECT_EQ(step.AutoContour(), 0);
  EXPECT_FALSE(layer(256));
}

// ---------------------------------------------------------------------------------------------
// Profile, rout layers, keep-out

TEST_F(StepContourTest, ProfileAndRoutLayersSplitByToolCode) {
  step.SetName("board");
  TQelLayerItem& outline = addLayer(260);
  Drawing d(outline);
  d.box({0, 0, 100 * mm, 80 * mm}, 90);
  d.box({10 * mm, 10 * mm, 30 * mm, 20 * mm}, 82);
  d.start({50 * mm, 50 * mm}, 61).line({60 * mm, 50 * mm});
  d.start({50 * mm, 60 * mm}, 72).line({60 * mm, 60 * mm});
  d.start({0, 40 * mm}, 95).line({100 * mm, 40 * mm});
  step.AddRouteLayer(&outline, "", 2 * mm, false, "", false);
  step.AddProfileAndRoutLayers();

  const TQelLayerItem* profile = layer(271);
  ASSERT_TRUE(profile);
  ASSERT_EQ(profile->FeatureCount(), 1);
  const auto* region =
      dynamic_cast<const TQelFePolygonItem*>(profile->LastSet()->FFeatures.First());
  ASSERT_TRUE(region);
  EXPECT_EQ(region->Polygon().Outer().CalculateBoundingBox(), TQelBox(-mm, -mm, 101 * mm, 81 * mm));

  // clang-format off
  const struct { int32_t id; int paths; int regions; int tools; } expected[] = {
      {257, 1, 0, 1},
      {258, 1, 1, 2},  // the cut-out becomes a filled region
      {259, 1, 0, 1},
  };
  // clang-format on
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    const TQelLayerItem* l = layer(e.id);
    ASSERT_TRUE(l);
    int paths = 0, regions = 0;
    for (qsizetype s = 0; s < l->SetCount(); ++s)
      for (qsizetype i = 0; i < l->FSets.GetItem(s)->FeatureCount(); ++i) {
        const TQelFeature* f = l->FSets.GetItem(s)->FFeatures.GetItem(i);
        if (dynamic_cast<const TQelFeSlotItem*>(f)) ++paths;
        if (dynamic_cast<const TQelFePolygonItem*>(f)) ++regions;
      }
    EXPECT_EQ(paths, e.paths);
    EXPECT_EQ(regions, e.regions);
    EXPECT_EQ(l->ShapeCount(), e.tools);  // unused tools purged
  }
  // Each derived layer exports to a file of its own.
  QStringList files;
  for (const int32_t id : {256, 257, 258, 259, 271})
    files << layer(id)->GetFileNameForExportToGerber();
  files.removeDuplicates();
  EXPECT_EQ(files.size(), 5) << files.join(' ').toStdString();
  EXPECT_EQ(layer(258)->Name(), "board" + TQelLayerID(258).FileSuffix(false));

  // Done once.
  const qsizetype layers = step.FLayers.Count();
  step.AddProfileAndRoutLayers();
  EXPECT_EQ(step.FLayers.Count(), layers);
}

TEST_F(StepContourTest, ProfileOfAPanelNeedsFlattening) {
  TQelStepContainer panel(nullptr);
  try {
    panel.AddProfileAndRoutLayers();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Must flatten before generating profile");
  }
}

TEST_F(StepContourTest, KeepOutContourIsTheProfileGrownByHalfTheDistance) {
  step.FProfile.AddLine({100 * mm, 0});
  step.FProfile.AddLine({100 * mm, 80 * mm});
  step.FProfile.AddLine({0, 80 * mm});
  step.FProfile.AddLine({0, 0});
  step.FBoundBox = TQelBox(-mm, -mm, 101 * mm, 81 * mm);
  step.FRouteBox = step.FBoundBox;  // no route width around the board
  step.AddProfileKeepOut(2 * mm);
  EXPECT_EQ(step.FProfileKeepOut.BoundBox(), TQelBox(-mm, -mm, 101 * mm, 81 * mm));
  EXPECT_EQ(step.FKeepOutBox, TQelBox(-3 * mm, -3 * mm, 103 * mm, 83 * mm));
  EXPECT_EQ(step.KeepOutDist(), 2 * mm);  // what panels keep free around the board

  // A route as wide as the distance keeps the board free itself: no contour, and the distance
  // is the route's, not that of the keep-out box left from before.
  step.FRouteBox = TQelBox(-4 * mm, -4 * mm, 104 * mm, 84 * mm);  // 3 mm route width
  step.AddProfileKeepOut(2 * mm);
  EXPECT_EQ(step.FProfileKeepOut.Count(), 0);
  EXPECT_EQ(step.KeepOutDist(), 3 * mm);
}

// ---------------------------------------------------------------------------------------------
// Slots for production

TEST_F(StepContourTest, PrepareSlotsTurnsContoursAndPreDrillsSlotEnds) {
  TQelLayerItem& rout = addLayer(256);
  rout.AddSetItem(0);
  auto tool = [&](int32_t width, int32_t tag) {
    auto t = std::make_unique<TQelShDrillTool>(width, false);
    t->SetTag(tag);
    return rout.FShapes.Add(std::move(t));
  };
  auto closed = [&](TQelShape* t, const TQelBox& b, bool cw) {
    auto s = std::make_unique<TQelFeSlotItem>(b.SW(), t, false);
    const std::vector<TQelPoint> ccw = {b.SE(), b.NE(), b.NW(), b.SW()};
    const std::vector<TQelPoint> clockwise = {b.NW(), b.NE(), b.SE(), b.SW()};
    for (const TQelPoint p : cw ? clockwise : ccw)
      s->AddSegment(std::make_unique<TQelPolyStepItem>(p));
    s->SetOriginallyClosed(true);
    return static_cast<TQelFeSlotItem*>(
        rout.FSets.Last()->FFeatures.Items(rout.AddFeature(std::move(s))));
  };
  TQelFeSlotItem* outer = closed(tool(2 * mm, 90), {0, 0, 100 * mm, 80 * mm}, false);
  TQelFeSlotItem* cutOut = closed(tool(mm, 81), {10 * mm, 10 * mm, 20 * mm, 20 * mm}, true);
  auto open = [&](TQelShape* t, TQelPoint a, TQelPoint b) {
    auto s = std::make_unique<TQelFeSlotItem>(a, t, false);
    s->AddSegment(std::make_unique<TQelPolyStepItem>(b));
    rout.AddFeature(std::move(s));
  };
  open(tool(800000, 71), {50 * mm, 50 * mm}, {60 * mm, 50 * mm});
  open(tool(300000, 72), {50 * mm, 60 * mm}, {60 * mm, 60 * mm});

  step.PrepareSlotsForManufacture();
  EXPECT_TRUE(outer->Segments().GetIsClockWise());
  EXPECT_FALSE(cutOut->Segments().GetIsClockWise());

  const TQelLayerItem* drills = layer(765);
  ASSERT_TRUE(drills);
  const TQelSetItem* set = drills->FSets.GetItemByName("TABPREDRILL");
  ASSERT_TRUE(set);
  std::vector<TQelPoint> holes;
  for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
    const auto* hole = dynamic_cast<const TQelFeHoleItem*>(set->FFeatures.GetItem(i));
    ASSERT_TRUE(hole);
    EXPECT_EQ(dynamic_cast<const TQelShDrillTool*>(hole->Shape())->Width(), 800000);
    holes.push_back(hole->Location());
  }
  EXPECT_EQ(holes, (std::vector<TQelPoint>{{50 * mm, 50 * mm}, {60 * mm, 50 * mm}}));

  // Run again: the holes are there already.
  step.PrepareSlotsForManufacture();
  EXPECT_EQ(layer(765)->FeatureCount(), 2);
}

TEST_F(StepContourTest, PrepareSlotsDropsAnEmptyPreDrillLayer) {
  TQelLayerItem& rout = addLayer(256);
  auto t = std::make_unique<TQelShDrillTool>(300000, false);
  TQelShape* thin = rout.FShapes.Add(std::move(t));
  auto s = std::make_unique<TQelFeSlotItem>(TQelPoint(0, 0), thin, false);
  s->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 0)));
  rout.AddFeature(std::move(s));
  step.PrepareSlotsForManufacture();
  EXPECT_FALSE(layer(765));
}

// A pre-drill tool found further down the hole layer's table only yields to holes that cover the
// slot end: a small hole overlapping the end does not keep the pre-drill away.
// The square a slot's end is checked in: the tool's width, where any hole meeting it keeps the
// pre-drill away; two thirds of it, where only holes covering the end do, when the pre-drill's tool
// was already in the table below its first place.
TEST_F(StepContourTest, PreDrillsYieldToHolesAtTheEnd) {
  // clang-format off
  const struct { const char* name; bool toolInTable; qsizetype drills; } cases[] = {
      {"tool added: an overlapping hole keeps it away",       false, 1},
      {"tool found below the first: only a covering hole",    true,  2},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetQelUnitStateForTesting();
    TQelStepItem board(nullptr);
    auto routOwned = std::make_unique<TQelLayerItem>(256);
    TQelShape* slotTool = routOwned->FShapes.Add(std::make_unique<TQelShDrillTool>(800000, false));
    auto s = std::make_unique<TQelFeSlotItem>(TQelPoint(50 * mm, 50 * mm), slotTool, false);
    s->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(60 * mm, 50 * mm)));
    routOwned->AddFeature(std::move(s));
    board.FLayers.Add(std::move(routOwned));

    auto drillsOwned = std::make_unique<TQelLayerItem>(765);
    TQelShape* small = drillsOwned->FShapes.Add(std::make_unique<TQelShDrillTool>(300000, true));
    if (c.toolInTable) drillsOwned->FShapes.Add(std::make_unique<TQelShDrillTool>(800000, false));
    // Box 60.15 .. 60.45 mm: it overlaps a 0.8 mm square around the end, not a 0.53 mm one.
    auto near = std::make_unique<TQelFeHoleItem>(TQelPoint(60300000, 50 * mm), small, true);
    near->CalculateBoundingBox();
    drillsOwned->AddFeature(std::move(near));
    board.FLayers.Add(std::move(drillsOwned));

    board.PrepareSlotsForManufacture();
    const TQelSetItem* set =
        board.FLayers.GetFirstItemWithLayerID(765)->FSets.GetItemByName("TABPREDRILL");
    ASSERT_TRUE(set);
    ASSERT_EQ(set->FeatureCount(), c.drills);
    EXPECT_EQ(set->FFeatures.GetItem(0)->Location(), TQelPoint(50 * mm, 50 * mm));
    if (c.drills == 2) {
      EXPECT_EQ(set->FFeatures.GetItem(1)->Location(), TQelPoint(60 * mm, 50 * mm));
    }
  }
}

}  // namespace
