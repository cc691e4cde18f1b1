// The marking modes' placements: sizes and refusals, the side and layer question, and removal
// that gives back the board as it was before.

#include "GraphicFixture.h"
#include "board/QelFeComponent.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

// The board's layers as streamed, with fresh bound boxes: equal bytes mean an equal board.
QByteArray boardBytes(TMainGraphic& g) {
  // A QBuffer without an array of its own writes into an internal one, and data() hands back those
  // bytes by value, so a snapshot taken before a placement stays as it was while the board
  // changes.
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  TQelListLayer& layers = g.Board()->Step()->Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i) {
    // The box is worked out again before the layer is written; otherwise two snapshots could
    // differ by when a box was last calculated and not by what the layers hold.
    layers.GetItem(i)->CalculateBoundingBox(true);
    layers.GetItem(i)->WriteToStream(out);
  }
  return out.data();
}

// A board with both legends, masks, copper with a track, paste, a component layer holding FID1
// and a 50 x 40 mm contour.
void markBoard(TMainGraphic& g) {
  // File numbers run on from 1: the seven drawn layers take 1 to 7 and the component layer takes
  // 8.
  int fid = 1;
  for (int32_t id : {769, 1025, 768, 1024, 775, 1280, 1281}) {
    auto l = brushLayer(id);
    // The same short line lies on each of these layers. On copper 1280 it is the track that the
    // fiducial tests place their marks next to.
    addLine(*l, mm(1, 1), mm(2, 1), 1);
    g.LoadImage(fid++, id, std::move(l));
  }
  auto comps = std::make_unique<TQelLayerItem>(4240);
  // This designator is already taken, so the next fiducial on this side becomes FID2; the fiducial
  // tests count on it.
  auto fid1 = std::make_unique<TQelFeComponent>(mm(3, 3));
  fid1->SetDes(QStringLiteral("FID1"));
  comps->AddFeature(std::move(fid1));
  g.LoadImage(fid++, 4240, std::move(comps));
  // The outline gives the identifier mark test its limit: marks are refused when they start beyond
  // its box.
  addRect(*g.LayContour(), 0, 0, 50, 40, 1);
}

TEST(PlaceMarks, ULBoxFromTheDrag) {
  const struct {
    double dx, dy;
    bool custom;
    double w, h;
  } cases[] = {
      {30, 3, false, 28, 2},      {40, 3, false, 48, 2},   {20, 1.5, false, 28, 2},
      {20, 1.5, true, 20, 1.5},   {-3, -30, false, 2, 28}, {10, 5, false, 25, 5},
      {10, 7, false, 17, 7.5},    {30, 8, false, 22, 7.5}, {30, 3, true, 28, 2},  // not smaller: standard
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " x " << c.dy << (c.custom ? " Ctrl" : ""));
    // Lengths are whole numbers of a millionth of a millimetre, so a drag of 1.5 mm goes in as
    // 1500000. The signs stay on the drag because they say to which side of the press point the
    // box opens.
    const TQelBox b = TMainGraphic::MakeULBox(mm(10, 10), int64_t(c.dx * kMm), int64_t(c.dy * kMm), c.custom);
    EXPECT_EQ(b.GetWidth(), int32_t(c.w * kMm));
    EXPECT_EQ(b.GetHeight(), int32_t(c.h * kMm));
    // One corner is the press point, the box lies towards the drag.
    EXPECT_EQ(c.dx < 0 ? b.E : b.W, 10 * kMm);
    // For the drag of -3 x -30 from (10, 10) the box runs from X 8 to 10 and from Y -18 to 10,
    // which makes the press point its north-east corner.
    EXPECT_EQ(c.dy < 0 ? b.N : b.S, 10 * kMm);
  }
}

TEST(PlaceMarks, ULRectangleAsksForSmallBoxes) {
  TMainGraphic g;
  markBoard(g);
  g.Symbols.Layer = slbMaskBot;
  {
    ScriptedMessages none;
    ASSERT_TRUE(g.PlaceULRect(TQelBox(mm(5, 5), mm(33, 7))));  // 28 x 2: standard
  }
  const auto& fs = g.LaySymbol()->LastSet()->Features();
  // The box is 2 mm high, too narrow for two lines of text, so the mark and the layer's name share
  // the one text that follows the edges.
  ASSERT_EQ(fs.Count(), 5);  // four edges, one text
  // The shape's tag carries the kind of mark; the contour file test at the end uses 41 for another
  // UL rectangle.
  EXPECT_EQ(fs.GetItem(0)->Shape()->Tag(), 43);
  EXPECT_EQ(fs.GetItem(0)->Location(), mm(5, 5));
  auto* text = dynamic_cast<TQelFeTextItem*>(fs.GetItem(4));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), QStringLiteral("UL mark  S.mask bot"));
  // The box from (5, 5) to (33, 7) has its middle at (19, 6). The text starts 10 mm left of it and
  // 0.7 mm below it.
  EXPECT_EQ(text->Location(), TQelPoint(19 * kMm - 10000000, 6 * kMm - 700000));
  // The snapshot is taken with the first rectangle in place, so the refused one must leave that
  // rectangle alone too.
  const QByteArray before = boardBytes(g);
  {
    ScriptedMessages no{mrNo};
    // At 27 x 1.9 mm the box is just under the standard 28 x 2 mm, which is enough for the
    // question. The answer No must end the placement before anything is drawn.
    EXPECT_FALSE(g.PlaceULRect(TQelBox(mm(5, 5), mm(32, 6.9))));
    EXPECT_EQ(no.texts().size(), 1);
  }
  EXPECT_EQ(boardBytes(g), before);
  // Without a chosen layer even the standard size that passed above is refused, with an error
  // instead of a question.
  g.Symbols.Layer = slbNone;
  ScriptedMessages error;
  EXPECT_FALSE(g.PlaceULRect(TQelBox(mm(5, 5), mm(33, 7))));
  EXPECT_EQ(error.texts(), QStringList{QStringLiteral("No layer selected")});
}

// The UL rectangle's texts: on a box at least 3 mm across, "UL mark" and the layer's name below
// it; on a narrow one, both on one line; upright boxes turn them by 90 degrees.
TEST(PlaceMarks, ULRectangleTextsFollowTheBox) {
  // The expected text points are offsets from the middle. Those of an upright box are the lying
  // ones turned a quarter counter-clockwise, (x, y) becoming (-y, x): "UL mark" at (-3.6, -0.2) mm
  // moves to (0.2, -3.6), and the one-line text at (-10, -0.7) moves to (0.7, -10).
  const TQelPoint c = mm(30, 20);
  const struct {
    const char* what;
    TQelBox box;
    std::vector<std::pair<QString, TQelPoint>> texts;
    float rotation;
  } cases[] = {
      {"wide", TQelBox::CreateCentered(17 * kMm, 7500000, c),
       {{QStringLiteral("UL mark"), TQelPoint(c.X - 3600000, c.Y - 200000)},
        {QStringLiteral("Legend top"), TQelPoint(c.X - 5100000, c.Y - 1400000)}},
       0},
      {"upright", TQelBox::CreateCentered(5 * kMm, 25 * kMm, c),
       {{QStringLiteral("UL mark"), TQelPoint(c.X + 200000, c.Y - 3600000)},
        {QStringLiteral("Legend top"), TQelPoint(c.X + 1400000, c.Y - 5100000)}},
       90},
      {"upright narrow", TQelBox::CreateCentered(2 * kMm, 28 * kMm, c),
       {{QStringLiteral("UL mark  Legend top"), TQelPoint(c.X + 700000, c.Y - 10000000)}},
       90},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A new board for each box keeps the last set of the mark layer down to one rectangle, so that
    // the count and the indexes below hold.
    TMainGraphic g;
    markBoard(g);
    g.Symbols.Layer = slbLegendTop;
    ScriptedMessages none;
    ASSERT_TRUE(g.PlaceULRect(k.box));
    const auto& fs = g.LaySymbol()->LastSet()->Features();
    ASSERT_EQ(fs.Count(), qsizetype(4 + k.texts.size()));
    for (size_t i = 0; i < k.texts.size(); ++i) {
      // Features 0 to 3 are the edges, so the texts start at index 4, in the order in which the
      // table lists them.
      auto* text = dynamic_cast<TQelFeTextItem*>(fs.GetItem(qsizetype(4 + i)));
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->Text(), k.texts[i].first);
      EXPECT_EQ(text->Location(), k.texts[i].second);
      EXPECT_EQ(text->Rotation(), k.rotation);
      EXPECT_EQ(text->Tag(), 40);
    }
  }
}

TEST(PlaceMarks, AnnotationFieldCoversTheBox) {
  TMainGraphic g;
  markBoard(g);
  TQelLayerItem* legend = g.Files().LayerByID(769);
  // The layer already holds the line from the set-up, so the test compares with the count before
  // and not with zero.
  const qsizetype before = legend->FeatureCount();
  ASSERT_TRUE(g.PlaceAnnotField(TQelBox(mm(10, 10), mm(20, 14))));
  auto* line = dynamic_cast<TQelFeLine*>(legend->LastFeature());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(legend->FeatureCount(), before + 1);
  EXPECT_EQ(line->Name(), QStringLiteral("AnnotFld"));
  EXPECT_EQ(static_cast<TQelShPrimitive*>(line->Shape())->Width(), 4 * kMm);
  EXPECT_EQ(line->Location(), mm(12, 12));
  EXPECT_EQ(line->EndLocation(), mm(18, 12));
  const struct {
    double w, h;
    const char* message;
  } refused[] = {{10, 0.99, "Selected rectangle too small. Please select a larger boundary rectangle."},
                 {30, 25.5, "Selected rectangle too large. Please select a smaller boundary rectangle."}};
  // One side out of range is enough for a refusal: 10 x 0.99 mm fails by its height although its
  // width was accepted above. Both refusals tell the user why and return false.
  for (const auto& r : refused) {
    ScriptedMessages m;
    EXPECT_FALSE(g.PlaceAnnotField(TQelBox(mm(0, 0), mm(r.w, r.h))));
    EXPECT_EQ(m.texts(), QStringList{QString::fromLatin1(r.message)});
  }
}

// The mark fills a field of 13.6357 x 1.7483 mm, upright for rotations 1 and 3, whose south-west
// corner is the given point. The text's own location is the corner at which it starts, so it moves
// round the field with rotation and side. At rotation 2 on top it is the far corner, (10 +
// 13.6357, 10 + 1.7483).
TEST(PlaceMarks, IdentifierMarkInsideTheBoardOnly) {
  TMainGraphic g;
  markBoard(g);
  const struct {
    int rotation;
    bool bot;
    int tag;
    TQelPoint textAt;
  } cases[] = {{0, false, 50, mm(10, 10)},
               {1, false, 51, TQelPoint(10 * kMm + 1748300, 10 * kMm)},
               {2, false, 54, TQelPoint(10 * kMm + 13635700, 10 * kMm + 1748300)},
               {3, false, 55, TQelPoint(10 * kMm, 10 * kMm + 13635700)},
               {0, true, 52, TQelPoint(10 * kMm + 13635700, 10 * kMm)},
               {1, true, 53, mm(10, 10)},
               {2, true, 56, TQelPoint(10 * kMm, 10 * kMm + 1748300)},
               {3, true, 57, TQelPoint(10 * kMm + 1748300, 10 * kMm + 13635700)}};
  for (const auto& c : cases) {
    g.Symbols.Rotation = c.rotation;
    g.Symbols.SideBot = c.bot;
    // Rotation and side are folded into one tag. The numbers do not run on in order: rotations 0
    // and 1 give 50 and 51 on top and 52 and 53 on the bottom, rotations 2 and 3 give 54 and 55,
    // then 56 and 57.
    EXPECT_EQ(g.IDMarkTag(), c.tag);
    ASSERT_TRUE(g.AddIDMark(mm(10, 10), c.tag));
    auto* text = dynamic_cast<TQelFeTextItem*>(g.LaySymbol()->LastFeature());
    ASSERT_NE(text, nullptr);
    // The text carries the tag itself, in addition to its shape; the contour file test finds the
    // texts of marks by it.
    EXPECT_EQ(text->Tag(), c.tag);
    EXPECT_EQ(text->Location(), c.textAt);
    EXPECT_EQ(text->Mirrored(), c.bot);
  }
  // The point below is at 50 + 1.2 mm and one unit more, so it misses the box by the smallest step
  // there is.
  ScriptedMessages m;
  // The contour's box holds its route's width: 1.2 mm beyond the outline.
  EXPECT_FALSE(g.AddIDMark(TQelPoint(51 * kMm + 200001, 10 * kMm), 50));
  EXPECT_EQ(m.texts(), QStringList{QStringLiteral("You may not place the ID mark outside of the board")});
}

TEST(PlaceMarks, FiducialsOnEveryLayerOfTheSide) {
  TMainGraphic g;
  markBoard(g);
  g.SetGraphicMode(gmFiducial);
  g.Symbols.FidPaste = true;
  // The point is 0.5 mm above the middle of the track from (1, 1) to (2, 1). The pad would run
  // into that copper, hence the clearing.
  ASSERT_TRUE(g.PlaceFiducial(mm(1.5, 1.5)));  // on the copper track: cleared first
  TQelLayerItem* copper = g.Files().LayerByID(1280);
  // The order of the sets matters, because a later set is drawn over the earlier ones: clear first
  // takes the track away, then dark puts the pad into the gap. The other way round the clearing
  // would wipe out the pad.
  ASSERT_EQ(copper->SetCount(), 3);  // dark, clear with the clearance, dark with the pad
  EXPECT_EQ(copper->FSets.GetItem(1)->Color(), QelClearColor);
  // The clearing is a feature of its own, 2 mm across, in the middle set.
  EXPECT_EQ(static_cast<TQelShPrimitive*>(copper->FSets.GetItem(1)->Features().GetItem(0)->Shape())->Width(), 2 * kMm);
  EXPECT_EQ(copper->LastFeature()->Name(), QStringLiteral("FID::TARNIS"));
  EXPECT_EQ(copper->LastFeature()->Shape()->Purpose, QStringLiteral("FiducialPad"));
  EXPECT_EQ(g.Files().LayerByID(775)->LastFeature()->Name(), QStringLiteral("FID::TARNIS"));
  EXPECT_EQ(g.Files().LayerByID(768)->LastFeature()->Name(), QStringLiteral("FID::TARNIS"));
  auto* comp = dynamic_cast<TQelFeComponent*>(g.Files().LayerByID(4240)->LastFeature());
  ASSERT_NE(comp, nullptr);
  // FID1 from the set-up is taken, so the new component gets the next number.
  EXPECT_EQ(comp->Des(), QStringLiteral("FID2"));
  EXPECT_EQ(comp->Mnt(), QStringLiteral("Fiducial"));

  // A side without copper ends the placement after the other side's marks.
  TMainGraphic g2;
  // This board has copper 1280 alone. Asking for the bottom as well leads to the missing layer.
  g2.LoadImage(1, 1280, brushLayer(1280));
  g2.SetGraphicMode(gmFiducial);
  g2.Symbols.FidBot = true;
  ScriptedMessages m;
  // The call still reports success, since the top mark was made; the one message is the only sign
  // that the bottom got none.
  EXPECT_TRUE(g2.PlaceFiducial(mm(30, 30)));
  EXPECT_EQ(g2.Files().LayerByID(1280)->FeatureCount(), 1);
  ASSERT_EQ(m.texts().size(), 1);
  EXPECT_TRUE(m.texts()[0].endsWith(QStringLiteral(" is not visible")));
}

// A new fiducial takes the smallest FID number not yet on the side's component layer.
TEST(PlaceMarks, FiducialDesignatorFillsTheFirstGap) {
  TMainGraphic g;
  markBoard(g);
  TQelLayerItem* comps = g.Files().LayerByID(4240);
  // Renaming the existing fiducial leaves number 1 free below a used 2. R1 shows that other
  // designators do not count.
  static_cast<TQelFeComponent*>(comps->LastFeature())->SetDes(QStringLiteral("FID2"));
  auto r1 = std::make_unique<TQelFeComponent>(mm(10, 10));
  r1->SetDes(QStringLiteral("R1"));
  comps->AddFeature(std::move(r1));
  g.SetGraphicMode(gmFiducial);
  // The first placement fills the gap with FID1. With 1 and 2 then in use, the second goes on to
  // FID3.
  for (const char* expected : {"FID1", "FID3"}) {
    ASSERT_TRUE(g.PlaceFiducial(mm(20, 20)));
    auto* comp = dynamic_cast<TQelFeComponent*>(g.Files().LayerByID(4240)->LastFeature());
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->Des(), QLatin1String(expected));
  }
}

TEST(PlaceMarks, RemarkLinesAndMessageToCAM) {
  TMainGraphic g;
  g.SetMessageToCAM(QStringLiteral("Note"));
  // The box is 4 x 1 mm, and the circle takes the longer side as its diameter about the middle
  // (12, 20.5), so it reaches up to Y = 22.5 and east to X = 14. Each line of the remark becomes a
  // text of its own.
  ASSERT_TRUE(g.PlaceRemark(TQelBox(mm(10, 20), mm(14, 21)), QStringLiteral("one\r\ntwo\r\nthree")));
  std::vector<TQelPoint> at;
  for (const TQelFeature* f : featuresOf(*g.LayRemark()))
    if (auto* t = dynamic_cast<const TQelFeTextItem*>(f)) at.push_back(t->Location());
  ASSERT_EQ(at.size(), 3u);
  // The lines start at the circle's east side and step down 2 mm from its top, less 100 units:
  // 20.4999, 18.4999 and 16.4999 mm.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(at[size_t(i)], TQelPoint(14 * kMm, 22500000 - (i + 1) * 2000000 - 100));
  // The circle on the 4 mm square: clockwise quarters from west over north, east and south.
  const TQelPoint c(12 * kMm, 20500000);
  // Five points for four arcs: the first is repeated at the end, so that arc i runs from point i
  // to point i + 1 and the ring closes.
  const TQelPoint ring[5] = {mm(10, 20.5), mm(12, 22.5), mm(14, 20.5), mm(12, 18.5), mm(10, 20.5)};
  std::vector<const TQelFeArc*> arcs;
  for (const TQelFeature* f : featuresOf(*g.LayRemark()))
    if (auto* a = dynamic_cast<const TQelFeArc*>(f)) arcs.push_back(a);
  ASSERT_EQ(arcs.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(arcs[i]->Location(), ring[i]);
    EXPECT_EQ(arcs[i]->EndLocation(), ring[i + 1]);
    EXPECT_EQ(arcs[i]->Center(), c);
    EXPECT_TRUE(arcs[i]->ClockWise());
    EXPECT_EQ(arcs[i]->Shape(), g.LayRemark()->Shapes().GetItem(0));
  }
  // The earlier note has no line end of its own, so the block is set off from it by an empty line.
  // The position named is the middle of the circle, not a corner of the box.
  EXPECT_EQ(g.MessageToCAM(),
            QStringLiteral("Note\r\n\r\nGraphic remark in -rm.gbr at X=12.0, Y=20.5:\r\none\r\ntwo\r\nthree\r\n\r\n"));
}

// A text mark takes the bar's settings: the legend of the side, a cell of 1.5 times the font
// height (one font a height), the rotation by the combo's index, mirrored from the bottom, the
// trimmed text.
TEST(PlaceMarks, TextMarkFollowsTheBar) {
  TMainGraphic g;
  markBoard(g);
  // The blanks at both ends are there to be trimmed; the one inside must stay.
  g.Symbols.Text = QStringLiteral("  REV B ");
  const struct {
    double heightMm;
    int rotation;
    bool bottom;
    int32_t layer, cell;
    float degrees;
  } cases[] = {
      {1.2, 0, false, 769, 1800000, 0},
      {2.0, 1, true, 1025, 3000000, 90},
      {2.0, 3, true, 1025, 3000000, 270},
      {5.0, 2, false, 769, 7500000, 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    g.Symbols.FontHeightMm = c.heightMm;
    g.Symbols.Rotation = c.rotation;
    g.Symbols.SideBot = c.bottom;
    ASSERT_TRUE(g.PlaceTextMark(mm(20, 10)));
    const auto features = featuresOf(*g.Files().LayerByID(c.layer));
    // The board is kept from case to case, so the legends collect texts and the newest one is the
    // last feature.
    const auto* t = dynamic_cast<const TQelFeTextItem*>(features.back());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Text(), QStringLiteral("REV B"));
    EXPECT_EQ(t->Name(), QStringLiteral("TextMark"));
    EXPECT_EQ(t->Location(), mm(20, 10));
    EXPECT_FLOAT_EQ(t->Rotation(), c.degrees);
    EXPECT_EQ(t->Mirrored(), c.bottom);
    ASSERT_NE(t->Font(), nullptr);
    // The cell is 1.5 times the height set: 1.2 mm gives 1800000 and 5 mm gives 7500000.
    EXPECT_EQ(t->Font()->CellHeight(), c.cell);
  }
  // The second 2 mm text on the bottom took the font the first one added.
  int fonts3mm = 0;
  TQelLayerItem& bottom = *g.Files().LayerByID(1025);
  for (qsizetype i = 0; i < bottom.ShapeCount(); ++i)
    if (auto* f = dynamic_cast<const TQelShFont*>(bottom.Shapes().GetItem(i))) fonts3mm += f->CellHeight() == 3000000;
  EXPECT_EQ(fonts3mm, 1);

  // A text mark does not create the legend it needs, unlike the symbol modes tested below: it
  // reports the lack and returns false.
  TMainGraphic bare;  // no legend on the chosen side
  auto top = brushLayer(769);
  addLine(*top, mm(1, 1), mm(2, 1), 1);
  bare.LoadImage(1, 769, std::move(top));
  bare.Symbols.Text = QStringLiteral("X");
  bare.Symbols.SideBot = true;
  ScriptedMessages m;
  EXPECT_FALSE(bare.PlaceTextMark(mm(5, 5)));
  EXPECT_EQ(m.texts(), QStringList{QStringLiteral("Layer not found")});
}

// A symbol reads from the side of its layer: mirrored about the box's middle on the bottom
// layers, as drawn on the top ones.
TEST(PlaceMarks, SymbolsMirroredOnTheBottomLayers) {
  // The box is square and its middle is at X = 15 mm, the axis about which the bottom symbols are
  // mirrored.
  const TQelBox box(mm(10, 10), mm(20, 20));
  // Places the symbol on a new board and collects the boxes of its features in drawing order. The
  // comparisons below pair features by index, so they rely on that order being the same for each
  // layer.
  const auto boxesOn = [&](TSymLayerButton button, int32_t layer) {
    TMainGraphic g;
    markBoard(g);
    g.SetGraphicMode(gmPlaceCE);
    g.Symbols.Layer = button;
    ScriptedMessages m;
    EXPECT_TRUE(g.PlaceModeSymbol(box));
    std::vector<TQelBox> boxes;
    for (const TQelFeature* f : featuresOf(*g.Files().LayerByID(layer)))
      if (f->Name() == QStringLiteral("CeMark")) boxes.push_back(const_cast<TQelFeature*>(f)->CalculateBoundingBox());
    return boxes;
  };
  const auto legendTop = boxesOn(slbLegendTop, 769), maskTop = boxesOn(slbMaskTop, 768);
  const auto legendBot = boxesOn(slbLegendBot, 1025), maskBot = boxesOn(slbMaskBot, 1024);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_GT(legendTop.size(), 1u);
  EXPECT_EQ(maskTop, legendTop);
  EXPECT_EQ(maskBot, legendBot);
  ASSERT_EQ(legendBot.size(), legendTop.size());
  const int32_t cx = box.GetCenter().X;
  bool asymmetric = false;
  for (size_t i = 0; i < legendTop.size(); ++i) {
    SCOPED_TRACE(i);
    // Mirroring swaps west and east. A feature from X 11 to 13 on top must lie from 17 to 19 on
    // the bottom: its west side is as far right of 15 as the other's east side was left of it.
    EXPECT_EQ(legendBot[i].W - cx, cx - legendTop[i].E);
    EXPECT_EQ(legendBot[i].E - cx, cx - legendTop[i].W);
    // The axis is vertical, so heights do not change.
    EXPECT_EQ(legendBot[i].S, legendTop[i].S);
    // One feature that moved is enough to show that the symbol was really turned over; a symmetric
    // drawing would meet the checks above without any mirroring.
    asymmetric = asymmetric || legendBot[i].W != legendTop[i].W;
  }
  EXPECT_TRUE(asymmetric);  // the mark is not its own mirror image
}

// Each kind placed and removed by its mode leaves the board byte for byte as it was.
TEST(PlaceMarks, RemovalGivesBackTheBoard) {
  const struct {
    const char* name;
    TGraphicMode mode;
    std::function<bool(TMainGraphic&)> place;
  } kinds[] = {
      {"identifier", gmPlaceBV, [](TMainGraphic& g) { return g.AddIDMark(mm(20, 20), 51); }},
      {"UL", gmPlaceUL, [](TMainGraphic& g) { return g.PlaceULRect(TQelBox(mm(5, 5), mm(33, 10))); }},
      {"CE", gmPlaceCE, [](TMainGraphic& g) { return g.PlaceModeSymbol(TQelBox(mm(5, 5), mm(15, 15))); }},
      {"WEEE", gmPlaceWEEE, [](TMainGraphic& g) { return g.PlaceModeSymbol(TQelBox(mm(5, 5), mm(15, 20))); }},
      {"annotation", gmPlaceAnnot, [](TMainGraphic& g) { return g.PlaceAnnotField(TQelBox(mm(5, 5), mm(9, 9))); }},
      {"bar code", gmPlaceBarCode, [](TMainGraphic& g) { return g.PlaceBarCode(mm(5, 5)); }},
      {"DataMatrix", gmPlaceDataMatrix, [](TMainGraphic& g) { return g.PlaceDataMatrix(mm(5, 5)); }},
      {"text", gmPlaceText, [](TMainGraphic& g) { return g.PlaceTextMark(mm(5, 5)); }},
      {"fiducial", gmFiducial, [](TMainGraphic& g) { return g.PlaceFiducial(mm(1.5, 1)); }},
      {"remark", gmRemark,
       [](TMainGraphic& g) { return g.PlaceRemark(TQelBox(mm(5, 5), mm(9, 9)), QStringLiteral("a\nb")); }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    TMainGraphic g;
    markBoard(g);
    // The bar code, DataMatrix and text kinds need a text that is not blank, or they would refuse
    // to place anything.
    g.Symbols.Text = QStringLiteral(" AB-12 ");
    g.Symbols.Layer = slbMaskTop;  // the mark layer then gets a dark set of its own
    // With a clear set last, dark ink cannot join it. Removal then has to take away the added set
    // as well as the features in it, or the bytes would differ.
    g.Files().LayerByID(768)->AddSetItem(QelClearColor);
    // The mode is set before placing and must still be the same at the removal, which has no
    // argument and takes the kind of mark from it.
    g.SetGraphicMode(k.mode);
    g.SetMessageToCAM(QStringLiteral("Keep\r\n"));
    // The snapshot comes after the clear set was added, since that is already a change of the
    // board.
    const QByteArray before = boardBytes(g);
    ScriptedMessages m;
    ASSERT_TRUE(k.place(g));
    // This guards the comparison after the removal: a placement that drew nothing would pass that
    // one as well.
    EXPECT_NE(boardBytes(g), before);
    g.RemoveModeSymbols();
    EXPECT_EQ(boardBytes(g), before);
    if (k.mode == gmRemark) {  // the block goes, the empty lines around it stay
      // The message is not part of the streamed layers and is checked apart. It had one line end
      // before, so three of the four are left from around the removed block.
      EXPECT_EQ(g.MessageToCAM(), QStringLiteral("Keep\r\n\r\n\r\n\r\n"));
    }
  }
}

TEST(PlaceMarks, UnencodableTextsLeaveTheLayer) {
  TMainGraphic g;
  markBoard(g);
  // One snapshot serves all cases, because each refusal has to leave the board as it was for the
  // next.
  const QByteArray before = boardBytes(g);
  const struct {
    TGraphicMode mode;
    QString text;
    bool (TMainGraphic::*place)(TQelPoint);
    QString message;
  } cases[] = {
      {gmPlaceBarCode, QStringLiteral("Grüße"), &TMainGraphic::PlaceBarCode,
       QStringLiteral("Grüße is not printable in a Code128-B bar code")},
      {gmPlaceBarCode, QStringLiteral("   "), &TMainGraphic::PlaceBarCode,
       QStringLiteral("Please enter a text string to encode as a bar code")},
      {gmPlaceDataMatrix, QStringLiteral("€ 5"), &TMainGraphic::PlaceDataMatrix, QString()},
      {gmPlaceDataMatrix, QString(3000, QLatin1Char('x')), &TMainGraphic::PlaceDataMatrix, QString()},
      {gmPlaceDataMatrix, QString(), &TMainGraphic::PlaceDataMatrix,
       QStringLiteral("Please enter a text string to encode as a datamatrix")},
  };
  for (const auto& c : cases) {
    // The trace is cut to ten characters because one of the texts is 3000 long, more letters than
    // the largest DataMatrix symbol can hold.
    SCOPED_TRACE(c.text.left(10).toStdString());
    g.SetGraphicMode(c.mode);
    g.Symbols.Text = c.text;
    ScriptedMessages m;
    EXPECT_FALSE((g.*c.place)(mm(10, 10)));
    ASSERT_EQ(m.texts().size(), 1);
    // An empty expectation means that the wording is left open; that there is exactly one message
    // is still checked.
    if (!c.message.isEmpty()) {
      EXPECT_EQ(m.texts()[0], c.message);
    }
    EXPECT_EQ(boardBytes(g), before);
  }
}

TEST(PlaceMarks, MissingLegendIsMadeAndRegistered) {
  TMainGraphic g;
  // The board has copper only, under file number 7, so the legend has to be made and given a
  // number of its own.
  g.LoadImage(7, 1280, brushLayer(1280));
  std::vector<std::pair<bool, int>> added;
  g.OnAddNotationMarkLayer = [&](bool top, int fileID) { added.emplace_back(top, fileID); };
  g.SetGraphicMode(gmPlaceCE);
  ScriptedMessages m;
  EXPECT_FALSE(g.PlaceModeSymbol(TQelBox(mm(0, 0), mm(1, 1))));  // too small, yet the legend is made
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(added[0].first);
  // The number handed to the event must already lead to the new layer, so that the receiver can
  // look it up.
  EXPECT_EQ(g.Files().FileLayer(added[0].second)->LayerID(), 769);
  EXPECT_TRUE(g.MarkTopCreated());
  // A missing solder mask is not made up for as the legend is: the layer comes back null with a
  // message.
  g.Symbols.Layer = slbMaskBot;
  EXPECT_EQ(g.MarkLayer(), nullptr);
  // The last message is compared, because the placement refused above may have left one of its
  // own.
  EXPECT_EQ(m.texts().last(), QStringLiteral("Selected layer not found"));
}

// The answer is the index of the button: 0 and 1 are the legend's top and bottom, 3 is the bottom
// mask, which the identifier mode does not offer. The answer wins over the side clicked, so a
// click on top answered with 1 ends on the bottom and shows that side. Cancel keeps the side
// clicked but shows neither.
TEST(PlaceMarks, SideQuestionWithoutLegend) {
  const struct {
    TGraphicMode mode;
    bool top;
    int answer;
    bool sideBot;
    TSymLayerButton layer;
    int topShown, botShown;
  } cases[] = {
      {gmPlaceBV, true, mrFirstCommand + 1, true, slbLegendBot, 0, 1},
      {gmPlaceBV, false, mrFirstCommand, false, slbLegendTop, 1, 0},
      {gmPlaceCE, true, mrFirstCommand + 3, true, slbMaskBot, 0, 1},
      {gmPlaceCE, false, mrCancel, true, slbLegendBot, 0, 0},
  };
  for (const auto& c : cases) {
    TMainGraphic g;
    g.SetGraphicMode(c.mode);
    int topShown = 0, botShown = 0;
    g.OnShowTopLayer = [&](void*) { ++topShown; };
    g.OnShowBotLayer = [&](void*) { ++botShown; };
    ScriptedMessages m{c.answer};
    g.rbLayerClick(c.top);
    EXPECT_EQ(g.Symbols.SideBot, c.sideBot);
    EXPECT_EQ(g.Symbols.Layer, c.layer);
    EXPECT_EQ(topShown, c.topShown);
    EXPECT_EQ(botShown, c.botShown);
    ASSERT_EQ(m.requests().size(), 1u);
    // The identifier mark goes on a legend, so there are two buttons; the symbol modes add the two
    // masks.
    EXPECT_EQ(m.requests()[0].buttons.size(), c.mode == gmPlaceBV ? 2 : 4);
    if (c.mode == gmPlaceBV && c.top) {
      EXPECT_EQ(m.texts()[0], QStringLiteral("You have not linked a legend top layer. Ideally, the mark should be "
                                             "placed on the legend bottom layer, but a top layer may be created, "
                                             "if necessary.\r\nOn which side do you wish to place the mark?"));
    }
  }
  // With the legend on the board nothing is asked.
  TMainGraphic g;
  // The bottom legend is there and the bottom is clicked, so the layer is shown at once.
  g.LoadImage(1, 1025, brushLayer(1025));
  int botShown = 0;
  g.OnShowBotLayer = [&](void*) { ++botShown; };
  ScriptedMessages none;
  g.rbLayerClick(false);
  EXPECT_EQ(botShown, 1);
}

}  // namespace

namespace {

// A contour file written by us carries the identifier marks and UL rectangles: reading it back
// places them again.
TEST(PlaceMarks, ContourFileMarksComeBack) {
  TMainGraphic g;
  markBoard(g);
  auto img = std::make_unique<TQelLayerItem>(256);
  // The anchor is a pad of zero width: nothing is drawn by it, and its tag and place alone say
  // which identifier mark stands where.
  auto anchor = std::make_unique<TQelShBasic>(0, ShRound, 0.0f);
  anchor->SetTag(51);
  TQelShape* a = img->FShapes.Add(std::move(anchor));
  auto brush = std::make_unique<TQelShBasic>(100000, ShRound, 0.0f);
  brush->SetTag(41);
  TQelShape* b = img->FShapes.Add(std::move(brush));
  img->AddFeature(std::make_unique<TQelFePadItem>(mm(20, 20), a));
  // The first corner is repeated at the end, so that four lines close the rectangle.
  const TQelPoint c[5] = {mm(5, 5), mm(5, 12), mm(35, 12), mm(35, 5), mm(5, 5)};
  for (int i = 0; i < 4; ++i) img->AddFeature(std::make_unique<TQelFeLine>(c[i], c[i + 1], b));
  ScriptedMessages none;
  // The layer is lent by pointer and img still owns it; the marks are looked for on the graphic's
  // own symbol layer.
  g.AddRouteLayer(img.get(), QString());
  int marks = 0, edges = 0;
  TQelBox ul = TQelBox::Cleared();
  for (const TQelFeature* f : featuresOf(*g.LaySymbol())) {
    // Texts carry the tag themselves, other features carry it on their shape, so both places have
    // to be read.
    const int32_t tag = dynamic_cast<const TQelFeTextItem*>(f) ? f->Tag() : f->Shape()->Tag();
    marks += tag == 51;
    if (tag == 41 && dynamic_cast<const TQelFeLine*>(f)) {
      ++edges;
      // The start points of the four edges are the four corners, so their union is the rectangle
      // itself, without the 0.1 mm width of the brush.
      ul.Union(f->Location());
    }
  }
  EXPECT_EQ(marks, 2);  // the anchor and its text
  EXPECT_EQ(edges, 4);
  EXPECT_EQ(ul, TQelBox(mm(5, 5), mm(35, 12)));
}

}  // namespace
