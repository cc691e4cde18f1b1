// The viewport and the interactive viewer offscreen: the gesture table, zooming about a point in
// every orientation, the key and wheel tables, measuring, snapping and locks, the reports at a
// point, picture export, overlays that erase themselves and the draw's re-entrancy guard.

#include "ScopedUserFormat.h"
#include "ViewerWidgetsKit.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

using namespace viewertest;

namespace {

int64_t dist(TQelPoint a, TQelPoint b) {
  return std::max(std::llabs(int64_t(a.X) - b.X), std::llabs(int64_t(a.Y) - b.Y));
}

}  // namespace

TEST(QelCommonViewer, HomeViewHasAMarginOfAHundredthOfTheSmallerSide) {
  ViewerRig rig(100, 50);
  EXPECT_EQ(rig.v().ZoomMargin(), 500000);
  EXPECT_EQ(rig.v().ZoomBox(), TQelBox(-500000, -500000, 100500000, 50500000));
  EXPECT_FALSE(rig.v().IsZoomed());
  rig.v().ZoomInCentered(0.1f);
  EXPECT_TRUE(rig.v().IsZoomed());
  // A quarter turn swaps the home view's sides.
  rig.v().RotateView(true, false);
  EXPECT_EQ(rig.v().ZoomBox().GetWidth(), 51000000);
  EXPECT_EQ(rig.v().ZoomBox().GetHeight(), 101000000);
}

// The home view is the rout box, also when a layer reaches beyond it (a flex tail, text beyond
// the outline); zooming to the step then takes in every layer. A step stored without a rout box
// is shown by its layers.
TEST(QelCommonViewer, HomeViewIsTheRoutBoxAndZoomToStepAddsTheLayersBeyondIt) {
  ViewerRig rig(100, 50);
  TQelLayerItem& tail = rig.b.layer(1281);
  line(set(tail), shape<TQelShBasic>(tail, 1 * kMm, ShRound, 0.f), mm(90, 25), mm(160, 25));
  rig.b.layer(769);  // an empty layer adds nothing
  rig.b.step().CalculateBoundingBox(true);
  rig.b.step().FRouteBox = TQelBox(0, 0, 100 * kMm, 50 * kMm);
  rig.v().Initialize(false);
  EXPECT_EQ(rig.v().ZoomBox(), TQelBox(-500000, -500000, 100500000, 50500000));
  EXPECT_FALSE(rig.v().IsZoomed());

  rig.v().ZoomToStep();
  EXPECT_EQ(rig.v().ZoomBox().E, 160500000 + 500000);  // the tail's round end and the margin
  EXPECT_EQ(rig.v().ZoomBox().W, -500000);
  EXPECT_TRUE(rig.v().IsZoomed());

  rig.b.step().FRouteBox = TQelBox();
  rig.v().Initialize(false);
  EXPECT_EQ(rig.v().ZoomBox().E, 160500000 + 500000);
  EXPECT_FALSE(rig.v().IsZoomed());
}

TEST(QelCommonViewer, DragGesturesFollowTheTable) {
  // clang-format off
  const struct { const char* name; QPoint to; TZoomMode mode; int cursor; } rows[] = {
      {"MostlyDownPans",        {303, 340}, ZMPan,        ZMPan},
      {"MostlySidewaysPans",    {340, 302}, ZMPan,        ZMPan},
      {"RightAndUpZoomsIn",     {340, 260}, ZMZoomIn,     ZMZoomIn},
      {"RightAndDownOnABoard",  {340, 340}, ZMZoomToStep, QelCrossCursor},
      {"LeftAndDownZoomsOut",   {260, 340}, ZMZoomOut,    ZMZoomOut},
      {"LeftAndUpFits",         {260, 260}, ZMZoomToFit,  ZMZoomToFit},
      {"TooSmall",              {304, 304}, ZMUndefined,  QelCrossCursor},
      {"RightOnlyALittleUp",    {320, 297}, ZMUndefined,  QelCrossCursor},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ViewerRig rig(100, 50, {600, 600});
    rig.v().SetMouseDownPos({300, 300});
    rig.v().SetMouseMovePos({300, 300});
    EXPECT_EQ(rig.v().DrawZoomBox(r.to.x(), r.to.y()), r.cursor);
    EXPECT_EQ(rig.v().ZoomMode(), r.mode);
  }
}

// On 600 x 400 pixels the inner rectangle spans 24 x 16: a drag of that much per side keeps the
// size, each further 1/50 of the view adds one view size, and a smaller drag changes nothing.
TEST(QelCommonViewer, ZoomOutGrowsTheViewByTheDraggedRectangles) {
  const struct { QPoint to; int times; } rows[] = {
      {{288, 208}, 1}, {{276, 216}, 2}, {{264, 224}, 3}, {{293, 206}, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.times);
    ViewerRig rig(100, 50);
    TQelViewer& v = rig.v();
    const TQelBox before = v.ZoomBox();
    const TQelPoint under = v.Visitor()->ScreenToStepCoordinatesZ(r.to);
    v.SetMouseDownPos({300, 200});
    ASSERT_EQ(v.DrawZoomBox(r.to.x(), r.to.y()), ZMZoomOut);
    ASSERT_TRUE(v.Zoom(r.to.x(), r.to.y()));
    if (r.times == 0) {
      EXPECT_EQ(v.ZoomBox(), before);
      continue;
    }
    EXPECT_EQ(v.ZoomBox().GetWidth(), int64_t(before.GetWidth()) * r.times);
    EXPECT_EQ(v.ZoomBox().GetHeight(), int64_t(before.GetHeight()) * r.times);
    EXPECT_LE(dist(v.ZoomBox().GetCenter(), under), 1);
  }
}

TEST(QelCommonViewer, ZoomAtPointKeepsThePointUnderTheMouseInEveryOrientation) {
  for (int rot : {0, 90, 180, 270})
    for (bool mir : {false, true}) {
      SCOPED_TRACE(testing::Message() << rot << (mir ? " mirrored" : ""));
      ViewerRig rig(100, 50);
      rig.v().Visitor()->SetViewRot(int16_t(rot));
      rig.v().Visitor()->SetViewMir(mir);
      rig.v().Initialize(false);
      rig.v().DrawStepItem(true);
      const QPoint p(150, 100);
      const TQelPoint before = rig.v().Visitor()->ScreenToStepCoordinates(p);
      const TQelBox box = rig.v().ZoomBox();
      ASSERT_TRUE(rig.v().ZoomAtPoint(p, 0.1));
      EXPECT_NEAR(rig.v().ZoomBox().GetWidth(), box.GetWidth() * 0.8, 1);
      EXPECT_NEAR(rig.v().ZoomBox().GetHeight(), box.GetHeight() * 0.8, 1);
      rig.v().DrawStepItem(true);
      EXPECT_LE(dist(rig.v().Visitor()->ScreenToStepCoordinates(p), before), rig.zoom());
      // The other corner moved: the zoom was about the point, not the centre.
      EXPECT_GT(dist(rig.v().Visitor()->ScreenToStepCoordinates({500, 300}),
                     TQelPoint::CreateFloat(0, 0)), 0);
    }
}

// A board far from the origin (100..200 mm by 50..100 mm), with a marker pad at (120, 60) mm and
// beside it, 50 um away, an unplated hole: the board's smallest copper-to-hole clearance.
struct OffOriginRig {
  Board b;
  TQelImage image;
  std::unique_ptr<TQelViewer> viewer;
  const TQelPoint marker = mm(120, 60);

  OffOriginRig(int rot, bool mir) {
    TQelLayerItem& l = b.layer(1280);
    TQelSetItem& s = set(l);
    auto* sq = shape<TQelShBasic>(l, 2 * kMm, ShSquare, 0.f);
    for (auto [x, y] : {std::pair{101.0, 51.0}, {199.0, 51.0}, {199.0, 99.0}, {101.0, 99.0}})
      pad(s, sq, mm(x, y));
    pad(s, shape<TQelShBasic>(l, 1 * kMm, ShRound, 0.f), marker);
    TQelLayerItem& drill = b.layer(765);
    set(drill).AddFeature(std::make_unique<TQelFeHoleItem>(
        TQelPoint(marker.X - 1050000, marker.Y), shape<TQelShDrillTool>(drill, kMm, false), false));
    b.step().CalculateBoundingBox(true);
    b.step().FRouteBox = TQelBox(100 * kMm, 50 * kMm, 200 * kMm, 100 * kMm);
    image.resize(600, 400);
    viewer = std::make_unique<TQelViewer>(&image);
    viewer->SetBoard(b.board.get());
    viewer->Visitor()->SetViewRot(int16_t(rot));
    viewer->Visitor()->SetViewMir(mir);
    viewer->Initialize(false);
    viewer->DrawStepItem(true);
  }
  // The step point drawn in the middle of the image, and whether something is drawn there.
  TQelPoint centre() const { return viewer->Visitor()->ScreenToStepCoordinates({300, 200}); }
  bool centreDrawn() const { return (viewer->Picture().pixel(300, 200) & 0xFFFFFF) != 0; }
};

// A box handed to the view (a found object, a pad to zoom to, the worst clearance) lands on screen
// where that part of the board is drawn, also on a board far from the origin seen mirrored or
// turned.
TEST(QelCommonViewer, ZoomBoxShowsItsPartOfAnOffOriginBoardInEveryOrientation) {
  for (int rot : {0, 90})
    for (bool mir : {false, true}) {
      SCOPED_TRACE(testing::Message() << rot << (mir ? " mirrored" : ""));
      OffOriginRig rig(rot, mir);
      rig.viewer->SetZoomBox(TQelBox::CreateCentered(10 * kMm, rig.marker));
      rig.viewer->DrawStepItem(true);
      EXPECT_LE(dist(rig.centre(), rig.marker), 2 * rig.viewer->Visitor()->ZoomFactor());
      EXPECT_TRUE(rig.centreDrawn());  // the marker pad, not the black beside the board

      // N finds the pad nearest the unplated hole and zooms to it.
      uint16_t key = 'N';
      rig.viewer->KeyDown(key, {}, true);
      EXPECT_EQ(rig.viewer->ViewMode(), "Highlight min Cu to edge");
      EXPECT_LT(rig.viewer->ZoomBox().GetWidth(), 10 * kMm);
      EXPECT_LE(dist(rig.centre(), rig.marker), 2 * rig.viewer->Visitor()->ZoomFactor());
      EXPECT_TRUE(rig.centreDrawn());
    }
}


// The home view and the zoom to the step (a right drag down to the right) show the whole of a
// board far from the origin, whichever way the view is turned or mirrored.
TEST(QelCommonViewer, HomeAndZoomToStepShowAllOfAnOffOriginBoardInEveryOrientation) {
  for (int rot : {0, 90, 180, 270})
    for (bool mir : {false, true}) {
      SCOPED_TRACE(testing::Message() << rot << (mir ? " mirrored" : ""));
      OffOriginRig rig(rot, mir);
      auto allCornersDrawn = [&] {
        for (TQelPoint c : {mm(101, 51), mm(199, 51), mm(199, 99), mm(101, 99)}) {
          const QPoint q = rig.viewer->StepToScreenCoordinates(c);
          if (!rig.image.rect().contains(q) || (rig.viewer->Picture().pixel(q) & 0xFFFFFF) == 0)
            return testing::AssertionFailure() << "corner pad at " << q.x() << "," << q.y();
        }
        return testing::AssertionSuccess();
      };
      EXPECT_TRUE(allCornersDrawn()) << "home";
      rig.viewer->SetMouseDownPos(rig.viewer->StepToScreenCoordinates(rig.marker));
      rig.viewer->ZoomToStep();
      rig.viewer->DrawStepItem(true);
      EXPECT_TRUE(allCornersDrawn()) << "zoom to step";
    }
}

// A right drag zooms in to the box dragged around a pad, zooms out about the point released on,
// and pans the grabbed point to where the mouse let go, whichever way the view is turned or
// mirrored. The pad is found where the board is drawn; the drag gestures go through the mouse.
TEST(QelViewer, RightDragZoomsAndPansAboutTheDraggedPadInEveryOrientation) {
  enum Gesture { In, Out, Pan };
  for (int rot : {0, 90, 180, 270})
    for (bool mir : {false, true})
      for (Gesture g : {In, Out, Pan}) {
        SCOPED_TRACE(testing::Message() << rot << (mir ? " mirrored" : "") << " gesture " << g);
        OffOriginRig rig(rot, mir);
        TQelViewer& v = *rig.viewer;
        const QPoint pad = v.StepToScreenCoordinates(rig.marker);
        ASSERT_NE(v.Picture().pixel(pad) & 0xFFFFFF, 0u);  // the marker pad is drawn there
        const TQelBox before = v.ZoomBox();
        const int32_t pixelBefore = v.Visitor()->ZoomFactor();
        QPoint down, up, expected(300, 200);
        switch (g) {
          case In:  // right and up, the pad in the middle of the box
            down = pad + QPoint(-40, 30);
            up = pad + QPoint(40, -30);
            break;
          case Out:  // left and down, released on the pad
            down = pad + QPoint(40, -40);
            up = pad;
            break;
          case Pan:  // mostly down, grabbing the pad
            down = pad;
            up = pad + QPoint(2, 60);
            expected = up;
            break;
        }
        v.MouseMove({}, down);
        v.MouseDown(mbRight, {ssRight}, down);
        v.MouseMove({ssRight}, (down + up) / 2);
        v.MouseMove({ssRight}, up);
        v.MouseUp(mbRight, {}, up);
        v.DrawStepItem(true);
        // The pad was found to a pixel of the view before, the result is drawn to a pixel of now.
        const int32_t z = std::max(v.Visitor()->ZoomFactor(), pixelBefore);
        const int64_t w = v.ZoomBox().GetWidth(), was = before.GetWidth();
        EXPECT_TRUE(g == In ? w < was / 2 : g == Out ? w > was : w == was) << w << " was " << was;
        EXPECT_LE(dist(v.Visitor()->ScreenToStepCoordinates(expected), rig.marker), 2 * z);
        EXPECT_NE(v.Picture().pixel(expected) & 0xFFFFFF, 0u);  // the pad, drawn there
      }
}

// A board of more than a millimetre per pixel (1 m x 0.7 m on 600 x 400 pixels): the pixels
// still name the board points drawn there, and a drag still zooms to the dragged box.
TEST(QelViewer, APictureOfMoreThanAMillimetrePerPixelStillNamesItsPoints) {
  for (int rot : {0, 90, 180, 270})
    for (bool mir : {false, true}) {
      SCOPED_TRACE(testing::Message() << rot << (mir ? " mirrored" : ""));
      ViewerRig rig(1000, 700);
      TQelViewer& v = rig.v();
      v.Visitor()->SetViewRot(int16_t(rot));
      v.Visitor()->SetViewMir(mir);
      v.Initialize(false);
      v.DrawStepItem(true);
      ASSERT_GT(rig.zoom(), 1000000);
      const TQelPoint middle = mm(500, 350);  // the board's middle, in the picture's middle
      EXPECT_LE(dist(v.Visitor()->ScreenToStepCoordinates({300, 200}), middle), 2 * rig.zoom());
      const int32_t pixelBefore = rig.zoom();
      v.MouseMove({}, {260, 230});
      v.MouseDown(mbRight, {ssRight}, {260, 230});
      v.MouseMove({ssRight}, {340, 170});
      v.MouseUp(mbRight, {}, {340, 170});
      v.DrawStepItem(true);
      EXPECT_LT(v.ZoomBox().GetWidth(), 400 * kMm);
      EXPECT_LE(dist(v.Visitor()->ScreenToStepCoordinates({300, 200}), middle), 2 * pixelBefore);
    }
}

// A pan key moves the view by nine tenths of the board as the screen shows it: in a view turned
// a quarter the 100 mm x 50 mm board is 50 mm wide and 100 mm high.
TEST(QelViewer, PanKeysStepByTheBoardAsTheViewShowsIt) {
  // clang-format off
  const struct { int rot; uint16_t key; double dx, dy; } rows[] = {
      {0,  VK_LEFT, -90, 0}, {0,  VK_UP, 0, 45},
      {90, VK_LEFT, -45, 0}, {90, VK_UP, 0, 90},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.rot << " key " << r.key);
    OffOriginRig rig(r.rot, false);
    const TQelBox before = rig.viewer->ZoomBox();
    uint16_t key = r.key;
    rig.viewer->KeyDown(key, {}, true);
    EXPECT_NEAR(rig.viewer->ZoomBox().W - before.W, r.dx * kMm, 10);  // a turned box rounds
    EXPECT_NEAR(rig.viewer->ZoomBox().S - before.S, r.dy * kMm, 10);
  }
}

TEST(QelCommonViewer, ZoomingStopsAtTwoNanometresAPixelAndAtATenthOfTheView) {
  ViewerRig rig(100, 50);
  int steps = 0;
  while (rig.v().ZoomAtPoint({300, 200}, 0.1) && steps < 200) ++steps;
  EXPECT_LT(steps, 200);
  EXPECT_EQ(rig.zoom(), 2);
  ViewerRig out(100, 50);
  steps = 0;
  while (out.v().ZoomAtPoint({300, 200}, -0.1) && steps < 200) ++steps;
  EXPECT_LT(steps, 200);
  const TQelBox d = out.v().Visitor()->DrawBox();
  EXPECT_TRUE(100000000 <= d.GetWidth() / 10 || 50000000 <= d.GetHeight() / 10);
  EXPECT_FALSE(out.v().CanZoomOut());
}

TEST(QelViewer, KeysNeedAKnownMouseUnlessForced) {
  ViewerRig rig;
  rig.pointer.at = rig.image.mapToGlobal(QPoint(-50, -50));  // the pointer is elsewhere
  rig.key('O');
  EXPECT_EQ(rig.v().Visitor()->DisplayMode(), DMFilled);
  rig.key('O', {}, true);
  EXPECT_EQ(rig.v().Visitor()->DisplayMode(), DMOutlined);
  // Turning and mirroring need the mouse even when the key is forced; the menu forces them.
  rig.key('R', {}, true);
  EXPECT_EQ(rig.v().ViewRot(), 0);
  rig.hover({10, 10});
  rig.key('M');
  EXPECT_TRUE(rig.v().ViewMir());
}

TEST(QelViewer, RotationKeysTurnBothWays) {
  // clang-format off
  const struct { const char* name; int from; TShiftState shift; int to; } rows[] = {
      {"ShiftRFromZero",     0,   {ssShift},        270},
      {"RFrom270",           270, {},               0},
      {"ShiftR",             180, {ssShift},        90},
      {"ShiftCtrlRIsCCW",    0,   {ssShift, ssCtrl}, 90},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ViewerRig rig;
    rig.v().Visitor()->SetViewRot(int16_t(r.from));
    rig.hover({10, 10});
    rig.key('R', r.shift);
    EXPECT_EQ(rig.v().ViewRot(), r.to);
  }
}

// The keys that move the view or switch a display, each on a fresh 100 x 50 mm board in its home
// view (-0.5 .. 100.5 by -0.5 .. 50.5 mm): a pan steps 9/10 of the smaller of the board and the
// drawn area (here the board: 90 mm across, 45 mm up and down), north up; Shift+Up and Shift+Down
// zoom by a tenth of the box on each side.
TEST(QelViewer, ViewKeysMoveAndSwitchTheView) {
  const auto box = [](double w, double s, double e, double n) {
    return TQelBox(int32_t(std::llround(w * kMm)), int32_t(std::llround(s * kMm)),
                   int32_t(std::llround(e * kMm)), int32_t(std::llround(n * kMm)));
  };
  const TQelBox home = box(-0.5, -0.5, 100.5, 50.5);
  struct Row {
    const char* name;
    uint16_t key;
    TShiftState shift;
    TQelBox zoomBox;
    bool mm, routeDirections, crossHair;
  };
  // clang-format off
  const Row rows[] = {
      {"LeftPansWest",          VK_LEFT,  {},                box(-90.5, -0.5, 10.5, 50.5),   true,  false, false},
      {"RightPansEastAnyShift", VK_RIGHT, {ssCtrl, ssAlt},   box(89.5, -0.5, 190.5, 50.5),   true,  false, false},
      {"UpPansNorth",           VK_UP,    {},                box(-0.5, 44.5, 100.5, 95.5),   true,  false, false},
      {"DownPansSouth",         VK_DOWN,  {},                box(-0.5, -45.5, 100.5, 5.5),   true,  false, false},
      {"CtrlShiftUpPans",       VK_UP,    {ssShift, ssCtrl}, box(-0.5, 44.5, 100.5, 95.5),   true,  false, false},
      {"ShiftUpZoomsIn",        VK_UP,    {ssShift},         box(9.6, 4.6, 90.4, 45.4),      true,  false, false},
      {"ShiftDownZoomsOut",     VK_DOWN,  {ssShift},         box(-10.6, -5.6, 110.6, 55.6),  true,  false, false},
      {"PgUpZoomsIn",           VK_PRIOR, {},                box(9.6, 4.6, 90.4, 45.4),      true,  false, false},
      {"PgDnZoomsOut",          VK_NEXT,  {},                box(-10.6, -5.6, 110.6, 55.6),  true,  false, false},
      {"CtrlUShowsInches",      'U',      {ssCtrl},          home,                           false, false, false},
      {"CtrlShiftUToo",         'U',      {ssCtrl, ssShift}, home,                           false, false, false},
      {"UAloneKeepsUnits",      'U',      {},                home,                           true,  false, false},
      {"ShiftPShowsRouteDirs",  'P',      {ssShift},         home,                           true,  true,  false},
      {"PAloneDoesNot",         'P',      {},                home,                           true,  false, false},
      {"CtrlShiftPDoesNot",     'P',      {ssShift, ssCtrl}, home,                           true,  false, false},
      {"CSwitchesTheCrossHair", 'C',      {},                home,                           true,  false, true},
      {"ShiftCToo",             'C',      {ssShift},         home,                           true,  false, true},
      {"AltCToo",               'C',      {ssAlt},           home,                           true,  false, true},
      {"CtrlCCopiesInstead",    'C',      {ssCtrl},          home,                           true,  false, false},
  };
  // clang-format on
  const QPoint mouse(150, 100);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ViewerRig rig(100, 50);
    ASSERT_EQ(rig.v().ZoomBox(), home);
    rig.hover(mouse);
    const QImage clean = rig.v().Picture().copy();
    rig.key(r.key, r.shift);
    EXPECT_EQ(rig.v().ZoomBox(), r.zoomBox);
    EXPECT_EQ(rig.v().MM(), r.mm);
    EXPECT_EQ(rig.v().Visitor()->ShowRouteDirections(), r.routeDirections);
    EXPECT_EQ(rig.v().UseCrossHair(), r.crossHair);
    if (!r.crossHair) continue;
    // The viewer draws its own cross-hair through the mouse and hides the pointer, which it
    // puts in the middle of the picture.
    EXPECT_EQ(rig.image.cursor().shape(), Qt::BlankCursor);
    ASSERT_FALSE(rig.pointer.moves.empty());
    EXPECT_EQ(rig.pointer.moves.back(), rig.image.mapToGlobal(QPoint(300, 200)));
    EXPECT_EQ(rig.v().Picture().pixel(mouse.x(), 390), ~clean.pixel(mouse.x(), 390) | 0xFF000000u);
    EXPECT_EQ(rig.v().Picture().pixel(590, mouse.y()), ~clean.pixel(590, mouse.y()) | 0xFF000000u);
    rig.key(r.key, r.shift);  // and the same key takes it away
    EXPECT_FALSE(rig.v().UseCrossHair());
    EXPECT_EQ(rig.image.cursor().shape(), Qt::CrossCursor);
  }
  // Zoomed in until the drawn area is smaller than the board, a pan steps 9/10 of that area.
  ViewerRig rig(100, 50);
  rig.hover(mouse);
  for (int i = 0; i < 4; ++i) rig.key(VK_PRIOR);
  const TQelBox drawn = rig.v().Visitor()->DrawBox();
  ASSERT_LT(drawn.GetWidth(), 100 * kMm);
  const TQelBox before = rig.v().ZoomBox();
  rig.key(VK_RIGHT);
  EXPECT_EQ(int64_t(rig.v().ZoomBox().W) - before.W, int64_t(drawn.GetWidth()) * 9 / 10);
  EXPECT_EQ(rig.v().ZoomBox().S, before.S);
}

TEST(QelViewer, ViewModeTexts) {
  ViewerRig rig;
  TQelDrawVisitor& vis = *rig.v().Visitor();
  EXPECT_EQ(rig.v().ViewMode(), "Normal view");
  vis.SetViewRot(90);
  EXPECT_EQ(rig.v().ViewMode(), "Rotated 90°");
  vis.SetViewMir(true);
  EXPECT_EQ(rig.v().ViewMode(), "Mirrored view  Rotated 90°");
  vis.SetHighlightMinShapeWidth(true);
  EXPECT_EQ(rig.v().ViewMode(), "Highlight min line");
  vis.SetDisplayMode(DMOutlined);
  EXPECT_EQ(rig.v().ViewMode(), "Highlight min line, Outline mode");
  vis.SetHighlightMinShapeWidth(false);
  vis.SetHighlightMinNPClearance(true);
  EXPECT_EQ(rig.v().ViewMode(), "Highlight min Cu to edge, Outline mode");
}

TEST(QelViewer, ETogglesTheBottomLayerOfATwoLayerBoard) {
  for (int32_t second : {1281, 1282}) {
    SCOPED_TRACE(second);
    ViewerRig rig;
    TQelLayerItem& bottom = rig.b.layer(second, true);
    rig.key('E', {}, true);
    if (second == 1282) {
      EXPECT_TRUE(bottom.FLayerID.Visible);
      continue;
    }
    EXPECT_FALSE(bottom.FLayerID.Visible);
    EXPECT_EQ(rig.v().Visitor()->LayerColors()->GetItem(1280), 0xFFFFFF);
    rig.key('E', {}, true);
    EXPECT_TRUE(bottom.FLayerID.Visible);
    EXPECT_EQ(rig.v().Visitor()->LayerColors()->GetItem(1280), 0x808080);
  }
}

TEST(QelViewer, WheelZoomsAndPans) {
  // The wheel drags the picture: a notch away from the user (+120) with Shift moves the picture a
  // tenth of the view's width to the left, so the view goes east; with Ctrl the picture moves down
  // a tenth of its height, so the view goes north. A notch towards the user goes the other way.
  // clang-format off
  const struct { const char* name; int delta; TShiftState shift; int tenthsX, tenthsY; bool zooms; } rows[] = {
      {"PlainZooms",             120,  {},                0,  0,  true},
      {"ShiftPansEast",          120,  {ssShift},         1,  0,  false},
      {"ShiftBackPansWest",      -120, {ssShift},         -1, 0,  false},
      {"CtrlPansNorth",          120,  {ssCtrl},          0,  1,  false},
      {"CtrlBackPansSouth",      -120, {ssCtrl},          0,  -1, false},
      {"ShiftAndCtrlShiftWins",  120,  {ssShift, ssCtrl}, 1,  0,  false},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ViewerRig rig;
    const TQelBox before = rig.v().ZoomBox();
    rig.v().MouseWheel(r.delta, r.shift, {300, 200});
    const TQelBox after = rig.v().ZoomBox();
    EXPECT_EQ(after.GetWidth() != before.GetWidth(), r.zooms);
    if (r.zooms) continue;
    // A pan centres on the step point under a pixel: each axis may miss by that pixel.
    const int64_t z = rig.zoom();
    EXPECT_NEAR(int64_t(after.GetCenter().X) - before.GetCenter().X, r.tenthsX * int64_t(before.GetWidth()) / 10, z);
    EXPECT_NEAR(int64_t(after.GetCenter().Y) - before.GetCenter().Y, r.tenthsY * int64_t(before.GetHeight()) / 10, z);
  }
}

TEST(QelViewer, OverlaysEraseThemselvesAndRefreshDoesNotRender) {
  ViewerRig rig;
  const QImage clean = rig.v().Picture().copy();
  const int renders = rig.v().Visitor()->stepRenderCount();
  rig.v().DrawCrossHair(100, 50);
  EXPECT_NE(rig.v().Picture(), clean);
  EXPECT_EQ(rig.v().Picture().pixel(100, 300), ~clean.pixel(100, 300) | 0xFF000000u);
  rig.v().DrawCrossHair(100, 50);
  EXPECT_EQ(rig.v().Picture(), clean);
  rig.v().DrawRectangle(QRect(QPoint(10, 10), QPoint(200, 100)));
  rig.v().Refresh();
  EXPECT_EQ(rig.v().Picture(), clean);
  EXPECT_EQ(rig.v().Visitor()->stepRenderCount(), renders);
}

TEST(QelViewer, ADrawDoesNotStartAnotherWhileItRuns) {
  ViewerRig rig;
  int inner = 0;
  rig.v().OnDrawPanelFrame = [&](TQelCommonViewer*) {
    if (++inner > 1) return;
    rig.v().DrawStepItem(true);   // returns at once, kept for when this draw ends
    rig.v().DrawStepItem(false);  // the same kept draw
    rig.key('R', {}, true);       // every handler returns at once
    EXPECT_EQ(rig.b.step().LoadStage(), LSDrawing);
  };
  const int renders = rig.v().Visitor()->stepRenderCount();
  rig.v().DrawStepItem(true);
  EXPECT_EQ(inner, 2);  // the kept draw, once, after the first
  EXPECT_EQ(rig.v().Visitor()->stepRenderCount(), renders + 2);
  EXPECT_EQ(rig.v().ViewRot(), 0);
  EXPECT_EQ(rig.b.step().LoadStage(), LSIdle);
  // A step that is still loading is not drawn.
  rig.b.step().SetLoadStage(LSParsing);
  rig.v().DrawStepItem(true);
  EXPECT_EQ(inner, 2);
}

TEST(QelViewer, MeasurementTextsChooseDecimalsByZoom) {
  std::optional<ScopedUserFormat> user(std::in_place, UserFormatSettings{});  // a decimal point
  // clang-format off
  const struct { const char* name; int32_t zoom; bool mm; const char* text; } rows[] = {
      {"FineZoomSixDecimals",  5,     true,  "√((0.000050 mm)² + (0.000000 mm)²) = 0.000050 mm (0.0°)"},
      {"MmAt50000TwoDecimals", 50000, true,  "√((0.50 mm)² + (0.00 mm)²) = 0.50 mm (0.0°)"},
      {"MmAt500FourDecimals",  500,   true,  "√((0.0050 mm)² + (0.0000 mm)²) = 0.0050 mm (0.0°)"},
      {"InchAt50000Three",     50000, false, "√((0.020 inch)² + (0.000 inch)²) = 0.020 inch (0.0°)"},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ViewerRig rig;
    rig.v().Visitor()->SetZoomFactor(r.zoom);
    rig.v().SetMM(r.mm);
    rig.v().SetMouseDownPos({100, 100});
    EXPECT_EQ(rig.v().MeasurementText({110, 100}), QString::fromUtf8(r.text));
  }
  ViewerRig rig;
  rig.v().SetMouseDownPos({100, 100});
  const QString up = rig.v().MeasurementText({100, 50});
  EXPECT_TRUE(up.endsWith(QStringLiteral("(90.0°)"))) << up.toStdString();
  user.emplace(ScopedUserFormat::german());
  rig.v().Visitor()->SetZoomFactor(50000);
  EXPECT_EQ(rig.v().MeasurementText({110, 100}),
            QString::fromUtf8("√((0,50 mm)² + (0,00 mm)²) = 0,50 mm (0,0°)"));
  EXPECT_TRUE(rig.v().MeasurementText({100, 50}).endsWith(QStringLiteral("(90,0°)")));
}

TEST(QelViewer, SnappedPointsMeasureExactly) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the texts below have a point
  ViewerRig rig(100, 50);
  TQelViewer& v = rig.v();
  const QPoint a = v.StepToScreenCoordinates(mm(1, 1)) + QPoint(2, -1);
  const QPoint b = v.StepToScreenCoordinates(mm(99, 49)) + QPoint(-1, 2);
  rig.hover(a);
  rig.key('X');
  EXPECT_EQ(v.ClosestFeatureLoc(), mm(1, 1));
  EXPECT_EQ(v.XPoint(), "pad center (1.0, 1.0)");
  EXPECT_EQ(rig.pointer.moves.back(), rig.image.mapToGlobal(v.StepToScreenCoordinates(mm(1, 1))));
  rig.hover(b);
  rig.key('X');
  EXPECT_EQ(v.ClosestFeatureLoc(), mm(99, 49));
  // Dragging from one snapped point to the other.
  const QPoint sa = v.StepToScreenCoordinates(mm(1, 1)), sb = v.StepToScreenCoordinates(mm(99, 49));
  v.MouseDown(mbLeft, {ssLeft}, sa);
  v.MouseMove({ssLeft}, sa + QPoint(5, -5));
  v.MouseMove({ssLeft}, sb);
  const QString text = v.MeasurementText(sb);
  EXPECT_TRUE(text.startsWith(QStringLiteral("√((98.000000 mm)² + (48.000000 mm)²) = 109.123783 mm (exact)")))
      << text.toStdString();
  // From an unsnapped point the pixels count.
  v.SetMouseDownPos(sa + QPoint(0, -40));
  EXPECT_FALSE(v.MeasurementText(sb).contains(QStringLiteral("exact")));
}

TEST(QelViewer, SnappedPointTextInInches) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the texts below have a point
  ViewerRig rig(100, 50);
  TQelLayerItem& l = *rig.b.step().FLayers.GetItem(0);
  pad(*l.FSets.GetItem(0), shape<TQelShBasic>(l, 1 * kMm, ShRound, 0.f), TQelPoint{25400000, 0});
  rig.v().SetMM(false);
  rig.hover(rig.v().StepToScreenCoordinates(TQelPoint{25400000, 0}) + QPoint(1, 1));
  rig.key('X');
  EXPECT_EQ(rig.v().XPoint(), "pad center (1.0, 0.0)");
}

// X names the kind of point it snapped to: the ends of arcs, lines and slots, the corners of
// regions and slot paths, the centres of holes and pads, and any other object's location.
TEST(QelViewer, SnappedPointsAreNamedByTheirKind) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the texts below have a point
  ViewerRig rig(100, 50);
  TQelLayerItem& art = rig.b.layer(1281);
  TQelSetItem& s = set(art);
  auto* brush = shape<TQelShBasic>(art, kMm / 5, ShRound, 0.f);
  line(s, brush, mm(10, 10), mm(20, 10));
  s.AddFeature(std::make_unique<TQelFeArc>(mm(30, 10), mm(40, 10), mm(35, 10), true, brush));
  s.AddFeature(std::make_unique<TQelFePolygonItem>(std::make_unique<TQelPolygonAdv>(
      TQelPolygon::CreateRectangle(TQelBox(10 * kMm, 30 * kMm, 15 * kMm, 35 * kMm)))));
  s.AddFeature(std::make_unique<TQelFeComponent>(mm(30, 40)));
  TQelLayerItem& drill = rig.b.layer(766);
  auto* tool = shape<TQelShDrillTool>(drill, kMm, true);
  TQelPolygon path(mm(60, 10));
  path.AddSegment(std::make_unique<TQelPolyStepItem>(mm(70, 10)));
  path.AddSegment(std::make_unique<TQelPolyStepItem>(mm(70, 20)));
  set(drill).AddFeature(std::make_unique<TQelFeSlotItem>(path, tool, true));
  set(drill).AddFeature(std::make_unique<TQelFeHoleItem>(mm(85.125, 25.5), tool, true));
  rig.b.step().CalculateBoundingBox(true);
  // clang-format off
  const struct { const char* name; TQelPoint at; const char* text; } rows[] = {
      {"LineStart",      mm(10, 10),        "line start (10.0, 10.0)"},
      {"LineEnd",        mm(20, 10),        "line end (20.0, 10.0)"},
      {"ArcStart",       mm(30, 10),        "arc start (30.0, 10.0)"},
      {"ArcEnd",         mm(40, 10),        "arc end (40.0, 10.0)"},
      {"PolygonVertex",  mm(15, 35),        "polygon vertex (15.0, 35.0)"},
      {"SlotStart",      mm(60, 10),        "slot start (60.0, 10.0)"},
      {"SlotVertex",     mm(70, 10),        "slot vertex (70.0, 10.0)"},
      {"SlotEnd",        mm(70, 20),        "slot end (70.0, 20.0)"},
      {"HoleCenter",     mm(85.125, 25.5),  "hole center (85.125, 25.5)"},
      {"PadCenter",      mm(50, 25),        "pad center (50.0, 25.0)"},
      {"OtherObject",    mm(30, 40),        "object location (30.0, 40.0)"},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    rig.hover(rig.v().StepToScreenCoordinates(r.at) + QPoint(1, 1));
    rig.key('X');
    EXPECT_EQ(rig.v().ClosestFeatureLoc(), r.at);
    EXPECT_EQ(rig.v().XPoint(), QString::fromLatin1(r.text));
  }
}

TEST(QelViewer, LocksAndRelativeZero) {
  // Small coordinates: the one-pixel tolerance is compared in single precision.
  ViewerRig rig(10, 5);
  TQelViewer& v = rig.v();
  rig.hover({200, 150});
  const TQelPoint m = v.ScreenToStepCoordinates(QPoint(200, 150));
  rig.key('X', {ssAlt});
  EXPECT_EQ(v.LockCursorPos(), (TQelPoint{m.X, QelNoLock}));
  // One pixel beside the locked X gives it exactly; two pixels do not.
  EXPECT_EQ(v.ScreenToStepCoordinates(QPoint(201, 10)).X, m.X);
  EXPECT_NE(v.ScreenToStepCoordinates(QPoint(203, 10)).X, m.X);
  rig.key('Y', {ssAlt});
  EXPECT_EQ(v.LockCursorPos(), (TQelPoint{QelNoLock, m.Y}));
  rig.key('Y', {ssAlt});
  EXPECT_EQ(v.LockCursorPos(), (TQelPoint{QelNoLock, QelNoLock}));
  rig.key('X', {ssAlt});
  rig.key('X', {ssAlt});
  EXPECT_EQ(v.LockCursorPos(), (TQelPoint{QelNoLock, QelNoLock}));
  // 0 away from the snapped point leaves no relative zero; on it, it sets one; again clears it.
  rig.key('0');
  EXPECT_EQ(v.RelZeroPoint(), (TQelPoint{0, 0}));
  rig.key('X');
  rig.hover(v.StepToScreenCoordinates(v.ClosestFeatureLoc()));
  rig.key('0');
  EXPECT_EQ(v.RelZeroPoint(), v.ClosestFeatureLoc());
  rig.key('0');
  EXPECT_EQ(v.RelZeroPoint(), (TQelPoint{0, 0}));
  rig.key('X', {ssAlt});
  rig.key(VK_ESCAPE);
  EXPECT_EQ(v.LockCursorPos(), (TQelPoint{QelNoLock, QelNoLock}));
}

// After X every point the mouse gives within one pixel of the snapped feature is that feature's
// exact location, in both axes; farther away the pixel's own coordinates come back.
TEST(QelViewer, PointsWithinAPixelOfTheSnappedFeatureAreItsLocation) {
  ViewerRig rig;
  TQelViewer& v = rig.v();
  const QPoint at(300, 200);
  const int32_t z = rig.zoom();
  ASSERT_GT(z, 8);
  const TQelPoint grid = v.ScreenToStepCoordinates(at);
  const TQelPoint p{grid.X + z / 4, grid.Y - z / 4};  // a quarter pixel off the grid
  TQelLayerItem& l = rig.b.layer(1280);
  pad(set(l), shape<TQelShBasic>(l, kMm / 10, ShRound, 0.f), p);
  rig.b.step().CalculateBoundingBox(true);
  rig.hover(at);
  rig.key('X');
  ASSERT_EQ(v.ClosestFeatureLoc(), p);
  ASSERT_EQ(rig.zoom(), z);
  EXPECT_EQ(v.ScreenToStepCoordinates(at), p);
  EXPECT_EQ(v.ScreenToStepCoordinates(at + QPoint(1, 1)), p);
  const TQelPoint far = v.ScreenToStepCoordinates(at + QPoint(2, 2));
  EXPECT_NE(far.X, p.X);
  EXPECT_NE(far.Y, p.Y);
}

TEST(QelViewer, ReportsAtAPoint) {
  ViewerRig rig;
  TQelLayerItem& drill = rig.b.layer(766);
  TQelSetItem& s = set(drill);
  auto* tool = shape<TQelShDrillTool>(drill, 800000, true);
  s.AddFeature(std::make_unique<TQelFeHoleItem>(mm(50, 25), tool, true));
  s.AddFeature(std::make_unique<TQelFeHoleItem>(mm(50.2, 25), tool, true));
  rig.b.step().CalculateBoundingBox(true);
  MessageRecorder messages;
  rig.v().MouseUp(mbLeft, {ssAlt, ssCtrl}, rig.v().StepToScreenCoordinates(mm(50.1, 25)));
  EXPECT_EQ(messages.texts(), QStringList{"Please select only one drill hole"});
}

TEST(QelViewer, AnErrorOfTheModelIsShownNotThrown) {
  // A panel without boards cannot be flattened for a report: the model refuses, the view says so.
  Board b;
  b.board->SetStep(std::make_unique<TQelStepContainer>(b.board.get()));
  cornerPads(b, 40, 30);
  TQelImage image;
  image.resize(300, 200);
  TQelViewer v(&image);
  v.SetBoard(b.board.get());
  v.DrawStepItem(true);
  MessageRecorder messages;
  EXPECT_NO_THROW(v.MouseUp(mbLeft, {ssAlt, ssCtrl}, {150, 100}));
  ASSERT_EQ(messages.seen.size(), 1u);
  EXPECT_EQ(messages.seen[0].kind, MsgKind::Error);
  EXPECT_EQ(v.MouseDownPos(), QPoint(0, 0));
}

TEST(QelViewer, ClearingTheBoardBlacksTheViewAndEverythingAfterIsHarmless) {
  ViewerRig rig;
  const auto lit = [&] {
    const QImage& p = rig.v().Picture();
    int n = 0;
    for (int y = 0; y < p.height(); ++y)
      for (int x = 0; x < p.width(); ++x) n += (p.pixel(x, y) & 0xFFFFFF) != 0;
    return n;
  };
  ASSERT_GT(lit(), 0);  // the board is drawn
  ASSERT_NO_THROW(rig.v().SetBoard(nullptr));
  EXPECT_EQ(rig.v().Board(), nullptr);
  EXPECT_TRUE(rig.v().ZoomBox().ZeroExtent());
  // Nothing below reaches the freed board (the address sanitizer build checks).
  rig.b.board.reset();
  ASSERT_NO_THROW(rig.v().DrawStepItem(true));
  EXPECT_EQ(lit(), 0);
  rig.hover({100, 100});
  rig.key(VK_HOME, {}, true);
  rig.v().MouseDown(mbLeft, {ssLeft}, {100, 100});
  rig.v().MouseUp(mbLeft, {}, {100, 100});
  EXPECT_NO_THROW(rig.v().CopyPicture());
  TQelBoard stepless(false);  // a board without a step is shown as none
  ASSERT_NO_THROW(rig.v().SetBoard(&stepless));
  EXPECT_NO_THROW(rig.v().DrawStepItem(true));
}

TEST(QelViewer, PictureExport) {
  QTemporaryDir dir;
  ViewerRig rig;
  rig.b.step().SetName(QStringLiteral("hello"));
  QString proposed;
  QString answer = dir.filePath(QStringLiteral("view.png"));
  const FileNameHandler old = setFileNameHandler([&](const FileNameRequest& r) {
    proposed = r.fileName;
    EXPECT_EQ(r.title, "Save product viewer image as...");
    return answer;
  });
  rig.key('C', {ssCtrl, ssShift}, true);
  EXPECT_EQ(proposed, "hello.png");
  const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
  if (identify.isEmpty()) {
    ADD_FAILURE() << "ImageMagick's identify is missing";
  } else {
    QProcess p;
    p.start(identify, {answer});
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_TRUE(p.readAllStandardOutput().contains(" PNG 600x400 "));
  }
  // Cancelled: nothing written; unwritable: said so.
  answer = QString();
  rig.key('C', {ssCtrl, ssShift}, true);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
  answer = dir.filePath(QStringLiteral("missing/view.png"));
  MessageRecorder messages;
  rig.key('C', {ssCtrl, ssShift}, true);
  ASSERT_EQ(messages.seen.size(), 1u);
  EXPECT_TRUE(messages.seen[0].text.contains(QStringLiteral("missing/view.png")));
  setFileNameHandler(old);
  // Ctrl+C: the picture to the clipboard.
  QGuiApplication::clipboard()->clear();
  rig.key('C', {ssCtrl}, true);
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(600, 400));
}

TEST(QelViewer, RightDragZoomsIntoTheDraggedBox) {
  ViewerRig rig;
  TQelViewer& v = rig.v();
  // From where the board's (40, 20) mm is drawn to where its (60, 30) mm is drawn.
  const QPoint down = v.StepToScreenCoordinates(mm(40, 20));
  const QPoint up = v.StepToScreenCoordinates(mm(60, 30));
  v.MouseMove({}, down);
  v.MouseDown(mbRight, {ssRight}, down);
  v.MouseMove({ssRight}, (down + up) / 2);
  v.MouseMove({ssRight}, up);
  EXPECT_EQ(v.ImageCursor(), ZMZoomIn);
  const int32_t pixel = rig.zoom();
  v.MouseUp(mbRight, {}, up);
  const TQelBox z = v.ZoomBox();
  EXPECT_NEAR(z.W, 40 * kMm, pixel);
  EXPECT_NEAR(z.S, 20 * kMm, pixel);
  EXPECT_NEAR(z.E, 60 * kMm, pixel);
  EXPECT_NEAR(z.N, 30 * kMm, pixel);
  EXPECT_EQ(v.ImageCursor(), QelCrossCursor);
  EXPECT_EQ(v.MouseDownPos(), QPoint(0, 0));
  // Leaving the image during a pan drag applies the pan.
  const TQelBox before = v.ZoomBox();
  v.MouseMove({}, {300, 200});
  v.MouseDown(mbRight, {ssRight}, {300, 200});
  v.MouseMove({ssRight}, {300, 300});
  EXPECT_EQ(v.ImageCursor(), ZMPan);
  v.MouseLeave();
  EXPECT_NEAR(v.ZoomBox().GetWidth(), before.GetWidth(), 1);  // centred again to the nanometre
  EXPECT_GT(v.ZoomBox().GetCenter().Y, before.GetCenter().Y);
}

TEST(QelViewer, ZoomToStepFindsTheBoardUnderTheMouse) {
  Board b;
  cornerPads(b, 20, 10);
  b.board->EmbedStep(4, 2, 2000000, TQelBox(5 * kMm, 5 * kMm, 5 * kMm, 5 * kMm), mm(2, 2), false,
                     false, false, false, PCSNormal);
  auto* panel = dynamic_cast<TQelStepContainer*>(b.board->Step());
  ASSERT_NE(panel, nullptr);
  panel->CalculateBoundingBox(true);
  TQelImage image;
  image.resize(600, 400);
  TQelViewer v(&image);
  v.SetBoard(b.board.get());
  v.DrawStepItem(true);
  TQelInstanceItem& inst = *panel->FInstances.GetItem(3);
  // The view takes the board with its rout: the 2 mm cutter runs beside every edge.
  TQelBox target = inst.CalculateBoundingBox(false);
  target.Expand(2000000);
  const QPoint over = v.StepToScreenCoordinates(target.GetCenter());
  v.SetMouseDownPos(over);
  EXPECT_EQ(v.DrawZoomBox(over.x() + 40, over.y() + 40), ZMZoomToStep);  // a panel: no cross
  v.ZoomToStep();
  EXPECT_EQ(v.ZoomBox(), target);

  // In a turned, mirrored view the same board comes to the middle of the picture.
  v.Visitor()->SetViewRot(90);
  v.Visitor()->SetViewMir(true);
  v.Initialize(false);
  v.DrawStepItem(true);
  v.SetMouseDownPos(v.StepToScreenCoordinates(target.GetCenter()));
  v.ZoomToStep();
  v.DrawStepItem(true);
  EXPECT_NEAR(v.ZoomBox().GetWidth(), target.GetHeight(), 1);  // turned a quarter
  EXPECT_LE(dist(v.Visitor()->ScreenToStepCoordinates({300, 200}), target.GetCenter()),
            2 * v.Visitor()->ZoomFactor());
}

// Ctrl+V over a panel's scoring line moves the nearer end between the panel's edge and the
// boards' edge; V alone or with other keys leaves it.
TEST(QelViewer, CtrlVTogglesTheScoringStartPointUnderTheMouse) {
  Board b;
  cornerPads(b, 20, 10);
  b.board->SetStep(TQelStepItem::EmbedStep(b.board->SetStep(nullptr), 2, 1, 2000000,
                                           TQelBox(5 * kMm, 5 * kMm, 5 * kMm, 5 * kMm), mm(2, 2), false,
                                           true, false, false, PCSNormal, false, false, true, false, false));
  auto* panel = dynamic_cast<TQelStepContainer*>(b.board->Step());
  ASSERT_NE(panel, nullptr);
  const TQelLayerItem* rout = panel->FLayers.GetFirstItemWithLayerID(256);
  ASSERT_NE(rout, nullptr);
  TQelFeSlotItem* line = nullptr;
  for (qsizetype i = 0; i < rout->LastSet()->FFeatures.Count() && !line; ++i) {
    auto* s = dynamic_cast<TQelFeSlotItem*>(rout->LastSet()->FFeatures.GetItem(i));
    if (s && s->Name() == "Scoring" && s->Segments().Count() == 1) line = s;
  }
  ASSERT_NE(line, nullptr);
  ViewerRig rig;
  rig.v().SetBoard(b.board.get());
  rig.v().DrawStepItem(true);
  const auto ends = [line] { return std::pair(line->Location(), line->Segments().First()->EndLocation); };
  const auto before = ends();
  TQelPoint near = before.first;
  near.Y += before.first.Y < before.second.Y ? -kMm : kMm;  // just beyond the start
  rig.hover(rig.v().StepToScreenCoordinates(near));
  rig.key('V');
  rig.key('V', {ssCtrl, ssShift});
  EXPECT_EQ(ends(), before);
  rig.key('V', {ssCtrl});
  EXPECT_NE(ends().first, before.first);
  EXPECT_EQ(ends().second, before.second);
  EXPECT_EQ(ends().first.X, before.first.X);
  rig.key('V', {ssCtrl});
  EXPECT_EQ(ends(), before);
}

TEST(QelViewer, MovingShapesForPlacementTools) {
  // clang-format off
  const struct { const char* name; bool barCode; TQelPoint size; QRect changed; } rows[] = {
      // A two-dimensional code is centred on the point, without orientation lines.
      {"SquareCodeCentred", true,  {20 * 100000, 20 * 100000}, QRect(QPoint(90, 90), QPoint(110, 110))},
      // A plain rectangle hangs from the point.
      {"RectangleFromCorner", false, {30 * 100000, 10 * 100000}, QRect(QPoint(100, 100), QPoint(130, 110))},
      // A linear code adds lines 7 mm (70 pixels) in from either end: for a 3 mm code they stand
      // outside it, at 170 and 60.
      {"LinearCodeLines",   true,  {30 * 100000, 10 * 100000}, QRect(QPoint(60, 100), QPoint(170, 110))},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ViewerRig rig;
    rig.v().Visitor()->SetZoomFactor(100000);
    const QImage clean = rig.v().Picture().copy();
    rig.v().DrawMovingRectangle(100, 100, r.size, false, r.barCode, false);
    EXPECT_EQ(changedPixels(clean, rig.v().Picture()), r.changed);
    // The next position erases this one first.
    rig.v().SetMouseMovePos({100, 100});
    rig.v().DrawMovingRectangle(100, 100, r.size, true, r.barCode, false);
    EXPECT_EQ(rig.v().Picture(), clean);
  }
}

// The circles the remark tool and the fixture designers drag: the square on the rectangle's larger
// side, centred on its centre, outlined only and inverted, so that drawing it again erases it.
TEST(QelViewer, CirclesTakeTheLargerSideAndEraseThemselves) {
  ViewerRig rig;
  rig.v().Visitor()->SetZoomFactor(100000);  // 0.1 mm a pixel
  const QImage clean = rig.v().Picture().copy();
  // A 41 x 21 pixel rectangle, given from either corner.
  for (const QRect& r : {QRect(QPoint(100, 100), QPoint(140, 120)),
                         QRect(QPoint(140, 120), QPoint(100, 100))}) {
    rig.v().DrawCircle(r);
    EXPECT_EQ(changedPixels(clean, rig.v().Picture()), QRect(QPoint(100, 90), QPoint(140, 130)));
    EXPECT_EQ(rig.v().Picture().pixel(120, 110), clean.pixel(120, 110)) << "not filled";
    EXPECT_EQ(rig.v().Picture().pixel(100, 110), ~clean.pixel(100, 110) | 0xFF000000u);
    rig.v().DrawCircle(r);
    EXPECT_EQ(rig.v().Picture(), clean);
  }
  // A moving circle of 4 mm (40 pixels) about the point; the next draw erases it at the last
  // pointer point first.
  rig.v().DrawMovingCircle(150, 100, 4000000, false);
  EXPECT_EQ(changedPixels(clean, rig.v().Picture()), QRect(QPoint(130, 80), QPoint(170, 120)));
  rig.v().SetMouseMovePos({150, 100});
  rig.v().DrawMovingCircle(300, 200, 4000000, false);
  EXPECT_EQ(changedPixels(clean, rig.v().Picture()), QRect(QPoint(280, 180), QPoint(320, 220)));
  rig.v().SetMouseMovePos({300, 200});
  rig.v().DrawMovingCircle(0, 0, 4000000, true);
  EXPECT_EQ(rig.v().Picture(), clean);
}

// A linear code's two orientation lines, 7 mm (70 pixels) from its ends, for a 3 mm x 1 mm code
// at (200, 200): across the code's ends (x 160 and 270, or 130 and 300 the other way round) or
// along its sides (y 130 and 280, or 140 and 270), as the view is turned and mirrored and the
// code stands.
TEST(QelViewer, LinearCodeOrientationLinesFollowTheViewAndTheCodesDirection) {
  const QRect across(QPoint(160, 200), QPoint(270, 210)), acrossBack(QPoint(130, 200), QPoint(300, 210));
  const QRect along(QPoint(200, 130), QPoint(230, 280)), alongBack(QPoint(200, 140), QPoint(230, 270));
  // clang-format off
  const struct { int rot; bool mir, vertical; QRect changed; } rows[] = {
      {0,   false, false, across},     {0,   true,  false, acrossBack},
      {0,   false, true,  along},      {0,   true,  true,  along},
      {90,  false, false, along},      {90,  true,  false, alongBack},
      {90,  false, true,  acrossBack}, {90,  true,  true,  acrossBack},
      {180, false, false, acrossBack}, {180, true,  false, across},
      {180, false, true,  alongBack},  {180, true,  true,  alongBack},
      {270, false, false, alongBack},  {270, true,  false, along},
      {270, false, true,  across},     {270, true,  true,  across},
  };
  // clang-format on
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.rot << (r.mir ? " mirrored" : "")
                                    << (r.vertical ? " vertical" : " horizontal"));
    ViewerRig rig;
    rig.v().Visitor()->SetViewRot(int16_t(r.rot));
    rig.v().Visitor()->SetViewMir(r.mir);
    rig.v().Visitor()->SetZoomFactor(100000);
    const QImage clean = rig.v().Picture().copy();
    rig.v().DrawMovingRectangle(200, 200, {30 * 100000, 10 * 100000}, false, true, r.vertical);
    EXPECT_EQ(changedPixels(clean, rig.v().Picture()), r.changed);
  }
}

TEST(QelViewer, TextBoxSitsOnePixelBelowAndRightOfTheMouseDown) {
  ViewerRig rig;
  TQelViewer& v = rig.v();
  const QImage clean = v.Picture().copy();
  v.SetMouseDownPos({100, 80});
  v.ShowTextBox(QStringLiteral("  first line\r\nsecond\r\n"));
  EXPECT_EQ(changedPixels(clean, v.Picture()).topLeft(), QPoint(101, 81));
  const QColor info = QApplication::palette().color(QPalette::ToolTipBase);
  EXPECT_EQ(QColor(v.Picture().pixel(101, 81)), info);
}

TEST(QelViewer, MinimumRingHighlightTogglesWithProgressAndRestoresTheCursor) {
  ViewerRig rig;
  rig.key('A', {}, true);
  EXPECT_EQ(rig.v().ViewMode(), "Highlight min ring");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  rig.key('A', {ssShift}, true);  // only without modifiers
  EXPECT_EQ(rig.v().ViewMode(), "Highlight min ring");
  rig.key('D', {}, true);
  EXPECT_EQ(rig.v().ViewMode(), "Highlight min line");
  rig.key('A', {}, true);
  rig.key('A', {}, true);
  EXPECT_EQ(rig.v().ViewMode(), "Normal view");
}

TEST(QelViewer, EventsRunDuringADrawUpdateFindTheViewerBusy) {
  for (bool suppress : {false, true}) {
    SCOPED_TRACE(suppress ? "updates suppressed" : "updates shown");
    ViewerRig rig;
    rig.v().SetSupressUpdate(suppress);
    int ran = 0, renders = 0, draws = 0;
    rig.v().OnDrawPanelFrame = [&](TQelCommonViewer*) {
      if (++draws > 1) return;
      QTimer::singleShot(0, [&] {
        ++ran;
        rig.v().DrawStepItem(true);
        rig.v().MouseWheel(120, {}, {300, 200});
      });
      renders = rig.v().Visitor()->stepRenderCount();
      rig.b.step().DrawUpdate();  // what a long render does every millionth item
      EXPECT_EQ(rig.v().Picture(), rig.v().Visitor()->MainBmp()->Image());
    };
    const TQelBox box = rig.v().ZoomBox();
    rig.v().DrawStepItem(true);
    EXPECT_EQ(ran, suppress ? 0 : 1);
    // Not inside the running draw: the request is drawn once that draw has ended.
    EXPECT_EQ(draws, suppress ? 1 : 2);
    EXPECT_EQ(rig.v().Visitor()->stepRenderCount(), renders + (suppress ? 0 : 1));
    EXPECT_EQ(rig.v().ZoomBox(), box);
    rig.v().OnDrawPanelFrame = nullptr;
    QCoreApplication::processEvents();
  }
}

TEST(QelViewer, ClearanceHighlightAnnouncesTheLayerItZoomedTo) {
  ViewerRig rig;
  int shown = 0;
  rig.v().OnShowLayer = [&](TQelLayerItem*) { ++shown; };
  rig.key('N', {}, true);
  EXPECT_EQ(rig.v().ViewMode(), "Highlight min Cu to edge");
  EXPECT_EQ(shown, 1);
  rig.key('N', {}, true);
  EXPECT_EQ(rig.v().ViewMode(), "Normal view");
  EXPECT_EQ(shown, 1);
}

// D switches the clearance highlight off along with its marks and shows the thinnest lines instead;
// a second D leaves the plain view.
TEST(QelViewer, MinimumLineHighlightSwitchesTheClearanceHighlightOff) {
  ViewerRig rig;
  const auto highlighted = [&] {
    int n = 0;
    const TQelListLayer& layers = rig.b.step().Layers();
    for (qsizetype l = 0; l < layers.Count(); ++l)
      for (qsizetype s = 0; s < layers.GetItem(l)->FSets.Count(); ++s) {
        const TQelListFeature& fl = layers.GetItem(l)->FSets.GetItem(s)->FFeatures;
        for (qsizetype i = 0; i < fl.Count(); ++i) n += fl.GetItem(i)->TempStr().contains(QLatin1String("HIGHLIGHTME!"));
      }
    return n;
  };
  TQelLayerItem& np = rig.b.layer(765);
  np.FLayerID.SetVisible(true);
  set(np).AddFeature(std::make_unique<TQelFeHoleItem>(mm(50, 22), shape<TQelShDrillTool>(np, kMm, false), false));
  rig.b.step().CalculateBoundingBox(true);
  rig.key('N', {}, true);
  ASSERT_TRUE(rig.v().Visitor()->HighlightMinNPClearance());
  ASSERT_GT(highlighted(), 0);
  rig.key('D', {}, true);
  EXPECT_FALSE(rig.v().Visitor()->HighlightMinNPClearance());
  EXPECT_EQ(highlighted(), 0);
  EXPECT_EQ(rig.v().ViewMode(), "Highlight min line");
  rig.key('D', {}, true);
  EXPECT_EQ(rig.v().ViewMode(), "Normal view");
}

// N on a panel whose boards hold the worst clearance: the zoom goes to the first instance's
// feature where that instance, turned a quarter, places it on the panel, grows until its larger
// side is five times the feature's smaller side, shows the feature's layer and hands that layer on.
TEST(QelViewer, ClearanceHighlightOnAPanelZoomsToTheTurnedInstancesFeature) {
  Board b;
  TQelLayerItem& copper = b.layer(1280, false);  // hidden: the highlight shows it
  TQelSetItem& s = set(copper);
  auto* sq = shape<TQelShBasic>(copper, 2 * kMm, ShSquare, 0.f);
  for (auto [x, y] : {std::pair{1.0, 1.0}, {39.0, 1.0}, {39.0, 19.0}, {1.0, 19.0}})
    pad(s, sq, mm(x, y));
  const TQelPoint marker = mm(30, 8);  // a 1 mm pad, 50 um from an unplated 1 mm hole
  pad(s, shape<TQelShBasic>(copper, 1 * kMm, ShRound, 0.f), marker);
  TQelLayerItem& drill = b.layer(765);
  set(drill).AddFeature(std::make_unique<TQelFeHoleItem>(
      TQelPoint(marker.X - 1050000, marker.Y), shape<TQelShDrillTool>(drill, kMm, false), false));
  b.step().CalculateBoundingBox(true);
  b.step().FRouteBox = TQelBox(0, 0, 40 * kMm, 20 * kMm);
  b.board->EmbedStep(2, 2, 2000000, TQelBox(5 * kMm, 5 * kMm, 5 * kMm, 5 * kMm), mm(2, 2), false,
                     false, false, false, PCSNormal);
  auto* panel = dynamic_cast<TQelStepContainer*>(b.board->Step());
  ASSERT_NE(panel, nullptr);
  // The first instance turned a quarter counter-clockwise, standing left of the panel's origin.
  TQelInstanceItem& first = *panel->FInstances.GetItem(0);
  first.FRotation = 90;
  first.FLocation = mm(-30, 10);
  panel->CalculateBoundingBox(true);
  // Its (x, y) lies on the panel at (-30 - y, 10 + x).
  const TQelPoint onPanel = mm(-30 - 8, 10 + 30);

  TQelImage image;
  image.resize(600, 400);
  TQelViewer v(&image);
  v.SetBoard(b.board.get());
  v.DrawStepItem(true);
  TQelLayerItem* shown = nullptr;
  v.OnShowLayer = [&](TQelLayerItem* l) { shown = l; };
  uint16_t key = 'N';
  v.KeyDown(key, {}, true);
  ASSERT_NE(shown, nullptr);
  TQelStepItem& inner = *panel->FEmbeddeds.GetItem(0);
  EXPECT_EQ(shown->LayerID(), 1280);  // the pad's layer, the embedded step's own
  EXPECT_EQ(shown, inner.FLayers.GetFirstItemWithLayerID(1280));
  EXPECT_TRUE(shown->FLayerID.Visible);
  v.DrawStepItem(true);
  const int32_t z = v.Visitor()->ZoomFactor();
  EXPECT_LE(dist(v.Visitor()->ScreenToStepCoordinates({300, 200}), onPanel), 2 * z);
  EXPECT_NE(v.Picture().pixel(300, 200) & 0xFFFFFF, 0u);  // the marker pad, drawn there
  const int64_t larger = std::max(v.ZoomBox().GetWidth(), v.ZoomBox().GetHeight());
  EXPECT_GE(larger, 5 * kMm);
  EXPECT_LT(larger, 6 * kMm);  // one tenth more on each side would pass six times
}

// M turns the board over: the view is mirrored and the step shows the layers of the side now
// facing the viewer; M again turns it back.
TEST(QelViewer, MirrorShowsTheLayersOfTheSideNowFacingTheViewer) {
  ViewerRig rig;
  TQelLayerItem& topCopper = *rig.b.step().FLayers.GetFirstItemWithLayerID(1280);
  TQelLayerItem& bottomCopper = rig.b.layer(1281, false);
  TQelLayerItem& topMask = rig.b.layer(272);
  TQelLayerItem& bottomMask = rig.b.layer(280, false);
  TQelLayerItem& drill = rig.b.layer(765);
  // clang-format off
  const struct { bool mirrored, top, bottom; } rows[] = {
      {true,  false, true},   // the bottom faces the viewer
      {false, true,  false},  // and the top again
  };
  // clang-format on
  rig.hover({300, 200});
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mirrored ? "turned over" : "turned back");
    rig.key('M');
    EXPECT_EQ(rig.v().Visitor()->ViewMir(), r.mirrored);
    EXPECT_EQ(topCopper.FLayerID.Visible, r.top);
    EXPECT_EQ(topMask.FLayerID.Visible, r.top);
    EXPECT_EQ(bottomCopper.FLayerID.Visible, r.bottom);
    EXPECT_EQ(bottomMask.FLayerID.Visible, r.bottom);
    EXPECT_TRUE(drill.FLayerID.Visible);  // through both sides
  }
}

TEST(QelViewer, TakesOnlyTheProductChoosersDrag) {
  ViewerRig rig;
  QMimeData product, text;
  product.setData(QString::fromLatin1(QelProductNumberMime), "P12345");
  text.setText(QStringLiteral("P12345"));
  bool accept = true;
  rig.v().DragOver(&text, {10, 10}, accept);
  EXPECT_FALSE(accept);
  rig.v().DragOver(&product, {10, 10}, accept);
  EXPECT_TRUE(accept);
  rig.v().DragOver(nullptr, {10, 10}, accept);
  EXPECT_FALSE(accept);
}
