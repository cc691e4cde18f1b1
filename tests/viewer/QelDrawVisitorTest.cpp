// The drawing visitor's rules and the canvas primitives, rendered offscreen and checked pixel by
// pixel at points the mapping gives exactly, with small golden pictures where the rules fix the
// whole picture.

#include "ViewerTestKit.h"
#include "board/QelFeComponent.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "geometry/QelBasePolygon.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

using namespace viewertest;

TEST(QelDrawVisitor, ZoomFactorFitsTheBoxAndNeverDropsBelowTwo) {
  // clang-format off
  const struct { const char* name; TQelBox box; int w, h; int32_t zoom; } kCases[] = {
      {"TenMmInAWideView", {0, 0, 10 * kMm, 10 * kMm}, 1000, 500, 20000},
      {"ZeroWidthBox",     {0, 0, 0, 10 * kMm},        1000, 500, 2},
      {"ZeroHeightView",   {0, 0, 10 * kMm, 10 * kMm}, 1000, 0,   2},
      {"TinyBox",          {0, 0, 10, 10},             1000, 500, 2},
      {"WideBox",          {0, 0, 40 * kMm, 10 * kMm}, 1000, 500, 40000},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TQelDrawVisitor::CalculateCanvasZoomFactor(c.box, c.w, c.h), c.zoom);
  }
  TQelDrawVisitor v;
  v.SetZoomFactor(20000);
  EXPECT_EQ(v.CalculateCanvasOffset({-2 * kMm, 4 * kMm, 8 * kMm, 14 * kMm}, 500),
            TQelPoint(100, 700));
}

TEST(QelDrawVisitor, TransparentColourComesFromMaskAndNegativeLayers) {
  // clang-format off
  const struct { const char* name; int32_t layer; bool visible; bool contour; TColor expected; } kCases[] = {
      {"CopperOnly",            1280, true,  false, 0},
      {"ContourVisible",        1280, true,  true,  QelDarkGrey},
      {"HiddenMaskStillCounts", 768,  false, false, QelDarkGrey},
      {"VisibleMaskGivesColour", 768, true,  false, 0x206A20},
      {"NegativeCopper",        1536, true,  false, 0x0030BF},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Board b;
    b.layer(c.layer, c.visible);
    if (c.contour) b.layer(256);
    TQelDrawVisitor v;
    v.CalculateTransparentColor(b.step());
    EXPECT_EQ(v.TransparentColor(), c.expected);
  }
}

// Two copper layers OR their colours; a clear set removes its layer's colour (keeping the
// transparent colour's bits), and with the contour visible the transparent colour is $202020.
TEST(QelDrawVisitor, ClearSetOnAnOrLayerRemovesOnlyItsOwnColour) {
  for (bool contour : {false, true}) {
    SCOPED_TRACE(contour ? "contour visible" : "no contour");
    Board b;
    TQelLayerItem& top = b.layer(1280);
    TQelLayerItem& bottom = b.layer(1281);
    auto* sq = shape<TQelShBasic>(top, 4 * kMm, ShSquare, 0.f);
    auto* sq2 = shape<TQelShBasic>(bottom, 4 * kMm, ShSquare, 0.f);
    auto* small = shape<TQelShBasic>(bottom, 2 * kMm, ShSquare, 0.f);
    pad(set(top), sq, mm(4, 5));
    pad(set(bottom), sq2, mm(6, 5));
    // A clear set of any colour but 0 is clear, as the writers read it.
    pad(set(bottom, 0x123456), small, mm(5, 5));
    if (contour) b.layer(256);
    const QImage img = render(b.step());
    const TColor t = contour ? QelDarkGrey : 0;
    EXPECT_EQ(at(img, 3, 5), kRed);                 // top alone
    EXPECT_EQ(at(img, 7.5, 5), kGreen);             // bottom alone
    EXPECT_EQ(at(img, 5.5, 6.5), kRed | kGreen);    // both, outside the clear pad
    EXPECT_EQ(at(img, 5, 5), kRed | (kGreen & t));  // the clear pad keeps the top colour
    EXPECT_EQ(at(img, 1, 1), kBlack);
    EXPECT_TRUE(matchesGolden(
        img, contour ? QStringLiteral("clear-set-contour") : QStringLiteral("clear-set")));
  }
}

// A line whose ends lie within a fifth of the pen width is two flashes of its aperture, no
// stroke: a triangle shows its corners, where a stroke would fill the band between them.
TEST(QelDrawVisitor, LineIsADotWhenItsEndsNearlyMeet) {
  // clang-format off
  const struct { const char* name; double length; TColor bandCorner; } kCases[] = {
      {"Dot",    0.3, kBlack},
      {"Stroke", 1.0, kRed},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Board b;
    TQelLayerItem& l = b.layer(1280);
    auto* tri = shape<TQelShRect>(l, 2 * kMm, 2 * kMm, ShTriangle, 0.f);
    line(set(l), tri, mm(4, 5), mm(4 + c.length, 5));
    const QImage img = render(b.step());
    EXPECT_EQ(at(img, 4.05, 5.05), kRed);
    EXPECT_EQ(at(img, 4 + c.length / 2, 5.85), c.bandCorner);
    if (c.length < 0.5) {
      EXPECT_TRUE(matchesGolden(img, QStringLiteral("line-is-a-dot")));
    }
  }
}

// A 2 mm x 0.5 mm rectangle drawn along a line leaves a track as wide as the rectangle is across
// the line, with the rectangle itself at both ends; one with rounded corners draws the same track.
TEST(QelDrawVisitor, RectangleAperturesSweepTheirWidthAcrossTheStroke) {
  // clang-format off
  const struct { const char* name; TQelPoint from, to; double x, y; bool drawn; } kPixels[] = {
      {"AlongTrackMiddle",        mm(2, 5), mm(8, 5), 5,    5.2,  true},
      {"AlongBeyondItsHeight",    mm(2, 5), mm(8, 5), 5,    5.4,  false},
      {"AlongEndRectangle",       mm(2, 5), mm(8, 5), 1.1,  5,    true},
      {"AlongBeyondEndRectangle", mm(2, 5), mm(8, 5), 0.85, 5,    false},
      {"UpTrackIsItsWidth",       mm(5, 2), mm(5, 8), 5.9,  5,    true},
      {"UpBeyondItsWidth",        mm(5, 2), mm(5, 8), 6.15, 5,    false},
      {"UpEndRectangle",          mm(5, 2), mm(5, 8), 5,    1.8,  true},
      {"UpBeyondEndRectangle",    mm(5, 2), mm(5, 8), 5,    1.65, false},
  };
  // clang-format on
  for (bool rounded : {false, true})
    for (const auto& p : kPixels) {
      SCOPED_TRACE(testing::Message() << p.name << (rounded ? " rounded" : ""));
      Board b;
      TQelLayerItem& l = b.layer(1280);
      TQelShape* rect = rounded ? static_cast<TQelShape*>(shape<TQelShRounded>(
                                      l, 2 * kMm, kMm / 2, kMm / 10, ShRound, 0.f, true, true, true, true))
                                : shape<TQelShRect>(l, 2 * kMm, kMm / 2, ShRect, 0.f);
      line(set(l), rect, p.from, p.to);
      const QImage img = render(b.step());
      EXPECT_EQ(at(img, p.x, p.y) != kBlack, p.drawn);
    }
}

TEST(QelDrawVisitor, HoleOfANegativeTagToolDrawsNothingInEitherMode) {
  for (TQelDisplayMode mode : {DMFilled, DMOutlined}) {
    Board b;
    TQelLayerItem& l = b.layer(1280);
    auto* tool = shape<TQelShDrillTool>(l, 3 * kMm, true);
    auto* hidden = shape<TQelShDrillTool>(l, 3 * kMm, true);
    hidden->SetTag(-1);
    TQelSetItem& s = set(l);
    s.AddFeature(std::make_unique<TQelFeHoleItem>(mm(3, 5), tool, true));
    s.AddFeature(std::make_unique<TQelFeHoleItem>(mm(7, 5), hidden, true));
    QelRenderOptions o;
    o.displayMode = mode;
    const QImage img = render(b.step(), 100, 100, o);
    bool leftDrawn = false;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < 50; ++x) leftDrawn |= (img.pixel(x, y) & 0xFFFFFF) != 0;
    EXPECT_TRUE(leftDrawn);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 50; x < img.width(); ++x)
        ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
  }
}

// Tall drawings in the OR and AND NOT modes of copper layers, over each other: the picture is the
// one Qt paints with those raster operations itself.
TEST(QelDrawVisitor, LargeDrawingsInRasterOperationsMatchQtsOwn) {
  Board b;
  TQelLayerItem& top = b.layer(1280);
  TQelSetItem& dark = set(top);
  pad(dark, shape<TQelShRect>(top, 12 * kMm, 16 * kMm, ShRect, 0.f), mm(7, 9));
  pad(dark, shape<TQelShBasic>(top, 12 * kMm, ShRound, 0.f), mm(12, 11));
  line(dark, shape<TQelShBasic>(top, 1500000, ShRound, 0.f), mm(2, 2), mm(18, 17));
  pad(set(top, QelClearColor), shape<TQelShRect>(top, 4 * kMm, 14 * kMm, ShRect, 0.f), mm(9, 10));
  TQelLayerItem& bottom = b.layer(1281);
  pad(set(bottom), shape<TQelShRect>(bottom, 16 * kMm, 5 * kMm, ShRect, 0.f), mm(10, 12));
  const QImage img = render(b.step(), 200, 200);
  // Something of each drawing shows, so the comparison below has something to compare.
  EXPECT_EQ(at(img, 3, 3), kRed);             // the line alone
  EXPECT_EQ(at(img, 5, 12.5), kRed | kGreen);  // rectangle under the bar
  EXPECT_EQ(at(img, 9, 12.5), kGreen);         // the clear rectangle under the bar
  EXPECT_EQ(at(img, 9, 5), kBlack);            // the clear rectangle alone

  QImage qt(200, 200, QImage::Format_RGB32);
  qt.fill(0xFF000000u);
  QPainter p(&qt);
  p.setTransform(QTransform(1.0 / kZoom, 0, 0, -1.0 / kZoom, 0, 200));
  const QColor red(255, 0, 0), green(0, 255, 0);
  auto use = [&](QPainter::CompositionMode mode, const QColor& c, double width, bool filled) {
    p.setCompositionMode(mode);
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(filled ? QBrush(c) : QBrush());
  };
  auto rect = [&](double x, double y, double w, double h) {
    QPainterPath r;
    r.addRect(QRectF((x - w / 2) * kMm, (y - h / 2) * kMm, w * kMm, h * kMm));
    p.drawPath(r);
  };
  use(QPainter::RasterOp_SourceOrDestination, red, 0, true);
  rect(7, 9, 12, 16);
  p.drawEllipse(QRectF(6.0 * kMm, 5.0 * kMm, 12.0 * kMm, 12.0 * kMm));
  use(QPainter::RasterOp_SourceOrDestination, red, 1500000, false);
  p.drawLine(QPointF(2.0 * kMm, 2.0 * kMm), QPointF(18.0 * kMm, 17.0 * kMm));
  use(QPainter::RasterOp_NotSourceAndDestination, red, 0, true);
  rect(9, 10, 4, 14);
  use(QPainter::RasterOp_SourceOrDestination, green, 0, true);
  rect(10, 12, 16, 5);
  p.end();
  int differing = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) differing += (img.pixel(x, y) & 0xFFFFFF) != (qt.pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(differing, 0);
}

// Thermal with four spokes turned 45°: the gaps sit on the diagonals, the copper on the axes.
TEST(QelDrawVisitor, ThermalGapsFollowItsRotation) {
  Board b;
  TQelLayerItem& l = b.layer(1280);
  auto* th = shape<TQelShThermal>(l, 8 * kMm, 5 * kMm, 1 * kMm, 4, ShRound, 45.f);
  pad(set(l), th, mm(5, 5));
  const QImage img = render(b.step());
  const double r = 3.25, d = r / std::sqrt(2.0);
  for (auto [x, y] : {std::pair{5 + r, 5.0}, {5.0, 5 + r}, {5 - r, 5.0}, {5.0, 5 - r}})
    EXPECT_EQ(at(img, x, y), kRed);
  for (auto [x, y] : {std::pair{5 + d, 5 + d}, {5 - d, 5 + d}, {5 - d, 5 - d}, {5 + d, 5 - d}})
    EXPECT_EQ(at(img, x, y), kBlack);
  EXPECT_EQ(at(img, 5, 5), kBlack);
  EXPECT_TRUE(matchesGolden(img, QStringLiteral("thermal-45")));
}

namespace {

// Red within a pixel of (x, y) mm.
bool redNear(const QImage& img, double x, double y) {
  for (double dx : {-0.1, 0.0, 0.1})
    for (double dy : {-0.1, 0.0, 0.1})
      if (at(img, x + dx, y + dy) == kRed) return true;
  return false;
}

// One pad of the shape at (5, 5) mm, drawn outlined.
template <class S, class... A>
QImage outlinedPad(A&&... args) {
  Board b;
  TQelLayerItem& l = b.layer(1280);
  pad(set(l), shape<S>(l, std::forward<A>(args)...), mm(5, 5));
  QelRenderOptions o;
  o.displayMode = DMOutlined;
  return render(b.step(), 100, 100, o);
}

}  // namespace

// A moire of 8 mm with rings and gaps of 1 mm: filled, the rings cover the radii 3-4 and 1-2 mm
// and the spokes (0.2 mm wide, 9 mm long) cross the gaps, turned with the shape; outlined, each
// ring is its two edges.
TEST(QelDrawVisitor, MoireRingsAndSpokes) {
  const double d = 1 / std::sqrt(2.0);  // along the diagonal
  for (const float rot : {0.f, 45.f}) {
    SCOPED_TRACE(rot);
    Board b;
    TQelLayerItem& l = b.layer(1280);
    auto* m = shape<TQelShMoire>(l, 8 * kMm, kMm, kMm, 2, 200000, 9 * kMm, rot);
    pad(set(l), m, mm(5, 5));
    const QImage img = render(b.step());
    // Radii along a line the spokes never take (22.5° off both the axes and the diagonals).
    const double c = std::cos(M_PI / 8), s = std::sin(M_PI / 8);
    // clang-format off
    const struct { double r; TColor expected; } kRadii[] = {
        {4.3, kBlack}, {3.5, kRed}, {2.5, kBlack}, {1.5, kRed}, {0.6, kBlack},
    };
    // clang-format on
    for (const auto& k : kRadii) EXPECT_EQ(at(img, 5 + k.r * c, 5 + k.r * s), k.expected) << k.r;
    // A spoke crosses the gap and the middle, and ends at 4.5 mm.
    const double ux = rot == 0 ? 1 : d, uy = rot == 0 ? 0 : d;
    EXPECT_EQ(at(img, 5 + 2.5 * ux, 5 + 2.5 * uy), kRed);
    EXPECT_EQ(at(img, 5 - 2.5 * uy, 5 + 2.5 * ux), kRed);
    EXPECT_EQ(at(img, 5 + 0.5 * ux, 5 + 0.5 * uy), kRed);
    EXPECT_EQ(at(img, 5 + 4.35 * ux, 5 + 4.35 * uy), kRed);
    EXPECT_EQ(at(img, 5 + 4.7 * ux, 5 + 4.7 * uy), kBlack);
    // The other pair of directions has no spoke.
    const double vx = rot == 0 ? d : 1, vy = rot == 0 ? d : 0;
    EXPECT_EQ(at(img, 5 + 2.5 * vx, 5 + 2.5 * vy), kBlack);
  }

  const QImage img = outlinedPad<TQelShMoire>(8 * kMm, kMm, kMm, 2, 200000, 9 * kMm, 0.f);
  const double c = std::cos(M_PI / 8), s = std::sin(M_PI / 8);
  for (double r : {4.0, 3.0, 2.0, 1.0}) EXPECT_TRUE(redNear(img, 5 + r * c, 5 + r * s)) << r;
  for (double r : {3.5, 2.5, 1.5}) EXPECT_EQ(at(img, 5 + r * c, 5 + r * s), kBlack) << r;
}

// A rectangle at 90° is an axis rectangle with its sides exchanged; at 30° a flat-capped thick
// line along its longer side.
TEST(QelDrawVisitor, TurnedRectangles) {
  // clang-format off
  const struct { const char* name; float rot; } kCases[] = {{"rect-90", 90.f}, {"rect-30", 30.f}};
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Board b;
    TQelLayerItem& l = b.layer(1280);
    auto* r = shape<TQelShRect>(l, 6 * kMm, 1 * kMm, ShRect, c.rot);
    pad(set(l), r, mm(5, 5));
    const QImage img = render(b.step());
    const double a = c.rot * M_PI / 180;
    EXPECT_EQ(at(img, 5 + 2.7 * std::cos(a), 5 + 2.7 * std::sin(a)), kRed);  // along, near the end
    EXPECT_EQ(at(img, 5 + 3.3 * std::cos(a), 5 + 3.3 * std::sin(a)), kBlack);  // beyond the end
    EXPECT_EQ(at(img, 5 - 0.8 * std::sin(a), 5 + 0.8 * std::cos(a)), kBlack);  // across, outside
    EXPECT_TRUE(matchesGolden(img, QString::fromLatin1(c.name)));
  }
}

// In outline mode a pad is its edge, one pixel wide: a rectangle's corners are on it, an oblong's
// ends are half circles.
TEST(QelDrawVisitor, OutlinedPadsAreTheirEdges) {
  // clang-format off
  const struct { const char* name; TQelShapeEnum style; TColor corner; } kCases[] = {
      {"Rectangle", ShRect, kRed},
      {"Oblong",    ShOval, kBlack},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QImage img = outlinedPad<TQelShRect>(6 * kMm, 2 * kMm, c.style, 0.f);
    EXPECT_TRUE(redNear(img, 5, 4));  // the long sides
    EXPECT_TRUE(redNear(img, 5, 6));
    EXPECT_TRUE(redNear(img, 8, 5));  // the ends
    EXPECT_TRUE(redNear(img, 2, 5));
    EXPECT_EQ(redNear(img, 2.05, 4.05), c.corner == kRed);
    EXPECT_EQ(at(img, 5, 5), kBlack);  // nothing inside
    EXPECT_EQ(at(img, 3.5, 4.5), kBlack);
  }
}

// An outlined donut of 6 mm with a 3 mm hole is its two edges: circles of radius 3 and 1.5 mm, or
// for a square donut two squares of those half-sides.
TEST(QelDrawVisitor, OutlinedDonutsAreTheirTwoEdges) {
  // clang-format off
  const struct { const char* name; TQelShapeEnum style; bool square; } kCases[] = {
      {"Round",  ShRound,  false},
      {"Square", ShSquare, true},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QImage img = outlinedPad<TQelShDonut>(6 * kMm, 3 * kMm, c.style, 0.f);
    for (double r : {3.0, 1.5}) {
      EXPECT_TRUE(redNear(img, 5 + r, 5)) << r;
      EXPECT_TRUE(redNear(img, 5, 5 - r)) << r;
    }
    EXPECT_EQ(at(img, 7.25, 5), kBlack);            // inside the ring
    EXPECT_EQ(at(img, 5, 5), kBlack);               // the hole
    EXPECT_EQ(redNear(img, 7.95, 7.95), c.square);  // the outer corner
    EXPECT_EQ(redNear(img, 6.45, 6.45), c.square);  // the hole's corner
  }
}

// The exposure-off primitive clears a hole through everything drawn before; the set is drawn
// again without user shapes, so the set's own bar shows through the hole.
TEST(QelDrawVisitor, UserShapeWithExposureOffCutsAHoleTheSetCoversAgain) {
  Board b;
  TQelLayerItem& l = b.layer(1280);
  TQelLayerItem& under = b.layer(1281);
  auto* bar = shape<TQelShRect>(l, 8 * kMm, 1 * kMm, ShRect, 0.f);
  auto* user = shape<TQelShUserShape>(l);
  user->AddShape(std::make_unique<TQelShBasic>(6 * kMm, ShRound, 0.f), 0, 0, true);
  user->AddShape(std::make_unique<TQelShBasic>(3 * kMm, ShRound, 0.f), 0, 0, false);
  auto* big = shape<TQelShBasic>(under, 9 * kMm, ShSquare, 0.f);
  pad(set(under), big, mm(5, 5));
  TQelSetItem& s = set(l);
  pad(s, bar, mm(5, 5));
  pad(s, user, mm(5, 5));
  const QImage img = render(b.step());
  EXPECT_EQ(at(img, 5, 5), kRed | kGreen);    // the bar, drawn again over the hole
  EXPECT_EQ(at(img, 5, 6), kGreen);           // the hole clears the layer's own colour only
  EXPECT_EQ(at(img, 5, 7.5), kRed | kGreen);  // the ring
  EXPECT_TRUE(matchesGolden(img, QStringLiteral("user-shape-exposure-off")));
}

// A region with a cut-out is one odd-even area: what the set drew before inside the hole stays,
// and in a clear set the hole is not painted dark.
TEST(QelDrawVisitor, RegionCutOutsLeaveOtherFeaturesAlone) {
  for (int32_t clearColor : {0, 0xFFFFFF}) {
    SCOPED_TRACE(clearColor ? "clear set" : "dark set");
    Board b;
    TQelLayerItem& l = b.layer(1280);
    auto* sq = shape<TQelShBasic>(l, 1 * kMm, ShSquare, 0.f);
    auto* big = shape<TQelShBasic>(l, 9 * kMm, ShSquare, 0.f);
    pad(set(l), big, mm(5, 5));
    TQelSetItem& s = set(l, clearColor);
    pad(s, sq, mm(5, 5));
    auto region = std::make_unique<TQelPolygonAdv>(
        TQelPolygon::CreateRectangle(TQelBox(2 * kMm, 2 * kMm, 8 * kMm, 8 * kMm)));
    region->CutOuts().Add(
        TQelPolygon::CreateRectangle(TQelBox(4 * kMm, 4 * kMm, 6 * kMm, 6 * kMm)));
    s.AddFeature(std::make_unique<TQelFePolygonItem>(std::move(region)));
    const QImage img = render(b.step());
    const TColor region_ = clearColor ? kBlack : kRed;
    EXPECT_EQ(at(img, 3, 3), region_);
    EXPECT_EQ(at(img, 5, 5), clearColor ? kBlack : kRed);  // the square in the hole
    EXPECT_EQ(at(img, 4.3, 4.3), kRed);                    // the hole shows what lies below
  }
}

// Arcs are swept the way they run in step coordinates in every view: 4 rotations x mirror.
TEST(QelDrawVisitor, ArcDirectionHoldsInAllEightOrientations) {
  for (bool cw : {false, true}) {
    for (int16_t rot : {0, 90, 180, 270}) {
      for (bool mir : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << (cw ? "CW" : "CCW") << " rot " << rot << (mir ? " mirrored" : ""));
        Board b;
        TQelLayerItem& l = b.layer(1280);
        auto* brush = shape<TQelShBasic>(l, 300000, ShRound, 0.f);
        set(l).AddFeature(std::make_unique<TQelFeArc>(mm(8, 5), mm(5, 8), mm(5, 5), cw, brush));
        b.step().CalculateBoundingBox(true);
        TQelDrawVisitor v;
        TQelLayerColors table = colors();
        v.SetLayerColors(&table);
        v.SetViewRot(rot);
        v.SetViewMir(mir);
        v.SetViewRotPoint(mm(5, 5));
        TBmpOfStepItem* bmp =
            v.DrawStepItem(b.step(), 100, 100, TQelBox(0, 0, 10 * kMm, 10 * kMm), true);
        ASSERT_NE(bmp, nullptr);
        const QImage img = bmp->Image().copy();
        const double r = 3 * kMm / std::sqrt(2.0);
        const QPoint ccwMid =
            v.StepToScreenCoordinates(TQelPoint::CreateFloat(5 * kMm + r, 5 * kMm + r));
        const QPoint cwMid =
            v.StepToScreenCoordinates(TQelPoint::CreateFloat(5 * kMm - r, 5 * kMm - r));
        ASSERT_TRUE(img.valid(ccwMid) && img.valid(cwMid));
        EXPECT_EQ(img.pixel(cw ? cwMid : ccwMid) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(img.pixel(cw ? ccwMid : cwMid) & 0xFFFFFF, 0u);
      }
    }
  }
}

TEST(QelDrawVisitor, TinyAndHugeArcsBecomeLines) {
  Board b;
  TQelLayerItem& l = b.layer(1280);
  auto* brush = shape<TQelShBasic>(l, 200000, ShRound, 0.f);
  TQelSetItem& s = set(l);
  // The centre lies 5 mm beside a 2 mm chord: drawn as an arc it would bulge 0.1 mm; a radius
  // below one pixel is a line, and so is a degenerate one beyond the working range.
  s.AddFeature(
      std::make_unique<TQelFeArc>(mm(2, 2), mm(2.00005, 2), mm(2.00002, 2.00001), false, brush));
  // A radius beyond the working range (a circle that could not be stored as a box) is a line.
  s.AddFeature(std::make_unique<TQelFeArc>(mm(4, 8), mm(8, 8), TQelPoint(6 * kMm, -1070000000),
                                           true, brush));
  const QImage img = render(b.step());
  EXPECT_EQ(at(img, 2, 2), kRed);
  EXPECT_EQ(at(img, 6, 8), kRed);
  EXPECT_EQ(at(img, 6, 7.5), kBlack);
}

// Far off the image Qt's rasteriser misdraws; at 2 nm a pixel a 500 mm line through the view
// still draws as the band it is.
TEST(QelDrawVisitor, FarOffCoordinatesDrawRight) {
  Board b;
  TQelLayerItem& l = b.layer(1280);
  auto* brush = shape<TQelShBasic>(l, 200, ShRound, 0.f);
  auto* big = shape<TQelShBasic>(l, 400 * kMm, ShRound, 0.f);
  TQelSetItem& s = set(l);
  line(s, brush, mm(-250, 0), mm(250, 0));
  pad(s, big, mm(0, 200.00009));
  b.step().CalculateBoundingBox(true);
  TQelLayerColors table = colors();
  QelRenderOptions o;
  o.colors = &table;
  const QImage img = qelRenderStep(b.step(), TQelBox(-200, -200, 200, 200), QSize(200, 200), o);
  ASSERT_FALSE(img.isNull());
  for (int x = 0; x < 200; x += 20) {
    EXPECT_EQ(img.pixel(x, 100) & 0xFFFFFF, 0xFF0000u) << x;  // the line, 100 px wide
    EXPECT_EQ(img.pixel(x, 20) & 0xFFFFFF, 0xFF0000u) << x;   // the circle's edge region
  }
  EXPECT_EQ(img.pixel(100, 160) & 0xFFFFFF, 0u);
}

TEST(QelDrawVisitor, RoutesGetChevronsEveryTwentyMillimetresFromTheMiddle) {
  Board b;
  TQelLayerItem& l = b.layer(256);
  auto* tool = shape<TQelShDrillTool>(l, 2 * kMm, true);
  tool->SetOrigWidth(2 * kMm);
  auto slot = std::make_unique<TQelFeSlotItem>(mm(0, 5), tool, true);
  slot->Segments().AddLine(mm(50, 5));
  slot->SetName(QStringLiteral("SlotPlated"));
  slot->CalculateBoundingBox();
  set(l).AddFeature(std::move(slot));
  b.step().CalculateBoundingBox(true);
  QelRenderOptions o;
  o.showRouteDirections = true;
  TQelLayerColors table = colors();
  o.colors = &table;
  // 0.1 mm a pixel over 60 x 10 mm.
  const QImage img = qelRenderStep(b.step(), TQelBox(0, 0, 60 * kMm, 10 * kMm), QSize(600, 100), o);
  // A chevron's arms reach 1 mm back from its tip, 0.7 mm to each side of the path.
  auto armAt = [&](double x) {
    for (double dx : {-0.1, 0.0, 0.1})
      for (double dy : {-0.1, 0.0, 0.1})
        if (at(img, x - 0.6 + dx, 5.6 + dy) == QelRouteDirColor) return QelRouteDirColor;
    return TColor(-1);
  };
  for (double x : {5.0, 25.0, 45.0}) EXPECT_EQ(armAt(x), QelRouteDirColor) << x;
  for (double x : {15.0, 35.0}) EXPECT_NE(armAt(x), QelRouteDirColor) << x;
}

// The contour layer in its two passes: the "Outer" rout fills the board in the transparent colour
// ($202020 here: the contour is visible, no mask), without its cutter's width; then every other
// slot is drawn black over it: "Slot…" stroked with its tool, a plain cut-out filled to its path,
// an "Inner" cut-out stroked with the real tool along the path compensated for it, and filled.
TEST(QelDrawVisitor, ContourPassesFillTheBoardThenCutItsSlots) {
  Board b;
  TQelLayerItem& l = b.layer(256);
  TQelSetItem& s = set(l);
  auto* router = shape<TQelShDrillTool>(l, 2 * kMm, true);
  auto outer = std::make_unique<TQelFeSlotItem>(TQelBox(kMm, kMm, 9 * kMm, 9 * kMm), router);
  outer->SetName(QStringLiteral("Outer"));
  s.AddFeature(std::move(outer));
  auto* mill = shape<TQelShDrillTool>(l, kMm, true);
  auto slot = std::make_unique<TQelFeSlotItem>(mm(2.5, 2.5), mill, true);
  slot->Segments().AddLine(mm(7.5, 2.5));
  slot->SetName(QStringLiteral("SlotPlated"));
  slot->CalculateBoundingBox();
  s.AddFeature(std::move(slot));
  auto cutout =
      std::make_unique<TQelFeSlotItem>(TQelBox(2 * kMm, 6 * kMm, 3.5 * kMm, 7.5 * kMm), mill);
  cutout->SetName(QStringLiteral("Cutout"));
  s.AddFeature(std::move(cutout));
  // Stored compensated to a 0.1 mm path for a 1 mm cutter.
  auto* compensated = shape<TQelShDrillTool>(l, 100000, true);
  compensated->SetOrigWidth(kMm);
  auto inner =
      std::make_unique<TQelFeSlotItem>(TQelBox(5 * kMm, 5 * kMm, 7 * kMm, 7 * kMm), compensated);
  inner->SetName(QStringLiteral("Inner1"));
  s.AddFeature(std::move(inner));
  for (qsizetype i = 0; i < s.FFeatures.Count(); ++i)
    s.FFeatures.GetItem(i)->CalculateBoundingBox();

  const QImage img = render(b.step());
  // clang-format off
  const struct { const char* name; double x, y; TColor expected; } kPixels[] = {
      {"OuterCutterNotStroked",  0.5,  5,    kBlack},
      {"BoardFilled",            1.5,  5,    QelDarkGrey},
      {"SlotStrokedWithItsTool", 5,    2.8,  kBlack},
      {"BesideTheSlot",          5,    3.2,  QelDarkGrey},
      {"CutOutFilled",           2.75, 6.75, kBlack},
      {"CutOutNotStroked",       1.8,  6.75, QelDarkGrey},
      {"InnerFilled",            6,    6,    kBlack},
      {"InnerCutsNoWider",       4.8,  6,    QelDarkGrey},
  };
  // clang-format on
  for (const auto& p : kPixels) EXPECT_EQ(at(img, p.x, p.y), p.expected) << p.name;

  // Outlined, the "Inner" cut-out shows the path the real cutter takes: half of it inside the
  // stored one, which alone is not drawn.
  QelRenderOptions o;
  o.displayMode = DMOutlined;
  const QImage outlined = render(b.step(), 100, 100, o);
  auto blackIn = [&](double x0, double x1) {
    for (double x = x0; x <= x1 + 1e-9; x += 0.1)
      if (at(outlined, x, 6) == kBlack) return true;
    return false;
  };
  EXPECT_TRUE(blackIn(5.4, 5.6));
  EXPECT_FALSE(blackIn(4.8, 5.15));
  EXPECT_EQ(at(outlined, 1.5, 5), QelDarkGrey);
}

// Legend and outline layers come last, over every other layer whatever their place in the list;
// a mask layer paints $202020 over what lies below it.
TEST(QelDrawVisitor, OverlayLayersAreDrawnOnTopAndMasksInDarkGrey) {
  Board b;
  TQelLayerItem& overlay = b.layer(260);
  TQelLayerItem& mask = b.layer(768);
  auto* wide = shape<TQelShBasic>(overlay, 4 * kMm, ShSquare, 0.f);
  pad(set(overlay), wide, mm(3, 5));
  auto* opening = shape<TQelShBasic>(mask, 4 * kMm, ShSquare, 0.f);
  pad(set(mask), opening, mm(6, 5));
  TQelLayerColors table = colors();
  table.SetItem(260, kBlue);
  QelRenderOptions o;
  o.colors = &table;
  const QImage img = render(b.step(), 100, 100, o);
  EXPECT_EQ(at(img, 2, 5), kBlue);                  // the overlay alone
  EXPECT_EQ(at(img, 7, 5), QelDarkGrey);            // the mask alone
  EXPECT_EQ(at(img, 4.5, 5), kBlue | QelDarkGrey);  // the overlay over the mask, though first
}

TEST(QelDrawVisitor, ReportsProgressAfterEveryMillionthItemOfAPlainBoard) {
  Board b;
  TQelLayerItem& l = b.layer(1280);
  auto* sq = shape<TQelShBasic>(l, 100000, ShSquare, 0.f);
  TQelSetItem& s = set(l);
  for (int i = 0; i < 1000000; ++i) pad(s, sq, TQelPoint(i % 1000 * 10000, i / 1000 * 10000));
  int reports = 0;
  b.step().FOnDrawUpdate = [&](TQelStepItem*) { ++reports; };
  render(b.step());
  EXPECT_EQ(reports, 1);
  // Zoomed in, the features in view are found through the set's grid: the report still comes.
  reports = 0;
  render(b.step(), 20, 20);
  EXPECT_EQ(reports, 1);

  // A panel never reports.
  auto panel = std::make_unique<TQelStepContainer>(b.board.get());
  TQelStepContainer& p = *panel;
  std::unique_ptr<TQelStepItem> old = b.board->SetStep(std::move(panel));
  old->FOnDrawUpdate = [&](TQelStepItem*) { ++reports; };
  old->CalculateBoundingBox(true);
  old->FRouteBox = old->BoundBox();
  TQelStepItem* board = p.FEmbeddeds.GetItem(p.AddStepItem(std::move(old)));
  p.AddInstance(std::make_unique<TQelInstanceItem>(board, TQelPoint(0, 0), 0.f, false));
  p.FOnDrawUpdate = [&](TQelStepItem*) { ++reports; };
  render(p);
  EXPECT_EQ(reports, 1);
}

// The checks' marks: features of a copper layer flagged "HIGHLIGHTME!" (minimum ring) or drawn
// with the layer's narrowest aperture (minimum width) come out navajo white; other layers never.
TEST(QelDrawVisitor, HighlightsMarkFeaturesOfCopperLayers) {
  // clang-format off
  const struct { const char* name; int32_t layer; bool minRing, minWidth; TColor marked, narrow; } kCases[] = {
      {"MinRing",          1280, true,  false, QelNavajoWhite, kRed},
      {"MinWidth",         1280, false, true,  kRed,           QelNavajoWhite},
      {"NotOnLegend",      769,  true,  true,  kRed,           kRed},
      {"Off",              1280, false, false, kRed,           kRed},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Board b;
    TQelLayerItem& l = b.layer(c.layer);
    auto* wide = shape<TQelShBasic>(l, 2 * kMm, ShSquare, 0.f);
    auto* narrow = shape<TQelShBasic>(l, kMm, ShSquare, 0.f);
    TQelSetItem& s = set(l);
    pad(s, wide, mm(2, 5));
    s.FFeatures.Last()->SetTempStr(QStringLiteral("HIGHLIGHTME!"));
    pad(s, narrow, mm(6, 5));
    pad(s, wide, mm(8.5, 5));
    b.step().CalculateBoundingBox(true);
    TQelDrawVisitor v;
    TQelLayerColors table = colors();
    table.SetItem(769, kRed);
    v.SetLayerColors(&table);
    v.SetHighlightMinRing(c.minRing);
    v.SetHighlightMinShapeWidth(c.minWidth);
    TBmpOfStepItem* bmp =
        v.DrawStepItem(b.step(), 100, 100, TQelBox(0, 0, 10 * kMm, 10 * kMm), true);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(at(bmp->Image(), 2, 5), c.marked);
    EXPECT_EQ(at(bmp->Image(), 6, 5), c.narrow);
    EXPECT_EQ(at(bmp->Image(), 8.5, 5), kRed);  // the colour comes back after a mark
  }
}

// Texts are drawn with the stroke font inside their cells; a component with a key pin gets a
// diamond on pin 1 and circles on the others.
TEST(QelDrawVisitor, TextsAndComponents) {
  Board b;
  TQelLayerItem& l = b.layer(1280);
  auto* font = shape<TQelShFont>(l, 3 * kMm, FSNormal);
  set(l).AddFeature(
      std::make_unique<TQelFeTextItem>(mm(1, 1), font, QStringLiteral("HE"), 0.f, false, false));
  TQelLayerItem& comps = b.layer(1282);
  auto comp = std::make_unique<TQelFeComponent>(mm(6, 7));
  comp->SetHasKey(true);
  auto* pinShape = shape<TQelShBasic>(comps, 300000, ShRound, 0.f);
  comp->Pins().Add(std::make_unique<TQelFePadItem>(mm(-1, 0), pinShape));
  comp->Pins().Add(std::make_unique<TQelFePadItem>(mm(1, 0), pinShape));
  comp->CalculateBoundingBox();
  set(comps).AddFeature(std::move(comp));
  const QImage img = render(b.step());
  int inside = 0, outside = 0;
  const TQelBox cells =
      TQelFeTextItem::PreCalculateBoundingBox(mm(1, 1), QStringLiteral("HE"), 3 * kMm, 0.f, false);
  for (int y = 50; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const TQelPoint p(x * kZoom + kZoom / 2, (99 - y) * kZoom + kZoom / 2);
      if ((img.pixel(x, y) & 0xFFFFFF) != 0xFF0000u) continue;
      TQelBox grownCells = cells;
      grownCells.Expand(kMm / 2);
      (grownCells.PointInside(p) ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 40);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(at(img, 5, 7), kBlue);    // the diamond of pin 1
  EXPECT_EQ(at(img, 7, 7), kBlue);    // the circle of pin 2
  EXPECT_EQ(at(img, 6, 7.8), kBlue);  // without an outline, a cross 21 pixels long
  EXPECT_EQ(at(img, 6.5, 7.5), kBlack);
  EXPECT_TRUE(matchesGolden(img, QStringLiteral("text-and-component")));
}
