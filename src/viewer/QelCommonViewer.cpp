#include "viewer/QelCommonViewer.h"

#include "board/QelData.h"
#include "panel/QelManipulations.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelPanelGeometry.h"

#include <cstdlib>

TQelCommonViewer::TQelCommonViewer() {
  Initialize(false);
}

TQelCommonViewer::~TQelCommonViewer() = default;

void TQelCommonViewer::SetBoard(TQelBoard* Value) {
  // No board (or one without a step) is how a window clears its view: back to the state of a new
  // viewer, whose empty zoom box draws black.
  FBoard = Value;
  if (!FBoard || !FBoard->Step()) FZoomBox = TQelBox();
  Initialize(false);
  // The panel engine's facade edits the step shown: it follows the board, so that it never works
  // on the step of a board that was replaced (and may be freed).
  if (EditMode() && FBoard && FBoard->Step()) FQelManipulator->Initialize(FBoard->Step());
  FCommonVisitor->SetViewRot(0);
  FCommonVisitor->SetViewMir(false);
  FCommonVisitor->SetHighlightMinShapeWidth(false);
  FCommonVisitor->SetDisplayMode(DMFilled);
}

int16_t TQelCommonViewer::ViewRot() const {
  return FCommonVisitor ? FCommonVisitor->ViewRot() : 0;
}

bool TQelCommonViewer::ViewMir() const {
  return FCommonVisitor && FCommonVisitor->ViewMir();
}

void TQelCommonViewer::Initialize(bool IncludeInstancesOutsideFrameInZoom) {
  if (!FBoard || !FBoard->Step() || !FCommonVisitor) return;
  TQelStepItem& step = *FBoard->Step();
  TQelBox box = homeBox();
  if (step.FLayers.IsEmpty() || box.ZeroExtent()) return;
  FCommonVisitor->SetViewRotPoint(step.BoundBox().GetCenter());
  if (auto* panel = dynamic_cast<TQelStepContainer*>(&step); panel && IncludeInstancesOutsideFrameInZoom)
    for (qsizetype i = 0; i < panel->FInstances.Count(); ++i)
      box.Union(viewerpanel::AbsoluteBoundBox(*panel->FInstances.GetItem(i), {}));
  box.ChangeByRotation(FCommonVisitor->ViewRot());
  const TQelBox bb = step.BoundBox();
  FZoomMargin = std::min(bb.GetWidth(), bb.GetHeight()) / 100;
  box.Expand(FZoomMargin);
  FZoomBox = box;
}

TQelBox TQelCommonViewer::homeBox() const {
  const TQelStepItem& step = *FBoard->Step();
  if (!step.RouteBox().ZeroExtent()) return step.RouteBox();
  // A panel just read keeps the route box it was stored with, which may be none: without a
  // home view it would stay black, so its layers tell where it is.
  TQelBox box = TQelBox::Cleared();
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    const TQelLayerItem& l = *step.FLayers.GetItem(i);
    if (l.FeatureCount() > 0 && !l.BoundBox().ZeroExtent()) box.Union(l.BoundBox());
  }
  return box;
}

bool TQelCommonViewer::IsZoomed() const {
  if (FZoomBox.ZeroExtent()) return false;
  if (!FBoard || !FBoard->Step()) return true;
  TQelBox home = homeBox();
  home.Expand(FZoomMargin);
  home.ChangeByRotation(ViewRot());
  return !(FZoomBox == home);
}

void TQelCommonViewer::zoomOutRects(int X, int Y, QRect& Inner, QRect& Outer) {
  const QSize s = GetViewSize();
  const QPoint d = FMouseDownPos;
  Inner = QRect(QPoint(d.x() - s.width() / 50, d.y() - s.height() / 50),
                QPoint(d.x() + s.width() / 50, d.y() + s.height() / 50));
  Outer = QRect(QPoint(X, 2 * d.y() - Y), QPoint(2 * d.x() - X, Y));
}

namespace {
// Edge to edge, as the rectangles of the gestures are measured (QRect counts pixels).
int spanX(const QRect& r) {
  return r.right() - r.left();
}
int spanY(const QRect& r) {
  return r.bottom() - r.top();
}
}  // namespace

void TQelCommonViewer::drawZoomOutFigure(int X, int Y) {
  QRect inner, outer;
  zoomOutRects(X, Y, inner, outer);
  if (spanX(outer) < spanX(inner) || spanY(outer) < spanY(inner)) return;
  const QSize s = GetViewSize();
  DrawRectangle(inner);
  DrawRectangle(outer);
  DrawLine(outer.bottomLeft(), QPoint(0, s.height()));
  DrawLine(outer.bottomRight(), QPoint(s.width(), s.height()));
  DrawLine(outer.topRight(), QPoint(s.width(), 0));
  DrawLine(outer.topLeft(), QPoint(0, 0));
}

int TQelCommonViewer::DrawZoomBox(int X, int Y) {
  if (!InstanceIsMoving()) RemoveOldZoomBox();
  const QSize s = GetViewSize();
  const QPoint d = FMouseDownPos;
  const int ax = std::abs(d.x() - X), ay = std::abs(d.y() - Y);
  if ((ax < 5 && ay > s.height() / 20) || (ax > s.width() / 20 && ay < 5) || FZoomMode == ZMPan) {
    DrawPanPreview(X, Y);
    FZoomMode = ZMPan;
  } else if (X > d.x() + 5) {
    if (Y < d.y() - 5 && CanZoomIn()) {
      DrawRectangle(QRect(QPoint(d.x(), Y), QPoint(X, d.y())));
      FZoomMode = ZMZoomIn;
    } else if (Y > d.y() + 5) {
      FZoomMode = ZMZoomToStep;
    } else {
      FZoomMode = ZMUndefined;
    }
  } else if (X < d.x() - 5) {
    if (Y > d.y() + 5 && CanZoomOut()) {
      drawZoomOutFigure(X, Y);
      FZoomMode = ZMZoomOut;
    } else if (Y < d.y() - 5) {
      FZoomMode = ZMZoomToFit;
    } else {
      FZoomMode = ZMUndefined;
    }
  } else {
    FZoomMode = ZMUndefined;
  }
  if (FZoomMode == ZMUndefined) return QelCrossCursor;
  if (FZoomMode == ZMZoomToStep && FBoard && FBoard->Step() &&
      !dynamic_cast<TQelStepContainer*>(FBoard->Step()))
    return QelCrossCursor;
  return FZoomMode;
}

bool TQelCommonViewer::Zoom(int X, int Y) {
  switch (FZoomMode) {
    case ZMUndefined:
      return false;
    case ZMZoomIn: {
      const TQelPoint a = FCommonVisitor->ScreenToStepCoordinatesZ(FMouseDownPos);
      const TQelPoint b = FCommonVisitor->ScreenToStepCoordinatesZ(QPoint(X, Y));
      FZoomBox = TQelBox(a.X, a.Y, b.X, b.Y);
      break;
    }
    case ZMZoomOut:
      if (CanZoomOut()) {
        QRect inner, outer;
        zoomOutRects(X, Y, inner, outer);
        if (spanX(inner) > 0 && spanY(inner) > 0) {
          const int64_t w = Round(double(FZoomBox.GetWidth()) * spanX(outer) / spanX(inner));
          const int64_t h = Round(double(FZoomBox.GetHeight()) * spanY(outer) / spanY(inner));
          if (w >= FZoomBox.GetWidth() && h >= FZoomBox.GetHeight())
            FZoomBox = TQelBox::CreateCentered64(
                w, h, FCommonVisitor->ScreenToStepCoordinatesZ(QPoint(X, Y)));
        }
      }
      break;
    case ZMPan:
      Pan(X, Y);
      break;
    case ZMZoomToFit:
      Initialize(false);
      break;
    case ZMZoomToStep:
      ZoomToStep();
      break;
  }
  FZoomMode = ZMUndefined;
  return true;
}

void TQelCommonViewer::Pan(int X, int Y) {
  const QSize s = GetViewSize();
  const QPoint c(s.width() / 2 + FMouseDownPos.x() - X, s.height() / 2 + FMouseDownPos.y() - Y);
  FZoomBox = TQelBox::CreateCentered64(FZoomBox.GetWidth(), FZoomBox.GetHeight(),
                                       FCommonVisitor->ScreenToStepCoordinatesZ(c));
}

bool TQelCommonViewer::CanZoomOut() const {
  if (!FBoard || !FBoard->Step() || !FCommonVisitor) return false;
  const TQelBox d = FCommonVisitor->DrawBox();
  if (!d.ValidSize()) return false;
  const TQelBox b = FBoard->Step()->BoundBox();
  return b.GetWidth() > d.GetWidth() / 10 && b.GetHeight() > d.GetHeight() / 10;
}

void TQelCommonViewer::mapVisitor(bool ApplyMapping) {
  const QSize s = GetViewSize();
  TQelDrawVisitor& v = *FCommonVisitor;
  if (ApplyMapping) v.CalculateAndSetCanvasZoomFactor(FZoomBox, s.width(), s.height());
  v.SetDrawBox(v.CalculateDrawBox(s.width(), s.height(), FZoomBox.GetCenter()));
  v.CalculateAndSetCanvasOffset(v.DrawBox(), s.height());
  v.SetCanvasZoomFactor();
}

bool TQelCommonViewer::ZoomAtPoint(QPoint APoint, double AFactor) {
  if (AFactor == 0 || (AFactor > 0 && !CanZoomIn()) || (AFactor < 0 && !CanZoomOut()))
    return false;
  const int64_t dx = Round(FZoomBox.GetWidth() * AFactor);
  const int64_t dy = Round(FZoomBox.GetHeight() * AFactor);
  const int64_t w = int64_t(FZoomBox.W) + dx, e = int64_t(FZoomBox.E) - dx;
  const int64_t s = int64_t(FZoomBox.S) + dy, n = int64_t(FZoomBox.N) - dy;
  if (!(w < e && s < n)) return false;
  const TQelBox box = TQelBox::CreateLimited(w, s, e, n);
  if (box.ZeroExtent() || !box.ValidSize()) return false;
  const TQelPoint p1 = ScreenToStepCoordinates(APoint);
  FZoomBox = box;
  mapVisitor(true);
  // The point under the mouse before and after, both in the step's own coordinates; their
  // difference turned into the view's frame moves the zoom box back under the mouse.
  const TQelPoint p2 = FCommonVisitor->ScreenToStepCoordinates(APoint);
  TQelPoint d{checkedNarrow<int32_t>(int64_t(p1.X) - p2.X), checkedNarrow<int32_t>(int64_t(p1.Y) - p2.Y)};
  if (ViewMir()) d.X = -d.X;
  if (ViewRot() != 0) d.Rotate(float(ViewRot()), TQelPoint{0, 0});
  FZoomBox.MoveBy(d);
  mapVisitor(false);
  return true;
}

void TQelCommonViewer::ZoomToStep() {
  if (!FBoard || !FBoard->Step()) return;
  TQelStepItem& step = *FBoard->Step();
  if (auto* panel = dynamic_cast<TQelStepContainer*>(&step)) {
    const TQelPoint p = FCommonVisitor->ScreenToStepCoordinates(FMouseDownPos);
    // The last instance drawn is the one on top.
    for (qsizetype i = panel->FInstances.Count() - 1; i >= 0; --i) {
      TQelBox r = viewerpanel::AbsoluteRouteBox(*panel->FInstances.GetItem(i), {});
      if (!r.PointInside(p)) continue;
      const TQelPoint c = FCommonVisitor->ViewRotPoint();
      if (ViewMir()) r.Mirror(c.X, true);
      r.Rotate(float(ViewRot()), c);
      FZoomBox = r;
      return;
    }
  }
  Initialize(false);
  TQelBox all = TQelBox::Cleared();
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) all.Union(step.FLayers.GetItem(i)->BoundBox());
  // The zoom box is the view's: the layers are compared and shown as the view holds them.
  if (all.ZeroExtent() || FZoomBox.Check(viewBox(all)) == crSurrounds) return;
  TQelBox box = step.RouteBox();
  box.Union(all);
  box.Expand(FZoomMargin);
  FZoomBox = viewBox(box);
}

TQelBox TQelCommonViewer::viewBox(const TQelBox& AStepBox) const {
  TQelBox ref = AStepBox;
  if (FBoard && FBoard->Step()) ref = FBoard->Step()->BoundBox();
  TQelBox v = AStepBox;
  // The view mirrors about the vertical line through the step's centre; half the width is that
  // line only for a step that starts at X = 0.
  if (ViewMir()) v.Mirror(ref.GetCenter().X, true);
  v.Rotate(float(ViewRot()), ref.GetCenter());
  return v;
}

void TQelCommonViewer::SetZoomBox(const TQelBox& Value) {
  FZoomBox = viewBox(Value);
}

void TQelCommonViewer::SetPanelFrame(const TQelBox& Value) {
  FPanelFrame = Value;
  if (EditMode()) FQelManipulator->SetFrame(Value, true);
  FSnapEdge = TQelBox(0, 0, 0, 0);
  auto* panel = FBoard && !FBoard->StepIsEmpty() ? dynamic_cast<TQelStepContainer*>(FBoard->Step()) : nullptr;
  if (!panel || panel->FEmbeddeds.IsEmpty() || !FQelManipulator || !FQelManipulator->StaticFrame()) return;
  // The inner edge of the frame, grown by half a rout so that a board's rout may touch it.
  const TQelBox b = panel->BoundBox();
  const int32_t half = panel->FEmbeddeds.First()->RouteWidth() / 2;
  FSnapEdge = TQelBox(b.W + Value.W - half, b.S + Value.S - half, b.E - Value.E + half, b.N - Value.N + half);
}

QPoint TQelCommonViewer::StepToScreenCoordinates(TQelPoint P) {
  return FCommonVisitor->StepToScreenCoordinates(P);
}

bool TQelCommonViewer::InstanceIsMoving() const {
  return EditMode() && FQelManipulator->Move();
}
