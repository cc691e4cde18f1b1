// The graphic editor frame's mouse and key handling mode by mode, the placement previews and the
// left-button releases of route selection and alignment.

#include "camimport/fraMainGraphic.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "camimport/GraphicModeRules.h"
#include "widgets/InputMemo.h"
#include "camimport/dlgCoord.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelViewer.h"
#include "writers/QelBarCode.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>

#include <cstdlib>

namespace {

// The hourglass for the length of a command, restored on every path.
struct WaitCursor {
  // Qt keeps override cursors on a stack, so one set needs exactly one restore. Copying is deleted
  // because a copy's destructor would restore a second time.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// Handlers let pending events run (the cursor, a dialog): an event arriving meanwhile must not
// start another handler on the half-changed state.
class Reentry {
public:
  // fEntered has to read busy in the initializer list, before the body sets the flag; afterwards
  // it would be false for the outermost handler too.
  explicit Reentry(bool& busy) : fBusy(busy), fEntered(!busy) { fBusy = true; }
  ~Reentry() {
    // A guard that did not enter leaves the flag alone. If it cleared it, the next event would get
    // in while the outer handler is still running.
    if (fEntered) fBusy = false;
  }
  bool entered() const { return fEntered; }

private:
  bool& fBusy;
  bool fEntered;
};

// Both ends are included, and the result depends on the order in which TGraphicMode declares its
// modes: inserting or moving a mode there changes which ones a range covers.
bool inModes(TGraphicMode m, int first, int last) { return int(m) >= first && int(m) <= last; }

// QRect counts both corner pixels, so two equal points give a 1 x 1 rectangle and not an empty
// one. normalized() lets the drag run in any direction.
QRect cornerRect(QPoint a, QPoint b) { return QRect(a, b).normalized(); }

}  // namespace

// --- screen and board ------------------------------------------------------------------------

double TfraMainGraphic::zoom() const {
  // Board units per screen pixel. Without a visitor, or with a factor that is not positive, it is
  // 1, so that the previews can divide by it.
  const int32_t z = FViewer->Visitor() ? FViewer->Visitor()->ZoomFactor() : 0;
  return z > 0 ? z : 1;
}

// The corners are sorted after the conversion, not before: the drag may run any way, and what is
// top on the screen need not be the greater Y on the board.
TQelBox TfraMainGraphic::pointsToBox(QPoint A, QPoint B) {
  const TQelPoint a = FViewer->ScreenToStepCoordinates(A), b = FViewer->ScreenToStepCoordinates(B);
  return TQelBox(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

QRect TfraMainGraphic::boxToScreenRect(const TQelBox& B) {
  // The south-west corner lands below the north-east one on the screen, so the converted pair has
  // to be put in order again.
  return cornerRect(FViewer->StepToScreenCoordinates(B.SW()), FViewer->StepToScreenCoordinates(B.NE()));
}

// The offsets keep their signs, so MakeULBox learns the direction of the drag. From (100, 100) to
// (140, 80) at a zoom of 1000, dx is 40000 and dy is 20000. Preview and release both come through
// here, so the box placed is the box outlined.
TQelBox TfraMainGraphic::ulBoxFor(QPoint to) {
  const double z = zoom();
  const int64_t dx = int64_t(to.x() - FMouseDownPt.x()) * int64_t(z);
  const int64_t dy = int64_t(FMouseDownPt.y() - to.y()) * int64_t(z);  // screen Y grows downwards
  return TMainGraphic::MakeULBox(FViewer->ScreenToStepCoordinates(FMouseDownPt), dx, dy, FMarkCustomMode);
}

// --- previews --------------------------------------------------------------------------------

void TfraMainGraphic::invertFigure(const Figure& f) {
  // Drawing and erasing are the same calls with the inverting pen. A null circle means the figure
  // has none.
  for (const QRect& r : f.rects) FViewer->DrawRectangle(r);
  for (const QLine& l : f.lines) FViewer->DrawLine(l.p1(), l.p2());
  if (!f.circle.isNull()) FViewer->DrawCircle(f.circle);
}

// Emptying fShown makes a second call harmless even while FMouseMovePt is still set. The point
// itself is not reset here: a caller that draws nothing new must set it to (0, 0).
void TfraMainGraphic::erasePreview() {
  if (FMouseMovePt != QPoint(0, 0)) invertFigure(fShown);
  fShown = Figure();
}

void TfraMainGraphic::showFigure(QPoint p, const Figure* f) {
  // The figure on the image is erased by drawing the very figure that was drawn, whatever has
  // changed since (the text, the size, the press point).
  erasePreview();
  // Erase only: the point goes back to (0, 0) along with the figure, which is how the rest of the
  // frame knows that the image is clear.
  if (!f) {
    FMouseMovePt = QPoint();
    return;
  }
  invertFigure(*f);
  fShown = *f;
  FMouseMovePt = p;
}

void TfraMainGraphic::DrawSelectionRect(int X, int Y, bool EraseOnly) {
  Figure f;
  f.rects.push_back(cornerRect(FMouseDownPt, QPoint(X, Y)));
  // With EraseOnly the new figure is dropped and fShown is erased instead, so callers may pass (0,
  // 0) as the position.
  showFigure(QPoint(X, Y), EraseOnly ? nullptr : &f);
}

void TfraMainGraphic::DrawRubberLine(int X, int Y, bool EraseOnly) {
  if (FMouseRubberPt == QPoint(0, 0)) return;  // no anchor: nothing at all
  Figure f;
  f.lines.emplace_back(FMouseRubberPt, QPoint(X, Y));
  showFigure(QPoint(X, Y), EraseOnly ? nullptr : &f);
}

void TfraMainGraphic::DrawRemarkCircle(int X, int Y, bool EraseOnly) {
  Figure f;
  f.circle = cornerRect(FMouseDownPt, QPoint(X, Y));
  // With the press at (50, 50) and the mouse at (49, 49), QRect gets a width and height of 0 and
  // is null. invertFigure would skip it although FMouseMovePt says a figure is shown, so a single
  // pixel stands in.
  if (f.circle.isNull()) f.circle = QRect(X, Y, 1, 1);
  showFigure(QPoint(X, Y), EraseOnly ? nullptr : &f);
}

void TfraMainGraphic::DrawIDMarkPreview(int X, int Y, bool EraseOnly) {
  const int turn = cmbRotate->currentIndex();
  const double z = zoom();
  // An odd rotation index is a quarter turn and swaps the sides. At a zoom of 10000 the outline is
  // 1363 x 174 pixels for index 0 or 2, and 174 x 1363 for 1 or 3. The mouse holds its lower left
  // corner.
  const int32_t w = turn % 2 ? 1748300 : 13635700, h = turn % 2 ? 13635700 : 1748300;
  Figure f;
  f.rects.push_back(cornerRect(QPoint(X, Y), QPoint(X + int(w / z), Y - int(h / z))));
  showFigure(QPoint(X, Y), EraseOnly ? nullptr : &f);
}

void TfraMainGraphic::DrawULPreview(int X, int Y, bool EraseOnly) {
  Figure f;
  f.rects.push_back(boxToScreenRect(ulBoxFor(QPoint(X, Y))));
  showFigure(QPoint(X, Y), EraseOnly ? nullptr : &f);
}

void TfraMainGraphic::DrawMarkSizePreview(int X, int Y, bool EraseOnly) {
  const TQelPoint size = fGraphic->MarkSize();
  // imgQelMouseUp tests the same limit before it places the field; the two must stay equal, or a
  // field could be placed that was never outlined.
  if (size.X < 1000000 || size.Y < 1000000) return;  // no size chosen: nothing at all
  const int64_t z = int64_t(zoom());
  // Half the size on either side of the mouse: 10000000 units at a zoom of 50000 reach 100 pixels
  // each way.
  const int hx = int(size.X / (2 * z)), hy = int(size.Y / (2 * z));
  Figure f;
  f.rects.push_back(cornerRect(QPoint(X - hx, Y - hy), QPoint(X + hx, Y + hy)));
  showFigure(QPoint(X, Y), EraseOnly ? nullptr : &f);
}

void TfraMainGraphic::DrawBarCodePreview(int X, int Y, bool EraseOnly) {
  Figure f;
  // Erasing needs only fShown, so the text is not measured for it.
  if (!EraseOnly) {
    const TQelPoint ext = TQelBarCode::BarCode128Extent(edtBarCode->text(), 200000);
    const int64_t z = int64_t(zoom());
    const bool vert = rbVert->isChecked();
    const int W = int((vert ? ext.Y : ext.X) / z), H = int((vert ? ext.X : ext.Y) / z);
    // The inner rectangle is inset by this much at the two ends of the code: left and right when
    // horizontal, top and bottom when vertical. At a zoom of 100000 it is 70 pixels.
    const int Q = int(7000000 / z);
    f.rects.push_back(cornerRect(QPoint(X, Y - H), QPoint(X + W, Y)));
    // Across the code the inner rectangle is one pixel smaller on each side. If its edges lay on
    // the outer ones, the inverting pen would draw them twice and they would vanish.
    if (vert)
      f.rects.push_back(cornerRect(QPoint(X + 1, Y - H + Q), QPoint(X + W - 1, Y - Q)));
    else
      f.rects.push_back(cornerRect(QPoint(X + Q, Y - H + 1), QPoint(X + W - Q, Y - 1)));
  }
  showFigure(QPoint(X, Y), EraseOnly ? nullptr : &f);
}

void TfraMainGraphic::DrawDataMatrixPreview(int X, int Y, bool EraseOnly) {
  Figure f;
  if (!EraseOnly) {
    TQelPoint ext;
    try {
      ext = TQelBarCode::DatamatrixExtent(edtBarCode->text(), 300000);
    } catch (const Exception&) {
      ext = TQelPoint(0, 0);  // no symbol holds the text: the outline shrinks to the margin
    }
    const int64_t z = int64_t(zoom());
    const int hw = int(ext.X / z / 2), hh = int(ext.Y / z / 2);
    // The outer frame adds 400000 units on each side. For an extent of 3000000 at a zoom of 50000
    // the half widths are 30 and 38 pixels. The sum is made in 64 bits so that it cannot overflow.
    const int ow = int((int64_t(ext.X) + 800000) / z / 2), oh = int((int64_t(ext.Y) + 800000) / z / 2);
    f.rects.push_back(cornerRect(QPoint(X - hw, Y - hh), QPoint(X + hw, Y + hh)));
    f.rects.push_back(cornerRect(QPoint(X - ow, Y - oh), QPoint(X + ow, Y + oh)));
  }
  showFigure(QPoint(X, Y), EraseOnly ? nullptr : &f);
}

void TfraMainGraphic::DrawTextPreview(int X, int Y, bool EraseOnly) {
  const QString text = edtBarCode->text().trimmed();
  // An empty text shows no outline: the last one goes and no point stays recorded, so that the
  // image and FMouseMovePt keep agreeing; typing again draws at the mouse.
  if (EraseOnly || text.isEmpty()) {
    showFigure(QPoint(X, Y), nullptr);
    FMouseMovePt = QPoint();
    return;
  }
  // C is the outline's short side and T its long one, at three fifths of C per character. A value
  // of 1.0 with ten characters gives C = 1500000 and T = 9000000, which is 90 x 15 pixels at a
  // zoom of 100000.
  const int64_t C = int64_t(std::llround(edtText->value() * 1.5 * 1000000.0));
  const int64_t T = int64_t(text.size()) * (C * 3 / 5);
  // On the bottom side the outline is mirrored in X, so an unrotated text runs to the left of the
  // mouse.
  const int64_t s = rbSideBot->isChecked() ? -1 : 1;
  const int64_t z = int64_t(zoom());
  QPoint opposite;
  // The mouse stays on one corner and the text runs right, up, left or down from it for index 0 to
  // 3 on the top side. No selection (-1) counts as index 0.
  switch (std::max(0, cmbRotate->currentIndex())) {
    case 0: opposite = QPoint(X + int(s * T / z), Y - int(C / z)); break;
    case 1: opposite = QPoint(X - int(s * C / z), Y - int(T / z)); break;
    case 2: opposite = QPoint(X - int(s * T / z), Y + int(C / z)); break;
    default: opposite = QPoint(X + int(s * C / z), Y + int(T / z)); break;
  }
  Figure f;
  f.rects.push_back(cornerRect(QPoint(X, Y), opposite));
  showFigure(QPoint(X, Y), &f);
  FPrevText = text;
}

// --- mouse -----------------------------------------------------------------------------------

void TfraMainGraphic::imgQelMouseEnter() {
  FViewer->SetZoomMode(ZMUndefined);
  FViewer->SetCrossCursor();
}

void TfraMainGraphic::imgQelMouseLeave() {
  pnlPos->clear();
  const int cursor = FViewer->ImageCursor();
  if (cursor == 1 || cursor == 2) FViewer->RemoveOldZoomBox();  // the zoom-in and zoom-out gestures
  // With no figure on the image the press point and the rubber line's anchor are kept. Otherwise
  // the figure is erased first, because erasePreview still needs FMouseMovePt to tell that there
  // is one.
  if (FMouseMovePt == QPoint(0, 0)) return;
  guarded([&] { erasePreview(); });
  FMouseDownPt = FMouseMovePt = FMouseRubberPt = fLastMovePt = QPoint();
}

void TfraMainGraphic::imgQelMouseDown(TMouseButton Button, TShiftState Shift, QPoint P) {
  // The guard must be a named local: it holds fBusy until the handler returns, while a temporary
  // would release it at the end of the statement.
  const Reentry once(fBusy);
  if (!once.entered()) return;
  guarded([&] {
    // Ctrl counts as it was at the press and holds for the whole drag: ulBoxFor reads it for the
    // preview and again at the release.
    FMarkCustomMode = Shift.Contains(ssCtrl);
    FMouseDownPt = P;
    if (fGraphic->RouteHighlight()) fGraphic->EndRouteHighlight();
    const TGraphicMode mode = GraphicMode();
    if (mode != gmNone) {
      // In a graphic mode the left button belongs to the mode: the viewer gets neither this press
      // nor the moves and the release that follow, until imgQelMouseUp clears the flag.
      if (Button == mbLeft) FDisableMouse = true;
      // The anchor of a drawn construction line; in the align modes the anchor is the first
      // pick's object, which a "Draw" left down from route selection must not replace.
      if (mode == gmRouteSelect && btnDraw->isChecked()) FMouseRubberPt = P;
    }
    if (!FDisableMouse) FViewer->MouseDown(Button, Shift, P);
  });
}

void TfraMainGraphic::imgQelMouseMove(TShiftState Shift, QPoint P) {
  const Reentry once(fBusy);
  if (!once.entered()) return;
  guarded([&] {
    const bool drag = Shift.Contains(ssLeft);
    const TGraphicMode mode = GraphicMode();
    fLastMovePt = P;
    switch (mode) {
      case gmDrillAlign: case gmPnPAlign: case gm356Align:
        if (Shift.Contains(ssRight)) {
          // The rubber line is dropped: the next pick is a first pick again, for the model too.
          erasePreview();
          FMouseMovePt = FMouseRubberPt = QPoint();
          fGraphic->ResetAlignment();
        } else if (drag) {
          // Only one figure is shown at a time, so starting to drag the second pick's rectangle
          // takes the rubber line off the image.
          DrawSelectionRect(P.x(), P.y(), false);
        } else {
          // Before the first pick there is no anchor, and this draws nothing.
          DrawRubberLine(P.x(), P.y(), false);
        }
        break;
      case gmRouteSelect:
        if (drag) {
          if (btnDraw->isChecked())
            DrawRubberLine(P.x(), P.y(), false);
          else
            DrawSelectionRect(P.x(), P.y(), false);
        }
        break;
      case gmPadstack: case gmPlacePB: case gmPlaceCE: case gmPlaceWEEE: case gmPlaceRecycle:
      case gmPlaceESD: case gmPlaceRoHS:
        if (drag) DrawSelectionRect(P.x(), P.y(), false);
        break;
      case gmRemark:
        if (drag) DrawRemarkCircle(P.x(), P.y(), false);
        break;
      // This mark, the bar code, the data matrix and the text have an outline that follows the
      // mouse without a button, and they are placed at the release point. The modes that draw a
      // rectangle or circle wait for a drag.
      case gmPlaceBV: DrawIDMarkPreview(P.x(), P.y(), false); break;
      case gmPlaceUL:
        if (drag) DrawULPreview(P.x(), P.y(), false);
        break;
      case gmPlaceAnnot:
        if (rbMarkSize->isChecked())
          DrawMarkSizePreview(P.x(), P.y(), false);
        else if (drag)
          DrawSelectionRect(P.x(), P.y(), false);
        break;
      case gmPlaceBarCode: DrawBarCodePreview(P.x(), P.y(), false); break;
      case gmPlaceDataMatrix: DrawDataMatrixPreview(P.x(), P.y(), false); break;
      case gmPlaceText: DrawTextPreview(P.x(), P.y(), false); break;
      case gmNone: case gmFiducial: break;
    }
    if (FDisableMouse) {
      FViewer->SetMouseMovePos(P);  // what the viewer would have recorded itself
    } else {
      TShiftState s = Shift;
      // Only the viewer sees the added middle button; the modes above have already judged the real
      // Shift.
      if (fGraphic->DisableMeasure()) s.Include(ssMiddle);
      FViewer->MouseMove(s, P);
    }
    ShowPosition();
  });
}

void TfraMainGraphic::imgQelMouseUp(TMouseButton Button, TShiftState Shift, QPoint P) {
  const Reentry once(fBusy);
  if (!once.entered()) return;
  // Kept from the start, because the body can change the mode, and the closing steps must go by
  // the mode the release belonged to.
  const TGraphicMode mode = GraphicMode();
  // Every path ends with the viewer's own mouse handling back on.
  const auto done = qScopeGuard([&] {
    // Cleared only after the body, since ulBoxFor still needs the Ctrl state when the box is
    // placed.
    FMarkCustomMode = false;
    FDisableMouse = false;
  });
  guarded([&] {
    if (Button == mbRight) {
      // Less than 3 pixels in both directions is a click: (100, 100) to (102, 98) is one, (100,
      // 100) to (103, 100) is a drag.
      const bool click = std::abs(P.x() - FMouseDownPt.x()) < 3 && std::abs(P.y() - FMouseDownPt.y()) < 3;
      if (inModes(mode, gmPadstack, gmPlaceText)) {
        if (click) SetGraphicMode(gmNone);  // a right click ends a placing mode
      } else if (fGraphic->ValidContour() && !FDisableMouse && P.x() < FMouseDownPt.x() &&
                 P.y() < FMouseDownPt.y()) {
        // A right drag towards the upper left shows the whole board.
        TQelBox box = fGraphic->LayContour()->CalculateBoundingBox(true);
        box.Expand(5000000);
        fGraphic->SetZoomMargin(5000000);
        FViewer->SetZoomBox(box);
        FViewer->SetZoomMode(ZMUndefined);
        FViewer->DrawStepItem(true);
        FViewer->Refresh();
      }
    }
    // The viewer hears of a release only if it was also given the press.
    if (!FDisableMouse) FViewer->MouseUp(Button, Shift, P);
    // A return in this body skips the closing steps below but not the scope guard, which still
    // hands the mouse back to the viewer.
    if (Button != mbLeft) return;

    readSymbolBar();
    // True whenever a figure is on the image. In the modes that preview without a button, a plain
    // move is enough for that.
    const bool dragged = FMouseMovePt != QPoint(0, 0);
    switch (mode) {
      case gmNone:
        // An exact comparison: the three keys together and nothing else in the set.
        if (Shift == TShiftState{ssShift, ssAlt, ssCtrl}) fGraphic->ScaleBoard();
        break;
      case gmRouteSelect:
        if (!routeSelectUp(Shift, P)) return;
        break;
      case gmPadstack:
        if (dragged) {
          // The rectangle is taken before the erase, which resets FMouseMovePt to (0, 0). The
          // other modes that use a dragged figure keep the same order.
          const QRect r(FMouseDownPt, FMouseMovePt);
          DrawSelectionRect(0, 0, true);
          PadstackReport(r);
        } else {
          // A click reports on a square reaching 5 pixels to each side of the point.
          PadstackReport(QRect(P - QPoint(5, 5), P + QPoint(5, 5)));
        }
        break;
      case gmFiducial: {
        TQelPoint at = FViewer->ScreenToStepCoordinates(P);
        if (Shift.Contains(ssCtrl)) {
          at = TdlgCoord::Execute(at, QStringLiteral("Fiducial mark"));
          // The pair of INT32_MAX means that there is nothing to place. Leaving by break still
          // runs the closing steps, so fiducial mode ends here as well.
          if (at == TQelPoint(INT32_MAX, INT32_MAX)) break;
        }
        fGraphic->PlaceFiducial(at);
        break;
      }
      case gmRemark: {
        QRect r(P - QPoint(15, 15), P + QPoint(15, 15));
        if (dragged) {
          r = QRect(FMouseDownPt, FMouseMovePt);
          DrawRemarkCircle(0, 0, true);
        }
        QString text;
        if (InputMemo(QStringLiteral("Place remark"),
                      QStringLiteral("Enter your remark text (with line breaks as necessary)"), text) &&
            !text.isEmpty())
          fGraphic->PlaceRemark(rectToBox(r), text);
        break;
      }
      case gmPlaceBV:
        fGraphic->AddIDMark(FViewer->ScreenToStepCoordinates(P), fGraphic->IDMarkTag());
        break;
      case gmPlaceUL: {
        // Return and not break: without a drag nothing is placed and the mode stays on for another
        // try.
        if (!dragged) return;
        // Built from the last previewed point and not from P, so the mark matches the outline the
        // user saw.
        const TQelBox box = ulBoxFor(FMouseMovePt);
        DrawULPreview(0, 0, true);
        fGraphic->PlaceULRect(box);
        break;
      }
      case gmPlacePB: case gmPlaceCE: case gmPlaceWEEE: case gmPlaceRecycle: case gmPlaceESD:
      case gmPlaceRoHS: case gmPlaceAnnot: {
        const bool markSize = mode == gmPlaceAnnot && rbMarkSize->isChecked();
        if (markSize) {
          const TQelPoint size = fGraphic->MarkSize();
          if (size.X < 1000000 || size.Y < 1000000) return;
          // The field is centred where its outline was last drawn; P serves only when no outline
          // is on the image.
          const QPoint at = dragged ? FMouseMovePt : P;
          DrawMarkSizePreview(0, 0, true);
          fGraphic->PlaceAnnotField(TQelBox::CreateCentered(size.X, size.Y, FViewer->ScreenToStepCoordinates(at)));
        } else {
          if (!dragged) return;
          const TQelBox box = pointsToBox(FMouseDownPt, FMouseMovePt);
          DrawSelectionRect(0, 0, true);
          if (mode == gmPlaceAnnot)
            fGraphic->PlaceAnnotField(box);
          else
            fGraphic->PlaceModeSymbol(box);
        }
        const TSymLayerButton l = fGraphic->Symbols.Layer;
        if ((l == slbMaskBot || l == slbLegendBot) && fGraphic->MarkBotCreated() && fGraphic->OnShowBotLayer)
          fGraphic->OnShowBotLayer(this);
        break;
      }
      case gmPlaceBarCode: fGraphic->PlaceBarCode(FViewer->ScreenToStepCoordinates(P)); break;
      case gmPlaceDataMatrix: fGraphic->PlaceDataMatrix(FViewer->ScreenToStepCoordinates(P)); break;
      case gmPlaceText: fGraphic->PlaceTextMark(FViewer->ScreenToStepCoordinates(P)); break;
      case gmDrillAlign: case gmPnPAlign: case gm356Align:
        if (!alignUp(P)) return;
        break;
    }
    if (inModes(mode, gmFiducial, gmPlaceText)) fGraphic->Redraw();  // no preview stays on the image
    // Modes up to gmPlaceBV end after one placing. Those behind it, up to gmPlaceText, stay on for
    // the next one; a right click ends them.
    if (inModes(mode, gmFiducial, gmPlaceBV)) SetGraphicMode(gmNone);
    helpChanged();
    FMouseDownPt = QPoint();
    // Erase first, then clear the point: erasePreview does nothing once FMouseMovePt is (0, 0).
    if (FMouseMovePt != QPoint(0, 0)) erasePreview();
    FMouseMovePt = QPoint();
  });
}

bool TfraMainGraphic::routeSelectUp(TShiftState Shift, QPoint P) {
  Q_UNUSED(P);
  const WaitCursor wait;
  if (fGraphic->OnBeforeSelection) fGraphic->OnBeforeSelection(this);
  // imgQelMouseLeave takes no Reentry guard, so a leave event delivered here can still clear the
  // points. The test for a drag therefore has to follow this call.
  QApplication::processEvents();
  if (FMouseMovePt == QPoint(0, 0)) return false;  // a click without a drag selects nothing
  TQelLayerItem* hl = fGraphic->LayHighlight();
  // Finds the brush named DRAW on the highlight layer and adds it only when it is missing, so
  // repeated lines share one shape. The layer's shape list takes it over; the pointer returned
  // does not own it.
  const auto drawShape = [&]() -> TQelShape* {
    for (qsizetype i = 0; i < hl->ShapeCount(); ++i)
      if (hl->Shapes().GetItem(i)->Name() == QLatin1String("DRAW")) return hl->Shapes().GetItem(i);
    auto s = std::make_unique<TQelShBasic>(50000, ShRound, 0.0f);
    s->SetName(QStringLiteral("DRAW"));
    return hl->FShapes.Add(std::move(s));
  };
  const auto addLine = [&](TQelPoint a, TQelPoint b, TQelShape* brush) {
    auto line = std::make_unique<TQelFeLine>(a, b, brush);
    // Fetched before the move, after which line can no longer be relied on. The layer holds the
    // feature from then on, and the endpoint marks are made from it there.
    TQelFeLine* raw = line.get();
    hl->AddFeature(std::move(line));
    if (chkEndpoints->isChecked()) fGraphic->AddEndpointMarks(*raw);
  };
  if (btnDraw->isChecked()) {
    addLine(FViewer->ScreenToStepCoordinates(FMouseDownPt), FViewer->ScreenToStepCoordinates(FMouseMovePt), drawShape());
    fGraphic->Redraw();
  } else if (btnQuick->isChecked()) {
    fGraphic->ClearSelection();
    const TQelBox b = pointsToBox(FMouseDownPt, FMouseMovePt);
    // Looked up after ClearSelection, so that no pointer into the layer is held across the
    // clearing.
    TQelShape* brush = drawShape();
    // Each side starts where the last one ended, from SW round to SW again, so the four lines form
    // a closed outline.
    addLine(b.SW(), b.NW(), brush);
    addLine(b.NW(), b.NE(), brush);
    addLine(b.NE(), b.SE(), brush);
    addLine(b.SE(), b.SW(), brush);
    fGraphic->Redraw();
  } else {
    const TQelBox box = pointsToBox(FMouseDownPt, FMouseMovePt);
    // The preview goes before the selection changes the picture, and the box has to be read before
    // that because it needs FMouseMovePt.
    erasePreview();
    FMouseMovePt = QPoint();
    if (!chkEndpoints->isChecked()) fGraphic->HideEndpoints();
    // True for Ctrl alone; Ctrl+Alt, which opens the contour editor below, does not count.
    fGraphic->SelectInRect(box, Shift == TShiftState{ssCtrl});
  }
  const int size = fGraphic->SelectionSize();
  const bool editContour = Shift.Contains(ssCtrl) && Shift.Contains(ssAlt);
  // Runs once unless Ctrl+Alt was held. Then a result of 4 from EditContour goes round again, so
  // the owner is told of the chain types and the endpoints and image are brought up to date before
  // the editor opens once more. size is not read again.
  for (;;) {
    if (fGraphic->OnAfterSelection && hl->FeatureCount() > 0)
      fGraphic->OnAfterSelection(this, fGraphic->DetermineChainTypes(), size);
    if (chkEndpoints->isChecked())
      fGraphic->ShowEndpoints();
    else
      fGraphic->HideEndpoints();
    fGraphic->Redraw();
    if (!editContour || fGraphic->EditContour(hl, EditContourDialog) != 4) break;
  }
  fGraphic->SetHelpContext(2910);
  return true;
}

bool TfraMainGraphic::alignUp(QPoint P) {
  Q_UNUSED(P);
  const WaitCursor wait;
  // Taken first, because both branches erase the figure and reset FMouseMovePt.
  const TQelBox box = pointsToBox(FMouseDownPt, FMouseMovePt);
  if (FMouseRubberPt == QPoint(0, 0)) {
    // First pick: the object in the dragged rectangle; the rubber line starts at it.
    erasePreview();
    FMouseMovePt = QPoint();
    const int help = fGraphic->AlignPick(box);
    // Without an anchored object FMouseRubberPt stays (0, 0), and the next release counts as a
    // first pick again.
    if (fGraphic->AlignAnchored()) FMouseRubberPt = FViewer->StepToScreenCoordinates(fGraphic->DrillFromPt());
    if (help) fGraphic->SetHelpContext(help);
    return true;
  }
  erasePreview();
  FMouseMovePt = QPoint();
  fGraphic->AlignPick(box);
  // A second pick that succeeds is recognised by the mode having ended. Otherwise false skips the
  // caller's closing steps, so the press point is cleared here, while the anchor stays for the
  // next try.
  if (GraphicMode() != gmNone) {  // nothing of the expected kind: pick again
    FMouseDownPt = QPoint();
    return false;
  }
  return true;
}

// --- keys ------------------------------------------------------------------------------------

void TfraMainGraphic::KeyDownEx(uint16_t Key, TShiftState Shift) {
  const Reentry once(fBusy);
  if (!once.entered()) return;
  guarded([&] {
    const TGraphicKey action = GraphicKeyAction(Key, Shift, GraphicMode());
    switch (action) {
      case TGraphicKey::ModeNone:
        SetGraphicMode(gmNone);
        fGraphic->Redraw();
        break;
      case TGraphicKey::ClearSymbol: btnClearSymbolClick(); break;
      // Going through the tool bar's action makes the key do the same as its button.
      case TGraphicKey::Chain: btnChain->trigger(); break;
      case TGraphicKey::Select: btnSelect->trigger(); break;
      case TGraphicKey::Add: btnAdd->trigger(); break;
      case TGraphicKey::Subtract: btnSubtract->trigger(); break;
      case TGraphicKey::Mirror: mnuMirrorClick(); break;
      case TGraphicKey::RotateCCW: mnuRotateClick(false); break;
      case TGraphicKey::RotateCW: mnuRotateClick(true); break;
      case TGraphicKey::NextRotation:
      case TGraphicKey::ToggleOrientation:
        if (action == TGraphicKey::NextRotation)
          cmbRotate->setCurrentIndex((cmbRotate->currentIndex() + 1) % 4);
        else
          (rbHorz->isChecked() ? rbVert : rbHorz)->setChecked(true);
        fGraphic->Redraw();  // the old figure goes with it; the next move draws the new one
        break;
      case TGraphicKey::ToggleUnit: mnuUnitClick(); break;
      case TGraphicKey::Viewer: {
        uint16_t key = Key;
        FViewer->KeyDown(key, Shift, false);
        break;
      }
      case TGraphicKey::None: break;
    }
    // Reached after any key whose action did not raise, even one that maps to None, because
    // mirroring and rotating change what the status bar shows.
    ShowViewMode();
  });
}
