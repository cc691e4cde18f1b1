#include "board/QelData.h"

#include "board/PadWidthIndex.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/Cancellation.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>

namespace {

// Counts what a walk of the document tree reaches.
class CountingVisitor : public TQelObjectVisitor {
public:
  int steps = 0, panels = 0, instances = 0, layers = 0, sets = 0, features = 0;
  void VisitQelFeArc(TQelFeArc&) override { ++features; }
  void VisitQelFeature(TQelFeature&) override { ++features; }
  void VisitQelFeComponent(TQelFeComponent&) override { ++features; }
  void VisitQelFeHoleItem(TQelFeHoleItem&) override { ++features; }
  void VisitQelFeLine(TQelFeLine&) override { ++features; }
  void VisitQelFePadItem(TQelFePadItem&) override { ++features; }
  void VisitQelFePolygonItem(TQelFePolygonItem&) override { ++features; }
  void VisitQelFeSegment(TQelFeSegment&) override { ++features; }
  void VisitQelFeSlotItem(TQelFeSlotItem&) override { ++features; }
  void VisitQelFeTabItem(TQelFeTabItem&) override { ++features; }
  void VisitQelFeTextItem(TQelFeTextItem&) override { ++features; }
  void VisitQelInstanceItem(TQelInstanceItem&) override { ++instances; }
  void VisitQelLayerItem(TQelLayerItem& l) override {
    ++layers;
    for (qsizetype s = 0; s < l.FSets.Count(); ++s)
      l.FSets.GetItem(s)->AcceptQelObjectVisitor(*this);
  }
  void VisitQelList(TQelList&) override {}
  void VisitQelListLayer(TQelListLayer&) override {}
  void VisitQelObject(TQelObject&) override {}
  void VisitQelPolygon(TQelPolygon&) override {}
  void VisitQelPolygonAdv(TQelPolygonAdv&) override {}
  void VisitQelSetItem(TQelSetItem& s) override {
    ++sets;
    for (qsizetype i = 0; i < s.FFeatures.Count(); ++i)
      s.FFeatures.GetItem(i)->AcceptQelObjectVisitor(*this);
  }
  void VisitQelShape(TQelShape&) override {}
  void VisitQelShBasic(TQelShBasic&) override {}
  void VisitQelShDonut(TQelShDonut&) override {}
  void VisitQelShDrillTool(TQelShDrillTool&) override {}
  void VisitQelShMoire(TQelShMoire&) override {}
  void VisitQelShPolygonShape(TQelShPolygonShape&) override {}
  void VisitQelShRect(TQelShRect&) override {}
  void VisitQelShRounded(TQelShRounded&) override {}
  void VisitQelShTab(TQelShTab&) override {}
  void VisitQelShThermal(TQelShThermal&) override {}
  void VisitQelShUserShape(TQelShUserShape&) override {}
  void VisitQelStepContainer(TQelStepContainer& p) override {
    ++panels;
    walkLayers(p);
    for (qsizetype i = 0; i < p.FEmbeddeds.Count(); ++i)
      p.FEmbeddeds.GetItem(i)->AcceptQelObjectVisitor(*this);
    for (qsizetype i = 0; i < p.FInstances.Count(); ++i)
      p.FInstances.GetItem(i)->AcceptQelObjectVisitor(*this);
  }
  void VisitQelStepItem(TQelStepItem& s) override {
    ++steps;
    walkLayers(s);
  }

private:
  void walkLayers(TQelStepItem& s) {
    for (qsizetype i = 0; i < s.FLayers.Count(); ++i)
      s.FLayers.GetItem(i)->AcceptQelObjectVisitor(*this);
  }
};

TQelShape* roundPadShape(TQelLayerItem& l, int32_t width) {
  auto s = std::make_unique<TQelShBasic>(width, ShRound, 0.0f);
  s->CalculateBoundingBox();
  return l.FShapes.Add(std::move(s));
}

TQelFePadItem* addPad(TQelLayerItem& l, TQelShape* shape, TQelPoint p) {
  auto pad = std::make_unique<TQelFePadItem>(p, shape);
  TQelFePadItem* raw = pad.get();
  l.AddFeature(std::move(pad));
  return raw;
}

TQelShape* drillTool(TQelLayerItem& l, int32_t width, bool plated) {
  auto t = std::make_unique<TQelShDrillTool>(width, plated);
  if (!plated) t->SetName(QStringLiteral("NP"));
  return l.FShapes.Add(std::move(t));
}

// A board with copper and a drill layer, 10 x 10 mm.
std::unique_ptr<TQelStepItem> smallBoard(const QString& name) {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  step->SetName(name);
  auto cu = std::make_unique<TQelLayerItem>(1280);
  TQelShape* pad = roundPadShape(*cu, 1000000);
  addPad(*cu, pad, {0, 0});
  addPad(*cu, pad, {10000000, 10000000});
  step->AddLayerItem(std::move(cu), QStringLiteral("top.gbr"));
  step->CalculateBoundingBox(true);
  return step;
}

}  // namespace

TEST(QelBoard, PanelOfTwoEmbeddedStepsAndFourInstancesIsWalkedAndFreed) {
  TQelBoard board(false);
  auto panel = std::make_unique<TQelStepContainer>(&board);
  TQelStepItem* a = panel->FEmbeddeds.GetItem(panel->AddStepItem(smallBoard("A")));
  TQelStepItem* b = panel->FEmbeddeds.GetItem(panel->AddStepItem(smallBoard("AFlipped")));
  EXPECT_EQ(a->Parent(), panel.get());
  for (int i = 0; i < 4; ++i)
    panel->AddInstance(std::make_unique<TQelInstanceItem>(i % 2 ? b : a, TQelPoint(i * 12000000, 0),
                                                          i == 3 ? 90.0f : 0.0f, false));
  // An instance must show one of the panel's own steps.
  auto stranger = smallBoard("X");
  EXPECT_THROW(
      panel->AddInstance(std::make_unique<TQelInstanceItem>(stranger.get(), TQelPoint(), 0, false)),
      EAssertionFailed);
  board.SetStep(std::move(panel));
  EXPECT_FALSE(board.StepIsEmpty());

  CountingVisitor v;
  board.Step()->AcceptQelObjectVisitor(v);
  EXPECT_EQ(v.panels, 1);
  EXPECT_EQ(v.steps, 2);
  EXPECT_EQ(v.instances, 4);
  EXPECT_EQ(v.layers, 2);
  EXPECT_EQ(v.features, 4);

  const TQelBox box = board.CalculateBoundingBox(true);
  EXPECT_EQ(box, board.BoundBox());
  EXPECT_EQ(box.W, -500000);
  // The fourth instance is turned a quarter: its box extends to the west of its location.
  EXPECT_EQ(box.E, 36000000 + 500000);

  // A cloned panel's instances point at the clone's embedded steps, never the source's.
  std::unique_ptr<TQelStepItem> copy = board.Step()->Clone();
  auto* cp = dynamic_cast<TQelStepContainer*>(copy.get());
  ASSERT_NE(cp, nullptr);
  auto* src = static_cast<TQelStepContainer*>(board.Step());
  ASSERT_EQ(cp->FInstances.Count(), 4);
  for (qsizetype i = 0; i < 4; ++i) {
    EXPECT_EQ(cp->FEmbeddeds.IndexOf(cp->FInstances.GetItem(i)->FStep),
              src->FEmbeddeds.IndexOf(src->FInstances.GetItem(i)->FStep));
    EXPECT_LT(src->FEmbeddeds.IndexOf(cp->FInstances.GetItem(i)->FStep), 0);
  }
}

TEST(QelBoard, EmbedStepPlacesAGridOnANewPanel) {
  TQelBoard board(false);
  board.SetStep(smallBoard("B"));
  board.CalculateBoundingBox(true);
  board.EmbedStep(2, 2, 0, TQelBox(5000000, 5000000, 5000000, 5000000), TQelPoint(2000000, 2000000),
                  false, false, false, false, PCSNormal);
  auto* panel = dynamic_cast<TQelStepContainer*>(board.Step());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Name(), "B-Panelized");
  ASSERT_EQ(panel->FEmbeddeds.Count(), 1);
  EXPECT_EQ(panel->FEmbeddeds.GetItem(0)->Name(), "B");
  ASSERT_EQ(panel->FInstances.Count(), 4);
  EXPECT_EQ(panel->FInstances.GetItem(3)->Location(),
            TQelPoint(5000000 + 13000000, 5000000 + 13000000));
  EXPECT_EQ(board.BoundBox().GetWidth(), 11000000 * 2 + 2000000 + 10000000);
  // Zero counts change nothing.
  board.EmbedStep(0, 3, 0, TQelBox(), TQelPoint(), false, false, false, false, PCSNormal);
  EXPECT_EQ(board.Step(), panel);
}

// The board's panel command passes every option to the panel engine: the rout width around each
// board, scoring lines on the panel's rout layer, copper fill on the frame and the corner style.
TEST(QelBoard, EmbedStepPassesItsOptionsOn) {
  for (const bool options : {false, true}) {
    SCOPED_TRACE(options);
    TQelBoard board(false);
    board.SetStep(smallBoard("B"));
    board.CalculateBoundingBox(true);
    board.EmbedStep(3, 2, options ? 2400000 : 0, TQelBox(10000000, 10000000, 10000000, 10000000),
                    TQelPoint(3000000, 3000000), options, options, false, options,
                    options ? PCSRounded : PCSNormal);
    auto* panel = dynamic_cast<TQelStepContainer*>(board.Step());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->FInstances.Count(), 6);
    // The board's own rout is cut with the route width.
    const TQelLayerItem* boardRout = panel->FEmbeddeds.GetItem(0)->FLayers.GetFirstItemWithLayerID(256);
    int32_t cutter = 0;
    for (qsizetype i = 0; boardRout && i < boardRout->FShapes.Count(); ++i)
      if (auto* t = dynamic_cast<const TQelShDrillTool*>(boardRout->FShapes.GetItem(i))) cutter = std::max(cutter, t->Width());
    EXPECT_EQ(cutter, options ? 2400000 : 0);
    EXPECT_EQ(panel->FCorners.Style, options ? PCSRounded : PCSNormal);
    const TQelLayerItem* rout = panel->FLayers.GetFirstItemWithLayerID(256);
    int scoring = 0;
    if (rout)
      for (qsizetype s = 0; s < rout->FSets.Count(); ++s)
        for (qsizetype i = 0; i < rout->FSets.GetItem(s)->FFeatures.Count(); ++i)
          scoring += rout->FSets.GetItem(s)->FFeatures.GetItem(i)->Name() == "Scoring";
    // Columns: the two frame edges and both sides of the two gaps; rows likewise with one gap.
    EXPECT_EQ(scoring, options ? 6 + 4 : 0);
    EXPECT_EQ(panel->HasCopperFill(), options ? "OUTER" : "NO");
  }
}

TEST(QelCollection, ExportFileNamesAndProductionSize) {
  TQelLayerItem layer(1280);
  layer.SetName(QStringLiteral("A/B:C"));
  EXPECT_EQ(layer.GetFileNameForExportToGerber(), "A_B_C.gbr");
  TQelSetItem set(0, QStringLiteral("A/B:C"));
  EXPECT_EQ(set.GetFileNameForExportToGerber(), "A_B_C.zip");
  layer.SetName(QStringLiteral("top.art"));
  EXPECT_EQ(layer.GetFileNameForExportToGerber(), "top.art");
  TQelLayerItem pnp(4160);
  pnp.SetID(12);
  EXPECT_EQ(pnp.GetFileNameForExportToGerber(), "12.xyr");

  // clang-format off
  const struct { int32_t w, h; bool valid; } sizes[] = {
      {500000000, 600000000, true}, {600000000, 500000000, true},
      {500000001, 600000000, false}, {600000000, 600000000, false},
  };
  // clang-format on
  for (const auto& c : sizes) {
    set.SetBoundBox(TQelBox(0, 0, c.w, c.h));
    EXPECT_EQ(set.SizeValidForProduction(), c.valid) << c.w << " x " << c.h;
  }
}

TEST(QelBoard, VersionRepairRenamesTapeLayersOnlyForOldStreams) {
  // clang-format off
  const struct { int ver; std::vector<int32_t> ids, expected; } cases[] = {
      {1, {774, 775}, {774, 775}},
      {1, {774, 1030}, {775, 1031}},
      {2, {774, 1030}, {774, 1030}},
  };
  // clang-format on
  for (const auto& c : cases) {
    TQelBoard board(true);
    for (int32_t id : c.ids) board.AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
    board.FixVersionIssues(c.ver);
    for (size_t i = 0; i < c.ids.size(); ++i)
      EXPECT_EQ(board.Step()->FLayers.GetItem(qsizetype(i))->LayerID(), c.expected[i]);
  }
  // On a panel the tape layers of the panel itself decide, and every embedded board is renamed.
  TQelBoard board(false);
  auto panel = std::make_unique<TQelStepContainer>(&board);
  panel->AddLayerItem(std::make_unique<TQelLayerItem>(774), QString());
  TQelStepItem* embedded = panel->FEmbeddeds.GetItem(panel->AddStepItem(smallBoard("A")));
  embedded->FLayers.Add(std::make_unique<TQelLayerItem>(774));
  embedded->FLayers.Add(std::make_unique<TQelLayerItem>(1030));
  board.SetStep(std::move(panel));
  board.FixVersionIssues(1);
  EXPECT_EQ(board.Step()->FLayers.GetItem(0)->LayerID(), 775);
  std::vector<int32_t> ids;
  for (qsizetype i = 0; i < embedded->FLayers.Count(); ++i)
    ids.push_back(embedded->FLayers.GetItem(i)->LayerID());
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int32_t>{775, 1031, 1280}));
}

TEST(QelStepItem, AddLayerItemReplacesRejectsOrAppends) {
  TQelStepItem step(nullptr);
  EXPECT_EQ(step.AddLayerItem(std::make_unique<TQelLayerItem>(1280), QStringLiteral("ABC-bottom")),
            0);
  EXPECT_EQ(step.AddLayerItem(std::make_unique<TQelLayerItem>(1280), QStringLiteral("ABC-top")),
            -2);
  EXPECT_EQ(step.FLayers.Count(), 1);
  EXPECT_EQ(step.FLayers.GetItem(0)->Name(), "ABC-top");
  EXPECT_EQ(step.AddLayerItem(std::make_unique<TQelLayerItem>(1280), QStringLiteral("XYZ-top")),
            -1);
  EXPECT_EQ(step.AddLayerItem(std::make_unique<TQelLayerItem>(0), QStringLiteral("x")), 1);
  EXPECT_EQ(step.AddLayerItem(std::make_unique<TQelLayerItem>(0), QStringLiteral("x")), 2);
  EXPECT_FALSE(step.LayerIsEmpty(1281));
  EXPECT_TRUE(step.LayerIsEmpty(1280));
}

TEST(QelListLayer, LooksUpTheLastLayerOfAnID) {
  TQelListLayer list;
  TQelLayerItem* first = list.Add(std::make_unique<TQelLayerItem>(1280));
  TQelLayerItem* second = list.Add(std::make_unique<TQelLayerItem>(1280));
  first->FLayerID.Visible = second->FLayerID.Visible = false;
  EXPECT_EQ(list.GetFirstItemWithLayerID(1280), second);
  EXPECT_TRUE(list.IsVisible(1280));
  EXPECT_EQ(list.GetFirstItemWithLayerID(1281), nullptr);
  EXPECT_EQ(list.DeleteByLayerID(1280), 2);
}

// Clearing a step keeps its rout layers (256 to 259, 262 to 264, 272 to 280) whole and empties
// every other layer, the outline layer 260 among them.
TEST(QelStepItem, ClearAllLayersKeepsTheRoutLayers) {
  TQelStepItem step(nullptr);
  const struct { int32_t id; bool kept; } layers[] = {
      {256, true}, {259, true}, {262, true}, {280, true}, {260, false}, {261, false}, {1280, false}, {766, false}};
  for (const auto& l : layers) {
    auto layer = std::make_unique<TQelLayerItem>(l.id);
    addPad(*layer, roundPadShape(*layer, 100000), {0, 0});
    step.FLayers.Add(std::move(layer));
  }
  step.ClearAllLayers();
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    SCOPED_TRACE(layers[i].id);
    const TQelLayerItem& l = *step.FLayers.GetItem(i);
    EXPECT_EQ(l.FSets.Count(), layers[i].kept ? 1 : 0);
    EXPECT_EQ(l.FeatureCount(), layers[i].kept ? 1 : 0);
    EXPECT_EQ(l.ShapeCount(), 1);  // the apertures stay
  }
}

TEST(QelStepItem, BoundBoxesAndCopperCount) {
  TQelStepItem step(nullptr);
  auto cu = std::make_unique<TQelLayerItem>(1281);
  addPad(*cu, roundPadShape(*cu, 1000000), {50000000, 0});
  step.AddLayerItem(std::move(cu), QString());
  auto outline = std::make_unique<TQelLayerItem>(260);
  TQelShape* brush = roundPadShape(*outline, 200000);
  outline->AddFeature(
      std::make_unique<TQelFeLine>(TQelPoint(0, 0), TQelPoint(10000000, 10000000), brush));
  step.AddLayerItem(std::move(outline), QString());
  EXPECT_EQ(step.CalculateBoundingBox(true), TQelBox(0, 0, 10000000, 10000000));
  EXPECT_EQ(step.GetCopperLayerCount(), 1);
  step.AddLayerItem(std::make_unique<TQelLayerItem>(1283), QString());
  EXPECT_EQ(step.GetCopperLayerCount(), 4);
  EXPECT_EQ(step.MinimumHoleDiameter(DLIDAll), 10000000);
}

// With no contour, an outline that lies within the copper's box is the board's edge while it takes
// in at least a quarter of that box, and a rout inside the board when it takes in less: the copper
// here reaches from (-0.5, -0.5) to (40.5, 40.5) mm, the outline's square from (20, 20) mm.
TEST(QelStepItem, OutlineWithinTheCopperIsTheEdgeOnlyWhenItTakesInMostOfIt) {
  const TQelBox copper(-500000, -500000, 40500000, 40500000);
  // clang-format off
  const struct { const char* name; int32_t side; TQelBox box; } kCases[] = {
      {"PastTheCopper",    20600000, TQelBox(20000000, 20000000, 40600000, 40600000)},
      {"AQuarter",         20500000, TQelBox(20000000, 20000000, 40500000, 40500000)},
      {"LessThanAQuarter", 20400000, copper},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TQelStepItem step(nullptr);
    auto cu = std::make_unique<TQelLayerItem>(1280);
    TQelShape* pad = roundPadShape(*cu, 1000000);
    addPad(*cu, pad, {0, 0});
    addPad(*cu, pad, {40000000, 40000000});
    step.AddLayerItem(std::move(cu), QString());
    auto outline = std::make_unique<TQelLayerItem>(260);
    TQelShape* brush = roundPadShape(*outline, 200000);
    const int32_t lo = 20000000, hi = lo + c.side;
    // Three sides of the square: drawn, not closed.
    outline->AddFeature(std::make_unique<TQelFeLine>(TQelPoint(lo, lo), TQelPoint(hi, lo), brush));
    outline->AddFeature(std::make_unique<TQelFeLine>(TQelPoint(hi, lo), TQelPoint(hi, hi), brush));
    outline->AddFeature(std::make_unique<TQelFeLine>(TQelPoint(hi, hi), TQelPoint(lo, hi), brush));
    step.AddLayerItem(std::move(outline), QString());
    EXPECT_EQ(step.CalculateBoundingBox(true), c.box);
  }
}

// The smallest hole by kind of drill layer (tools below 20 µm ignored), the unplated through
// layer's marking, and the names a flipped step takes.
TEST(QelStepItem, HoleMinimaUnplatedMarkingAndFlipNames) {
  TQelStepItem step(nullptr);
  const auto drillLayer = [&](int32_t id, std::initializer_list<int32_t> widths) {
    auto l = std::make_unique<TQelLayerItem>(id);
    for (int32_t w : widths) {
      TQelShape* tool = drillTool(*l, w, true);
      l->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), tool, true));
    }
    return step.AddLayerItem(std::move(l), QString());  // the index when appended
  };
  ASSERT_GE(drillLayer(766, {300000, 10000}), 0);
  ASSERT_GE(drillLayer(737, {200000}), 0);
  ASSERT_GE(drillLayer(4609, {150000}), 0);
  ASSERT_GE(drillLayer(765, {500000}), 0);
  EXPECT_EQ(step.MinimumHoleDiameter(DLIDAll), 150000);
  EXPECT_EQ(step.MinimumHoleDiameter(DLIDBuried), 150000);
  EXPECT_EQ(step.MinimumHoleDiameter(DLIDBlind), 200000);
  EXPECT_EQ(step.MinimumHoleDiameter(DLIDAllButBuriedAndBlind), 300000);  // not the stray tool
  TQelStepItem strayOnly(nullptr);
  auto through = std::make_unique<TQelLayerItem>(766);
  drillTool(*through, 10000, true);
  strayOnly.AddLayerItem(std::move(through), QString());
  EXPECT_EQ(strayOnly.MinimumHoleDiameter(DLIDAll), 10000000);

  step.MarkNPHolesUnplated();
  const auto firstHole = [&](int32_t id) {
    return static_cast<TQelFeMech*>(
        step.FLayers.GetFirstItemWithLayerID(id)->LastSet()->FFeatures.GetItem(0));
  };
  EXPECT_FALSE(firstHole(765)->Plating());
  EXPECT_EQ(firstHole(765)->Shape()->Name(), QStringLiteral("NP"));
  EXPECT_TRUE(firstHole(766)->Plating());  // only the unplated through layer
  EXPECT_EQ(firstHole(766)->Shape()->Name(), QString());

  // clang-format off
  const struct { const char* name; const char* flip; const char* unflipped; } kNames[] = {
      {"Board",               "BoardFlipped",  "Board"},
      {"BoardFLIPPED",        "Board",         "Board"},
      {"xflippedyFlipped",    "xy",            "xy"},
  };
  // clang-format on
  for (const auto& c : kNames) {
    SCOPED_TRACE(c.name);
    step.SetName(QString::fromLatin1(c.name));
    EXPECT_EQ(step.GetFlipName(), QString::fromLatin1(c.flip));
    EXPECT_EQ(step.GetUnFlippedName(), QString::fromLatin1(c.unflipped));
  }
}

std::vector<int32_t> layerIDs(const TQelStepItem& step) {
  std::vector<int32_t> ids;
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
    ids.push_back(step.FLayers.GetItem(i)->LayerID());
  return ids;
}

// Drawing order: outline and legends first, masks, paste, negative and positive copper, special
// drills, drills, everything else, the document layers last; the first plated drill layer stands
// for the through-drill layer unless the board is still being imported.
TEST(QelStepItem, SortLayersForDrawingOrdersByGroupThenID) {
  const std::vector<int32_t> shuffled{4097, 1281, 512, 4275, 1536, 300, 384,
                                      768,  4240, 256, 767,  1025, 1280};
  const auto stepWith = [&](TQelStepItem& step) {
    for (int32_t id : shuffled) {
      auto l = std::make_unique<TQelLayerItem>(id);
      if (id == 4240 || id == 4275) {
        auto c = std::make_unique<TQelFeComponent>(TQelPoint(0, 0));
        c->SetBot(id == 4240);  // each the wrong way round before sorting
        l->AddFeature(std::move(c));
      }
      step.AddLayerItem(std::move(l), QString());
    }
  };
  const auto component = [](const TQelStepItem& step, int32_t id) {
    return static_cast<const TQelFeComponent*>(
        step.FLayers.GetFirstItemWithLayerID(id)->LastSet()->FFeatures.GetItem(0));
  };

  TQelStepItem step(nullptr);
  stepWith(step);
  step.SortLayersForDrawing(false);
  EXPECT_EQ(layerIDs(step), (std::vector<int32_t>{256, 1025, 768, 384, 1536, 1280, 1281, 767, 766,
                                                  300, 4240, 4275, 4097}));
  EXPECT_FALSE(component(step, 4240)->Bot());
  EXPECT_TRUE(component(step, 4275)->Bot());

  TQelStepItem imported(nullptr);
  stepWith(imported);
  imported.SortLayersForDrawing(true);
  EXPECT_EQ(layerIDs(imported), (std::vector<int32_t>{256, 1025, 768, 384, 1536, 1280, 1281, 767,
                                                      512, 300, 4240, 4275, 4097}));

  // With a through-drill layer of its own, 512 stays what it is.
  TQelStepItem drilled(nullptr);
  drilled.AddLayerItem(std::make_unique<TQelLayerItem>(766), QString());
  drilled.AddLayerItem(std::make_unique<TQelLayerItem>(512), QString());
  drilled.SortLayersForDrawing(false);
  EXPECT_EQ(layerIDs(drilled), (std::vector<int32_t>{512, 766}));
}

// A board of a panel of several boards shows the layers the panel shows; every board of the panel
// gets its through-drill layer even while importing.
TEST(QelStepItem, SortLayersForDrawingFollowsThePanelsView) {
  TQelStepContainer panel(nullptr);
  for (int32_t id : {256, 1280, 766}) {
    auto l = std::make_unique<TQelLayerItem>(id);
    l->FLayerID.SetVisible(id != 1280);
    panel.AddLayerItem(std::move(l), QString());
  }
  const auto board = [](std::initializer_list<int32_t> ids) {
    auto step = std::make_unique<TQelStepItem>(nullptr);
    step->SetBoundBox(TQelBox(0, 0, 1000000, 1000000));
    for (int32_t id : ids) {
      auto l = std::make_unique<TQelLayerItem>(id);
      addPad(*l, roundPadShape(*l, 100000), {500000, 500000});  // inside the board: kept
      l->CalculateBoundingBox(true);
      l->FLayerID.SetVisible(id == 1280);
      step->AddLayerItem(std::move(l), QString());
    }
    return step;
  };
  TQelStepItem* a = panel.FEmbeddeds.GetItem(panel.AddStepItem(board({256, 1280, 512, 4240})));
  TQelStepItem* b = panel.FEmbeddeds.GetItem(panel.AddStepItem(board({1280, 512})));
  a->SortLayersForDrawing(true);
  // Renamed after sorting (so 766 stays where 512 was), and in the other board too.
  EXPECT_EQ(layerIDs(*a), (std::vector<int32_t>{256, 1280, 766, 4240}));
  EXPECT_EQ(layerIDs(*b), (std::vector<int32_t>{1280, 766}));
  // Same ID at the same index: the panel's flag; the layer past the panel's keeps its own.
  const auto visible = [&](qsizetype i) { return a->FLayers.GetItem(i)->FLayerID.Visible; };
  EXPECT_TRUE(visible(0));
  EXPECT_FALSE(visible(1));
  EXPECT_TRUE(visible(2));
  EXPECT_FALSE(visible(3));
  // A board with fewer layers than the panel keeps its own view.
  b->FLayers.GetItem(0)->FLayerID.SetVisible(true);
  b->SortLayersForDrawing(true);
  EXPECT_TRUE(b->FLayers.GetItem(0)->FLayerID.Visible);
}

// A copy of a board's step takes the step's box through the setter, which gives it to the board.
TEST(QelStepItem, CloneGivesItsBoxToTheBoard) {
  TQelBoard board(false);
  board.SetStep(smallBoard(QStringLiteral("A")));
  board.TQelCollection::SetBoundBox(TQelBox(0, 0, 1, 1));  // out of date
  const std::unique_ptr<TQelStepItem> copy = board.Step()->Clone();
  EXPECT_EQ(copy->BoundBox(), TQelBox(-500000, -500000, 10500000, 10500000));
  EXPECT_EQ(board.BoundBox(), copy->BoundBox());
  EXPECT_EQ(layerIDs(*copy), std::vector<int32_t>{1280});
}

// Turning a board over mirrors it about its own centre, so that it stays where it was.
TEST(QelStepItem, FlipMirrorsAboutTheBoxCentre) {
  // clang-format off
  const struct { const char* name; bool mirrorOnly, xFlip; TQelPoint pad; std::vector<int32_t> ids; } cases[] = {
      {"Across X",        false, true,  {45000000, 25000000}, {1025, 1281}},
      {"Across Y",        false, false, {15000000, 35000000}, {1025, 1281}},
      {"Mirror only",     true,  true,  {45000000, 25000000}, {1280, 769}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelStepItem step(nullptr);
    step.SetName(QStringLiteral("B"));
    auto cu = std::make_unique<TQelLayerItem>(1280);
    addPad(*cu, roundPadShape(*cu, 1000000), {15000000, 25000000});
    step.AddLayerItem(std::move(cu), QString());
    step.AddLayerItem(std::make_unique<TQelLayerItem>(769), QString());
    const TQelBox box(10000000, 20000000, 50000000, 40000000);
    step.SetBoundBox(box);
    step.FProfile.AddBoundBox(box, TQelPanelCorners());
    // The contour's corners are mirrored about the centre (30, 30) mm.
    std::vector<TQelPoint> corners;
    for (qsizetype i = 0; i < step.FProfile.Count(); ++i) {
      const TQelPoint p = step.FProfile.GetItem(i)->EndLocation;
      corners.push_back(c.xFlip ? TQelPoint(60000000 - p.X, p.Y) : TQelPoint(p.X, 60000000 - p.Y));
    }
    step.Flip(c.mirrorOnly, c.xFlip);
    EXPECT_EQ(step.Name(), QStringLiteral("BFlipped"));
    EXPECT_EQ(layerIDs(step), c.ids);
    const TQelLayerItem* copper = step.FLayers.GetItem(c.mirrorOnly ? 0 : 1);
    EXPECT_EQ(copper->LastSet()->FFeatures.GetItem(0)->Location(), c.pad);
    for (qsizetype i = 0; i < step.FProfile.Count(); ++i)
      EXPECT_EQ(step.FProfile.GetItem(i)->EndLocation, corners[size_t(i)]);
  }
}

// The outline layer is the board's box when it runs round the contour, even a contour cut off the
// edge by a wide cutter drawn thin; an outline layer that holds only a rout inside the contour (a
// slit, level or a nanometre off) leaves the contour as the board.
TEST(QelStepItem, OutlineIsTheBoxOnlyWhenItRunsRoundTheContour) {
  const TQelBox board(0, 0, 60000000, 40000000);
  // clang-format off
  const struct { const char* name; TQelBox contour; TQelPoint from, to; TQelBox expected; } kCases[] = {
      {"contour on the edge",           board,                                        {0, 0}, {60000000, 40000000}, board},
      {"contour 1.2 mm off the edge",   TQelBox(-1200000, -1200000, 61200000, 41200000), {0, 0}, {60000000, 40000000}, board},
      {"a level slit inside",           board, {20000000, 30000000}, {20450000, 30000000}, board},
      {"a slit 1 nm off level inside",  TQelBox(0, 0, 164000000, 44000000), {68875000, 35799999}, {69325000, 35800000},
                                        TQelBox(0, 0, 164000000, 44000000)},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TQelStepItem step(nullptr);
    auto contour = std::make_unique<TQelLayerItem>(256);
    auto tool = std::make_unique<TQelShDrillTool>(200000, false);  // drawn thin, cuts 2.4 mm
    tool->SetOrigWidth(2400000);
    TQelShape* cutter = contour->FShapes.Add(std::move(tool));
    contour->AddFeature(std::make_unique<TQelFeSlotItem>(c.contour, cutter));
    step.AddLayerItem(std::move(contour), QString());
    auto outline = std::make_unique<TQelLayerItem>(260);
    TQelShape* pen = roundPadShape(*outline, 100000);
    if (c.from.X == 0 && c.to.X == 60000000) {
      const TQelPoint corners[] = {{0, 0}, {60000000, 0}, {60000000, 40000000}, {0, 40000000}};
      for (int i = 0; i < 4; ++i)
        outline->AddFeature(std::make_unique<TQelFeLine>(corners[i], corners[(i + 1) % 4], pen));
    } else {
      outline->AddFeature(std::make_unique<TQelFeLine>(c.from, c.to, pen));
    }
    step.AddLayerItem(std::move(outline), QString());
    EXPECT_EQ(step.CalculateBoundingBox(true), c.expected);
  }
}

TEST(QelStepItem, LoadStageTextAndEvents) {
  TQelStepItem step(nullptr);
  int fired = 0;
  step.FOnLoadStageChange = [&](TQelStepItem*) { ++fired; };
  EXPECT_EQ(step.LoadStageText(), "");
  step.SetLoadStage(LSDownloading);
  step.SetLoadStageInfo(QStringLiteral("12345"));
  EXPECT_EQ(step.LoadStageText(), "Downloading: 12345");
  step.SetLoadStage(LSParsing);
  EXPECT_EQ(step.LoadStageText(), "Parsing..");
  step.SetLoadStage(LSParsing);
  EXPECT_EQ(fired, 3);
}

TEST(QelListFeature, BinarySearchesAndPadWidths) {
  TQelLayerItem layer(1280);
  TQelListFeature empty;
  EXPECT_EQ(empty.BinarySearchByLocationX(0, 10), -1);
  TQelShape* big = roundPadShape(layer, 600000);
  TQelShape* small = roundPadShape(layer, 300000);
  for (int i = 0; i < 5; ++i) addPad(layer, small, {1000, i * 1000000});
  TQelListFeature& fl = layer.LastSet()->FFeatures;
  fl.SortByXCoordinate();
  EXPECT_GE(fl.BinarySearchByLocationX(1000, 0), 0);
  EXPECT_EQ(fl.BinarySearchByLocationXFirstItemInList(1000, 0), 0);
  EXPECT_EQ(fl.BinarySearchByLocation(TQelPoint(1000, 3000000), 0), 3);
  EXPECT_EQ(fl.BinarySearchByLocation(TQelPoint(1001, 3000000), 0), -1);

  // Pad 10000 nm away still counts, 10001 does not; pads not wider than drill + 10000 never do.
  TQelLayerItem cu(1280);
  TQelShape* p6 = roundPadShape(cu, 600000);
  (void)big;
  addPad(cu, p6, {10000, 10000});
  addPad(cu, roundPadShape(cu, 300000), {0, 0});
  cu.LastSet()->FFeatures.SortByXCoordinate();
  QString style;
  EXPECT_EQ(cu.MaxPadWidthAtPoint({0, 0}, style, 300000), 600000);
  EXPECT_EQ(cu.MaxPadWidthAtPoint({-1, -1}, style, 300000), QelMaxInt);
  EXPECT_EQ(cu.MaxPadWidthAtPoint({0, 0}, style, 589999), 600000);
  EXPECT_EQ(cu.MaxPadWidthAtPoint({0, 0}, style, 590000), QelMaxInt);
  EXPECT_EQ(cu.MaxPadWidthAtPoint({0, 1}, style, 0), 600000);  // 10000 away in Y: still counts
  cu.LastSet()->FFeatures.GetItem(1)->SetLocation({10001, 10001});
  cu.LastSet()->FFeatures.SortByXCoordinate();
  EXPECT_EQ(cu.MaxPadWidthAtPoint({0, 0}, style, 0), 300000);
}

// Searches by segment end X over a list in that order: a pad among the segments has no end, so
// it stops the step back to the first match and the widening of a window, and the search for an
// end point passes over it.
TEST(QelListFeature, SearchesBySegmentEndsAndWindowsAroundAnInterval) {
  TQelLayerItem layer(1280);
  TQelShape* round = roundPadShape(layer, 100000);
  // nullopt: a pad; otherwise a segment ending at (x, y).
  const auto listOf = [&](const std::vector<std::optional<TQelPoint>>& ends) {
    TQelListFeature list;
    for (const auto& end : ends) {
      if (end)
        list.Add(std::make_unique<TQelFeLine>(TQelPoint(0, 0), *end, round));
      else
        list.Add(std::make_unique<TQelFePadItem>(TQelPoint(2000, 0), round));
    }
    return list;
  };
  const std::optional<TQelPoint> pad;
  TQelListFeature withPadBehind =
      listOf({TQelPoint(1000, 0), TQelPoint(2000, 1), pad, TQelPoint(2000, 2), TQelPoint(2000, 3),
              TQelPoint(3000, 0), TQelPoint(4000, 0)});
  EXPECT_EQ(withPadBehind.BinarySearchByEndLocX(2000, 0), 3);
  EXPECT_EQ(withPadBehind.BinarySearchByEndLocXFirstItemInList(2000, 0), 3);  // not past the pad
  EXPECT_EQ(withPadBehind.BinarySearchByEndLocXFirstItemInList(2500, 0), -1);
  EXPECT_EQ(withPadBehind.BinarySearchByEndLocXFirstItemInList(2500, 500), 3);

  TQelListFeature withPadAhead =
      listOf({TQelPoint(1000, 0), TQelPoint(2000, 1), TQelPoint(2000, 2), TQelPoint(2000, 3), pad,
              TQelPoint(2000, 4), TQelPoint(3000, 0), TQelPoint(4000, 0)});
  EXPECT_EQ(withPadAhead.BinarySearchByEndLocXFirstItemInList(2000, 0), 1);
  EXPECT_EQ(withPadAhead.BinarySearchByEndLoc(TQelPoint(2000, 2), 0), 2);
  EXPECT_EQ(withPadAhead.BinarySearchByEndLoc(TQelPoint(2000, 4), 0), 5);  // past the pad
  EXPECT_EQ(withPadAhead.BinarySearchByEndLoc(TQelPoint(2000, 5), 0), -1);
  EXPECT_EQ(withPadAhead.BinarySearchByEndLoc(TQelPoint(3000, 1), 1), 6);

  // Windows: [start, end] grows past keys inside the interval and may hold one more each way.
  const struct { const char* what; std::vector<std::optional<TQelPoint>> ends; int32_t from, to; qsizetype start, end; } kWindows[] = {
      {"one beyond each bound", {TQelPoint(1000, 0), TQelPoint(2000, 0), TQelPoint(3000, 0), TQelPoint(4000, 0),
                                 TQelPoint(5000, 0), TQelPoint(6000, 0)}, 2500, 4000, 1, 4},
      {"equal keys are inside", {TQelPoint(1000, 0), TQelPoint(2000, 0), TQelPoint(3000, 0), TQelPoint(4000, 0),
                                 TQelPoint(5000, 0), TQelPoint(6000, 0)}, 2000, 5000, 0, 5},
      {"a pad stops it", {TQelPoint(1000, 0), pad, TQelPoint(3000, 0), TQelPoint(4000, 0), pad,
                          TQelPoint(6000, 0)}, 0, 9999, 1, 4},
  };
  for (const auto& w : kWindows) {
    SCOPED_TRACE(w.what);
    TQelListFeature list = listOf(w.ends);
    qsizetype start = 2, end = 2;
    list.FindIndexesOfIntervalSegmEndLocX(w.from, w.to, start, end);
    EXPECT_EQ(start, w.start);
    EXPECT_EQ(end, w.end);
  }

  // The same window over locations: pads at 1000 ... 6000.
  TQelListFeature pads;
  for (int32_t x = 1000; x <= 6000; x += 1000) pads.Add(std::make_unique<TQelFePadItem>(TQelPoint(x, 0), round));
  qsizetype start = 2, end = 2;
  pads.FindIndexesOfIntervalLocX(2500, 4000, start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 4);
}

// Moving what meets a box into one set, the sums over the sets and the lookups by place.
TEST(QelListSet, MoveIntoOneSetSumsAndLookups) {
  TQelLayerItem layer(512);
  TQelShape* plated = drillTool(layer, 800000, true);
  TQelShape* unplated = drillTool(layer, 800000, false);
  layer.AddSetItem(0);
  layer.LastSet()->FFeatures.Add(std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), plated, true));
  layer.LastSet()->FFeatures.Add(
      std::make_unique<TQelFeHoleItem>(TQelPoint(10000000, 0), plated, true));
  layer.AddSetItem(QelClearColor);
  TQelFeature* np = layer.LastSet()->FFeatures.Add(
      std::make_unique<TQelFeHoleItem>(TQelPoint(0, 5000000), unplated, false));
  layer.CalculateBoundingBox(true);
  TQelListSet& sets = layer.FSets;

  EXPECT_EQ(sets.PlatedHolesCount(), 2);
  EXPECT_EQ(sets.FeatureCountInBox(TQelBox(-1000000, -1000000, 1000000, 6000000), {crSurroundedBy}),
            2);  // the feature inside the box
  EXPECT_EQ(sets.GetSetByFeature(np), sets.GetItem(1));
  EXPECT_EQ(sets.GetItem(0)->FFeatures.IndexOfLocation({10000000, 0}), 1);
  EXPECT_EQ(sets.GetItem(0)->FFeatures.IndexOfLocation({10000000, 1}), -1);
  EXPECT_EQ(
      sets.GetItem(0)->FFeatures.IndexOfIntersectingBoundBox(TQelBox(9900000, -10, 9900010, 10)),
      1);

  // Copies keep the source; an index beyond the list makes a new set of the given colour.
  const TQelBox nearOrigin(-1000000, -1000000, 1000000, 6000000);
  EXPECT_EQ(sets.MoveToSetBySelection(nearOrigin, 7, 0, true), 2);
  ASSERT_EQ(sets.Count(), 3);
  EXPECT_EQ(sets.GetItem(2)->Color(), 0);
  EXPECT_EQ(sets.GetItem(2)->FeatureCount(), 2);
  EXPECT_EQ(sets.FeatureCount(), 5);
  // Moves empty the sources; the set moved into keeps what it had.
  EXPECT_EQ(sets.MoveToSetBySelection(nearOrigin, 2, 0, false), 2);
  EXPECT_EQ(sets.GetItem(0)->FeatureCount(), 1);
  EXPECT_EQ(sets.GetItem(1)->FeatureCount(), 0);
  EXPECT_EQ(sets.GetItem(2)->FeatureCount(), 4);
  EXPECT_EQ(sets.GetSetByFeature(np), sets.GetItem(2));
  sets.PurgeSets();
  ASSERT_EQ(sets.Count(), 2);
  EXPECT_EQ(sets.GetItem(0)->FeatureCount(), 1);
  EXPECT_EQ(sets.GetItem(1)->FeatureCount(), 4);
}

// A fractional step rotation used to file the rotated aperture under one key and look it up
// under another, so the copy failed with "Assertion failure".
TEST(QelListShape, RotatedAperturesAreFiledAndFoundUnderOneKey) {
  for (float rotation : {90.0f, 12.5f, 33.3f, -45.7f}) {
    SCOPED_TRACE(rotation);
    TQelLayerItem src(1280);
    auto rect = std::make_unique<TQelShRect>(2000000, 1000000, ShRect, 0.0f);
    rect->CalculateBoundingBox();
    TQelShape* shape = src.FShapes.Add(std::move(rect));
    shape->SetTag(10);
    addPad(src, shape, {0, 0});
    TQelLayerItem dest(1280);
    src.FShapes.CopyListShapeTo(dest.FShapes, 0, false, false);
    dest.FShapes.GetItem(0)->SetName(QStringLiteral("0-RotationStartAndEnd-7"));
    dest.FShapes.AddRotatedClones(7, rotation, false);
    ASSERT_EQ(dest.FShapes.Count(), 2);
    ASSERT_NO_THROW(
        src.FSets.CopyListSet(dest.FSets, dest.FShapes, 0, 0, rotation, false, 0, 0, 0, 0));
    EXPECT_EQ(dest.LastSet()->FFeatures.GetItem(0)->Shape(), dest.FShapes.GetItem(1));
  }
}

TEST(QelListSet, CopyKeepsMarkingSetLastAndDeleteBySetNames) {
  TQelLayerItem src(769);
  TQelShape* s = roundPadShape(src, 100000);
  addPad(src, s, {0, 0});
  TQelLayerItem dest(769);
  dest.GetOrCreateSet(QStringLiteral("BV/UL"));
  addPad(dest, roundPadShape(dest, 100000), {5, 5});  // goes into a new dark set after BV/UL
  dest.FSets.Move(1, 0);
  ASSERT_EQ(dest.FSets.Last()->Name(), "BV/UL");
  TQelSetItem* clear = src.FSets.GetItem(src.AddSetItem(QelClearColor));
  clear->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(1, 1), s));
  src.CopyLayerTo(dest, true, 0, 0, 0, false, 0, 0, 0, 0);
  EXPECT_EQ(dest.FSets.Last()->Name(), "BV/UL");
  EXPECT_EQ(dest.FeatureCount(), 3);

  TQelLayerItem named(769);
  TQelShape* t = roundPadShape(named, 1000);
  for (const char* n : {"FRAME", "Coupon", "coupon", ""}) {
    named.GetOrCreateSet(QString::fromLatin1(n))
        ->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(), t));
  }
  EXPECT_EQ(
      named.DeleteInsideSelection(TQelBox(-10, -10, 10, 10), {}, QStringLiteral("FRAME,Coupon")),
      3);
  EXPECT_EQ(named.SetCount(), 1);
}

TEST(QelListFeature, CleanUps) {
  TQelLayerItem l(1280);
  TQelShape* s = roundPadShape(l, 100000);
  addPad(l, s, {0, 0});
  TQelFePadItem* second = addPad(l, s, {0, 0});
  EXPECT_EQ(l.RemoveDuplicates(false), 1);
  EXPECT_EQ(l.LastSet()->FFeatures.GetItem(0), second);

  TQelLayerItem pads(1280);
  TQelShape* big = roundPadShape(pads, 1000000);
  big->SetTag(1);
  auto sq = std::make_unique<TQelShBasic>(1000000, ShSquare, 0.0f);
  sq->CalculateBoundingBox();
  TQelShape* square = pads.FShapes.Add(std::move(sq));
  addPad(pads, square, {0, 0});
  addPad(pads, roundPadShape(pads, 200000), {100000, 0});
  addPad(pads, big, {5000000, 0});
  addPad(pads, big, {5000000, 0});  // identical boxes: both stay
  EXPECT_EQ(pads.RemoveCoveredPadItems(), 1);
  EXPECT_EQ(pads.FeatureCount(), 3);

  // A closed square of four lines in mixed order and direction chains head to tail.
  TQelLayerItem c(260);
  TQelShape* brush = roundPadShape(c, 100000);
  const TQelPoint A(0, 0), B(1000, 0), C(1000, 1000), D(0, 1000);
  c.AddFeature(std::make_unique<TQelFeLine>(C, B, brush));
  c.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(7, 7), brush));
  c.AddFeature(std::make_unique<TQelFeLine>(A, B, brush));
  c.AddFeature(std::make_unique<TQelFeLine>(D, A, brush));
  c.AddFeature(std::make_unique<TQelFeLine>(C, D, brush));
  EXPECT_EQ(c.PolygonSort(0, false), 1);
  const TQelListFeature& fl = c.LastSet()->FFeatures;
  ASSERT_EQ(fl.Count(), 5);
  EXPECT_EQ(fl.GetItem(0)->Tag(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<TQelFeSegment*>(fl.GetItem(i))->EndLocation(),
              fl.GetItem(i + 1)->Location());
  EXPECT_NE(dynamic_cast<TQelFePadItem*>(fl.GetItem(4)), nullptr);
}

// The grid-pruned pass must decide exactly like the plain one.
TEST(QelListFeature, RemoveCoveredSegmentsAgreesWithThePlainLoop) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 40);
  for (int round = 0; round < 20; ++round) {
    TQelLayerItem a(1280), b(1280);
    TQelShape* sa = roundPadShape(a, 100000);
    TQelShape* sb = roundPadShape(b, 100000);
    for (int i = 0; i < 300; ++i) {
      const int x = coord(rng) * 100000, y = coord(rng) * 100000;
      const bool horizontal = rng() % 2;
      const int len = int(rng() % 5 + 1) * 100000;
      const TQelPoint p(x, y), q = horizontal ? TQelPoint(x + len, y) : TQelPoint(x, y + len);
      if (rng() % 7 == 0) {
        addPad(a, sa, p);
        addPad(b, sb, p);
        continue;
      }
      a.AddFeature(std::make_unique<TQelFeLine>(p, q, sa));
      b.AddFeature(std::make_unique<TQelFeLine>(p, q, sb));
    }
    TQelListFeature& fa = a.LastSet()->FFeatures;
    TQelListFeature& fb = b.LastSet()->FFeatures;
    const int na = fa.RemoveCoveredSegments(false);
    const int nb = fb.removeCoveredSegmentsPlain(false);
    ASSERT_EQ(na, nb);
    EXPECT_GT(na, 0);
    for (qsizetype i = 0; i < fa.Count(); ++i) {
      EXPECT_EQ(fa.GetItem(i)->Location(), fb.GetItem(i)->Location());
      EXPECT_EQ(fa.GetItem(i)->BoundBox, fb.GetItem(i)->BoundBox);
    }
  }
}

// Unplated holes are measured against every copper feature near them: a box-disjoint neighbour
// that is nearer than an overlapping pair used to be skipped.
TEST(QelStepItem, NPHoleClearanceMeasuresEveryNeighbour) {
  TQelStepItem step(nullptr);
  auto drill = std::make_unique<TQelLayerItem>(765);
  TQelShape* np = drillTool(*drill, 1000000, false);
  drill->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), np, false));
  drill->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(20000000, 0), np, false));
  auto cu = std::make_unique<TQelLayerItem>(1280);
  TQelShape* pad = roundPadShape(*cu, 1000000);
  addPad(*cu, pad, {900000, 0});    // overlaps the first hole's box: clearance -100000
  addPad(*cu, pad, {21100000, 0});  // box-disjoint from the second hole: 100000
  TQelFePadItem* nearest = addPad(*cu, pad, {-1050000, 0});  // disjoint, 50000 from the first
  step.AddLayerItem(std::move(drill), QString());
  step.AddLayerItem(std::move(cu), QString());
  std::unique_ptr<TQelStepItem> copy = step.Clone();
  EXPECT_EQ(step.MinimumNPHoleClearance(), -100000);
  EXPECT_EQ(copy->minimumNPHoleClearancePlain(), -100000);
  // Without the overlapping pad the disjoint neighbour sets the minimum.
  step.FLayers.GetItem(1)->LastSet()->FFeatures.Delete(0);
  step.ClearHighlight();
  step.ReplaceTmp(QStringLiteral("MinimumNPHoleClearance"), QString());
  EXPECT_EQ(step.MinimumNPClearance(), 50000);
  EXPECT_TRUE(nearest->TempStr().contains("HIGHLIGHTME!"));
}

namespace {

// An unplated 1 mm hole at (0, 0) and an unplated rout of a 1 mm tool from (0, 5) to (10, 5) mm,
// with round 1 mm pads on the top copper at the given places; the pads in their order.
std::vector<TQelFePadItem*> holeAndRout(TQelStepItem& step, std::vector<TQelPoint> pads) {
  constexpr int32_t mm = 1000000;
  auto drill = std::make_unique<TQelLayerItem>(765);
  drill->AddFeature(
      std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), drillTool(*drill, mm, false), false));
  auto rout = std::make_unique<TQelLayerItem>(256);
  auto slot =
      std::make_unique<TQelFeSlotItem>(TQelPoint(0, 5 * mm), drillTool(*rout, mm, false), false);
  slot->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 5 * mm)));
  slot->CalculateBoundingBox();
  rout->AddFeature(std::move(slot));
  auto cu = std::make_unique<TQelLayerItem>(1280);
  TQelShape* pad = roundPadShape(*cu, mm);
  std::vector<TQelFePadItem*> out;
  for (TQelPoint p : pads) out.push_back(addPad(*cu, pad, p));
  step.AddLayerItem(std::move(drill), QString());
  step.AddLayerItem(std::move(rout), QString());
  step.AddLayerItem(std::move(cu), QString());
  return out;
}

}  // namespace

// The import measures the clearance on a worker the user may call off: the measure stops with
// ECancelled and leaves no marker behind, where a finished one marks the nearest pair.
TEST(QelStepItem, NPClearanceCalledOffLeavesNoMarker) {
  constexpr int32_t mm = 1000000;
  TQelStepItem step(nullptr);
  holeAndRout(step, {{2 * mm, 0}, {5 * mm, 3 * mm}});
  const auto markers = [&] {
    QStringList all;
    for (qsizetype l = 0; l < step.FLayers.Count(); ++l)
      for (qsizetype s = 0; s < step.FLayers.GetItem(l)->FSets.Count(); ++s) {
        const TQelListFeature& fl = step.FLayers.GetItem(l)->FSets.GetItem(s)->FFeatures;
        for (qsizetype f = 0; f < fl.Count(); ++f) all << fl.GetItem(f)->TempStr();
      }
    return all.join(QLatin1Char('|'));
  };
  const QString before = markers();
  std::atomic<bool> cancel{true};
  {
    const CancelScope scope(&cancel);
    EXPECT_THROW(step.MinimumNPClearance(), ECancelled);
    EXPECT_THROW(step.MinimumNPSlotClearance(), ECancelled);
  }
  EXPECT_EQ(markers(), before);
  EXPECT_EQ(step.MinimumNPClearance(), 1000000);  // hole and slot each 1 mm from a pad
  EXPECT_NE(markers(), before);
}

// Copper that an unplated hole or rout cuts into measures below 0 and stays the pair marked, but
// the clearance is 0: a negative minimum reached the product as its hole-to-copper clearance. The
// other kind lies 1 mm off its copper, a clearance that must not win over the overlap.
TEST(QelStepItem, NPClearanceOfCopperCutIntoIsZero) {
  constexpr int32_t mm = 1000000;
  const struct {
    const char* what;
    TQelPoint holePad, slotPad;
    bool holeCuts;
  } cases[] = {
      {"a pad over the hole's edge", {900000, 0}, {5 * mm, 3 * mm}, true},
      {"a pad over the rout's edge", {-2 * mm, 0}, {5 * mm, 9 * mm / 2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TQelStepItem step(nullptr);
    const std::vector<TQelFePadItem*> pads = holeAndRout(step, {c.holePad, c.slotPad});
    TQelFePadItem* byHole = pads[0];
    TQelFePadItem* byRout = pads[1];
    TQelFePadItem* cutInto = c.holeCuts ? byHole : byRout;
    EXPECT_EQ(step.MinimumNPClearance(), 0);
    EXPECT_TRUE(cutInto->TempStr().contains("HIGHLIGHTME!"));
    EXPECT_FALSE((c.holeCuts ? byRout : byHole)->TempStr().contains("HIGHLIGHTME!"));
  }
}

// An unplated rout slot, 1 mm tool, from (0, 0) to (10, 0) mm, is measured against traces, arcs
// and pours as well as pads: each copper feature alone beside it gives its own clearance.
TEST(QelStepItem, NPSlotClearanceMeasuresTracesArcsAndPours) {
  constexpr int32_t mm = 1000000;
  const auto region = [](const TQelBox& outer, const TQelBox* opening) {
    auto pour = std::make_unique<TQelFePolygonItem>(std::make_unique<TQelPolygonAdv>(TQelPolygon::CreateRectangle(outer)));
    if (opening) pour->Polygon().CutOuts().Add(TQelPolygon::CreateRectangle(*opening));
    pour->CalculateBoundingBox();
    return pour;
  };
  const TQelBox pocket(-2 * mm, -3 * mm / 2, 12 * mm, 3 * mm / 2);  // its sides are nearest
  const struct {
    const char* what;
    std::function<std::unique_ptr<TQelFeature>(TQelShape* brush)> make;
    int32_t clearance;
  } cases[] = {
      // Ends above the slot's middle, far from both of its ends.
      {"trace across", [](TQelShape* b) { return std::make_unique<TQelFeLine>(TQelPoint(5 * mm, 3 * mm), TQelPoint(5 * mm, 9 * mm), b); }, 2400000},
      {"trace along", [](TQelShape* b) { return std::make_unique<TQelFeLine>(TQelPoint(2 * mm, mm), TQelPoint(8 * mm, mm), b); }, 400000},
      // Bulges towards the slot: its chord lies 4 mm off, its crown 2 mm.
      {"arc", [](TQelShape* b) { return std::make_unique<TQelFeArc>(TQelPoint(3 * mm, -4 * mm), TQelPoint(7 * mm, -4 * mm), TQelPoint(5 * mm, -4 * mm), true, b); }, 1400000},
      {"pour with a pocket", [&](TQelShape*) { return region({-5 * mm, -5 * mm, 15 * mm, 5 * mm}, &pocket); }, 1000000},
      {"pour over the slot", [&](TQelShape*) { return region({-5 * mm, -5 * mm, 15 * mm, 5 * mm}, nullptr); }, -500000},
      {"pad", [](TQelShape* b) { return std::make_unique<TQelFePadItem>(TQelPoint(25 * mm / 2, 0), b); }, 1900000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TQelStepItem step(nullptr);
    auto rout = std::make_unique<TQelLayerItem>(256);
    auto slot = std::make_unique<TQelFeSlotItem>(TQelPoint(0, 0), drillTool(*rout, mm, false), false);
    slot->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(10 * mm, 0)));
    slot->CalculateBoundingBox();
    TQelFeSlotItem* routed = slot.get();
    rout->AddFeature(std::move(slot));
    auto cu = std::make_unique<TQelLayerItem>(1280);
    TQelShape* brush = roundPadShape(*cu, 200000);
    std::unique_ptr<TQelFeature> copper = c.make(brush);
    TQelFeature* measured = copper.get();
    cu->AddFeature(std::move(copper));
    step.AddLayerItem(std::move(rout), QString());
    step.AddLayerItem(std::move(cu), QString());
    EXPECT_NEAR(step.MinimumNPSlotClearance(), c.clearance, 2);
    EXPECT_TRUE(measured->TempStr().contains("MinimumNPSlotClearance"));
    EXPECT_TRUE(routed->TempStr().contains("MinimumNPSlotClearance"));
  }
}

TEST(QelStepItem, NPHoleClearanceAgreesWithThePlainLoopOnRandomBoards) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(0, 30000000);
  for (int round = 0; round < 10; ++round) {
    TQelStepItem step(nullptr);
    auto drill = std::make_unique<TQelLayerItem>(765);
    TQelShape* np = drillTool(*drill, 800000, false);
    for (int i = 0; i < 20; ++i)
      drill->AddFeature(
          std::make_unique<TQelFeHoleItem>(TQelPoint(coord(rng), coord(rng)), np, false));
    auto cu = std::make_unique<TQelLayerItem>(1280);
    TQelShape* pad = roundPadShape(*cu, 500000);
    for (int i = 0; i < 200; ++i) addPad(*cu, pad, {coord(rng), coord(rng)});
    step.AddLayerItem(std::move(drill), QString());
    step.AddLayerItem(std::move(cu), QString());
    std::unique_ptr<TQelStepItem> copy = step.Clone();
    EXPECT_EQ(step.MinimumNPHoleClearance(), copy->minimumNPHoleClearancePlain());
  }
}

namespace {

// Unplated holes and rout slots beside copper spread over layers and sets, some of which add no
// copper: dark sets of negative layers, clear sets of positive ones, other layers, an empty set.
// Each of those holds a pad over every hole and slot end, which would be the nearest if counted.
// A distant board puts all copper beyond the first search's reach; a plane, a pour too large
// for the search's cells, is then the nearest. Copper over a hole's centre is nearer than the
// hole's radius below zero: the search used to pass it over once an overlap was found.
struct NPBoard {
  std::unique_ptr<TQelStepItem> step = std::make_unique<TQelStepItem>(nullptr);
  std::vector<TQelFeature*> holes, routSlots;  // those the estimates measure
};

NPBoard npBoard(unsigned seed, bool distant, bool plane) {
  constexpr int32_t mm = 1000000;
  std::mt19937 rng(seed);
  NPBoard b;
  std::uniform_int_distribution<int> holeAt(0, 10 * mm);
  auto drill = std::make_unique<TQelLayerItem>(765);
  TQelShape* np = drillTool(*drill, 800000, false);
  std::vector<TQelPoint> targets;
  for (int i = 0; i < 12; ++i) {
    auto hole = std::make_unique<TQelFeHoleItem>(TQelPoint(holeAt(rng), holeAt(rng)), np, false);
    targets.push_back(hole->Location());
    b.holes.push_back(hole.get());
    drill->AddFeature(std::move(hole));
  }
  auto rout = std::make_unique<TQelLayerItem>(256);
  TQelShape* cutter = drillTool(*rout, mm, false);
  const auto addSlot = [&](TQelPoint from, TQelPoint to) {
    auto slot = std::make_unique<TQelFeSlotItem>(from, cutter, false);
    slot->AddSegment(std::make_unique<TQelPolyStepItem>(to));
    slot->CalculateBoundingBox();
    targets.push_back(from);
    TQelFeature* raw = slot.get();
    rout->AddFeature(std::move(slot));
    return raw;
  };
  addSlot({-3 * mm, 0}, {-3 * mm, 10 * mm});  // an earlier set's slot is not measured
  rout->AddSetItem(0);
  b.routSlots.push_back(addSlot({12 * mm, 0}, {12 * mm, 10 * mm}));
  b.routSlots.push_back(addSlot({0, 12 * mm}, {8 * mm, 12 * mm}));
  // An outline's share: short steps along a bend, a rounded corner and a half circle, the copper
  // beside its middle steps and its arcs' crowns rather than its ends.
  auto outline = std::make_unique<TQelFeSlotItem>(TQelPoint(-mm, -mm), cutter, false);
  for (int i = 1; i <= 15; ++i)
    outline->AddSegment(
        std::make_unique<TQelPolyStepItem>(TQelPoint(-mm + i * mm, -mm - (i % 2) * 200000)));
  outline->AddSegment(
      std::make_unique<TQelPolyStepItem>(TQelPoint(16 * mm, 0), TQelPoint(14 * mm, 0), psCCWArc));
  outline->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(16 * mm, 6 * mm)));
  outline->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(16 * mm, 10 * mm),
                                                         TQelPoint(16 * mm, 8 * mm), psCWArc));
  outline->CalculateBoundingBox();
  targets.push_back(outline->Location());
  b.routSlots.push_back(outline.get());
  rout->AddFeature(std::move(outline));

  std::uniform_int_distribution<int> copperAt(distant ? 16 * mm : -2 * mm, distant ? 40 * mm : 16 * mm);
  const auto fill = [&](TQelLayerItem& l, TQelShape* pad, int count) {
    for (int i = 0; i < count; ++i) {
      const TQelPoint p(copperAt(rng), copperAt(rng));
      if (rng() % 3 == 0) {
        addPad(l, pad, p);
        continue;
      }
      const int len = int(rng() % 4 + 1) * mm / 2;
      const TQelPoint q = rng() % 2 ? TQelPoint(p.X + len, p.Y) : TQelPoint(p.X, p.Y + len);
      l.AddFeature(std::make_unique<TQelFeLine>(p, q, pad));
    }
  };
  const auto decoys = [&](TQelLayerItem& l, TQelShape* pad) {
    for (TQelPoint t : targets) addPad(l, pad, {t.X + 300000, t.Y});
  };
  auto top = std::make_unique<TQelLayerItem>(1280);
  TQelShape* topPad = roundPadShape(*top, 300000);
  fill(*top, topPad, 150);
  top->AddSetItem(QelClearColor);
  decoys(*top, topPad);
  top->AddSetItem(0);  // stays empty
  top->AddSetItem(QelClearColor);
  top->AddSetItem(0);
  fill(*top, topPad, 150);
  auto inner = std::make_unique<TQelLayerItem>(1536);
  TQelShape* innerPad = roundPadShape(*inner, 400000);
  decoys(*inner, innerPad);
  inner->AddSetItem(QelClearColor);
  fill(*inner, innerPad, 150);
  if (plane) {
    auto pour = std::make_unique<TQelFePolygonItem>(std::make_unique<TQelPolygonAdv>(
        TQelPolygon::CreateRectangle(TQelBox(-45 * mm, -20 * mm, -3 * mm / 2, 40 * mm))));
    pour->CalculateBoundingBox();
    inner->AddFeature(std::move(pour));
  }
  auto silk = std::make_unique<TQelLayerItem>(769);
  decoys(*silk, roundPadShape(*silk, 300000));
  for (auto* l : {&drill, &rout, &top, &inner, &silk}) b.step->AddLayerItem(std::move(*l), QString());
  return b;
}

// The features the estimates measure against, found by walking every set.
std::vector<TQelFeature*> copperOf(TQelStepItem& step) {
  std::vector<TQelFeature*> out;
  for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
    const TQelLayerItem& layer = *step.FLayers.GetItem(l);
    const int32_t id = layer.LayerID();
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
      const TQelSetItem& set = *layer.FSets.GetItem(s);
      const bool dark = set.FColor == 0;
      if (!((id >= 1280 && id <= 1309 && dark) || (id >= 1536 && id <= 1565 && !dark))) continue;
      for (qsizetype i = 0; i < set.FFeatures.Count(); ++i) out.push_back(set.FFeatures.GetItem(i));
    }
  }
  return out;
}

// The nearest pair, every pair looked at in order; the first of equal ones is kept.
struct NearestPair {
  double distance = std::numeric_limits<double>::infinity();
  TQelFeature* measured = nullptr;
  TQelFeature* copper = nullptr;
  void Take(double d, TQelFeature* m, TQelFeature* c) {
    if (d < distance) *this = {d, m, c};
  }
};

}  // namespace

TEST(QelStepItem, NPClearancesAgreeWithEveryPairMeasured) {
  const struct {
    const char* what;
    bool distant, plane;
  } cases[] = {{"near", false, false}, {"far", true, false}, {"plane", true, true}};
  for (const auto& c : cases) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(c.what) + " seed " + std::to_string(seed));
      NPBoard b = npBoard(seed, c.distant, c.plane);
      const std::vector<TQelFeature*> copper = copperOf(*b.step);
      NearestPair hole, slot;
      for (TQelFeature* h : b.holes)
        for (TQelFeature* f : copper) {
          const TQelBoxCheckResult box = h->BoundBox.Check(f->BoundBox);
          if (box == crSurrounds || box == crIdentical) continue;
          double d = 0;
          f->ShortestDistanceTo(h->Location(), d);
          hole.Take(d - h->Shape()->BoundBox.GetWidth() / 2.0, h, f);
        }
      for (TQelFeature* f : copper)
        for (TQelFeature* s : b.routSlots) {
          if (static_cast<TQelFeSlotItem*>(s)->CoversFeature(*f)) continue;
          double d = QelNoDistance;
          f->ShortestDistanceTo(*s, d);
          if (d < QelNoDistance) slot.Take(d, s, f);
        }
      ASSERT_TRUE(hole.measured && slot.measured);
      if (c.plane) {
        EXPECT_NE(dynamic_cast<TQelFePolygonItem*>(hole.copper), nullptr);
      } else if (c.distant) {
        EXPECT_GT(hole.distance, 2000000.0);  // beyond the first search
      }
      EXPECT_EQ(b.step->MinimumNPHoleClearance(), int32_t(std::lround(hole.distance)));
      EXPECT_EQ(b.step->MinimumNPSlotClearance(), int32_t(std::lround(slot.distance)));
      EXPECT_TRUE(hole.measured->TempStr().contains("MinimumNPHoleClearance"));
      EXPECT_TRUE(hole.copper->TempStr().contains("MinimumNPHoleClearance"));
      EXPECT_TRUE(slot.measured->TempStr().contains("MinimumNPSlotClearance"));
      EXPECT_TRUE(slot.copper->TempStr().contains("MinimumNPSlotClearance"));
    }
  }
}

// A plated hole without a covering pad has no ring; it used to count as a ring of about a
// thousand metres and hide nothing, or, on a board with no other holes, report that value.
TEST(QelStepItem, AnnularRingSkipsHolesWithoutPad) {
  TQelStepItem step(nullptr);
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelShape* tool = drillTool(*drill, 300000, true);
  drill->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), tool, true));
  drill->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(5000000, 0), tool, true));
  auto top = std::make_unique<TQelLayerItem>(1280);
  addPad(*top, roundPadShape(*top, 700000), {0, 0});
  step.AddLayerItem(std::move(drill), QString());
  step.AddLayerItem(std::move(top), QString());
  step.AddLayerItem(std::make_unique<TQelLayerItem>(1281), QString());
  const TQelPoint ring = step.MinimumAnnularRing();
  EXPECT_EQ(ring.X, 200000);
  EXPECT_EQ(ring.Y, QelMaxInt);
  EXPECT_EQ(step.MinRing(), ring);
}

// The ring against every pair of plated hole and copper feature, unsorted: pads on either side
// of the 10 µm reach in X and in Y, pads too narrow for the drill, tracks and unplated holes at
// the holes, several sets on a layer, inner layers and outer ones.
TEST(QelStepItem, AnnularRingAgreesWithEveryPairMeasured) {
  constexpr int32_t offsets[] = {-10001, -10000, -2500, 0, 7000, 10000, 10001};
  std::mt19937 rng(7);
  const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  TQelStepItem step(nullptr);
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelShape* tools[] = {drillTool(*drill, 300000, true), drillTool(*drill, 450000, true),
                        drillTool(*drill, 250000, false)};
  std::vector<TQelPoint> holes;
  for (int i = 0; i < 400; ++i) {
    // Holes 0.2 mm apart in X share the pads' reach with none of their neighbours, but the
    // sorted search walks past them.
    const TQelPoint at(i * 200000 + 3000000, (i % 7) * 1000000 - 2000000);
    holes.push_back(at);
    drill->AddFeature(std::make_unique<TQelFeHoleItem>(at, tools[i % 3], i % 3 != 2));
  }
  step.AddLayerItem(std::move(drill), QString());
  for (int32_t id : {1280, 1281, 1282, 1283}) {
    auto cu = std::make_unique<TQelLayerItem>(id);
    cu->AddSetItem(0);
    cu->AddSetItem(0);
    TQelShape* shapes[] = {
        roundPadShape(*cu, 300000), roundPadShape(*cu, 500000), roundPadShape(*cu, 800000),
        cu->FShapes.Add(std::make_unique<TQelShRect>(900000, 600000, ShRect, 0.0f))};
    for (TQelShape* s : shapes) s->CalculateBoundingBox();
    for (const TQelPoint& h : holes)
      for (int k = pick(4); k > 0; --k) {
        const TQelPoint at(h.X + offsets[pick(7)], h.Y + offsets[pick(7)]);
        TQelSetItem& set = *cu->FSets.GetItem(pick(2));
        if (pick(5) == 0)
          set.FFeatures.Add(std::make_unique<TQelFeLine>(at, at, shapes[3]));
        else
          set.FFeatures.Add(std::make_unique<TQelFePadItem>(at, shapes[pick(4)]));
      }
    step.AddLayerItem(std::move(cu), QString());
  }
  TQelPoint expected(QelMaxInt, QelMaxInt);
  int measured = 0;
  const TQelLayerItem& holesLayer = *step.FLayers.GetFirstItemWithLayerID(766);
  int wrong = 0;
  for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
    const TQelLayerItem& cu = *step.FLayers.GetItem(l);
    if (!cu.FLayerID.IsCopper()) continue;
    const PadWidthIndex index(cu);
    for (qsizetype s = 0; s < holesLayer.FSets.Count(); ++s)
      for (qsizetype i = 0; i < holesLayer.FSets.GetItem(s)->FFeatures.Count(); ++i) {
        const auto& hole =
            static_cast<const TQelFeHoleItem&>(*holesLayer.FSets.GetItem(s)->FFeatures.GetItem(i));
        if (!hole.Plating()) continue;
        const int32_t dia = hole.Shape()->BoundBox.GetWidth();
        int32_t widest = 0;
        for (qsizetype cs = 0; cs < cu.FSets.Count(); ++cs)
          for (qsizetype c = 0; c < cu.FSets.GetItem(cs)->FFeatures.Count(); ++c) {
            const TQelFeature& f = *cu.FSets.GetItem(cs)->FFeatures.GetItem(c);
            if (!dynamic_cast<const TQelFePadItem*>(&f)) continue;
            if (std::abs(f.Location().X - hole.Location().X) > 10000 ||
                std::abs(f.Location().Y - hole.Location().Y) > 10000)
              continue;
            const int32_t w = f.Shape()->MinPadWidth(false);
            if (w > dia + 10000) widest = std::max(widest, w);
          }
        // Hole by hole, not only the smallest ring: a pad just beyond the reach taken for one
        // within it would rarely change the board's minimum.
        if (index.MaxPadWidthAt(hole.Location(), dia) != (widest == 0 ? QelMaxInt : widest))
          ++wrong;
        if (widest == 0) continue;
        ++measured;
        int32_t& target = cu.FLayerID.IsCopperInner() ? expected.Y : expected.X;
        target = std::min(target, (widest - dia) / 2);
      }
  }
  EXPECT_EQ(wrong, 0);
  ASSERT_GT(measured, 300);  // the rings found are many, not one lucky pad
  ASSERT_LT(expected.X, 200000);
  ASSERT_LT(expected.Y, 200000);
  EXPECT_EQ(step.MinimumAnnularRing(), expected);
}

TEST(QelListInstance, SortsForStepAndRepeat) {
  TQelStepContainer panel(nullptr);
  TQelStepItem* a = panel.FEmbeddeds.GetItem(panel.AddStepItem(smallBoard("A")));
  TQelStepItem* b = panel.FEmbeddeds.GetItem(panel.AddStepItem(smallBoard("B")));
  panel.AddInstance(std::make_unique<TQelInstanceItem>(b, TQelPoint(0, 0), 0, false));
  panel.AddInstance(std::make_unique<TQelInstanceItem>(a, TQelPoint(5, 9), 0, false));
  panel.AddInstance(std::make_unique<TQelInstanceItem>(a, TQelPoint(5, 1), 0, false));
  panel.AddInstance(std::make_unique<TQelInstanceItem>(a, TQelPoint(0, 0), 90, false));
  panel.FInstances.SortForStepAndRepeat();
  // Same step and rotation: by X, then Y; a turned instance after the unturned ones.
  EXPECT_EQ(panel.FInstances.GetItem(0)->Location(), TQelPoint(5, 1));
  EXPECT_EQ(panel.FInstances.GetItem(1)->Location(), TQelPoint(5, 9));
  EXPECT_EQ(panel.FInstances.GetItem(2)->Rotation(), 90.0f);
  EXPECT_EQ(panel.FInstances.GetItem(3)->Step(), b);
}

TEST(QelLayerItem, SetsAndTheBVULRule) {
  TQelLayerItem legend(769);
  legend.GetOrCreateSet(QStringLiteral("BV/UL"));
  TQelShape* s = roundPadShape(legend, 1000);
  addPad(legend, s, {0, 0});
  ASSERT_EQ(legend.SetCount(), 2);
  EXPECT_EQ(legend.FSets.GetItem(0)->FeatureCount(), 0);
  EXPECT_TRUE(legend.FSets.GetItem(1)->Name().isEmpty());

  TQelLayerItem rout(256);
  rout.AddSetItem(0);
  TQelSetItem* outer = rout.GetOrCreateSet(QStringLiteral("Outer"));
  EXPECT_EQ(outer, rout.FSets.GetItem(0));

  TQelLayerItem dest(769);
  EXPECT_EQ(legend.CopySetTo(1, dest, true, -1), 0);
  EXPECT_EQ(dest.FeatureCount(), 1);
  EXPECT_EQ(dest.FSets.GetItem(0)->FFeatures.GetItem(0)->Shape(), dest.FShapes.GetItem(0));
  EXPECT_EQ(legend.CopySetTo(7, dest, false, 3), 3);  // no such source set: nothing happens

  // Shapes the destination already had keep their tags and names through later copies (a frame's
  // outline aperture 90 lost its number when texts were copied onto the frame layer), and each
  // copy carries its source's tag.
  TQelLayerItem frame(769);
  TQelShape* outline = roundPadShape(frame, 200000);
  outline->SetTag(90);
  addPad(frame, outline, {5, 5});
  s->SetTag(12);
  legend.CopySetTo(1, frame, true, -1);
  legend.CopySetTo(1, frame, true, -1);
  ASSERT_EQ(frame.FShapes.Count(), 3);
  EXPECT_EQ(frame.FShapes.GetItem(0)->Tag(), 90);
  EXPECT_EQ(frame.FShapes.GetItem(1)->Tag(), 12);
  EXPECT_EQ(frame.FShapes.GetItem(2)->Tag(), 12);
  TQelLayerItem picked(769);  // a selection made twice keeps the first one's tags
  legend.SelectFeatures(TQelBox(-10, -10, 10, 10), picked, 0, {});
  legend.SelectFeatures(TQelBox(-10, -10, 10, 10), picked, 0, {});
  ASSERT_EQ(picked.FeatureCount(), 2);
  for (qsizetype i = 0; i < picked.FShapes.Count(); ++i) EXPECT_EQ(picked.FShapes.GetItem(i)->Tag(), 12) << i;

  std::unique_ptr<TQelLayerItem> empty = TQelLayerItem(1536).Clone(0, 0, 0, false);
  EXPECT_EQ(empty->LayerID(), 1536);
  EXPECT_EQ(empty->FeatureCount(), 0);

  TQelSetItem odd(255, QString());
  odd.ToggleDarkClear();
  EXPECT_EQ(odd.FColor, 255);
  odd.FColor = 0;
  odd.ToggleDarkClear();
  EXPECT_EQ(odd.FColor, QelClearColor);
}

TEST(QelLayerItem, FlipTurnsLayersAndMovesRoutLabels) {
  TQelLayerItem top(1280);
  const QString topSuffix = TQelLayerID(1280).FileSuffix(false);
  const QString bottomSuffix = TQelLayerID(1281).FileSuffix(false);
  top.SetName(QStringLiteral("board") + topSuffix);
  EXPECT_EQ(top.Flip(2, 0, true, true), 1280);
  EXPECT_EQ(top.Name(), QStringLiteral("board") + topSuffix);
  EXPECT_EQ(top.Flip(2, 0, false, true), 1281);
  EXPECT_EQ(top.Name(), QStringLiteral("board") + bottomSuffix);

  TQelLayerItem rout(256);
  TQelShape* label = roundPadShape(rout, 1000);
  label->SetTag(51);
  addPad(rout, label, {0, 0});
  rout.Flip(2, 0, false, true);
  EXPECT_EQ(label->Tag(), 57);
  EXPECT_EQ(rout.LastFeature()->Location(), TQelPoint(-1748300, 0));  // mirrored at 0, then moved
}

// Turned over, a pad drawn with a composite aperture that lies off the pad's point covers the
// mirror image of what it covered, whichever way the layer is turned.
TEST(QelLayerItem, TurnedOverPadsOfACompositeApertureCoverTheMirrorImage) {
  for (const bool flip : {true, false}) {
    for (const bool xMirror : {true, false}) {
      SCOPED_TRACE(testing::Message() << flip << " " << xMirror);
      TQelLayerItem layer(1280);
      auto composite = std::make_unique<TQelShUserShape>();
      composite->AddShape(std::make_unique<TQelShBasic>(2000000, ShRound, 0), 5000000, 3000000,
                          true);
      TQelShape* shape = layer.FShapes.Add(std::move(composite));
      TQelFePadItem* p = addPad(layer, shape, {10000000, 1000000});
      const TQelBox b = p->BoundBox;
      ASSERT_EQ(b, TQelBox(14000000, 3000000, 16000000, 5000000));
      const int32_t origin = 2000000;
      if (flip)
        layer.Flip(2, origin, true, xMirror);
      else
        layer.Mirror(origin, xMirror);
      EXPECT_EQ(p->BoundBox, xMirror ? TQelBox(2 * origin - b.E, b.S, 2 * origin - b.W, b.N)
                                     : TQelBox(b.W, 2 * origin - b.N, b.E, 2 * origin - b.S));
    }
  }
}

// A contour file draws every label of one direction with one aperture: the labels share it, and
// the direction must turn once for all of them, not once per label (back and forth).
TEST(QelLayerItem, FlipTurnsASharedLabelApertureOnce) {
  for (const bool xMirror : {true, false}) {
    SCOPED_TRACE(xMirror);
    TQelLayerItem rout(256);
    TQelShape* label = roundPadShape(rout, 1000);
    label->SetTag(51);
    addPad(rout, label, {0, 0});
    addPad(rout, label, {0, 0});
    rout.Flip(2, 0, false, xMirror);
    EXPECT_EQ(label->Tag(), xMirror ? 57 : 53);
    const int32_t w13 = 13 * TQelShFont::GetCellWidth(1748300);
    const TQelPoint moved = xMirror ? TQelPoint(-1748300, 0) : TQelPoint(0, -w13);
    const TQelListFeature& labels = rout.LastSet()->FFeatures;
    for (qsizetype i = 0; i < labels.Count(); ++i) EXPECT_EQ(labels.GetItem(i)->Location(), moved);
  }
}

TEST(QelListShape, TableOperations) {
  TQelListShape table;
  auto sq = std::make_unique<TQelShBasic>(500000, ShSquare, 0.0f);
  sq->SetTag(12);
  table.Add(std::move(sq));
  EXPECT_EQ(table.MinimumWidth(), 500000);
  EXPECT_EQ(table.ConvertRectToRounded(), 1);
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.GetItem(0)->Tag(), -12);
  EXPECT_EQ(table.GetItem(1)->Tag(), 12);
  EXPECT_NE(dynamic_cast<TQelShRounded*>(table.GetItem(1)), nullptr);

  TQelListShape tools;
  tools.Add(std::make_unique<TQelShDrillTool>(800000, true));
  tools.Add(std::make_unique<TQelShDrillTool>(500000, true));
  tools.SortByToolSize();
  EXPECT_EQ(static_cast<TQelShDrillTool*>(tools.GetItem(0))->Width(), 500000);
  EXPECT_EQ(tools.GetScoringTool(), tools.GetItem(0));
  EXPECT_EQ(tools.GetItem(0)->Tag(), 95);
  tools.SetMinimumWidth(600000);
  EXPECT_EQ(tools.MinimumWidth(), 600000);
  tools.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  TQelShape* before = tools.GetItem(0);
  tools.SortByToolSize();  // a pad shape among the tools: no sort
  EXPECT_EQ(tools.GetItem(0), before);
  EXPECT_EQ(tools.GetOrAddShape(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f)),
            tools.GetItem(2));
  EXPECT_EQ(tools.Count(), 3);

  TQelListShape users;
  users.Add(std::make_unique<TQelShUserShape>());
  EXPECT_EQ(users.MinimumWidth(), -1);
}

TEST(QelListLayer, ViewerVisibility) {
  TQelListLayer list;
  EXPECT_EQ(list.GetViewerLayerList(false), nullptr);
  for (int32_t id : {1280, 1281, 768, 256})
    list.Add(std::make_unique<TQelLayerItem>(id))->FLayerID.Visible = id == 1280;
  EXPECT_EQ(list.SetDefaultViewerVisibility(QStringLiteral("12345")), 0);
  EXPECT_TRUE(list.GetItem(0)->FLayerID.Visible);
  EXPECT_FALSE(list.GetItem(1)->FLayerID.Visible);
  auto entries = list.GetViewerLayerList(false);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(entries->size(), 4u);
  EXPECT_TRUE(std::any_of(entries->begin(), entries->end(),
                          [](const auto& e) { return e.Text == "Route"; }));

  TQelListLayer stencil;
  stencil.Add(std::make_unique<TQelLayerItem>(261));
  stencil.Add(std::make_unique<TQelLayerItem>(1280));
  EXPECT_EQ(stencil.SetDefaultViewerVisibility(QStringLiteral("-1")), 2);
  EXPECT_TRUE(stencil.GetItem(0)->FLayerID.Visible);
  EXPECT_FALSE(stencil.GetItem(1)->FLayerID.Visible);
}

// After a mirror the viewer shows the other side's layers; after a real turn it keeps showing the
// same IDs, which now hold the other physical side.
TEST(QelListLayer, FlipKeepsTheViewOfTheSideItShouldShow) {
  for (const bool mirrorOnly : {true, false}) {
    SCOPED_TRACE(mirrorOnly);
    TQelListLayer list;
    const struct { int32_t id; bool visible; } layers[] = {{1280, true}, {1281, false}, {769, true}, {1025, false}};
    std::map<int32_t, const TQelLayerItem*> before;  // each layer by its side before the flip
    for (const auto& l : layers) {
      TQelLayerItem* item = list.Add(std::make_unique<TQelLayerItem>(l.id));
      item->FLayerID.Visible = l.visible;
      before[l.id] = item;
    }
    list.Flip(0, mirrorOnly, true);
    const auto shown = [&](int32_t id) { return list.GetFirstItemWithLayerID(id)->FLayerID.Visible; };
    const auto now = [&](int32_t id) { return list.GetFirstItemWithLayerID(id); };
    if (mirrorOnly) {
      EXPECT_EQ(now(1280), before[1280]);  // the layers stay where they are
      EXPECT_EQ(now(1025), before[1025]);
    } else {
      EXPECT_EQ(now(1280), before[1281]);  // the layers have changed sides
      EXPECT_EQ(now(1025), before[769]);
    }
    EXPECT_EQ(shown(1280), !mirrorOnly);
    EXPECT_EQ(shown(769), !mirrorOnly);
    EXPECT_EQ(shown(1281), mirrorOnly);
    EXPECT_EQ(shown(1025), mirrorOnly);
  }
}

// The side view shows each layer by its ID, and the default view of a product picks its mode from
// the layers it holds.
TEST(QelListLayer, SideViewAndDefaultViewModes) {
  // clang-format off
  // Columns: top with components; bottom with components; stencil top; stencil bottom.
  const struct { int32_t id; bool topComps, bottomComps, stencilTop, stencilBottom; } kSide[] = {
      {256,  true,  true,  true,  true},  {259,  true,  true,  true,  true},
      {260,  false, false, false, false}, {261,  false, false, true,  true},
      {296,  false, false, true,  true},  {272,  true,  false, false, false},
      {384,  true,  false, false, false}, {393,  true,  false, false, false},
      {768,  true,  false, false, false}, {736,  true,  false, false, false},
      {751,  true,  false, false, false}, {752,  false, false, false, false},
      {719,  false, false, false, false}, {720,  false, true,  false, false},
      {735,  false, true,  false, false}, {280,  false, true,  false, false},
      {394,  false, true,  false, false}, {1024, false, true,  false, false},
      {1025, false, true,  false, false}, {297,  false, false, true,  false},
      {775,  false, false, true,  false}, {298,  false, false, false, true},
      {1031, false, false, false, true},  {512,  true,  true,  false, false},
      {527,  true,  true,  false, false}, {528,  false, false, false, false},
      {765,  true,  true,  false, false}, {766,  true,  true,  false, false},
      {1280, true,  false, true,  false}, {1536, true,  false, true,  false},
      {1281, false, true,  false, true},  {1537, false, true,  false, true},
      {1282, false, false, false, false}, {4240, true,  false, false, false},
      {4241, false, true,  false, false},
  };
  // clang-format on
  TQelListLayer side;
  for (const auto& r : kSide) side.Add(std::make_unique<TQelLayerItem>(r.id));
  const auto visible = [](const TQelListLayer& list) {
    std::vector<bool> v;
    for (qsizetype i = 0; i < list.Count(); ++i) v.push_back(list.GetItem(i)->FLayerID.Visible);
    return v;
  };
  const auto column = [&](bool (*pick)(const std::decay_t<decltype(kSide[0])>&)) {
    std::vector<bool> v;
    for (const auto& r : kSide) v.push_back(pick(r));
    return v;
  };
  side.SetsideVisible(true, false, true);
  EXPECT_EQ(visible(side), column([](const auto& r) { return r.topComps; }));
  side.SetsideVisible(false, false, true);
  EXPECT_EQ(visible(side), column([](const auto& r) { return r.bottomComps; }));
  side.SetsideVisible(true, true, false);
  EXPECT_EQ(visible(side), column([](const auto& r) { return r.stencilTop; }));
  side.SetsideVisible(false, true, false);
  EXPECT_EQ(visible(side), column([](const auto& r) { return r.stencilBottom; }));

  const struct {
    const char* what;
    std::vector<int32_t> ids;
    const char* prodNr;
    int mode;
    std::vector<bool> visible;
  } kModes[] = {
      {"fixture", {4177, 1280, 260, 4181}, "1", 3, {true, false, true, false}},
      {"depanel tool", {4137, 256, 4136, 1280}, "1", 4, {true, true, true, false}},
      {"assembly drawing", {4226, 4231, 4233, 1280}, "1", 5, {true, false, true, false}},
      {"stencil product", {775, 1280, 800, 1031}, "P12", 2, {true, false, true, true}},
      {"single copper layer",
       {1280, 384, 768, 385, 4099},
       "12345",
       1,
       {true, false, true, true, false}},  // the cover layer only where no mask is
  };
  for (const auto& c : kModes) {
    SCOPED_TRACE(c.what);
    TQelListLayer list;
    for (int32_t id : c.ids) list.Add(std::make_unique<TQelLayerItem>(id));
    EXPECT_EQ(list.SetDefaultViewerVisibility(QString::fromLatin1(c.prodNr)), c.mode);
    EXPECT_EQ(visible(list), c.visible);
  }
}

// Layers of no catalogue kind show their file's name: never the folder they were opened from,
// and never one name for two files.
TEST(QelListLayer, ViewerNamesOfFileLayers) {
  TQelListLayer list;
  for (const char* name : {"/home/a-b/job/top_copper.GTL", "C:\\cam\\arduino-uno.gtl", "/cam/arduino-uno.gbl",
                           "/cam/board.group1.gbr", "/cam/hell.group1.gbr", "/cam/hell.group2.gbr"}) {
    TQelLayerItem* l = list.Add(std::make_unique<TQelLayerItem>(0));
    l->SetName(QString::fromUtf8(name));
  }
  const auto entries = list.GetViewerLayerList(true);
  ASSERT_NE(entries, nullptr);
  QStringList texts;
  for (const auto& e : *entries) texts << e.Text;
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"arduino-uno.gbl", "arduino-uno.gtl", "board", "hell.group1.gbr",
                                 "hell.group2.gbr", "top_copper"}));
}

TEST(QelListFeature, SplitsArcsAtQuadrantBorders) {
  const int32_t r = 10000000;
  const int32_t d = int32_t(std::lround(r / std::sqrt(2.0)));
  struct Case {
    const char* name;
    TQelPoint start, end;
    std::vector<TQelPoint> ends;  // of the pieces, in order
  };
  // clang-format off
  const Case cases[] = {
      {"From45To225",  {d, d}, {-d, -d}, {{0, r}, {-r, 0}, {-d, -d}}},
      {"HalfCircle",   {r, 0}, {-r, 0},  {{0, r}, {-r, 0}}},
      {"InOneQuadrant", {r, 0}, {d, d},  {{d, d}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQelLayerItem l(1280);
    TQelShape* brush = roundPadShape(l, 10000);
    l.AddFeature(std::make_unique<TQelFeArc>(c.start, c.end, TQelPoint(0, 0), false, brush));
    EXPECT_EQ(l.SplitMultiQuadrantArcs(), int(c.ends.size()) - 1);
    const TQelListFeature& fl = l.LastSet()->FFeatures;
    ASSERT_EQ(fl.Count(), qsizetype(c.ends.size()));
    for (size_t i = 0; i < c.ends.size(); ++i) {
      auto* arc = dynamic_cast<TQelFeArc*>(fl.GetItem(qsizetype(i)));
      ASSERT_NE(arc, nullptr);
      EXPECT_TRUE(arc->EndLocation().Colocated(c.ends[i], 2, 2))
          << arc->EndLocation().AsText().toStdString();
    }
  }
}

TEST(QelListFeature, SortsByDesignatorAndPinAndFindsNothingWhenEmpty) {
  TQelLayerItem l(1280);
  TQelShape* s = roundPadShape(l, 1000);
  for (const char* pin : {"10", "2", "A"}) addPad(l, s, {0, 0})->SetPinNr(QString::fromLatin1(pin));
  TQelListFeature& fl = l.LastSet()->FFeatures;
  fl.SortByDesPin();
  EXPECT_EQ(fl.GetItem(0)->PinNr(), "2");   // |0002
  EXPECT_EQ(fl.GetItem(1)->PinNr(), "10");  // |0010
  EXPECT_EQ(fl.GetItem(2)->PinNr(), "A");
  EXPECT_TRUE(fl.GetItem(0)->TempStr().isEmpty());

  TQelListFeature empty;
  int64_t d = 0;
  TQelFeature* f = reinterpret_cast<TQelFeature*>(&d);
  empty.ClosestPointTo({0, 0}, d, f, {});
  EXPECT_EQ(d, std::numeric_limits<int64_t>::max());
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(empty.RemoveCoveredSegments(false), 0);
}

TEST(QelListFeature, GuessesOuterAndInnerContours) {
  TQelLayerItem rout(256);
  TQelShape* tool = roundPadShape(rout, 2000000);
  tool->SetTag(5);
  auto square = [&](int32_t x, int32_t y, int32_t size) {
    const TQelPoint a(x, y), b(x + size, y), c(x + size, y + size), d(x, y + size);
    rout.AddFeature(std::make_unique<TQelFeLine>(a, b, tool));
    rout.AddFeature(std::make_unique<TQelFeLine>(b, c, tool));
    rout.AddFeature(std::make_unique<TQelFeLine>(c, d, tool));
    rout.AddFeature(std::make_unique<TQelFeLine>(d, a, tool));
  };
  square(1000000, 1000000, 1000000);  // a cut-out, first in the list
  square(0, 0, 10000000);
  rout.LastSet()->FFeatures.PolygonSort(0, true, &rout.FShapes, true);
  EXPECT_EQ(tool->Tag(), 90);
  ASSERT_EQ(rout.FShapes.Count(), 2);
  EXPECT_EQ(rout.FShapes.GetItem(1)->Tag(), 900);
  int inner = 0;
  const TQelListFeature& fl = rout.LastSet()->FFeatures;
  for (qsizetype i = 0; i < fl.Count(); ++i)
    inner += fl.GetItem(i)->Shape() == rout.FShapes.GetItem(1);
  EXPECT_EQ(inner, 4);
}

TEST(QelStepItem, TrimsToTheBoundBoxAndHighlightsTheMinimumRing) {
  TQelStepItem step(nullptr);
  auto cu = std::make_unique<TQelLayerItem>(1280);
  TQelShape* pad = roundPadShape(*cu, 700000);
  addPad(*cu, pad, {0, 0});
  TQelShape* brush = roundPadShape(*cu, 100000);
  cu->AddFeature(std::make_unique<TQelFeLine>(TQelPoint(0, 0), TQelPoint(30000000, 0), brush));
  addPad(*cu, pad, {40000000, 40000000});
  auto outline = std::make_unique<TQelLayerItem>(260);
  TQelShape* ob = roundPadShape(*outline, 100000);
  outline->AddFeature(std::make_unique<TQelFeLine>(TQelPoint(-1000000, -1000000),
                                                   TQelPoint(10000000, 10000000), ob));
  auto drill = std::make_unique<TQelLayerItem>(766);
  drill->AddFeature(
      std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), drillTool(*drill, 300000, true), true));
  step.AddLayerItem(std::move(cu), QString());
  step.AddLayerItem(std::move(outline), QString());
  step.AddLayerItem(std::move(drill), QString());
  step.CalculateBoundingBox(true);
  step.DeleteOutsideBoundBox();
  const TQelListFeature& fl = step.FLayers.GetItem(0)->LastSet()->FFeatures;
  ASSERT_EQ(fl.Count(), 2);  // the far pad is gone, the track is cut at the limit
  EXPECT_EQ(static_cast<TQelFeSegment*>(fl.GetItem(1))->EndLocation().X, 10000000 + 250000 - 50000);
  step.HighlightMinRing();
  EXPECT_EQ(step.MinRing().X, 200000);
  EXPECT_TRUE(fl.GetItem(0)->TempStr().startsWith("HIGHLIGHTME!"));
  step.ClearHighlight();
  EXPECT_TRUE(fl.GetItem(0)->TempStr().isEmpty());
}

TEST(QelListFeature, PolygonSortGapsAndOpenChains) {
  struct Case {
    const char* name;
    std::vector<std::pair<TQelPoint, TQelPoint>> lines;
    int32_t gap;
    int closed;
  };
  // clang-format off
  const Case cases[] = {
      {"Triangle",        {{{0, 0}, {1000, 0}}, {{1000, 0}, {0, 1000}}, {{0, 1000}, {0, 0}}}, 0, 0},
      {"SquareWithGap",   {{{0, 0}, {1000, 0}}, {{1000, 5}, {1000, 1000}}, {{1000, 1000}, {0, 1000}},
                           {{0, 1000}, {0, 5}}}, 10, 1},
      {"GapZeroIsExact",  {{{0, 0}, {1000, 0}}, {{1000, 5}, {1000, 1000}}, {{1000, 1000}, {0, 1000}},
                           {{0, 1000}, {0, 5}}}, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQelLayerItem l(260);
    TQelShape* brush = roundPadShape(l, 1000);
    for (const auto& [a, b] : c.lines) l.AddFeature(std::make_unique<TQelFeLine>(a, b, brush));
    EXPECT_EQ(l.PolygonSort(c.gap, false), c.closed);
  }
  // An open chain given backwards starts at its free end.
  TQelLayerItem l(260);
  TQelShape* brush = roundPadShape(l, 1000);
  l.AddFeature(std::make_unique<TQelFeLine>(TQelPoint(2000, 0), TQelPoint(1000, 0), brush));
  l.AddFeature(std::make_unique<TQelFeLine>(TQelPoint(1000, 0), TQelPoint(0, 0), brush));
  EXPECT_EQ(l.PolygonSort(0, false), 0);
  const TQelListFeature& fl = l.LastSet()->FFeatures;
  EXPECT_EQ(fl.GetItem(0)->Tag(), 1);
  EXPECT_EQ(static_cast<TQelFeSegment*>(fl.GetItem(0))->EndLocation(), fl.GetItem(1)->Location());
}

TEST(QelListFeature, RemoveDuplicatesComparesShapesOnRequest) {
  TQelLayerItem l(1280);
  addPad(l, roundPadShape(l, 1000), {0, 0});
  addPad(l, roundPadShape(l, 1000), {0, 0});
  EXPECT_EQ(l.RemoveDuplicates(true), 0);
  EXPECT_EQ(l.RemoveDuplicates(false), 1);
  // Three copies: the kept one removes both earlier ones.
  TQelShape* s = roundPadShape(l, 1000);
  for (int i = 0; i < 3; ++i) addPad(l, s, {5000, 0});
  EXPECT_EQ(l.RemoveDuplicates(true), 2);
  EXPECT_EQ(l.FeatureCount(), 2);
}

TEST(QelStepItem, PadstackReportNamesTheDrillAndItsPads) {
  TQelStepItem step(nullptr);
  auto drill = std::make_unique<TQelLayerItem>(766);
  drill->AddFeature(
      std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), drillTool(*drill, 300000, true), true));
  drill->AddFeature(
      std::make_unique<TQelFeHoleItem>(TQelPoint(5000000, 0), drill->FShapes.GetItem(0), true));
  auto top = std::make_unique<TQelLayerItem>(1280);
  addPad(*top, roundPadShape(*top, 700000), {0, 0});
  auto mask = std::make_unique<TQelLayerItem>(768);
  addPad(*mask, roundPadShape(*mask, 800000), {0, 0});
  step.AddLayerItem(std::move(drill), QString());
  step.AddLayerItem(std::move(top), QString());
  step.AddLayerItem(std::move(mask), QString());
  step.CalculateBoundingBox(true);
  const QString style = step.FLayers.GetItem(1)->FShapes.GetItem(0)->GetStyleDescr();
  EXPECT_EQ(step.GetPadstackReport(TQelBox(-100, -100, 100, 100)),
            QStringLiteral("766=300000\r\n1280=%1,700000\r\n768=%2,800000\r\n")
                .arg(style, step.FLayers.GetItem(2)->FShapes.GetItem(0)->GetStyleDescr()));
  EXPECT_EQ(step.GetPadstackReport(TQelBox(-100, -100, 5000100, 100)), "2");
  EXPECT_EQ(step.GetPadstackReport(TQelBox(-900, 900000, 900, 900900)), "");
  EXPECT_TRUE(
      step.GetObjectReport(TQelBox(-100, -100, 100, 100)).startsWith("<766=Dark set 0>\r\n"));
}

// The viewer's component report: of the components in the box on the shown component layers, the
// one nearest the box's centre, whatever its place in the list.
TEST(QelStepItem, ComponentReportTellsTheNearestShownComponent) {
  TQelStepItem step(nullptr);
  auto component = [](TQelLayerItem& layer, const char* des, TQelPoint at) {
    auto c = std::make_unique<TQelFeComponent>(at);
    c->SetDes(QString::fromLatin1(des));
    layer.AddFeature(std::move(c));
  };
  auto top = std::make_unique<TQelLayerItem>(4240);
  top->FLayerID.Visible = true;
  component(*top, "U1", {1000000, 1000000});
  component(*top, "U2", {3000000, 3000000});
  auto bottom = std::make_unique<TQelLayerItem>(4241);
  bottom->FLayerID.Visible = false;  // hidden: its component at the very centre does not count
  component(*bottom, "U3", {2500000, 2500000});
  step.AddLayerItem(std::move(top), QString());
  step.AddLayerItem(std::move(bottom), QString());
  step.CalculateBoundingBox(true);

  EXPECT_TRUE(step.GetComponentReport(TQelBox(0, 0, 5000000, 5000000))
                  .startsWith(QStringLiteral("Designator=U2\r\n")));
  EXPECT_TRUE(step.GetComponentReport(TQelBox(0, 0, 1500000, 1500000))
                  .startsWith(QStringLiteral("Designator=U1\r\n")));
  EXPECT_EQ(step.GetComponentReport(TQelBox(2200000, 2200000, 2800000, 2800000)), QString());
}

TEST(QelLayerItem, SelectionFollowsTracksAndMovesKeepShapes) {
  TQelLayerItem l(1280);
  TQelShape* brush = roundPadShape(l, 100000);
  brush->SetTag(11);
  l.AddFeature(std::make_unique<TQelFeLine>(TQelPoint(0, 0), TQelPoint(1000000, 0), brush));
  l.AddFeature(
      std::make_unique<TQelFeLine>(TQelPoint(1000000, 0), TQelPoint(1000000, 1000000), brush));
  l.AddFeature(std::make_unique<TQelFeLine>(TQelPoint(5000000, 0), TQelPoint(6000000, 0), brush));
  l.CalculateBoundingBox(true);
  // clang-format off
  const struct { const char* name; int32_t chains; qsizetype selected; } cases[] = {
      {"BoxOnly",      0, 1},
      {"AlongTracks",  1000, 2},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelLayerItem sel(0);
    l.SelectFeatures(TQelBox(-10, -10, 10, 10), sel, c.chains, {});
    EXPECT_EQ(sel.FeatureCount(), c.selected);
    EXPECT_EQ(sel.FShapes.GetItem(0)->Tag(), 11);  // the D-code comes back after the switch
    EXPECT_EQ(sel.LastSet()->FFeatures.GetItem(0)->Shape(), sel.FShapes.GetItem(0));
  }

  TQelListLayer layers;
  TQelLayerItem* src = layers.Add(l.Clone(0, 0, 0, false));
  layers.MoveToLayerBySelection(TQelBox(-10, -10, 10, 10), 1280, 1281, false,
                                {crOverlap, crSurroundedBy},
                                true);  // the other tracks share the aperture and come along
  TQelLayerItem* dest = layers.GetFirstItemWithLayerID(1281);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(dest->FeatureCount(), 3);
  EXPECT_EQ(src->FeatureCount(), 0);
  for (qsizetype i = 0; i < 3; ++i)
    EXPECT_EQ(dest->LastSet()->FFeatures.GetItem(i)->Shape()->Tag(), 11);
  EXPECT_GE(dest->FShapes.IndexOf(dest->LastSet()->FFeatures.GetItem(0)->Shape()), 0);

  layers.ExchangeLayers(1280, 1281);
  EXPECT_EQ(src->LayerID(), 1281);
  EXPECT_EQ(dest->LayerID(), 1280);
}

TEST(QelLayerItem, SelectionFindsFeaturesOfALayerWhoseBoxWasNeverCalculated) {
  TQelListLayer layers;
  TQelLayerItem* l = layers.Add(std::make_unique<TQelLayerItem>(1280));
  addPad(*l, roundPadShape(*l, 100000), {0, 0});  // added and selected at once
  const TQelBox probe(-10, -10, 10, 10);
  TQelLayerItem direct(0), throughList(0);
  l->SelectFeatures(probe, direct, -1, {});
  layers.SelectFeatures(probe, 1280, throughList, -1, {});
  EXPECT_EQ(direct.FeatureCount(), 1);
  EXPECT_EQ(throughList.FeatureCount(), 1);
}

TEST(QelListFeature, SeparationIgnoresCopperFillAndFindsCounterparts) {
  TQelLayerItem l(1280);
  auto fill = std::make_unique<TQelShBasic>(2000200, ShSquare, 0.0f);
  fill->CalculateBoundingBox();
  addPad(l, l.FShapes.Add(std::move(fill)), {0, 0});
  const TQelBox probe(-5000, -5000, 5000, 5000);
  EXPECT_TRUE(l.FSets.IsSeperateFrom(probe, false));
  TQelFePadItem* pad = addPad(l, roundPadShape(l, 10000), {0, 0});
  EXPECT_FALSE(l.FSets.IsSeperateFrom(probe, false));
  EXPECT_TRUE(l.FSets.IsSeperateFrom(TQelBox(-1, -1, 1, 1), true));  // no edge within 2000 nm
  EXPECT_THROW(l.LastSet()->FFeatures.IsSeperateFrom(static_cast<const TQelFeature*>(nullptr)),
               EAssertionFailed);

  TQelLayerItem other(1280);
  addPad(other, roundPadShape(other, 10000), {30000, 0});  // too far away
  TQelFePadItem* twin = addPad(other, roundPadShape(other, 10000), {5000, 0});
  other.LastSet()->FFeatures.SortByEBoundBox();
  EXPECT_EQ(other.FSets.GetFeatureByRefFeature(*pad), twin);
}

// Chains found through the free-end set must be those the plain scan finds.
TEST(QelListFeature, PolygonSortAgreesWithThePlainScan) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coord(0, 12);
  for (int round = 0; round < 30; ++round) {
    TQelLayerItem a(260), b(260);
    TQelShape* sa = roundPadShape(a, 1000);
    TQelShape* sb = roundPadShape(b, 1000);
    for (int i = 0; i < 60; ++i) {
      const TQelPoint p(coord(rng) * 1000, coord(rng) * 1000);
      const TQelPoint q = rng() % 2 ? TQelPoint(p.X + 1000, p.Y) : TQelPoint(p.X, p.Y + 1000);
      a.AddFeature(std::make_unique<TQelFeLine>(p, q, sa));
      b.AddFeature(std::make_unique<TQelFeLine>(p, q, sb));
    }
    const int32_t gap = round % 3 == 0 ? 0 : 300;
    int closedA = 0;
    ASSERT_NO_THROW(closedA = b.LastSet()->FFeatures.polygonSortPlain(gap, false));
    EXPECT_EQ(a.LastSet()->FFeatures.PolygonSort(gap, false, nullptr, false), closedA);
    const TQelListFeature& fa = a.LastSet()->FFeatures;
    const TQelListFeature& fb = b.LastSet()->FFeatures;
    for (qsizetype i = 0; i < fa.Count(); ++i) {
      EXPECT_EQ(fa.GetItem(i)->Location(), fb.GetItem(i)->Location());
      EXPECT_EQ(fa.GetItem(i)->Tag(), fb.GetItem(i)->Tag());
    }
  }
}
