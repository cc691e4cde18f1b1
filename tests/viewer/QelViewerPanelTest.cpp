// Editing a panel's boards in the viewer with the panel engine's real facade: selection and the
// move display, the validity search while dragging, temporary drops, cancel against the zoom
// gesture, scored panels, the delete's redraw rules, snap lines, inserting and the overlays.

#include "panel/PanelTestKit.h"
#include "ViewerWidgetsKit.h"
#include "board/QelFeTab.h"
#include "panel/QelManipulations.h"

#include <QMimeData>

using namespace viewertest;

namespace {

// Two boards of 10 x 5 mm side by side, their routs shared (2.4 mm apart), in a 10 mm frame;
// extra boards in a row (or a column) with Count.
struct PanelRig {
  std::unique_ptr<TQelBoard> doc;
  TQelImage image;
  std::unique_ptr<TQelViewer> viewer;
  std::unique_ptr<TQelManipulator> m;
  PointerRecorder pointer;
  ViewerPointer* oldPointer;

  explicit PanelRig(int Count = 2, double Spacing = 2.4, QSize Size = {600, 400}, bool Column = false) {
    oldPointer = setViewerPointer(&pointer);
    doc = makePanel(makeBoard(QStringLiteral("A"), 10, 5), Column ? 1 : Count, Column ? Count : 1,
                    mmBox(10, 10, 10, 10), Column ? mmPoint(0, Spacing) : mmPoint(Spacing, 0));
    image.resize(Size);
    viewer = std::make_unique<TQelViewer>(&image);
    viewer->SetBoard(doc.get());
    m = std::make_unique<TQelManipulator>(doc->Step());
    viewer->SetQelManipulator(m.get());
    viewer->SetEditMode(true);
    viewer->DrawStepItem(true);
  }
  ~PanelRig() {
    viewer.reset();
    setViewerPointer(oldPointer);
  }
  TQelViewer& v() { return *viewer; }
  TQelStepContainer& panel() { return panelOf(*doc); }
  TQelInstanceItem& inst(int i) { return *panel().FInstances.GetItem(i); }
  QPoint screen(TQelPoint p) { return viewer->StepToScreenCoordinates(p); }
  QPoint centreOf(const TQelInstanceItem& i) { return screen(i.BoundBox().GetCenter()); }
  int32_t zoom() const { return viewer->Visitor()->ZoomFactor(); }
  // A left drag from A to B.
  void drag(QPoint a, QPoint b, TShiftState s = {}) {
    TShiftState held = s;
    held.Include(ssLeft);
    viewer->MouseDown(mbLeft, held, a);
    viewer->MouseMove(held, b);
    viewer->MouseUp(mbLeft, s, b);
  }
  // Picks up the board at index i with a short drag across its rout's north edge (the rout runs
  // 1.2 mm outside the board) and returns its location before the move.
  TQelPoint pickUp(int i, TShiftState s = {}) {
    const TQelPoint home = inst(i).FLocation;
    const TQelBox b = inst(i).BoundBox();
    const int32_t x = b.GetCenter().X, y = b.N + mm(1.2);
    drag(screen({x - mm(1), y}), screen({x + mm(1), y}), s);
    return home;
  }
  void key(uint16_t k, TShiftState s = {}) { viewer->KeyDown(k, s, true); }
  TQelInstanceItem& moving() { return *m->SelectedInstances().Last(); }
};

TQelPoint minus(TQelPoint a, TQelPoint b) {
  a.SubstractPoint(b);
  return a;
}

TQelPoint plusPoint(TQelPoint a, TQelPoint b) {
  a.AddPoint(b);
  return a;
}

bool near(TQelPoint a, TQelPoint b, int32_t tol) {
  return std::abs(a.X - b.X) <= tol && std::abs(a.Y - b.Y) <= tol;
}

// Pixels of the colour anywhere in the picture.
int count(const QImage& img, QRgb rgb) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
  return n;
}

}  // namespace

TEST(QelViewerPanel, AClickPicksUpTheBoardAndTheDropPutsItWhereTheMouseLeftIt) {
  PanelRig rig(2, 30);  // 30 mm of free frame between the boards
  const TQelPoint home = minus(rig.pickUp(1), rig.inst(0).FLocation);
  ASSERT_TRUE(rig.v().InstanceIsMoving());
  EXPECT_EQ(rig.panel().FInstances.Count(), 1) << "the facade holds the moving board";
  ASSERT_FALSE(rig.pointer.moves.empty());
  EXPECT_EQ(rig.pointer.moves.back(), rig.image.mapToGlobal(rig.screen(rig.v().GrabLocation())));
  EXPECT_FALSE(rig.v().BmpOfSlctdInst().isNull());

  // Dragged 12 mm to the left in steps, well clear of the other board.
  const QPoint start = rig.screen(rig.v().GrabLocation());
  const int32_t z = rig.zoom();  // the view is refitted after the drop
  const int step = int(std::lround(3.0 * 1e6 / z));
  for (int i = 0; i <= 4; ++i) rig.v().MouseMove({}, start - QPoint(i * step, 0));
  const QImage during = rig.v().Picture().copy();
  rig.v().MouseUp(mbLeft, {}, start - QPoint(4 * step, 0));
  EXPECT_FALSE(rig.v().InstanceIsMoving());
  ASSERT_EQ(rig.panel().FInstances.Count(), 2);
  // The frame follows the boards: the board moved against the other one.
  const TQelInstanceItem& moved = *rig.panel().FInstances.Last();
  const TQelPoint now = minus(moved.FLocation, rig.inst(0).FLocation);
  EXPECT_TRUE(near(minus(now, home), {-4 * step * z, 0}, 10 * z));
  EXPECT_FALSE(moved.FPlacementStatus.TempLoc);
  // The picture of the move showed the board where the mouse was, in the selection colour.
  EXPECT_GT(count(during, 0xFFFFE0), 0);
}

TEST(QelViewerPanel, ShiftFollowsFreelyAndDropsAsATemporaryLocation) {
  PanelRig rig;
  const TQelPoint home = minus(rig.pickUp(1), rig.inst(0).FLocation);
  const QPoint start = rig.screen(rig.v().GrabLocation());
  rig.v().MouseMove({}, start);
  // Onto the other board: with Shift nothing is checked.
  const int32_t z = rig.zoom();
  const QPoint onto = start - QPoint(int(std::lround(6e6 / z)), 0);
  rig.v().MouseMove({ssShift, ssLeft}, onto);
  rig.v().MouseUp(mbLeft, {ssShift}, onto);
  ASSERT_FALSE(rig.v().InstanceIsMoving());
  const TQelInstanceItem& moved = *rig.panel().FInstances.Last();
  EXPECT_TRUE(moved.FPlacementStatus.TempLoc);
  EXPECT_TRUE(near(minus(minus(moved.FLocation, rig.inst(0).FLocation), home), {-6000000, 0}, z));
  // Shown in the temporary colour after the redraw.
  EXPECT_GT(count(rig.v().Picture(), 0xFF0000), 0);
}

TEST(QelViewerPanel, ADiagonalDragIntoABlockedPlaceMovesAlongYOnly) {
  PanelRig rig;
  rig.pickUp(1);
  const QPoint start = rig.screen(rig.v().GrabLocation());
  // 7 mm left (onto the other board, its nearest edge alignment still overlapping) and 3 mm up.
  const QPoint to = start + QPoint(-int(std::lround(7e6 / rig.zoom())), -int(std::lround(3e6 / rig.zoom())));
  const TQelPoint direct = minus(rig.v().ScreenToStepCoordinates(to), rig.v().GrabLocation());
  ASSERT_FALSE(rig.m->ValidMovement(direct, rig.v().SnapEdge(), true, false));
  rig.v().MouseMove({}, start);  // the first move after the pick-up only places the picture
  rig.v().MouseMove({}, to);
  const TQelPoint accepted = rig.v().LastValidSnapMovement();
  EXPECT_EQ(accepted.X, 0) << "the X of the last place";
  EXPECT_NEAR(accepted.Y, 3000000, rig.zoom());
  EXPECT_EQ(rig.v().MouseMovePos(), to);
}

// Letting go of Ctrl while boards move brings them to the pointer as the modifiers now are: the
// move is replayed twice, since the first move after a pick-up only places the picture. Any other
// key let go leaves the move alone.
TEST(QelViewerPanel, ReleasingCtrlReplaysTheMoveToThePointer) {
  for (const uint16_t released : {uint16_t(VK_CONTROL), uint16_t(VK_SHIFT)}) {
    SCOPED_TRACE(released);
    PanelRig rig;
    rig.pickUp(1);
    const QPoint start = rig.screen(rig.v().GrabLocation());
    const QPoint to = start - QPoint(0, int(std::lround(3e6 / rig.zoom())));  // 3 mm up: free
    rig.pointer.at = rig.image.mapToGlobal(to);
    const QPoint before = rig.v().MouseMovePos();
    uint16_t key = released;
    rig.v().KeyUp(key, {});
    ASSERT_TRUE(rig.v().InstanceIsMoving());
    if (released == VK_CONTROL) {
      EXPECT_EQ(rig.v().MouseMovePos(), to);
      EXPECT_EQ(rig.v().LastValidSnapMovement().X, 0);
      EXPECT_NEAR(rig.v().LastValidSnapMovement().Y, 3000000, rig.zoom());
    } else {
      EXPECT_EQ(rig.v().MouseMovePos(), before);
      EXPECT_EQ(rig.v().LastValidSnapMovement(), TQelPoint(0, 0));
    }
  }
}

// A fast move that jumps past the place where the board's rout meets its neighbour's, into the
// neighbour, snaps back onto that place: the snap reaches as far as the mouse travelled, in X for
// boards in a row, in Y for boards in a column.
TEST(QelViewerPanel, AFastMovePastTheNeighboursEdgeSnapsOntoIt) {
  for (bool column : {false, true}) {
    SCOPED_TRACE(column ? "column" : "row");
    PanelRig rig(2, 30, {600, 400}, column);  // 30 mm of free frame between the boards
    const TQelPoint home = minus(rig.pickUp(1), rig.inst(0).FLocation);
    const QPoint start = rig.screen(rig.v().GrabLocation());
    rig.v().MouseMove({}, start);
    const int32_t z = rig.zoom();
    // Pixels towards the other board (step X falls to the left, step Y falls downwards).
    const auto toward = [&](int pixels) { return column ? QPoint(0, pixels) : QPoint(-pixels, 0); };
    const auto along = [&](TQelPoint p) { return column ? p.Y : p.X; };
    const auto across = [&](TQelPoint p) { return column ? p.X : p.Y; };
    // Where the routs are shared the boards stand 2.4 mm apart: 27.6 mm closer.
    const int32_t shared = -27600000;
    const int before = int(std::lround((27600000 - 20.0 * z) / z));  // 20 pixels short of it
    rig.v().MouseMove({}, start + toward(before));
    ASSERT_NEAR(along(rig.v().LastValidSnapMovement()), -before * int64_t(z), z);
    // 40 pixels at once: 20 pixels into the other board's rout, beyond the 10 pixel snap.
    const QPoint past = start + toward(before + 40);
    ASSERT_FALSE(rig.m->ValidMovement(
        minus(rig.v().ScreenToStepCoordinates(past), rig.v().GrabLocation()), rig.v().SnapEdge(),
        true, false));
    rig.v().MouseMove({}, past);
    EXPECT_NEAR(along(rig.v().LastValidSnapMovement()), shared, 1000);
    EXPECT_EQ(across(rig.v().LastValidSnapMovement()), 0);
    rig.v().MouseUp(mbLeft, {}, past);
    ASSERT_FALSE(rig.v().InstanceIsMoving());
    const TQelPoint now = minus(rig.panel().FInstances.Last()->FLocation, rig.inst(0).FLocation);
    EXPECT_NEAR(along(now) - along(home), shared, 1000);
  }
}

TEST(QelViewerPanel, RightClickCancelsWhileARightDragZooms) {
  // clang-format off
  const struct { const char* name; QPoint drag; bool cancelled; } kCases[] = {
      {"ClickWithin4Pixels", {4, -4}, true},
      {"DragOf5PixelsZooms", {60, -40}, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PanelRig rig;
    const TQelPoint home = rig.pickUp(1);
    const TQelBox box = rig.v().ZoomBox();
    const QPoint p(300, 200);
    rig.v().MouseMove({}, p);
    rig.v().MouseDown(mbRight, {ssRight}, p);
    rig.v().MouseMove({ssRight}, p + c.drag);
    rig.v().MouseUp(mbRight, {}, p + c.drag);
    EXPECT_EQ(rig.v().InstanceIsMoving(), !c.cancelled);
    if (c.cancelled) {
      EXPECT_EQ(rig.panel().FInstances.Count(), 2);
      EXPECT_EQ(rig.panel().FInstances.Last()->FLocation, home);
      EXPECT_EQ(rig.v().ZoomBox(), box);
    } else {
      EXPECT_LT(rig.v().ZoomBox().GetWidth(), box.GetWidth());
      rig.key(VK_ESCAPE);
      EXPECT_FALSE(rig.v().InstanceIsMoving());
      EXPECT_EQ(rig.panel().FInstances.Count(), 2);
    }
  }
}

// Home fits the panel; End fits it together with a board left 100 mm east of the frame.
TEST(QelViewerPanel, EndFitsTheBoardsOutsideTheFrameToo) {
  PanelRig rig;
  rig.key(VK_HOME);
  const TQelBox home = rig.v().ZoomBox();
  TQelInstanceItem& away = rig.inst(1);
  away.FLocation.X += 100 * kMm;
  away.CalculateBoundingBox(true);
  const int32_t awayEast = away.BoundBox().E;
  rig.key(VK_HOME);
  EXPECT_EQ(rig.v().ZoomBox(), home);
  EXPECT_LT(home.E, awayEast - 50 * kMm);  // the frame ends some 90 mm west of the board
  rig.key(VK_END);
  const TQelBox all = rig.v().ZoomBox();
  EXPECT_EQ(all.E - awayEast, rig.v().ZoomMargin());
  EXPECT_EQ(all.W, home.W);
  EXPECT_EQ(all.S, home.S);
  EXPECT_EQ(all.N, home.N);
}

TEST(QelViewerPanel, AScoredPanelSelectsOnlyForScrapMarks) {
  PanelRig rig;
  ASSERT_TRUE(rig.panel().SetScoring(false, true, TQelPoint(), false, false));
  ASSERT_TRUE(rig.panel().GetHasScoring());
  rig.pickUp(0);
  EXPECT_FALSE(rig.v().InstanceIsMoving());
  EXPECT_TRUE(rig.m->SelectedInstances().IsEmpty());

  int scrapped = 0;
  rig.m->OnManipulated = [&](const void* sender) { scrapped += sender != rig.m.get(); };
  rig.v().SetScrapMode(true);
  const TQelPoint target = rig.inst(0).FLocation;
  rig.pickUp(0, {ssShift});
  EXPECT_FALSE(rig.v().InstanceIsMoving());
  EXPECT_EQ(scrapped, 1);
  EXPECT_EQ(rig.m->LastScrapSelect(), target);
}

// A board marked as scrap shows its red cross, and keeps it through a full redraw of the panel.
TEST(QelViewerPanel, ScrappedBoardsKeepTheirMarkThroughRedraws) {
  PanelRig rig;
  ASSERT_TRUE(rig.panel().SetScoring(false, true, TQelPoint(), false, false));
  rig.v().DrawStepItem(true);
  const int red = count(rig.v().Picture(), 0xFF0000);
  rig.v().SetScrapMode(true);
  rig.pickUp(1, {ssShift});
  const int marked = count(rig.v().Picture(), 0xFF0000);
  EXPECT_GT(marked, red);
  rig.v().DrawStepItem(true);
  EXPECT_EQ(count(rig.v().Picture(), 0xFF0000), marked);
  // Marked twice, the board still has one cross; the other board gets its own.
  rig.pickUp(1, {ssShift});
  EXPECT_EQ(count(rig.v().Picture(), 0xFF0000), marked);
  rig.pickUp(0, {ssShift});
  EXPECT_GT(count(rig.v().Picture(), 0xFF0000), marked);
}

// While the panel is edited, perforation holes on copper are ringed in yellow once the facade has
// found them, and the rings go once it finds none.
TEST(QelViewerPanel, TabHolesOnCopperAreRingedWhileEditing) {
  PanelRig rig(1);
  TQelInstanceItem& inst = rig.inst(0);
  TQelLayerItem& top = *inst.FStep->FLayers.GetFirstItemWithLayerID(1280);
  top.AddFeature(std::make_unique<TQelFePadItem>(mmPoint(5, 0.3), top.FShapes.GetItem(0)));  // at the bottom edge
  rig.panel().FTabShapes.Add(std::make_unique<TQelShTab>(mm(2), mm(0.5), mm(0.25), 0, 0, 0));
  auto* shape = static_cast<TQelShTab*>(rig.panel().FTabShapes.First());
  for (bool cw : {false, true}) {  // the hole row on the board's side of the rout
    inst.FTabs.Clear();
    inst.AddTab(mmPoint(5, -1.2), shape, mm(2.4), 0, cw, true, true, TlCenter, 0, 0, false);
    if (!rig.panel().GetTabHoleCprConflicts().isEmpty()) break;
  }
  ASSERT_FALSE(rig.panel().GetTabHoleCprConflicts().isEmpty());
  // The rings are drawn in yellow over what is there: red and green full.
  const auto yellowish = [&] {
    const QImage& img = rig.v().Picture();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += qRed(img.pixel(x, y)) == 255 && qGreen(img.pixel(x, y)) == 255;
    return n;
  };
  rig.v().DrawStepItem(true);
  const int unringed = yellowish();  // the facade has not looked yet
  rig.m->SetTabHoleCprConflicts();
  rig.v().DrawStepItem(true);
  EXPECT_GT(yellowish(), unringed);
  static_cast<TQelFeTabItem*>(inst.FTabs.First())->SetLocation(mmPoint(9, -1.2));
  rig.m->SetTabHoleCprConflicts();
  rig.v().DrawStepItem(true);
  EXPECT_EQ(yellowish(), unringed);
}

// Zoomed in so far that the moving board is more than eight views wide, it gets no picture of its
// own and is drawn straight onto the view, following the mouse.
TEST(QelViewerPanel, ASelectionFarLargerThanTheViewIsStillDrawnWhileMoving) {
  PanelRig rig(2, 30, QSize(60, 32));
  const TQelBox b = rig.inst(1).BoundBox();
  const TQelPoint edge(b.GetCenter().X, b.N + mm(1.2));
  // 1.5 x 0.8 mm in view: the board's 12.4 x 7.4 mm route box is over eight views either way.
  rig.v().SetZoomBox(TQelBox(edge.X - mm(0.75), edge.Y - mm(0.4), edge.X + mm(0.75), edge.Y + mm(0.4)));
  rig.v().DrawStepItem(true);
  rig.drag(rig.screen({edge.X - mm(0.7), edge.Y}), rig.screen({edge.X + mm(0.7), edge.Y}));  // along its rout
  ASSERT_TRUE(rig.v().InstanceIsMoving());
  EXPECT_TRUE(rig.v().BmpOfSlctdInst().isNull());
  // A little to the left the board's outline still crosses the view in the selection colour.
  const QPoint start = rig.screen(rig.v().GrabLocation());
  rig.v().MouseMove({}, start - QPoint(5, 0));
  EXPECT_GT(count(rig.v().Picture(), 0xFFFFE0), 0);
  rig.key(VK_ESCAPE);
  EXPECT_FALSE(rig.v().InstanceIsMoving());
}

TEST(QelViewerPanel, LockModifiersLockInsteadOfMoving) {
  PanelRig rig;
  rig.pickUp(1, {ssShift, ssCtrl});
  EXPECT_FALSE(rig.v().InstanceIsMoving());
  ASSERT_EQ(rig.panel().FInstances.Count(), 2);
  bool anyLocked = false;
  for (int i = 0; i < 2; ++i) anyLocked |= rig.inst(i).FPlacementStatus.Locked;
  EXPECT_TRUE(anyLocked);
  rig.v().DrawStepItem(true);
  EXPECT_GT(count(rig.v().Picture(), 0x0000FF), 0) << "locked boards are outlined in blue";
}

TEST(QelViewerPanel, ShiftAltCtrlBoxFormsALockGroupOutlinedAsOne) {
  PanelRig rig(3);
  // A box from the first board's rout to the second's: both boards, grouped. (Shift+Alt alone
  // asks for the object report.)
  const TQelBox b0 = rig.inst(0).BoundBox(), b1 = rig.inst(1).BoundBox();
  rig.drag(rig.screen({b0.W - mm(2), b0.S - mm(2)}), rig.screen({b1.E - mm(1.5), b1.N + mm(2)}), {ssShift, ssAlt, ssCtrl});
  EXPECT_FALSE(rig.v().InstanceIsMoving());
  int grouped = 0;
  const TQelInstanceItem* single = nullptr;
  for (int i = 0; i < 3; ++i) {
    grouped += rig.inst(i).FPlacementStatus.LockGroupID != 0;
    if (rig.inst(i).FPlacementStatus.LockGroupID == 0) single = &rig.inst(i);
  }
  EXPECT_EQ(grouped, 2);
  ASSERT_NE(single, nullptr);
  rig.v().DrawStepItem(true);
  const QRgb sky = ((QelSkyBlue & 0xFF) << 16) | (QelSkyBlue & 0xFF00) | ((QelSkyBlue >> 16) & 0xFF);
  // The group's outline runs round both boards: along the south edge under the first and the
  // second, not under the third.
  const int y = rig.screen({0, b0.S - mm(1.2)}).y();
  auto skyNear = [&](int x) {
    for (int dy = -3; dy <= 3; ++dy)
      if ((rig.v().Picture().pixel(x, y + dy) & 0xFFFFFF) == sky) return true;
    return false;
  };
  EXPECT_TRUE(skyNear(rig.screen(b0.GetCenter()).x()));
  EXPECT_TRUE(skyNear(rig.screen(b1.GetCenter()).x()));
  EXPECT_FALSE(skyNear(rig.screen(single->BoundBox().GetCenter()).x()));
}

TEST(QelViewerPanel, CtrlClickCopies) {
  PanelRig rig(2, 30);
  rig.pickUp(1, {ssCtrl});
  ASSERT_TRUE(rig.v().InstanceIsMoving());
  EXPECT_TRUE(rig.m->InstanceCopy());
  EXPECT_EQ(rig.panel().FInstances.Count(), 2) << "the original stays";
  // The mouse starts at a place the copy may go, not on the original.
  const TQelPoint start = minus(rig.v().ScreenToStepCoordinates(rig.v().MouseDownPos()), rig.v().GrabLocation());
  EXPECT_TRUE(rig.m->ValidMovement(start, rig.v().SnapEdge(), true, false));
}

TEST(QelViewerPanel, DeleteRefreshesOnlyWhenSizeAndCopperFillStay) {
  // clang-format off
  const struct { const char* name; bool fill; bool refreshOnly; } kCases[] = {
      {"NoFillSameSize", false, true},
      {"CopperFill",     true,  false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    PanelRig rig(3);
    rig.m->SetStaticFrame(true);
    if (c.fill) rig.panel().AddCopperFill(true, false, false, mm(0.3));
    rig.v().DrawStepItem(true);
    const TQelBox frame = rig.panel().BoundBox();
    rig.pickUp(1);  // the middle board: the panel keeps its size
    ASSERT_TRUE(rig.v().InstanceIsMoving());
    ASSERT_TRUE(rig.v().ZoomInCentered(0.1f));
    const TQelBox zoomed = rig.v().ZoomBox();
    rig.key(VK_DELETE);
    EXPECT_FALSE(rig.v().InstanceIsMoving());
    EXPECT_EQ(rig.panel().FInstances.Count(), 2);
    EXPECT_EQ(rig.panel().BoundBox(), frame);
    // A refresh keeps the zoomed view; otherwise the view is refitted and drawn again.
    EXPECT_EQ(rig.v().ZoomBox() == zoomed, c.refreshOnly);
  }
}

TEST(QelViewerPanel, SnapLinesCrossTheBoardAtAnEdgeOrACorner) {
  PanelRig rig;
  rig.pickUp(1);
  const QPoint start = rig.screen(rig.v().GrabLocation());
  const int px = int(std::lround(0.4e6 / rig.zoom()));
  // Up by 0.4 mm: the Y snaps back to the other board's edges.
  rig.v().MouseMove({}, start);
  rig.v().MouseMove({}, start + QPoint(0, -px));
  const QRect l1 = rig.v().PrevSnapLine1(), l2 = rig.v().PrevSnapLine2();
  ASSERT_FALSE(l1.isNull()) << "the edge snap shows a line";
  const TQelBox b = rig.panel().BoundBox();
  const bool horizontal = l1.top() == l1.bottom();
  const bool vertical = l1.left() == l1.right();
  EXPECT_TRUE(horizontal || vertical);
  if (horizontal) {
    EXPECT_EQ(l1.left(), rig.screen({b.W, 0}).x());
    EXPECT_EQ(l1.right(), rig.screen({b.E, 0}).x());
  }
  if (!l2.isNull()) {
    EXPECT_NE(l2.top() == l2.bottom(), horizontal) << "a corner crosses";
  }
  // Moving with Shift: no snapping; the lines go and the picture is as before them.
  rig.v().MouseMove({ssShift, ssLeft}, start + QPoint(3 * px, -3 * px));
  rig.v().MouseMove({ssLeft}, start + QPoint(3 * px, -3 * px));
  EXPECT_TRUE(rig.v().PrevSnapLine1().isNull() || rig.v().PrevSnapLine1() != l1);
}

TEST(QelViewerPanel, InsertedBoardFollowsTheMouseAndEscDeletesIt) {
  PanelRig rig(2, 30);
  const QPoint at(300, 200);
  rig.v().SetMouseMovePos(at);
  rig.v().InsertNewInstance(0, 0, 0);
  ASSERT_TRUE(rig.v().InstanceIsMoving());
  ASSERT_EQ(rig.m->SelectedInstances().Count(), 1);
  EXPECT_EQ(rig.pointer.moves.back(), rig.image.mapToGlobal(rig.v().MouseDownPos()));
  rig.key(VK_ESCAPE);
  EXPECT_FALSE(rig.v().InstanceIsMoving());
  EXPECT_EQ(rig.panel().FInstances.Count(), 2) << "a cancelled insert leaves nothing behind";
}

// The board turns a quarter about the point it is held by (on its rout, 1.2 mm above its north
// edge) and the drop puts it down turned, 8 mm to the left of where it turned.
TEST(QelViewerPanel, SpaceTurnsTheMovingBoardsAndDropKeepsTheTurn) {
  PanelRig rig(2, 30);
  const TQelPoint other = rig.inst(0).FLocation;
  const TQelBox b = rig.inst(1).BoundBox();
  rig.pickUp(1);
  const TQelPoint g = rig.v().GrabLocation();
  ASSERT_EQ(g.Y, b.N + mm(1.2));
  const QSize before = rig.v().BmpOfSlctdInst().size();
  rig.v().MouseMove({}, rig.screen(g));
  rig.key(VK_SPACE);
  EXPECT_EQ(rig.m->RotSelInst(), 90);
  const QSize after = rig.v().BmpOfSlctdInst().size();
  EXPECT_NEAR(after.width(), before.height(), 2);
  EXPECT_NEAR(after.height(), before.width(), 2);

  const int32_t z = rig.zoom();
  const QPoint to = rig.screen(g) - QPoint(int(std::lround(8e6 / z)), 0);
  rig.v().MouseMove({}, to);
  rig.v().MouseUp(mbLeft, {}, to);
  ASSERT_FALSE(rig.v().InstanceIsMoving());
  ASSERT_EQ(rig.panel().FInstances.Count(), 2);
  const TQelInstanceItem& turned = *rig.panel().FInstances.Last();
  EXPECT_EQ(turned.FRotation, 90.f);
  EXPECT_FALSE(turned.FPlacementStatus.TempLoc);
  // Counter-clockwise about g: x' = g.X - (y - g.Y), y' = g.Y + (x - g.X); then 8 mm west. The
  // frame may have grown, so the place is taken against the board that stayed.
  const TQelPoint shift = minus(rig.inst(0).FLocation, other);
  const TQelBox now = turned.BoundBox();
  EXPECT_EQ(now.GetWidth(), b.GetHeight());
  EXPECT_EQ(now.GetHeight(), b.GetWidth());
  const TQelPoint sw(g.X - (b.N - g.Y) - mm(8), g.Y + (b.W - g.X));
  EXPECT_TRUE(near(minus(now.SW(), shift), sw, z)) << now.W - shift.X << ", " << now.S - shift.Y;
}

// A copy starts on its original, where it may not stay. Moved with Shift onto the other board and
// then a little further without, it has had no valid place: that move is ignored (nothing drawn,
// the mouse position kept), and a drop there is refused and leaves it moving, with the panel
// untouched and the positions kept for the next drag.
TEST(QelViewerPanel, ACopyWithoutAValidPlaceIgnoresTheMoveAndRefusesTheDrop) {
  PanelRig rig;
  rig.pickUp(1, {ssCtrl});
  ASSERT_TRUE(rig.m->InstanceCopy());
  const TQelPoint g = rig.v().GrabLocation();
  const TQelPoint homes[2] = {rig.inst(0).FLocation, rig.inst(1).FLocation};
  ASSERT_FALSE(rig.m->ValidMovement(TQelPoint(), rig.v().SnapEdge(), true, false));
  const QPoint onto = rig.screen(plusPoint(g, minus(homes[0], homes[1])));
  rig.v().MouseMove({ssShift, ssLeft}, onto);
  ASSERT_EQ(rig.v().MouseMovePos(), onto);
  const TQelPoint lastValid = rig.v().LastValidSnapMovement();
  const QImage shown = rig.v().Picture().copy();

  const QPoint further = onto + QPoint(3, 2);
  rig.v().MouseMove({ssLeft}, further);
  EXPECT_EQ(rig.v().MouseMovePos(), onto);
  EXPECT_EQ(rig.v().LastValidSnapMovement(), lastValid);
  EXPECT_TRUE(rig.v().Picture() == shown) << "nothing is drawn";

  const QPoint down = rig.v().MouseDownPos();
  rig.v().MouseUp(mbLeft, {}, further);
  EXPECT_TRUE(rig.v().InstanceIsMoving());
  EXPECT_EQ(rig.m->SelectedInstances().Count(), 1);
  ASSERT_EQ(rig.panel().FInstances.Count(), 2);
  EXPECT_EQ(rig.inst(0).FLocation, homes[0]);
  EXPECT_EQ(rig.inst(1).FLocation, homes[1]);
  EXPECT_EQ(rig.v().MouseDownPos(), down);
  EXPECT_EQ(rig.v().MouseMovePos(), onto);
  rig.key(VK_ESCAPE);
  EXPECT_FALSE(rig.v().InstanceIsMoving());
  EXPECT_EQ(rig.panel().FInstances.Count(), 2) << "the cancelled copy is gone";
}

// With route directions shown (Shift+P) the render marks each board's rout with arrows, and the
// pass over the placed boards draws the rout's whole path in the route-direction colour, so it
// runs along the board's north edge well away from the arrow in its middle.
TEST(QelViewerPanel, RouteDirectionsDrawTheWholeRoutPathOverTheBoards) {
  PanelRig rig;
  constexpr QRgb routeDir = 0xFF4500;  // the route-direction colour as the picture holds it
  const TQelBox b = rig.inst(0).BoundBox();
  const QPoint onRout = rig.screen({b.W + mm(1), b.N + mm(1.2)});
  const auto pathShown = [&] {
    for (int dy = -2; dy <= 2; ++dy)
      if ((rig.v().Picture().pixel(onRout + QPoint(0, dy)) & 0xFFFFFF) == routeDir) return true;
    return false;
  };
  EXPECT_FALSE(pathShown());
  rig.key('P', {ssShift});
  ASSERT_TRUE(rig.v().Visitor()->ShowRouteDirections());
  EXPECT_TRUE(pathShown());
  rig.key('P', {ssShift});
  EXPECT_FALSE(pathShown());
  EXPECT_EQ(count(rig.v().Picture(), routeDir), 0);
}

// With nothing moving Space turns the board under the mouse by half a turn about its centre, and
// Shift+Space flips it; the other board stays as it was and nothing starts moving.
TEST(QelViewerPanel, SpaceTurnsOrFlipsTheBoardUnderTheMouse) {
  for (const bool shift : {false, true}) {
    SCOPED_TRACE(shift ? "Shift+Space" : "Space");
    PanelRig rig(2, 30);
    const TQelPoint centre = rig.inst(1).BoundBox().GetCenter();
    const TQelPoint other = rig.inst(0).FLocation;
    rig.v().MouseMove({}, rig.screen(centre));
    rig.key(VK_SPACE, shift ? TShiftState{ssShift} : TShiftState{});
    EXPECT_FALSE(rig.v().InstanceIsMoving());
    EXPECT_TRUE(rig.m->SelectedInstances().IsEmpty());
    ASSERT_EQ(rig.panel().FInstances.Count(), 2);
    const TQelInstanceItem* turned = rig.panel().GetInstanceByLocation(centre);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(turned->BoundBox().GetCenter(), centre);
    EXPECT_EQ(turned->FRotation, shift ? 0.f : 180.f);
    EXPECT_EQ(turned->FStep->Name(), QString::fromLatin1(shift ? "AFlipped" : "A"));
    const TQelInstanceItem* kept = rig.panel().GetInstanceByLocation(rig.inst(0).BoundBox().GetCenter());
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, turned);
    EXPECT_EQ(kept->FLocation, other);
    EXPECT_EQ(kept->FRotation, 0.f);
    EXPECT_EQ(kept->FStep->Name(), QStringLiteral("A"));
  }
}

// Space over no board with boards selected takes the last of them by its rout where it runs nearest
// the board's location: the board starts at its location and the rout's path passes 1.2 mm outside
// it, so that point lies 1.2 mm west or south of the location.
TEST(QelViewerPanel, SpaceOverNoBoardHoldsTheSelectionByItsNearestRoutPoint) {
  PanelRig rig(2, 30);
  TQelPoint closest;
  const TQelBox b = rig.inst(1).BoundBox();
  ASSERT_TRUE(rig.m->SelectInstances(b.SW(), b.NE(), closest, false, false));
  ASSERT_EQ(rig.m->SelectedInstances().Count(), 1);
  const TQelPoint location = rig.m->SelectedInstances().Last()->FLocation;
  const TQelPoint gap{(rig.inst(0).BoundBox().E + b.W) / 2, b.GetCenter().Y};
  rig.v().MouseMove({}, rig.screen(gap));
  rig.key(VK_SPACE);
  const TQelPoint grab = rig.v().GrabLocation();
  const std::pair<int32_t, int32_t> offset{grab.X - location.X, grab.Y - location.Y};
  EXPECT_TRUE(offset == std::pair(-mm(1.2), 0) || offset == std::pair(0, -mm(1.2)))
      << offset.first << ", " << offset.second;
  EXPECT_EQ(rig.panel().FInstances.Count(), 2);
  EXPECT_EQ(rig.inst(1).FRotation, 0.f);
}

TEST(QelViewerPanel, ScrapMarkAndCouponLocation) {
  PanelRig rig;
  const int red = count(rig.v().Picture(), 0xFF0000);
  rig.v().DrawScrapMark(rig.inst(0).FLocation);
  EXPECT_GT(count(rig.v().Picture(), 0xFF0000), red);
  const QPoint p = rig.v().GetVldCouponLoc(QPoint(300, 200));
  EXPECT_EQ(p, rig.screen(rig.m->CalculateCouponDimensions(rig.v().ScreenToStepCoordinates(QPoint(300, 200)))));
}

TEST(QelViewerPanel, DragOverTakesOnlyTheProductNumber) {
  PanelRig rig;
  bool accept = true;
  QMimeData text;
  text.setText(QStringLiteral("4711"));
  rig.v().DragOver(&text, {10, 10}, accept);
  EXPECT_FALSE(accept);
  QMimeData product;
  product.setData(QString::fromLatin1(QelProductNumberMime), "4711");
  rig.v().DragOver(&product, {10, 10}, accept);
  EXPECT_TRUE(accept);
}

// Boards placed in a fixed frame snap to its inner edge, grown by half a rout so that a board's
// rout may touch the frame; without a fixed frame, or without boards, there is nothing to snap to.
TEST(QelViewerPanel, SnapEdgeIsTheFramesInnerEdgeOnlyForAFixedFrameWithBoards) {
  PanelRig rig;
  const TQelBox frame = mmBox(10, 8, 6, 4);
  rig.v().SetPanelFrame(frame);
  EXPECT_EQ(rig.v().SnapEdge(), TQelBox(0, 0, 0, 0)) << "the frame may still grow";

  rig.m->SetStaticFrame(true);
  rig.v().SetPanelFrame(frame);
  const TQelBox b = rig.panel().BoundBox();
  const int32_t halfRout = rig.panel().FEmbeddeds.First()->RouteWidth() / 2;
  ASSERT_GT(halfRout, 0);
  EXPECT_EQ(rig.v().SnapEdge(), TQelBox(b.W + mm(10) - halfRout, b.S + mm(8) - halfRout,
                                        b.E - mm(6) + halfRout, b.N - mm(4) + halfRout));

  auto empty = std::make_unique<TQelBoard>(false);
  auto bare = std::make_unique<TQelStepContainer>(empty.get());
  bare->FRouteBox = mmBox(0, 0, 50, 50);
  TQelStepContainer* raw = bare.get();
  empty->SetStep(std::move(bare));
  raw->SetBoundBox(mmBox(0, 0, 50, 50));
  raw->AddFrameLayers();
  rig.v().SetBoard(empty.get());
  rig.v().SetPanelFrame(frame);
  EXPECT_EQ(rig.v().SnapEdge(), TQelBox(0, 0, 0, 0)) << "a panel without boards";
  rig.v().SetBoard(rig.doc.get());
}

// A board replaced while editing: the facade lets go of the old panel (its pending move cancelled
// there, the picked-up board back in place) and edits the new one, so that nothing reaches the
// old panel once its owner frees it.
TEST(QelViewerPanel, TheFacadeFollowsAReplacedBoard) {
  PanelRig rig;
  const TQelPoint home = rig.pickUp(0);
  ASSERT_TRUE(rig.m->Move());
  auto other =
      makePanel(makeBoard(QStringLiteral("B"), 8, 4), 3, 1, mmBox(10, 10, 10, 10), mmPoint(2.4, 0));
  rig.v().SetBoard(other.get());
  EXPECT_EQ(rig.m->Step(), other->Step());
  EXPECT_FALSE(rig.m->Move());
  EXPECT_TRUE(rig.m->SelectedInstances().IsEmpty());
  ASSERT_EQ(rig.panel().FInstances.Count(), 2);
  EXPECT_TRUE(rig.inst(0).FLocation == home || rig.inst(1).FLocation == home);
  rig.doc.reset();  // the old board's owner frees it: the viewer and the facade never look back
  rig.key(VK_ESCAPE);
  rig.v().DrawStepItem(true);
  EXPECT_EQ(panelOf(*other).FInstances.Count(), 3);
  rig.v().SetBoard(nullptr);  // before the board goes
}
