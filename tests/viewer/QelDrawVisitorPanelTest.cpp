// Panels: the step-bitmap cache and its counters, instances stamped or drawn directly under
// rotation, highlight passes, scrap marks, colour coverage and recovery from an overflow.

#include "ViewerTestKit.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"

using namespace viewertest;

namespace {

struct Panel {
  std::unique_ptr<TQelBoard> board = std::make_unique<TQelBoard>(false);
  TQelStepContainer* panel = nullptr;

  Panel() {
    auto p = std::make_unique<TQelStepContainer>(board.get());
    panel = p.get();
    board->SetStep(std::move(p));
  }

  // A board of the given profile with nothing else on it (a blank placeholder board).
  TQelStepItem* addBlank(const TQelBox& profile) {
    auto step = std::make_unique<TQelStepItem>(panel);
    addProfile(*step, profile);
    return embed(std::move(step));
  }

  // A 10 x 5 mm board: a 1 mm square near its south-west corner, a 1 mm circle near the east.
  TQelStepItem* addBoard(bool withOutline = false) {
    auto step = std::make_unique<TQelStepItem>(panel);
    addProfile(*step, TQelBox(0, 0, 10 * kMm, 5 * kMm));
    auto l = std::make_unique<TQelLayerItem>(1280);
    l->FLayerID.SetVisible(true);
    TQelLayerItem& layer = *l;
    step->FLayers.Add(std::move(l));
    auto* sq = shape<TQelShBasic>(layer, kMm, ShSquare, 0.f);
    auto* ci = shape<TQelShBasic>(layer, kMm, ShRound, 0.f);
    TQelSetItem& s = set(layer);
    pad(s, sq, mm(1, 1));
    pad(s, ci, mm(9, 1));
    if (withOutline) {
      auto r = std::make_unique<TQelLayerItem>(256);
      r->FLayerID.SetVisible(true);
      TQelLayerItem& rout = *r;
      step->FLayers.Add(std::move(r));
      auto* tool = shape<TQelShDrillTool>(rout, 200000, true);
      auto slot = std::make_unique<TQelFeSlotItem>(TQelBox(0, 0, 10 * kMm, 5 * kMm), tool);
      slot->SetName(QStringLiteral("Outer"));
      set(rout).AddFeature(std::move(slot));
    }
    return embed(std::move(step));
  }

  // The board's profile on the (hidden) outline layer: the panel measures a board by it, so
  // the step's bound box is the profile however little copper lies near its edges.
  static void addProfile(TQelStepItem& step, const TQelBox& profile) {
    auto o = std::make_unique<TQelLayerItem>(260);
    o->FLayerID.SetVisible(false);
    TQelLayerItem& outline = *o;
    step.FLayers.Add(std::move(o));
    auto* tool = shape<TQelShDrillTool>(outline, 0, true);
    set(outline).AddFeature(std::make_unique<TQelFeSlotItem>(profile, tool));
  }

  // Measured before it is embedded: the panel keeps only what lies in the step's box.
  TQelStepItem* embed(std::unique_ptr<TQelStepItem> step) {
    step->CalculateBoundingBox(true);
    return panel->FEmbeddeds.GetItem(panel->AddStepItem(std::move(step)));
  }

  TQelInstanceItem* place(TQelStepItem* s, TQelPoint at, float rot = 0) {
    return panel->FInstances.GetItem(
        panel->AddInstance(std::make_unique<TQelInstanceItem>(s, at, rot, false)));
  }

  void finish() { panel->CalculateBoundingBox(true); }
};

QImage draw(TQelDrawVisitor& v, TQelStepItem& step, const TQelBox& area, int w, int h) {
  TBmpOfStepItem* bmp = v.DrawStepItem(step, w, h, area, false);
  return bmp ? bmp->Image().copy() : QImage();
}

// Pixels of a whose colour appears nowhere among the nine pixels around them in b, both ways.
int differingBeyondAPixel(const QImage& a, const QImage& b) {
  auto oneWay = [](const QImage& x, const QImage& y) {
    int n = 0;
    for (int r = 0; r < x.height(); ++r)
      for (int c = 0; c < x.width(); ++c) {
        bool found = false;
        for (int dr = -1; dr <= 1 && !found; ++dr)
          for (int dc = -1; dc <= 1 && !found; ++dc)
            found = y.valid(c + dc, r + dr) &&
                    (y.pixel(c + dc, r + dr) & 0xFFFFFF) == (x.pixel(c, r) & 0xFFFFFF);
        n += !found;
      }
    return n;
  };
  return oneWay(a, b) + oneWay(b, a);
}

}  // namespace

TEST(QelDrawVisitorPanel, CacheRendersEachStepOncePerZoom) {
  Panel p;
  TQelStepItem* board = p.addBoard();
  for (int i = 0; i < 200; ++i) p.place(board, mm(i % 20 * 12, i / 20 * 7));
  p.finish();
  TQelDrawVisitor v;
  TQelLayerColors table = colors();
  v.SetLayerColors(&table);
  const int w = 2400, h = 700;
  const TQelBox area(0, 0, w * kZoom, h * kZoom);
  const QImage first = draw(v, *p.panel, area, w, h);
  EXPECT_EQ(v.stepRenderCount(), 2);  // the main picture and the board, stamped 200 times
  EXPECT_EQ(v.BmpsOfStepItems().Count(), 2);
  EXPECT_EQ(at(first, 12 * 19 + 1, 7 * 9 + 1), kRed);

  // A pan at the same zoom keeps the cache; the viewer sets the new box and what to repaint.
  TQelBox moved = area;
  moved.MoveBy(mm(3, 2));
  v.SetDrawBox(moved);
  v.SetUpdateBox(moved);
  v.SetOffset(v.CalculateCanvasOffset(moved, h));
  const QImage panned = draw(v, *p.panel, moved, w, h);
  EXPECT_EQ(v.stepRenderCount(), 2);
  TQelDrawVisitor fresh;
  fresh.SetLayerColors(&table);
  EXPECT_EQ(differingPixels(panned, draw(fresh, *p.panel, moved, w, h)), 0);

  // Another zoom rebuilds every bitmap.
  draw(v, *p.panel, TQelBox(0, 0, 2 * w * kZoom, 2 * h * kZoom), w, h);
  EXPECT_EQ(v.stepRenderCount(), 4);
}

TEST(QelDrawVisitorPanel, RemovingAStepPurgesExactlyItsBitmap) {
  Panel p;
  TQelStepItem* a = p.addBoard();
  TQelStepItem* b = p.addBoard();
  p.place(a, mm(0, 0));
  p.place(b, mm(12, 0));
  p.finish();
  TQelDrawVisitor v;
  draw(v, *p.panel, TQelBox(0, 0, 300 * kZoom, 100 * kZoom), 300, 100);
  ASSERT_EQ(v.BmpsOfStepItems().Count(), 3);
  p.panel->FInstances.Delete(1);
  std::unique_ptr<TQelObject> gone = p.panel->FEmbeddeds.Extract(b);
  EXPECT_EQ(v.PurgeBmpsOfStepItems(*p.panel), 1);
  EXPECT_NE(v.GetBmpOfStepItem(a), nullptr);
  EXPECT_EQ(v.GetBmpOfStepItem(b), nullptr);
  EXPECT_EQ(v.BmpsOfStepItems().Count(), 2);
  // Another step drawn clears the whole cache.
  Board other;
  other.layer(1280);
  EXPECT_EQ(v.PurgeBmpsOfStepItems(other.step()), 2);
}

// An instance turned 90° lands where the panel places it (a step point p at rot(p) + location),
// whether it is stamped from the cache or drawn directly under the world transform. The panel has
// no frame: its box, the union of its boards, starts at (2, 2) mm, not at the origin.
TEST(QelDrawVisitorPanel, TurnedInstanceStampedAndDrawnDirectlyAlike) {
  Panel p;
  TQelStepItem* board = p.addBoard();
  p.place(board, mm(2, 2));
  p.place(board, mm(20, 2), 90.f);
  p.finish();
  TQelLayerColors table = colors();
  const TQelBox area(0, 0, 300 * kZoom, 200 * kZoom);
  TQelDrawVisitor stamping;
  stamping.SetLayerColors(&table);
  const QImage stamped = draw(stamping, *p.panel, area, 300, 200);
  EXPECT_TRUE(stamping.UseMultipleBmps());
  TQelDrawVisitor direct;
  direct.SetLayerColors(&table);
  direct.setScreenSize(QSize(10, 10));  // a board covers more pixels than this screen has
  const QImage drawn = draw(direct, *p.panel, area, 300, 200);
  EXPECT_FALSE(direct.UseMultipleBmps());
  for (const QImage* img : {&stamped, &drawn}) {
    EXPECT_EQ(at(*img, 3, 3), kRed);     // the unturned square
    EXPECT_EQ(at(*img, 11, 3), kRed);    // and circle
    EXPECT_EQ(at(*img, 19, 3), kRed);    // the turned square: (1, 1) -> (-1, 1) + (20, 2)
    EXPECT_EQ(at(*img, 19, 11), kRed);   // the turned circle: (9, 1) -> (-1, 9) + (20, 2)
    EXPECT_EQ(at(*img, 28, 3), kBlack);  // where an unturned copy would be
  }
  // A picture turned as a whole and one drawn turned round their edges a pixel apart.
  EXPECT_EQ(differingBeyondAPixel(stamped, drawn), 0);
  QImage black(stamped.size(), QImage::Format_RGB32);
  black.fill(Qt::black);
  EXPECT_GT(differingPixels(stamped, black), 300);
  EXPECT_TRUE(matchesGolden(stamped, QStringLiteral("instance-90")));
}

TEST(QelDrawVisitorPanel, HighlightPassDrawsOnlyTheClassItsColourNames) {
  // clang-format off
  const struct { const char* name; bool selected, temporary, locked; int32_t group; TColor color; bool drawn; } kCases[] = {
      {"LockedInBlue",            false, false, true,  0, 0xFF0000, true},
      {"LockedButSelected",       true,  false, true,  0, 0xFF0000, false},
      {"SelectedInYellow",        true,  false, false, 0, 0x00FFFF, true},
      {"MovedInRed",              false, true,  false, 0, 0x0000FF, true},
      {"GroupedInItsColour",      false, false, false, 7, 0xF0CAA6, true},
      {"PlainInBlue",             false, false, false, 0, 0xFF0000, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TQelDrawVisitor v;
    v.SetDrawHighLightOnly(true);
    v.SetHighLightColor(c.color);
    TQelInstanceItem inst;
    inst.FPlacementStatus = {c.selected, c.temporary, c.locked, c.group};
    EXPECT_EQ(v.InstanceMatchesHighlight(inst), c.drawn);
  }

  // The pass itself: only the locked board's outline comes out, in the highlight colour.
  Panel p;
  TQelStepItem* board = p.addBoard(true);
  p.place(board, mm(1, 1));
  p.place(board, mm(13, 1))->FPlacementStatus.Locked = true;
  p.finish();
  TQelDrawVisitor v;
  TBmpOfStepItem* bmp =
      v.DrawStepItem(*p.panel, 250, 70, TQelBox(0, 0, 250 * kZoom, 70 * kZoom), true);
  ASSERT_NE(bmp, nullptr);
  QImage img = bmp->Image().copy();
  img.fill(Qt::black);
  TQelCanvas canvas(img);
  v.SetCanvas(&canvas);
  v.SetDrawHighLightOnly(true);
  v.SetHighLightColor(0xFF0000);
  p.panel->AcceptQelObjectVisitor(v);
  canvas.Release();
  EXPECT_EQ(at(img, 13, 3.5), 0xFF0000);  // the locked board's west edge
  EXPECT_EQ(at(img, 1, 3.5), kBlack);     // the other's
  EXPECT_EQ(at(img, 14, 2), kBlack);      // no copper in a highlight pass
  EXPECT_TRUE(matchesGolden(img, QStringLiteral("highlight-locked")));
}

TEST(QelDrawVisitorPanel, ScrapMarkIsInsetByATenthOfTheShorterSide) {
  Panel p;
  TQelStepItem* board = p.addBlank(TQelBox(0, 0, 10 * kMm, 20 * kMm));
  TQelInstanceItem* inst = p.place(board, mm(5, 5));
  p.finish();
  TQelDrawVisitor v;
  ASSERT_NE(v.DrawStepItem(*p.panel, 200, 300, TQelBox(0, 0, 200 * kZoom, 300 * kZoom), true),
            nullptr);
  v.DrawScrapMark(*inst);
  const QImage img = v.MainBmp()->Image().copy();
  EXPECT_EQ(at(img, 10, 15), kRed);  // the middle of the X
  // Across the stroke from (6, 6) to (14, 24), 6 mm beyond the middle: the red pen is 3.84 mm
  // wide, the white one under it 4.8 mm.
  EXPECT_EQ(at(img, 11.07, 21.09), kRed);
  EXPECT_EQ(at(img, 10.47, 21.36), 0xFFFFFF);
  EXPECT_EQ(at(img, 9.9, 21.8), kBlack);
  EXPECT_TRUE(matchesGolden(img, QStringLiteral("scrap-mark")));
}

TEST(QelDrawVisitorPanel, CoverageOfAHalfFilledStep) {
  Board b;
  TQelLayerItem& top = b.layer(1280);
  TQelLayerItem& bottom = b.layer(1281);
  auto* left = shape<TQelShRect>(top, 5 * kMm, 10 * kMm, ShRect, 0.f);
  auto* right = shape<TQelShRect>(bottom, 5 * kMm, 10 * kMm, ShRect, 0.f);
  pad(set(top), left, mm(2.5, 5));
  pad(set(bottom), right, mm(7.5, 5));
  b.step().CalculateBoundingBox(true);
  TQelDrawVisitor v;
  TQelLayerColors table = colors();
  v.SetLayerColors(&table);
  v.SetColCvrCol(kRed);
  v.DrawStepItem(b.step(), 120, 120, TQelBox(-kMm, -kMm, 11 * kMm, 11 * kMm), true);
  EXPECT_NEAR(v.ColCvrPercent(), 50.0, 1.0);
  EXPECT_EQ(v.ColCvrCol(), -1);
  // An empty step measures nothing and keeps the request.
  Board empty;
  empty.layer(1280);
  v.SetColCvrCol(kRed);
  v.DrawStepItem(empty.step(), 120, 120, TQelBox(-kMm, -kMm, 11 * kMm, 11 * kMm), true);
  EXPECT_EQ(v.ColCvrPercent(), 0.f);
  EXPECT_EQ(v.ColCvrCol(), kRed);
}

// An overflow in the walk leaves no turned canvas or instance state behind: the next draw of a
// plain board comes out right. The panel itself is sound: a turned 0.1 mm board at the north-east
// end of the range a view can show. The view of that whole range, turned about the board to test
// what is in view in the board's own coordinates, is not.
TEST(QelDrawVisitorPanel, OverflowLeavesTheVisitorUsable) {
  Panel p;
  auto step = std::make_unique<TQelStepItem>(p.panel);
  auto l = std::make_unique<TQelLayerItem>(1280);
  l->FLayerID.SetVisible(true);
  TQelLayerItem& layer = *l;
  step->FLayers.Add(std::move(l));
  pad(set(layer), shape<TQelShBasic>(layer, 100000, ShSquare, 0.f), TQelPoint(50000, 50000));
  TQelStepItem* board = p.embed(std::move(step));
  p.place(board, TQelPoint(1073000000, 1073000000), 90.f);
  ASSERT_NO_THROW(p.finish());
  TQelDrawVisitor v;
  v.setScreenSize(QSize(0, 0));  // drawn directly, under the instance's turn
  const TQelBox wholeRange(-1073000000, -1073000000, 1073400000, 1073400000);
  EXPECT_THROW(v.DrawStepItem(*p.panel, 100, 100, wholeRange, true), Exception);

  Board plain;
  TQelLayerItem& pl = plain.layer(1280);
  pad(set(pl), shape<TQelShBasic>(pl, kMm, ShSquare, 0.f), mm(2, 2));
  plain.step().CalculateBoundingBox(true);
  TQelLayerColors table = colors();
  v.SetLayerColors(&table);
  TBmpOfStepItem* bmp =
      v.DrawStepItem(plain.step(), 100, 100, TQelBox(0, 0, 10 * kMm, 10 * kMm), true);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(at(bmp->Image(), 2, 2), kRed);
  EXPECT_EQ(at(bmp->Image(), 8, 8), kBlack);
}

// Two boards share a tab across the 2 mm rout gap between them: the bridge is filled in the
// transparent colour over the gap, its perforation holes go in the drill colour with unplated
// marks, and the second board's copy of the tab finds the bridge drawn and leaves it.
TEST(QelDrawVisitorPanel, TabBridgeAndHolesOfTwoInstances) {
  Panel p;
  auto contour = std::make_unique<TQelLayerItem>(256);
  contour->FLayerID.SetVisible(true);
  p.panel->FLayers.Add(std::move(contour));
  auto drill = std::make_unique<TQelLayerItem>(766);
  drill->FLayerID.SetVisible(true);
  p.panel->FLayers.Add(std::move(drill));
  TQelStepItem* board = p.addBoard();
  TQelShape* tabShape =
      p.panel->FTabShapes.Add(std::make_unique<TQelShTab>(kMm, kMm / 2, 300000, 0, 0, 0));
  auto tab = [&](TQelPoint at) {
    return std::make_unique<TQelFeTabItem>(at, tabShape, 2 * kMm, 90.f, false, false, false,
                                           TlCenter, 0, 0, false);
  };
  p.place(board, mm(0, 0))->FTabs.Add(tab(mm(11, 2.5)));
  p.place(board, mm(12, 0))->FTabs.Add(tab(mm(-1, 2.5)));
  p.finish();
  TQelDrawVisitor v;
  TQelLayerColors table = colors();
  table.SetItem(766, kBlue);
  v.SetLayerColors(&table);
  TBmpOfStepItem* bmp =
      v.DrawStepItem(*p.panel, 240, 70, TQelBox(0, -kMm, 240 * kZoom, 60 * kZoom), true);
  ASSERT_NE(bmp, nullptr);
  const QImage img = bmp->Image().copy();
  EXPECT_EQ(v.TransparentColor(), QelDarkGrey);
  // Pixel rows here count from y = -1 mm.
  auto px = [&](double x, double y) { return at(img, x, y + 1); };
  EXPECT_EQ(px(11, 2.5), QelDarkGrey);  // the bridge over the gap
  EXPECT_EQ(px(10.3, 2.5), QelDarkGrey);
  EXPECT_EQ(px(11, 4.6), kBlack);  // beyond the tab along the gap
  // The three perforation holes, on the second board's edge, in the drill colour.
  int holePixels = 0, elsewhere = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      if ((img.pixel(x, y) & 0xFFFFFF) != 0x0000FFu) continue;
      const double sx = (x + 0.5) / 10, sy = (img.height() - y - 0.5) / 10 - 1;
      (std::abs(sx - 12) < 0.3 && std::abs(sy - 2.5) < 1.1 ? holePixels : elsewhere) += 1;
    }
  EXPECT_GT(holePixels, 6);
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(px(13, 1), kRed | QelDarkGrey);  // the board's square, drawn over the key colour
  EXPECT_TRUE(matchesGolden(img, QStringLiteral("tab-two-instances")));
}

// A tab on a round slot bends with it: the 2 mm slot runs about a centre 6 mm from the tab, and
// the bridge is the piece of that ring between the cutter's two round ends, not a straight bar.
TEST(QelDrawVisitorPanel, TabOnAnArcSlotFollowsItsCircle) {
  Panel p;
  auto contour = std::make_unique<TQelLayerItem>(256);
  contour->FLayerID.SetVisible(true);
  p.panel->FLayers.Add(std::move(contour));
  TQelStepItem* board = p.addBoard();
  TQelShape* tabShape = p.panel->FTabShapes.Add(std::make_unique<TQelShTab>(2 * kMm, 0, 0, 0, 0, 0));
  p.place(board, mm(0, 0))
      ->FTabs.Add(std::make_unique<TQelFeTabItem>(mm(11, 2.5), tabShape, 2 * kMm, 90.f, false, false,
                                                  false, TlCenter, 5 * kMm, int32_t(2.5 * kMm), false));
  p.place(board, mm(12, 0));
  p.finish();
  TQelDrawVisitor v;
  TBmpOfStepItem* bmp =
      v.DrawStepItem(*p.panel, 240, 70, TQelBox(0, -kMm, 240 * kZoom, 60 * kZoom), true);
  ASSERT_NE(bmp, nullptr);
  // Radii from the centre (5, 2.5): the slot reaches from 4.9 to 7.1 mm (a pixel added to each
  // side); the cutter's ends are 1.1 mm circles 2.1 mm along the ring from the tab.
  // clang-format off
  const struct { const char* name; double x, y; TColor expected; } kPixels[] = {
      {"Middle",             11,   2.5, QelDarkGrey},
      {"NearTheOuterEdge",   11.9, 2.5, QelDarkGrey},
      {"BeyondTheOuterEdge", 12.3, 2.5, kBlack},
      {"NearTheInnerEdge",   10.1, 2.5, QelDarkGrey},
      {"AlongTheRing",       11.8, 4.0, QelDarkGrey},  // a straight bar's cutter end would take it
      {"InTheCuttersEnd",    10.6, 4.5, kBlack},
      {"AlongTheRingBelow",  11.8, 1.0, QelDarkGrey},
  };
  // clang-format on
  for (const auto& px : kPixels) EXPECT_EQ(at(bmp->Image(), px.x, px.y + 1), px.expected) << px.name;
}

// A tab at a slot's end is a bridge with a round end where the slot ends, and the cutter's round
// bite at its other end; a centre tab has bites at both. The slot runs up the 2 mm gap (x 10 to
// 12 mm), the tab 2.5 mm wide at y = 2.5 mm: its bites are 1.1 mm circles 2.35 mm up and down.
TEST(QelDrawVisitorPanel, TabsAtASlotsEndsAreRoundWhereTheSlotEnds) {
  // clang-format off
  const struct { const char* name; TQelTabLocEnum loc; double y; TColor expected; } kPixels[] = {
      {"EndRoundTop",        TlEnd,    3.4,  QelDarkGrey},
      {"EndBeyondRound",     TlEnd,    3.8,  kBlack},
      {"EndAboveLowerBite",  TlEnd,    1.5,  QelDarkGrey},
      {"EndInLowerBite",     TlEnd,    0.5,  kBlack},
      {"StartRoundBottom",   TlStart,  1.6,  QelDarkGrey},
      {"StartBeyondRound",   TlStart,  1.2,  kBlack},
      {"StartBelowUpperBite",TlStart,  3.5,  QelDarkGrey},
      {"StartInUpperBite",   TlStart,  4.0,  kBlack},
      {"CentreReachesUp",    TlCenter, 3.6,  QelDarkGrey},
      {"CentreReachesDown",  TlCenter, 1.4,  QelDarkGrey},
  };
  // clang-format on
  for (const auto& px : kPixels) {
    SCOPED_TRACE(px.name);
    Panel p;
    auto contour = std::make_unique<TQelLayerItem>(256);
    contour->FLayerID.SetVisible(true);
    p.panel->FLayers.Add(std::move(contour));
    TQelStepItem* board = p.addBoard();
    TQelShape* tabShape =
        p.panel->FTabShapes.Add(std::make_unique<TQelShTab>(int32_t(2.5 * kMm), 0, 0, 0, 0, 0));
    p.place(board, mm(0, 0))
        ->FTabs.Add(std::make_unique<TQelFeTabItem>(mm(11, 2.5), tabShape, 2 * kMm, 90.f, false,
                                                    false, false, px.loc, 0, 0, false));
    p.place(board, mm(12, 0));
    p.finish();
    TQelDrawVisitor v;
    TBmpOfStepItem* bmp =
        v.DrawStepItem(*p.panel, 240, 70, TQelBox(0, -kMm, 240 * kZoom, 60 * kZoom), true);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(at(bmp->Image(), 11, px.y + 1), px.expected);
  }
}

// A wide tab whose slot end lies beyond the panel's edge (a board at the edge of the panel, the
// slot's half width reaching past it) ends in lines cut to the panel's box: its corner beyond the
// edge is left out, its part over the board is filled.
TEST(QelDrawVisitorPanel, TabEndsBeyondThePanelAreCutToItsBox) {
  // clang-format off
  const struct { const char* name; TQelTabLocEnum loc; double tabY, x, y; TColor expected; } kPixels[] = {
      {"EndBelowTheSouthEdge",   TlEnd,   0.5, 4.5, -0.3, kBlack},
      {"EndOverTheBoard",        TlEnd,   0.5, 4.5,  1.0, QelDarkGrey},
      {"StartAboveTheNorthEdge", TlStart, 4.5, 5.5,  5.3, kBlack},
      {"StartOverTheBoard",      TlStart, 4.5, 5.5,  4.0, QelDarkGrey},
  };
  // clang-format on
  for (const auto& px : kPixels) {
    SCOPED_TRACE(px.name);
    Panel p;
    auto contour = std::make_unique<TQelLayerItem>(256);
    contour->FLayerID.SetVisible(true);
    p.panel->FLayers.Add(std::move(contour));
    TQelStepItem* board = p.addBoard();
    TQelShape* tabShape =
        p.panel->FTabShapes.Add(std::make_unique<TQelShTab>(int32_t(2.5 * kMm), 0, 0, 0, 0, 0));
    // Along the board's edge, 2 mm slot, the tab 2.5 mm wide.
    p.place(board, mm(0, 0))
        ->FTabs.Add(std::make_unique<TQelFeTabItem>(mm(5, px.tabY), tabShape, 2 * kMm, 0.f, false,
                                                    false, false, px.loc, 0, 0, false));
    p.place(board, mm(12, 0));
    p.finish();
    ASSERT_EQ(p.panel->BoundBox(), TQelBox(0, 0, 22 * kMm, 5 * kMm));
    TQelDrawVisitor v;
    TBmpOfStepItem* bmp =
        v.DrawStepItem(*p.panel, 240, 70, TQelBox(0, -kMm, 240 * kZoom, 60 * kZoom), true);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(at(bmp->Image(), px.x, px.y + 1), px.expected);
  }
}

// Without a rebuild (same zoom, a panel's cache kept) only the update box of the panel's own
// layers is repainted: the rest of the picture stays as it was. A plain board is always redrawn
// whole, since drawing any other step than a panel empties the cache.
TEST(QelDrawVisitorPanel, PartialRedrawRepaintsOnlyTheUpdateBox) {
  Panel p;
  auto frame = std::make_unique<TQelLayerItem>(1280);
  frame->FLayerID.SetVisible(true);
  TQelLayerItem& l = *frame;
  p.panel->FLayers.Add(std::move(frame));
  auto* bar = shape<TQelShRect>(l, 8 * kMm, kMm, ShRect, 0.f);
  TQelSetItem& s = set(l);
  pad(s, bar, mm(5, 2));
  p.place(p.addBoard(), mm(0, 12));
  p.panel->CalculateBoundingBox(true);
  TQelDrawVisitor v;
  TQelLayerColors table = colors();
  v.SetLayerColors(&table);
  const TQelBox area(0, 0, 20 * kMm, 20 * kMm);
  v.DrawStepItem(*p.panel, 200, 200, area, true);
  pad(s, bar, mm(5, 6));  // a new bar, of which the update box covers the west half
  s.FFeatures.GetItem(0)->SetLocation(mm(5, 4));  // and the old one moved
  v.SetUpdateBox(TQelBox(0, 0, 5 * kMm, 10 * kMm));
  TBmpOfStepItem* bmp = v.DrawStepItem(*p.panel, 200, 200, area, false);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(v.stepRenderCount(), 2);
  const QImage& img = bmp->Image();
  EXPECT_EQ(at(img, 3, 6), kRed);    // new, inside
  EXPECT_EQ(at(img, 7, 6), kBlack);  // new, outside: not yet repainted
  EXPECT_EQ(at(img, 3, 2), kBlack);  // old place, inside: cleared
  EXPECT_EQ(at(img, 7, 2), kRed);    // old place, outside: kept
  EXPECT_EQ(at(img, 3, 4), kRed);    // moved bar, inside
  EXPECT_EQ(at(img, 1, 13), kRed);   // the board, stamped again from the cache
}

// Step bitmaps are capped: a panel of many distinct boards whose bitmaps would pass 512 MB draws
// its instances directly.
TEST(QelDrawVisitorPanel, BitmapCacheIsCapped) {
  for (int steps : {30, 40}) {
    SCOPED_TRACE(steps);
    Panel p;
    for (int i = 0; i < steps; ++i) {
      // 1900 x 1050 pixels at 0.1 mm
      TQelStepItem* s = p.addBlank(TQelBox(0, 0, 190 * kMm, 105 * kMm));
      p.place(s, mm(i % 8 * 200, i / 8 * 110));
    }
    p.finish();
    TQelDrawVisitor v;
    v.setScreenSize(QSize(1920, 1080));
    v.DrawStepItem(*p.panel, 100, 100, TQelBox(0, 0, 100 * kZoom, 100 * kZoom), true);
    EXPECT_EQ(v.UseMultipleBmps(), steps == 30);  // 30 x 16 MB fits, 40 x 16 MB does not
  }
}

// In a turned or mirrored view a panel's stamped boards come out as the board drawn on its own.
TEST(QelDrawVisitorPanel, StampsFollowTheViewTransform) {
  Panel p;
  TQelStepItem* board = p.addBoard();
  p.place(board, mm(0, 0));
  p.finish();
  TQelLayerColors table = colors();
  for (int16_t rot : {90, 180, 270}) {
    for (bool mir : {false, true}) {
      SCOPED_TRACE(testing::Message() << rot << (mir ? " mirrored" : ""));
      auto picture = [&](TQelStepItem& step) {
        TQelDrawVisitor v;
        v.SetLayerColors(&table);
        v.SetViewRot(rot);
        v.SetViewMir(mir);
        v.SetViewRotPoint(mm(5, 5));
        return draw(v, step, TQelBox(0, 0, 100 * kZoom, 100 * kZoom), 100, 100);
      };
      const QImage panel = picture(*p.panel);
      const QImage alone = picture(*board);
      EXPECT_EQ(differingBeyondAPixel(panel, alone), 0);
      QImage black(panel.size(), QImage::Format_RGB32);
      black.fill(Qt::black);
      EXPECT_GT(differingPixels(panel, black), 150);  // both pads, 100 and 78 pixels
    }
  }
}

// The non-plated clearance check marks holes (and outlines) by their temporary text; the marked
// hole is drawn navajo white over what lies there, the others in the drill colour.
TEST(QelDrawVisitorPanel, NonPlatedClearanceMarksHoles) {
  Board b;
  TQelLayerItem& drill = b.layer(766);
  auto* tool = shape<TQelShDrillTool>(drill, 2 * kMm, false);
  TQelSetItem& s = set(drill);
  s.AddFeature(std::make_unique<TQelFeHoleItem>(mm(3, 5), tool, true));
  s.FFeatures.Last()->SetTempStr(QStringLiteral("HIGHLIGHTME!"));
  s.AddFeature(std::make_unique<TQelFeHoleItem>(mm(7, 5), tool, true));
  b.step().CalculateBoundingBox(true);
  TQelLayerColors table = colors();
  table.SetItem(766, kBlue);
  TQelDrawVisitor v;
  v.SetLayerColors(&table);
  v.SetHighlightMinNPClearance(true);
  TBmpOfStepItem* bmp = v.DrawStepItem(b.step(), 100, 100, TQelBox(0, 0, 10 * kMm, 10 * kMm), true);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(at(bmp->Image(), 3, 5.5), QelNavajoWhite);
  EXPECT_EQ(at(bmp->Image(), 7, 5.5), kBlue);
}

// A selection frame: the box outlined in sky blue with the given pen, the pen left as it was.
TEST(QelDrawVisitorPanel, BoundBoxFrame) {
  Board b;
  b.layer(1280);
  b.step().CalculateBoundingBox(true);
  TQelDrawVisitor v;
  ASSERT_NE(v.DrawStepItem(b.step(), 100, 100, TQelBox(0, 0, 10 * kMm, 10 * kMm), true), nullptr);
  QImage img(100, 100, QImage::Format_RGB32);
  img.fill(Qt::black);
  TQelCanvas canvas(img);
  v.SetCanvas(&canvas);
  v.SetColor(kRed);
  v.SetPenWidth(0);
  v.DrawBoundBox(TQelBox(2 * kMm, 2 * kMm, 8 * kMm, 6 * kMm), 400000);
  EXPECT_EQ(v.GetPenColor(), kRed);
  EXPECT_EQ(v.GetPenWidth(), kZoom);
  canvas.Release();
  EXPECT_EQ(at(img, 5, 2.15), QelSkyBlue);  // within the 0.4 mm pen
  EXPECT_EQ(at(img, 8.15, 4), QelSkyBlue);
  EXPECT_EQ(at(img, 5, 4), kBlack);
  EXPECT_EQ(at(img, 5, 2.35), kBlack);
}

// A tab narrower than the slot at the slot's end: the round ends of the slot bite into the
// bridge from both sides, leaving a waist at the tab.
TEST(QelDrawVisitorPanel, NarrowEndTabHasAWaist) {
  // clang-format off
  const struct { const char* name; int32_t width; TQelTabLocEnum loc; TColor besideWaist; } kCases[] = {
      {"NarrowEnd",  kMm / 2, TlEnd,    kBlack},
      {"WideCentre", kMm,     TlCenter, QelDarkGrey},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Panel p;
    auto contour = std::make_unique<TQelLayerItem>(256);
    contour->FLayerID.SetVisible(true);
    p.panel->FLayers.Add(std::move(contour));
    TQelStepItem* board = p.addBoard();
      TQelShape* tabShape =
        p.panel->FTabShapes.Add(std::make_unique<TQelShTab>(c.width, 0, 0, 0, 0, 0));
    p.place(board, mm(0, 0))
        ->FTabs.Add(std::make_unique<TQelFeTabItem>(mm(11, 2.5), tabShape, 2 * kMm, 90.f, false,
                                                    false, false, c.loc, 0, 0, false));
    p.place(board, mm(12, 0));
    p.finish();
    TQelDrawVisitor v;
    TBmpOfStepItem* bmp =
        v.DrawStepItem(*p.panel, 240, 70, TQelBox(0, -kMm, 240 * kZoom, 60 * kZoom), true);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(at(bmp->Image(), 11, 3.5), QelDarkGrey);      // the tab's middle
    EXPECT_EQ(at(bmp->Image(), 11.8, 3.5), c.besideWaist);  // across the slot, beside it
  }
}

// A panel shown as individual boards: each board's profile is filled in the key colour and the
// panel's own area stays black, so the gaps between the boards show; stamped and drawn directly
// alike. Shown as a panel, the panel's area is filled, gaps included. (The panel's hidden mask
// layer makes the key colour dark grey.)
TEST(QelDrawVisitorPanel, IndividualBoardsShowBlackBetweenThem) {
  Panel p;
  auto mask = std::make_unique<TQelLayerItem>(768);
  mask->FLayerID.SetVisible(false);
  p.panel->FLayers.Add(std::move(mask));
  TQelStepItem* board = p.addBoard();
  board->FProfile.AddBoundBox(TQelBox(0, 0, 10 * kMm, 5 * kMm), TQelPanelCorners());
  p.place(board, mm(2, 2));
  p.place(board, mm(16, 2));
  p.finish();
  TQelLayerColors table = colors();
  const TQelBox area(0, 0, 300 * kZoom, 100 * kZoom);
  for (bool stamped : {true, false}) {
    SCOPED_TRACE(stamped ? "stamped" : "direct");
    for (bool individual : {true, false}) {
      SCOPED_TRACE(individual ? "individual boards" : "panel");
      TQelDrawVisitor v;
      v.SetLayerColors(&table);
      if (!stamped) v.setScreenSize(QSize(10, 10));
      v.SetDisplayPanelAsIndividualBoards(individual);
      const QImage img = draw(v, *p.panel, area, 300, 100);
      EXPECT_EQ(v.UseMultipleBmps(), stamped);
      ASSERT_EQ(v.TransparentColor(), QelDarkGrey);
      for (const double x : {7.0, 21.0}) EXPECT_EQ(at(img, x, 5), QelDarkGrey) << x;  // inside
      EXPECT_EQ(at(img, 17, 3), kRed | QelDarkGrey);  // a pad over the board's fill
      EXPECT_EQ(at(img, 14, 5), individual ? kBlack : QelDarkGrey);  // between the boards
      EXPECT_EQ(at(img, 1, 1), kBlack);  // beyond the panel
      EXPECT_EQ(v.DisplayPanelAsIndividualBoards(), individual);
    }
  }
}


// The panel's own masks, drills and the layers 4096 and 262 are drawn again after the boards, so
// they lie over them; its other layers lie under the boards, and a hidden layer stays unseen.
TEST(QelDrawVisitorPanel, PanelMasksAndDrillsLieOverTheBoards) {
  // clang-format off
  const struct { int32_t id; bool visible; TColor expected; } kCases[] = {
      {769,  true,  kRed | kBlue}, {775,  true,  kRed | kBlue},
      {1025, true,  kRed | kBlue}, {1031, true,  kRed | kBlue},
      {766,  true,  kBlue},  // holes are drawn over what lies there
      {4096, true,  kRed | kBlue}, {262,  true,  kBlue},
      {1282, true,  kRed},   // an inner copper layer of the frame: under the board
      {769,  false, kRed},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.id << (c.visible ? "" : " hidden"));
    Panel p;
    auto own = std::make_unique<TQelLayerItem>(c.id);
    own->FLayerID.SetVisible(c.visible);
    TQelLayerItem& l = *own;
    p.panel->FLayers.Add(std::move(own));
    TQelSetItem& s = set(l);
    // A 0.6 mm spot over the board's red square at (1, 1).
    if (l.FLayerID.IsDrill())
      s.AddFeature(std::make_unique<TQelFeHoleItem>(
          mm(1, 1), shape<TQelShDrillTool>(l, 600000, true), true));
    else
      pad(s, shape<TQelShBasic>(l, 600000, ShRound, 0.f), mm(1, 1));
    p.place(p.addBoard(), mm(0, 0));
    p.finish();
    TQelDrawVisitor v;
    TQelLayerColors table = colors();
    table.SetItem(c.id, kBlue);
    v.SetLayerColors(&table);
    const QImage img = draw(v, *p.panel, TQelBox(0, 0, 100 * kZoom, 60 * kZoom), 100, 60);
    EXPECT_TRUE(v.UseMultipleBmps());
    EXPECT_EQ(at(img, 1, 1), c.expected);
    EXPECT_EQ(at(img, 1.4, 1.4), kRed);  // the square beyond the spot
  }
}

// A tab's perforation holes open the solder mask 0.1 mm beyond their edge unless the panel has
// tab mask removal; a tab that adds slot holes marks the slot's ends (black on the mask colour)
// with circles of the slot's half width, only at the ends that are not the slot's own end.
TEST(QelDrawVisitorPanel, TabHoleMaskOpeningsAndSlotEndMarks) {
  // clang-format off
  const struct { const char* name; TQelTabLocEnum loc; bool maskRemoval; bool startMark, endMark; } kCases[] = {
      {"Centre",          TlCenter, false, true,  true},
      {"AtTheSlotsEnd",   TlEnd,    false, false, true},
      {"AtTheSlotsStart", TlStart,  false, true,  false},
      {"MaskRemoved",     TlCenter, true,  true,  true},
  };
  // clang-format on
  const int32_t z = 20000;  // 0.02 mm a pixel
  const int w = 1150, h = 300;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Panel p;
    auto mask = std::make_unique<TQelLayerItem>(768);
    mask->FLayerID.SetVisible(true);
    TQelLayerItem& maskLayer = *mask;
    p.panel->FLayers.Add(std::move(mask));
    if (c.maskRemoval) {
      TQelSetItem& s = set(maskLayer);
      s.SetName(QStringLiteral("SldMskRemovalTabs"));
      pad(s, shape<TQelShBasic>(maskLayer, kMm, ShSquare, 0.f), mm(20, 4));
      s.FFeatures.Last()->SetName(QStringLiteral("SldMskRemovalTabs"));
    }
    auto drill = std::make_unique<TQelLayerItem>(766);
    drill->FLayerID.SetVisible(true);
    p.panel->FLayers.Add(std::move(drill));
    TQelStepItem* board = p.addBoard();
    // 1 mm wide, holes of 0.5 mm: three at x = 12 mm, y = 1.7, 2.5 and 3.3 mm.
    TQelShape* tabShape =
        p.panel->FTabShapes.Add(std::make_unique<TQelShTab>(kMm, kMm / 2, 300000, 0, 0, 0));
    p.place(board, mm(0, 0))
        ->FTabs.Add(std::make_unique<TQelFeTabItem>(mm(11, 2.5), tabShape, 2 * kMm, 90.f, false,
                                                    false, false, c.loc, 0, 0, true));
    p.place(board, mm(12, 0));
    p.finish();
    TQelDrawVisitor v;
    TQelLayerColors table = colors();
    table.SetItem(766, kBlue);
    table.SetItem(768, kGreen);
    v.SetLayerColors(&table);
    TBmpOfStepItem* bmp = v.DrawStepItem(*p.panel, w, h, TQelBox(0, 0, w * z, h * z), true);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(v.TransparentColor(), kGreen);
    const QImage img = bmp->Image().copy();
    auto px = [&](double x, double y) {
      const QRgb c = img.pixel(int(std::floor(x * kMm / z)), h - 1 - int(std::floor(y * kMm / z)));
      return TColor(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
    };
    // The middle hole: drill colour to 0.25 mm, the mask opening to 0.35 mm.
    EXPECT_EQ(px(12.18, 2.5), kBlue);
    EXPECT_EQ(px(12.30, 2.5), c.maskRemoval ? kGreen : QelDarkGrey);
    EXPECT_EQ(px(12.42, 2.5), kGreen);
    // Slot-end marks 1.5 mm either way along the slot (half the tab and the slot): the crossing
    // lines at the centre, the circle 1 mm out (the slot's half width and a pixel, less a pixel).
    for (const auto& [y, marked] : {std::pair{1.0, c.startMark}, std::pair{4.0, c.endMark}}) {
      SCOPED_TRACE(y);
      EXPECT_EQ(px(11.0, y), marked ? kBlack : kGreen);
      double edge = 0;  // the first black pixel left of the centre, past the crossing
      for (double x = 10.6; x > 9.5 && edge == 0; x -= 0.02)
        if (px(x, y) == kBlack) edge = x;
      if (marked)
        EXPECT_NEAR(edge, 10.0, 0.04);
      else
        EXPECT_EQ(edge, 0);
    }
  }
}

// A perforation hole on copper gets a thin yellow ring 0.15 mm beyond its edge and, inside it, a
// ring in the colour of each copper layer it touches, the deeper layers further in.
TEST(QelDrawVisitorPanel, TabHoleConflictRingsPerCopperLayer) {
  Panel p;
  TQelStepItem* board = p.addBoard();
  // A 1 mm square on the top and the second copper layer, at the board's east edge.
  auto second = std::make_unique<TQelLayerItem>(1281);
  second->FLayerID.SetVisible(true);
  board->FLayers.Add(std::move(second));
  for (int32_t id : {1280, 1281}) {
    TQelLayerItem& l = *board->FLayers.GetFirstItemWithLayerID(id);
    pad(set(l), shape<TQelShBasic>(l, kMm, ShSquare, 0.f), mm(9.7, 2.5));
  }
  // Holes of 0.5 mm on the board's side of the rout, at x = 10 mm.
  TQelShape* tabShape =
      p.panel->FTabShapes.Add(std::make_unique<TQelShTab>(kMm, kMm / 2, 300000, 0, 0, 0));
  TQelInstanceItem* inst = p.place(board, mm(0, 0));
  inst->FTabs.Add(std::make_unique<TQelFeTabItem>(mm(11, 2.5), tabShape, 2 * kMm, 90.f, true,
                                                  false, false, TlCenter, 0, 0, false));
  p.finish();
  TQelIntegers layers;
  ASSERT_FALSE(inst->GetTabHoleCprConflictsAsPoints(layers).empty());
  TQelDrawVisitor v;
  TQelLayerColors table = colors();
  table.SetItem(1280, kRed);
  table.SetItem(1281, kGreen);
  v.SetLayerColors(&table);
  // 0.005 mm a pixel over 9..11 x 1.5..3.5 mm.
  const int32_t z = 5000;
  const TQelBox area(9 * kMm, int32_t(1.5 * kMm), 11 * kMm, int32_t(3.5 * kMm));
  ASSERT_NE(v.DrawStepItem(*p.panel, 400, 400, area, true), nullptr);
  QImage img(400, 400, QImage::Format_RGB32);
  img.fill(Qt::black);
  TQelCanvas canvas(img);
  v.SetCanvas(&canvas);
  v.SetPenMode(QelPenMerge);
  v.DisplayTabHoleCprConflicts(*inst);
  canvas.Release();
  // Along y = 2.5 mm east of the middle hole at (10, 2.5): the colour at each distance.
  auto px = [&](double r) {
    const QRgb c = img.pixel(int(std::floor((1 + r) * kMm / z)), 199);
    return TColor(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
  };
  // R = 0.25 + 0.15 mm; the layer rings at R - D/20 x (ID - 1279), 1/30 of D wide.
  EXPECT_EQ(px(0.400), 0x00FFFF);
  EXPECT_EQ(px(0.375), kRed);
  EXPECT_EQ(px(0.350), kGreen);
  for (double r : {0.33, 0.3625, 0.3875, 0.42}) EXPECT_EQ(px(r), kBlack) << r;
}
