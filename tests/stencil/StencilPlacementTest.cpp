// Frame placement, the frames the designer sizes itself and step regions, on small boards.
#include "ScopedUserFormat.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "exchange/PnlRpt.h"
#include "platform/Exception.h"
#include "stencil/uStencilFrameSize.h"
#include "stencil/uStencilPlacement.h"
#include "stencil/uStencilSteps.h"
#include "StencilPasteFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Fixture = PasteFixtureOf<>;

// Checks the designer's geometry in nanometres: where the bottom data and the frame go, how frames
// are sized and rounded, which regions the step layers get, and where texts and indicators land.
// Free functions are tested on plain boxes and settings, the designer's methods on small boards
// from the fixture. The fixture collects questions and notices in asked and returns answer to each
// question. Layers 2054 and 2055 are work copies of the top and bottom data and have to move
// together with the paste layers.
const TQelBox kFrame(0, 0, 500 * kMm, 400 * kMm);
// Its centre is (100, 100) mm, while that of kFrame is (250, 200) mm. The frame moves expected
// below follow from these two points.
const TQelBox kData(50 * kMm, 60 * kMm, 150 * kMm, 140 * kMm);  // 100 x 80 mm

// Settings for centre placement with the bottom data beside the top data. The spacing keeps its
// default of 10 mm, which is why the shifts below are 100 + 10 and 80 + 10.
StencilPlacementSettings centre(bool horizontal, bool byBoard, bool swap) {
  StencilPlacementSettings s;
  s.center = true;
  s.sameLocation = false;
  s.horizontal = horizontal;
  s.byBoard = byBoard;
  s.swap = swap;
  return s;
}

// Top data 100 x 80 mm at the origin on paste and contour copies, the same below on the bottom,
// and a 500 x 400 mm frame.
struct BoardFixture : Fixture {
  // Each pad is given by its centre, so (50, 40) with 100 x 80 mm covers 0..100 by 0..80. Top and
  // bottom begin at the same place, and the frame also has its lower left corner at the origin.
  BoardFixture() {
    for (int32_t id : {StLayerPasteTop, 2054, StLayerPasteBottom, 2055}) pad(id, 50 * kMm, 40 * kMm, 100 * kMm, 80 * kMm);
    d.fisPT = d.fisPB = true;
    MakeFrameOutlineLayer(500 * kMm, 400 * kMm, *board);
    d.fisFrame = true;
  }
  // Recalculates the box on each call, so it can be used directly after a move.
  TQelBox box(int32_t id) { return layer(id).CalculateBoundingBox(true); }
};

}  // namespace

TEST(StencilPlacement, MillimetreEntriesRoundToWholeMillimetresTiesToEven) {
  // Ties go to the even millimetre: 12.5 becomes 12, but 13.5 becomes 14, and -2.5 becomes -2.
  const std::pair<double, int32_t> cases[] = {{12.6, 13 * kMm}, {12.5, 12 * kMm}, {13.5, 14 * kMm}, {-2.5, -2 * kMm}, {0.4, 0}};
  for (const auto& [mm, nm] : cases) EXPECT_EQ(WholeMmToNm(mm), nm) << mm;
  // 3000 mm is 3,000,000,000 nm, more than the 2,147,483,647 a 32-bit value holds, so it is
  // refused instead of wrapping round.
  EXPECT_THROW(WholeMmToNm(3000.0), ERangeError);
  // The spacing goes through the same rounding.
  StencilPlacementSettings s = centre(false, false, false);
  // The vertical shift is the data height plus the rounded spacing: 80 + 13 = 93 mm for 12.6, and
  // 80 + 12 = 92 mm for 12.5.
  s.spacingMm = 12.6;
  EXPECT_EQ(BottomDataOffset(kFrame, kData, s), TQelPoint(0, -93 * kMm));
  s.spacingMm = 12.5;
  EXPECT_EQ(BottomDataOffset(kFrame, kData, s), TQelPoint(0, -92 * kMm));
}

TEST(StencilPlacement, BottomDataSideByArrangementSourceAndSwap) {
  struct Case {
    bool horizontal, byBoard, swap;
    TQelPoint expected;
  } cases[] = {
      {true, false, false, {-110 * kMm, 0}},  // paste data: left of the top data
      {true, true, false, {110 * kMm, 0}},    // board outline: right of it
      {true, false, true, {110 * kMm, 0}},
      {true, true, true, {-110 * kMm, 0}},
      {false, false, false, {0, -90 * kMm}},
      {false, true, true, {0, 90 * kMm}},
  };
  // In the horizontal arrangement the board source and swap each reverse the side, so both
  // together give -110 again. In the vertical one both together give +90, so the source does not
  // cancel the swap there.
  for (const Case& c : cases)
    EXPECT_EQ(BottomDataOffset(kFrame, kData, centre(c.horizontal, c.byBoard, c.swap)), c.expected)
        << c.horizontal << c.byBoard << c.swap;

  StencilPlacementSettings edge;
  edge.center = false;
  edge.horizontal = false;
  edge.frameTopMm = edge.frameBottomMm = 150;
  // The top data's lower edge lies 150 mm below the frame's top, at 250 of 400 mm, so its upper
  // edge is at 330. The bottom data's upper edge has to lie 150 mm above the frame's lower edge,
  // which makes the shift 150 - 330 = -180 mm.
  EXPECT_EQ(BottomDataOffset(kFrame, kData, edge), TQelPoint(0, (300 - 400 - 80) * kMm));
  edge.farthest = false;
  // Measured to the near edges, the top data's upper edge is at 250 mm and its lower edge at 170.
  // The bottom data's lower edge goes to 150, a shift of -20 mm.
  EXPECT_EQ(BottomDataOffset(kFrame, kData, edge), TQelPoint(0, (300 - 400 + 80) * kMm));
  edge.horizontal = true;
  edge.swap = true;
  // Swapped, the top data is measured from the right: its right edge is at 500 - 150 = 350 mm and
  // its left edge at 250. The bottom data's left edge goes to 150, which gives -100 mm.
  EXPECT_EQ(BottomDataOffset(kFrame, kData, edge), TQelPoint(-(500 - 100 - 300) * kMm, 0));
}

TEST(StencilPlacement, FrameMovesSoTheDataLiesWhereAsked) {
  StencilPlacementSettings s = centre(true, false, false);
  s.offsetXMm = 10;
  s.offsetYMm = -20.4;
  TQelBox f = kFrame;
  // The data stays and the frame moves, so a positive offset pushes the frame the other way. Its
  // centre ends at 100 - 10 = 90 and 100 + 20 = 120 mm, with -20.4 rounded to -20.
  f.MoveBy(FrameMoveFor(kFrame, kData, s));
  EXPECT_EQ(kData.GetCenter().X - f.GetCenter().X, 10 * kMm);
  EXPECT_EQ(kData.GetCenter().Y - f.GetCenter().Y, -20 * kMm);

  // Frame edge, vertical: the frame's top edge ends YT above the data's far (bottom) or near edge;
  // with swap its bottom edge ends YT below.
  StencilPlacementSettings e;
  e.center = false;
  e.horizontal = false;
  e.frameTopMm = 30;
  struct Case {
    bool farthest, swap;
    // A pointer to the box side that the case fixes, so one loop can check the upper side in some
    // rows and the lower side in others.
    int32_t TQelBox::*edge;
    int32_t expected;
  } cases[] = {
      {true, false, &TQelBox::N, kData.S + 30 * kMm},
      {false, false, &TQelBox::N, kData.N + 30 * kMm},
      {true, true, &TQelBox::S, kData.N - 30 * kMm},
      {false, true, &TQelBox::S, kData.S - 30 * kMm},
  };
  for (const Case& c : cases) {
    e.farthest = c.farthest;
    e.swap = c.swap;
    f = kFrame;
    f.MoveBy(FrameMoveFor(kFrame, kData, e));
    EXPECT_EQ(f.*c.edge, c.expected) << c.farthest << c.swap;
    // The edge distance governs one axis only. On the other axis the frame is centred on the data.
    EXPECT_EQ(f.GetCenter().X, kData.GetCenter().X);
  }

  // Horizontal: the frame's left edge lies YT left of the data's far (east) or near edge; with
  // swap its right edge lies YT right of the data's west or east edge.
  e.horizontal = true;
  // With the data from 50 to 150 mm in X, the expected sides are 120 and 20 mm for the left edge,
  // then 80 and 180 mm for the right edge.
  const Case across[] = {
      {true, false, &TQelBox::W, kData.E - 30 * kMm},
      {false, false, &TQelBox::W, kData.W - 30 * kMm},
      {true, true, &TQelBox::E, kData.W + 30 * kMm},
      {false, true, &TQelBox::E, kData.E + 30 * kMm},
  };
  for (const Case& c : across) {
    e.farthest = c.farthest;
    e.swap = c.swap;
    f = kFrame;
    f.MoveBy(FrameMoveFor(kFrame, kData, e));
    EXPECT_EQ(f.*c.edge, c.expected) << "horizontal " << c.farthest << c.swap;
    EXPECT_EQ(f.GetCenter().Y, kData.GetCenter().Y);
  }
}

// Each mode takes its box from its own layers: paste 775/1031, the work copies 2054/2055.
TEST(StencilPlacement, DataBoxByModeSourceAndSides) {
  // Four boxes that all differ, so the result tells which layers were used. The copies are larger
  // than the paste data, and the bottom pair lies well to the right of the top pair.
  const TQelBox paste(0, 0, 10 * kMm, 10 * kMm), copy(-5 * kMm, -5 * kMm, 15 * kMm, 15 * kMm);
  const TQelBox pasteB(95 * kMm, 0, 105 * kMm, 10 * kMm),
      copyB(85 * kMm, -10 * kMm, 115 * kMm, 20 * kMm);
  // Union changes the box it is called on, so the first one is taken by value and the constants
  // stay as they are.
  const auto both = [](TQelBox a, const TQelBox& b) {
    a.Union(b);
    return a;
  };
  struct Case {
    const char* what;
    bool centre, same, byPaste, top, bottom, contour, oneSide;
    TQelBox expected;
  } cases[] = {
      {"edge, top", false, false, false, true, true, true, true, copy},
      {"edge, both", false, false, false, true, true, true, false, both(copy, copyB)},
      {"edge, bottom only", false, false, false, false, true, true, false, copyB},
      {"edge, bottom only, no contour", false, false, false, false, true, false, false, pasteB},
      {"individual, outline", true, false, false, true, true, true, false, both(copy, copyB)},
      {"individual, paste, one side", true, false, true, true, true, true, true, paste},
      {"individual, paste", true, false, true, true, true, true, false, both(paste, pasteB)},
      {"same, outline: the bottom wins", true, true, false, true, true, true, false, copyB},
      {"same, outline, top only", true, true, false, true, false, true, false, copy},
      {"same, paste", true, true, true, true, true, true, false, both(paste, pasteB)},
      {"same, paste, one side", true, true, true, true, true, true, true, paste},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.pad(StLayerPasteTop, 5 * kMm, 5 * kMm, 10 * kMm, 10 * kMm);
    f.pad(2054, 5 * kMm, 5 * kMm, 20 * kMm, 20 * kMm);
    f.pad(StLayerPasteBottom, 100 * kMm, 5 * kMm, 10 * kMm, 10 * kMm);
    f.pad(2055, 100 * kMm, 5 * kMm, 30 * kMm, 30 * kMm);
    // The contour is 200 x 50 mm, and no expected box contains it. Only its presence counts: in
    // edge mode with bottom data alone, it decides between the copy and the paste layer.
    if (c.contour) f.pad(StLayerContour, 50 * kMm, 5 * kMm, 200 * kMm, 50 * kMm);
    f.d.fisPT = c.top;
    f.d.fisPB = c.bottom;
    f.d.controls.placeCenter = c.centre;
    f.d.controls.sameLocation = c.same;
    f.d.controls.pasteDataChecked = c.byPaste;
    // A true argument limits the union to one side, which in these rows is the top, even when
    // bottom data is loaded.
    EXPECT_EQ(f.d.GetDataBox(c.oneSide), c.expected) << c.what;
  }
}

// The size plus 50 mm is divided by ten, rounded and multiplied again. For 105 mm that is 15.5,
// which goes up to 16, and for 115 mm it is 16.5, which goes down to 16, so both give 160.
TEST(StencilPlacement, DefaultEdgeOffsetIsSizePlus50ToTheNearest10TiesToEven) {
  EXPECT_EQ(DefaultEdgeOffsetMm(100 * int64_t(kMm)), 150);
  EXPECT_EQ(DefaultEdgeOffsetMm(104 * int64_t(kMm)), 150);
  EXPECT_EQ(DefaultEdgeOffsetMm(105 * int64_t(kMm)), 160);  // 15.5 -> 16
  EXPECT_EQ(DefaultEdgeOffsetMm(115 * int64_t(kMm)), 160);  // 16.5 -> 16
}

TEST(StencilPlacement, SameLocationRestoresTheLoadedBottomData) {
  BoardFixture f;
  const TQelBox loaded = f.box(StLayerPasteBottom);
  f.d.controls.sameLocation = false;
  f.d.controls.dualHorizontal = true;
  ASSERT_TRUE(f.d.PlaceBottomData());
  // fTotMoveB adds up how far the bottom data lies from where it was loaded: 100 mm width plus 10
  // mm spacing, to the left.
  EXPECT_EQ(f.d.fTotMoveB, TQelPoint(-110 * kMm, 0));
  EXPECT_EQ(f.box(StLayerPasteBottom).W, loaded.W - 110 * kMm);
  // The work copy has to make the same move as the paste layer, or the boxes taken from the two
  // would no longer agree.
  EXPECT_EQ(f.box(2055).W, loaded.W - 110 * kMm);
  EXPECT_EQ(f.box(StLayerPasteTop), loaded);  // the top data never moves

  // Placing again moves only by the difference.
  f.d.controls.spacingMm = 20;
  ASSERT_TRUE(f.d.PlaceBottomData());
  // The target is 100 + 20 = 120 mm from the loaded place. Since 110 mm are already done, only 10
  // mm are added. Moving by the full shift again would end at 230 mm.
  EXPECT_EQ(f.box(StLayerPasteBottom).W, loaded.W - 120 * kMm);

  f.d.controls.sameLocation = true;
  ASSERT_TRUE(f.d.PlaceBottomData());
  // With the same location the total goes back to zero, and the data returns to its exact loaded
  // box.
  EXPECT_EQ(f.d.fTotMoveB, TQelPoint(0, 0));
  EXPECT_EQ(f.box(StLayerPasteBottom), loaded);
}

TEST(StencilPlacement, FrameFollowsTheDataAndOutOfRangeLeavesAllAsItWas) {
  BoardFixture f;
  f.d.controls.sameLocation = true;
  f.d.placementEntries.offsetXMm = 5;
  ASSERT_TRUE(f.d.PlaceFrame());
  const TQelBox frame = FrameCuttingBox(f.layer(StLayerFrame));
  EXPECT_EQ(frame.GetCenter(), TQelPoint(45 * kMm, 40 * kMm));
  // The data centre is (50, 40) mm, and the 5 mm offset puts the frame centre at (45, 40). From
  // (250, 200) that is a move of (-205, -160) mm.
  EXPECT_EQ(f.d.fFrameMove, TQelPoint(-205 * kMm, -160 * kMm));

  // An offset that would take the frame beyond 32 bits: told, nothing moves.
  f.d.placementEntries.offsetXMm = -2140;
  f.d.fFrameMove = TQelPoint(2147000000, 0);
  EXPECT_FALSE(f.d.PlaceFrame());
  EXPECT_EQ(FrameCuttingBox(f.layer(StLayerFrame)), frame);
  EXPECT_EQ(f.d.fFrameMove, TQelPoint(2147000000, 0));
  EXPECT_EQ(f.asked.size(), 1);
}

TEST(StencilPlacement, FourQuarterTurnsRestoreFrameSizeFieldsAndTexts) {
  BoardFixture f;
  f.d.sizeXText = QStringLiteral("500.00");
  f.d.sizeYText = QStringLiteral("400.00");
  f.d.fTextList = std::make_unique<TStencilTextList>();
  f.d.fTextList->Add(std::make_unique<TStencilText>(TQelPoint(5 * kMm, 7 * kMm), 5 * kMm, 50));
  f.d.fFrameMove = TQelPoint(3 * kMm, -4 * kMm);
  const TQelBox frame = f.box(StLayerFrame);
  f.d.RotateFrame90();
  EXPECT_EQ(f.d.fFrameRotate, 90);
  EXPECT_EQ(f.d.sizeXText, QStringLiteral("400.00"));
  // A quarter turn anticlockwise about the origin takes (x, y) to (-y, x). The text goes from (5,
  // 7) to (-7, 5), and the stored frame move from (3, -4) to (4, 3).
  EXPECT_EQ(f.d.fTextList->Items(0)->fPoint, TQelPoint(-7 * kMm, 5 * kMm));
  EXPECT_EQ(f.d.fFrameMove, TQelPoint(4 * kMm, 3 * kMm));
  EXPECT_EQ(f.box(StLayerFrame).GetSize(), TQelPoint(frame.GetHeight(), frame.GetWidth()));
  // Three more turns make four. The angle has to wrap from 360 to 0, and the exact comparison of
  // the box allows no rounding to build up over the turns.
  for (int i = 0; i < 3; ++i) f.d.RotateFrame90();
  EXPECT_EQ(f.d.fFrameRotate, 0);
  EXPECT_EQ(f.d.sizeXText, QStringLiteral("500.00"));
  EXPECT_EQ(f.d.fTextList->Items(0)->fPoint, TQelPoint(5 * kMm, 7 * kMm));
  EXPECT_EQ(f.d.fFrameMove, TQelPoint(3 * kMm, -4 * kMm));
  EXPECT_EQ(f.box(StLayerFrame), frame);
}

TEST(StencilPlacement, RoundedOutlineIsFourLinesAndFourClockwiseArcs) {
  BoardFixture f;
  ASSERT_TRUE(f.d.RoundFrameCorners(5 * kMm));
  TQelLayerItem& frame = f.layer(StLayerFrame);
  ASSERT_EQ(frame.SetCount(), 1);
  const TQelSetItem& set = *frame.LastSet();
  EXPECT_EQ(set.Name(), QStringLiteral("CuttingOutside"));
  ASSERT_EQ(set.FeatureCount(), 8);
  // Each piece has to end exactly where the next one starts, and the modulo joins the last to the
  // first. Even places hold the straight sides, odd places the corner arcs.
  for (qsizetype i = 0; i < 8; ++i) {
    const TQelFeature* g = set.FFeatures.GetItem(i);
    const TQelFeature* next = set.FFeatures.GetItem((i + 1) % 8);
    EXPECT_EQ(static_cast<const TQelFeSegment*>(g)->EndLocation(), next->Location()) << i;  // one closed path
    if (i % 2 == 1) {
      const auto* arc = dynamic_cast<const TQelFeArc*>(g);
      ASSERT_NE(arc, nullptr);
      EXPECT_TRUE(arc->ClockWise());
    } else {
      EXPECT_NE(dynamic_cast<const TQelFeLine*>(g), nullptr);
    }
  }
  // The path starts at the lower end of the left side, 5 mm above the corner, and runs upwards.
  // The first arc is therefore the upper left one, with its centre 5 mm in from both sides: (5,
  // 400 - 5).
  EXPECT_EQ(set.FFeatures.GetItem(0)->Location(), TQelPoint(0, 5 * kMm));
  EXPECT_EQ(static_cast<const TQelFeArc*>(set.FFeatures.GetItem(1))->Center(), TQelPoint(5 * kMm, 395 * kMm));
  // The new lines keep the outline tag 90, by which the cutting outline is recognised in a frame
  // file.
  EXPECT_EQ(set.FFeatures.GetItem(0)->Shape()->Tag(), 90);

  // Without a cutting outline: only the warning.
  frame.LastSet()->SetName(QStringLiteral("Other"));
  EXPECT_FALSE(f.d.RoundFrameCorners(5 * kMm));
  EXPECT_EQ(frame.FeatureCount(), 8);
  EXPECT_EQ(f.asked, QStringList{QStringLiteral("Sorry. The frame can't be rounded. Please contact Tarnis Support.")});
}

TEST(StencilFrameSize, SizeFieldsAcceptOneToTwoThousandMillimetres) {
  struct Case {
    const char* text;
    bool ok;
    // Both the point and the comma are read as decimal separators. The largest accepted size, 2000
    // mm, is 2,000,000,000 nm and still fits into 32 bits.
    int32_t nm;
  } cases[] = {{"400.25", true, 400250000}, {"325,5", true, 325500000}, {"2000", true, 2000000000},
               {"2000.01", false, 0}, {"0.5", false, 0}, {"abc", false, 0}, {"99999999", false, 0}};
  for (const Case& c : cases) {
    int32_t nm = 0;
    QString error;
    EXPECT_EQ(SizeFieldToNm(QString::fromLatin1(c.text), 'x', nm, error), c.ok) << c.text;
    if (c.ok) { EXPECT_EQ(nm, c.nm) << c.text; }
    else { EXPECT_EQ(error, QStringLiteral("Value for x not a valid number.")) << c.text; }
  }
  int32_t nm = 0;
  QString error;
  // An empty field also returns false, but without an error text. A caller can tell from this that
  // nothing was entered and use a size of its own.
  EXPECT_FALSE(SizeFieldToNm(QString(), 'y', nm, error));
  EXPECT_TRUE(error.isEmpty());
}

TEST(StencilFrameSize, CampaignFrameIsDataPlus20MmWithinTheFramesLimit) {
  // The fields show the size in the user's number format, and read it back.
  const ScopedUserFormat german(ScopedUserFormat::german());
  QString x, y, error;
  TQelPoint size;
  int asked = 0;
  // Counts how often the user would be asked, which matters as much as the size: a frame within
  // the limit must not raise the question.
  auto yes = [&] { ++asked; return true; };
  ASSERT_TRUE(SizeCampaignFrame(x, y, TQelPoint(100 * kMm, 80 * kMm), yes, size, error));
  EXPECT_EQ(x + QLatin1Char('x') + y, QStringLiteral("120,00x100,00"));
  EXPECT_EQ(asked, 0);

  x.clear();
  y.clear();
  ASSERT_TRUE(SizeCampaignFrame(x, y, TQelPoint(300 * kMm, 100 * kMm), yes, size, error));
  EXPECT_EQ(asked, 1);
  // 300 + 20 = 320 mm is more than the limit, so after the yes the width is set to 200. The height
  // of 100 + 20 = 120 stays.
  EXPECT_EQ(size, TQelPoint(200 * kMm, 120 * kMm));
  EXPECT_EQ(x + QLatin1Char('x') + y, QStringLiteral("200,00x120,00"));
  int32_t nm = 0;
  // The field shows 120,00 in the German format, so this proves that a size written by the
  // designer can be read back by it.
  ASSERT_TRUE(SizeFieldToNm(y, 'y', nm, error));
  EXPECT_EQ(nm, 120 * kMm);

  x.clear();
  y.clear();
  EXPECT_FALSE(SizeCampaignFrame(x, y, TQelPoint(300 * kMm, 100 * kMm), [] { return false; }, size, error));
  // A refusal leaves the fields empty, and the next call sizes the frame from the data again.
  EXPECT_TRUE(x.isEmpty());

  x = QStringLiteral("12x");
  y = QStringLiteral("100");
  EXPECT_FALSE(SizeCampaignFrame(x, y, TQelPoint(), yes, size, error));
  EXPECT_EQ(error, QStringLiteral("Value for x not a valid number."));

  x = y = QString();
  // No entries and no data leave nothing to calculate from, so the fixed size of 200 x 150 mm is
  // used.
  ASSERT_TRUE(SizeCampaignFrame(x, y, TQelPoint(), yes, size, error));
  EXPECT_EQ(size, TQelPoint(200 * kMm, 150 * kMm));
}

TEST(StencilFrameSize, RegistrationFrameAroundTwoToolingHoles) {
  const TQelBox board(0, 0, 100 * kMm, 100 * kMm);
  // The first two holes share the diameter of 3 mm and the line X = 10. The third is 2 mm wide and
  // is passed over.
  std::vector<std::pair<TQelPoint, int32_t>> holes = {{{10 * kMm, 20 * kMm}, 3000000}, {{10 * kMm, 80 * kMm}, 3000000},
                                                      {{90 * kMm, 90 * kMm}, 2000000}};
  RegistrationFrame r;
  ASSERT_TRUE(SizeRegistrationFrame(holes, board, r));
  EXPECT_EQ(r.orientation, 0);
  // The width runs from the holes to the far side of the board plus two margins: 100 - 10 + 49 +
  // 48.5 = 187.5 mm. The pads lie 30 mm outside the holes, at 10 - 30 = -20.
  EXPECT_EQ(r.size, TQelPoint(187500000, 140 * kMm));
  EXPECT_EQ(r.pads[0], TQelPoint(-20 * kMm, 20 * kMm));
  EXPECT_EQ(r.pads[1], TQelPoint(-20 * kMm, 80 * kMm));

  // A third hole of 3 mm makes the choice of the pair ambiguous, so sizing gives up.
  holes.push_back({{50 * kMm, 5 * kMm}, 3000000});
  EXPECT_FALSE(SizeRegistrationFrame(holes, board, r));
}

// The holes' side of the board decides which way the stencil grows and where the pads go.
TEST(StencilFrameSize, RegistrationFrameByTheSideOfTheHoles) {
  const TQelBox board(0, 0, 100 * kMm, 100 * kMm);
  struct Case {
    // The two holes of a case. Both get the same diameter in the loop, so only their position
    // relative to the board decides the orientation: 0 left, 1 above, 2 right, 3 below.
    TQelPoint h0, h1;
    TQelBox box;
    int orientation;
    TQelPoint size, p0, p1;
  } cases[] = {
      // Right of the board: W = 110 + 49 + 48.5, pads 30 mm further right.
      {{110 * kMm, 20 * kMm},
       {110 * kMm, 80 * kMm},
       board,
       2,
       {207500000, 140 * kMm},
       {140 * kMm, 20 * kMm},
       {140 * kMm, 80 * kMm}},
      // Above: H = 110 + 49 + 48.5, pads 30 mm higher.
      {{20 * kMm, 110 * kMm},
       {80 * kMm, 110 * kMm},
       board,
       1,
       {140 * kMm, 207500000},
       {20 * kMm, 140 * kMm},
       {80 * kMm, 140 * kMm}},
      // Below: H = 100 + 49 + 10 + 48.5, pads 30 mm lower.
      {{20 * kMm, -10 * kMm},
       {80 * kMm, -10 * kMm},
       board,
       3,
       {140 * kMm, 207500000},
       {20 * kMm, -40 * kMm},
       {80 * kMm, -40 * kMm}},
      // On no common line: taken as left of the board.
      {{10 * kMm, 20 * kMm},
       {30 * kMm, 80 * kMm},
       board,
       0,
       {187500000, 140 * kMm},
       {-20 * kMm, 20 * kMm},
       {-20 * kMm, 80 * kMm}},
      // Nothing to size by: 200 x 150 mm, the pads at the origin.
      {{110 * kMm, 20 * kMm},
       {110 * kMm, 80 * kMm},
       TQelBox(),
       2,
       {200 * kMm, 150 * kMm},
       {0, 0},
       {0, 0}},
  };
  for (const Case& c : cases) {
    RegistrationFrame r;
    // In the row without a common line, the first hole's X = 10 serves for both: the width is 100
    // - 10 + 49 + 48.5 and both pads lie at -20, although the second hole is at X = 30. An empty
    // board box still counts as success, with the fixed size.
    ASSERT_TRUE(SizeRegistrationFrame({{c.h0, 3000000}, {c.h1, 3000000}}, c.box, r));
    EXPECT_EQ(r.orientation, c.orientation);
    EXPECT_EQ(r.size, c.size) << c.orientation;
    EXPECT_EQ(r.pads[0], c.p0) << c.orientation;
    EXPECT_EQ(r.pads[1], c.p1) << c.orientation;
  }
}

TEST(StencilSteps, LayerIdsExistOnlyForTenMicrometreSteps) {
  struct Case {
    bool top, pcb;
    int thickness;
    // The valid ids fit one sum: 784, plus 256 for the bottom, plus 32 for pcb, plus one for each
    // 10 um above 50. Bottom, pcb and 100 um give 784 + 256 + 32 + 5 = 1077. Thicknesses between
    // the steps or outside 50 to 250 give -1.
    int32_t id;
  } cases[] = {{false, true, 100, 1077}, {true, false, 90, 788}, {true, true, 50, 816}, {false, false, 250, 1060},
               {true, false, 103, -1}, {true, false, 105, -1}, {true, false, 260, -1}, {true, false, 40, -1}};
  for (const Case& c : cases) EXPECT_EQ(StepLayerID(c.top, c.pcb, c.thickness), c.id) << c.thickness;
  EXPECT_EQ(TQelLayerID(1077).FileSuffix(false), QStringLiteral("-pbp100.gbr"));
}

TEST(StencilSteps, ThicknessListOffersThinnerSteps) {
  // Keeps only the second value of each entry, the thickness. The leading -1 is the entry without
  // one.
  auto tags = [](int stencil, bool& valid) {
    std::vector<int> out;
    for (const auto& e : StepThicknessEntries(stencil, valid)) out.push_back(e.second);
    return out;
  };
  bool valid = false;
  EXPECT_EQ(tags(150, valid), (std::vector<int>{-1, 140, 130, 120, 110, 100, 90, 80, 70, 60, 50}));
  EXPECT_TRUE(valid);
  // 125 is valid although no step layer has that thickness. The list simply starts at the next
  // lower ten, 120.
  EXPECT_EQ(tags(125, valid), (std::vector<int>{-1, 120, 110, 100, 90, 80, 70, 60, 50}));
  // A 50 um stencil is valid but has no thinner step, so only the first entry is left. The list
  // looks the same for the invalid 123, and the flag alone tells them apart.
  EXPECT_EQ(tags(50, valid), std::vector<int>{-1});
  EXPECT_TRUE(valid);
  EXPECT_EQ(tags(123, valid), std::vector<int>{-1});
  EXPECT_FALSE(valid);
}

TEST(StencilSteps, RegionsRepeatOverAnArrayAndEmptyLayersGo) {
  Fixture f;
  const int32_t l = StepLayerID(false, true, 100);
  // Nothing to cover: false, and no layer made.
  EXPECT_FALSE(AddRegionByBoundBox(f.step(), 4097, l, kMm, nullptr));
  EXPECT_EQ(f.step().FLayers.GetFirstItemWithLayerID(l), nullptr);

  f.pad(4097, 10 * kMm, 10 * kMm, 4 * kMm, 2 * kMm);
  f.pad(StLayerPasteTop, 50 * kMm, 50 * kMm, 100 * kMm, 100 * kMm);  // the panel's data
  // Regions are cut at the step's box, so it has to be calculated after the pads are placed and
  // before a region is added.
  f.step().CalculateBoundingBox(true);
  TPnlRpt array;
  array.Embeddeds.resize(1);
  array.InstCnt = TQelPoint(3, 2);
  array.Step = TQelPoint(30 * kMm, 25 * kMm);
  ASSERT_TRUE(AddRegionByBoundBox(f.step(), 4097, l, kMm, &array));
  TQelLayerItem* step = f.step().FLayers.GetFirstItemWithLayerID(l);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->FeatureCount(), 6);
  // The opening covers 8..12 by 9..11 mm and grows by 1 mm to 7..13 by 8..12. Three columns 30 mm
  // apart and two rows 25 mm apart extend this to 13 + 60 = 73 and 12 + 25 = 37.
  EXPECT_EQ(step->CalculateBoundingBox(true), TQelBox(7 * kMm, 8 * kMm, 73 * kMm, 37 * kMm));
  EXPECT_EQ(StepLayerCount(f.step()), 1);
  EXPECT_EQ(MaxStepThickness(f.step()), 100);

  // By objects: each opening's outline moves out by the oversize.
  const int32_t t = StepLayerID(true, false, 80);
  ASSERT_TRUE(AddRegionByObjects(f.step(), 4097, t, kMm / 2, nullptr));
  // Half a millimetre on each side turns 8..12 by 9..11 into 7.5..12.5 by 8.5..11.5.
  EXPECT_EQ(f.step().FLayers.GetFirstItemWithLayerID(t)->CalculateBoundingBox(true),
            TQelBox(7500000, 8500000, 12500000, 11500000));
  EXPECT_EQ(f.layer(4097).CalculateBoundingBox(true), TQelBox(8 * kMm, 9 * kMm, 12 * kMm, 11 * kMm));  // source kept

  step->Clear();
  // Deletes the 100 um layer just cleared, so step must not be used from here on. The layer is
  // looked up by its id again, and the 80 um layer with its region stays.
  EXPECT_EQ(DeleteEmptyStepLayers(f.step()), 1);
  EXPECT_EQ(f.step().FLayers.GetFirstItemWithLayerID(l), nullptr);
  EXPECT_EQ(StepLayerCount(f.step()), 1);
}

// By objects, a drill hole among the openings takes the last grown opening's aperture (a tool has
// no outline to grow); a hole before any opening keeps its own size.
TEST(StencilSteps, RegionsByObjectsGiveHolesTheLastGrownAperture) {
  Fixture f;
  TQelLayerItem& source = f.layer(4097);
  source.AddSetItem(0);
  // All holes share this one tool, which the layer owns. Growing a hole by changing the tool would
  // therefore change the other holes as well.
  TQelShape* tool = source.FShapes.GetOrAddShape(std::make_unique<TQelShDrillTool>(kMm, true));
  const auto hole = [&](int32_t x) {
    auto h = std::make_unique<TQelFeHoleItem>(TQelPoint(x, 10 * kMm), tool, true);
    h->CalculateBoundingBox();
    source.LastSet()->AddFeature(std::move(h));
  };
  hole(30 * kMm);                                     // before any opening: its own 1 mm
  f.pad(4097, 10 * kMm, 10 * kMm, 4 * kMm, 2 * kMm);  // grown to 5 x 3 mm
  hole(20 * kMm);                                     // after it: the 5 x 3 mm aperture
  const int32_t t = StepLayerID(true, false, 80);
  ASSERT_TRUE(AddRegionByObjects(f.step(), 4097, t, kMm / 2, nullptr));
  // The regions come in the order of the source objects, which is what lets the index tell the
  // hole before the opening from the one after it.
  const TQelListFeature& regions = f.layer(t).LastSet()->FFeatures;
  ASSERT_EQ(regions.Count(), 3);
  EXPECT_EQ(regions.GetItem(0)->BoundBox, TQelBox(29500000, 9500000, 30500000, 10500000));
  EXPECT_EQ(regions.GetItem(1)->BoundBox, TQelBox(7500000, 8500000, 12500000, 11500000));
  EXPECT_EQ(regions.GetItem(2)->BoundBox, TQelBox(17500000, 8500000, 22500000, 11500000));
}

// Objects near the step's edge: the oversize would carry the region past it; the region stops at
// the edge instead of being lost, also on a board of an array whose column reaches the edge.
TEST(StencilSteps, AnOversizedRegionStopsAtTheStepsEdge) {
  Fixture f;
  const int32_t l = StepLayerID(true, false, 100);
  f.pad(4097, 2 * kMm, 10 * kMm, 4 * kMm, 2 * kMm);                   // 0..4 x 9..11 mm
  f.pad(StLayerPasteTop, 50 * kMm, 50 * kMm, 100 * kMm, 100 * kMm);  // the step: 0..100 mm
  f.step().CalculateBoundingBox(true);
  ASSERT_EQ(f.step().BoundBox(), TQelBox(0, 0, 100 * kMm, 100 * kMm));
  TPnlRpt array;
  array.Embeddeds.resize(1);
  array.InstCnt = TQelPoint(2, 1);
  array.Step = TQelPoint(97 * kMm, 0);
  ASSERT_TRUE(AddRegionByBoundBox(f.step(), 4097, l, kMm, &array));
  const TQelListFeature& regions = f.layer(l).LastSet()->FFeatures;
  ASSERT_EQ(regions.Count(), 2);
  // Grown by 1 mm, the box would be -1..5 mm and is cut at 0. On the second board, 97 mm further,
  // it would be 96..102 and is cut at 100.
  EXPECT_EQ(regions.GetItem(0)->BoundBox, TQelBox(0, 8 * kMm, 5 * kMm, 12 * kMm));
  EXPECT_EQ(regions.GetItem(1)->BoundBox, TQelBox(96 * kMm, 8 * kMm, 100 * kMm, 12 * kMm));

  // Objects wholly off the step get no region; nothing placed is false.
  f.layer(4097).Clear();
  f.pad(4097, 120 * kMm, 10 * kMm, 4 * kMm, 2 * kMm);
  EXPECT_FALSE(AddRegionByBoundBox(f.step(), 4097, l, kMm, nullptr));
  // The failed call leaves the layer's two earlier regions in place, although the source they were
  // made from is gone.
  EXPECT_EQ(f.layer(l).FeatureCount(), 2);
}

// A region drawn over the step's edge, on each board of the same array: clipped like the grown
// box above, while a box wholly off the step still places nothing.
TEST(StencilSteps, ADrawnRegionOverTheEdgeStopsThere) {
  Fixture f;
  const int32_t l = StepLayerID(true, false, 100);
  f.pad(StLayerPasteTop, 50 * kMm, 50 * kMm, 100 * kMm, 100 * kMm);  // the step: 0..100 mm
  f.step().CalculateBoundingBox(true);
  TPnlRpt array;
  array.Embeddeds.resize(1);
  array.InstCnt = TQelPoint(2, 1);
  array.Step = TQelPoint(97 * kMm, 0);
  ASSERT_TRUE(AddEtchRectangles(f.step(), l, TQelBox(-2 * kMm, 8 * kMm, 5 * kMm, 12 * kMm), &array));
  const TQelListFeature& regions = f.layer(l).LastSet()->FFeatures;
  ASSERT_EQ(regions.Count(), 2);
  EXPECT_EQ(regions.GetItem(0)->BoundBox, TQelBox(0, 8 * kMm, 5 * kMm, 12 * kMm));
  // The cut is made for each board after the shift: -2..5 moved by 97 mm is 95..102, which becomes
  // 95..100. If the drawn box were cut first, this region would start at 97.
  EXPECT_EQ(regions.GetItem(1)->BoundBox, TQelBox(95 * kMm, 8 * kMm, 100 * kMm, 12 * kMm));
  EXPECT_FALSE(AddEtchRectangles(f.step(), l, TQelBox(110 * kMm, 8 * kMm, 120 * kMm, 12 * kMm), nullptr));
  EXPECT_EQ(f.layer(l).FeatureCount(), 2);
}

TEST(StencilFrameContour, ClosedWithinATenthAndLargerThan50Mm) {
  struct Case {
    int32_t gap, width;
    // A gap of 0.05 mm still counts as closed, and 0.2 mm does not. The width has to be more than
    // 50 mm, so exactly 50 fails and 50.01 passes.
    bool closed, sized;
  } cases[] = {{50000, 80 * kMm, true, true}, {200000, 80 * kMm, false, true}, {0, 50 * kMm, true, false},
               {0, 50010000, true, true}};
  for (const Case& c : cases) {
    TQelLayerItem sel(4097);
    // The layer owns the brush, and the lines only keep a pointer to it, so it has to be added
    // before them.
    TQelShape* brush = sel.FShapes.Add(std::make_unique<TQelShBrush>(10000, ShRound, 0.0f));
    sel.AddSetItem(0);
    const TQelPoint a(0, 0), b(c.width, 0), e(c.width, 80 * kMm), d(0, 80 * kMm);
    // Out of order: the check chains them first.
    sel.LastSet()->AddFeature(std::make_unique<TQelFeLine>(b, e, brush));
    sel.LastSet()->AddFeature(std::make_unique<TQelFeLine>(a, b, brush));
    sel.LastSet()->AddFeature(std::make_unique<TQelFeLine>(e, d, brush));
    // The last line ends the gap's width above the start point instead of on it, which is the only
    // place where the contour can be open.
    sel.LastSet()->AddFeature(std::make_unique<TQelFeLine>(d, TQelPoint(0, c.gap), brush));
    EXPECT_EQ(SelectedContourClosed(sel), c.closed) << c.gap;
    double w = 0, h = 0;
    EXPECT_EQ(SelectedContourSizeValid(sel, w, h), c.sized) << c.width;
    EXPECT_EQ(sel.LastSet()->FFeatures.GetItem(0)->Location(), b);  // order kept
  }
}

namespace {

// The texts of the frame layer named Name, by text, with their places.
std::map<QString, TQelPoint> namedTexts(TQelLayerItem& frame, const QString& name) {
  std::map<QString, TQelPoint> out;
  for (qsizetype s = 0; s < frame.SetCount(); ++s)
    for (qsizetype i = 0; i < frame.FSets.GetItem(s)->FeatureCount(); ++i)
      if (auto* t = dynamic_cast<const TQelFeTextItem*>(frame.FSets.GetItem(s)->FFeatures.GetItem(i)); t && t->Name() == name)
        out[t->Text()] = t->Location();
  return out;
}

}  // namespace

TEST(StencilFrameTexts, FixedTextsFollowTheFrameAndDeleteKeepsTheNumber) {
  BoardFixture f;
  f.d.fTextList = std::make_unique<TStencilTextList>();
  f.d.fTextList->Add(std::make_unique<TStencilText>(TQelPoint(20 * kMm, 20 * kMm), 5 * kMm, 50));
  f.d.fTextList->Add(std::make_unique<TStencilText>(TQelPoint(20 * kMm, 30 * kMm), 3 * kMm, 52));
  f.d.fTextList->Add(std::make_unique<TStencilText>(TQelPoint(20 * kMm, 36 * kMm), 3 * kMm, 58));
  f.d.controls.productLabel = QStringLiteral("New product");
  f.d.fStencilThickness = 120;
  // The frame has been moved from where it was loaded, so the texts have to be placed relative to
  // the moved frame.
  f.d.fFrameMove = TQelPoint(10 * kMm, -5 * kMm);
  f.d.ReplaceFrameTexts(true, false);
  auto texts = namedTexts(f.layer(StLayerFrame), QStringLiteral("Fixed"));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts.count(QStringLiteral("\"bv-nr\"")), 1u);
  EXPECT_EQ(texts.count(QStringLiteral("\"Product name\"")), 1u);
  EXPECT_EQ(texts.count(QStringLiteral("120 um")), 1u);
  // Remembered so that the end of the test can show that deleting the other texts does not shift
  // the number.
  const TQelPoint numberAt = texts[QStringLiteral("\"bv-nr\"")];

  // A name typed in refreshes the texts in place, never twice.
  f.d.controls.idTopName = QStringLiteral("Sensor board");
  f.d.ReplaceFrameTexts(true, false);
  texts = namedTexts(f.layer(StLayerFrame), QStringLiteral("Fixed"));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts.count(QStringLiteral("Sensor board")), 1u);

  ASSERT_TRUE(f.d.DeleteFrameTexts());
  // Deleting also removes the entries from the list, all but the number's. Otherwise the next
  // replacement would bring the deleted texts back.
  ASSERT_EQ(f.d.fTextList->Count(), 1);
  f.d.controls.idTopName = QStringLiteral("Renamed");
  f.d.ReplaceFrameTexts(true, false);
  texts = namedTexts(f.layer(StLayerFrame), QStringLiteral("Fixed"));
  // The new name appears nowhere, because the text that would have shown it was deleted. The
  // number is still at its old place.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts.begin()->second, numberAt);
}

// A product without article or description shows the quoted placeholders where their texts go
// (that the published stencil carries none, the creator window's publish test reads back).
TEST(StencilFrameTexts, PlaceholdersShowInTheDesigner) {
  BoardFixture f;
  f.d.fisPT = true;
  f.d.fTextList = std::make_unique<TStencilTextList>();
  int32_t y = 20;
  for (const int tag : {50, 52, 54, 55})
    f.d.fTextList->Add(
        std::make_unique<TStencilText>(TQelPoint(20 * kMm, (y += 6) * kMm), 3 * kMm, tag));
  f.d.controls.productLabel = QStringLiteral("4711");
  f.d.controls.idTopName = QStringLiteral("Sensor board");
  f.d.ReplaceFrameTexts(true, false);
  auto texts = namedTexts(f.layer(StLayerFrame), QStringLiteral("Fixed"));
  EXPECT_EQ(texts.count(QStringLiteral("\"Product article\"")), 1u);
  EXPECT_EQ(texts.count(QStringLiteral("\"Product description\"")), 1u);
}

TEST(StencilFrameTexts, IndicatorsOnlyForTwoOnOneAndInsideTheFrame) {
  BoardFixture f;
  f.d.controls.dualHorizontal = false;
  f.d.addIndicatorsChecked = true;
  // The tick alone is not enough. Without two-on-one there is no second data set to tell apart, so
  // no indicator is drawn.
  f.d.PlaceDataIndicators(0, 0);
  EXPECT_TRUE(namedTexts(f.layer(StLayerFrame), QStringLiteral("DataIdicatorTop")).empty());  // not two-on-one

  f.d.controls.joinTopBottom = true;
  f.d.PlaceDataIndicators(0, 0);
  auto texts = namedTexts(f.layer(StLayerFrame), QStringLiteral("DataIdicatorTop"));
  ASSERT_EQ(texts.size(), 2u);
  // The data lies at the frame's west edge: the indicator starts 0.2 mm inside it.
  EXPECT_EQ(texts[QStringLiteral("TOP")].X, 200000);
  // Placing again replaces them.
  f.d.PlaceDataIndicators(0, 0);
  EXPECT_EQ(namedTexts(f.layer(StLayerFrame), QStringLiteral("DataIdicatorTop")).size(), 2u);
  EXPECT_EQ(f.layer(StLayerFrame).LastSet()->Name(), QStringLiteral("TextBottom"));

  f.d.addIndicatorsChecked = false;
  f.d.PlaceDataIndicators(0, 0);
  // Calling again with the tick removed also clears the indicators drawn before, so the method
  // serves for both placing and removing.
  EXPECT_TRUE(namedTexts(f.layer(StLayerFrame), QStringLiteral("DataIdicatorTop")).empty());
}

// "Move text" hands the released point on: one vector brings the reference indicator there and
// moves the other with it; the drawn rectangle's signs follow where the bottom data lies.
TEST(StencilFrameTexts, IndicatorsFollowTheReleasedPointByArrangementAndSwap) {
  // The reference is the lower text of a vertical pair and the eastern one of a horizontal pair,
  // so swapping the sides also swaps which text lands on this point. The other text keeps the
  // distance between the two data centres.
  const TQelPoint at(100 * kMm, 50 * kMm);
  struct Case {
    bool vertical, swap, rotate;
    TQelPoint bottomCentre;              // the top data's centre is (250, 240) mm
    TQelPoint top, bottom;               // expected anchors
    bool widthNegative, heightPositive;  // signs of the indicator size
  } cases[] = {
      // Vertical: the reference is BOTTOM, TOP 100 mm above it (west edge - 50 mm, centre Y).
      {true, false, false, {250 * kMm, 140 * kMm}, {100 * kMm, 150 * kMm}, at, false, false},
      // Swapped: the reference is TOP; the top data lies below the bottom data.
      {true, true, false, {250 * kMm, 340 * kMm}, at, {100 * kMm, 150 * kMm}, false, true},
      // Horizontal: the reference is TOP; the bottom data lies 130 mm west.
      {false, false, false, {120 * kMm, 240 * kMm}, at, {-30 * kMm, 50 * kMm}, true, false},
      {false, true, false, {380 * kMm, 240 * kMm}, {-30 * kMm, 50 * kMm}, at, false, false},
      // Turned texts lie 3.3 mm further east.
      {true,
       false,
       true,
       {250 * kMm, 140 * kMm},
       {103300000, 150 * kMm},
       {103300000, 50 * kMm},
       false,
       false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.pad(StLayerPasteTop, 250 * kMm, 240 * kMm, 100 * kMm, 80 * kMm);
    f.pad(2054, 250 * kMm, 240 * kMm, 100 * kMm, 80 * kMm);
    f.pad(StLayerPasteBottom, c.bottomCentre.X, c.bottomCentre.Y, 100 * kMm, 80 * kMm);
    f.pad(2055, c.bottomCentre.X, c.bottomCentre.Y, 100 * kMm, 80 * kMm);
    MakeFrameOutlineLayer(500 * kMm, 400 * kMm, *f.board);
    f.d.fisPT = f.d.fisPB = f.d.fisFrame = true;
    f.d.controls.joinTopBottom = f.d.addIndicatorsChecked = true;
    f.d.controls.dualHorizontal = !c.vertical;
    f.d.controls.swapChecked = c.swap;
    f.d.rotateIndicators90 = c.rotate;
    // The released point is taken as it is, unlike the default place: the horizontal cases expect
    // a text at -30 mm, west of the frame's edge at 0.
    f.d.PlaceDataIndicators(at.X, at.Y);
    // The set name follows the arrangement and not the side. The vertical pair has one name for
    // both TOP and BOTTOM, the horizontal pair the other.
    auto texts = namedTexts(f.layer(StLayerFrame), c.vertical ? QStringLiteral("DataIdicatorTop")
                                                              : QStringLiteral("DataIdicatorBot"));
    ASSERT_EQ(texts.size(), 2u) << c.vertical << c.swap;
    EXPECT_EQ(texts[QStringLiteral("TOP")], c.top) << c.vertical << c.swap << c.rotate;
    EXPECT_EQ(texts[QStringLiteral("BOTTOM")], c.bottom) << c.vertical << c.swap << c.rotate;
    // The size carries a direction in its signs. The width is negative only for the horizontal
    // pair without swap, and the height positive only for the vertical pair with swap.
    EXPECT_EQ(f.d.fIndicatorSize.X < 0, c.widthNegative) << c.vertical << c.swap;
    EXPECT_EQ(f.d.fIndicatorSize.Y > 0, c.heightPositive) << c.vertical << c.swap;
  }
}

// The default place of the horizontal pair: below each data set's centre, never below the frame.
TEST(StencilFrameTexts, HorizontalIndicatorsSit30MmBelowTheDataInsideTheFrame) {
  Fixture f;
  f.pad(2054, 250 * kMm, 240 * kMm, 100 * kMm, 80 * kMm);  // south edge 200 mm
  f.pad(2055, 120 * kMm, 60 * kMm, 100 * kMm, 80 * kMm);  // south edge 20 mm: 10 mm below the frame
  MakeFrameOutlineLayer(500 * kMm, 400 * kMm, *f.board);
  f.d.fisPT = f.d.fisPB = f.d.fisFrame = true;
  f.d.controls.joinTopBottom = f.d.addIndicatorsChecked = f.d.controls.dualHorizontal = true;
  // (0, 0) gives the default place rather than a point at the origin.
  f.d.PlaceDataIndicators(0, 0);
  auto texts = namedTexts(f.layer(StLayerFrame), QStringLiteral("DataIdicatorBot"));
  EXPECT_EQ(texts[QStringLiteral("TOP")], TQelPoint(250 * kMm, 170 * kMm));
  // 30 mm below the south edge of 20 mm would be -10, so the text is raised to 0.2 mm inside the
  // frame. The TOP text needs no limit: 200 - 30 = 170.
  EXPECT_EQ(texts[QStringLiteral("BOTTOM")], TQelPoint(120 * kMm, 200000));
}

TEST(StencilSteps, PanelRefusesThinnerStencilsAndOddThicknesses) {
  Fixture f;
  f.pad(StLayerPasteTop, 50 * kMm, 50 * kMm, 100 * kMm, 100 * kMm);
  f.step().CalculateBoundingBox(true);
  ASSERT_TRUE(AddEtchRectangles(f.step(), StepLayerID(true, false, 100), TQelBox(kMm, kMm, 5 * kMm, 5 * kMm), nullptr));
  // The layer holds a 100 um step. A stencil of 120 um is thick enough and passes in silence,
  // while one of 90 um is thinner than its own step and brings the warning.
  EXPECT_FALSE(f.d.StepThickerThanStencil(120));
  EXPECT_TRUE(f.asked.isEmpty());
  EXPECT_TRUE(f.d.StepThickerThanStencil(90));
  ASSERT_EQ(f.asked.size(), 1);
  EXPECT_TRUE(f.asked[0].startsWith(QStringLiteral("You have defined etch layers thicker")));

  f.d.fStencilThickness = 123;
  // 123 um fits no step, so the list shrinks to its first entry and the user is told why.
  EXPECT_EQ(f.d.FillStepThicknessList().size(), 1u);
  EXPECT_EQ(f.asked.last(), QStringLiteral("There are no step layers for a stencil thickness of 123 um."));

  f.step().FLayers.GetFirstItemWithLayerID(StepLayerID(true, false, 100))->Clear();
  // The update drops the emptied layer and sets the count to match, so a step layer without
  // regions does not go on counting as an etch layer.
  f.d.UpdateStepLayers();
  EXPECT_EQ(f.d.fEtchLayers, 0);
  EXPECT_EQ(f.step().FLayers.GetFirstItemWithLayerID(StepLayerID(true, false, 100)), nullptr);
}

TEST(StencilPlacement, UncheckingMirroredBottomDataAsksAndKeepsOnRequest) {
  BoardFixture f;
  f.d.controls.mirrorBottomChecked = true;
  f.d.controls.mirrorHorizontal = true;
  f.d.SetMirrorBottom(mirXaxis);
  const TQelBox mirrored = f.box(StLayerPasteBottom);
  // The fixture returns this number for whatever is asked next, so it stands for the button that
  // the user presses.
  f.answer = 100;  // keep
  f.d.MirrorBottomClicked(false);
  ASSERT_EQ(f.asked.size(), 1);
  EXPECT_TRUE(f.asked[0].startsWith(QStringLiteral("The files for paste mask bottom is mirrored horizontally.")));
  // Unticking the box only asks. Keeping the mirroring has to set the tick again, or it would
  // contradict the data, which stays mirrored.
  EXPECT_TRUE(f.d.controls.mirrorBottomChecked);
  EXPECT_EQ(f.d.fMirrorBottom, mirXaxis);
  EXPECT_EQ(f.box(StLayerPasteBottom), mirrored);

  f.answer = 101;  // un-mirror
  f.d.MirrorBottomClicked(false);
  EXPECT_FALSE(f.d.controls.mirrorBottomChecked);
  // The tick and the stored mirroring change together. If only one of them did, the next click
  // would start from a wrong state.
  EXPECT_EQ(f.d.fMirrorBottom, mirNone);
}
