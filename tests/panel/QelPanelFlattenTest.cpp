// Flattening: shapes once per board and rotation, features per instance, the rout tools
// renumbered for manufacturing, marking sets dropped, the product-number layer gone, and the
// refusal of a flat step no machine could hold.

#include "PanelTestKit.h"
#include "board/QelFeTab.h"
#include "panel/QelManipulations.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

qsizetype featureCount(const TQelLayerItem& L) {
  return L.FeatureCount();
}

std::unique_ptr<TQelBoard> threeInARow() {
  return makePanel(makeBoard(QStringLiteral("A"), 20, 10), 3, 1, mmBox(5, 5, 5, 5), mmPoint(3, 3));
}

const TQelShape* shapeNamed(const TQelLayerItem& L, const QString& name) {
  return L.FShapes.GetItemByName(name);
}

}  // namespace

TEST(QelPanelFlatten, ShapesOnceFeaturesPerInstance) {
  auto doc = threeInARow();
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem& board = *panel.FEmbeddeds.First();
  const TQelLayerItem& src = *board.FLayers.GetFirstItemWithLayerID(1280);
  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
  const TQelLayerItem& cu = *flat->FLayers.GetFirstItemWithLayerID(1280);
  EXPECT_EQ(cu.ShapeCount(), src.ShapeCount());
  EXPECT_EQ(featureCount(cu), 3 * featureCount(src));
  EXPECT_EQ(board.Tag(), 3);
  // Each copy stands at its instance's location.
  QList<int32_t> xs;
  for (qsizetype f = 0; f < cu.LastSet()->FeatureCount(); ++f)
    xs << cu.LastSet()->FFeatures.GetItem(f)->Location().X;
  std::sort(xs.begin(), xs.end());
  const TQelPoint centre = src.LastSet()->FFeatures.First()->Location();
  QList<int32_t> expected;
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
    expected << panel.FInstances.GetItem(i)->Location().X + centre.X;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(xs, expected);
  // Flattening changes nothing of the panel's own geometry.
  EXPECT_EQ(panel.FInstances.Count(), 3);
}

TEST(QelPanelFlatten, ShapesCopiedOncePerBoardAndRotation) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 2, mmBox(20, 20, 20, 20),
                       mmPoint(15, 15));
  TQelStepContainer& panel = panelOf(*doc);
  TQelLayerItem& cu = *panel.FEmbeddeds.First()->FLayers.GetFirstItemWithLayerID(1281);
  for (int i = 0; i < 2; ++i) {  // two apertures that look different when turned
    TQelShape* r = cu.FShapes.Add(std::make_unique<TQelShRect>(mm(1 + i), mm(3), ShRect, 0.0f));
    cu.AddFeature(std::make_unique<TQelFePadItem>(mmPoint(4 + i, 4), r));
  }
  const float rotations[4] = {0, 90, 90, 45};
  for (int i = 0; i < 4; ++i) panel.FInstances.GetItem(i)->FRotation = rotations[i];
  const qsizetype own = cu.ShapeCount();  // the round pad of the kit and the two rectangles
  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
  const TQelLayerItem& out = *flat->FLayers.GetFirstItemWithLayerID(1281);
  // Unturned: all three; 90 and 45 degrees: a turned copy of each rectangle, once per angle.
  EXPECT_EQ(out.ShapeCount(), own + 2 + 2);
  EXPECT_EQ(featureCount(out), 4 * featureCount(cu));
  // The board's own apertures are marked as the run the turned copies are made from.
  const QString id = QString::number(panel.FEmbeddeds.First()->ID());
  EXPECT_EQ(out.FShapes.GetItem(0)->Name(), QStringLiteral("0-RotationStart-") + id);
  EXPECT_EQ(out.FShapes.GetItem(own - 1)->Name(), QStringLiteral("0-RotationEnd-") + id);
}

// A board layer with a single aperture marks it as both ends of the run, and a turned copy of
// the board still gets its turned aperture.
TEST(QelPanelFlatten, ASingleApertureIsTheWholeRunOfItsBoard) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(20, 20, 20, 20),
                       mmPoint(15, 15));
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem& board = *panel.FEmbeddeds.First();
  auto inner = std::make_unique<TQelLayerItem>(1282);
  TQelShape* bar = inner->FShapes.Add(std::make_unique<TQelShRect>(mm(1), mm(3), ShRect, 0.0f));
  bar->CalculateBoundingBox();
  inner->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(4, 4), bar));
  inner->CalculateBoundingBox(true);
  board.AddLayerItem(std::move(inner), QStringLiteral("A-inner.gbr"));
  panel.FInstances.GetItem(1)->FRotation = 90;
  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
  const TQelLayerItem& out = *flat->FLayers.GetFirstItemWithLayerID(1282);
  ASSERT_EQ(out.ShapeCount(), 2);
  EXPECT_EQ(out.FShapes.GetItem(0)->Name(),
            QStringLiteral("0-RotationStartAndEnd-") + QString::number(board.ID()));
  ASSERT_EQ(out.FeatureCount(), 2);
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (qsizetype f = 0; f < out.LastSet()->FeatureCount(); ++f) {
    const TQelShape& sh = *out.LastSet()->FFeatures.GetItem(f)->Shape();
    sizes.push_back({sh.BoundBox.GetWidth(), sh.BoundBox.GetHeight()});
  }
  std::sort(sizes.begin(), sizes.end());
  // The unturned copy keeps the upright bar, the turned one lies on its side.
  const std::vector<std::pair<int32_t, int32_t>> expected = {{mm(1), mm(3)}, {mm(3), mm(1)}};
  EXPECT_EQ(sizes, expected);
}

TEST(QelPanelFlatten, RoutToolsRenumberedForManufacture) {
  auto doc = threeInARow();
  TQelStepContainer& panel = panelOf(*doc);
  TQelLayerItem& rout = *panel.FEmbeddeds.First()->FLayers.GetFirstItemWithLayerID(256);
  const auto addSlotTool = [&](int32_t code, int32_t width, int32_t designWidth = 0) {
    auto tool = std::make_unique<TQelShDrillTool>(width, false);
    tool->SetTag(code);
    if (designWidth) tool->SetOrigWidth(designWidth);
    TQelShape* t = rout.FShapes.Add(std::move(tool));
    auto slot = std::make_unique<TQelFeSlotItem>(mmPoint(5, 5), t, false);
    slot->AddSegment(std::make_unique<TQelPolyStepItem>(mmPoint(5, 8)));
    slot->CalculateBoundingBox();
    rout.AddFeature(std::move(slot));
  };
  addSlotTool(80, mm(2), mm(2.2));  // the design's 2.2 mm cutter narrowed to 2 mm
  addSlotTool(81, mm(0.5));  // exactly 0.5 mm keeps its number
  addSlotTool(91, mm(3));    // an outer rout tool that routs no "Outer" slot
  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
  const TQelLayerItem& L = *flat->FLayers.GetFirstItemWithLayerID(256);
  const TQelShape* t70 = shapeNamed(L, QStringLiteral("70"));
  const TQelShape* t71 = shapeNamed(L, QStringLiteral("71"));
  ASSERT_TRUE(t70 && t71);
  EXPECT_EQ(static_cast<const TQelShDrillTool*>(t70)->Width(), mm(2.4));
  EXPECT_EQ(static_cast<const TQelShDrillTool*>(t71)->Width(), mm(2));
  // The rout file gives the cutter the path was laid out for, not the design's wider one.
  EXPECT_EQ(static_cast<const TQelShDrillTool*>(t71)->OrigWidth(), mm(2));
  // The unused outer tool is gone, and no feature is left pointing at it.
  const auto width = [](const TQelShape* sh) {
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(sh);
    return tool ? tool->Width() : 0;
  };
  for (qsizetype s = 0; s < L.ShapeCount(); ++s) EXPECT_NE(width(L.FShapes.GetItem(s)), mm(3));
  for (qsizetype f = 0; f < L.LastSet()->FeatureCount(); ++f)
    EXPECT_NE(width(L.LastSet()->FFeatures.GetItem(f)->Shape()), mm(3));
  EXPECT_EQ(t71->Tag(), 71);
  ASSERT_TRUE(shapeNamed(L, QStringLiteral("81")));
  EXPECT_FALSE(shapeNamed(L, QStringLiteral("80")));
  int unplated = 0, by81 = 0;
  for (qsizetype f = 0; f < L.LastSet()->FeatureCount(); ++f) {
    const TQelFeature& feature = *L.LastSet()->FFeatures.GetItem(f);
    if (feature.Shape() == t71) {
      EXPECT_EQ(feature.Name(), QStringLiteral("SlotUnPlated"));
      ++unplated;
    }
    if (feature.Shape() == shapeNamed(L, QStringLiteral("81"))) {
      EXPECT_EQ(feature.Name(), QStringLiteral("Inner"));
      ++by81;
    }
  }
  EXPECT_EQ(unplated, 3);
  EXPECT_EQ(by81, 3);
  // Tools sorted by their numbers.
  for (qsizetype s = 1; s < L.ShapeCount(); ++s)
    EXPECT_LE(L.FShapes.GetItem(s - 1)->Tag(), L.FShapes.GetItem(s)->Tag());
}

TEST(QelPanelFlatten, MarkingSetsAndProductNumberLayerDropped) {
  auto doc = threeInARow();
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem& board = *panel.FEmbeddeds.First();
  auto legend = std::make_unique<TQelLayerItem>(769);
  TQelShape* dot = legend->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  legend->GetOrCreateSet(QStringLiteral("BV/UL"))
      ->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(2, 2), dot));
  board.AddLayerItem(std::move(legend), QStringLiteral("A-legend"));
  panel.FLayers.Add(std::make_unique<TQelLayerItem>(4128));
  const auto hasMarking = [](const TQelStepItem& flat) {
    const TQelLayerItem* L = flat.FLayers.GetFirstItemWithLayerID(769);
    return L && L->FSets.GetItemByName(QStringLiteral("BV/UL")) != nullptr;
  };
  const std::unique_ptr<TQelStepItem> dropped = panel.Flatten(false);
  EXPECT_FALSE(hasMarking(*dropped));
  EXPECT_FALSE(dropped->FLayers.GetFirstItemWithLayerID(4128));
  EXPECT_TRUE(hasMarking(*panel.Flatten(true)));
  EXPECT_TRUE(panel.HasBVAndULSet());
}

// Layers that only some of the data has are made before copying: a through-drill layer for the
// perforation holes when neither the boards nor the frame drew one, the frame's layer 262 on the
// boards, and a flat layer for every board layer the frame lacks, named after the panel.
TEST(QelPanelFlatten, LayersTheFrameOrTheBoardsLackAreMadeBeforeCopying) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 20, 10), 2, 1, mmBox(10, 10, 10, 10), mmPoint(5, 5));
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem& board = *panel.FEmbeddeds.First();
  // Drawn on the board after the frame layers were made, so the frame has neither.
  for (const auto& [id, name] :
       {std::pair{1282, QStringLiteral("A-inner.gbr")}, {1025, QStringLiteral("legend")}}) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
    layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(3, 3), pad));
    board.AddLayerItem(std::move(layer), name);
  }
  panel.AddLayerItem(std::make_unique<TQelLayerItem>(262), QStringLiteral("frame-tr.gbr"));
  panel.AddTabs(mm(3), mm(0.5), mm(0.8), 0, true, false);
  ASSERT_GT(panel.GetTabHoleCount(), 0);
  ASSERT_FALSE(panel.FLayers.GetFirstItemWithLayerID(766));
  ASSERT_FALSE(board.FLayers.GetFirstItemWithLayerID(766));

  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
  const auto nameOf = [](const TQelStepItem& step, int32_t id) {
    const TQelLayerItem* L = step.FLayers.GetFirstItemWithLayerID(id);
    return L ? L->Name() : QStringLiteral("(none)");
  };
  const struct {
    const TQelStepItem* step;
    int32_t id;
    const char* name;
  } layers[] = {
      {&board, 766, "A--0.gbr"},
      {&board, 262, "A-tr.gbr"},
      {flat.get(), 766, "A-Panelized--0.gbr"},
      {flat.get(), 262, "frame-tr.gbr"},
      {flat.get(), 1282, "A-Panelized-inner.gbr"},
      {flat.get(), 1025, "A-Panelizedlegend"},
  };
  for (const auto& l : layers)
    EXPECT_EQ(nameOf(*l.step, l.id), QString::fromLatin1(l.name)) << l.id;
  ASSERT_TRUE(board.FLayers.GetFirstItemWithLayerID(766) &&
              flat->FLayers.GetFirstItemWithLayerID(766));
  EXPECT_EQ(board.FLayers.GetFirstItemWithLayerID(766)->FeatureCount(), 0);
  EXPECT_EQ(flat->FLayers.GetFirstItemWithLayerID(1282)->FeatureCount(), 2);
  EXPECT_EQ(flat->FLayers.GetFirstItemWithLayerID(1025)->FeatureCount(), 2);

  // The perforation holes of every tab are drilled where the tab puts them.
  QList<TQelPoint> expected, drilled;
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    for (qsizetype t = 0; t < inst.FTabs.Count(); ++t)
      if (const auto* tab = dynamic_cast<const TQelFeTabItem*>(inst.FTabs.GetItem(t)))
        for (const TQelPoint h : tab->GetTabHoleLocations(inst.AbsoluteLocation())) expected << h;
  }
  const TQelLayerItem& drill = *flat->FLayers.GetFirstItemWithLayerID(766);
  for (qsizetype s = 0; s < drill.FSets.Count(); ++s)
    for (qsizetype f = 0; f < drill.FSets.GetItem(s)->FeatureCount(); ++f)
      drilled << drill.FSets.GetItem(s)->FFeatures.GetItem(f)->Location();
  const auto byXY = [](TQelPoint a, TQelPoint b) {
    return std::pair(a.X, a.Y) < std::pair(b.X, b.Y);
  };
  std::sort(expected.begin(), expected.end(), byXY);
  std::sort(drilled.begin(), drilled.end(), byXY);
  EXPECT_EQ(expected.size(), panel.GetTabHoleCount());
  EXPECT_EQ(drilled, expected);
}

TEST(QelPanelFlatten, RefusesBeforeCopyingWhatNoMachineCouldHold) {
  auto board = makeBoard(QStringLiteral("Big"), 20, 10);
  TQelLayerItem& cu = *board->FLayers.GetFirstItemWithLayerID(1280);
  TQelShape* pad = cu.FShapes.GetItem(0);
  for (int i = 0; i < 100000; ++i)
    cu.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(i * 100, 1000), pad));
  auto doc = makePanel(std::move(board), 11, 10, mmBox(5, 5, 5, 5), mmPoint(3, 3));
  EXPECT_THROW(panelOf(*doc).Flatten(false), ERangeError);
  EXPECT_EQ(panelOf(*doc).FEmbeddeds.First()->Tag(), 0);  // refused before any copy
}

TEST(QelPanelFlatten, EmptyPanelIsAnAssertion) {
  auto doc = threeInARow();
  TQelStepContainer& panel = panelOf(*doc);
  while (panel.FInstances.Count() > 0) panel.FInstances.Delete(0);
  EXPECT_THROW(panel.Flatten(false), EAssertionFailed);
  EXPECT_EQ(panel.GetGenesisScriptInput(QStringLiteral("B")), QString());
}

TEST(QelPanelFlatten, TurnedCopiesLandWhereTheInstanceTransformPutsThem) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 180, 120), 2, 1, mmBox(20, 20, 20, 20),
                       mmPoint(15, 15));
  TQelStepContainer& panel = panelOf(*doc);
  TQelLayerItem& cu = *panel.FEmbeddeds.First()->FLayers.GetFirstItemWithLayerID(1281);
  TQelShape* pad = cu.FShapes.GetItem(0);
  const TQelPoint far(mm(179.123457), mm(119.876543));
  cu.AddFeature(std::make_unique<TQelFePadItem>(far, pad));
  TQelInstanceItem& inst = *panel.FInstances.Last();
  inst.FRotation = 90;
  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
  const TQelSetItem& set = *flat->FLayers.GetFirstItemWithLayerID(1281)->LastSet();
  const TQelPoint expected = inst.LocalToGlobalPoint(far);
  // Features turn in single precision, the instance transform exactly: a point this far out may
  // differ by a few nanometres, never by more.
  int64_t best = INT64_MAX;
  for (qsizetype f = 0; f < set.FeatureCount(); ++f)
    best = std::min(best, set.FFeatures.GetItem(f)->Location().SqrDistanceBetween(expected));
  EXPECT_LE(best, 32 * 32) << expected.AsText().toStdString();
}

TEST(QelPanelFlatten, TwoBoardsWithoutTabsOrScoringSendTheContourAsOutline) {
  auto doc = threeInARow();
  TQelStepContainer& panel = panelOf(*doc);
  panel.FInstances.Delete(2);  // B takes the third place, inside the frame
  const qsizetype b = panel.AddStepItem(makeBoard(QStringLiteral("B"), 8, 4));
  panel.AddInstance(panel.FEmbeddeds.GetItem(b), mmPoint(51, 5), 0, false);
  panel.CalculateBoundingBox(true);
  const auto flatHas = [](const TQelLayerItem& L, const QString& name) {
    int n = 0;
    for (qsizetype s = 0; s < L.SetCount(); ++s)
      for (qsizetype f = 0; f < L.FSets.GetItem(s)->FeatureCount(); ++f)
        n += L.FSets.GetItem(s)->FFeatures.GetItem(f)->Name() == name;
    return n;
  };
  // clang-format off
  const struct { const char* name; bool twoBoards; } cases[] = {
      {"TwoBoards", true},   // contour and outline change places
      {"OneBoard", false},   // the layers stay as they are
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.twoBoards) panel.FInstances.Delete(panel.FInstances.Count() - 1), panel.PurgeEmbeddeds();
    ASSERT_EQ(panel.FEmbeddeds.Count(), c.twoBoards ? 2 : 1);
    const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
    const TQelLayerItem& contour = *flat->FLayers.GetFirstItemWithLayerID(c.twoBoards ? 260 : 256);
    const TQelLayerItem& outline = *flat->FLayers.GetFirstItemWithLayerID(c.twoBoards ? 256 : 260);
    // The boards' rout, renumbered for manufacture, and the panel's own "Outer" go together.
    EXPECT_EQ(flatHas(contour, QStringLiteral("SlotUnPlated")), c.twoBoards ? 3 : 2);
    EXPECT_EQ(flatHas(contour, QStringLiteral("Outer")), 1);
    // Names go with the layer IDs: the file named as the outline carries the cutter's path.
    const QString contourName =
        c.twoBoards ? QStringLiteral("-outline.gbr") : QStringLiteral("-contour.gbr");
    EXPECT_TRUE(contour.Name().endsWith(contourName)) << contour.Name().toStdString();
    // The outline keeps the boards' outlines only: its own "Outer" is dropped.
    EXPECT_EQ(outline.FeatureCount(), c.twoBoards ? 3 : 2);
    EXPECT_EQ(flatHas(outline, QStringLiteral("Outer")), 0);
    const QString outlineName =
        c.twoBoards ? QStringLiteral("-contour.gbr") : QStringLiteral("-outline.gbr");
    EXPECT_TRUE(outline.Name().endsWith(outlineName)) << outline.Name().toStdString();
  }
}

// With an outer copper fill, the first set of each outer copper layer of the flat panel (the
// panel's own, where the fill lies) is named "CopperFill"; inner layers and panels without outer
// fill keep their names.
TEST(QelPanelFlatten, OuterFillSetNamedOnTheOuterCopperLayers) {
  for (bool filled : {false, true}) {
    SCOPED_TRACE(filled ? "outer fill" : "no fill");
    auto doc = threeInARow();
    TQelStepContainer& panel = panelOf(*doc);
    auto inner = std::make_unique<TQelLayerItem>(1282);
    inner->SetName(QStringLiteral("A-inner.gbr"));
    panel.FLayers.Add(std::move(inner));
    if (filled) panel.AddCopperFill(true, true, false, mm(0.3));
    ASSERT_EQ(panel.HasCopperFill(), filled ? QStringLiteral("OUTER, INNER") : QStringLiteral("NO"));
    const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
    for (int32_t id : {1280, 1281, 1282}) {
      SCOPED_TRACE(id);
      const TQelLayerItem& L = *flat->FLayers.GetFirstItemWithLayerID(id);
      if (L.SetCount() == 0) {
        EXPECT_FALSE(filled);  // the fill gives every copper layer a set
        continue;
      }
      const bool named = L.FSets.First()->Name() == QStringLiteral("CopperFill");
      EXPECT_EQ(named, filled && id != 1282);
    }
  }
}

namespace {

// A 2 mm inner rout tool (D80) with one slot on the board's contour layer.
void addInnerRout(TQelStepItem& board) {
  TQelLayerItem& rout = *board.FLayers.GetFirstItemWithLayerID(256);
  auto tool = std::make_unique<TQelShDrillTool>(mm(2), false);
  tool->SetTag(80);
  TQelShape* t = rout.FShapes.Add(std::move(tool));
  auto slot = std::make_unique<TQelFeSlotItem>(mmPoint(2, 2), t, false);
  slot->AddSegment(std::make_unique<TQelPolyStepItem>(mmPoint(2, 3)));
  slot->CalculateBoundingBox();
  rout.AddFeature(std::move(slot));
}

}  // namespace

// Two different boards: the second board's tools join the numbers the first board's took, on the
// contour and on the outline layer, and the outline loses every feature named like the outer rout.
TEST(QelPanelFlatten, ASecondBoardsToolsJoinTheFirstBoards) {
  auto doc = threeInARow();
  TQelStepContainer& panel = panelOf(*doc);
  panel.FInstances.Delete(2);
  const qsizetype b = panel.AddStepItem(makeBoard(QStringLiteral("B"), 8, 4));
  panel.AddInstance(panel.FEmbeddeds.GetItem(b), mmPoint(51, 5), 0, false);
  // A scoring tool on the panel keeps contour and outline in their places.
  auto scoring = std::make_unique<TQelShDrillTool>(500000, false);
  scoring->SetTag(95);
  panel.FLayers.GetFirstItemWithLayerID(256)->FShapes.Add(std::move(scoring));
  ASSERT_TRUE(panel.GetHasScoring());
  for (qsizetype e = 0; e < panel.FEmbeddeds.Count(); ++e) {
    TQelStepItem& board = *panel.FEmbeddeds.GetItem(e);
    addInnerRout(board);
    TQelLayerItem& outline = *board.FLayers.GetFirstItemWithLayerID(260);
    outline.FShapes.GetItem(0)->SetTag(91);
    if (e == 0) {  // a feature the outline must not keep, whatever the case of its name
      auto extra = std::make_unique<TQelFeSlotItem>(mmBox(1, 1, 4, 4), outline.FShapes.GetItem(0));
      extra->SetName(QStringLiteral("board outer"));
      outline.AddFeature(std::move(extra));
    }
  }
  panel.CalculateBoundingBox(true);
  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);

  const TQelLayerItem& contour = *flat->FLayers.GetFirstItemWithLayerID(256);
  const TQelShape* t71 = shapeNamed(contour, QStringLiteral("71"));
  ASSERT_TRUE(t71);
  EXPECT_EQ(static_cast<const TQelShDrillTool*>(t71)->Width(), mm(2));
  EXPECT_FALSE(shapeNamed(contour, QStringLiteral("72")));
  int on71 = 0;
  for (qsizetype f = 0; f < contour.LastSet()->FeatureCount(); ++f)
    on71 += contour.LastSet()->FFeatures.GetItem(f)->Shape() == t71;
  EXPECT_EQ(on71, 3);  // A twice, B once
  // Both boards' 2.4 mm outer cutters become the one tool "70": a second "70" would define the
  // same tool number twice in the rout file.
  const TQelShape* t70 = shapeNamed(contour, QStringLiteral("70"));
  ASSERT_TRUE(t70);
  int named70 = 0, on70 = 0;
  for (qsizetype s = 0; s < contour.ShapeCount(); ++s)
    named70 += contour.FShapes.GetItem(s)->Name() == QStringLiteral("70");
  for (qsizetype f = 0; f < contour.LastSet()->FeatureCount(); ++f)
    on70 += contour.LastSet()->FFeatures.GetItem(f)->Shape() == t70;
  EXPECT_EQ(named70, 1);
  EXPECT_EQ(on70, 3);  // every board's outer rout

  const TQelLayerItem& outline = *flat->FLayers.GetFirstItemWithLayerID(260);
  const TQelShape* t91 = shapeNamed(outline, QStringLiteral("91"));
  ASSERT_TRUE(t91);
  int named91 = 0;
  for (qsizetype s = 0; s < outline.ShapeCount(); ++s)
    named91 += outline.FShapes.GetItem(s)->Name() == QStringLiteral("91");
  EXPECT_EQ(named91, 1);
  // The boards' three outlines remain, all on the one tool; "board outer" and the frame's
  // "Outer" are gone.
  ASSERT_EQ(outline.FeatureCount(), 3);
  for (qsizetype f = 0; f < outline.LastSet()->FeatureCount(); ++f)
    EXPECT_EQ(outline.LastSet()->FFeatures.GetItem(f)->Shape(), t91);
}

// A product-number marker (D50) on a board turned a quarter becomes D51, moved by a text cell, and
// every board turned alike shares the one turned tool.
TEST(QelPanelFlatten, AMarkerOnATurnedBoardTakesTheTurnedCode) {
  auto doc = threeInARow();
  TQelStepContainer& panel = panelOf(*doc);
  TQelLayerItem& rout = *panel.FEmbeddeds.First()->FLayers.GetFirstItemWithLayerID(256);
  auto marker = std::make_unique<TQelShBasic>(mm(0.1), ShRound, 0.0f);
  marker->SetTag(50);
  marker->SetName(QStringLiteral("50"));
  TQelShape* m = rout.FShapes.Add(std::move(marker));
  rout.LastSet()->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(3, 2), m));
  panel.FInstances.GetItem(1)->FRotation = 90;
  panel.FInstances.GetItem(2)->FRotation = 90;
  const std::unique_ptr<TQelStepItem> flat = panel.Flatten(false);
  const TQelLayerItem& L = *flat->FLayers.GetFirstItemWithLayerID(256);
  const TQelShape* d50 = shapeNamed(L, QStringLiteral("50"));
  const TQelShape* d51 = shapeNamed(L, QStringLiteral("51"));
  ASSERT_TRUE(d50 && d51);
  EXPECT_EQ(d51->BoundBox.GetWidth(), mm(0.1));
  int named51 = 0;
  for (qsizetype s = 0; s < L.ShapeCount(); ++s)
    named51 += L.FShapes.GetItem(s)->Name() == QStringLiteral("51");
  EXPECT_EQ(named51, 1);

  std::vector<std::pair<int32_t, int32_t>> at50, at51;
  for (qsizetype f = 0; f < L.LastSet()->FeatureCount(); ++f) {
    const TQelFeature& feature = *L.LastSet()->FFeatures.GetItem(f);
    const std::pair<int32_t, int32_t> p{feature.Location().X, feature.Location().Y};
    if (feature.Shape() == d50) at50.push_back(p);
    if (feature.Shape() == d51) at51.push_back(p);
  }
  const TQelPoint l0 = panel.FInstances.GetItem(0)->FLocation;
  EXPECT_EQ(at50, (std::vector<std::pair<int32_t, int32_t>>{{l0.X + mm(3), l0.Y + mm(2)}}));
  ASSERT_EQ(at51.size(), 2u);
  // (3, 2) turned a quarter about the board's origin is (-2, 3); then the instance's place and
  // the marker's shift of one text cell (-1.7483, 0).
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    const TQelPoint l = panel.FInstances.GetItem(i)->FLocation;
    const TQelPoint expected(l.X - mm(2) - 1748300, l.Y + mm(3));
    int64_t best = INT64_MAX;
    for (const auto& [x, y] : at51)
      best = std::min(best, TQelPoint(x, y).SqrDistanceBetween(expected));
    EXPECT_LE(best, 32 * 32) << expected.AsText().toStdString();
  }
}

// A panel of panels (the stencil's two stacked copies), made as the panel page makes it: a panel
// panelized again. Each nested panel is flattened with the same marking choice, keeps its
// product-number layer until the top level drops it, and places its boards through both instances.
TEST(QelPanelFlatten, NestedPanelsFlattenThroughBothLevels) {
  auto doc = std::make_unique<TQelBoard>(false);
  doc->SetStep(makeBoard(QStringLiteral("A"), 20, 10));
  auto legend = std::make_unique<TQelLayerItem>(769);
  TQelShape* dot = legend->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
  legend->GetOrCreateSet(QStringLiteral("BV/UL"))
      ->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(2, 2), dot));
  doc->Step()->AddLayerItem(std::move(legend), QStringLiteral("A-legend"));
  TQelManipulator m(doc->Step());
  for (const bool doubleEmbed : {false, true}) {
    m.Initialize(doc->Step());
    m.Panelize(2, 1, mm(2.4), mmBox(5, 5, 5, 5), mmPoint(3, 3), false, false, false, false,
               PCSNormal, false, false, doubleEmbed, false, false);
  }
  TQelStepContainer& outer = panelOf(*doc);
  ASSERT_EQ(outer.FEmbeddeds.Count(), 2);
  TQelStepItem& board =
      *dynamic_cast<TQelStepContainer&>(*outer.FEmbeddeds.First()).FEmbeddeds.First();
  // Both copies keep a frame layer for every layer of their boards, and so does the outer panel.
  const auto ids = [](const TQelStepItem& step) {
    std::vector<int32_t> out;
    for (qsizetype l = 0; l < step.FLayers.Count(); ++l)
      out.push_back(step.FLayers.GetItem(l)->LayerID());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<int32_t> boardIDs = ids(board);
  ASSERT_GE(boardIDs.size(), 5u);
  EXPECT_EQ(ids(outer), boardIDs);
  for (qsizetype e = 0; e < outer.FEmbeddeds.Count(); ++e)
    EXPECT_EQ(ids(*outer.FEmbeddeds.GetItem(e)), boardIDs);
  // A panel of several boards carries a product-number layer.
  for (qsizetype e = 0; e < outer.FEmbeddeds.Count(); ++e)
    outer.FEmbeddeds.GetItem(e)->FLayers.Add(std::make_unique<TQelLayerItem>(4128));
  auto& nested = dynamic_cast<TQelStepContainer&>(*outer.FEmbeddeds.First());

  // Below the top level the product-number layer stays; the top level drops it.
  EXPECT_TRUE(nested.Flatten(false)->FLayers.GetFirstItemWithLayerID(4128));
  const std::unique_ptr<TQelStepItem> flat = outer.Flatten(false);
  EXPECT_FALSE(flat->FLayers.GetFirstItemWithLayerID(4128));
  const TQelLayerItem* legendOut = flat->FLayers.GetFirstItemWithLayerID(769);
  ASSERT_TRUE(legendOut);
  EXPECT_FALSE(legendOut->FSets.GetItemByName(QStringLiteral("BV/UL")));
  const std::unique_ptr<TQelStepItem> kept = outer.Flatten(true);
  const TQelSetItem* marking =
      kept->FLayers.GetFirstItemWithLayerID(769)->FSets.GetItemByName(QStringLiteral("BV/UL"));
  ASSERT_TRUE(marking);
  EXPECT_EQ(marking->FeatureCount(), 4);  // two boards in each of the two copies

  // Each board's pad at outer place + inner place + the pad's place on the board.
  const TQelPoint centre =
      board.FLayers.GetFirstItemWithLayerID(1280)->LastSet()->FFeatures.First()->Location();
  std::vector<std::pair<int32_t, int32_t>> expected, got;
  for (qsizetype o = 0; o < outer.FInstances.Count(); ++o) {
    const TQelInstanceItem& oi = *outer.FInstances.GetItem(o);
    const auto& step = dynamic_cast<const TQelStepContainer&>(*oi.FStep);
    for (qsizetype i = 0; i < step.FInstances.Count(); ++i) {
      const TQelPoint l = step.FInstances.GetItem(i)->FLocation;
      expected.push_back({oi.FLocation.X + l.X + centre.X, oi.FLocation.Y + l.Y + centre.Y});
    }
  }
  const TQelLayerItem& cu = *flat->FLayers.GetFirstItemWithLayerID(1280);
  for (qsizetype s = 0; s < cu.SetCount(); ++s)
    for (qsizetype f = 0; f < cu.FSets.GetItem(s)->FeatureCount(); ++f) {
      const TQelFeature& feature = *cu.FSets.GetItem(s)->FFeatures.GetItem(f);
      if (feature.Shape() && feature.Shape()->BoundBox.GetWidth() == mm(1))
        got.push_back({feature.Location().X, feature.Location().Y});
    }
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);

  // A board layer the nested panel has no layer for would leave the flat steps unequal.
  auto stray = std::make_unique<TQelLayerItem>(1282);
  stray->SetName(QStringLiteral("A-inner.gbr"));
  board.FLayers.Add(std::move(stray));
  EXPECT_THROW(outer.Flatten(false), EAssertionFailed);
}
