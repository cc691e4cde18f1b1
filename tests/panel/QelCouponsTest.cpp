// Impedance traces and coupons, the board coupon's outline and the edge search that places
// coupons along the panel's edge.

#include "PanelTestKit.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "panel/QelCoupons.h"

#include <gtest/gtest.h>

TEST(TZTraceRec, ParsesAndValidates) {
  // clang-format off
  const struct { const char* text; int32_t style; const char* message; } cases[] = {
      {"0,4,1,100,0",   0,   ""},
      {"1,4,1,100,0",   -31, "Invalid signal layer for microstrip with signal below plane"},
      {"6,4,3,100,0",   -36, "Invalid signal layer for stripline"},
      {"3,4,1,400,100", -43, "Sum of trace widths and spacing must be less than 820µm"},
      {"3,4,1,50,100",  -43, "Trace width and spacing must be at least 75µm"},
      {"2,1,1,100",     -2,  "A coupon may not be placed on a panel with less than 2 layers"},
      {"x,4,1,100",     -1,  "Invalid coupon style"},
      {"0,4,1,721",     -40, "Trace width must be less than 720µm"},
      {"0,4,1,720",     0,   ""},  // exactly 720 µm is accepted
      {"3,4,1,360,100", 3,   ""},  // a sum of exactly 820 µm too
      {"3,4,1,361,100", -43, "Sum of trace widths and spacing must be less than 820µm"},  // 822 µm
      {"0,4,0,100",     -30, "Invalid signal layer for microstrip with signal above plane"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TZTraceRec t = TZTraceRec::Create(QString::fromLatin1(c.text));
    EXPECT_EQ(t.Style, c.style);
    EXPECT_EQ(t.FailMsg(), QString::fromUtf8(c.message));
  }
  const TZTraceRec single = TZTraceRec::Create(QStringLiteral("0,4,1,100,250,T"));
  EXPECT_EQ(single.Width, 100000);
  EXPECT_EQ(single.Space, 0);  // the fifth field of a single trace is ignored
  EXPECT_TRUE(single.Wing);
}

TEST(TZTraceRec, ConflictsOnOneWingOnly) {
  const TZTraceRec strip = TZTraceRec::Create(QStringLiteral("2,6,2,100"));
  const TZTraceRec micro = TZTraceRec::Create(QStringLiteral("0,6,1,100"));
  const TZTraceRec microOther = TZTraceRec::Create(QStringLiteral("0,6,1,100,0,T"));
  const TZTraceRec far = TZTraceRec::Create(QStringLiteral("1,6,6,100"));
  EXPECT_TRUE(strip.Conflict(micro));
  EXPECT_TRUE(micro.Conflict(strip));
  EXPECT_FALSE(strip.Conflict(microOther));
  EXPECT_FALSE(strip.Conflict(far));
  EXPECT_FALSE(strip.Conflict(TZTraceRec::Create(QStringLiteral("9,6,2,100"))));
}

TEST(TBrdCouponRec, OutlineByQuarterTurns) {
  TBrdCouponRec r{QStringLiteral("C1"), mmBox(0, 0, 30, 10), 0};
  const TQelPoint expected[4] = {mmPoint(30, -10), mmPoint(-10, -30), mmPoint(-30, 10), mmPoint(10, 30)};
  for (const TQelPoint& e : expected) {
    EXPECT_EQ(r.Dim(), e);
    r.IncRot();
  }
  EXPECT_EQ(r.Rot, 0);
}

namespace {

// 1 x 1 board of 20 x 10 mm with a 30 mm frame: room for coupons on every side.
std::unique_ptr<TQelBoard> couponPanel() {
  auto doc = makePanel(makeBoard(QStringLiteral("A"), 20, 10), 1, 1, mmBox(30, 30, 30, 30),
                       mmPoint(5, 5));
  for (int32_t id : {1282, 1283, 769}) panelOf(*doc).FLayers.Add(std::make_unique<TQelLayerItem>(id));
  return doc;
}

}  // namespace

// The record keeps every trace it is given, as the editor's list holds them; placing refuses,
// with the reason and before drawing anything, a coupon with an invalid or a thirteenth trace.
TEST(TZCouponRec, KeepsEveryTraceAndPlacingRefusesWhatCannotBeDrawn) {
  auto doc = couponPanel();
  TQelStepContainer& panel = panelOf(*doc);
  const TQelBox b = panel.BoundBox();
  TZCouponRec thirteen;
  for (int i = 0; i < 13; ++i) thirteen.Add(TZTraceRec::Create(QStringLiteral("0,4,1,100")));
  TZCouponRec invalid;
  invalid.Add(TZTraceRec::Create(QStringLiteral("0,4,1,100")));
  invalid.Add(TZTraceRec::Create(QStringLiteral("1,4,1,100")));
  EXPECT_EQ(thirteen.Count(), 13);
  EXPECT_EQ(invalid.Count(), 2);
  EXPECT_EQ(invalid.Trace(1).Style, -31);
  EXPECT_EQ(invalid.Trace(2).Style, -2);  // outside the array: the record of "-1,0,0,0"
  EXPECT_FALSE(invalid.GetHasWing());
  // clang-format off
  const struct { const char* name; const TZCouponRec& coupon; const char* message; } cases[] = {
      {"Thirteen", thirteen, "A coupon holds at most 12 traces"},
      {"Invalid",  invalid,  "Invalid signal layer for microstrip with signal below plane"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQelPoint at(b.W - mm(1), b.S + mm(1));
    QString why;
    EXPECT_FALSE(PlaceZCoupon(panel, at, c.coupon, mmPoint(2, 2), false, &why));
    EXPECT_EQ(why, QString::fromLatin1(c.message));
    EXPECT_EQ(at, TQelPoint(b.W - mm(1), b.S + mm(1)));
    for (qsizetype l = 0; l < panel.FLayers.Count(); ++l)
      EXPECT_EQ(panel.FLayers.GetItem(l)->FSets.GetItemByName(QStringLiteral("ZCoupon")), nullptr);
  }
}

TEST(QelCoupons, EdgeSearchSnapsToTheNearestFreeEdge) {
  auto doc = couponPanel();
  TQelStepContainer& panel = panelOf(*doc);
  const TQelBox b = panel.BoundBox();
  // Left of the panel: the west edge at the pointer's height.
  TQelPoint p(b.W - mm(5), b.S + mm(2));
  EXPECT_TRUE(panel.PlaceCoupon(p, 1000, true));
  EXPECT_EQ(p, TQelPoint(b.W, b.S + mm(2)));
  TQelPoint q(b.W + mm(3), b.S + mm(3));  // as far from the south as from the west edge
  EXPECT_TRUE(panel.PlaceCoupon(q, 1000, true));
  EXPECT_EQ(q, TQelPoint(b.W + mm(3), b.S));  // the south edge wins a tie
  // Left of and below the south-west corner: every edge snaps onto the line of the west or east
  // edge below the panel, where the coupon would start outside it.
  TQelPoint corner(b.W - mm(2), b.S - mm(1));
  EXPECT_FALSE(panel.PlaceCoupon(corner, 1000, true));
  EXPECT_EQ(corner, TQelPoint(b.W - mm(2), b.S - mm(1)));
  // On a board (not a panel) there is never a valid place; drawing there puts the coupon at the
  // pointer itself, running up in Y: its five holes 1 mm right of it, 3.175 mm apart.
  auto board = makeBoard(QStringLiteral("B"), 20, 10);
  auto drill = std::make_unique<TQelLayerItem>(766);
  TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(mm(0.3), true));
  drill->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(5, 5), tool, true));
  board->AddLayerItem(std::move(drill), QStringLiteral("B-drill"));
  TQelPoint r(mm(-1), mm(2));
  EXPECT_FALSE(board->PlaceCoupon(r, 1000, true));
  EXPECT_FALSE(board->PlaceCoupon(r, 1000, false));
  EXPECT_EQ(r, TQelPoint(mm(-1), mm(2)));
  const TQelSetItem* holes =
      board->FLayers.GetFirstItemWithLayerID(766)->FSets.GetItemByName(QStringLiteral("Coupon"));
  ASSERT_NE(holes, nullptr);
  std::vector<TQelPoint> at;
  for (qsizetype f = 0; f < holes->FeatureCount(); ++f)
    at.push_back(holes->FFeatures.GetItem(f)->Location());
  std::vector<TQelPoint> expected;
  for (int i = 1; i <= 5; ++i) expected.push_back(mmPoint(-1 + 1, 2 + 2.3875 + i * 3.175));
  EXPECT_EQ(at, expected);
}

TEST(QelCoupons, ImpedanceCouponDrawsItsTracesLabelsAndRefusesMissingLayers) {
  auto doc = couponPanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_EQ(panel.GetCopperLayerCount(), 4);
  TZCouponRec coupon;
  coupon.Add(TZTraceRec::Create(QStringLiteral("0,4,1,100")));
  coupon.Add(TZTraceRec::Create(QStringLiteral("4,4,3,100,150")));
  const TQelBox b = panel.BoundBox();
  TQelPoint at(b.W - mm(1), b.S + mm(1));
  ASSERT_TRUE(PlaceZCoupon(panel, at, coupon, mmPoint(2, 2), false));
  EXPECT_EQ(at, TQelPoint(b.W, b.S + mm(1)));  // snapped across to the west edge
  const TQelSetItem* top = panel.FLayers.GetFirstItemWithLayerID(1280)->FSets.GetItemByName(
      QStringLiteral("ZCoupon"));
  ASSERT_TRUE(top);
  EXPECT_GT(top->FeatureCount(), 48);  // the pad grid and the trace
  QStringList texts;
  const TQelSetItem* legend = panel.FLayers.GetFirstItemWithLayerID(769)->FSets.GetItemByName(
      QStringLiteral("ZCoupon"));
  ASSERT_TRUE(legend);
  for (qsizetype f = 0; f < legend->FeatureCount(); ++f)
    if (const auto* t = dynamic_cast<const TQelFeTextItem*>(legend->FFeatures.GetItem(f)))
      texts << t->Text();
  for (const char* expected : {"100um", "1:SE", "3:Dif", "Plane", "Test Coupon", "Impedance"})
    EXPECT_TRUE(texts.contains(QString::fromLatin1(expected))) << expected;

  TZCouponRec missing;
  missing.Add(TZTraceRec::Create(QStringLiteral("2,8,6,100")));
  QString why;
  TQelPoint again(b.E + mm(1), b.N - mm(1));
  EXPECT_FALSE(PlaceZCoupon(panel, again, missing, mmPoint(2, 2), false, &why));
  EXPECT_FALSE(why.isEmpty());
}

TEST(QelCoupons, LabelTexts) {
  auto doc = couponPanel();
  TQelLayerItem legend(769);
  TZTraceRec broadside = TZTraceRec::Create(QStringLiteral("6,12,10,100"));
  ASSERT_EQ(broadside.Style, 6);
  broadside.PlaceAnnot(legend, TQelPoint(0, 0), 0, 0);
  TZTraceRec diff = TZTraceRec::Create(QStringLiteral("4,12,10,100,100"));
  diff.PlaceAnnot(legend, TQelPoint(0, 0), 0, 1);
  QStringList texts;
  const TQelSetItem& set = *legend.FSets.GetItemByName(QStringLiteral("ZCoupon"));
  for (qsizetype f = 0; f < set.FeatureCount(); ++f)
    texts << static_cast<const TQelFeTextItem*>(set.FFeatures.GetItem(f))->Text();
  EXPECT_EQ(texts, QStringList({"100um", "10/11B", "Plane", "100um", "10:Dif", "Plane"}));
}

// The holes, in their places along the coupon, cycle through the boards' plated coupon tools,
// smallest first, layer after layer; the coupon cuts its own box out of the copper fill.
TEST(QelCoupons, RegistrationCouponCyclesThroughTheBoardsTools) {
  // clang-format off
  const struct { const char* name; std::vector<double> tools; std::vector<double> blind;
                 std::vector<double> holes; } cases[] = {
      {"TwoTools",   {0.5, 0.3},      {},                {0.3, 0.5, 0.3, 0.5, 0.3}},
      {"ThreeTools", {0.4, 0.3, 0.6}, {},                {0.3, 0.4, 0.6, 0.3, 0.4}},
      // Blind (first in the panel's layer list) and through holes take turns.
      {"TwoLayers",  {0.4, 0.3, 0.5}, {0.8, 0.6, 0.7},   {0.6, 0.3, 0.7, 0.4, 0.8}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto board = makeBoard(QStringLiteral("A"), 20, 10);
    auto drill = std::make_unique<TQelLayerItem>(766);
    for (double t : c.tools) {
      TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(mm(t), true));
      drill->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(5, 5), tool, true));
    }
    board->AddLayerItem(std::move(drill), QStringLiteral("A-drill"));
    if (!c.blind.empty()) {
      auto blind = std::make_unique<TQelLayerItem>(544);
      for (double t : c.blind)
        blind->AddFeature(std::make_unique<TQelFeHoleItem>(
            mmPoint(6, 5), blind->FShapes.Add(std::make_unique<TQelShDrillTool>(mm(t), true)),
            true));
      board->AddLayerItem(std::move(blind), QStringLiteral("A-blind"));
    }
    auto doc = makePanel(std::move(board), 1, 1, mmBox(30, 30, 30, 30), mmPoint(5, 5));
    TQelStepContainer& panel = panelOf(*doc);
    if (!c.blind.empty() && !panel.FLayers.GetFirstItemWithLayerID(544))
      panel.FLayers.Add(std::make_unique<TQelLayerItem>(544));
    if (!c.blind.empty()) {
      ASSERT_LT(panel.FLayers.IndexOf(panel.FLayers.GetFirstItemWithLayerID(544)),
                panel.FLayers.IndexOf(panel.FLayers.GetFirstItemWithLayerID(766)));
    }
    panel.AddCopperFill(true, false, false, mm(0.3));
    const TQelBox b = panel.BoundBox();
    TQelPoint at(b.W - mm(1), b.S + mm(5));
    ASSERT_TRUE(panel.PlaceCoupon(at, 35000, false));
    ASSERT_EQ(at, TQelPoint(b.W, b.S + mm(5)));  // on the west edge: the holes climb in Y
    std::vector<std::pair<int32_t, double>> holes;
    for (int32_t id : {766, 544}) {
      const TQelLayerItem* d = panel.FLayers.GetFirstItemWithLayerID(id);
      const TQelSetItem* set = d ? d->FSets.GetItemByName(QStringLiteral("Coupon")) : nullptr;
      for (qsizetype f = 0; set && f < set->FeatureCount(); ++f) {
        const TQelFeature& h = *set->FFeatures.GetItem(f);
        holes.push_back({h.Location().Y, static_cast<const TQelShDrillTool*>(h.Shape())->Width() / 1e6});
      }
    }
    std::sort(holes.begin(), holes.end());
    std::vector<double> widths;
    for (size_t i = 0; i < holes.size(); ++i) {
      widths.push_back(holes[i].second);
      if (i > 0) {
        EXPECT_EQ(holes[i].first - holes[i - 1].first, mm(3.175));
      }
    }
    EXPECT_EQ(widths, c.holes);
    // The opening starts 0.3 mm inside the edge at the snapped point: 4.6 mm across, 23.848 mm
    // along the edge.
    const TQelPolygon* opening =
        panel.GetCopperFillPolygon(1280)->Polygon().CutOuts().GetItemByName(QStringLiteral("Coupon"));
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->CalculateBoundingBox(),
              TQelBox(b.W + mm(0.3), b.S + mm(5), b.W + mm(4.9), b.S + mm(28.848)));
  }
}

namespace {

struct CouponDrawing {
  std::vector<const TQelFePadItem*> pads;
  std::vector<const TQelFeSegment*> segments;
};

CouponDrawing drawingOn(const TQelStepContainer& panel, int32_t id, const QString& set) {
  CouponDrawing d;
  const TQelLayerItem* L = panel.FLayers.GetFirstItemWithLayerID(id);
  const TQelSetItem* S = L ? L->FSets.GetItemByName(set) : nullptr;
  for (qsizetype f = 0; S && f < S->FeatureCount(); ++f) {
    const TQelFeature* x = S->FFeatures.GetItem(f);
    if (const auto* pad = dynamic_cast<const TQelFePadItem*>(x)) d.pads.push_back(pad);
    if (const auto* seg = dynamic_cast<const TQelFeSegment*>(x)) d.segments.push_back(seg);
  }
  return d;
}

bool near(TQelPoint a, TQelPoint b) { return std::abs(a.X - b.X) <= 2 && std::abs(a.Y - b.Y) <= 2; }

}  // namespace

// One single-ended microstrip on the top layer of a four-layer panel, on the west edge: the trace
// leaves its pad, runs inward along the coupon, turns at its far end and comes back beside itself
// to the first row; its reference plane lies under it on the second layer with a line to its
// pad, and the bottom layer has no plane. Coupon coordinates are taken from the first pad row.
TEST(QelCoupons, ImpedanceTraceAndItsReferencePlane) {
  auto doc = couponPanel();
  TQelStepContainer& panel = panelOf(*doc);
  ASSERT_EQ(panel.GetCopperLayerCount(), 4);
  TZCouponRec coupon;
  coupon.Add(TZTraceRec::Create(QStringLiteral("0,4,1,100")));
  const TQelBox b = panel.BoundBox();
  TQelPoint at(b.W - mm(1), b.S + mm(1));
  ASSERT_TRUE(PlaceZCoupon(panel, at, coupon, mmPoint(2, 2), false));

  const CouponDrawing top = drawingOn(panel, 1280, QStringLiteral("ZCoupon"));
  ASSERT_EQ(top.pads.size(), 48u);
  TQelPoint low = top.pads.front()->Location(), other = low;
  for (const TQelFePadItem* p : top.pads)
    if (p->Location().Y < low.Y) low = p->Location();
  for (const TQelFePadItem* p : top.pads)
    if (p->Location().Y == low.Y && p->Location().X != low.X) other = p->Location();
  ASSERT_EQ(std::abs(other.X - low.X), mm(2.54));  // the two pads of row 0
  const TQelPoint O((low.X + other.X) / 2, low.Y);
  const auto c = [&](double across, double along) { return TQelPoint(O.X + mm(across), O.Y + mm(along)); };

  // Main run of trace 0 (no return): pad, 3.048 mm across, up at 3.81 mm, the turn at the far
  // end 58.42 mm along, and down again at 5.334 mm to the first row.
  ASSERT_EQ(top.segments.size(), 6u);
  EXPECT_TRUE(near(top.segments[0]->Location(), c(1.27, 0)));
  EXPECT_TRUE(near(top.segments[0]->EndLocation(), c(3.048, 0)));
  EXPECT_TRUE(near(top.segments[2]->EndLocation(), c(3.81, 57.658)));
  EXPECT_TRUE(near(top.segments[3]->EndLocation(), c(4.572, 58.42)));
  EXPECT_TRUE(near(top.segments[5]->EndLocation(), c(5.334, 0)));
  for (const TQelFeSegment* s : top.segments) EXPECT_EQ(s->Shape()->BoundBox.GetWidth(), mm(0.1));

  // The plane on layer 2 (1282): 3.7338 x 60.452 mm centred 4.7498 mm across, 29.21 mm along.
  const CouponDrawing plane = drawingOn(panel, 1282, QStringLiteral("ZCoupon"));
  const TQelFePadItem* rect = nullptr;
  for (const TQelFePadItem* p : plane.pads)
    if (p->Shape()->BoundBox.GetHeight() > mm(10)) rect = p;
  ASSERT_NE(rect, nullptr);
  EXPECT_TRUE(near(rect->Location(), c(4.7498, 29.21)));
  EXPECT_EQ(rect->Shape()->BoundBox.GetWidth(), mm(3.7338));
  EXPECT_EQ(rect->Shape()->BoundBox.GetHeight(), mm(60.452));
  ASSERT_EQ(plane.segments.size(), 1u);
  EXPECT_TRUE(near(plane.segments[0]->Location(), c(1.27, 2.54)));
  EXPECT_TRUE(near(plane.segments[0]->EndLocation(), c(4.7498, 2.54)));
  // The bottom layer carries the test points only.
  const CouponDrawing bottom = drawingOn(panel, 1281, QStringLiteral("ZCoupon"));
  EXPECT_EQ(bottom.pads.size(), 48u);
  EXPECT_TRUE(bottom.segments.empty());
}

// A coupon board moves into the frame where it neither leaves the panel nor meets a board: its
// features join the panel's layers in the set "BrdCoupon" and leave the coupon board, and the
// frame's copper fill opens over it, 0.3 mm clear of its box, so the fill cannot short its copper.
TEST(QelCoupons, BoardCouponMovesIntoTheFrame) {
  auto doc = couponPanel();
  TQelStepContainer& panel = panelOf(*doc);
  panel.AddCopperFill(true, false, false, mm(0.3));
  const auto opening = [&](int32_t id) {
    return panel.GetCopperFillPolygon(id)->Polygon().CutOuts().GetItemByName(
        QStringLiteral("BrdCoupon"));
  };
  const TQelBox b = panel.BoundBox();
  const double x0 = (b.W + mm(5)) / 1e6, y0 = (b.S + mm(5)) / 1e6;
  const auto countIn = [&](int32_t id) {
    const TQelLayerItem* L = panel.FLayers.GetFirstItemWithLayerID(id);
    const TQelSetItem* S = L ? L->FSets.GetItemByName(QStringLiteral("BrdCoupon")) : nullptr;
    return S ? S->FeatureCount() : 0;
  };
  // Across a board, and over the panel's edge: refused, nothing moves.
  for (const TQelPoint& origin : {TQelPoint(mm(30), mm(30)), TQelPoint(b.W - mm(2), b.S + mm(5))}) {
    auto coupon = makeBoard(QStringLiteral("C"), 10, 5, 2.4, origin.X / 1e6, origin.Y / 1e6);
    EXPECT_FALSE(PlaceFrameBrdCoupon(panel, *coupon));
    EXPECT_EQ(coupon->FLayers.GetFirstItemWithLayerID(1280)->FeatureCount(), 1);
    EXPECT_EQ(countIn(1280), 0);
    EXPECT_EQ(opening(1280), nullptr);
  }
  auto coupon = makeBoard(QStringLiteral("C"), 10, 5, 2.4, x0, y0);
  ASSERT_TRUE(PlaceFrameBrdCoupon(panel, *coupon));
  const TQelSetItem* set =
      panel.FLayers.GetFirstItemWithLayerID(1280)->FSets.GetItemByName(QStringLiteral("BrdCoupon"));
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->FeatureCount(), 1);
  EXPECT_EQ(set->FFeatures.GetItem(0)->Location(), mmPoint(x0 + 5, y0 + 2.5));  // the coupon's pad
  EXPECT_EQ(countIn(1281), 1);
  // The coupon board's box is its 10 x 5 mm outline.
  const TQelBox cut(mm(x0 - 0.3), mm(y0 - 0.3), mm(x0 + 10.3), mm(y0 + 5.3));
  for (int32_t id : {1280, 1281}) {
    SCOPED_TRACE(id);
    ASSERT_NE(opening(id), nullptr);
    EXPECT_EQ(opening(id)->CalculateBoundingBox(), cut);
  }
  EXPECT_EQ(coupon->FLayers.GetFirstItemWithLayerID(1280)->FeatureCount(), 0);
  EXPECT_EQ(coupon->FLayers.GetFirstItemWithLayerID(1280)->FShapes.Count(), 0);
}

namespace {

// The path a trace draws on a layer, as the points it passes (a segment that starts where the last
// ended continues it; one of no length adds nothing), in millimetres of the coupon's frame.
std::vector<std::pair<double, double>> tracePath(const TQelLayerItem& layer) {
  std::vector<std::pair<double, double>> path;
  const TQelSetItem* set = layer.FSets.GetItemByName(QStringLiteral("ZCoupon"));
  const auto add = [&](TQelPoint p) {
    const std::pair<double, double> mm{p.X / 1e6, p.Y / 1e6};
    if (path.empty() || std::abs(path.back().first - mm.first) > 2e-6 ||
        std::abs(path.back().second - mm.second) > 2e-6)
      path.push_back(mm);
  };
  for (qsizetype f = 0; set && f < set->FeatureCount(); ++f)
    if (const auto* s = dynamic_cast<const TQelFeSegment*>(set->FFeatures.GetItem(f))) {
      add(s->Location());
      add(s->EndLocation());
    }
  return path;
}

}  // namespace

// Each trace drawn in the coupon's own frame (origin on the first pad row's middle, across in X,
// along in Y, rotation 0), point by point as the trace paths are laid out: a differential pair
// leaves its row's two pads, turns onto lines Width + Space apart (at 3.81 mm ± 0.125 mm) and
// runs to the far end and back down; a trace of the second row comes back on a return leg beside
// itself; a trace on the second wing runs the other way; a broadside pair starts at opposite pads
// on its two layers and then shares one path.
TEST(QelCoupons, TracePathsByStyleRowAndWing) {
  using Path = std::vector<std::pair<double, double>>;
  // clang-format off
  const struct { const char* name; const char* text; int row; bool broadside; Path path; } kCases[] = {
      {"DifferentialPair", "3,4,1,100,150", 0, false,
       {{1.27, 0}, {0.635, 0}, {0.125, 0.51}, {0.125, 0.635}, {0.635, 1.145}, {3.048, 1.145}, {3.935, 2.032},
        {3.935, 57.658}, {4.572, 58.295}, {5.209, 57.658}, {5.209, 0},
        {-1.27, 0}, {-0.635, 0}, {-0.125, 0.51}, {-0.125, 0.635}, {0.635, 1.395}, {3.048, 1.395}, {3.685, 2.032},
        {3.685, 57.658}, {4.572, 58.545}, {5.459, 57.658}, {5.459, 0}}},
      {"ReturnLegOnRow2", "0,4,1,100", 1, false,
       {{1.27, 5.08}, {3.048, 5.08}, {3.81, 5.842}, {3.81, 57.658}, {4.572, 58.42}, {5.334, 57.658},
        {5.334, 0.762}, {4.572, 0}, {3.81, 0.762}, {3.81, 2.54}}},
      {"DifferentialReturnLeg", "4,4,4,100,150", 1, false,
       {{1.27, 5.08}, {0.635, 5.08}, {0.125, 5.59}, {0.125, 5.715}, {0.635, 6.225}, {3.048, 6.225}, {3.935, 7.112},
        {3.935, 57.658}, {4.572, 58.295}, {5.209, 57.658}, {5.209, 0.762}, {4.572, 0.125}, {3.935, 0.762}, {3.935, 3.81},
        {-1.27, 5.08}, {-0.635, 5.08}, {-0.125, 5.59}, {-0.125, 5.715}, {0.635, 6.475}, {3.048, 6.475}, {3.685, 7.112},
        {3.685, 57.658}, {4.572, 58.545}, {5.459, 57.658}, {5.459, 0.762}, {4.572, -0.125}, {3.685, 0.762}, {3.685, 3.81}}},
      {"SecondWing", "0,4,1,100,0,T", 0, false,
       {{-1.27, 0}, {-3.048, 0}, {-3.81, 0.762}, {-3.81, 57.658}, {-4.572, 58.42}, {-5.334, 57.658}, {-5.334, 0}}},
      {"BroadsideUpper", "6,6,2,100", 0, false,
       {{1.27, 0}, {0.635, 0}, {0, 0.635}, {0.635, 1.27}, {3.048, 1.27}, {3.81, 2.032}, {3.81, 57.658},
        {4.572, 58.42}, {5.334, 57.658}, {5.334, 0}}},
      {"BroadsideLower", "6,6,2,100", 0, true,
       {{-1.27, 0}, {-0.635, 0}, {0, 0.635}, {0.635, 1.27}, {3.048, 1.27}, {3.81, 2.032}, {3.81, 57.658},
        {4.572, 58.42}, {5.334, 57.658}, {5.334, 0}}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TZTraceRec t = TZTraceRec::Create(QString::fromLatin1(c.text));
    ASSERT_GE(t.Style, 0) << t.FailMsg().toStdString();
    TQelLayerItem layer(1280);
    t.PlaceTrace(layer, TQelPoint(0, 0), 0, c.row, c.broadside);
    const Path got = tracePath(layer);
    ASSERT_EQ(got.size(), c.path.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, c.path[i].first, 2e-6) << i;
      EXPECT_NEAR(got[i].second, c.path[i].second, 2e-6) << i;
    }
  }
  // The return leg's two quarter turns are about the point 4.572 mm across, 0.762 mm along.
  TQelLayerItem layer(1280);
  TZTraceRec::Create(QStringLiteral("0,4,1,100")).PlaceTrace(layer, TQelPoint(0, 0), 0, 1, false);
  const TQelSetItem& set = *layer.FSets.GetItemByName(QStringLiteral("ZCoupon"));
  const auto* back = dynamic_cast<const TQelFeArc*>(set.FFeatures.GetItem(set.FeatureCount() - 2));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Center(), mmPoint(4.572, 0.762));
}

// On the west edge, with a 2 mm rout channel beside it: without a second wing the coupon body is
// 9.525 mm wide and its pads sit 2.2225 mm nearer the panel's edge than the body's middle; a trace
// on the second wing makes it 13.97 mm wide with the pads on its middle line. The copper fill's
// opening is the body plus 0.3 mm across and 61.26 mm along. A broadside pair draws on its two
// layers (2 and 3 of four), leaving the pad row from opposite pads.
TEST(QelCoupons, ASecondWingWidensTheCouponAndCentresItsPads) {
  // clang-format off
  const struct { const char* name; QStringList traces; double padsFromEdge; double opening; } kCases[] = {
      {"OneWing",   {"6,4,2,100"},                         2.84,  9.825},
      {"TwoWings",  {"0,4,1,100", "0,4,1,100,0,T"},         7.285, 14.27},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto doc = couponPanel();
    TQelStepContainer& panel = panelOf(*doc);
    panel.AddCopperFill(true, false, false, mm(0.3));
    TZCouponRec coupon;
    for (const QString& t : c.traces) coupon.Add(TZTraceRec::Create(t));
    const TQelBox b = panel.BoundBox();
    TQelPoint at(b.W - mm(1), b.S + mm(2));
    ASSERT_TRUE(PlaceZCoupon(panel, at, coupon, mmPoint(2, 2), false));
    // The test points (1.524 mm), not a reference plane the top layer may carry.
    std::vector<TQelPoint> points;
    for (const TQelFePadItem* p : drawingOn(panel, 1280, QStringLiteral("ZCoupon")).pads)
      if (p->Shape()->BoundBox.GetWidth() == mm(1.524)) points.push_back(p->Location());
    ASSERT_EQ(points.size(), 48u);
    int32_t lowY = points.front().Y, sumX = 0;
    for (TQelPoint p : points) lowY = std::min(lowY, p.Y);
    for (TQelPoint p : points)
      if (p.Y == lowY) sumX += p.X;
    EXPECT_EQ(sumX / 2 - b.W, mm(c.padsFromEdge));  // the middle of the first row's two pads
    EXPECT_EQ(lowY - b.S, mm(2 + 1.27));
    const TQelPolygon* opening =
        panel.GetCopperFillPolygon(1280)->Polygon().CutOuts().GetItemByName(
            QStringLiteral("ZCoupon"));
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->CalculateBoundingBox().GetWidth(), mm(c.opening));
    EXPECT_EQ(opening->CalculateBoundingBox().GetHeight(), mm(61.26));
    // The title's two lines beyond the last pad row, centred across the coupon's body (which
    // the pads share only with a second wing), the second line one cell lower, less 0.1 mm.
    const TQelSetItem& legend = *panel.FLayers.GetFirstItemWithLayerID(769)->FSets.GetItemByName(
        QStringLiteral("ZCoupon"));
    const TQelPoint O(sumX / 2, lowY);
    const bool wing = c.traces.size() > 1;
    int titles = 0;
    for (qsizetype f = 0; f < legend.FeatureCount(); ++f) {
      const auto* t = dynamic_cast<const TQelFeTextItem*>(legend.FFeatures.GetItem(f));
      if (!t || (t->Text() != QStringLiteral("Test Coupon") && t->Text() != QStringLiteral("Impedance")))
        continue;
      SCOPED_TRACE(t->Text().toStdString());
      const auto& font = *static_cast<const TQelShFont*>(t->Shape());
      const int i = t->Text() == QStringLiteral("Impedance");
      const int32_t half = font.CellWidth() * int32_t(t->Text().size()) / 2 - (wing ? 0 : mm(2.2225));
      EXPECT_EQ(t->Location(),
                TQelPoint(O.X - half, O.Y + mm(59.2) + i * (font.CellHeight() - mm(0.1))));
      ++titles;
    }
    EXPECT_EQ(titles, 2);
    if (c.traces.first().startsWith(QLatin1Char('6'))) {
      const auto firstStart = [&](int32_t id) {
        const CouponDrawing d = drawingOn(panel, id, QStringLiteral("ZCoupon"));
        return d.segments.empty() ? QelNoPoint : d.segments.front()->Location();
      };
      EXPECT_EQ(firstStart(1282), TQelPoint(O.X + mm(1.27), O.Y));
      EXPECT_EQ(firstStart(1283), TQelPoint(O.X - mm(1.27), O.Y));
    }
  }
}

namespace {

// A point given from the panel box's edges: x from the west ('W') or east ('E') edge, y from the
// south ('S') or north ('N') edge, in millimetres.
struct EdgePoint {
  char xFrom;
  double x;
  char yFrom;
  double y;
  TQelPoint in(const TQelBox& b) const {
    return TQelPoint((xFrom == 'W' ? b.W : b.E) + mm(x), (yFrom == 'S' ? b.S : b.N) + mm(y));
  }
};

}  // namespace

// One single-ended trace on a coupon of one wing with a 2 mm rout channel, on each of the four
// edges. The body is 9.525 mm across; its centre C (the copper fill's opening) lies 0.3 mm + half
// the body + the channel from the edge, less half the channel, and 32.48 mm along from the
// pointer; the first pad row's middle O lies 2.2225 mm from C towards the edge and 29.21 mm back
// along it. The trace runs from its pad inwards, the title stands centred over the body beyond
// the last row, and the first label beside the first row reaches away from the pads.
TEST(QelCoupons, ImpedanceCouponOnEachEdge) {
  // inward: the trace's direction across the coupon; labelShift: the first label's start moved by
  // its own length (+1 up or right, -1 left) so that it reaches away from the pads.
  // clang-format off
  const struct {
    const char* name; EdgePoint pointer, Q, C, O; int inward; int labelShift;
  } kCases[] = {
      //        pointer            Q                  C
      {"South", {'W', 2, 'S', -1}, {'W', 2, 'S', 0},  {'W', 32.48, 'S', 5.0625},
                {'W', 3.27, 'S', 2.84},  1,  1},  // O, inward, label shift
      {"East",  {'E', 1, 'S', 2},  {'E', 0, 'S', 2},  {'E', -5.0625, 'S', 32.48},
                {'E', -2.84, 'S', 3.27}, -1, -1},
      {"North", {'W', 2, 'N', 1},  {'W', 2, 'N', 0},  {'W', 32.48, 'N', -5.0625},
                {'W', 3.27, 'N', -2.84}, -1,  0},
      {"West",  {'W', -1, 'S', 2}, {'W', 0, 'S', 2},  {'W', 5.0625, 'S', 32.48},
                {'W', 2.84, 'S', 3.27},   1,  0},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto doc = couponPanel();
    TQelStepContainer& panel = panelOf(*doc);
    panel.AddCopperFill(true, false, false, mm(0.3));
    TZCouponRec coupon;
    coupon.Add(TZTraceRec::Create(QStringLiteral("0,4,1,100")));
    const TQelBox b = panel.BoundBox();
    TQelPoint at = c.pointer.in(b);
    ASSERT_TRUE(PlaceZCoupon(panel, at, coupon, mmPoint(2, 2), false));
    EXPECT_EQ(at, c.Q.in(b));
    const bool alongY = c.name == std::string("West") || c.name == std::string("East");
    // Coupon coordinates (across, along) in the panel.
    const TQelPoint O = c.O.in(b), C = c.C.in(b);
    const auto point = [&](double across, double along) {
      return alongY ? TQelPoint(O.X + mm(across), O.Y + mm(along))
                    : TQelPoint(O.X + mm(along), O.Y + mm(across));
    };
    const TQelPolygon* opening =
        panel.GetCopperFillPolygon(1280)->Polygon().CutOuts().GetItemByName(
            QStringLiteral("ZCoupon"));
    ASSERT_NE(opening, nullptr);
    const TQelPoint half = alongY ? mmPoint(9.825 / 2, 61.26 / 2) : mmPoint(61.26 / 2, 9.825 / 2);
    EXPECT_EQ(opening->CalculateBoundingBox(),
              TQelBox(C.X - half.X, C.Y - half.Y, C.X + half.X, C.Y + half.Y));

    const CouponDrawing top = drawingOn(panel, 1280, QStringLiteral("ZCoupon"));
    ASSERT_EQ(top.pads.size(), 48u);
    EXPECT_EQ(top.pads[0]->Location(), point(1.27, 0));  // the first row, + column first
    EXPECT_EQ(top.pads[1]->Location(), point(-1.27, 0));
    EXPECT_EQ(top.pads[47]->Location(), point(-1.27, 23 * 2.54));
    ASSERT_FALSE(top.segments.empty());
    EXPECT_EQ(top.segments[0]->Location(), point(c.inward * 1.27, 0));
    EXPECT_EQ(top.segments[0]->EndLocation(), point(c.inward * 3.048, 0));

    const TQelSetItem& legend =
        *panel.FLayers.GetFirstItemWithLayerID(769)->FSets.GetItemByName(QStringLiteral("ZCoupon"));
    const TQelFeTextItem* title = nullptr;
    const TQelFeTextItem* width = nullptr;
    for (qsizetype f = 0; f < legend.FeatureCount(); ++f)
      if (const auto* t = dynamic_cast<const TQelFeTextItem*>(legend.FFeatures.GetItem(f))) {
        if (t->Text() == QStringLiteral("Test Coupon")) title = t;
        if (t->Text() == QStringLiteral("100um")) width = t;
      }
    ASSERT_TRUE(title && width);
    const auto& font = *static_cast<const TQelShFont*>(title->Shape());
    const int32_t titleHalf = font.CellWidth() * 11 / 2;
    EXPECT_EQ(title->Rotation(), alongY ? 0.0f : 270.0f);
    EXPECT_EQ(width->Rotation(), title->Rotation());
    // Read upright, the title starts half its length before the body's middle; turned, it runs
    // down from half its length above it.
    EXPECT_EQ(title->Location(), alongY ? TQelPoint(C.X - titleHalf, O.Y + mm(59.2))
                                        : TQelPoint(O.X + mm(59.2), C.Y + titleHalf));
    const int32_t wl = font.CellWidth() * 5 + mm(0.1);
    const int32_t ch = font.CellHeight();
    EXPECT_EQ(width->Location(),
              alongY ? TQelPoint(O.X + c.inward * mm(2.05) + c.labelShift * wl, O.Y - ch / 2)
                     : TQelPoint(O.X - ch / 2, O.Y + c.inward * mm(2.05) + c.labelShift * wl));
  }
}
