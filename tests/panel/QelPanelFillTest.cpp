// Copper fill of the frame: solid fill with board, frame-object and score-line openings, the dot
// pattern, removal and refresh, and the opening of a turned board.

#include "PanelTestKit.h"

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <numbers>
#include <set>

namespace {

// 3 x 2 boards of 10 x 5 mm routed 2.4 mm, 4 mm apart, frame 8 mm; with two inner layers.
std::unique_ptr<TQelBoard> fillPanel() {
  auto doc =
      makePanel(makeBoard(QStringLiteral("A"), 10, 5), 3, 2, mmBox(8, 8, 8, 8), mmPoint(4, 4));
  TQelStepContainer& panel = panelOf(*doc);
  for (int32_t id : {1282, 1283}) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    layer->SetName(QStringLiteral("A-inner%1.gbr").arg(id));
    panel.FLayers.Add(std::move(layer));
  }
  return doc;
}

std::vector<TQelPoint> dotsOf(const TQelLayerItem& layer) {
  std::vector<TQelPoint> dots;
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
    const TQelListFeature& fl = layer.FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fl.Count(); ++i)
      if (auto* b = dynamic_cast<const TQelShBasic*>(fl.GetItem(i)->Shape());
          b && b->Width() == 2000200)
        dots.push_back(fl.GetItem(i)->Location());
  }
  return dots;
}

std::vector<const TQelPolygon*> boardOpenings(const TQelFePolygonItem& fill) {
  std::vector<const TQelPolygon*> out;
  for (qsizetype c = 0; c < fill.Polygon().CutOuts().Count(); ++c)
    if (fill.Polygon().CutOuts().GetItem(c)->Name().isEmpty())
      out.push_back(fill.Polygon().CutOuts().GetItem(c));
  return out;
}

TEST(QelPanelFill, FillStatesAndRemoval) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  EXPECT_EQ(panel.HasCopperFill(), "NO");
  // A refresh on a panel without fill makes none.
  panel.AddCopperFill(false, false, false, mm(0.3));
  EXPECT_EQ(panel.HasCopperFill(), "NO");
  panel.AddCopperFill(true, false, false, mm(0.3));
  EXPECT_EQ(panel.HasCopperFill(), "OUTER");
  panel.AddCopperFill(false, true, false, mm(0.3));
  EXPECT_EQ(panel.HasCopperFill(), "OUTER, INNER");
  TQelFePolygonItem* top = panel.GetCopperFillPolygon(1280);
  ASSERT_NE(top, nullptr);
  TQelBox inner = panel.BoundBox();
  inner.Expand(-mm(0.3));
  EXPECT_EQ(top->BoundBox, inner);
  EXPECT_EQ(boardOpenings(*top).size(), 6u);

  panel.RemoveCopperFill();
  EXPECT_EQ(panel.HasCopperFill(), "NO");
  // The emptied fill keeps its openings and covers nothing (its openings take no copper away);
  // a new fill replaces the board openings, once each.
  ASSERT_EQ(panel.GetCopperFillPolygon(1280), top);
  EXPECT_EQ(boardOpenings(*top).size(), 6u);
  EXPECT_EQ(top->Area(), 0);
  panel.PlaceFillOpening(mmPoint(4, 4), mmPoint(2, 2), ShRound, 1280, QStringLiteral("TOOL SW"),
                         mm(0.3));
  panel.AddCopperFill(true, false, false, mm(0.3));
  EXPECT_EQ(panel.HasCopperFill(), "OUTER");
  EXPECT_EQ(boardOpenings(*top).size(), 6u);
  EXPECT_NE(top->Polygon().CutOuts().GetItemByName(QStringLiteral("TOOL SW")), nullptr);
  EXPECT_EQ(panel.DeleteCutOutFromCopperFill(panel.BoundBox(), QStringLiteral("TOOL")), 1);
  EXPECT_EQ(panel.DeleteCutOutFromCopperFill(panel.BoundBox(), QStringLiteral("BREAK")), 0);

  // A fill drawn by a frame set is not redrawn by a refresh.
  panel.PlaceFillOpening(mmPoint(4, 4), mmPoint(1, 1), ShRect, 1280, QStringLiteral("FRAME"), 0);
  const TQelBox before = top->BoundBox;
  panel.SetBoundBox(mmBox(0, 0, 100, 100));
  panel.AddCopperFill(false, false, false, mm(0.3));
  EXPECT_EQ(top->BoundBox, before);
}

TEST(QelPanelFill, DotPatternRowsAndPlaces) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  const int32_t margin = mm(0.3);
  // Obstacles in the frame: copper of the inner layer itself, a solder-mask opening, and a wide
  // plane that spans many cells of the search grid.
  std::vector<const TQelFeature*> obstacles;
  const auto addPad = [&](int32_t id, TQelPoint at, double size) {
    TQelLayerItem& l = *panel.FLayers.GetFirstItemWithLayerID(id);
    TQelShape* s = l.FShapes.Add(std::make_unique<TQelShBasic>(mm(size), ShRect, 0.0f));
    s->CalculateBoundingBox();
    l.AddFeature(std::make_unique<TQelFePadItem>(at, s));
    obstacles.push_back(l.LastFeature());
  };
  addPad(1282, mmPoint(3, 20), 0.4);
  addPad(768, mmPoint(50, 3), 1);
  addPad(1282, mmPoint(30, 2), 40);
  panel.AddCopperFill(false, true, false, margin);
  const TQelBox p = panel.BoundBox();
  const std::vector<TQelPoint> even = dotsOf(*panel.FLayers.GetFirstItemWithLayerID(1282));
  const std::vector<TQelPoint> odd = dotsOf(*panel.FLayers.GetFirstItemWithLayerID(1283));
  ASSERT_FALSE(even.empty());
  ASSERT_FALSE(odd.empty());
  EXPECT_EQ(even.front(), TQelPoint(p.W + 1000100 + margin, p.S + 1000100 + margin));
  EXPECT_EQ(odd.front(), TQelPoint(p.W + 1000100 + margin + 2000200, p.S + 1000100 + margin));
  EXPECT_EQ(even[1].X - even[0].X, 4000400);

  // Checked against the plain rule, every feature asked: no dot near a board or an obstacle,
  // every free frame place has one.
  std::set<std::pair<int32_t, int32_t>> placed;
  for (TQelPoint d : even) placed.insert({d.X, d.Y});
  int expected = 0;
  bool oddRow = false;
  for (int64_t y = p.S + 1000100 + margin; y <= p.N - 1000100 - margin;
       y += 2000200, oddRow = !oddRow)
    for (int64_t x = p.W + 1000100 + margin + (oddRow ? 2000200 : 0); x <= p.E - 1000100 - margin;
         x += 4000400) {
      const TQelPoint at{int32_t(x), int32_t(y)};
      bool nearBoard = false;
      for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
        nearBoard = nearBoard || panel.FInstances.GetItem(i)->BoxInside(
                                     TQelBox::CreateCentered(mm(2.4) + 2000200 + margin, at));
      for (const TQelFeature* f : obstacles)
        nearBoard = nearBoard || f->IntersectsWith(TQelBox::CreateCentered(margin + 2000200, at));
      EXPECT_EQ(placed.count({at.X, at.Y}) == 1, !nearBoard) << at.AsText().toStdString();
      expected += nearBoard ? 0 : 1;
    }
  EXPECT_EQ(int(even.size()), expected);
  EXPECT_GT(expected, 20);  // the rule placed dots, and the plane took many
  // A refresh rebuilds the pattern, no dot twice.
  panel.AddCopperFill(false, false, false, margin);
  EXPECT_EQ(dotsOf(*panel.FLayers.GetFirstItemWithLayerID(1282)).size(), even.size());
}

TEST(QelPanelFill, OpeningShapes) {
  const auto box = [](std::unique_ptr<TQelPolygon> p) { return p->CalculateBoundingBox(); };
  EXPECT_EQ(box(TQelStepContainer::GetCopperFillOpening(mmPoint(10, 10), mmPoint(2, 2), ShRound,
                                                        QString(), mm(0.3))),
            mmBox(8.7, 8.7, 11.3, 11.3));
  EXPECT_EQ(box(TQelStepContainer::GetCopperFillOpening(mmPoint(10, 10), mmPoint(2, 1), ShRect,
                                                        QString(), mm(0.3))),
            mmBox(8.7, 9.2, 11.3, 10.8));
  EXPECT_EQ(box(TQelStepContainer::GetCopperFillOpening(mmPoint(10, 10), mmPoint(2, 1), ShOctagon,
                                                        QString(), 0)),
            mmBox(9, 9, 11, 11));
  const auto named = TQelStepContainer::GetCopperFillOpening(TQelPoint(), mmPoint(3, 1), ShOval,
                                                             QStringLiteral("BAD"), 0);
  EXPECT_EQ(named->Name(), QStringLiteral("BAD"));
  EXPECT_EQ(named->CalculateBoundingBox(), mmBox(-1.5, -0.5, 1.5, 0.5));
}

TEST(QelPanelFill, ScoreLineOpeningsAreReplacedOnRefresh) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddCopperFill(true, false, false, mm(0.3));
  // A score line on the contour layer: its tool is the 0.5 mm scoring tool.
  TQelLayerItem& rout = *panel.FLayers.GetFirstItemWithLayerID(256);
  auto tool = std::make_unique<TQelShDrillTool>(500000, false);
  tool->SetTag(95);
  TQelShape* scoring = rout.FShapes.Add(std::move(tool));
  auto line = std::make_unique<TQelFeSlotItem>(mmPoint(20, 0), scoring, false);
  line->Segments().AddLine(mmPoint(20, 30));
  rout.AddFeature(std::move(line));
  TQelFePolygonItem& fill = *panel.GetCopperFillPolygon(1280);
  const qsizetype before = fill.Polygon().CutOuts().Count();
  panel.AddCopperFillOpeningsScoring();
  ASSERT_EQ(fill.Polygon().CutOuts().Count(), before + 1);
  EXPECT_EQ(fill.Polygon().CutOuts().Last()->CalculateBoundingBox(), mmBox(19.45, 0, 20.55, 30));
  // A refresh removes exactly the 1.1 mm openings and makes them again.
  panel.AddCopperFill(false, false, false, mm(0.3));
  int scoreOpenings = 0;
  for (qsizetype c = 0; c < fill.Polygon().CutOuts().Count(); ++c)
    scoreOpenings +=
        fill.Polygon().CutOuts().GetItem(c)->CalculateBoundingBox().GetWidth() == mm(1.1);
  EXPECT_EQ(scoreOpenings, 1);
  EXPECT_EQ(fill.Polygon().CutOuts().Count(), before + 1);
}

TEST(QelPanelFill, TurnedBoardsOpeningIsFoundByItsPlace) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddCopperFill(true, false, true, mm(0.3));
  // A frame object's opening stands before the boards' ones.
  panel.PlaceFillOpening(mmPoint(3, 3), mmPoint(2, 2), ShRound, 1280, QStringLiteral("TOOL SW"),
                         mm(0.3));
  panel.AddCopperFill(true, false, false, mm(0.3));
  TQelFePolygonItem& fill = *panel.GetCopperFillPolygon(1280);
  ASSERT_EQ(fill.Polygon().CutOuts().GetItem(0)->Name(), QStringLiteral("TOOL SW"));
  const TQelBox tool = fill.Polygon().CutOuts().GetItem(0)->CalculateBoundingBox();

  TQelInstanceItem* turned = panel.FInstances.GetItem(4);
  panel.RotateInstance(turned, 33.3f, panel.GetFrame());
  EXPECT_EQ(fill.Polygon().CutOuts().GetItem(0)->CalculateBoundingBox(), tool);
  const auto openings = boardOpenings(fill);
  ASSERT_EQ(openings.size(), 6u);
  // Every board has its opening around it, the turned one included: the opening holds the
  // board's corners and its centre lies on the board's centre.
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *panel.FInstances.GetItem(i);
    int holders = 0;
    for (const TQelPolygon* o : openings) {
      const TQelBox ob = o->CalculateBoundingBox();
      if (std::abs(ob.GetCenter().X - inst.BoundBox().GetCenter().X) > 2 ||
          std::abs(ob.GetCenter().Y - inst.BoundBox().GetCenter().Y) > 2)
        continue;
      ++holders;
      for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(o->Segments().PointInPolygon(
            inst.LocalToGlobalPoint(inst.Step()->BoundBox().GetCornerByIndex(c))));
    }
    EXPECT_EQ(holders, 1) << i;
  }
}

TEST(QelPanelFill, BoardOpeningsMatchClipperOffsets) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  // A board with rounded corners: the opening grows lines and arcs alike.
  TQelStepItem& board = *panel.FEmbeddeds.First();
  board.FProfile.AddBoundBox(mmBox(0, 0, 10, 5), TQelPanelCorners(PCSRounded, mm(1.5)));
  const int32_t margin = mm(0.3);
  panel.AddCopperFill(true, false, false, margin);
  const double distance = margin + board.RouteWidth();  // the board has an "Outer" rout
  std::unique_ptr<TQelListPolyStep> flat = board.FProfile.Clone(TQelPoint(), 0, false);
  ClipperLib::ClipperOffset offset;
  offset.MiterLimit = 4;  // the profile's own corners are arcs; nothing is mitred beyond them
  offset.AddPath(flat->AsClipper(), ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
  ClipperLib::Paths grown;
  offset.Execute(grown, distance);
  ASSERT_EQ(grown.size(), 1u);
  const double expected = std::fabs(ClipperLib::Area(grown[0]));
  const auto openings = boardOpenings(*panel.GetCopperFillPolygon(1280));
  ASSERT_EQ(openings.size(), 6u);
  for (const TQelPolygon* o : openings) {
    TQelPolygon copy(o->Start);
    for (qsizetype i = 0; i < o->Segments().Count(); ++i)
      copy.AddSegment(std::make_unique<TQelPolyStepItem>(*o->Segments().GetItem(i)));
    const double area = std::fabs(ClipperLib::Area(copy.AsClipper()));
    EXPECT_NEAR(area, expected, expected * 0.005);
  }
}

}  // namespace

namespace {

TEST(QelPanelFill, AProfileThatCannotGrowFallsBackToTheBoxAndSaysSo) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  TQelStepItem& board = *panel.FEmbeddeds.First();
  // Three points on one line: a "contour" with no area, nothing to grow.
  board.FProfile.Clear();
  for (TQelPoint p : {mmPoint(10, 0), mmPoint(5, 0), mmPoint(0, 0)}) board.FProfile.AddLine(p);
  panel.AddCopperFill(true, false, false, mm(0.3));
  const TQelFePolygonItem& fill = *panel.GetCopperFillPolygon(1280);
  const auto openings = boardOpenings(fill);
  ASSERT_EQ(openings.size(), 6u);
  TQelBox expected = panel.FInstances.First()->BoundBox();
  expected.Expand(mm(0.3) + board.RouteWidth());
  EXPECT_EQ(openings.front()->CalculateBoundingBox(), expected);

  TQelInstanceItem& inst = *panel.FInstances.First();
  const TQelPoint old = inst.Location();
  inst.SetLocation(TQelPoint(old.X + mm(1), old.Y));
  const QString report = panel.RotateAndMoveInstanceCprFill(&inst, old, inst.Rotation());
  EXPECT_TRUE(report.contains(QStringLiteral("box stands in"))) << report.toStdString();
  expected.MoveBy(mm(1), 0);
  int moved = 0;
  for (const TQelPolygon* o : boardOpenings(fill)) moved += o->CalculateBoundingBox() == expected;
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(boardOpenings(fill).size(), 6u);
}

}  // namespace

// A refresh (as after moving boards or changing the frame) keeps the margin the fill was made
// with, taken from the fill itself; the boards' openings are grown by the margin plus the width
// of their outer rout, or plus 0.5 mm for a board that has no outer rout.
TEST(QelPanelFill, RefreshKeepsTheFillsMarginAndOpeningsFollowTheRout) {
  for (bool routed : {true, false}) {
    SCOPED_TRACE(routed ? "outer rout" : "no outer rout");
    auto doc = fillPanel();
    TQelStepContainer& panel = panelOf(*doc);
    if (!routed)
      panel.FEmbeddeds.First()->GetOuterSlot()->SetName(QStringLiteral("Inner"));
    panel.AddCopperFill(true, false, false, mm(1));
    TQelBox grown = panel.BoundBox();  // a wider frame east and north; the panel stays at (0, 0)
    grown.E += mm(2);
    grown.N += mm(2);
    panel.SetBoundBox(grown);
    panel.AddCopperFill(false, false, false, mm(0.3));
    const TQelFePolygonItem& top = *panel.GetCopperFillPolygon(1280);
    TQelBox inside = grown;
    inside.Expand(-mm(1));
    EXPECT_EQ(top.BoundBox, inside);
    // The first board (10 x 5 mm at (8, 8)) opened by 1 mm + 2.4 mm or 1 mm + 0.5 mm.
    const auto openings = boardOpenings(top);
    ASSERT_EQ(openings.size(), 6u);
    TQelBox first = openings[0]->Segments().BoundBox();
    for (const TQelPolygon* o : openings)
      if (o->Segments().BoundBox().W < first.W || o->Segments().BoundBox().S < first.S)
        first = o->Segments().BoundBox();
    TQelBox want = mmBox(8, 8, 18, 13);
    want.Expand(routed ? mm(3.4) : mm(1.5));
    EXPECT_EQ(first, want) << first.AsText().toStdString();
  }
}

// A fill made after frame marks does not go into their set: the marks' set is dropped when the
// frame changes, and the fill must stay.
TEST(QelPanelFill, FillOutlivesTheMarksPlacedBeforeIt) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.PlaceBadMarks(mmPoint(2, 2), TQelPoint(QelMaxInt, QelMaxInt), mm(1), ShRound, 0, 0, true,
                      false, false);
  ASSERT_TRUE(panel.FLayers.GetFirstItemWithLayerID(1280)->FSets.GetItemByName(QStringLiteral("BAD")));
  panel.AddCopperFill(true, false, false, mm(0.3));
  TQelBox grown = panel.BoundBox();
  grown.E += mm(5);
  panel.SetBoundBox(grown);
  EXPECT_EQ(panel.HasCopperFill(), "OUTER");
}

// Corner openings: named after the object and the corner, in the order SW, SE, NE, NW, at the
// panel's corners or once per board, 0.3 mm larger than the object, on the chosen layers only.
TEST(QelPanelFill, CornerOpeningsOfThePanelAndOfEveryBoard) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  const TQelBox pb = panel.BoundBox();
  const auto around = [](TQelPoint at, int32_t half) {
    return TQelBox(at.X - half, at.Y - half, at.X + half, at.Y + half);
  };
  // Without fill the chosen layers still answer true; without a corner nothing is asked.
  EXPECT_TRUE(panel.PlaceCornerFillOpenings(mm(3), mm(2), mmPoint(2, 2), ShRound, true, false,
                                            false, false, true, false, false,
                                            QStringLiteral("FID"), FPRPPanelXCornerYCorner));
  EXPECT_FALSE(panel.PlaceCornerFillOpenings(mm(3), mm(2), mmPoint(2, 2), ShRound, false, false,
                                             false, false, true, true, true,
                                             QStringLiteral("FID"), FPRPPanelXCornerYCorner));
  panel.AddCopperFill(true, false, true, mm(0.3));
  const TQelFePolygonItem& top = *panel.GetCopperFillPolygon(1280);
  const TQelFePolygonItem& bottom = *panel.GetCopperFillPolygon(1281);
  ASSERT_EQ(top.Polygon().CutOuts().Count(), 0);

  // NW and SW asked, top only: SW comes first; panel points measure inward.
  EXPECT_TRUE(panel.PlaceCornerFillOpenings(mm(3), mm(2), mmPoint(2, 2), ShRound, true, false,
                                            false, true, true, false, false,
                                            QStringLiteral("FID"), FPRPPanelXCornerYCorner));
  const TQelListPolygon& t = top.Polygon().CutOuts();
  ASSERT_EQ(t.Count(), 2);
  EXPECT_EQ(t.GetItem(0)->Name(), QStringLiteral("FID SW"));
  EXPECT_EQ(t.GetItem(0)->CalculateBoundingBox(),
            around(TQelPoint(pb.W + mm(3), pb.S + mm(2)), mm(1.3)));
  EXPECT_EQ(t.GetItem(1)->Name(), QStringLiteral("FID NW"));
  EXPECT_EQ(t.GetItem(1)->CalculateBoundingBox(),
            around(TQelPoint(pb.W + mm(3), pb.N - mm(2)), mm(1.3)));
  EXPECT_EQ(bottom.Polygon().CutOuts().Count(), 0);

  // Board points measure outward, once for each of the six boards, bottom only.
  EXPECT_TRUE(panel.PlaceCornerFillOpenings(mm(1), mm(1), mmPoint(1, 1), ShSquare, false, true,
                                            false, false, false, true, false,
                                            QStringLiteral("TOOL"), FPRPBoardsXCornerYCorner));
  EXPECT_EQ(t.Count(), 2);
  const TQelListPolygon& b = bottom.Polygon().CutOuts();
  ASSERT_EQ(b.Count(), 6);
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i) {
    SCOPED_TRACE(i);
    const TQelBox board = panel.FInstances.GetItem(i)->BoundBox();
    EXPECT_EQ(b.GetItem(i)->Name(), QStringLiteral("TOOL SE"));
    EXPECT_EQ(b.GetItem(i)->CalculateBoundingBox(),
              around(TQelPoint(board.E + mm(1), board.S - mm(1)), mm(0.8)));
  }
}

// Turning a board redraws the fill's edge with the margin the fill was made with (here a frame
// set's wider backoff), the one a later refresh reads back from it.
TEST(QelPanelFill, TurningABoardKeepsTheFillsMargin) {
  auto doc = fillPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddCopperFill(true, false, false, mm(1.5));
  panel.RotateInstance(panel.FInstances.GetItem(4), 90, panel.GetFrame());
  TQelBox inside = panel.BoundBox();
  inside.Expand(-mm(1.5));
  for (int32_t id : {1280, 1281}) {
    SCOPED_TRACE(id);
    const TQelFePolygonItem& fill = *panel.GetCopperFillPolygon(id);
    EXPECT_EQ(fill.Polygon().Outer().Segments().BoundBox(), inside);
    EXPECT_EQ(fill.BoundBox, inside);
  }
}
