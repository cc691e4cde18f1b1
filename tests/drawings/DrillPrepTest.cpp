#include "drawings/DrillPrep.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "drawings/ProductionJob.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelLayers.h"

#include <gtest/gtest.h>

namespace {

TQelShDrillTool* addTool(TQelLayerItem& layer, int32_t width, bool plated, const char* name = nullptr) {
  layer.AddShape(std::make_unique<TQelShDrillTool>(width, plated));
  auto* tool = static_cast<TQelShDrillTool*>(layer.LastShape());
  if (name) tool->SetName(QString::fromLatin1(name));
  return tool;
}

void addHoles(TQelLayerItem& layer, TQelShape* tool, int count, bool plated, int32_t y) {
  for (int i = 0; i < count; ++i)
    layer.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(i * 3000000, y), tool, plated));
}

// A through drill with tools around the 10 µm rounding edges, two unplated holes, and a contour
// with one plated arc rout (tool tag 60) and one ordinary rout.
struct Board {
  TQelStepItem step{nullptr};
  TQelLayerItem* drill = nullptr;
  Board() {
    step.FLayers.Add(std::make_unique<TQelLayerItem>(766));
    drill = step.FLayers.Last();
    drill->SetName(QStringLiteral("ABC-12.drl"));
    drill->AddSetItem(0);
    addHoles(*drill, addTool(*drill, 800400, true), 2, true, 0);
    addHoles(*drill, addTool(*drill, 799600, true), 3, true, 1000000);
    addHoles(*drill, addTool(*drill, 805000, true), 1, true, 2000000);
    addHoles(*drill, addTool(*drill, 815000, true), 4, true, 3000000);
    addHoles(*drill, addTool(*drill, 3000000, true, "FRAMEOBJECTFIRST"), 1, true, 4000000);
    addHoles(*drill, addTool(*drill, 1000000, false), 2, false, 5000000);

    step.FLayers.Add(std::make_unique<TQelLayerItem>(256));
    TQelLayerItem* contour = step.FLayers.Last();
    contour->AddSetItem(0);
    contour->AddShape(std::make_unique<TQelShPrimitive>(820000, ShRound, 0.0f));
    contour->LastShape()->SetTag(60);
    contour->AddFeature(std::make_unique<TQelFeArc>(TQelPoint(0, 0), TQelPoint(2000000, 0),
                                                    TQelPoint(1000000, 0), true, contour->LastShape()));
    contour->AddShape(std::make_unique<TQelShPrimitive>(2000000, ShRound, 0.0f));
    contour->LastShape()->SetTag(1);
    contour->AddFeature(std::make_unique<TQelFeLine>(TQelPoint(0, 0), TQelPoint(9000000, 0),
                                                     contour->LastShape()));
  }
};

struct ToolRow {
  int32_t width;
  qsizetype holes;
};

void expectTools(const TQelLayerItem& layer, std::initializer_list<ToolRow> rows) {
  ASSERT_EQ(layer.ShapeCount(), static_cast<qsizetype>(rows.size()));
  ASSERT_EQ(layer.SetCount(), layer.ShapeCount() + 1);
  EXPECT_EQ(layer.FSets.GetItem(0)->FeatureCount(), 0);
  int32_t i = 0;
  for (const ToolRow& r : rows) {
    SCOPED_TRACE(r.width);
    auto* tool = dynamic_cast<TQelShDrillTool*>(layer.FShapes.GetItem(i));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Width(), r.width);
    EXPECT_EQ(tool->Tag(), i + 1);
    const TQelSetItem& set = *layer.FSets.GetItem(i + 1);
    EXPECT_EQ(set.FeatureCount(), r.holes);
    for (const auto& fe : set.FFeatures) EXPECT_EQ(static_cast<TQelFeature*>(fe.get())->Shape(), tool);
    ++i;
  }
}

// 800,400 and 799,600 nm merge; 805,000 goes down and 815,000 up to the even 10 µm; the frame tool
// leads whatever its size; the plated arc rout arrives as a slot on an 820 µm tool.
TEST(DrillPrepTest, PreparesTheThroughDrill) {
  Board b;
  EXPECT_EQ(PlatedRoutCount(b.step), 1);
  std::unique_ptr<TQelLayerItem> np;
  const auto prepared =
      PrepareDrillLayer(b.step, 766, TToolCompRec(), TQelBox(), true, true, np);
  ASSERT_TRUE(prepared);
  expectTools(*prepared, {{3000000, 1}, {800000, 6}, {820000, 5}});
  const TQelSetItem& routSet = *prepared->FSets.GetItem(3);
  int slotCount = 0;
  for (const auto& fe : routSet.FFeatures)
    if (auto* slot = dynamic_cast<TQelFeSlotItem*>(fe.get())) {
      ++slotCount;
      EXPECT_TRUE(slot->Plating());
      ASSERT_EQ(slot->Segments().Count(), 1);
      EXPECT_EQ(slot->Segments().GetItem(0)->PolyStepType(), psCWArc);
    }
  EXPECT_EQ(slotCount, 1);
  ASSERT_TRUE(np);
  EXPECT_EQ(np->LayerID(), 765);
  EXPECT_EQ(np->Name(), QStringLiteral("ABC-") + TQelLayerID(765).FileSuffix(false));
  expectTools(*np, {{1000000, 2}});
  // The board itself is untouched.
  EXPECT_EQ(b.drill->ShapeCount(), 6);
  EXPECT_EQ(b.drill->FeatureCount(), 13);
  // The tool report of the prepared layer lists what the traveller will print.
  EXPECT_EQ(prepared->DrillToolReport(true),
            QStringLiteral("Drill through\r\n3000000,1,,1\r\n800000,6,,2\r\n820000,5,,3\r\n"));
}

TEST(DrillPrepTest, CompensationAppliesBeforeRoundingAndKeepsOriginals) {
  Board b;
  b.drill->SetName(QStringLiteral("nodash"));
  TToolCompRec comp;
  comp.Cmp0 = 5;  // +50 µm
  std::unique_ptr<TQelLayerItem> np;
  const auto prepared = PrepareDrillLayer(b.step, 766, comp, TQelBox(), true, false, np);
  ASSERT_TRUE(prepared);
  // 850,400 and 849,600 give 850,000; 855,000 and 865,000 both give 860,000 (halves to even)
  // but stay two tools, drilled from different sizes; the frame tool is not compensated.
  expectTools(*prepared, {{3000000, 1}, {850000, 5}, {860000, 1}, {860000, 4}});
  EXPECT_EQ(static_cast<TQelShDrillTool*>(prepared->FShapes.GetItem(1))->OrigWidth(), 800000);
  EXPECT_EQ(static_cast<TQelShDrillTool*>(prepared->FShapes.GetItem(2))->OrigWidth(), 800000);
  EXPECT_EQ(static_cast<TQelShDrillTool*>(prepared->FShapes.GetItem(3))->OrigWidth(), 820000);
  ASSERT_TRUE(np);
  EXPECT_EQ(np->Name(), TQelLayerID(765).FileSuffix(false));
  expectTools(*np, {{1000000, 2}});  // unplated holes keep their size
}

TEST(DrillPrepTest, MissingLayerOrNoSets) {
  Board b;
  std::unique_ptr<TQelLayerItem> np = std::make_unique<TQelLayerItem>(1);
  EXPECT_FALSE(PrepareDrillLayer(b.step, 767, TToolCompRec(), TQelBox(), true, true, np));
  EXPECT_FALSE(np);
  TQelStepItem bare(nullptr);
  bare.FLayers.Add(std::make_unique<TQelLayerItem>(766));
  addTool(*bare.FLayers.Last(), 805000, true);
  TToolCompRec comp;
  comp.Cmp0 = 5;
  const auto copy = PrepareDrillLayer(bare, 766, comp, TQelBox(), false, false, np);
  ASSERT_TRUE(copy);
  EXPECT_EQ(static_cast<TQelShDrillTool*>(copy->FShapes.GetItem(0))->Width(), 805000);
  EXPECT_EQ(PlatedRoutCount(bare), 0);
}

TEST(DrillPrepTest, OrderingAndTestHoles) {
  Board b;
  std::unique_ptr<TQelLayerItem> layer = b.drill->Clone(0, 0, 0, false);
  PrepareDrillTools(*layer, TQelBox(0, 0, 1000, 1000), QStringLiteral("-5000000X2000000V"), false);
  // one test hole per tool, stepping upwards from (-5 mm, 2 mm)
  ASSERT_EQ(layer->SetCount(), layer->ShapeCount() + 1);
  const auto* first = static_cast<TQelFeature*>(layer->FSets.GetItem(1)->FFeatures.Last());
  EXPECT_EQ(first->Location(), TQelPoint(-5000000, 2000000));
  const auto* second = static_cast<TQelFeature*>(layer->FSets.GetItem(2)->FFeatures.Last());
  EXPECT_EQ(second->Location(), TQelPoint(-5000000, 4000000));

  std::unique_ptr<TQelLayerItem> ordered = b.drill->Clone(0, 0, 0, false);
  PrepareDrillTools(*ordered, TQelBox(), QString(), true);
  ASSERT_EQ(ordered->SetCount(), 1);
  EXPECT_EQ(ordered->FeatureCount(), 13);
  // the 800 µm holes come nearest-first from the origin, after the frame tool's single hole
  const TQelListFeature& all = ordered->FSets.GetItem(0)->FFeatures;
  EXPECT_EQ(static_cast<TQelFeature*>(all.GetItem(1))->Location(), TQelPoint(0, 0));
  EXPECT_EQ(static_cast<TQelFeature*>(all.GetItem(2))->Location(), TQelPoint(0, 1000000));
}

// Only tools tagged 60 to 69 on the contour are plated routs (70 and up are unplated slots). A
// line rout becomes a plated slot with one line step, a slot rout a copy of itself; a rout whose
// tool equals a drill tool of the layer is drilled with that tool, not with a second one.
TEST(DrillPrepTest, PlatedRoutsByTagLinesAndSharedTools) {
  TQelStepItem step(nullptr);
  step.FLayers.Add(std::make_unique<TQelLayerItem>(256));
  TQelLayerItem* contour = step.FLayers.Last();
  contour->AddSetItem(0);
  const auto lineRout = [&](int32_t tag, int32_t y) {
    contour->AddShape(std::make_unique<TQelShPrimitive>(1000000, ShRound, 0.0f));
    contour->LastShape()->SetTag(tag);
    contour->AddFeature(std::make_unique<TQelFeLine>(TQelPoint(0, y), TQelPoint(5000000, y + 1000000),
                                                     contour->LastShape()));
  };
  lineRout(59, 0);
  lineRout(60, 10000000);
  lineRout(70, 20000000);
  TQelShDrillTool* slotTool = addTool(*contour, 1200000, true);
  slotTool->SetTag(69);
  auto slot = std::make_unique<TQelFeSlotItem>(TQelPoint(0, 30000000), slotTool, true);
  slot->Segments().AddLine(TQelPoint(0, 35000000));
  slot->CalculateBoundingBox();
  contour->AddFeature(std::move(slot));
  EXPECT_EQ(PlatedRoutCount(step), 2);

  TQelLayerItem target(766);
  TQelShDrillTool* drill = addTool(target, 1000000, true);
  addHoles(target, drill, 1, true, 0);
  AddPlatedRoutSlots(target, step);
  ASSERT_EQ(target.ShapeCount(), 2);  // the drill tool and the slot rout's 1.2 mm tool
  ASSERT_EQ(target.FeatureCount(), 3);
  const TQelListFeature& fs = target.LastSet()->FFeatures;
  const auto* fromLine = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(1));
  ASSERT_NE(fromLine, nullptr);
  EXPECT_EQ(fromLine->Shape(), drill);
  EXPECT_TRUE(fromLine->Plating());
  EXPECT_EQ(fromLine->Location(), TQelPoint(0, 10000000));
  ASSERT_EQ(fromLine->Segments().Count(), 1);
  EXPECT_EQ(fromLine->Segments().GetItem(0)->PolyStepType(), psLine);
  EXPECT_EQ(fromLine->Segments().GetItem(0)->EndLocation, TQelPoint(5000000, 11000000));
  const auto* fromSlot = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(2));
  ASSERT_NE(fromSlot, nullptr);
  EXPECT_EQ(fromSlot->Shape(), target.FShapes.GetItem(1));
  EXPECT_EQ(static_cast<const TQelShDrillTool*>(fromSlot->Shape())->Width(), 1200000);
  EXPECT_EQ(fromSlot->Location(), TQelPoint(0, 30000000));
  ASSERT_EQ(fromSlot->Segments().Count(), 1);
  EXPECT_EQ(fromSlot->Segments().GetItem(0)->EndLocation, TQelPoint(0, 35000000));
}

// Frame tools lead whatever their size, in their own size order.
TEST(DrillPrepTest, FrameToolsLeadInTheirSizeOrder) {
  TQelLayerItem layer(766);
  layer.AddSetItem(0);
  addHoles(layer, addTool(layer, 3000000, true, "FRAMEOBJECTFIRST"), 1, true, 0);
  addHoles(layer, addTool(layer, 500000, true), 1, true, 1000000);
  addHoles(layer, addTool(layer, 2000000, true, "FRAMEOBJECTFIRST"), 1, true, 2000000);
  addHoles(layer, addTool(layer, 1000000, true), 1, true, 3000000);
  PrepareDrillTools(layer, TQelBox(), QString(), false);
  expectTools(layer, {{2000000, 1}, {3000000, 1}, {500000, 1}, {1000000, 1}});
}

}  // namespace
