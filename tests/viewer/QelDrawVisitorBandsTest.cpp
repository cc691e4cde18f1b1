// A board drawn in horizontal bands on several threads gives, pixel for pixel, the picture one
// visitor draws alone: band edges fall through pads, lines, arcs, raster operations, clear sets,
// routed slots and holes, in both display modes.

#include "ViewerTestKit.h"
#include "board/QelFeSlot.h"

#include <QSet>

using namespace viewertest;

namespace {

// Features of most kinds, scattered so that band edges cut through all of them.
void fillMixedBoard(Board& b) {
  TQelLayerItem& top = b.layer(1280);
  TQelSetItem& dark = set(top);
  auto* round = shape<TQelShBasic>(top, 1200000, ShRound, 0.f);
  auto* square = shape<TQelShBasic>(top, 900000, ShSquare, 0.f);
  auto* turned = shape<TQelShRect>(top, 1500000, 600000, ShRect, 30.f);
  auto* oval = shape<TQelShRect>(top, 1600000, 700000, ShOval, 75.f);
  auto* octagon = shape<TQelShBasic>(top, 1300000, ShOctagon, 10.f);
  auto* thermal = shape<TQelShThermal>(top, 2 * kMm, 1200000, 300000, 4, ShRound, 45.f);
  auto* brush = shape<TQelShBasic>(top, 250000, ShRound, 0.f);
  auto* flat = shape<TQelShRect>(top, 400000, 200000, ShRect, 0.f);
  auto* squareBrush = shape<TQelShBasic>(top, 300000, ShSquare, 0.f);
  TQelShape* pads[] = {round, square, turned, oval, octagon, thermal};
  for (int i = 0; i < 60; ++i)
    pad(dark, pads[i % 6], mm(1.3 + (i * 37 % 170) / 10.0, 1.1 + (i * 53 % 130) / 10.0));
  for (int i = 0; i < 12; ++i) {
    TQelShape* brushes[] = {brush, flat, squareBrush};
    line(dark, brushes[i % 3], mm(0.5 + i * 1.5, 0.4), mm(19 - i * 1.2, 15.5 - i * 0.3));
  }
  dark.AddFeature(std::make_unique<TQelFeArc>(mm(15, 8), mm(5, 8), mm(10, 8), true, brush));
  TQelSetItem& clear = set(top, QelClearColor);
  for (int i = 0; i < 8; ++i) pad(clear, square, mm(2 + i * 2.1, 3 + i * 1.3));

  TQelLayerItem& bottom = b.layer(1281);
  auto* big = shape<TQelShRect>(bottom, 9 * kMm, 5 * kMm, ShRect, 0.f);
  pad(set(bottom), big, mm(9, 8));

  TQelLayerItem& rout = b.layer(256);
  auto* tool = shape<TQelShDrillTool>(rout, 100000, true);
  tool->SetOrigWidth(2 * kMm);  // a cut-out compensated for the real tool
  auto inner = std::make_unique<TQelFeSlotItem>(TQelBox(13 * kMm, 9 * kMm, 18 * kMm, 14 * kMm), tool);
  inner->SetName(QStringLiteral("Inner1"));
  set(rout).AddFeature(std::move(inner));
  auto* router = shape<TQelShDrillTool>(rout, 2 * kMm, true);
  auto outer = std::make_unique<TQelFeSlotItem>(TQelBox(kMm / 2, kMm / 2, 19 * kMm, 15 * kMm), router);
  outer->SetName(QStringLiteral("Outer"));
  set(rout).AddFeature(std::move(outer));

  TQelLayerItem& drill = b.layer(766);
  auto* bit = shape<TQelShDrillTool>(drill, 800000, false);
  TQelSetItem& holes = set(drill);
  for (int i = 0; i < 10; ++i)
    holes.AddFeature(std::make_unique<TQelFeHoleItem>(mm(2 + i * 1.7, 12.5 - i * 0.9), bit, i % 2));
  b.step().CalculateBoundingBox(true);
}

QImage drawn(TQelStepItem& step, int bands, QSize size, TQelDisplayMode mode) {
  static const TQelLayerColors table = colors();
  TQelLayerColors colours = table;
  TQelDrawVisitor v;
  v.SetLayerColors(&colours);
  v.SetDisplayMode(mode);
  v.setBandCount(bands);
  TQelBox area = step.BoundBox();
  area.Expand(kMm / 2);
  TBmpOfStepItem* bmp = v.DrawStepItem(step, size.width(), size.height(), area, true);
  return bmp ? bmp->Image().copy() : QImage();
}

}  // namespace

TEST(QelDrawVisitorBands, BandsGiveTheSinglePicture) {
  Board b;
  fillMixedBoard(b);
  for (TQelDisplayMode mode : {DMFilled, DMOutlined}) {
    const QImage single = drawn(b.step(), 1, QSize(230, 170), mode);
    ASSERT_FALSE(single.isNull());
    // The picture has several colours in it, for the comparison to bite on.
    QSet<QRgb> colours;
    for (int y = 0; y < single.height(); ++y)
      for (int x = 0; x < single.width(); ++x) colours.insert(single.pixel(x, y));
    ASSERT_GE(colours.size(), 4);
    for (int bands : {2, 3, 7, 170}) {  // 170: a band a row
      SCOPED_TRACE(testing::Message() << (mode == DMFilled ? "filled, " : "outlined, ") << bands);
      const QImage banded = drawn(b.step(), bands, QSize(230, 170), mode);
      ASSERT_EQ(banded.size(), single.size());
      EXPECT_EQ(differingPixels(banded, single), 0);
    }
  }
}

TEST(QelDrawVisitorBands, CorpusBoardInBandsGivesTheSinglePicture) {
  Board b;
  addHellboard(b.step());
  const QImage single = drawn(b.step(), 1, QSize(640, 400), DMFilled);
  ASSERT_FALSE(single.isNull());
  for (int bands : {4, 9}) {
    SCOPED_TRACE(bands);
    const QImage banded = drawn(b.step(), bands, QSize(640, 400), DMFilled);
    ASSERT_EQ(banded.size(), single.size());
    EXPECT_EQ(differingPixels(banded, single), 0);
  }
}

// Sets large enough to be searched through their grids, where each band asks for its own rows
// only: crowded pads of every kind and lines of every brush, whole and zoomed into a corner.
TEST(QelDrawVisitorBands, LargeSetsInBandsGiveTheSinglePicture) {
  Board b;
  fillMixedBoard(b);
  TQelLayerItem& top = *b.step().FLayers.GetItem(0);
  TQelSetItem& dark = *top.FSets.GetItem(0);
  std::vector<TQelShape*> kinds;
  for (qsizetype i = 0; i < top.FShapes.Count(); ++i) kinds.push_back(top.FShapes.GetItem(i));
  for (int i = 0; i < 600; ++i) {
    TQelShape* sh = kinds[size_t(i) % kinds.size()];
    const TQelPoint at = mm(0.8 + (i * 71 % 183) / 10.0, 0.7 + (i * 29 % 141) / 10.0);
    if (i % 3 == 0)
      line(dark, sh, at, TQelPoint(at.X + (i % 7 - 3) * 400000, at.Y + (i % 5 - 2) * 300000));
    else
      pad(dark, sh, at);
  }
  b.step().CalculateBoundingBox(true);
  ASSERT_GE(dark.FFeatures.Count(), 256);
  static const TQelLayerColors table = colors();
  TQelBox whole = b.step().BoundBox();
  whole.Expand(kMm / 2);
  const TQelBox corner(3 * kMm, 2 * kMm, 11 * kMm, 8 * kMm);
  for (const TQelBox& area : {whole, corner})
    for (TQelDisplayMode mode : {DMFilled, DMOutlined}) {
      auto draw = [&](int bands) {
        TQelLayerColors colours = table;
        TQelDrawVisitor v;
        v.SetLayerColors(&colours);
        v.SetDisplayMode(mode);
        v.setBandCount(bands);
        return v.DrawStepItem(b.step(), 230, 170, area, true)->Image().copy();
      };
      const QImage single = draw(1);
      for (int bands : {3, 170}) {
        SCOPED_TRACE(testing::Message() << (area == whole ? "whole, " : "corner, ")
                                        << (mode == DMFilled ? "filled, " : "outlined, ") << bands);
        EXPECT_EQ(differingPixels(draw(bands), single), 0);
      }
    }
}

// A visitor keeps its bands' visitors and its bitmaps from draw to draw: what it draws next, at
// another zoom, in another mode or after the board changed, is what a new visitor draws.
TEST(QelDrawVisitorBands, RedrawsReuseNothingOfTheLastPicture) {
  Board b;
  fillMixedBoard(b);
  static const TQelLayerColors table = colors();
  TQelLayerColors colours = table;
  TQelBox whole = b.step().BoundBox();
  whole.Expand(kMm / 2);
  const TQelBox corner(3 * kMm, 2 * kMm, 11 * kMm, 8 * kMm);
  auto fresh = [&](const TQelBox& area, TQelDisplayMode mode) {
    TQelDrawVisitor v;
    v.SetLayerColors(&colours);
    v.SetDisplayMode(mode);
    v.setBandCount(1);
    return v.DrawStepItem(b.step(), 230, 170, area, true)->Image().copy();
  };
  TQelDrawVisitor kept;
  kept.SetLayerColors(&colours);
  kept.setBandCount(5);
  const struct {
    const TQelBox& area;
    TQelDisplayMode mode;
    bool addPad;
  } kDraws[] = {{whole, DMFilled, false},
                {corner, DMOutlined, false},
                {corner, DMFilled, false},
                {whole, DMFilled, true}};
  int n = 0;
  for (const auto& d : kDraws) {
    SCOPED_TRACE(n++);
    if (d.addPad) {
      TQelLayerItem& top = *b.step().FLayers.GetItem(0);
      pad(*top.FSets.GetItem(0), top.FShapes.GetItem(0), mm(6, 6));
      b.step().CalculateBoundingBox(true);
    }
    kept.SetDisplayMode(d.mode);
    const QImage again = kept.DrawStepItem(b.step(), 230, 170, d.area, true)->Image().copy();
    EXPECT_EQ(differingPixels(again, fresh(d.area, d.mode)), 0);
  }
}
