#include "PanelTestKit.h"
#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

class StepPanelsTest : public testing::Test {
protected:
  void SetUp() override {
    resetQelUnitStateForTesting();
    doc.SetStep(makeBoard(QStringLiteral("B100"), 100, 80));
  }
  void TearDown() override { resetQelUnitStateForTesting(); }

  // The board document's step made a panel the way a caller does it: the step goes in, the
  // panel comes back and takes its place.
  TQelStepContainer& embed(int nx,
                           int ny,
                           bool scoringX,
                           bool scoringY,
                           bool rotate90 = false,
                           bool doubleEmbed = false) {
    std::unique_ptr<TQelStepContainer> panel = TQelStepItem::EmbedStep(
        doc.SetStep(nullptr), nx, ny, mm(2), mmBox(10, 10, 10, 10), mmPoint(2, 2), scoringX,
        scoringY, false, false, PCSNormal, false, rotate90, doubleEmbed, false, false);
    TQelStepContainer* raw = panel.get();
    doc.SetStep(std::move(panel));
    return *raw;
  }

  // Scoring lines of the panel's rout layer: X of the vertical ones, Y of the horizontal ones,
  // each checked to span the panel.
  static void scoringLines(const TQelStepContainer& p,
                           std::vector<int32_t>& xs,
                           std::vector<int32_t>& ys) {
    const TQelLayerItem* rout = p.FLayers.GetFirstItemWithLayerID(256);
    ASSERT_NE(rout, nullptr);
    const TQelBox b = p.BoundBox();
    for (qsizetype s = 0; s < rout->FSets.Count(); ++s)
      for (qsizetype i = 0; i < rout->FSets.GetItem(s)->FeatureCount(); ++i) {
        const auto* line =
            dynamic_cast<const TQelFeSlotItem*>(rout->FSets.GetItem(s)->FFeatures.GetItem(i));
        if (!line || line->Name() != "Scoring") continue;
        EXPECT_EQ(line->Shape()->Tag(), 95);
        const TQelPoint a = line->Location();
        const TQelPoint e = line->Segments().Last()->EndLocation;
        if (a.X == e.X) {
          EXPECT_EQ(std::min(a.Y, e.Y), b.S);
          EXPECT_EQ(std::max(a.Y, e.Y), b.N);
          xs.push_back(a.X);
        } else {
          EXPECT_EQ(std::min(a.X, e.X), b.W);
          EXPECT_EQ(std::max(a.X, e.X), b.E);
          ys.push_back(a.Y);
        }
      }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
  }

  TQelBoard doc{false};
};

TEST_F(StepPanelsTest, ThreeByTwoPanelWithVerticalScoring) {
  const int32_t boardID = doc.Step()->ID();
  TQelStepContainer& p = embed(3, 2, false, true);
  const TQelBox b(0, 0, mm(100), mm(80));
  EXPECT_EQ(p.BoundBox(), TQelBox(b.W, b.S, b.W + mm(324), b.S + mm(182)));
  EXPECT_EQ(doc.BoundBox(), p.BoundBox());
  EXPECT_EQ(p.Name(), "B100-Panelized");
  EXPECT_EQ(p.ID(), boardID);
  ASSERT_EQ(p.FEmbeddeds.Count(), 1);
  TQelStepItem* board = p.FEmbeddeds.First();
  EXPECT_EQ(board->Name(), "B100");
  EXPECT_NE(board->ID(), boardID);
  EXPECT_NE(board->FLayers.GetFirstItemWithLayerID(766), nullptr);
  EXPECT_TRUE(board->HasValidOuterContour());

  std::set<std::pair<int32_t, int32_t>> at;
  for (qsizetype i = 0; i < p.FInstances.Count(); ++i)
    at.insert({p.FInstances.GetItem(i)->FLocation.X, p.FInstances.GetItem(i)->FLocation.Y});
  const std::set<std::pair<int32_t, int32_t>> expected{{mm(10), mm(10)},  {mm(112), mm(10)},
                                                       {mm(214), mm(10)}, {mm(10), mm(92)},
                                                       {mm(112), mm(92)}, {mm(214), mm(92)}};
  EXPECT_EQ(at, expected);

  std::vector<int32_t> xs, ys;
  scoringLines(p, xs, ys);
  // The frame edges once, both sides of each gap.
  EXPECT_EQ(xs, (std::vector<int32_t>{mm(10), mm(110), mm(112), mm(212), mm(214), mm(314)}));
  EXPECT_TRUE(ys.empty());
  bool sx = false, sy = false, px = false, py = false;
  p.GetHasScoring(sx, sy, px, py);
  EXPECT_FALSE(sx);
  EXPECT_TRUE(sy);
  EXPECT_TRUE(px && py);  // no protection skipped
}

TEST_F(StepPanelsTest, HorizontalScoringAndTurnedBoards) {
  TQelStepContainer& p = embed(2, 3, true, false, true);
  // Turned, the 100 x 80 board stands 80 wide and 100 high.
  EXPECT_EQ(p.BoundBox(), TQelBox(0, 0, mm(2 * 80 + 2 + 20), mm(3 * 100 + 2 * 2 + 20)));
  for (qsizetype i = 0; i < p.FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *p.FInstances.GetItem(i);
    EXPECT_FLOAT_EQ(inst.FRotation, 90);
    // Turned about its origin the board reaches west of its location by its height.
    EXPECT_EQ(inst.BoundBox().W, inst.FLocation.X - mm(80));
  }
  std::vector<int32_t> xs, ys;
  scoringLines(p, xs, ys);
  EXPECT_TRUE(xs.empty());
  EXPECT_EQ(ys, (std::vector<int32_t>{mm(10), mm(110), mm(112), mm(212), mm(214), mm(314)}));
}

TEST_F(StepPanelsTest, RearrangingKeepsThePanelNestingWrapsIt) {
  TQelStepContainer& p = embed(3, 2, false, true);
  TQelStepContainer* first = &p;
  TQelStepContainer& again = embed(2, 2, false, false);
  EXPECT_EQ(&again, first);
  EXPECT_EQ(again.FInstances.Count(), 4);
  EXPECT_EQ(again.FEmbeddeds.Count(), 1);
  std::vector<int32_t> xs, ys;
  scoringLines(again, xs, ys);
  EXPECT_TRUE(xs.empty() && ys.empty());

  const TQelBox innerBox = first->BoundBox();
  TQelStepContainer& outer = embed(2, 1, false, false, false, true);
  ASSERT_EQ(outer.FEmbeddeds.Count(), 1);
  EXPECT_EQ(outer.FEmbeddeds.First(), first);
  EXPECT_EQ(outer.FInstances.Count(), 2);
  const TQelLayerItem* innerRout = first->FLayers.GetFirstItemWithLayerID(256);
  ASSERT_NE(innerRout, nullptr);
  const TQelShDrillTool* tool = nullptr;
  for (qsizetype i = 0; i < innerRout->FShapes.Count() && !tool; ++i)
    if (auto* t = dynamic_cast<const TQelShDrillTool*>(innerRout->FShapes.GetItem(i));
        t && t->Tag() == 90)
      tool = t;
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Width(), mm(2));  // the nested panel is routed with the route width

  // Taken out again, the nested panel is a panel on its own: its route box back at its box.
  const int32_t outerID = outer.ID();
  std::unique_ptr<TQelStepItem> back = first->UnEmbedStep(doc.SetStep(nullptr));
  ASSERT_EQ(back.get(), first);
  EXPECT_EQ(back->ID(), outerID);
  EXPECT_EQ(tool->Width(), 100000);
  EXPECT_EQ(back->RouteBox(), innerBox);
  EXPECT_EQ(back->BoundBox(), innerBox);
  doc.SetStep(std::move(back));
}

TEST_F(StepPanelsTest, UnEmbedGivesTheBoardBackWithThePanelsID) {
  TQelStepContainer& p = embed(3, 2, false, false);
  const int32_t panelID = p.ID();
  TQelStepItem* board = p.FEmbeddeds.Last();
  std::unique_ptr<TQelStepItem> back = board->UnEmbedStep(doc.SetStep(nullptr));
  ASSERT_EQ(back.get(), board);
  EXPECT_EQ(back->ID(), panelID);
  EXPECT_EQ(back->Name(), "B100");
  EXPECT_EQ(back->Parent(), &doc);
  EXPECT_TRUE(back->HasValidOuterContour());
  doc.SetStep(std::move(back));
  EXPECT_EQ(doc.BoundBox(), TQelBox(0, 0, mm(100), mm(80)));

  // A step outside a panel is a programming error.
  EXPECT_THROW(doc.Step()->UnEmbedStep(nullptr), EAssertionFailed);
}

TEST_F(StepPanelsTest, EmbeddingNeedsABoxAndCounts) {
  EXPECT_THROW(
      TQelStepItem::EmbedStep(std::make_unique<TQelStepItem>(nullptr), 2, 2, 0, {}, {}, false,
                              false, false, false, PCSNormal, false, false, false, false, false),
      EAssertionFailed);
  EXPECT_THROW(TQelStepItem::EmbedStep(makeBoard("B", 10, 10), 0, 2, 0, {}, {}, false, false, false,
                                       false, PCSNormal, false, false, false, false, false),
               EAssertionFailed);
}

// With scoring, the board's rout stops where the scoring lines run between the boards: the sides
// facing a neighbour lose their rout, and the remaining runs keep their full length only when
// the gap to that neighbour (or the router's width, with its protection skipped) leaves room.
TEST_F(StepPanelsTest, ScoringSplitsTheBoardsRoutAlongItsBox) {
  using Path = std::vector<TQelPoint>;
  const Path bottomShort{{mm(99.95), mm(-1)}, {mm(0.05), mm(-1)}};
  const Path topShort{{mm(0.05), mm(81)}, {mm(99.95), mm(81)}};
  const Path leftShort{{mm(-1), mm(0.05)}, {mm(-1), mm(79.95)}};
  const Path rightShort{{mm(101), mm(79.95)}, {mm(101), mm(0.05)}};
  const Path topFull{{mm(-1), mm(81)}, {mm(101), mm(81)}};
  const Path bottomFull{{mm(101), mm(-1)}, {mm(-1), mm(-1)}};
  const Path around{
      {mm(101), mm(-1)}, {mm(-1), mm(-1)}, {mm(-1), mm(81)}, {mm(101), mm(81)}, {mm(101), mm(-1)}};
  // clang-format off
  const struct { const char* name; bool x, y, turned, skipY; TQelPoint spacing; std::vector<Path> rout; } cases[] = {
      {"Vertical scoring, narrow gap",   false, true,  false, false, mmPoint(1, 3), {bottomShort, topShort}},
      {"Vertical scoring, wide gap",     false, true,  false, false, mmPoint(3, 1), {topFull, bottomFull}},
      {"Horizontal scoring",             true,  false, false, false, mmPoint(3, 1), {leftShort, rightShort}},
      // Turned, the board's bottom and top face the neighbours left and right.
      {"Turned, vertical scoring",       false, true,  true,  false, mmPoint(1, 3), {leftShort, rightShort}},
      {"Skipped protection",             false, true,  false, true,  mmPoint(1, 1), {topFull, bottomFull}},
      {"No scoring",                     false, false, false, false, mmPoint(1, 1), {around}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetQelUnitStateForTesting();
    std::unique_ptr<TQelStepContainer> p = TQelStepItem::EmbedStep(
        makeBoard(QStringLiteral("B"), 100, 80), 2, 2, mm(2), mmBox(10, 10, 10, 10), c.spacing, c.x,
        c.y, false, false, PCSNormal, false, c.turned, false, false, c.skipY);
    const TQelLayerItem* R = p->FEmbeddeds.First()->FLayers.GetFirstItemWithLayerID(256);
    ASSERT_NE(R, nullptr);
    std::vector<Path> rout;
    const TQelListFeature& fs = R->LastSet()->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const auto* s = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(i));
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->Name(), "Outer");
      Path points{s->Location()};
      for (qsizetype k = 0; k < s->Segments().Count(); ++k)
        points.push_back(s->Segments().GetItem(k)->EndLocation);
      rout.push_back(points);
    }
    EXPECT_EQ(rout, c.rout);
  }
}

// A panel size the board does not fit is refused before the board is touched: the caller gets
// its step back as it was, not moved to the origin and without a drill layer added.
TEST_F(StepPanelsTest, AreaTooSmallIsRefusedBeforeTheBoardChanges) {
  // clang-format off
  const struct { const char* name; double w, h; } cases[] = {
      {"Narrower than the board", 99.9, 200},
      {"Exactly the board's height", 300, 80},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TQelStepItem> step = makeBoard(QStringLiteral("B"), 100, 80, 2.4, 30, 20);
    const TQelStepItem* raw = step.get();
    const qsizetype layers = step->FLayers.Count();
    EXPECT_THROW(TQelStepItem::EmbedStep(std::move(step), mm(c.w), mm(c.h), mm(2),
                                         mmBox(0, 0, 0, 0), mmPoint(2, 2), false, false, false,
                                         false, PCSNormal, true, false, false, false, false),
                 EAssertionFailed);
    ASSERT_EQ(step.get(), raw);
    EXPECT_EQ(step->BoundBox(), mmBox(30, 20, 130, 100));
    EXPECT_EQ(step->FLayers.Count(), layers);
    EXPECT_EQ(step->FLayers.GetFirstItemWithLayerID(766), nullptr);
  }
  // The board's own width is allowed.
  std::unique_ptr<TQelStepContainer> p = TQelStepItem::EmbedStep(
      doc.SetStep(nullptr), mm(100), mm(81), mm(2), mmBox(0, 0, 0, 0), mmPoint(2, 2), false, false,
      false, false, PCSNormal, true, false, false, false, false);
  EXPECT_EQ(p->FInstances.Count(), 1);
  doc.SetStep(std::move(p));

  // Re-arranging a panel measures its board, not the panel.
  embed(2, 2, false, false);
  std::unique_ptr<TQelStepItem> own = doc.SetStep(nullptr);
  const auto rearrange = [&](double w, double h) {
    return TQelStepItem::EmbedStep(std::move(own), mm(w), mm(h), mm(2), mmBox(10, 10, 10, 10),
                                   mmPoint(2, 2), false, false, false, false, PCSNormal, true,
                                   false, false, false, false);
  };
  EXPECT_THROW(rearrange(99, 300), EAssertionFailed);
  ASSERT_TRUE(own);
  EXPECT_EQ(static_cast<TQelStepContainer&>(*own).FInstances.Count(), 4);
  std::unique_ptr<TQelStepContainer> again = rearrange(250, 100);
  EXPECT_EQ(again->FInstances.Count(), 2);
}

TEST_F(StepPanelsTest, FitByArea) {
  // clang-format off
  const struct { const char* name; bool rotate; int32_t nx, ny; TQelBox frame; } cases[] = {
      // 280 x 180 left: two columns with 78 over, two rows with 18 over, split to both sides
      {"Upright", false, 2, 2, mmBox(49, 19, 49, 19)},
      {"Turned",  true,  3, 1, mmBox(28, 50, 28, 50)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelBox frame = mmBox(10, 10, 10, 10);
    int32_t nx = 0, ny = 0;
    doc.Step()->PanelFit(mmPoint(300, 200), mmPoint(2, 2), frame, nx, ny, c.rotate);
    EXPECT_EQ(nx, c.nx);
    EXPECT_EQ(ny, c.ny);
    EXPECT_EQ(frame, c.frame);
  }
  std::unique_ptr<TQelStepContainer> p = TQelStepItem::EmbedStep(
      doc.SetStep(nullptr), mm(300), mm(200), mm(2), mmBox(10, 10, 10, 10), mmPoint(2, 2), false,
      false, false, false, PCSNormal, true, false, false, false, false);
  EXPECT_EQ(p->FInstances.Count(), 4);
  EXPECT_EQ(p->BoundBox(), TQelBox(0, 0, mm(300), mm(200)));
}

// Boards of several kinds on one panel each print their product number on a layer of their own.
TEST_F(StepPanelsTest, FrameLayersOfSeveralBoardsCarryTheirProductNumbers) {
  TQelStepContainer panel(&doc);
  panel.SetName(QStringLiteral("A-B-Panelized"));
  TQelStepItem* a = panel.FEmbeddeds.GetItem(panel.AddStepItem(makeBoard("A", 50, 40)));
  TQelStepItem* b = panel.FEmbeddeds.GetItem(panel.AddStepItem(makeBoard("B", 60, 40)));
  panel.AddInstance(a, mmPoint(10, 10), 0, false);
  panel.AddInstance(b, mmPoint(70, 10), 0, false);
  panel.TQelCollection::SetBoundBox(mmBox(0, 0, 140, 60));
  panel.AddFrameLayers();
  for (TQelStepItem* board : {a, b}) {
    const TQelLayerItem* number = board->FLayers.GetFirstItemWithLayerID(4128);
    ASSERT_NE(number, nullptr) << board->Name().toStdString();
    bool named = false;
    for (qsizetype s = 0; s < number->FSets.Count(); ++s)
      for (qsizetype i = 0; i < number->FSets.GetItem(s)->FeatureCount(); ++i)
        if (auto* t =
                dynamic_cast<const TQelFeTextItem*>(number->FSets.GetItem(s)->FFeatures.GetItem(i)))
          named = named || t->Text() == board->Name();
    EXPECT_TRUE(named) << board->Name().toStdString();
  }
  const TQelLayerItem* own = panel.FLayers.GetFirstItemWithLayerID(4128);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->FeatureCount(), 0);
}

}  // namespace
