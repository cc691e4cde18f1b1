// Pads drawn as strokes become one pad each; strokes that do not fill a pad together stay.
#include "StencilStrokedBoard.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "stencil/uStencilStrokedPads.h"

#include <gtest/gtest.h>

#include <cmath>

// Inside the kit's namespace: its kMm before the one of other tests built in the same unit.
namespace stenciltest {
namespace {

// Both ends of a stroke's centre line and its width d, in nm. The brush in layerOf is round, so
// the drawn area reaches d / 2 past each end.
struct Line {
  int32_t x0, y0, x1, y1, d;
};

std::unique_ptr<TQelLayerItem> layerOf(const std::vector<Line>& Lines) {
  auto layer = std::make_unique<TQelLayerItem>(StLayerPasteTop);
  layer->AddSetItem(0);
  for (const Line& l : Lines) {
    auto brush = std::make_unique<TQelShBasic>(l.d, ShRound, 0.0f);
    brush->CalculateBoundingBox();
    // Strokes of equal width get one shared shape here, and the aperture counts checked after
    // joining rely on that.
    TQelShape* shape = layer->FShapes.GetOrAddShape(std::move(brush));
    auto line = std::make_unique<TQelFeLine>(TQelPoint(l.x0, l.y0), TQelPoint(l.x1, l.y1), shape);
    line->SetDes(QStringLiteral("R7"));
    line->CalculateBoundingBox();
    layer->LastSet()->AddFeature(std::move(line));
  }
  return layer;
}

// Four horizontal strokes of 0.3 mm, 0.3 mm apart, far from the origin: a 1.4 x 1.2 mm pad.
std::vector<Line> chip(int32_t cx, int32_t cy) {
  std::vector<Line> out;
  // The centre lines lie 450000 and 150000 nm either side of cy; half a stroke more gives 600000
  // each way, so 1.2 mm. Across, 550000 + 150000 gives 700000 each way, so 1.4 mm.
  for (int k = 0; k < 4; ++k)
    out.push_back(
        {cx - 550000, cy - 450000 + k * 300000, cx + 550000, cy - 450000 + k * 300000, 300000});
  return out;
}

}  // namespace

TEST(JoinStrokedPads, EachRunOfTouchingStrokesBecomesOnePad) {
  const int32_t X = 150 * kMm, Y = 90 * kMm;
  // The expected cut is half the stroke width, the radius that round stroke ends leave at the
  // corners: 150000 for strokes of 300000.
  struct Expect {
    int32_t w, h, cut;
    float rotation;
    TQelPoint centre;
  };
  // Holds one expect entry per pad, in the order the pads have in the set; strokesLeft counts the
  // lines that must survive.
  struct Case {
    const char* name;
    std::vector<Line> lines;
    int pads, strokesLeft;
    std::vector<Expect> expect;
  };
  std::vector<Line> drawnBackwards = chip(X, Y);
  // Swapping x alone reverses a stroke, since both its ends share one y; the pad must come out the
  // same as for chip.
  for (Line& l : drawnBackwards) std::swap(l.x0, l.x1);
  std::vector<Line> upright;
  // These strokes overlap instead of just touching: 150000 apart at a width of 200000. The pad is
  // 2 * 150000 + 200000 = 500000 wide and 1700000 + 200000 = 1900000 high.
  for (int k = 0; k < 3; ++k)
    upright.push_back(
        {X - 150000 + k * 150000, Y - 850000, X - 150000 + k * 150000, Y + 850000, 200000});
  std::vector<Line> withTrace = chip(X, Y);
  withTrace.push_back(
      {X + 550000, Y + 450000, X + 5 * kMm, Y + 450000, 300000});  // leaves the pad along a stroke
  std::vector<Line> apart = chip(X, Y);
  // Stroke 3 moves along with stroke 2 to stay exactly 300000 from it. Only the gap between
  // strokes 1 and 2 grows, to 300001, and the upper pad's centre moves to Y + 300001.
  apart[2].y0 = apart[2].y1 += 1;  // 1 nm more than a stroke apart from the one below: two pads
  apart[3].y0 = apart[3].y1 += 1;
  // 45 degree strokes 0.2 mm apart across their direction.
  std::vector<Line> diagonal;
  // Moving by (-step, step) is square to the stroke direction (1, 1); 141421 each way makes 200000
  // nm to within rounding.
  const int32_t step = std::lround(200000 / std::sqrt(2.0));
  for (int k = 0; k < 3; ++k)
    diagonal.push_back(
        {X - k * step, Y + k * step, X - k * step + kMm, Y + k * step + kMm, 300000});
  std::vector<Line> fill;
  // The strokes touch just as a pad's do but run for 30 mm, so touching alone must not be enough
  // to join them.
  for (int k = 0; k < 3; ++k)
    fill.push_back({X, Y + k * 300000, X + 30 * kMm, Y + k * 300000, 300000});
  // clang-format off
  const Case cases[] = {
      {"ChipPad", chip(X, Y), 1, 0, {{1400000, 1200000, 150000, 0.0f, TQelPoint(X, Y)}}},
      {"StrokesDrawnEitherWay", drawnBackwards, 1, 0, {{1400000, 1200000, 150000, 0.0f, TQelPoint(X, Y)}}},
      {"UprightStrokes", upright, 1, 0, {{500000, 1900000, 100000, 0.0f, TQelPoint(X, Y)}}},
      {"ATraceLeavingThePadStays", withTrace, 1, 1, {{1400000, 1200000, 150000, 0.0f, TQelPoint(X, Y)}}},
      {"AGapSplitsTheRuns", apart, 2, 0, {{1400000, 600000, 150000, 0.0f, TQelPoint(X, Y - 300000)},
                                          {1400000, 600000, 150000, 0.0f, TQelPoint(X, Y + 300001)}}},
      {"ALoneStrokeStays", {chip(X, Y)[0]}, 0, 1, {}},
      {"AFillIsNoPad", fill, 0, 3, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TQelLayerItem> layer = layerOf(c.lines);
    // Joining changes the layer in place and returns the number of pads made, so all the checks
    // below look at the same layer afterwards.
    EXPECT_EQ(JoinStrokedPads(*layer), c.pads);
    const TQelListFeature& fs = layer->LastSet()->FFeatures;
    ASSERT_EQ(fs.Count(), c.pads + c.strokesLeft);
    std::vector<const TQelFePadItem*> pads;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (auto* p = dynamic_cast<const TQelFePadItem*>(fs.GetItem(i))) pads.push_back(p);
    // Stops the case on a wrong count, because the loop below indexes expect by pad.
    ASSERT_EQ(int(pads.size()), c.pads);
    for (size_t i = 0; i < pads.size(); ++i) {
      const auto* shape = dynamic_cast<const TQelShRounded*>(pads[i]->Shape());
      ASSERT_NE(shape, nullptr);
      EXPECT_EQ(shape->Width(), c.expect[i].w);
      EXPECT_EQ(shape->Height(), c.expect[i].h);
      EXPECT_EQ(shape->Cut(), c.expect[i].cut);
      EXPECT_EQ(shape->Rotation(), c.expect[i].rotation);
      EXPECT_EQ(pads[i]->Location(), c.expect[i].centre);
      EXPECT_EQ(pads[i]->Des(), QStringLiteral("R7"));
    }
    if (c.pads > 0) {
      // Two apertures remain when the trace still uses the round one beside the pad's. The two
      // pads of AGapSplitsTheRuns are equal in size and share one.
      EXPECT_EQ(layer->FShapes.Count(), c.strokesLeft > 0 ? 2 : 1)
          << "the strokes' aperture goes when nothing uses it";
    }
  }

  // Strokes at 45 degrees make a pad turned by 45 degrees over them.
  std::unique_ptr<TQelLayerItem> layer = layerOf(diagonal);
  EXPECT_EQ(JoinStrokedPads(*layer), 1);
  const auto* pad = dynamic_cast<const TQelFePadItem*>(layer->LastSet()->FFeatures.GetItem(0));
  ASSERT_NE(pad, nullptr);
  const auto* shape = static_cast<const TQelShRounded*>(pad->Shape());
  EXPECT_FLOAT_EQ(shape->Rotation(), 45.0f);
  EXPECT_NEAR(shape->Width(), std::lround(std::sqrt(2.0) * kMm + 300000), 2);
  // The rounded step leaves the outer strokes 399999 nm apart, not 400000, hence the tolerance.
  EXPECT_NEAR(shape->Height(), 2 * 200000 + 300000, 2);
  // The centre is the middle of the second stroke, which starts at X - step and runs 1 mm in x and
  // y.
  EXPECT_NEAR(pad->Location().X, X - step + 500000, 1);
  EXPECT_NEAR(pad->Location().Y, Y + step + 500000, 1);
}

// The exported board as the readers make it: every pad one opening on paste and copper, on
// its box, and equal pads share one aperture.
TEST(JoinStrokedPads, TheExportedBoardHasOnePadPerPad) {
  std::unique_ptr<TQelBoard> board = strokedBoard();
  ASSERT_NE(board, nullptr);
  // Shows that the layer still holds single strokes before joining, so the pad counts below are
  // the work of JoinStrokedPads.
  EXPECT_EQ(StencilLayer(*board, StLayerPasteTop)->FeatureCount(),
            strokeCount(strokedLayer(true, true)));
  // Given a step, the call joins on all four layers and returns the sum, 380: each pad counts once
  // on paste and once on copper.
  EXPECT_EQ(JoinStrokedPads(*board->Step()), 150 * 2 + 40 * 2);
  for (const auto& [id, top, paste] :
       {std::tuple{StLayerPasteTop, true, true}, std::tuple{StLayerPasteBottom, false, true},
        std::tuple{StLayerCopperTop, true, false}, std::tuple{StLayerCopperBottom, false, false}}) {
    SCOPED_TRACE(id);
    const TQelLayerItem& layer = *StencilLayer(*board, id);
    const std::vector<StrokedPad> expected = strokedLayer(top, paste);
    ASSERT_EQ(layer.FeatureCount(), qsizetype(expected.size()));
    std::vector<TQelBox> boxes, want;
    for (qsizetype s = 0; s < layer.SetCount(); ++s)
      for (qsizetype i = 0; i < layer.FSets.GetItem(s)->FeatureCount(); ++i)
        boxes.push_back(layer.FSets.GetItem(s)->FFeatures.GetItem(i)->BoundBox);
    for (const StrokedPad& p : expected) want.push_back(p.box());
    const auto order = [](const TQelBox& a, const TQelBox& b) {
      // Comparing all four edges leaves only identical boxes tied, so the sorted lists match
      // whatever order the pads were stored in.
      return std::tie(a.W, a.S, a.E, a.N) < std::tie(b.W, b.S, b.E, b.N);
    };
    std::sort(boxes.begin(), boxes.end(), order);
    std::sort(want.begin(), want.end(), order);
    EXPECT_EQ(boxes, want);
    EXPECT_EQ(layer.FShapes.Count(), top ? 3 : 1) << "one aperture per pad size";
  }
}

}  // namespace stenciltest
