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

// The runs of a step's own rout as "start > end" texts, in mm.
std::vector<std::string> routRuns(const TQelStepItem& step) {
  std::vector<std::string> runs;
  const TQelListFeature& fl = step.FLayers.GetFirstItemWithLayerID(256)->FSets.Last()->FFeatures;
  for (qsizetype i = 0; i < fl.Count(); ++i) {
    auto* slot = dynamic_cast<const TQelFeSlotItem*>(fl.GetItem(i));
    if (!slot) continue;
    QString t = slot->Location().AsText();
    for (qsizetype k = 0; k < slot->Segments().Count(); ++k)
      t += QStringLiteral(" > ") + slot->Segments().GetItem(k)->EndLocation.AsText();
    runs.push_back(t.toStdString());
  }
  std::sort(runs.begin(), runs.end());
  return runs;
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
  // Closed up, the second column's rout box starts left of the line, so removing it moves
  // nothing: the reopening at the panel's west side takes the column back.
  ASSERT_TRUE(panel.SetScoring(false, false, TQelPoint(), false, false));
  EXPECT_EQ(locations(panel)[2], mmPoint(12.4, 0));
  EXPECT_EQ(panel.BoundBox(), mmBox(0, 0, 22.4, 12.4));

  // The same for rows and the panel's south side.
  auto rows = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 2, mmBox(0, 0, 0, 0),
                        mmPoint(2.4, 2.4));
  TQelStepContainer& p = panelOf(*rows);
  ASSERT_TRUE(p.SetScoring(true, false, TQelPoint(), false, false));
  EXPECT_EQ(locations(p)[1], mmPoint(0, 5));
  ASSERT_TRUE(p.SetScoring(false, false, TQelPoint(), false, false));
  EXPECT_EQ(locations(p)[1], mmPoint(0, 7.4));
  EXPECT_EQ(p.BoundBox(), mmBox(0, 0, 22.4, 12.4));
}

// A line that would run through a board stops the scoring: the lines made before it go, their
// channels open again and the scoring tool is removed.
TEST(QelPanelScoring, ALineThroughABoardFailsAndLeavesThePanelAsItWas) {
  auto doc = scoringPanel();
  TQelStepContainer& panel = panelOf(*doc);
  // A third row of one board, 10..20 mm: the first column's east line (15 mm once the line at
  // 5 mm has closed its channel) would cut through it.
  TQelBox box = panel.BoundBox();
  box.N = mm(35);
  panel.SetBoundBox(box);
  TQelInstanceItem* across = panel.FInstances.GetItem(panel.AddInstance(
      std::make_unique<TQelInstanceItem>(panel.FEmbeddeds.First(), mmPoint(10, 20), 0.0f, false)));
  const std::vector<TQelPoint> before = locations(panel);
  EXPECT_FALSE(panel.SetScoring(false, true, TQelPoint(), false, false));
  EXPECT_FALSE(panel.GetHasScoring());
  EXPECT_TRUE(scoreLines(panel).empty());
  EXPECT_EQ(locations(panel), before);
  EXPECT_EQ(panel.BoundBox(), box);
  // Without that board the same scoring holds.
  panel.FInstances.Delete(panel.FInstances.IndexOf(across));
  EXPECT_TRUE(panel.SetScoring(false, true, TQelPoint(), false, false));
}

// A board narrower than twice its route width is scored along both sides: its box shrunk by the
// route width holds nothing for a line to cross.
TEST(QelPanelScoring, ANarrowBoardIsScoredAlongItsSides) {
  auto doc = makePanel(makeBoard(QStringLiteral("N"), 2, 5), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_TRUE(panel.SetScoring(false, true, TQelPoint(), false, false));
  std::vector<int32_t> xs;
  for (const TQelFeSlotItem* l : scoreLines(panel)) xs.push_back(l->Location().X);
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<int32_t>{mm(5), mm(7)}));
}

// Each board's own rout is cut back along its scored sides: vertical lines take the runs along
// its west and east sides, horizontal ones those along its south and north sides, in the
// board's own coordinates, so a board turned by 90 degrees loses the other pair. With one board
// in the panel the kept runs stop 50 um short of the board's corners.
TEST(QelPanelScoring, TheBoardsRoutIsCutBackAlongItsScoredSides) {
  const std::vector<std::string> eastWest = {"(-1.2, 0.05) > (-1.2, 4.95)",
                                             "(11.2, 4.95) > (11.2, 0.05)"};
  const std::vector<std::string> southNorth = {"(0.05, 6.2) > (9.95, 6.2)",
                                               "(9.95, -1.2) > (0.05, -1.2)"};
  for (bool x : {false, true}) {
    SCOPED_TRACE(x ? "horizontal lines" : "vertical lines");
    auto doc = scoringPanel();
    TQelStepContainer& panel = panelOf(*doc);
    ASSERT_TRUE(panel.SetScoring(x, !x, TQelPoint(), false, false));
    EXPECT_EQ(routRuns(*panel.FEmbeddeds.First()), x ? eastWest : southNorth);
  }

  // Two boards turned by 90 degrees side by side, scored with vertical lines.
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5),
                       mmPoint(2.4, 2.4));
  TQelStepContainer& turned = panelOf(*doc);
  for (qsizetype i = 0; i < 2; ++i) {
    TQelInstanceItem& inst = *turned.FInstances.GetItem(i);
    inst.SetRotation(90);
    inst.SetLocation(mmPoint(10 + i * 7.4, 5));  // its box starts 5 mm left of its location
  }
  turned.SetBoundBox(mmBox(0, 0, 22.4, 20));
  ASSERT_TRUE(turned.SetScoring(false, true, TQelPoint(), false, false));
  EXPECT_EQ(scoreLines(turned).size(), 3u);
  EXPECT_EQ(routRuns(*turned.FEmbeddeds.First()), eastWest);

  // A second board in the panel: the runs keep their full length. A board without instances
  // counts as turned.
  auto two = scoringPanel();
  TQelStepContainer& panel = panelOf(*two);
  TQelStepItem& spare =
      *panel.FEmbeddeds.GetItem(panel.AddStepItem(makeBoard(QStringLiteral("B"), 10, 5)));
  ASSERT_TRUE(panel.SetScoring(false, true, TQelPoint(), false, false));
  EXPECT_EQ(routRuns(*panel.FEmbeddeds.First()),
            (std::vector<std::string>{"(0.0, 6.2) > (10.0, 6.2)", "(10.0, -1.2) > (0.0, -1.2)"}));
  EXPECT_EQ(routRuns(spare),
            (std::vector<std::string>{"(-1.2, 0.0) > (-1.2, 5.0)", "(11.2, 5.0) > (11.2, 0.0)"}));
}

// The runs kept along the scored sides stop short of the board's corners unless the outside limit
// reaches the route width; then they run on to the rout's own corners. That limit is the spacing, raised to the route width on the side whose
// protection is skipped (vertical lines take Y: spacing Y, raised when the X protection is
// skipped), and for a board turned by 90 degrees its X and Y change places with the directions.
TEST(QelPanelScoring, TheCutBackLimitIsTheSpacingRaisedWhereAProtectionIsSkipped) {
  const std::vector<std::string> shortSN = {"(0.05, 6.2) > (9.95, 6.2)",
                                            "(9.95, -1.2) > (0.05, -1.2)"};
  const std::vector<std::string> fullSN = {"(-1.2, 6.2) > (11.2, 6.2)",
                                           "(11.2, -1.2) > (-1.2, -1.2)"};
  const std::vector<std::string> shortEW = {"(-1.2, 0.05) > (-1.2, 4.95)",
                                            "(11.2, 4.95) > (11.2, 0.05)"};
  const std::vector<std::string> fullEW = {"(-1.2, -1.2) > (-1.2, 6.2)",
                                           "(11.2, 6.2) > (11.2, -1.2)"};
  const struct {
    const char* name;
    bool turned;
    TQelPoint spacing;
    bool skipX, skipY;
    std::vector<std::string> runs;
  } cases[] = {
      {"no spacing, no skipping", false, TQelPoint(), false, false, shortSN},
      {"X protection skipped", false, TQelPoint(), true, false, fullSN},
      {"Y protection skipped", false, TQelPoint(), false, true, shortSN},
      {"spacing in Y", false, mmPoint(0, 2.5), false, false, fullSN},
      {"spacing in X", false, mmPoint(2.5, 0), false, false, shortSN},
      {"turned, spacing in Y", true, mmPoint(0, 2.5), false, false, fullEW},
      {"turned, spacing in X", true, mmPoint(2.5, 0), false, false, shortEW},
      {"turned, X protection skipped", true, TQelPoint(), true, false, fullEW},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two boards side by side, scored with vertical lines; turned, each sits 90 degrees round.
    auto doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), 2, 1, mmBox(5, 5, 5, 5),
                         mmPoint(2.4, 2.4));
    TQelStepContainer& panel = panelOf(*doc);
    if (c.turned) {
      for (qsizetype i = 0; i < 2; ++i) {
        TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
        inst.SetRotation(90);
        inst.SetLocation(mmPoint(10 + i * 7.4, 5));
      }
      panel.SetBoundBox(mmBox(0, 0, 22.4, 20));
    }
    ASSERT_TRUE(panel.SetScoring(false, true, c.spacing, c.skipX, c.skipY));
    EXPECT_EQ(routRuns(*panel.FEmbeddeds.First()), c.runs);
  }
}

// Every change of the lines refreshes the frame's copper fill: its score-line openings follow.
TEST(QelPanelScoring, CopperFillOpeningsFollowTheLines) {
  auto doc = scoringPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddCopperFill(true, false, false, mm(0.3));
  const auto scoreOpenings = [&] {
    std::vector<std::string> boxes;
    const TQelListPolygon& cut = panel.GetCopperFillPolygon(1280)->Polygon().CutOuts();
    for (qsizetype c = 0; c < cut.Count(); ++c)
      if (const TQelBox b = cut.GetItem(c)->CalculateBoundingBox(); b.GetWidth() == mm(1.1))
        boxes.push_back(b.AsText().toStdString());
    std::sort(boxes.begin(), boxes.end());
    return boxes;
  };
  ASSERT_TRUE(panel.SetScoring(false, true, TQelPoint(), false, false));
  const int32_t n = panel.BoundBox().N;
  const auto openings = [](std::vector<std::pair<double, int32_t>> lines) {
    std::vector<std::string> boxes;
    for (auto [x, n] : lines)
      boxes.push_back(TQelBox(mm(x - 0.55), 0, mm(x + 0.55), n).AsText().toStdString());
    std::sort(boxes.begin(), boxes.end());
    return boxes;
  };
  EXPECT_EQ(scoreOpenings(), openings({{5, n}, {15, n}, {25, n}}));
  // The line at 15 mm now ends at the boards' north side, and so does its opening.
  ASSERT_TRUE(panel.ToggleScoringStartPoints(TQelPoint(mm(15.5), n - mm(1))));
  EXPECT_EQ(scoreOpenings(), openings({{5, n}, {15, panel.FInstances.BoundBox().N}, {25, n}}));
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
  // A scoring tool read with another tag gets tag 95 back when it is looked up.
  TQelShape* tool = scoreLines(panel).front()->Shape();
  tool->SetTag(0);
  bool x = false, y = false, protX = true, protY = false;
  panel.GetHasScoring(x, y, protX, protY);
  EXPECT_EQ(tool->Tag(), 95);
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
