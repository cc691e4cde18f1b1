// What a panel answers for its frame plus its boards: drill tool reports merged across boards,
// hole counts per instance, hole minima with tab holes, drill spans, the step-and-repeat script
// and the panel's route-diameter table.

#include "PanelTestKit.h"
#include "board/QelFeComponent.h"
#include "board/QelFeTab.h"

#include <gtest/gtest.h>

namespace {

// A board with holes of one unplated and one plated tool on layer 766.
std::unique_ptr<TQelStepItem> drilledBoard(int32_t unplatedWidth, int holes) {
  auto step = makeBoard(QStringLiteral("D"), 20, 10);
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelShape* np = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(unplatedWidth, false));
  TQelShape* pth = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(mm(0.3), true));
  for (int i = 0; i < holes; ++i)
    drill->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(1 + i * 0.1, 2), np, false));
  drill->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(5, 5), pth, true));
  step->AddLayerItem(std::move(drill), QStringLiteral("D-drill"));
  step->CalculateBoundingBox(true);
  return step;
}

}  // namespace

TEST(QelPanelQueries, DrillToolReportMergesBoardsIntoTheFrame) {
  // 2 x 3 copies of a board with 120 unplated holes of 1.00004 mm; 4 frame holes of 1 mm.
  auto doc = makePanel(drilledBoard(1000040, 120), 2, 3, mmBox(10, 10, 10, 10), mmPoint(3, 3));
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_TRUE(panel.PlaceFrameDrills(mm(4), mm(4), mm(1), true, true, true, true, false,
                                     FPRPPanelXCornerYCorner));
  const QStringList lines = panel.DrillToolReport(false).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // The board tool is 40 nm wider than the frame tool with the same plating: one line, the
  // frame tool's width; the plated tool stays a line of its own.
  const qsizetype drill = lines.indexOf(QStringLiteral("Drill through"));
  ASSERT_GE(drill, 0) << lines.join('|').toStdString();
  ASSERT_EQ(lines.size(), drill + 3) << lines.join('|').toStdString();
  EXPECT_EQ(lines.at(drill + 1), QStringLiteral("300000,6,"));
  EXPECT_EQ(lines.at(drill + 2), QStringLiteral("1000000,724,NP"));
  // Counted once per instance: plated holes on 766, unplated ones (frame included) on 765.
  EXPECT_EQ(panel.QtyHolesTools(766, true), 6);
  EXPECT_EQ(panel.QtyHolesTools(765, true), 4 + 6 * 120);
}

// The inspector's reports answer on a panel for the board under the pointer, where its instance
// puts it; a plain board's tool list names its rout layer as the panel's does.
TEST(QelPanelQueries, ReportsOnAPanelFindTheInstancesFeatures) {
  auto board = drilledBoard(mm(1), 1);
  auto parts = std::make_unique<TQelLayerItem>(4240);
  auto part = std::make_unique<TQelFeComponent>(mmPoint(5, 5));
  part->SetDes(QStringLiteral("U1"));
  part->CalculateBoundingBox();
  parts->AddFeature(std::move(part));
  parts->FLayerID.SetVisible(true);  // shown, as the inspector reports only what is shown
  parts->CalculateBoundingBox(true);
  board->AddLayerItem(std::move(parts), QStringLiteral("D-parts"));
  board->CalculateBoundingBox(true);
  ASSERT_TRUE(board->GetComponentReport(mmBox(4.9, 4.9, 5.1, 5.1)).contains(QStringLiteral("U1")));
  // The product-number mark: a board reports it, a panel's flat copy leaves the marking set out.
  board->AddBVNumberToLayer(mmPoint(5, 5), 50, QString());
  board->FLayers.GetFirstItemWithLayerID(769)->FLayerID.SetVisible(true);
  ASSERT_TRUE(
      board->GetObjectReport(mmBox(4.9, 4.9, 5.1, 5.1)).contains(QStringLiteral(", BV/UL>")));
  const QString boardTools = board->DrillToolReport(false);
  EXPECT_TRUE(boardTools.startsWith(QStringLiteral("Contour\r\n"))) << boardTools.toStdString();

  auto doc = makePanel(std::move(board), 2, 1, mmBox(10, 10, 10, 10), mmPoint(3, 3));
  TQelStepContainer& panel = panelOf(*doc);
  // The second instance's plated hole and component, in panel coordinates.
  const TQelStepItem& placed = *panel.FEmbeddeds.GetItem(0);
  const TQelPoint onBoard = placed.FLayers.GetFirstItemWithLayerID(4240)->LastSet()->FFeatures.GetItem(0)->Location();
  const TQelPoint at = panel.FInstances.GetItem(1)->Location();
  const TQelPoint second(at.X + onBoard.X, at.Y + onBoard.Y);
  ASSERT_GT(at.X, mm(20));
  const TQelBox around(second.X - 1000, second.Y - 1000, second.X + 1000, second.Y + 1000);
  const QString padstack = panel.GetPadstackReport(around);
  EXPECT_TRUE(padstack.startsWith(QStringLiteral("766=300000\r\n"))) << padstack.toStdString();
  const QString objects = panel.GetObjectReport(around);
  EXPECT_TRUE(objects.contains(QStringLiteral("<766=Dark set 0>\r\n")));
  EXPECT_FALSE(objects.contains(QStringLiteral("BV/UL"))) << objects.toStdString();
  EXPECT_FALSE(objects.contains(QStringLiteral("MMWWYY"))) << objects.toStdString();
  EXPECT_TRUE(panel.GetComponentReport(around).contains(QStringLiteral("U1")))
      << panel.GetComponentReport(around).toStdString();
  // Half-way between the boards there is nothing.
  const TQelBox gap(at.X - mm(1.5) - 1000, second.Y - 1000, at.X - mm(1.5) + 1000, second.Y + 1000);
  EXPECT_EQ(panel.GetPadstackReport(gap), QString());
  EXPECT_EQ(panel.GetComponentReport(gap), QString());
  // The panel is left as it was.
  EXPECT_EQ(panel.FInstances.Count(), 2);
  EXPECT_EQ(panel.FEmbeddeds.GetItem(0)->FLayers.GetFirstItemWithLayerID(4240)->FeatureCount(), 1);
}

// Tools are counted on a flat copy of the panel, where the boards' equal tools are one; holes
// once per placed board, and the tabs' perforation holes are unplated holes.
TEST(QelPanelQueries, ToolsOfTheFlatPanelAndHolesPerInstance) {
  auto doc = makePanel(drilledBoard(mm(1), 3), 2, 3, mmBox(10, 10, 10, 30), mmPoint(3, 3));
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_TRUE(panel.PlaceFrameDrills(mm(4), mm(4), mm(1), true, true, true, true, false,
                                     FPRPPanelXCornerYCorner));
  // A second board with the same two tools, placed once.
  TQelStepItem& second = *panel.FEmbeddeds.GetItem(panel.AddStepItem(drilledBoard(mm(1), 2)));
  second.SetName(QStringLiteral("E"));
  panel.AddInstance(&second, mmPoint(10, 50), 0.0f, false);
  // The flat drill layer holds the frame's tool and the boards' unplated and plated tools; the
  // frame's tool, drawn as a frame object, is not named as unplated.
  EXPECT_EQ(panel.QtyHolesTools(765, false), 1);
  EXPECT_EQ(panel.QtyHolesTools(766, false), 2);
  EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(766)->FShapes.Count(), 1);  // the copy is gone
  EXPECT_EQ(panel.FInstances.Count(), 7);

  EXPECT_EQ(panel.QtyHolesTools(765, true), 4 + 6 * 3 + 2);
  // Two tabs of 2 mm on a 2.4 mm rout with 0.5 mm holes 0.3 mm apart: five holes each.
  TQelShape* tab = panel.FTabShapes.Add(std::make_unique<TQelShTab>(mm(2), mm(0.5), mm(0.3), 0, 0, 0));
  for (qsizetype i : {0, 6})
    panel.FInstances.GetItem(i)->FTabs.Add(std::make_unique<TQelFeTabItem>(
        mmPoint(5, -1.2), tab, mm(2.4), 0.0f, false, true, false, TlCenter, 0, 0, false));
  EXPECT_EQ(panel.QtyHolesTools(765, true), 4 + 6 * 3 + 2 + 2 * 5);
  EXPECT_EQ(panel.QtyHolesTools(766, true), 7);
}

// Copper layers: the most of frame and boards. Drill spans: the frame's first, then the boards'
// not yet listed, in board and layer order.
TEST(QelPanelQueries, CopperLayersAndDrillSpansOverFrameAndBoards) {
  // A layer with one round feature of 0.3 mm.
  const auto layer = [](int32_t id) {
    auto l = std::make_unique<TQelLayerItem>(id);
    TQelShape* s = l->FShapes.Add(std::make_unique<TQelShBasic>(mm(0.3), ShRound, 0.0f));
    l->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(1, 1), s));
    return l;
  };
  auto board = drilledBoard(mm(1), 1);
  for (int32_t id : {1282, 1283, 721}) board->FLayers.Add(layer(id));
  auto doc = makePanel(std::move(board), 2, 1, mmBox(10, 10, 10, 10), mmPoint(3, 3));
  TQelStepContainer& panel = panelOf(*doc);
  // The frame's layers follow the board's, in the frame's order; a spare one comes first.
  panel.FLayers.Insert(0, layer(765));
  EXPECT_EQ(panel.GetCopperLayerCount(), 4);
  auto other = makeBoard(QStringLiteral("F"), 5, 5);
  for (int32_t id : {1282, 1283, 1284, 1285, 736, 721}) other->FLayers.Add(layer(id));
  panel.AddStepItem(std::move(other));  // a board of six layers the frame does not follow
  EXPECT_EQ(panel.GetCopperLayerCount(), 6);
  EXPECT_EQ(panel.GetDrillDepths(), QStringLiteral("765,721,766,736"));
}

// The smallest ring of frame and boards, outer in X and inner in Y, while the panel keeps its
// own; highlighting marks the smallest ring of the frame and of every board.
TEST(QelPanelQueries, MinimumRingOverFrameAndBoards) {
  const auto ringAt = [](TQelLayerItem& copper, TQelLayerItem& drill, TQelPoint at, double pad,
                         double hole) {
    TQelShape* p = copper.FShapes.Add(std::make_unique<TQelShBasic>(mm(pad), ShRound, 0.0f));
    copper.AddFeature(std::make_unique<TQelFePadItem>(at, p));
    TQelShape* t = drill.FShapes.Add(std::make_unique<TQelShDrillTool>(mm(hole), true));
    drill.AddFeature(std::make_unique<TQelFeHoleItem>(at, t, true));
    return copper.FSets.Last()->FFeatures.Last();
  };
  auto board = makeBoard(QStringLiteral("R"), 20, 10);
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelFeature* boardOuter = ringAt(*board->FLayers.GetFirstItemWithLayerID(1280), *drill,
                                   mmPoint(4, 4), 1, 0.3);  // 0.35 mm
  TQelFeature* wideOuter = ringAt(*board->FLayers.GetFirstItemWithLayerID(1280), *drill,
                                  mmPoint(8, 4), 2, 0.3);  // 0.85 mm
  TQelFeature* boardInner = nullptr;
  for (int32_t id : {1282, 1283}) {
    auto inner = std::make_unique<TQelLayerItem>(id);
    TQelShape* p = inner->FShapes.Add(std::make_unique<TQelShBasic>(mm(0.6), ShRound, 0.0f));
    inner->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(4, 4), p));  // 0.15 mm
    if (id == 1282) boardInner = inner->FSets.Last()->FFeatures.Last();
    board->AddLayerItem(std::move(inner), QStringLiteral("R-%1").arg(id));
  }
  board->AddLayerItem(std::move(drill), QStringLiteral("R-drill"));
  board->CalculateBoundingBox(true);
  auto doc = makePanel(std::move(board), 2, 1, mmBox(10, 10, 10, 10), mmPoint(3, 3));
  TQelStepContainer& panel = panelOf(*doc);
  TQelLayerItem* copper = panel.FLayers.GetFirstItemWithLayerID(1280);
  if (!copper) copper = panel.FLayers.Add(std::make_unique<TQelLayerItem>(1280));
  TQelLayerItem* frameDrill = panel.FLayers.GetFirstItemWithLayerID(766);
  if (!frameDrill) frameDrill = panel.FLayers.Add(std::make_unique<TQelLayerItem>(766));
  TQelFeature* frameOuter = ringAt(*copper, *frameDrill, mmPoint(3, 3), 0.8, 0.4);  // 0.2 mm

  panel.HighlightMinRing();  // computes the rings first
  const auto highlighted = [](const TQelFeature* f) {
    return f->TempStr().startsWith(QLatin1String("HIGHLIGHTME!"));
  };
  EXPECT_TRUE(highlighted(frameOuter));
  EXPECT_TRUE(highlighted(boardOuter));  // the board's own smallest, though the frame's is smaller
  EXPECT_TRUE(highlighted(boardInner));
  EXPECT_FALSE(highlighted(wideOuter));
  EXPECT_EQ(panel.MinRing(), TQelPoint(mm(0.2), QelMaxInt));

  EXPECT_EQ(panel.MinimumAnnularRing(), TQelPoint(mm(0.2), mm(0.15)));
  EXPECT_EQ(panel.MinRing(), TQelPoint(mm(0.2), QelMaxInt));
  EXPECT_EQ(panel.FEmbeddeds.First()->MinRing(), TQelPoint(mm(0.35), mm(0.15)));
}

TEST(QelPanelQueries, ToolFirstSeenOnABoardIsRoundedTo100nm) {
  auto doc = makePanel(drilledBoard(1000049, 2), 1, 1, mmBox(10, 10, 10, 10), mmPoint(3, 3));
  const QStringList lines =
      panelOf(*doc).DrillToolReport(false).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  EXPECT_TRUE(lines.contains(QStringLiteral("1000000,2,NP"))) << lines.join('|').toStdString();
}

TEST(QelPanelQueries, HoleMinimaAndDrillSpans) {
  auto doc = makePanel(drilledBoard(mm(1), 1), 2, 1, mmBox(10, 10, 10, 10), mmPoint(3, 3));
  TQelStepContainer& panel = panelOf(*doc);
  EXPECT_EQ(panel.MinimumHoleDiameter(DLIDAll), mm(0.3));
  EXPECT_FALSE(panel.HasBVAndULSet());
  // Tab holes count for every hole and for through holes, never for buried or blind ones (the
  // board has none of those: 10 mm stands for "no hole").
  // clang-format off
  const struct { double tabHole; TQelDrillLayerIDs kind; double expected; } cases[] = {
      {0.5, DLIDAll, 0.3}, {0.2, DLIDAll, 0.2}, {0.2, DLIDAllButBuriedAndBlind, 0.2},
      {0.2, DLIDBuried, 10}, {0.2, DLIDBlind, 10},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tabHole << " " << int(c.kind));
    panel.FTabShapes.Clear();
    panel.FTabShapes.Add(std::make_unique<TQelShTab>(mm(2), mm(c.tabHole), mm(0.3), 0, 0, 0));
    EXPECT_EQ(panel.MinimumHoleDiameter(c.kind), mm(c.expected));
  }
  // A legend set named like the marking set in another letter case is not the marking set.
  TQelStepItem& board = *panel.FEmbeddeds.First();
  auto legend = std::make_unique<TQelLayerItem>(769);
  legend->GetOrCreateSet(QStringLiteral("bv/ul"));
  board.AddLayerItem(std::move(legend), QStringLiteral("D-legend"));
  EXPECT_FALSE(panel.HasBVAndULSet());
  board.FLayers.GetFirstItemWithLayerID(769)->GetOrCreateSet(QStringLiteral("BV/UL"));
  EXPECT_TRUE(panel.HasBVAndULSet());
}

TEST(QelPanelQueries, StepAndRepeatScript) {
  auto doc = makePanel(makeBoard(QStringLiteral("B1"), 50, 30), 2, 3, mmBox(10, 5, 10, 5),
                       mmPoint(10, 10));
  TQelStepContainer& panel = panelOf(*doc);
  const QString script = panel.GetGenesisScriptInput(QStringLiteral("Batch7"));
  const QStringList lines = script.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_TRUE(script.endsWith(QStringLiteral("\r\n")));
  EXPECT_EQ(lines.value(0), QStringLiteral("set panel_name=Batch7"));
  EXPECT_EQ(lines.value(3), QStringLiteral("set pcb_names=(B1)"));
  EXPECT_EQ(lines.value(4), QStringLiteral("set start_x=(10.0)"));
  EXPECT_EQ(lines.value(5), QStringLiteral("set start_y=(5.0)"));
  EXPECT_EQ(lines.value(6), QStringLiteral("set num_x=(2)"));
  EXPECT_EQ(lines.value(7), QStringLiteral("set num_y=(3)"));
  EXPECT_EQ(lines.value(8), QStringLiteral("set dist_x=(60.0)"));
  EXPECT_EQ(lines.value(9), QStringLiteral("set dist_y=(40.0)"));
  EXPECT_EQ(lines.value(10), QStringLiteral("set angle=(0)"));
  // A board turned by 90 degrees starts a block of its own, written as 270; the column it left
  // is no longer a 2 x 3 array.
  panel.FInstances.Last()->FRotation = 90;
  const QString turned = panel.GetGenesisScriptInput(QStringLiteral("B"));
  EXPECT_TRUE(turned.contains(QStringLiteral("set num_y=(3 2 1)\r\n")));
  EXPECT_TRUE(turned.contains(QStringLiteral("set angle=(0 0 270)\r\n"))) << turned.toStdString();
}

// Two boards give two blocks in the order of the step names; the panel's size is given in whole
// millimetres with halves rounded to even.
TEST(QelPanelQueries, StepAndRepeatScriptOfTwoBoards) {
  auto doc = makePanel(makeBoard(QStringLiteral("B1"), 50, 30), 2, 1, mmBox(10.25, 5, 10.25, 6.5),
                       mmPoint(10, 10));
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem& a = *panel.FEmbeddeds.GetItem(panel.AddStepItem(makeBoard(QStringLiteral("A2"), 20, 10)));
  for (double x : {40.25, 10.25}) panel.AddInstance(&a, mmPoint(x, 45), 0.0f, false);
  panel.SetBoundBox(mmBox(0, 0, 130.5, 71.5));
  EXPECT_EQ(panel.GetGenesisScriptInput(QStringLiteral("N")),
            QStringLiteral("set panel_name=N\r\n"
                           "set panel_x=130\r\n"
                           "set panel_y=72\r\n"
                           "set pcb_names=(A2 B1)\r\n"
                           "set start_x=(10.25 10.25)\r\n"
                           "set start_y=(45.0 5.0)\r\n"
                           "set num_x=(2 2)\r\n"
                           "set num_y=(1 1)\r\n"
                           "set dist_x=(30.0 60.0)\r\n"
                           "set dist_y=(0.0 0.0)\r\n"
                           "set angle=(0 0)\r\n"));
  // The instances stay in step-and-repeat order.
  EXPECT_EQ(panel.FInstances.First()->Location(), mmPoint(10.25, 45));
}

TEST(QelPanelQueries, PanelRouteTableKeepsTheSmallestCutter) {
  auto small = makeBoard(QStringLiteral("S"), 20, 10, 2.0);
  auto doc = makePanel(makeBoard(QStringLiteral("L"), 20, 10, 2.4), 1, 1, mmBox(10, 10, 10, 10),
                       mmPoint(3, 3));
  TQelStepContainer& panel = panelOf(*doc);
  for (TQelStepItem* s : {panel.FEmbeddeds.First()}) {
    TQelShape* t = s->FLayers.GetFirstItemWithLayerID(256)->FShapes.GetItem(0);
    t->SetTag(70);
  }
  TQelShape* t2 = small->FLayers.GetFirstItemWithLayerID(256)->FShapes.GetItem(0);
  t2->SetTag(70);
  panel.AddStepItem(std::move(small));
  EXPECT_EQ(panel.GetFresedim(), QStringLiteral("90=2.4\r\n70=2.0"));
}

namespace {

constexpr const char* kHoleMark = "MinimumNPHoleClearance";

// An unplated 1 mm hole whose edge lies gap mm from the edge of a 1 mm copper pad, both at y.
void addHoleNearPad(TQelLayerItem& copper, TQelLayerItem& drill, double x, double y, double gap) {
  TQelShape* pad = copper.FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  copper.AddFeature(std::make_unique<TQelFePadItem>(mmPoint(x, y), pad));
  auto tool = std::make_unique<TQelShDrillTool>(mm(1), false);
  tool->SetName(QStringLiteral("NP"));
  TQelShape* np = drill.FShapes.Add(std::move(tool));
  drill.AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(x + 1 + gap, y), np, false));
}

bool marked(const TQelStepItem& step) {
  for (qsizetype l = 0; l < step.FLayers.Count(); ++l)
    for (qsizetype s = 0; s < step.FLayers.GetItem(l)->FSets.Count(); ++s) {
      const TQelListFeature& fl = step.FLayers.GetItem(l)->FSets.GetItem(s)->FFeatures;
      for (qsizetype f = 0; f < fl.Count(); ++f)
        if (fl.GetItem(f)->TempStr().contains(QLatin1String(kHoleMark))) return true;
    }
  return false;
}

}  // namespace

// The panel's smallest unplated-hole clearance over its frame and its boards: the mark stays
// only where the smallest lies (the frame on a tie), and without frame holes nothing is unmarked.
TEST(QelPanelQueries, HoleClearanceMarkStaysWhereTheMinimumLies) {
  struct Row {
    const char* name;
    double frameGap;  // < 0: no hole on the frame
    double boardGap;
    double expected;
    bool frameMarked;
    bool boardMarked;
  };
  for (const Row& r : {Row{"frame nearer", 0.2, 0.4, 0.2, true, false},
                       Row{"board nearer", 0.4, 0.2, 0.2, false, true},
                       Row{"tie", 0.3, 0.3, 0.3, true, false},
                       Row{"no frame hole", -1, 0.3, 0.3, false, true}}) {
    SCOPED_TRACE(r.name);
    auto board = makeBoard(QStringLiteral("C"), 20, 10);
    auto drill = std::make_unique<TQelLayerItem>(766);
    addHoleNearPad(*board->FLayers.GetFirstItemWithLayerID(1280), *drill, 4, 5, r.boardGap);
    board->AddLayerItem(std::move(drill), QStringLiteral("C-drill"));
    board->CalculateBoundingBox(true);
    auto doc = makePanel(std::move(board), 2, 1, mmBox(10, 10, 10, 10), mmPoint(3, 3));
    TQelStepContainer& panel = panelOf(*doc);
    if (r.frameGap >= 0) {
      TQelLayerItem* copper = panel.FLayers.GetFirstItemWithLayerID(1280);
      if (!copper) copper = panel.FLayers.Add(std::make_unique<TQelLayerItem>(1280));
      TQelLayerItem* frameDrill = panel.FLayers.GetFirstItemWithLayerID(766);
      if (!frameDrill) frameDrill = panel.FLayers.Add(std::make_unique<TQelLayerItem>(766));
      addHoleNearPad(*copper, *frameDrill, 2, 3, r.frameGap);
    }
    EXPECT_NEAR(panel.MinimumNPHoleClearance(), mm(r.expected), 2);
    EXPECT_EQ(marked(panel), r.frameMarked);
    EXPECT_EQ(marked(*panel.FEmbeddeds.First()), r.boardMarked);
  }
}

// Deleting inside a selection on a panel: the panel's own features in the box, then, on each board
// the box meets, the features at the box brought into that board's coordinates. The board's step
// is shared, so every copy of it loses them.
TEST(QelPanelQueries, DeletingInsideASelectionReachesTheTurnedBoardsStep) {
  auto board = makeBoard(QStringLiteral("A"), 10, 5);
  TQelLayerItem& top = *board->FLayers.GetFirstItemWithLayerID(1280);
  for (TQelPoint at : {mmPoint(1, 1), mmPoint(9, 4)})
    top.AddFeature(std::make_unique<TQelFePadItem>(at, top.FShapes.GetItem(0)));
  TQelLayerItem& bottom = *board->FLayers.GetFirstItemWithLayerID(1281);
  bottom.AddFeature(std::make_unique<TQelFePadItem>(mmPoint(9, 4), bottom.FShapes.GetItem(0)));
  // Copies at (5, 5) and (35, 5); the second, turned a quarter about its centre (40, 7.5), stands
  // on (37.5, 2.5)-(42.5, 12.5) with its local (1, 1) at (41.5, 3.5) and its local (9, 4) at
  // (38.5, 11.5).
  auto doc = makePanel(std::move(board), 2, 1, mmBox(5, 5, 5, 5), mmPoint(20, 0));
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& turned = *panel.FInstances.GetItem(1);
  turned.SetRotation(90);
  ASSERT_EQ(turned.BoundBox(), mmBox(37.5, 2.5, 42.5, 12.5));
  auto frame = std::make_unique<TQelLayerItem>(1282);
  TQelShape* dot = frame->FShapes.Add(std::make_unique<TQelShBasic>(mm(0.2), ShRound, 0.0f));
  for (TQelPoint at : {mmPoint(41.5, 3.5), mmPoint(38.5, 11.5), mmPoint(2, 2)})
    frame->AddFeature(std::make_unique<TQelFePadItem>(at, dot));
  panel.AddLayerItem(std::move(frame), QStringLiteral("frame-dots"));
  const TQelStepItem& step = *panel.FEmbeddeds.First();
  const auto padsAt = [](const TQelStepItem& s, int32_t layerID, TQelPoint at) {
    const TQelBox near = TQelBox::CreateCentered(mm(0.4), at);
    return s.FLayers.GetFirstItemWithLayerID(layerID)->FSets.FeatureCountInBox(
        near, {crSurrounds, crSurroundedBy, crOverlap, crIdentical});
  };
  const auto around = [](double x, double y) { return TQelBox::CreateCentered(mm(0.4), mmPoint(x, y)); };
  ASSERT_EQ(padsAt(step, 1280, mmPoint(1, 1)), 1);

  // Every layer: the frame's dot and the turned board's pad at its local (1, 1).
  EXPECT_EQ(panel.DeleteInsideSelection(around(41.5, 3.5), {}, QString(), 0), 2);
  EXPECT_EQ(padsAt(panel, 1282, mmPoint(41.5, 3.5)), 0);
  EXPECT_EQ(padsAt(step, 1280, mmPoint(1, 1)), 0);
  EXPECT_EQ(padsAt(step, 1280, mmPoint(9, 4)), 1);
  // Only the copper top: the board's pad at its local (9, 4) goes; the one on the bottom and the
  // frame's dot there stay.
  EXPECT_EQ(panel.DeleteInsideSelection(around(38.5, 11.5), {}, QString(), 1280), 1);
  EXPECT_EQ(padsAt(step, 1280, mmPoint(9, 4)), 0);
  EXPECT_EQ(padsAt(step, 1281, mmPoint(9, 4)), 1);
  EXPECT_EQ(padsAt(panel, 1282, mmPoint(38.5, 11.5)), 1);
  // A box that meets no board deletes only what the frame holds there.
  EXPECT_EQ(panel.DeleteInsideSelection(around(2, 2), {}, QString(), 0), 1);
  EXPECT_EQ(padsAt(panel, 1282, mmPoint(2, 2)), 0);
  EXPECT_EQ(padsAt(step, 1280, mmPoint(5, 2.5)), 1);
  EXPECT_EQ(padsAt(step, 1281, mmPoint(5, 2.5)), 1);
}
