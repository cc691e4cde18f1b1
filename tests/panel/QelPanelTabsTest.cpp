// Break-off tabs: automatic and manual placement, the spacing and near-vertex rules, mutual tabs
// of neighbours, holes and their copper conflicts, derived drills and mask openings.

#include "PanelTestKit.h"
#include "ScopedUserFormat.h"
#include "board/QelFeSegment.h"
#include "board/QelFeTab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

TQelFeTabItem* tab(const TQelInstanceItem& inst, qsizetype i) {
  return static_cast<TQelFeTabItem*>(inst.FTabs.GetItem(i));
}

// A board of the given box whose "Outer" rout is the closed path drawn by path (from start, with
// a 2.4 mm cutter), for routs with arcs; its outline and a pad on each copper layer as in the kit.
std::unique_ptr<TQelStepItem> routedBoard(const TQelBox& box,
                                          TQelPoint start,
                                          const std::function<void(TQelFeSlotItem&)>& path) {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  step->SetName(QStringLiteral("R"));
  auto outline = std::make_unique<TQelLayerItem>(260);
  TQelShape* thin = outline->FShapes.Add(std::make_unique<TQelShDrillTool>(100000, false));
  outline->AddFeature(std::make_unique<TQelFeSlotItem>(box, thin));
  step->AddLayerItem(std::move(outline), QStringLiteral("R-outline.gbr"));
  auto rout = std::make_unique<TQelLayerItem>(256);
  auto tool = std::make_unique<TQelShDrillTool>(mm(2.4), false);
  tool->SetTag(90);
  auto outer = std::make_unique<TQelFeSlotItem>(start, rout->FShapes.Add(std::move(tool)), false);
  path(*outer);
  outer->SetName(QStringLiteral("Outer"));
  outer->SetOriginallyClosed(true);
  outer->CalculateBoundingBox();
  for (qsizetype i = 0; i < outer->Segments().Count(); ++i)
    step->FProfileRoute.Add(outer->Segments().GetItem(i)->Clone(TQelPoint(), 0, false));
  rout->AddFeature(std::move(outer));
  step->AddLayerItem(std::move(rout), QStringLiteral("R-contour.gbr"));
  for (int32_t id : {1280, 1281, 768}) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
    layer->AddFeature(std::make_unique<TQelFePadItem>(box.GetCenter(), pad));
    step->AddLayerItem(std::move(layer), QStringLiteral("R-") + QString::number(id));
  }
  step->CalculateBoundingBox(true);
  return step;
}

bool near(TQelPoint a, TQelPoint b, int32_t tolerance = 5) {
  return std::abs(a.X - b.X) <= tolerance && std::abs(a.Y - b.Y) <= tolerance;
}

TEST(QelPanelTabs, CentreTabsByTheLengthOfTheRout) {
  // The rout runs 1.2 mm outside the board: its horizontal steps are w + 2.4 mm long.
  // clang-format off
  const struct { const char* name; double width; int bottom; std::vector<double> xs; } cases[] = {
      {"FiveTabWidths", 7.6,    0, {}},
      {"JustUnder100",  97.599, 1, {-1.2 + 99.999 / 2}},
      {"Exactly100",    97.6,   2, {-1.2 + 100.0 / 3, -1.2 + 200.0 / 3}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = makePanel(makeBoard(QStringLiteral("A"), c.width, 20), 1, 1, mmBox(5, 5, 5, 5),
                         TQelPoint());
    TQelInstanceItem& inst = *panelOf(*doc).FInstances.First();
    TQelShTab hole(mm(2), 0, 0, 0, 0, 0);
    inst.AddTabs(true, false, &hole, nullptr);
    std::vector<double> bottom;
    for (qsizetype i = 0; i < inst.TabCount(); ++i)
      if (tab(inst, i)->Location().Y == mm(-1.2))
        bottom.push_back(tab(inst, i)->Location().X / 1e6);
    ASSERT_EQ(int(bottom.size()), c.bottom);
    std::sort(bottom.begin(), bottom.end());
    for (size_t i = 0; i < c.xs.size(); ++i) EXPECT_NEAR(bottom[i], c.xs[i], 1e-6);
    // The 22.4 mm sides get one tab each, whatever the width.
    EXPECT_EQ(inst.TabCount(), c.bottom * 2 + 2);
  }
}

// A board whose rout is too short for a centre tab gets one in the middle of each side, on the
// rout (half a route width outside its box), counted as automatic centre tabs; not on a scored
// panel, whose boards are held by the scoring.
TEST(QelPanelTabs, ShortRoutsGetATabInTheMiddleOfEachSide) {
  for (const bool scored : {false, true}) {
    SCOPED_TRACE(scored ? "Scored" : "Routed");
    // 7 x 7 mm: each step of the rout is 9.4 mm, less than five tab widths of 2 mm.
    auto doc =
        makePanel(makeBoard(QStringLiteral("A"), 7, 7), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
    TQelStepContainer& panel = panelOf(*doc);
    if (scored)  // scoring is cut with the contour layer's 0.5 mm tool
      panel.FLayers.GetFirstItemWithLayerID(256)->FShapes.Add(
          std::make_unique<TQelShDrillTool>(mm(0.5), false));
    ASSERT_EQ(panel.GetHasScoring(), scored);
    TQelInstanceItem& inst = *panel.FInstances.First();
    panel.AddTabs(mm(2), mm(0.5), mm(0.25), 0, true, false);
    if (scored) {
      EXPECT_EQ(inst.TabCount(), 0);
      continue;
    }
    std::vector<TQelPoint> at;
    for (qsizetype i = 0; i < inst.TabCount(); ++i) {
      at.push_back(tab(inst, i)->Location());
      EXPECT_EQ(tab(inst, i)->SlotLocation(), TlCenter);
      EXPECT_FALSE(tab(inst, i)->PlacedManually());
      EXPECT_EQ(tab(inst, i)->Shape()->Name(), QStringLiteral("auto-Hole"));
    }
    EXPECT_EQ(at, (std::vector<TQelPoint>{mmPoint(3.5, -1.2), mmPoint(8.2, 3.5),
                                          mmPoint(3.5, 8.2), mmPoint(-1.2, 3.5)}));
  }
}

TEST(QelPanelTabs, HolesSpacingAndCorners) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 30, 20), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& inst = *panel.FInstances.First();
  // Tab 2 mm on a 2.4 mm rout, holes 0.5 mm 0.25 mm apart: pitch 0.75, (0.75 + 2.2) div 0.75 = 3,
  // so 5 holes.
  TQelShTab holes(mm(2), mm(0.5), mm(0.25), 0, 0, 0);
  TQelShTab plain(mm(2), 0, 0, 0, 0, 0);
  ASSERT_TRUE(
      inst.AddTab(mmPoint(10, -1.2), &plain, mm(2.4), 0, false, true, true, TlCenter, 0, 0, false));
  EXPECT_EQ(inst.GetTabHoleDia(), 0);  // a tab without holes is skipped
  ASSERT_TRUE(
      inst.AddTab(mmPoint(20, -1.2), &holes, mm(2.4), 0, false, true, true, TlCenter, 0, 0, false));
  EXPECT_EQ(inst.GetTabHoleCount(), 5);
  EXPECT_EQ(inst.GetTabHoleDia(), mm(0.5));
  // A second tab whose doubled box touches the first is not added.
  EXPECT_FALSE(inst.AddTab(mmPoint(15.5, -1.2), &plain, mm(2.4), 0, false, true, true, TlCenter, 0,
                           0, false));
  EXPECT_TRUE(
      inst.AddTab(mmPoint(27, -1.2), &plain, mm(2.4), 0, false, true, true, TlCenter, 0, 0, false));

  // Automatic corners: four outer corners of a rectangular rout, each on both of its steps.
  panel.AddTabs(mm(2), mm(0.5), mm(0.25), 0, false, true);
  int corners = 0;
  for (qsizetype i = 0; i < inst.TabCount(); ++i)
    corners += tab(inst, i)->Shape()->Name() == QStringLiteral("auto-NonHole");
  EXPECT_EQ(corners, 8);
  EXPECT_EQ(inst.TabCount(), 8 + 3);  // the manual tabs stay
  // One removal hole per corner (both corner tabs stand there); with a 2.4 mm rout they are
  // 4.5 mm, and a second call adds none.
  const int removal = panel.PlaceCornerTabRemovalHoles();
  EXPECT_EQ(removal, 4);
  EXPECT_EQ(panel.PlaceCornerTabRemovalHoles(), 0);
  const TQelLayerItem& layer262 = *panel.FLayers.GetFirstItemWithLayerID(262);
  EXPECT_EQ(static_cast<TQelShDrillTool*>(layer262.FShapes.First())->Width(), mm(4.5));
  // Asking for neither removes the automatic tabs and keeps the manual ones.
  panel.AddTabs(mm(2), 0, 0, 0, false, false);
  EXPECT_EQ(inst.TabCount(), 3);
  EXPECT_EQ(
      panel.FLayers.GetFirstItemWithLayerID(262)->FSets.GetItemByName(QStringLiteral("TABREMOVAL")),
      nullptr);
}

// Corner tabs stand only at the rout's outer corners of a right angle: not at the inner corner of
// an L, and not at the ends of a slanted side (80.5 and 99.5 degrees), each of which is an outer
// corner; at every corner that qualifies, one tab from each of its two steps.
TEST(QelPanelTabs, CornerTabsOnlyAtOuterRightAngles) {
  using Corners = std::vector<std::pair<TQelPoint, TQelTabLocEnum>>;
  const std::vector<TQelPoint> lShape = {mmPoint(40, 0),  mmPoint(40, 15), mmPoint(20, 15),
                                         mmPoint(20, 30), mmPoint(0, 30),  mmPoint(0, 0)};
  const std::vector<TQelPoint> slanted = {mmPoint(40, 0), mmPoint(35, 30), mmPoint(0, 30),
                                          mmPoint(0, 0)};
  auto both = [](std::initializer_list<TQelPoint> at) {
    Corners r;
    for (const TQelPoint& p : at) r.insert(r.end(), {{p, TlStart}, {p, TlEnd}});
    return r;
  };
  // clang-format off
  const struct { const char* name; const std::vector<TQelPoint>* path; Corners tabs; } cases[] = {
      {"LShape",  &lShape,  both({mmPoint(40, 0), mmPoint(40, 15), mmPoint(20, 30),
                                  mmPoint(0, 30), mmPoint(0, 0)})},
      {"Slanted", &slanted, both({mmPoint(0, 30), mmPoint(0, 0)})},
  };
  // clang-format on
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto board = routedBoard(mmBox(0, 0, 40, 30), TQelPoint(), [&](TQelFeSlotItem& s) {
      for (const TQelPoint& end : *k.path) s.AddSegment(std::make_unique<TQelPolyStepItem>(end));
    });
    auto doc = makePanel(std::move(board), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
    TQelInstanceItem& inst = *panelOf(*doc).FInstances.First();
    ASSERT_EQ(inst.AbsoluteLocation(), mmPoint(5, 5));
    TQelShTab hole(mm(2), 0, 0, 0, 0, 0), nonHole(mm(2), 0, 0, 0, 0, 0);
    inst.AddTabs(false, true, &hole, &nonHole);
    Corners got;
    for (qsizetype i = 0; i < inst.TabCount(); ++i) {
      EXPECT_EQ(tab(inst, i)->Shape(), &nonHole);
      got.emplace_back(tab(inst, i)->Location(), tab(inst, i)->SlotLocation());
    }
    Corners want = k.tabs;
    auto order = [](const auto& a, const auto& b) {
      return std::tie(a.first.X, a.first.Y, a.second) < std::tie(b.first.X, b.first.Y, b.second);
    };
    std::sort(got.begin(), got.end(), order);
    std::sort(want.begin(), want.end(), order);
    EXPECT_EQ(got, want);
  }
}

TEST(QelPanelTabs, TabAtAPointKeepsToTheRout) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelInstanceItem& inst = *panelOf(*doc).FInstances.First();
  TQelShTab shape(mm(2), 0, 0, 0, 0, 0);
  // The rout's bottom step runs at y = 3.8 mm from x = 3.8 to 16.2 mm.
  // clang-format off
  const struct { const char* name; TQelPoint at; TAddTabResultEnum result; } cases[] = {
      {"OnTheRout",            mmPoint(10, 3.8),  ATSuccess},
      {"NextToThatTab",        mmPoint(11, 3.8),  ATTooNearExistingTab},
      {"FartherThanSlotBy2.2", mmPoint(13, 5),    ATNoSlotNear},
      {"NearOneEndOnly",       mmPoint(4.5, 3.8), ATNoSlotNear},
      {"OutsideTheRouteBox",   mmPoint(30, 3.8),  ATNoSlotNear},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(inst.AddTabs(c.at, &shape, true, true), c.result) << c.name;
  ASSERT_EQ(inst.TabCount(), 1);
  EXPECT_EQ(tab(inst, 0)->Location(), mmPoint(5, -1.2));  // relative to the board's location
  EXPECT_TRUE(tab(inst, 0)->PlacedManually());
  EXPECT_EQ(inst.AddTabs(mmPoint(13, 3.8), &shape, false, true), ATNoSlotNear);  // "Outer" refused
}

// A click on a rout edge shorter than the tab: the tab reaches into the steps on both sides, so it
// is placed only where those run on the edge's way (a corner before the edge is a corner tab), and
// on an arc it snaps to the edge's end.
TEST(QelPanelTabs, TabsOverShortEdges) {
  const double h = 1.2;  // the cutter's centre runs 1.2 mm outside the board
  using Path = std::vector<std::pair<TQelPoint, TQelPoint>>;  // end, arc centre ((0, 0): a line)
  const TQelPoint c = mmPoint(10, 10);  // the arcs' centre, 5 mm from (15, 10), (14, 13), (13, 14)
  const Path split = {{mmPoint(15, -h), {}},     {mmPoint(16, -h), {}},   {mmPoint(31.2, -h), {}},
                      {mmPoint(31.2, 31.2), {}}, {mmPoint(-h, 31.2), {}}, {mmPoint(-h, -h), {}}};
  const Path turns = {{mmPoint(31.2, -h), {}},   {mmPoint(31.2, 0), {}},  {mmPoint(31.2, 30), {}},
                      {mmPoint(31.2, 31.2), {}}, {mmPoint(-h, 31.2), {}}, {mmPoint(-h, -h), {}}};
  const Path arcs = {{mmPoint(15, -h), {}}, {mmPoint(15, 10), {}}, {mmPoint(14, 13), c},
                     {mmPoint(13, 14), c},  {mmPoint(10, 15), c},  {mmPoint(-h, 15), {}},
                     {mmPoint(-h, -h), {}}};
  Path arcThenLine = arcs;
  arcThenLine[4] = {mmPoint(-h, 14), {}};
  arcThenLine.erase(arcThenLine.begin() + 5);
  const double d = 5 / std::sqrt(2.0);  // the middle of the arc from (14, 13) to (13, 14)
  // clang-format off
  const struct {
    const char* name; const Path* path; TQelPoint click; TAddTabResultEnum result;
    TQelPoint at; float angle;
  } cases[] = {
      {"StepsOnOneLine",  &split,       mmPoint(15.5, -h),    ATSuccess,   mmPoint(15.5, -h), 0},
      {"AfterACorner",    &turns,       mmPoint(31.2, -0.4),  ATSuccess,   mmPoint(31.2, -0.4), 90},
      {"BeforeACorner",   &turns,       mmPoint(31.2, 30.4),  ATNoSlotNear, {}, 0},
      {"ArcAmongItsKind", &arcs,        mmPoint(10 + d, 10 + d), ATSuccess, mmPoint(13, 14), 0},
      {"ArcBeforeALine",  &arcThenLine, mmPoint(10 + d, 10 + d), ATNoSlotNear, {}, 0},
  };
  // clang-format on
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    auto board = routedBoard(mmBox(0, 0, 30, 30), mmPoint(-h, -h), [&](TQelFeSlotItem& s) {
      for (const auto& [end, centre] : *k.path)
        s.AddSegment(centre == TQelPoint()
                         ? std::make_unique<TQelPolyStepItem>(end)
                         : std::make_unique<TQelPolyStepItem>(end, centre, psCCWArc));
    });
    auto doc = makePanel(std::move(board), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
    TQelInstanceItem& inst = *panelOf(*doc).FInstances.First();
    ASSERT_EQ(inst.AbsoluteLocation(), mmPoint(5, 5));
    TQelShTab shape(mm(2), 0, 0, 0, 0, 0);
    const TQelPoint click(k.click.X + mm(5), k.click.Y + mm(5));
    ASSERT_EQ(inst.AddTabs(click, &shape, true, true), k.result);
    if (k.result != ATSuccess) {
      EXPECT_EQ(inst.TabCount(), 0);
      continue;
    }
    ASSERT_EQ(inst.TabCount(), 1);
    EXPECT_TRUE(near(tab(inst, 0)->Location(), k.at))
        << tab(inst, 0)->Location().AsText().toStdString();
    EXPECT_EQ(tab(inst, 0)->SlotAngle(), k.angle);
    EXPECT_EQ(tab(inst, 0)->SlotArcCenter(), k.path == &arcs ? c : TQelPoint());
  }
}

TEST(QelPanelTabs, ManualClicksAndDrags) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(6, 0));
  TQelStepContainer& panel = panelOf(*doc);
  // A click outside the panel places nothing and makes no shape.
  EXPECT_EQ(panel.AddTabs(mmPoint(-5, -5), mmPoint(-5, -5), mm(2), 0, 0, 0, false, true, true), 0);
  EXPECT_TRUE(panel.FTabShapes.IsEmpty());
  // A drag along the bottom rout leaves no tab on it; one across it does.
  EXPECT_EQ(panel.AddTabs(mmPoint(6, 3.8), mmPoint(14, 3.8), mm(2), 0, 0, 0, false, true, true), 0);
  EXPECT_TRUE(panel.FTabShapes.IsEmpty());
  EXPECT_EQ(panel.AddTabs(mmPoint(10, 2.9), mmPoint(10, 4.7), mm(2), 0, 0, 0, false, true, true),
            1);
  ASSERT_EQ(panel.FTabShapes.Count(), 1);
  EXPECT_EQ(panel.FTabShapes.First()->Name(), QStringLiteral("manual"));
  // A click copied to every board of the step: the same place on the other board, and the
  // opposite side on both (the first board has its tab there already).
  EXPECT_EQ(panel.AddTabs(mmPoint(10, 11.2), mmPoint(10, 11.2), mm(2), 0, 0, 0, true, true, true),
            3);
  EXPECT_EQ(panel.GetTabCount(), 4);
  EXPECT_EQ(panel.GetMinTabCount(), 2);
  // Deleting at one board deletes at the same place on every board.
  EXPECT_EQ(panel.DeleteTabs(TQelBox::CreateCentered(mm(1), mmPoint(10, 11.2)), true), 2);
  EXPECT_EQ(panel.GetTabCount(), 2);
}

TEST(QelPanelTabs, NeighboursShareTabsOnTheirChannel) {
  // Two boards 2.4 mm apart share the rout between them at x = 16.2 mm.
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5), mmPoint(2.4, 0));
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& left = *panel.FInstances.GetItem(0);
  TQelInstanceItem& right = *panel.FInstances.GetItem(1);
  ASSERT_EQ(right.Location(), mmPoint(17.4, 5));
  TQelShTab shape(mm(2), 0, 0, 0, 0, 0);
  ASSERT_TRUE(left.AddTab(mmPoint(11.2, 2.5), &shape, mm(2.4), 90, false, true, true, TlCenter, 0,
                          0, false));
  ASSERT_TRUE(right.AddTab(mmPoint(-1.2, 3), &shape, mm(2.4), 90, false, true, true, TlCenter, 0, 0,
                           false));
  panel.AdjustOverlappingTabs();
  // Both meet half-way, moving along the channel only.
  EXPECT_EQ(left.FTabs.First()->Location(), mmPoint(11.2, 2.75));
  EXPECT_EQ(right.FTabs.First()->Location(), mmPoint(-1.2, 2.75));
  panel.RemoveSingleMutualTabs();
  EXPECT_EQ(panel.GetTabCount(), 2);
  // A partner farther along the channel than one tab width is found by the search and both
  // go to the middle of the shared stretch of rout (3.8 to 11.2 mm).
  right.FTabs.First()->SetLocation(mmPoint(-1.2, 0.75));
  panel.AdjustOverlappingTabs();
  EXPECT_EQ(left.FTabs.First()->Location(), mmPoint(11.2, 2.5));
  EXPECT_EQ(right.FTabs.First()->Location(), mmPoint(-1.2, 2.5));
  // Without its partner a tab on a shared channel would be cut by the neighbour's rout.
  right.FTabs.Clear();
  panel.RemoveSingleMutualTabs();
  EXPECT_EQ(panel.GetTabCount(), 0);
}

TEST(QelPanelTabs, HoleConflictsWithCopperNameTheLayers) {
  auto doc = makePanelWithCopperAlongTheSouthEdge();
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& inst = *panel.FInstances.First();
  EXPECT_EQ(panel.GetTabHoleCprConflicts(), QString());
  TQelShTab shape(mm(2), mm(0.5), mm(0.25), 0, 0, 0);
  panel.FTabShapes.Add(std::make_unique<TQelShTab>(shape));
  TQelShTab* owned = static_cast<TQelShTab*>(panel.FTabShapes.First());
  // Holes on the board's side of the rout: flags chosen so that the row lies inside.
  for (bool cw : {false, true}) {
    inst.FTabs.Clear();
    inst.AddTab(mmPoint(5, -1.2), owned, mm(2.4), 0, cw, true, true, TlCenter, 0, 0, false);
    if (tab(inst, 0)->GetTabHoleLocations(inst.Location()).front().Y >= mm(5)) break;
  }
  TQelIntegers layers;
  const TQelPoints points = inst.GetTabHoleCprConflictsAsPoints(layers);
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points.size(), layers.size());
  const QString lines = inst.GetTabHoleCprConflictsAsString();
  EXPECT_TRUE(lines.endsWith(QStringLiteral("\n\r")));
  EXPECT_TRUE(lines.startsWith(QStringLiteral("(10.0, 3.8), A-1280")));
  {  // read by the user: the numbers in the user's format
    ScopedUserFormat format(ScopedUserFormat::german());
    EXPECT_TRUE(inst.GetTabHoleCprConflictsAsString().startsWith(QStringLiteral("(10,0, 3,8), A-1280")))
        << inst.GetTabHoleCprConflictsAsString().toStdString();
  }
  EXPECT_EQ(panel.GetTabHoleCprConflicts(), QStringLiteral("A-1280 and A-1281"));
  // Moved off the copper, nothing conflicts.
  tab(inst, 0)->SetLocation(mmPoint(9, -1.2));
  EXPECT_EQ(panel.GetTabHoleCprConflicts(), QString());
}

TEST(QelPanelTabs, MaskOpeningsPreDrillsShapesAndTheStream) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 30, 20), 2, 1, mmBox(5, 5, 5, 5), mmPoint(6, 0));
  TQelStepContainer& panel = panelOf(*doc);
  EXPECT_FALSE(panel.HasTabSldRemoval());
  panel.AddTabs(mm(2), mm(0.5), mm(0.25), 0, true, true);
  ASSERT_GT(panel.GetTabCount(), 0);
  EXPECT_EQ(panel.FTabShapes.Count(), 2);
  panel.RemoveSolderMaskFromTabs(false);
  EXPECT_TRUE(panel.HasTabSldRemoval());
  EXPECT_TRUE(panel.RemoveSolderMaskOpeningsFromTabs());
  EXPECT_FALSE(panel.HasTabSldRemoval());
  panel.RemoveSolderMaskFromTabs(true);  // holes only
  EXPECT_FALSE(panel.HasTabSldRemoval());

  auto drill = std::make_unique<TQelLayerItem>(766);
  drill->SetName(QStringLiteral("A-drill.gbr"));
  panel.FLayers.Add(std::move(drill));
  const int predrills = panel.PlaceTabPreDrills();
  EXPECT_GT(predrills, 0);
  EXPECT_EQ(panel.PlaceTabPreDrills(), 0);  // never twice at one place

  // Flattened, every perforation hole becomes an unplated hole of "TabTool" on the drill layer.
  TQelListLayer flat;
  flat.Add(std::make_unique<TQelLayerItem>(766));
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
    panel.FInstances.GetItem(i)->FlattenTabs(flat);
  const TQelLayerItem& holes = *flat.GetFirstItemWithLayerID(766);
  EXPECT_EQ(holes.FeatureCount(), panel.GetTabHoleCount());
  EXPECT_EQ(holes.FShapes.GetItem(0)->Name(), QStringLiteral("TabTool"));

  const QByteArray first = streamBytes(*doc);
  EXPECT_EQ(first.toHex().toStdString(), streamBytes(*readBack(first)).toHex().toStdString());

  panel.SetTabShapes(mm(3), mm(0.6), mm(0.3), 0, 7, 8);
  for (qsizetype i = 0; i < panel.FTabShapes.Count(); ++i) {
    const auto* s = static_cast<const TQelShTab*>(panel.FTabShapes.GetItem(i));
    EXPECT_EQ(s->Width(), mm(3));
    EXPECT_EQ(s->HoleDia(), s->Name() == QStringLiteral("auto-NonHole") ? 0 : mm(0.6));
  }
  EXPECT_EQ(panel.FLayers.GetFirstItemWithLayerID(766)->FSets.GetItemByName(
                QStringLiteral("TABPREDRILL")),
            nullptr);

  TQelStepContainer empty(nullptr);
  EXPECT_EQ(empty.GetMinTabCount(), 2147483647);
  empty.FTabShapes.Add(std::make_unique<TQelShTab>(mm(2), 0, 0, 0, 0, 0));
  empty.PurgeTabShapes();
  EXPECT_TRUE(empty.FTabShapes.IsEmpty());
  EXPECT_EQ(empty.GetMinimumTabHoleDiameter(), 2147483647);
  EXPECT_EQ(panel.GetMinimumTabHoleDiameter(), mm(0.6));
}

// Tabs on arcs of the rout. A quarter disc of 30 mm whose arc is centred on the board's south-west
// corner, the origin tabs count from: its centre tab stands on the arc half-way (45 degrees, at
// the rout's radius of 31.2 mm) with the arc centre kept as (1, 1), since (0, 0) would mean a
// straight rout; its gap ends lie 2.2 mm of arc (half of tab and slot width) to either side,
// clockwise first. A half disc whose two quarter arcs meet at the top gets a corner tab there,
// at the end of the first arc, about the arc's own centre.
TEST(QelPanelTabs, TabsOnArcRouts) {
  const int32_t h = mm(1.2);  // the cutter's centre runs 1.2 mm outside the board
  auto quarter = routedBoard(mmBox(0, 0, 30, 30), TQelPoint(-h, -h), [&](TQelFeSlotItem& s) {
    s.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(mm(31.2), -h)));
    s.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(mm(31.2), 0)));
    s.AddSegment(
        std::make_unique<TQelPolyStepItem>(TQelPoint(0, mm(31.2)), TQelPoint(0, 0), psCCWArc));
    s.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(-h, mm(31.2))));
    s.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(-h, -h)));
  });
  auto doc = makePanel(std::move(quarter), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelInstanceItem& inst = *panelOf(*doc).FInstances.First();
  ASSERT_EQ(inst.AbsoluteLocation(), mmPoint(5, 5));
  TQelShTab hole(mm(2), 0, 0, 0, 0, 0);
  inst.AddTabs(true, false, &hole, nullptr);
  std::vector<const TQelFeTabItem*> arcTabs, straight;
  for (qsizetype i = 0; i < inst.TabCount(); ++i)
    (tab(inst, i)->IsArcTab() ? arcTabs : straight).push_back(tab(inst, i));
  ASSERT_EQ(arcTabs.size(), 1u);
  const TQelFeTabItem& onArc = *arcTabs[0];
  const int32_t r45 = 22061732;  // 31.2 mm / sqrt(2)
  EXPECT_TRUE(near(onArc.Location(), TQelPoint(r45, r45), 1))
      << onArc.Location().AsText().toStdString();
  EXPECT_EQ(onArc.SlotArcCenter(), TQelPoint(1, 1));
  EXPECT_EQ(onArc.SlotAngle(), 0.0f);
  EXPECT_EQ(onArc.SlotLocation(), TlCenter);
  EXPECT_TRUE(near(onArc.GetSlotHoleLocation(inst.AbsoluteLocation(), true),
                   TQelPoint(28561254, 25452562)));
  EXPECT_TRUE(near(onArc.GetSlotHoleLocation(inst.AbsoluteLocation(), false),
                   TQelPoint(25452562, 28561254)));
  // The two long straight steps get one tab each at their middles; the 1.2 mm ones none.
  ASSERT_EQ(straight.size(), 2u);
  EXPECT_EQ(straight[0]->Location(), TQelPoint(mm(15), -h));
  EXPECT_EQ(straight[1]->Location(), TQelPoint(-h, mm(15)));

  auto half = routedBoard(mmBox(0, 0, 60, 30), TQelPoint(-h, -h), [&](TQelFeSlotItem& s) {
    s.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(mm(61.2), -h)));
    s.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(mm(61.2), 0)));
    s.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(mm(30), mm(31.2)),
                                                    TQelPoint(mm(30), 0), psCCWArc));
    s.AddSegment(
        std::make_unique<TQelPolyStepItem>(TQelPoint(-h, 0), TQelPoint(mm(30), 0), psCCWArc));
    s.AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(-h, -h)));
  });
  auto halfDoc = makePanel(std::move(half), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelInstanceItem& halfInst = *panelOf(*halfDoc).FInstances.First();
  TQelShTab nonHole(mm(2), 0, 0, 0, 0, 0);
  halfInst.AddTabs(false, true, &hole, &nonHole);
  ASSERT_EQ(halfInst.TabCount(), 1);
  const TQelFeTabItem& top = *tab(halfInst, 0);
  EXPECT_EQ(top.Location(), mmPoint(30, 31.2));
  EXPECT_EQ(top.SlotArcCenter(), mmPoint(30, 0));
  EXPECT_EQ(top.SlotLocation(), TlEnd);
  EXPECT_EQ(top.Shape(), &hole);
}

// Holes at the ends of a tab's gap ("TabTool2", of the rout's width) come with tabs of stored
// panels: a tab along the rout gets both, a tab at the start of a rout segment (a corner) only the
// one before it, a tab at the end only the one after it. Gap ends lie (2 + 2.4) / 2 = 2.2 mm to
// either side of the tab along the rout, the start side first.
TEST(QelPanelTabs, SlotHolesAtTheGapEndsOfStoredTabs) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 30, 20), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& inst = *panel.FInstances.First();
  TQelShTab holes(mm(2), mm(0.5), mm(0.25), 0, 0, 0);
  for (const auto& [x, where] :
       {std::pair{4.0, TlStart}, std::pair{15.0, TlCenter}, std::pair{26.0, TlEnd}}) {
    ASSERT_TRUE(
        inst.AddTab(mmPoint(x, -1.2), &holes, mm(2.4), 0, false, true, false, where, 0, 0, false));
    tab(inst, inst.TabCount() - 1)->SetAddSlotHoles(true);
  }
  TQelListLayer flat;
  flat.Add(std::make_unique<TQelLayerItem>(766));
  inst.FlattenTabs(flat);
  const TQelLayerItem& drill = *flat.GetFirstItemWithLayerID(766);
  std::vector<TQelPoint> gapHoles;
  int perforation = 0;
  for (qsizetype f = 0; f < drill.LastSet()->FeatureCount(); ++f) {
    const TQelFeature& hole = *drill.LastSet()->FFeatures.GetItem(f);
    if (hole.Shape()->Name() == QStringLiteral("TabTool2")) {
      EXPECT_EQ(static_cast<const TQelShDrillTool*>(hole.Shape())->Width(), mm(2.4));
      gapHoles.push_back(hole.Location());
    } else {
      EXPECT_EQ(hole.Shape()->Name(), QStringLiteral("TabTool"));
      ++perforation;
    }
  }
  std::sort(gapHoles.begin(), gapHoles.end(), [](TQelPoint a, TQelPoint b) { return a.X < b.X; });
  EXPECT_EQ(gapHoles, (std::vector<TQelPoint>{mmPoint(6.8, 3.8), mmPoint(17.8, 3.8),
                                              mmPoint(22.2, 3.8), mmPoint(33.2, 3.8)}));
  EXPECT_EQ(perforation, inst.GetTabHoleCount());
}

// Automatic corner tabs of a 30 x 20 mm board, placed at (5, 5) with a 2.4 mm rout: the rout's
// corners are 1.2 mm outside the board. Each corner tab gets one pre-drill, at its gap end away
// from the corner (2.2 mm along the rout); its solder-mask opening runs from there to 0.1 mm
// short of the corner (shortened by (2.6 + 2.4) / 2 - 0.2 = 2.3 mm on the corner's side).
// The mask over a tab's perforation row, on both solder masks: a pad over every hole when only
// the holes are opened (as after every placement without mask removal), else one stroke from the
// last hole to the first beside the stroke over the gap; each 0.2 mm wider than what it opens.
TEST(QelPanelTabs, MaskOpensOverThePerforationRow) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& inst = *panel.FInstances.First();  // at (5, 5)
  panel.FLayers.Add(std::make_unique<TQelLayerItem>(1024));
  // On the bottom rout at x = 10 mm (panel): 5 holes 0.75 mm apart on the board's side of the
  // rout, 1.2 mm from its centre line (y = 5 mm); the gap runs 2.2 mm to either side.
  TQelShTab holes(mm(2), mm(0.5), mm(0.25), 0, 0, 0);
  ASSERT_TRUE(
      inst.AddTab(mmPoint(5, -1.2), &holes, mm(2.4), 0, false, true, true, TlCenter, 0, 0, false));
  const std::vector<TQelPoint> row = {mmPoint(8.5, 5), mmPoint(9.25, 5), mmPoint(10, 5),
                                      mmPoint(10.75, 5), mmPoint(11.5, 5)};
  const auto byX = [](TQelPoint a, TQelPoint b) { return a.X < b.X; };
  for (const bool holesOnly : {true, false}) {
    SCOPED_TRACE(holesOnly ? "HolesOnly" : "GapsAndHoles");
    panel.RemoveSolderMaskFromTabs(holesOnly);
    for (int32_t id : {768, 1024}) {
      SCOPED_TRACE(id);
      const TQelSetItem& mask = *panel.FLayers.GetFirstItemWithLayerID(id)->FSets.GetItemByName(
          QStringLiteral("SldMskRemovalTabs"));
      std::vector<TQelPoint> pads;
      std::vector<std::pair<TQelPoint, TQelPoint>> gapLines, rowLines;
      for (qsizetype f = 0; f < mask.FeatureCount(); ++f) {
        const TQelFeature* feature = mask.FFeatures.GetItem(f);
        const QString name = feature->Name();
        EXPECT_EQ(feature->Shape()->Name(), name);
        EXPECT_EQ(feature->Shape()->BoundBox.GetWidth(),
                  name == QStringLiteral("SldMskRemovalTabs") ? mm(2.6) : mm(0.7));
        if (auto* pad = dynamic_cast<const TQelFePadItem*>(feature)) {
          EXPECT_EQ(name, QStringLiteral("SldMskRemovalTabHoles"));
          pads.push_back(pad->Location());
        } else if (auto* line = dynamic_cast<const TQelFeLine*>(feature)) {
          (name == QStringLiteral("SldMskRemovalTabs") ? gapLines : rowLines)
              .push_back({line->Location(), line->EndLocation()});
        } else {
          ADD_FAILURE() << "unexpected feature " << name.toStdString();
        }
      }
      std::sort(pads.begin(), pads.end(), byX);
      if (holesOnly) {
        EXPECT_EQ(pads, row);
        EXPECT_TRUE(gapLines.empty() && rowLines.empty());
      } else {
        EXPECT_TRUE(pads.empty());
        ASSERT_EQ(gapLines.size(), 1u);
        EXPECT_EQ(gapLines[0], std::make_pair(mmPoint(7.8, 3.8), mmPoint(12.2, 3.8)));
        ASSERT_EQ(rowLines.size(), 1u);
        std::vector<TQelPoint> ends = {rowLines[0].first, rowLines[0].second};
        std::sort(ends.begin(), ends.end(), byX);
        EXPECT_EQ(ends, (std::vector<TQelPoint>{row.front(), row.back()}));
      }
    }
  }
}

TEST(QelPanelTabs, CornerTabsPreDrillAndOpenTheMaskAwayFromTheCorner) {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 30, 20), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  panel.FLayers.Add(std::make_unique<TQelLayerItem>(766));
  ASSERT_NE(panel.FLayers.GetFirstItemWithLayerID(768), nullptr);
  panel.AddTabs(mm(2), 0, 0, 0, false, true);
  ASSERT_EQ(panel.GetTabCount(), 8);
  // The rout's corners and, for each, the two directions along the rout away from it.
  const struct {
    TQelPoint corner;
    std::pair<int, int> u1, u2;
  } kCorners[] = {
      {mmPoint(3.8, 3.8), {1, 0}, {0, 1}},
      {mmPoint(36.2, 3.8), {-1, 0}, {0, 1}},
      {mmPoint(36.2, 26.2), {-1, 0}, {0, -1}},
      {mmPoint(3.8, 26.2), {1, 0}, {0, -1}},
  };
  const auto along = [](TQelPoint c, std::pair<int, int> u, double d) {
    return TQelPoint(c.X + u.first * mm(d), c.Y + u.second * mm(d));
  };
  const auto byXY = [](TQelPoint a, TQelPoint b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; };
  std::vector<TQelPoint> predrills, expected;
  std::vector<std::pair<TQelPoint, TQelPoint>> openings, expectedOpenings;
  for (const auto& c : kCorners)
    for (const auto& u : {c.u1, c.u2}) {
      expected.push_back(along(c.corner, u, 2.2));
      TQelPoint a = along(c.corner, u, 0.1), b = along(c.corner, u, 2.2);
      if (byXY(b, a)) std::swap(a, b);
      expectedOpenings.push_back({a, b});
    }
  ASSERT_EQ(panel.PlaceTabPreDrills(), 8);
  const TQelSetItem& set = *panel.FLayers.GetFirstItemWithLayerID(766)->FSets.GetItemByName(
      QStringLiteral("TABPREDRILL"));
  for (qsizetype f = 0; f < set.FeatureCount(); ++f) {
    predrills.push_back(set.FFeatures.GetItem(f)->Location());
    EXPECT_EQ(static_cast<const TQelShDrillTool*>(set.FFeatures.GetItem(f)->Shape())->Width(),
              mm(2.4));
  }
  std::sort(predrills.begin(), predrills.end(), byXY);
  std::sort(expected.begin(), expected.end(), byXY);
  EXPECT_EQ(predrills, expected);

  panel.RemoveSolderMaskFromTabs(false);
  const TQelSetItem& mask = *panel.FLayers.GetFirstItemWithLayerID(768)->FSets.GetItemByName(
      QStringLiteral("SldMskRemovalTabs"));
  for (qsizetype f = 0; f < mask.FeatureCount(); ++f) {
    const auto* line = dynamic_cast<const TQelFeLine*>(mask.FFeatures.GetItem(f));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Shape()->BoundBox.GetWidth(), mm(2.6));
    TQelPoint a = line->Location(), b = line->EndLocation();
    if (byXY(b, a)) std::swap(a, b);
    openings.push_back({a, b});
  }
  const auto pairs = [&](auto x, auto y) {
    return byXY(x.first, y.first) || (x.first == y.first && byXY(x.second, y.second));
  };
  std::sort(openings.begin(), openings.end(), pairs);
  std::sort(expectedOpenings.begin(), expectedOpenings.end(), pairs);
  EXPECT_EQ(openings, expectedOpenings);
}
}  // namespace

TEST(QelPanelTabs, PanelReadBackIsMeasuredWithItsBoards) {
  // A panel read from a stream knows no boxes of its boards: the global box measures them, so
  // the boards' places on the panel (where their tabs are) can be read, and the box covers them.
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 40, 30), 2, 1, mmBox(10, 10, 10, 10), mmPoint(10, 0));
  panelOf(*doc).AddTabs(mm(2), 0, 0, 0, true, false);
  doc->CalculateBoundingBox(true);
  const TQelBox before = doc->BoundBox();
  const TQelPoint place = panelOf(*doc).FInstances.Last()->AbsoluteLocation();
  auto back = readBack(streamBytes(*doc));
  TQelStepContainer& panel = panelOf(*back);
  const TQelBox global = back->CalculateGlobalBoundingBox();
  EXPECT_FALSE(panel.FEmbeddeds.First()->BoundBox().ZeroExtent());
  EXPECT_EQ(panel.FInstances.Last()->AbsoluteLocation(), place);
  EXPECT_EQ(panel.BoundBox(), before);
  EXPECT_TRUE(global.PointInside(before.SW()) && global.PointInside(before.NE()));
}

// Tabs belong to their board: turning it (by a quarter turn about a point, or by setting its
// angle) turns their places and slot angles with it, mirroring it mirrors them over the board's
// middle, and automatic placement on a turned board finds the rout where the turn put it.
TEST(QelPanelTabs, TabsTurnAndMirrorWithTheirBoard) {
  struct Tab { TQelPoint at; float angle; };
  auto tabsOf = [](const TQelInstanceItem& inst) {
    std::vector<std::pair<std::pair<int32_t, int32_t>, int>> out;
    for (qsizetype i = 0; i < inst.TabCount(); ++i) {
      const TQelFeTabItem& t = *tab(inst, i);
      const int a = (static_cast<int>(std::lround(t.SlotAngle())) % 360 + 360) % 360;
      out.push_back({{t.Location().X, t.Location().Y}, a});
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  auto expect = [](std::initializer_list<Tab> tabs) {
    std::vector<std::pair<std::pair<int32_t, int32_t>, int>> out;
    for (const Tab& t : tabs) out.push_back({{t.at.X, t.at.Y}, static_cast<int>(t.angle)});
    std::sort(out.begin(), out.end());
    return out;
  };
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 30, 20), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& inst = *panel.FInstances.First();
  TQelShTab plain(mm(2), 0, 0, 0, 0, 0);
  ASSERT_TRUE(
      inst.AddTab(mmPoint(10, -1.2), &plain, mm(2.4), 0, false, true, true, TlCenter, 0, 0, false));
  ASSERT_TRUE(inst.AddTab(mmPoint(31.2, 5), &plain, mm(2.4), 90, false, true, true, TlCenter, 0, 0,
                          false));
  inst.Rotate(90, inst.BoundBox().GetCenter());
  EXPECT_EQ(tabsOf(inst), expect({{mmPoint(1.2, 10), 90}, {mmPoint(-5, 31.2), 180}}));
  inst.SetRotation(180);
  EXPECT_EQ(tabsOf(inst), expect({{mmPoint(-10, 1.2), 180}, {mmPoint(-31.2, -5), 270}}));
  inst.SetRotation(0);
  EXPECT_EQ(tabsOf(inst), expect({{mmPoint(10, -1.2), 0}, {mmPoint(31.2, 5), 90}}));

  // Mirrored east-west over the board's middle (x = 15 mm): the tab on the south side moves to
  // x = 20 and runs the other way, the one on the east side goes to the west side.
  panel.FlipInstance(&inst, false, true);
  EXPECT_EQ(inst.FStep->Name(), QStringLiteral("AFlipped"));
  EXPECT_EQ(tabsOf(inst), expect({{mmPoint(20, -1.2), 180}, {mmPoint(-1.2, 5), 90}}));

  // Automatic tabs on a board standing at 90 degrees: the unturned board's four middle tabs
  // (15, -1.2), (31.2, 10), (15, 21.2), (-1.2, 10) turned by a quarter.
  auto turnedDoc =
      makePanel(makeBoard(QStringLiteral("A"), 30, 20), 1, 1, mmBox(10, 10, 10, 10), TQelPoint());
  TQelInstanceItem& turned = *panelOf(*turnedDoc).FInstances.First();
  turned.Rotate(90, turned.BoundBox().GetCenter());
  TQelShTab hole(mm(2), 0, 0, 0, 0, 0);
  turned.AddTabs(true, false, &hole, nullptr);
  const auto placed = tabsOf(turned);
  ASSERT_EQ(placed.size(), 4u);
  std::vector<std::pair<int32_t, int32_t>> at;
  for (const auto& p : placed) at.push_back(p.first);
  const std::vector<std::pair<int32_t, int32_t>> want = {
      {mm(-21.2), mm(15)}, {mm(-10), mm(-1.2)}, {mm(-10), mm(31.2)}, {mm(1.2), mm(15)}};
  EXPECT_EQ(at, want);
  for (const auto& p : placed)  // the slot runs along its turned side
    EXPECT_EQ(p.second % 180, p.first.first == mm(-10) ? 0 : 90);
}
