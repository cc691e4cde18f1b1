// V-scoring: lines along the boards' edges, closing and reopening the rout channels, protection
// tags, failures, toggling line ends and rebuilding the boards' outer rout.

#include "PanelTestKit.h"
#include "board/QelFeTab.h"

#include <gtest/gtest.h>

namespace {

// 2 x 2 boards of 10 x 5 mm, routed 2.4 mm and 2.4 mm apart (one channel), frame 5 mm.
std::unique_ptr<TQelBoard> scoringPanel() {
  return makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 2, mmBox(5, 5, 5, 5),
                   mmPoint(2.4, 2.4));
}

std::vector<const TQelFeSlotItem*> scoreLines(const TQelStepContainer& panel) {
  std::vector<const TQelFeSlotItem*> lines;
  const TQelListFeature& fl = panel.FLayers.GetFirstItemWithLayerID(256)->FSets.Last()->FFeatures;
  for (qsizetype i = 0; i < fl.Count(); ++i)
    if (fl.GetItem(i)->Shape() && fl.GetItem(i)->Shape()->Tag() == 95)
      lines.push_back(static_cast<const TQelFeSlotItem*>(fl.GetItem(i)));
  return lines;
}

std::vector<TQelPoint> locations(const TQelStepContainer& panel) {
  std::vector<TQelPoint> l;
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
    l.push_back(panel.FInstances.GetItem(i)->Location());
  std::sort(l.begin(), l.end(),
            [](TQelPoint a, TQelPoint b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; });
  return l;
}

TEST(QelPanelScoring, LinesCloseTheChannelsAndRemovingThemReopensThem) {
  auto doc = scoringPanel();
  TQelStepContainer& panel = panelOf(*doc);
  const std::vector<TQelPoint> before = locations(panel);
  const TQelBox box = panel.BoundBox();
  TQelShTab shape(mm(2), 0, 0, 0, 0, 0);
  panel.FInstances.First()->FTabs.Add(std::make_unique<TQelFeTabItem>(
      mmPoint(5, -1.2), &shape, mm(2.4), 0.0f, false, true, false, TlCenter, 0, 0, false));

  ASSERT_TRUE(panel.SetScoring(false, true, TQelPoint(), false, false));
  EXPECT_TRUE(panel.GetHasScoring());
  EXPECT_EQ(panel.GetTabCount(), 0);  // scoring starts from a layout without tabs
  std::vector<int32_t> xs;
  for (const TQelFeSlotItem* l : scoreLines(panel)) {
    xs.push_back(l->Location().X);
    EXPECT_EQ(l->Location().Y, 0);
    EXPECT_EQ(l->Segments().First()->EndLocation, TQelPoint(l->Location().X, panel.BoundBox().N));
  }
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<int32_t>{mm(5), mm(15), mm(25)}));
  // The second column closed up against the first; the panel is a route width narrower.
  EXPECT_EQ(locations(panel)[2], mmPoint(15, 5));
  EXPECT_EQ(panel.BoundBox(), mmBox(0, 0, 30, box.N / 1e6));

  ASSERT_TRUE(panel.SetScoring(false, false, TQelPoint(), false, false));
  EXPECT_FALSE(panel.GetHasScoring());
  EXPECT_TRUE(scoreLines(panel).empty());
  EXPECT_EQ(locations(panel), before);
  EXPECT_EQ(panel.BoundBox(), box);
}

// Without a frame the outer boards' edges are the panel's own sides: no line is scored there.
TEST(QelPanelScoring, NoLineOnThePanelsOwnSides) {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 2, mmBox(0, 0, 0, 0),
                       mmPoint(2.4, 2.4));
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_TRUE(panel.SetScoring(false, true, TQelPoint(), false, false));
  std::vector<int32_t> xs;
  for (const TQelFeSlotItem* l : scoreLines(panel)) xs.push_back(l->Location().X);
  EXPECT_EQ(xs, std::vector<int32_t>{mm(10)}) << panel.BoundBox().AsText().toStdString();
}

TEST(QelPanelScoring, LinesInAColumnAreMadeOnceAndCarryTheProtectionTag) {
  auto doc = scoringPanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_TRUE(panel.SetScoring(true, false, TQelPoint(), true, false));
  // The upper row's south line and the lower row's north line coincide once closed.
  std::vector<int32_t> ys;
  for (const TQelFeSlotItem* l : scoreLines(panel)) {
    ys.push_back(l->Location().Y);
    EXPECT_EQ(l->Tag(), 10);
  }
  std::sort(ys.begin(), ys.end());
  EXPECT_EQ(ys, (std::vector<int32_t>{mm(5), mm(10), mm(15)}));
  bool x = false, y = false, protX = true, protY = false;
  panel.GetHasScoring(x, y, protX, protY);
  EXPECT_TRUE(x);
  EXPECT_FALSE(y);
  EXPECT_FALSE(protX);
  EXPECT_TRUE(protY);
}

TEST(QelPanelScoring, BoardsOfOneStepTurnedDifferentlyCannotBeScored) {
  auto doc = scoringPanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelInstanceItem& last = *panel.FInstances.Last();
  last.SetRotation(90);
  last.SetLocation(TQelPoint(mm(60) + last.Location().X, last.Location().Y));  // out of the way
  panel.CalculateBoundingBox(true);
  EXPECT_FALSE(panel.SetScoring(true, false, TQelPoint(), false, false));
  EXPECT_FALSE(panel.GetHasScoring());
  EXPECT_TRUE(scoreLines(panel).empty());
}

TEST(QelPanelScoring, LineEndsToggleBetweenPanelAndBoards) {
  auto doc = scoringPanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_TRUE(panel.SetScoring(false, true, TQelPoint(), false, false));
  const TQelBox p = panel.BoundBox();
  const TQelBox boards = panel.FInstances.BoundBox();
  const auto lineAt = [&](int32_t x) {
    for (const TQelFeSlotItem* l : scoreLines(panel))
      if (l->Location().X == x) return l;
    return static_cast<const TQelFeSlotItem*>(nullptr);
  };
  ASSERT_TRUE(panel.ToggleScoringStartPoints(TQelPoint(mm(15.5), p.N - mm(1))));
  EXPECT_EQ(lineAt(mm(15))->Segments().First()->EndLocation.Y, boards.N);
  ASSERT_TRUE(panel.ToggleScoringStartPoints(TQelPoint(mm(15.5), p.N - mm(1))));
  EXPECT_EQ(lineAt(mm(15))->Segments().First()->EndLocation.Y, p.N);
  ASSERT_TRUE(panel.ToggleScoringStartPoints(TQelPoint(mm(15), -mm(1))));
  EXPECT_EQ(lineAt(mm(15))->Location().Y, boards.S);
  // More than 10 mm across from the nearest line: nothing changes.
  EXPECT_FALSE(panel.ToggleScoringStartPoints(TQelPoint(mm(40), mm(10))));
}

TEST(QelPanelScoring, OuterRoutIsRebuiltPastABoardWithoutTools) {
  auto doc = scoringPanel();
  TQelStepContainer& panel = panelOf(*doc);
  // A first board whose rout layer holds nothing, a second whose "Outer" was cut into a piece.
  TQelStepItem& bare =
      *panel.FEmbeddeds.GetItem(panel.AddStepItem(makeBoard(QStringLiteral("B"), 8, 4)));
  TQelLayerItem& bareRout = *bare.FLayers.GetFirstItemWithLayerID(256);
  bareRout.FSets.Last()->FFeatures.Clear();
  bareRout.FShapes.Clear();
  panel.FEmbeddeds.Move(panel.FEmbeddeds.IndexOf(&bare), 0);
  TQelStepItem& cut = *panel.FEmbeddeds.GetItem(1);
  TQelListFeature& cutRout = cut.FLayers.GetFirstItemWithLayerID(256)->FSets.Last()->FFeatures;
  cutRout.First()->SetName(QStringLiteral("Piece"));
  panel.RebuildEmbeddedsOuterSlot();
  ASSERT_EQ(cutRout.First()->Name(), QStringLiteral("Outer"));
  EXPECT_EQ(static_cast<const TQelFeSlotItem*>(cutRout.First())->Segments().BoundBox(),
            cut.FProfileRoute.BoundBox());
  EXPECT_TRUE(bareRout.FSets.Last()->FFeatures.IsEmpty());
}

TEST(QelPanelScoring, ScoredPanelsRoundTripTheStream) {
  auto doc = scoringPanel();
  ASSERT_TRUE(panelOf(*doc).SetScoring(true, true, mmPoint(1, 1), false, true));
  const QByteArray first = streamBytes(*doc);
  EXPECT_EQ(first.toHex().toStdString(), streamBytes(*readBack(first)).toHex().toStdString());
}

}  // namespace
