// Route selection into the highlight layer, route highlights and the two-pick alignment.

#include "GraphicFixture.h"
#include "geometry/QelBasePolygon.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TQelBox mmBox(double w, double s, double e, double n) { return TQelBox(mm(w, s), mm(e, n)); }

std::multiset<int32_t> highlightTags(const TMainGraphic& g) {
  std::multiset<int32_t> t;
  for (const TQelFeature* f : featuresOf(*g.LayHighlight())) t.insert(f->Tag());
  return t;
}

// Copper with a closed 20 x 10 mm rectangle of lines, a filled 4 x 4 mm square region at
// (40, 0), a round pad at (60, 5) and a diamond pad at (70, 5).
struct SelectFixture : ::testing::Test {
  SelectFixture() {
    auto cu = brushLayer(1280);
    addRect(*cu, 0, 0, 20, 10, 1);
    auto region = std::make_unique<TQelPolygonAdv>(mm(40, 0));
    for (TQelPoint p : {mm(44, 0), mm(44, 4), mm(40, 4), mm(40, 0)}) region->AddSegmentToOuter(p);
    cu->AddFeature(std::make_unique<TQelFePolygonItem>(std::move(region)));
    cu->AddShape(std::make_unique<TQelShBasic>(kMm, ShDiamond, 0.0f));
    cu->AddFeature(std::make_unique<TQelFePadItem>(mm(60, 5), cu->Shapes().GetItem(0)));
    cu->AddFeature(std::make_unique<TQelFePadItem>(mm(70, 5), cu->Shapes().GetItem(1)));
    const auto all = featuresOf(*cu);
    for (int i = 0; i < 4; ++i) lineIDs.insert(all[size_t(i)]->ID());
    regionID = all[4]->ID();
    roundPadID = all[5]->ID();
    g.LoadImage(1, 1280, std::move(cu));
    g.SetActiveLayer(1280);
  }
  TMainGraphic g;
  std::multiset<int32_t> lineIDs;
  int32_t regionID = 0, roundPadID = 0;
};

TEST_F(SelectFixture, ModesAndKinds) {
  const TQelBox westEdge = mmBox(-1, 4, 1, 6), region = mmBox(39, 1, 41, 3), pads = mmBox(55, 0, 75, 10);
  struct Step {
    int selectTag;  // the selection button: 0 chain, 1 select, 2 add, 3 subtract
    TQelBox box;
    bool padsOnly;
    size_t highlighted;
  };
  const struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"one line", {{1, westEdge, false, 1}}},
      {"chain takes the rectangle", {{0, westEdge, false, 4}}},
      {"region as its outline", {{1, region, false, 4}}},
      {"routable pads only", {{1, pads, true, 1}}},
      {"select replaces", {{0, westEdge, false, 4}, {1, region, false, 4}, {1, westEdge, false, 1}}},
      {"add keeps", {{1, westEdge, false, 1}, {2, region, false, 5}}},
      // Subtracting over one corner of the outline takes all four of its pieces.
      {"subtract by tag", {{0, westEdge, false, 4}, {2, region, false, 8}, {3, mmBox(43, 3, 45, 5), false, 4}}},
      {"subtract by area", {{0, westEdge, false, 4}, {3, mmBox(19, 4, 21, 6), false, 3}}},
      {"nothing there", {{1, mmBox(90, 90, 91, 91), false, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.ClearSelection();
    for (const Step& s : c.steps) {
      g.btnSelectClick(s.selectTag);
      g.SelectInRect(s.box, s.padsOnly);
      EXPECT_EQ(featuresOf(*g.LayHighlight()).size(), s.highlighted);
    }
  }
  // The kinds: lines carry their source's ID, outline pieces the region's, drawn 0.1 mm wide.
  g.btnSelectClick(0);
  g.SelectInRect(westEdge, false);
  EXPECT_EQ(highlightTags(g), lineIDs);
  g.btnSelectClick(1);
  g.SelectInRect(region, false);
  EXPECT_EQ(highlightTags(g), std::multiset<int32_t>({regionID, regionID, regionID, regionID}));
  EXPECT_EQ(g.SelectionSize(), 100000);
  // The outline's pieces keep their direction and are highlighted last first.
  std::vector<std::pair<TQelPoint, TQelPoint>> pieces;
  for (const TQelFeature* f : featuresOf(*g.LayHighlight()))
    pieces.emplace_back(f->Location(), static_cast<const TQelFeSegment*>(f)->EndLocation());
  EXPECT_EQ(pieces, (std::vector<std::pair<TQelPoint, TQelPoint>>{
                        {mm(40, 4), mm(40, 0)}, {mm(44, 4), mm(40, 4)}, {mm(44, 0), mm(44, 4)}, {mm(40, 0), mm(44, 0)}}));
  g.SelectInRect(pads, true);
  EXPECT_EQ(highlightTags(g), std::multiset<int32_t>({roundPadID}));
  EXPECT_EQ(g.SelectionSize(), int32_t(0.2 * kMm));  // a pad counts by its full width
}

TEST_F(SelectFixture, SegmentsOfRoutesAreNotOfferedAgain) {
  g.btnSelectClick(0);
  g.SelectInRect(mmBox(-1, 4, 1, 6), false);
  ASSERT_EQ(featuresOf(*g.LayHighlight()).size(), 4u);
  g.AddRoutes(0, 2400000, false, 0);
  ASSERT_EQ(routesOf(g).size(), 1u);
  g.SelectInRect(mmBox(-1, -1, 21, 11), false);
  EXPECT_TRUE(featuresOf(*g.LayHighlight()).empty());
  // The route's own highlight shows it again, on demand, 0.03 mm wider than its tool is drawn.
  const QString tag = QString::number(routesOf(g).front()->Tag());
  g.HighlightRoutes(tag);
  EXPECT_TRUE(g.RouteHighlight());
  const auto shown = featuresOf(*g.LayHighlight());
  ASSERT_EQ(shown.size(), routesOf(g).front()->Segments().Count());
  for (const TQelFeature* f : shown) {
    EXPECT_EQ(f->Name(), QStringLiteral("HIGHLIGHT"));
    EXPECT_EQ(static_cast<const TQelShBasic*>(f->Shape())->Width(),
              static_cast<const TQelShDrillTool*>(routesOf(g).front()->Shape())->Width() + 30000);
  }
  g.HighlightRoutes(QString());
  EXPECT_TRUE(featuresOf(*g.LayHighlight()).empty());
  g.HighlightRoutes(QStringLiteral("999"));
  EXPECT_TRUE(featuresOf(*g.LayHighlight()).empty());
}

// Test points at (1, 1) and a copper pad at (11, 6): the test pads move by (10, 5) in either
// pick order; a pick that misses keeps the expected kind.
TEST(Alignment, TestPointsInEitherOrder) {
  for (const bool padFirst : {false, true}) {
    SCOPED_TRACE(padFirst ? "pad first" : "test point first");
    TMainGraphic g;
    auto cu = brushLayer(1280);
    cu->AddFeature(std::make_unique<TQelFePadItem>(mm(11, 6), cu->Shapes().GetItem(0)));
    g.LoadImage(1, 1280, std::move(cu));
    auto tp = brushLayer(4168);
    tp->AddFeature(std::make_unique<TQelFePadItem>(mm(1, 1), tp->Shapes().GetItem(0)));
    tp->AddFeature(std::make_unique<TQelFePadItem>(mm(3, 1), tp->Shapes().GetItem(0)));
    g.LoadImage(2, 4168, std::move(tp));
    g.SetGraphicMode(gm356Align);
    const TQelBox padBox = mmBox(10, 5, 12, 7), pointBox = mmBox(0.5, 0.5, 1.5, 1.5);
    EXPECT_EQ(g.AlignPick(padFirst ? padBox : pointBox), padFirst ? 2312 : 2311);
    EXPECT_TRUE(g.AlignAnchored());
    EXPECT_EQ(g.AlignPick(mmBox(80, 80, 81, 81)), 0);  // a miss: pick again
    EXPECT_EQ(g.PadMode(), padFirst ? pm356 : pmPad);
    g.AlignPick(padFirst ? pointBox : padBox);
    EXPECT_EQ(g.GraphicMode(), gmNone);
    const auto moved = featuresOf(*g.Files().LayerByID(4168));
    EXPECT_EQ(moved[0]->Location(), mm(11, 6));
    EXPECT_EQ(moved[1]->Location(), mm(13, 6));
    EXPECT_EQ(featuresOf(*g.Files().LayerByID(1280))[0]->Location(), mm(11, 6));
  }
}

// Top copper with pads at (10, 10) and (30, 20) mm.
void loadTwoPadCopper(TMainGraphic& g) {
  auto cu = brushLayer(1280);
  cu->AddFeature(std::make_unique<TQelFePadItem>(mm(10, 10), cu->Shapes().GetItem(0)));
  cu->AddFeature(std::make_unique<TQelFePadItem>(mm(30, 20), cu->Shapes().GetItem(0)));
  g.LoadImage(1, 1280, std::move(cu));
}

TEST(Alignment, DrillsMoveAndLaterDrillFilesFollow) {
  TMainGraphic g;
  loadTwoPadCopper(g);
  // Drill data lying wholly apart is brought to the copper's south-west corner on entering.
  g.LoadImage(2, 512, drillLayer(512, 0.1, {mm(200, 300), mm(220, 310)}));
  g.SetGraphicMode(gmDrillAlign);
  const TQelPoint entry = g.DrillOffset();
  auto holes = featuresOf(*g.Files().LayerByID(512));
  const TQelBox cuBox = g.Files().LayerByID(1280)->CalculateBoundingBox(true);
  EXPECT_EQ(g.Files().LayerByID(512)->CalculateBoundingBox(true).SW(), cuBox.SW());
  // Then hole then pad: the hole lands on the pad.
  const TQelPoint hole = holes[0]->Location();
  EXPECT_EQ(g.AlignPick(TQelBox(TQelPoint(hole.X - kMm, hole.Y - kMm), TQelPoint(hole.X + kMm, hole.Y + kMm))), 2301);
  g.AlignPick(mmBox(9, 9, 11, 11));
  EXPECT_EQ(g.GraphicMode(), gmNone);
  EXPECT_EQ(holes[0]->Location(), mm(10, 10));
  EXPECT_EQ(holes[1]->Location(), mm(30, 20));
  EXPECT_EQ(g.DrillOffset(), mm(-190, -290));
  EXPECT_NE(entry, TQelPoint(0, 0));
  g.LoadImage(3, 513, drillLayer(513, 0.1, {mm(200, 300)}));
  EXPECT_EQ(featuresOf(*g.Files().LayerByID(513))[0]->Location(), mm(10, 10));
  // Overlapping drill data is left where it is.
  g.SetGraphicMode(gmDrillAlign);
  EXPECT_EQ(g.DrillOffset(), mm(-190, -290));
}

// An empty first drill layer has no position: the first drill layer with holes is brought over.
TEST(Alignment, AnEmptyFirstDrillLayerIsPassedOver) {
  TMainGraphic g;
  loadTwoPadCopper(g);
  g.LoadImage(2, 512, drillLayer(512, 0.1, {}));
  g.LoadImage(3, 513, drillLayer(513, 0.1, {mm(200, 300), mm(220, 310)}));
  g.SetGraphicMode(gmDrillAlign);
  EXPECT_EQ(g.Files().LayerByID(513)->CalculateBoundingBox(true).SW(),
            g.Files().LayerByID(1280)->CalculateBoundingBox(true).SW());
}

}  // namespace
