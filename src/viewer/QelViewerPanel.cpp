// Editing a panel's boards in the viewer: selection, the move display that follows the mouse
// with snapping and a validity search, snap lines, drop and cancel, turning, deleting, inserting,
// scrap marks and the instance overlays drawn after every render. Every change of the model is
// asked of the panel engine's facade; the viewer does the screen side.

#include "board/QelData.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelPanelGeometry.h"
#include "viewer/QelViewer.h"

#include <QPainter>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace {

// Both points come by value, so the in-place addition changes a local copy and the caller's points
// stay as they were.
TQelPoint plus(TQelPoint A, TQelPoint B) {
  A.AddPoint(B);
  return A;
}

TQelPoint minus(TQelPoint A, TQelPoint B) {
  A.SubstractPoint(B);
  return A;
}

// The visitor drawing on a picture with the viewer's mapping, its canvas and pen put back after.
class PictureCanvas {
public:
  // The old offset and pen are read in the initialiser list, before the body changes the visitor.
  // Subtracting AShift from the offset makes the view pixel AShift land on pixel (0, 0) of the
  // picture, which lets a small picture stand for one part of the view; the default shift of zero
  // draws at the view's own place.
  PictureCanvas(TQelDrawVisitor& AVisitor, QImage& APicture, TQelCanvas& AMapCanvas, QPoint AShift = {})
      : v(AVisitor), canvas(APicture), mapCanvas(AMapCanvas), offset(AVisitor.Offset()),
        color(AVisitor.GetPenColor()), mode(AVisitor.GetPenMode()), width(AVisitor.GetPenWidth()) {
    v.SetCanvas(&canvas);
    v.SetOffset({offset.X - AShift.x(), offset.Y - AShift.y()});
    v.SetCanvasZoomFactor();
  }
  // The pen goes back while the picture's canvas is still set. That canvas is then released before
  // the visitor returns to the map canvas, so the caller may use the picture as soon as the object
  // is gone.
  ~PictureCanvas() {
    v.SetColor(color);
    v.SetPenMode(mode);
    v.SetPenWidth(width);
    canvas.Release();
    v.SetOffset(offset);
    v.SetCanvas(&mapCanvas);
    mapCanvas.Release();
  }
  // A copy would put the visitor's state back a second time, possibly after someone else had
  // changed it.
  PictureCanvas(const PictureCanvas&) = delete;
  PictureCanvas& operator=(const PictureCanvas&) = delete;

private:
  TQelDrawVisitor& v;
  TQelCanvas canvas;
  TQelCanvas& mapCanvas;
  TQelPoint offset;
  TColor color;
  int mode;
  int32_t width;
};

// A missing instance or step counts as width 0, so callers can pass the last selected instance
// without testing it first.
int32_t routeWidthOf(const TQelInstanceItem* I) {
  return I && I->FStep ? I->FStep->RouteWidth() : 0;
}

}  // namespace

// Null means no board, an empty step or a step that is not a container. The editing methods here
// use that answer as their test for a panel.
TQelStepContainer* TQelViewer::panel() const {
  return FBoard && !FBoard->StepIsEmpty() ? dynamic_cast<TQelStepContainer*>(FBoard->Step()) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Selection

void TQelViewer::selectInstances(TShiftState Shift, QPoint P) {
  TQelStepContainer* p = panel();
  // A press position of (0, 0) stands for no recorded press, so there is no start point for a
  // selection box.
  if (!p || !FQelManipulator || FMouseDownPos == QPoint(0, 0)) return;
  // Alt without Shift selects nothing, scored panel or not. Alt with Shift passes on an unscored
  // panel, where it becomes the lock-group gesture below.
  const bool shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt);
  // A scored panel takes selections only for scrap marks.
  if (!((ScrapMode() && shift) || !(p->GetHasScoring() || (alt && !shift)))) return;
  // The whole set is compared here, while the next test looks at single keys. Ctrl+Shift+Alt is
  // therefore a lock-group selection and not a locked one, and the two flags are never both true.
  const bool selectLocked = Shift == TShiftState{ssShift, ssCtrl};
  const bool selectLockGroup = shift && alt;
  TQelManipulator& m = *FQelManipulator;
  TQelPoint closest;
  const TQelPoint p1 = ScreenToStepCoordinates(FMouseDownPos);
  const TQelPoint p2 = ScreenToStepCoordinates(P);
  if (m.SelectInstances(p1, p2, closest, selectLocked, selectLockGroup)) {
    FGrabLocation = closest;
    if (FScrapMode) {
      if (m.ScrapInstance() == 1) {
        // The marks are kept for one panel at a time, so marking on another panel starts a new
        // list. A location already in the list is not added again.
        if (fScrapPanel != p) fScrapMarks.clear();
        fScrapPanel = p;
        if (std::find(fScrapMarks.begin(), fScrapMarks.end(), m.LastScrapSelect()) == fScrapMarks.end())
          fScrapMarks.push_back(m.LastScrapSelect());
      }
    } else if (EditMode()) {
      if (selectLocked) {
        m.LockInstancesInPlace();
      } else if (selectLockGroup) {
        m.LockInstancesTogether();
      } else {
        // The answer is remembered until the boards are dropped: dropSelection then calls
        // RemoveSolderMaskFromTabs if it was true, and clears it.
        FHasSoldermaskRemovalTabs = m.RemoveSolderMaskOpeningsFromTabs();
        if (Shift == TShiftState{ssCtrl})
          m.CopyInstance();
        else
          m.SetMove(true);
        startMoveDisplay(closest);
        // startMoveDisplay has just moved FMouseDownPos to the grab point or, for a copy, to the
        // place found for it. Putting the pointer there makes the pointer and the moving picture
        // start together.
        if (FImage) viewerPointer().setPos(FImage->mapToGlobal(FMouseDownPos));
      }
    } else {
      m.CancelMove(FGrabLocation);
    }
  }
  Refresh();
}

// ---------------------------------------------------------------------------------------------
// The move display

void TQelViewer::setUpdateBoxToSelection() {
  // Needs a selection and throws without one, which is why the cancel methods test for an empty
  // list first. The box is widened by the last board's rout width so that the rout around the
  // boards is covered too.
  TQelListInstance& sel = FQelManipulator->SelectedInstances();
  if (sel.IsEmpty()) throw EAssertionFailed(QStringLiteral("QelViewer: no selected instance to move"));
  TQelBox b = sel.RouteBox();
  b.Expand(routeWidthOf(sel.Last()));
  FVisitor->SetUpdateBox(b);
}

// The order matters: the panel is drawn without the selection first, then the grab point is set,
// and only then is the selection's picture rendered, because its offset is measured from the grab
// point.
void TQelViewer::startMoveDisplay(TQelPoint ARefPoint) {
  setUpdateBoxToSelection();
  DrawStepItem(false);  // the panel without the selection
  TQelManipulator& m = *FQelManipulator;
  // Set before ARefPoint may be shifted for a copy, since a movement is always mouse point minus
  // grab point. With the grab at (100, 100) and a copy placed 50 to the right, the mouse starts at
  // (150, 100) and the movement is already (50, 0).
  FGrabLocation = ARefPoint;
  if (m.InstanceCopy()) {
    // The copies lie on their originals: the mouse starts at the nearest place they may go.
    const TQelPoint v = m.GetVldMovementSctdInst(ARefPoint);
    if (v != QelNoPoint && v != ARefPoint) ARefPoint = plus(ARefPoint, v);
  }
  FMouseMovePos = FMouseDownPos = StepToScreenCoordinates(ARefPoint);
  renderSelectionPicture();
  calculateMovementValues();
}

// Three passes over the same list, each lying over the one before: boards, tabs, outline. The
// visitor must already be on the target picture through a PictureCanvas, as both callers arrange,
// because no canvas is chosen here.
void TQelViewer::drawSelection(TQelListInstance& sel) {
  // The boards, their tabs, and their outline in the selection colour.
  FVisitor->SetDrawingEmbeddeds(true);
  sel.AcceptQelObjectVisitor(*FVisitor);
  FVisitor->SetDrawingEmbeddeds(false);
  FVisitor->SetDrawTabs(true);
  sel.AcceptQelObjectVisitor(*FVisitor);
  FVisitor->SetDrawTabs(false);
  // Route directions are off for the outline pass only. The guard puts the caller's setting back
  // even when the visitor throws.
  const bool routeDirs = FVisitor->ShowRouteDirections();
  FVisitor->SetShowRouteDirections(false);
  FVisitor->SetDrawHighLightOnly(true);
  FVisitor->SetHighLightColor(0xE0FFFF);
  const auto restore = qScopeGuard([&] {
    FVisitor->SetDrawHighLightOnly(false);
    FVisitor->SetShowRouteDirections(routeDirs);
  });
  sel.AcceptQelObjectVisitor(*FVisitor);
}

// The old picture, its last place and the snap answers are dropped before the first return. A null
// picture afterwards is a valid result: for a selection too large to have one, drawMovingSelection
// sees the null and draws the boards directly.
void TQelViewer::renderSelectionPicture() {
  TQelListInstance& sel = FQelManipulator->SelectedInstances();
  FBmpOfSlctdInst = QImage();
  fMovingRect = QRect();
  fSnapAnswers.clear();
  if (sel.IsEmpty() || fPicture.isNull()) return;
  // The selection's route box with its rout and tabs, as the screen shows it (turned, mirrored).
  TQelBox b = sel.RouteBox();
  b.Expand(routeWidthOf(sel.Last()));
  QRect r;
  // Taking all four corners gives the right bounds however the view is turned or mirrored. Each
  // point is a rectangle of one pixel because Qt ignores a null rectangle in a union. Corners at x
  // 10 and 90 and y 20 and 50 give 81 by 31 pixels, and 83 by 33 with the border added next.
  for (int i = 0; i < 4; ++i) r |= QRect(StepToScreenCoordinates(b.GetCornerByIndex(i)), QSize(1, 1));
  r.adjust(-1, -1, 1, 1);
  // A selection far larger than the view gets no picture of its own (its memory would grow with
  // the zoom): it is drawn straight onto the view while it moves.
  if (r.width() > 8 * fPicture.width() || r.height() > 8 * fPicture.height()) return;
  QImage img(r.size(), QImage::Format_RGB32);
  img.fill(Qt::black);
  {
    // The inner scope ends the drawing on img and gives the visitor its own offset back before img
    // is converted and the grab point is mapped to the screen below.
    PictureCanvas pc(*FVisitor, img, fMapCanvas, r.topLeft());
    drawSelection(sel);
  }
  // Black is the background: it lets the panel show through.
  FBmpOfSlctdInst = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The mask leaves out the alpha byte, since converted pixels are opaque: black arrives as
  // 0xFF000000 and becomes 0, fully transparent. The test sees colour alone, so anything drawn in
  // pure black turns transparent as well.
  for (int y = 0; y < FBmpOfSlctdInst.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(FBmpOfSlctdInst.scanLine(y));
    for (int x = 0; x < FBmpOfSlctdInst.width(); ++x)
      if ((line[x] & 0x00FFFFFFu) == 0) line[x] = 0;
  }
  // Where the picture stands relative to the grab point, in pixels.
  const QPoint g = StepToScreenCoordinates(FGrabLocation);
  FMovementValues.InstanceSize = {r.width(), r.height()};
  // X runs from the grab point to the left edge; Y is counted upwards from the grab point to the
  // lower edge. With the grab at (100, 60) and a picture 30 high at left 90, top 40, the offset is
  // (-10, -10). drawMovingSelection reverses this: 60 + 10 - 30 gives top 40 again.
  FMovementValues.Offset = {r.left() - g.x(), g.y() - r.top() - r.height()};
}

void TQelViewer::calculateMovementValues() {
  const int32_t z = FVisitor->ZoomFactor();
  // Twice the rout width, turned into pixels by the zoom factor, which is step units per pixel. A
  // width of 500 at zoom 100 gives 10 pixels. The lower bound of 1 keeps a zoom factor of 0 from
  // dividing.
  const int32_t margin = 2 * routeWidthOf(FQelManipulator->SelectedInstances().Last()) / std::max(z, 1);
  FMovementValues.ClipMargin = {margin, margin};
}

// Each call first puts back the pixels of the last place from FScreenShot, then draws the
// selection at P and notes the new place for the next call. Skipping the first step would leave a
// trail.
void TQelViewer::drawMovingSelection(QPoint P) {
  if (fPicture.isNull()) return;
  QPainter p(&fPicture);
  // In the two zoom modes the whole view is put back, not just the last place of the selection.
  if (FZoomMode == ZMZoomIn || FZoomMode == ZMZoomOut) {
    p.drawImage(0, 0, FScreenShot);
  } else if (!fMovingRect.isEmpty()) {
    const QRect back = fMovingRect.adjusted(-FMovementValues.ClipMargin.X, -FMovementValues.ClipMargin.Y,
                                            FMovementValues.ClipMargin.X, FMovementValues.ClipMargin.Y);
    p.drawImage(back.topLeft(), FScreenShot, back);
  }
  fMovingRect = QRect();
  if (!FBmpOfSlctdInst.isNull()) {
    const QPoint at(P.x() + FMovementValues.Offset.X,
                    P.y() - FMovementValues.Offset.Y - FBmpOfSlctdInst.height());
    p.drawImage(at, FBmpOfSlctdInst);
    fMovingRect = QRect(at, FBmpOfSlctdInst.size());
  }
  // The painter must be finished before drawSelectionAt, because Qt allows one active painter on
  // an image and that method draws on fPicture as well.
  p.end();
  if (FBmpOfSlctdInst.isNull() && FQelManipulator && !FQelManipulator->SelectedInstances().IsEmpty())
    drawSelectionAt(P);
  if (FImage) FImage->update();
}

// Works on the model's own boards: their locations are changed for the drawing and put back on
// leaving, so nothing called in between may keep or save them.
void TQelViewer::drawSelectionAt(QPoint P) {
  // The boards are shifted by the mouse's travel from the grab point for the time of drawing.
  TQelListInstance& sel = FQelManipulator->SelectedInstances();
  TQelPoint shift = ScreenToStepCoordinates(P);
  shift.SubstractPoint(FGrabLocation);
  std::vector<TQelPoint> homes;
  for (qsizetype i = 0; i < sel.Count(); ++i) {
    TQelInstanceItem* inst = sel.GetItem(i);
    homes.push_back(inst->FLocation);
    inst->FLocation = TQelPoint(checkedAdd(inst->FLocation.X, shift.X), checkedAdd(inst->FLocation.Y, shift.Y));
  }
  // Declared before the PictureCanvas so that it runs after it: the visitor leaves the picture
  // first, then the boards go home, also when the drawing throws.
  const auto back = qScopeGuard([&] {
    for (qsizetype i = 0; i < sel.Count(); ++i) sel.GetItem(i)->FLocation = homes[size_t(i)];
  });
  TQelBox b = sel.RouteBox();
  b.Expand(routeWidthOf(sel.Last()));
  QRect r;
  for (int i = 0; i < 4; ++i) r |= QRect(StepToScreenCoordinates(b.GetCornerByIndex(i)), QSize(1, 1));
  // Only the part inside the view has pixels to put back. A selection wholly outside gives an
  // empty rectangle, which the next draw takes as nothing to restore.
  fMovingRect = r.adjusted(-1, -1, 1, 1) & fPicture.rect();
  PictureCanvas pc(*FVisitor, fPicture, fMapCanvas);
  drawSelection(sel);
}

// The reference points into fSnapAnswers, which the next call may shift or reallocate, so use it
// before calling again.
const TQelViewer::SnapAnswer& TQelViewer::snapAndCheck(TQelPoint Movement, TQelPoint Dist) {
  for (const SnapAnswer& a : fSnapAnswers)
    if (a.Movement == Movement && a.Dist == Dist) return a;
  TQelManipulator& m = *FQelManipulator;
  SnapAnswer a{Movement, Dist, {}, {}, {}, false};
  a.Result = m.Snap(Movement, FSnapEdge, Dist, a.P1, a.P2);
  // Without a snap the movement itself is the result. Valid therefore speaks of Result, and a
  // caller detects a snap by comparing Result with the movement it asked for.
  if (a.Result == QelNoPoint) a.Result = Movement;
  a.Valid = m.ValidMovement(a.Result, FSnapEdge, FChckFrmObj, false);
  // Sixteen answers hold the six tries of two mouse moves with room to spare; the oldest goes
  // first, which keeps the linear search short.
  if (fSnapAnswers.size() >= 16) fSnapAnswers.erase(fSnapAnswers.begin());
  fSnapAnswers.push_back(a);
  return fSnapAnswers.back();
}

// Returns false, with nothing redrawn, when none of the six tries finds a valid place, so the
// selection stays where it was last shown. FMouseMovePos must still hold the previous position
// here, since the tries fall back on it.
bool TQelViewer::moveFollow(TShiftState Shift, QPoint P) {
  QPoint display = P;
  bool snapped = false;
  TQelPoint snap1, snap2;
  // Shift alone follows the mouse with neither snapping nor a validity check, matching the
  // temporary placement that dropSelection makes for the same key.
  if (Shift == TShiftState{ssShift}) {
    display = P;
  } else if (FMouseMovePos != QPoint(0, 0)) {
    const int64_t z = FVisitor->ZoomFactor();
    // The mouse's travel in step units, in 64 bits because pixels times the zoom factor can exceed
    // 32.
    const int64_t dx = std::abs(P.x() - FMouseMovePos.x()) * z;
    const int64_t dy = std::abs(P.y() - FMouseMovePos.y()) * z;
    // Tried in order until one is valid: the mouse point with the usual snap distance, then with
    // the distance widened in Y, then in X; after that the old X with the new Y, the new X with
    // the old Y, and last the previous position. The fourth and fifth let a blocked selection
    // slide along an obstacle.
    const struct {
      QPoint at;
      int64_t dx, dy;
    } tries[6] = {
        {P, 0, 0},
        {P, 0, dy},
        {P, dx, 0},
        {QPoint(FMouseMovePos.x(), P.y()), 0, 0},
        {QPoint(P.x(), FMouseMovePos.y()), 0, 0},
        {FMouseMovePos, 0, 0},
    };
    bool found = false;
    for (const auto& t : tries) {
      const TQelPoint movement = minus(ScreenToStepCoordinates(t.at), FGrabLocation);
      // The snap distance is at least 10 pixels and is held within 32 bits. At zoom 100, a travel
      // of 3 pixels gives 300 and is raised to 1000, while 15 pixels give 1500.
      const TQelPoint dist(int32_t(std::min<int64_t>(std::max(t.dx, 10 * z), INT32_MAX)),
                           int32_t(std::min<int64_t>(std::max(t.dy, 10 * z), INT32_MAX)));
      const SnapAnswer& a = snapAndCheck(movement, dist);
      if (!a.Valid) continue;
      // Kept for dropSelection, which falls back on it when the place under the mouse is not valid
      // at the drop.
      FLastValidSnapMovement = a.Result;
      snapped = a.Result != movement;
      snap1 = a.P1, snap2 = a.P2;
      display = StepToScreenCoordinates(plus(a.Result, FGrabLocation));
      found = true;
      break;
    }
    if (!found) return false;
  } else {
    display = StepToScreenCoordinates(ScreenToStepCoordinates(P));
  }
  // Old snap lines must be erased even when the new place has none, so two zero points are passed
  // to drawSnapLines in that case.
  if (snapped)
    drawSnapLines(snap1, snap2, display);
  else if (!FPrevSnapLine1.isNull() || !FPrevSnapLine2.isNull())
    drawSnapLines({}, {}, display);
  else
    drawMovingSelection(display);
  return true;
}

// A null rectangle means no line is on the picture. Since the line is inverted, the same call
// draws it and erases it.
void TQelViewer::invertSnapLine(const QRect& Line) {
  if (!Line.isNull()) DrawLine(Line.topLeft(), Line.bottomRight());
}

// The old lines are inverted away before the selection moves. Were the selection redrawn first,
// some pixels under a line would already be restored, and inverting them would leave marks. The
// new lines come last, on top of the selection.
void TQelViewer::drawSnapLines(TQelPoint P1, TQelPoint P2, QPoint Display) {
  invertSnapLine(FPrevSnapLine1);
  invertSnapLine(FPrevSnapLine2);
  drawMovingSelection(Display);
  FPrevSnapLine1 = FPrevSnapLine2 = QRect();
  if (P1 == TQelPoint() && P2 == TQelPoint()) return;
  const TQelBox b = FBoard->Step()->BoundBox();
  // A line of two screen points kept as the corners of a rectangle (topLeft, bottomRight).
  auto line = [&](TQelPoint A, TQelPoint B) {
    QRect r;
    r.setTopLeft(StepToScreenCoordinates(A));
    r.setBottomRight(StepToScreenCoordinates(B));
    return r;
  };
  // Equal X gives a vertical line across the panel, equal Y a horizontal one, and points differing
  // in both are joined as they are. For a corner at (40, 30) on a panel from (0, 0) to (100, 80),
  // the lines run (0, 30) to (100, 30) and (40, 0) to (40, 80).
  if (P1.X == P2.X) {
    if (P1.Y == P2.Y) {  // a corner: a horizontal line as well
      FPrevSnapLine2 = line({b.W, P1.Y}, {b.E, P1.Y});
      invertSnapLine(FPrevSnapLine2);
    }
    P1.Y = b.S;
    P2.Y = b.N;
  } else if (P1.Y == P2.Y) {
    P1.X = b.W;
    P2.X = b.E;
  }
  FPrevSnapLine1 = line(P1, P2);
  invertSnapLine(FPrevSnapLine1);
}

// ---------------------------------------------------------------------------------------------
// Drop and cancel

bool TQelViewer::dropSelection(TShiftState Shift) {
  TQelManipulator& m = *FQelManipulator;
  TQelPoint movement = minus(ScreenToStepCoordinates(FMouseMovePos), FGrabLocation);
  const bool temporary = Shift == TShiftState{ssShift};
  // A temporary drop and one that goes nowhere are passed on without snapping or checking.
  if (!temporary && movement != TQelPoint()) {
    // The same 10 pixels that moveFollow uses as its smallest snap distance, so the drop snaps as
    // the display did.
    const int32_t d = 10 * FVisitor->ZoomFactor();
    TQelPoint p1, p2;
    TQelPoint s = m.Snap(movement, FSnapEdge, {d, d}, p1, p2);
    if (s == QelNoPoint) s = movement;
    if (m.ValidMovement(s, FSnapEdge, FChckFrmObj, false)) {
      movement = s;
    } else if (m.ValidMovement(FLastValidSnapMovement, FSnapEdge, FChckFrmObj, false)) {
      movement = FLastValidSnapMovement;
    } else {
      return false;  // no place: the selection keeps moving
    }
  }
  TQelStepItem& step = *FBoard->Step();
  // The corner and the zoom state are taken before the model changes. Afterwards a different
  // corner shows that the panel's size changed, and the view is set up anew unless the frame is
  // static or the user had zoomed in.
  const TQelPoint ne = step.BoundBox().NE();
  const bool zoomed = IsZoomed();
  m.MoveSelectedInstances(movement, temporary);
  if (FHasSoldermaskRemovalTabs) m.RemoveSolderMaskFromTabs();
  FHasSoldermaskRemovalTabs = false;
  if (!m.StaticFrame() && step.BoundBox().NE() != ne && !zoomed) Initialize(false);
  fMovingRect = QRect();
  return true;
}

// Cancels only when P is less than 5 pixels from the press on both axes: a distance of 4 still
// counts as a click, 5 leaves the move running.
void TQelViewer::cancelMove(QPoint P) {
  if (std::abs(P.x() - FMouseDownPos.x()) >= 5 || std::abs(P.y() - FMouseDownPos.y()) >= 5) return;
  // The update box is computed from the selected boards, so it must be set before CancelMove.
  if (!FQelManipulator->SelectedInstances().IsEmpty()) setUpdateBoxToSelection();
  FQelManipulator->CancelMove(FGrabLocation);
  fMovingRect = QRect();
}

void TQelViewer::escCancel() {
  if (!FQelManipulator->SelectedInstances().IsEmpty()) setUpdateBoxToSelection();
  FQelManipulator->CancelMove(FGrabLocation);
  fMovingRect = QRect();
}

// ---------------------------------------------------------------------------------------------
// Keys

void TQelViewer::spaceKey(TShiftState Shift) {
  TQelManipulator& m = *FQelManipulator;
  if (InstanceIsMoving()) {
    // The lines belong to the boards as they stood before the turn, so they are erased and
    // forgotten first.
    if (!FPrevSnapLine1.isNull() || !FPrevSnapLine2.isNull()) {
      invertSnapLine(FPrevSnapLine1);
      invertSnapLine(FPrevSnapLine2);
      FPrevSnapLine1 = FPrevSnapLine2 = QRect();
    }
    Refresh();
    m.Rotate90SelectedInstance(FGrabLocation);
    // The turned boards have another outline, so their picture, offset and margin are made again;
    // this also empties the snap answers, which held for the old shape.
    renderSelectionPicture();
    calculateMovementValues();
    if (Shift != TShiftState{ssShift}) {
      const TQelPoint cursor = ScreenToStepCoordinates(FMouseMovePos);
      // A place that suited the boards before the turn may not suit them now. The pointer is then
      // moved by the offset the facade finds, or left alone if there is none.
      if (!m.ValidMovement(minus(cursor, FGrabLocation), FSnapEdge, FChckFrmObj, false)) {
        const TQelPoint v = m.GetVldMovementSctdInst(cursor);
        if (v != QelNoPoint && FImage)
          viewerPointer().setPos(FImage->mapToGlobal(StepToScreenCoordinates(plus(cursor, v))));
      }
    }
    return;
  }
  const TQelPoint at = ScreenToStepCoordinates(FMouseMovePos);
  const bool done = Shift == TShiftState{ssShift} ? m.FlipUnSelectedInstance(at) : m.Rotate180UnSelectedInstance(at);
  TQelListInstance& sel = m.SelectedInstances();
  if (done || sel.IsEmpty()) return;
  // A picked-up board: held by the point of its rout nearest its location.
  TQelInstanceItem& last = *sel.Last();
  TQelFeSlotItem* slot = nullptr;
  TQelPoint closest;
  double distance = 0;
  // A negative index means no edge was found, and the grab point stays as it was.
  if (last.GetIndexOfClosestRouteEdgeTo(last.FLocation, slot, closest, distance) >= 0) {
    // The closest point is relative to the unturned board, so it is turned first and moved to the
    // board's location after. For an unturned board at (1000, 500), the point (10, 0) becomes
    // (1010, 500).
    if (last.FRotation != 0) closest.Rotate(last.FRotation);
    FGrabLocation = plus(closest, last.FLocation);
  }
  // Must come before CancelMove, because the move display throws without a selection.
  startMoveDisplay(FGrabLocation);
  m.CancelMove(TQelPoint());
}

void TQelViewer::deleteKey() {
  TQelManipulator& m = *FQelManipulator;
  TQelStepItem& step = *FBoard->Step();
  // Taken before the delete, to tell afterwards whether the panel changed size.
  const TQelPoint ne = step.BoundBox().NE();
  const bool zoomed = IsZoomed();
  if (!m.DeleteSelectedInstance()) return;
  fEscCancelled = true;  // the boards' bitmaps stay
  fMovingRect = QRect();
  TQelStepContainer* p = panel();
  // A plain Refresh is enough when the corner stayed or the view is zoomed, provided the panel has
  // no copper fill. Otherwise the view is set up and drawn in full.
  if ((step.BoundBox().NE() == ne || zoomed) && p && p->HasCopperFill() == QStringLiteral("NO")) {
    fDeleteRefreshOnly = true;
    Refresh();
  } else {
    Initialize(false);
    DrawStepItem(false);
  }
}

// ---------------------------------------------------------------------------------------------
// Entry points for the panel editor

void TQelViewer::InsertNewInstance(int AEmbeddedIndex, int X, int Y) {
  if (!panel()) throw EAssertionFailed(QStringLiteral("QelViewer: boards are inserted into panels only"));
  if (!FQelManipulator) throw EAssertionFailed(QStringLiteral("QelViewer: no panel editing"));
  TQelManipulator& m = *FQelManipulator;
  // (0, 0) means no mouse position was given, and the board goes to the step's origin.
  const TQelPoint at = X == 0 && Y == 0 ? TQelPoint() : ScreenToStepCoordinates(QPoint(X, Y));
  m.CancelMove(FGrabLocation);
  m.SetInstanceCopy(true);
  m.AddInstance(AEmbeddedIndex, at.X, at.Y);
  if (m.SelectedInstances().IsEmpty()) return;
  // Adding switches the move on, which the facade takes as a plain move; the board is new, so
  // a cancel must delete it rather than put it into the panel.
  m.SetInstanceCopy(true);
  startMoveDisplay(m.SelectedInstances().Last()->AbsoluteLocation());
  // startMoveDisplay only prepares the picture; this call puts it on the view for the first time,
  // at the start position it left in FMouseDownPos.
  drawMovingSelection(FMouseDownPos);
  if (FImage) viewerPointer().setPos(FImage->mapToGlobal(FMouseDownPos));
}

void TQelViewer::DrawScrapMark(TQelPoint ALocation) {
  TQelStepContainer* p = panel();
  if (!p || p->FInstances.IsEmpty() || fPicture.isNull()) return;
  TQelInstanceItem* nearest = nullptr;
  double best = 0;
  for (qsizetype i = 0; i < p->FInstances.Count(); ++i) {
    TQelInstanceItem* inst = p->FInstances.GetItem(i);
    // The coordinates become doubles before subtracting, so far-apart points cannot overflow 32
    // bits. Of two boards at the same distance, the first in the list wins.
    const double d = std::hypot(double(inst->FLocation.X) - ALocation.X, double(inst->FLocation.Y) - ALocation.Y);
    if (!nearest || d < best) nearest = inst, best = d;
  }
  {
    PictureCanvas pc(*FVisitor, fPicture, fMapCanvas);
    FVisitor->DrawScrapMark(*nearest);
  }
  if (FImage) FImage->update();
}

QPoint TQelViewer::GetVldCouponLoc(QPoint MousePos) {
  if (!FQelManipulator) throw EAssertionFailed(QStringLiteral("QelViewer: no panel editing"));
  return StepToScreenCoordinates(FQelManipulator->CalculateCouponDimensions(ScreenToStepCoordinates(MousePos)));
}

// ---------------------------------------------------------------------------------------------
// Overlays after every render

void TQelViewer::drawInstanceOverlays() {
  TQelStepContainer* p = panel();
  if (!p || fPicture.isNull()) return;
  // The inner edge of a static frame.
  const TQelBox b = p->BoundBox();
  if (FQelManipulator && FQelManipulator->StaticFrame() && FPanelFrame != TQelBox(0, 0, 0, 0) && !b.ZeroExtent()) {
    // North is the larger Y in step coordinates, so the top inset is subtracted and the bottom one
    // added. A panel 400 by 300 with a frame of 20 gives (20, 280) and (380, 20). A turned or
    // mirrored view can swap the corners on screen, hence normalized.
    const QPoint nw = StepToScreenCoordinates({b.W + FPanelFrame.W, b.N - FPanelFrame.N});
    const QPoint se = StepToScreenCoordinates({b.E - FPanelFrame.E, b.S + FPanelFrame.S});
    DrawRectangle(QRect(nw, se).normalized());
  }
  if (p->FInstances.IsEmpty()) return;
  // Walked in lock-group order on a copy: the panel's own order is the model's.
  std::vector<TQelInstanceItem*> order;
  order.reserve(size_t(p->FInstances.Count()));
  for (qsizetype i = 0; i < p->FInstances.Count(); ++i) order.push_back(p->FInstances.GetItem(i));
  // Brings the boards of one lock group next to each other, which the loop below relies on to find
  // a group's end.
  std::stable_sort(order.begin(), order.end(), [](const TQelInstanceItem* a, const TQelInstanceItem* c) {
    return a->FPlacementStatus.LockGroupID < c->FPlacementStatus.LockGroupID;
  });
  const int32_t rw = p->FEmbeddeds.IsEmpty() ? 0 : p->FEmbeddeds.Last()->RouteWidth();
  bool locked = false, temporary = false, selected = false;
  PictureCanvas pc(*FVisitor, fPicture, fMapCanvas);
  TQelBox group = TQelBox::Cleared();
  for (size_t i = 0; i < order.size(); ++i) {
    const TQelInstPlacementStatus& s = order[i]->FPlacementStatus;
    locked |= s.Locked;
    temporary |= s.TempLoc;
    selected |= s.Selected;
    // Placed after the flags are gathered, so boards in no group still count for the colour
    // passes.
    if (s.LockGroupID == 0) continue;
    group.Union(viewerpanel::AbsoluteRouteBox(*order[i], {}));
    // The box grows until the next board has another group. For the groups 0, 0, 3, 3, 5, one box
    // is drawn after the fourth board and one after the fifth.
    if (i + 1 < order.size() && order[i + 1]->FPlacementStatus.LockGroupID == s.LockGroupID) continue;
    TQelBox shrunk = group;
    shrunk.Expand(-rw / 2);
    FVisitor->DrawBoundBox(shrunk, rw);
    group = TQelBox::Cleared();
  }
  const bool routeDirs = FVisitor->ShowRouteDirections();
  const auto restore = qScopeGuard([&] {
    FVisitor->SetDrawHighLightOnly(false);
    FVisitor->SetShowRouteDirections(routeDirs);
  });
  // Later passes lie over earlier ones, so the order of the calls below decides which colour stays
  // visible. The flags from the loop spare a walk over the panel when no board has that state.
  auto pass = [&](TColor c) {
    FVisitor->SetDrawHighLightOnly(true);
    FVisitor->SetHighLightColor(c);
    p->FInstances.AcceptQelObjectVisitor(*FVisitor);
  };
  if (routeDirs && !InstanceIsMoving()) pass(QelRouteDirColor);
  // Switched off after the route direction pass, so the status passes draw without directions; the
  // guard restores the setting.
  FVisitor->SetShowRouteDirections(false);
  if (locked) pass(0xFF0000);
  if (temporary) pass(0x0000FF);
  if (selected) pass(0x00FFFF);
}
