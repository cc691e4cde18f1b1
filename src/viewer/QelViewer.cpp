/*
 * Keeps the picture of a board's step and turns keys and mouse events into changes of the zoom
 * box, followed by a redraw. A draw runs from the visitor's bitmap to fPicture, then the overlays,
 * and ends with a copy in FScreenShot. Rubber bands, cross hair and measuring lines are inverted
 * into fPicture afterwards, so repeating a figure at its old place erases it. FMouseDownPos and
 * FMouseMovePos remember those places, with (0, 0) meaning none. A draw runs events while it
 * works, so the handlers test fDrawing first.
 */
#include "viewer/QelViewer.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "widgets/frmProgress.h"
#include "viewer/FrmMoveCursorTo.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelPanelGeometry.h"
#include "viewer/dlgPadstack.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>

#include <cmath>
#include <utility>

namespace {

// The hourglass for the duration of a scope, also when an exception passes.
struct WaitCursor {
  // Qt stacks override cursors, so scopes may nest as long as each set is matched by one restore.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Paints the cursor for one zoom slot into a transparent 32 by 32 pixmap. The hot spot is the
// middle of the figure: (11, 11) is the centre of the lens circle, which runs from 3 to 19, and
// (16, 16) that of the arrows and the frame.
QCursor drawnCursor(int slot) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 3));
  // A white line over a wider black one keeps the lens visible on dark and light ground. It leaves
  // a black pen of width 2 for the sign drawn inside, so it has to be called before that sign.
  auto lens = [&] {
    p.drawEllipse(QRect(3, 3, 16, 16));
    p.drawLine(17, 17, 28, 28);
    p.setPen(QPen(Qt::white, 1));
    p.drawEllipse(QRect(3, 3, 16, 16));
    p.setPen(QPen(Qt::black, 2));
  };
  switch (slot) {
    case ZMZoomIn:
      lens();
      p.drawLine(7, 11, 15, 11);
      p.drawLine(11, 7, 11, 15);
      return QCursor(pm, 11, 11);
    case ZMZoomOut:
      lens();
      p.drawLine(7, 11, 15, 11);
      return QCursor(pm, 11, 11);
    case ZMPan:
      p.drawLine(16, 2, 16, 30);
      p.drawLine(2, 16, 30, 16);
      p.drawLine(16, 2, 12, 7), p.drawLine(16, 2, 20, 7);
      p.drawLine(16, 30, 12, 25), p.drawLine(16, 30, 20, 25);
      p.drawLine(2, 16, 7, 12), p.drawLine(2, 16, 7, 20);
      p.drawLine(30, 16, 25, 12), p.drawLine(30, 16, 25, 20);
      return QCursor(pm, 16, 16);
    case ZMZoomToFit:
      p.drawRect(QRect(8, 8, 16, 16));
      p.drawLine(2, 2, 7, 7), p.drawLine(29, 2, 24, 7);
      p.drawLine(2, 29, 7, 24), p.drawLine(29, 29, 24, 24);
      return QCursor(pm, 16, 16);
    default:  // ZMZoomToStep
      lens();
      p.drawRect(QRect(7, 8, 8, 6));
      return QCursor(pm, 11, 11);
  }
}

// Inverts the pixels of the line from A to B on an RGB32 picture, as the inverting pen does (so a
// second identical call restores them). Qt's raster operations go through a slow generic path for
// pens (about a millisecond for a line across the picture); a mouse move draws up to ten lines.
// The line is clipped to the picture first; SkipEnd leaves out B, so polylines invert their
// joints once.
void invertLine(QImage& img, QPoint A, QPoint B, bool SkipEnd) {
  const int w = img.width(), h = img.height();
  if (w <= 0 || h <= 0) return;
  // The line is A + t * (B - A), and each picture edge narrows the range t0 to t1 that is inside.
  // With a width of 100, a line from x = -50 to x = 50 has dx = 100; the left edge gives r = -50 /
  // -100 = 0.5, so drawing starts at x = 0.
  double x0 = A.x(), y0 = A.y(), x1 = B.x(), y1 = B.y();
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {x0, w - 1 - x0, y0, h - 1 - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      // Parallel to this edge and beyond it: no part of the line can be inside. When it is within
      // the edge, the edge sets no limit, and the division below must be skipped.
      if (q[i] < 0) return;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
  }
  if (t0 > t1) return;
  // If the far end was cut off, the last pixel drawn is not B but a point on the picture's edge,
  // which no following line will invert; SkipEnd must not drop it.
  const bool endClipped = t1 < 1;
  int ax = int(std::lround(x0 + t0 * dx)), ay = int(std::lround(y0 + t0 * dy));
  const int bx = int(std::lround(x0 + t1 * dx)), by = int(std::lround(y0 + t1 * dy));
  const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  // Integer line stepping: ex is positive and ey negative, and err decides after each pixel
  // whether to step in x, in y or in both. The same end points always give the same pixels, on
  // which erasing by a second call depends.
  const int ex = std::abs(bx - ax), ey = -std::abs(by - ay);
  int err = ex + ey;
  for (;;) {
    const bool atEnd = ax == bx && ay == by;
    // The mask flips the three colour bytes and leaves the top byte alone. scanLine detaches an
    // image that shares its pixels, so the visitor's bitmap and FScreenShot are not touched by the
    // inversion.
    if (!(atEnd && SkipEnd && !endClipped))
      reinterpret_cast<QRgb*>(img.scanLine(ay))[ax] ^= 0x00FFFFFFu;
    if (atEnd) break;
    const int e2 = 2 * err;
    if (e2 >= ey) err += ey, ax += sx;
    if (e2 <= ex) err += ex, ay += sy;
  }
}

// Formats with a fixed number of decimals: 3 gives the pattern 0.000, and 0 gives a pattern
// without a decimal point.
QString fixedUser(double v, int decimals) {
  const QString pattern = decimals > 0 ? QStringLiteral("0.") + QString(decimals, u'0') : QStringLiteral("0");
  return FormatFloat(pattern, v, userFormat());
}

}  // namespace

// The cursors are made on the first call, since a QPixmap needs a running application. Slots
// outside 1 to 5 are clamped to the nearest one.
const QCursor& TQelViewer::ZoomCursor(int slot) {
  static const QCursor cursors[5] = {drawnCursor(1), drawnCursor(2), drawnCursor(3),
                                     drawnCursor(4), drawnCursor(5)};
  return cursors[std::clamp(slot, 1, 5) - 1];
}

// The widget receives the address of fPicture, not a copy, so later assignments to fPicture need
// just an update() to show.
TQelViewer::TQelViewer(TQelImage* AImage)
    : FVisitor(std::make_unique<TQelDrawVisitor>()), FImage(AImage) {
  FCommonVisitor = FVisitor.get();
  FVisitor->SetCanvas(&fMapCanvas);
  FCursorPosMethod = pmAbsolute;
  Initialize(false);
  if (FImage) FImage->setPicture(&fPicture);
}

// Both the widget and the step can live longer than the viewer, and both hold a way back into it:
// the picture's address and a callback that captures this.
TQelViewer::~TQelViewer() {
  if (FImage) FImage->setPicture(nullptr);
  if (FBoard && FBoard->Step()) FBoard->Step()->FOnDrawUpdate = nullptr;
}

// An Exception carries its message as a QString; the text of other exceptions is bytes in the
// local encoding and has to be converted.
void TQelViewer::showError(const std::exception& e) {
  const auto* ex = dynamic_cast<const Exception*>(&e);
  ShowMsg(ex ? ex->Message() : QString::fromLocal8Bit(e.what()), MsgKind::Error);
}

bool TQelViewer::CanZoomIn() {
  return FVisitor->ZoomFactor() > 2;
}

QSize TQelViewer::GetViewSize() {
  return FImage ? FImage->size() : QSize();
}

// Runs paint with a painter that inverts whatever it covers, whatever the colour of pen or brush.
// Antialiasing is off so that a pixel is either covered or not; that way a second identical call
// restores the picture exactly.
template <class F>
void TQelViewer::invert(F&& paint) {
  if (fPicture.isNull()) return;
  QPainter p(&fPicture);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setCompositionMode(QPainter::RasterOp_NotDestination);
  // Width 0 is Qt's cosmetic pen: one pixel wide under any transformation.
  p.setPen(QPen(Qt::white, 0));
  p.setBrush(Qt::NoBrush);
  paint(p);
  p.end();
  if (FImage) FImage->update();
}

// Both ends of each line are inverted. A pixel where two lines cross is flipped twice and keeps
// its colour, but repeating the same set of lines still restores the picture.
void TQelViewer::invertLines(std::initializer_list<QLine> Lines) {
  if (fPicture.isNull()) return;
  for (const QLine& l : Lines) invertLine(fPicture, l.p1(), l.p2(), false);
  if (FImage) FImage->update();
}

void TQelViewer::invertRect(const QRect& ARect) {
  if (fPicture.isNull()) return;
  // One path from the bottom-left corner round to it again: every corner inverted once.
  const QPoint bl(ARect.left(), ARect.bottom()), br(ARect.right(), ARect.bottom());
  const QPoint tr(ARect.right(), ARect.top()), tl(ARect.left(), ARect.top());
  const QPoint path[] = {bl, br, tr, tl, bl};
  // A rectangle of a single pixel is drawn as one segment with its end kept. The usual path would
  // skip the end of each segment and so draw nothing.
  const bool point = bl == tr;
  for (int i = 0; i < 4 && !(point && i > 0); ++i) invertLine(fPicture, path[i], path[i + 1], !point);
  if (FImage) FImage->update();
}

void TQelViewer::DrawLine(QPoint P1, QPoint P2) {
  invertLines({QLine(P1, P2)});
}

void TQelViewer::DrawRectangle(const QRect& ARect) {
  invertRect(ARect);
}

// There is no pen, because an outline would be inverted on top of the filled area. The rectangle
// is normalized, so it may be dragged in any direction.
void TQelViewer::DrawFilledRectangle(const QRect& R) {
  invert([&](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(R.normalized());
  });
}

void TQelViewer::DrawCircle(QRect R) {
  // From the corner points themselves: a rectangle dragged up or left (negative width) gives the
  // same circle as one dragged down and right, and the circle spans exactly the larger side.
  const QPointF a = R.topLeft(), b = R.bottomRight();
  // Corners (10, 10) and (40, 20) give side 30, so a circle of radius 15 about (25, 15).
  const double side = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
  invert([&](QPainter& p) { p.drawEllipse((a + b) / 2, side / 2, side / 2); });
}

// Erases the circle at FMouseMovePos, then draws one at (X, Y) unless DeleteLast is set. The
// caller moves FMouseMovePos on afterwards. Diameter and zoom must be those of the last call, or
// the old circle is not erased. A diameter of 1000000 at zoom factor 10000 is 100 pixels, so r is
// 50.
void TQelViewer::DrawMovingCircle(int X, int Y, int32_t Diameter, bool DeleteLast) {
  const int r = int(std::lround(double(Diameter) / FVisitor->ZoomFactor() / 2));
  if (FMouseMovePos != QPoint(0, 0))
    DrawCircle(QRect(QPoint(FMouseMovePos.x() - r, FMouseMovePos.y() - r),
                     QPoint(FMouseMovePos.x() + r, FMouseMovePos.y() + r)));
  if (!DeleteLast) DrawCircle(QRect(QPoint(X - r, Y - r), QPoint(X + r, Y + r)));
}

// Works like DrawMovingCircle: the figure at FMouseMovePos is inverted again to erase it, then the
// one at (X, Y) is drawn. Dimensions are in step units and are divided by the zoom factor to get
// pixels.
void TQelViewer::DrawMovingRectangle(
    int X, int Y, TQelPoint Dimensions, bool DeleteLast, bool BarCode, bool VertBarCode) {
  const int w = int(std::lround(double(Dimensions.X) / FVisitor->ZoomFactor()));
  const int h = int(std::lround(double(Dimensions.Y) / FVisitor->ZoomFactor()));
  const int rot = ViewRot();
  const bool mir = ViewMir();
  // A quarter turn of the view shows an upright bar code lying down, and the other way round.
  if (rot == 90 || rot == 270) VertBarCode = !VertBarCode;
  auto figure = [&](int x, int y) {
    // A square bar code is centred on the pointer and gets no extra lines; the other figures have
    // their top-left corner at the pointer.
    if (BarCode && w == h) {
      DrawRectangle(QRect(QPoint(x - w / 2, y - h / 2), QPoint(x - w / 2 + w, y - h / 2 + h)));
      return;
    }
    DrawRectangle(QRect(QPoint(x, y), QPoint(x + w, y + h)));
    if (!BarCode) return;
    // L is the distance of the two extra lines from the rectangle's edges, 700 pixels at zoom
    // factor 10000. Its sign chooses the side: in the upright case a positive L puts the lines
    // outside the rectangle, in the other case inside. Turning or mirroring the view can flip the
    // sign.
    int L = int(std::lround(7000000.0 / FVisitor->ZoomFactor()));
    if (VertBarCode) {
      if ((mir && rot == 90) || (!mir && rot == 270) || rot == 180) L = -L;
      DrawLine(QPoint(x, y - L), QPoint(x + w, y - L));
      DrawLine(QPoint(x, y + h + L), QPoint(x + w, y + h + L));
    } else {
      if ((mir && rot == 0) || (!mir && rot == 180) || rot == 90) L = -L;
      DrawLine(QPoint(x + L, y), QPoint(x + L, y + h));
      DrawLine(QPoint(x + w - L, y), QPoint(x + w - L, y + h));
    }
  };
  if (FMouseMovePos != QPoint(0, 0)) figure(FMouseMovePos.x(), FMouseMovePos.y());
  if (!DeleteLast) figure(X, Y);
}

// Inverts one horizontal and one vertical line through the point, across the whole view. Callers
// move the cross hair by calling this at the old position first and then at the new one.
void TQelViewer::DrawCrossHair(int X, int Y) {
  const QSize s = GetViewSize();
  invertLines({QLine(0, Y, s.width(), Y), QLine(X, 0, X, s.height())});
}

// Shows the last finished picture shifted by the drag so far, without rendering the step. With the
// button pressed at (100, 100) and the pointer at (130, 90), the screenshot is drawn at (30, -10)
// and the uncovered border stays black. The whole picture is overwritten, so there is nothing to
// erase first.
void TQelViewer::DrawPanPreview(int X, int Y) {
  if (fPicture.isNull()) return;
  QPainter p(&fPicture);
  p.fillRect(fPicture.rect(), Qt::black);
  p.drawImage(X - FMouseDownPos.x(), Y - FMouseDownPos.y(), FScreenShot);
  p.end();
  if (FImage) FImage->update();
  // The moving boards go with the view.
  fMovingRect = QRect();
  if (InstanceIsMoving()) drawMovingSelection(FMouseMovePos);
}

// Repeats the last zoom figure at the last pointer position, which inverts it away. FMouseDownPos,
// FMouseMovePos and FZoomMode must still hold what it was drawn with. In the other zoom modes
// nothing is done.
void TQelViewer::RemoveOldZoomBox() {
  if (FZoomMode == ZMZoomIn)
    DrawRectangle(QRect(QPoint(FMouseDownPos.x(), FMouseMovePos.y()),
                        QPoint(FMouseMovePos.x(), FMouseDownPos.y())));
  else if (FZoomMode == ZMZoomOut)
    drawZoomOutFigure(FMouseMovePos.x(), FMouseMovePos.y());
}

void TQelViewer::SetBoard(TQelBoard* Value) {
  if (fDrawing) return;  // the step being drawn must outlive the draw
  // The old step is unhooked before the base class replaces FBoard; afterwards it could no longer
  // be reached from here.
  if (FBoard && FBoard->Step()) FBoard->Step()->FOnDrawUpdate = nullptr;
  TQelCommonViewer::SetBoard(Value);
  FVisitor->SetCanvas(&fMapCanvas);
  fMapCanvas.Release();
  // The step calls this back during a draw so that the unfinished picture can be shown. The
  // callback captures this, hence the unhooking here and in the destructor.
  if (FBoard && FBoard->Step()) FBoard->Step()->FOnDrawUpdate = [this](TQelStepItem*) { drawUpdate(); };
  mapToZoomBox();
}

// Brings the visitor's mapping in line with FZoomBox without rendering a picture, so that
// coordinates can be converted before the next draw. An empty zoom box or a view without size
// leaves the mapping as it was.
void TQelViewer::mapToZoomBox() {
  const QSize s = GetViewSize();
  if (FZoomBox.ZeroExtent() || s.width() < 1 || s.height() < 1) return;
  FVisitor->SetCanvas(&fMapCanvas);
  fMapCanvas.Release();
  mapVisitor(true);
}

// Converts a pixel to step units and snaps each axis separately, so X may come from the closest
// feature while Y comes from a lock. During a draw the visitor is busy and the answer is (0, 0).
TQelPoint TQelViewer::ScreenToStepCoordinates(QPoint P) {
  if (fDrawing) return {};
  TQelPoint p = FVisitor->ScreenToStepCoordinates(P);
  // Snapping: single precision, as the tolerance of one pixel was always compared.
  const float z = float(FVisitor->ZoomFactor());
  // The closest feature is tried before the lock. At zoom factor 10000, an X of 1004000 with the
  // closest feature at 1000000 is 4000 away, less than a pixel, and becomes 1000000.
  auto snap = [z](int32_t& v, int32_t closest, int32_t lock) {
    if (std::fabs(float(v) - float(closest)) <= z)
      v = closest;
    else if (std::fabs(float(v) - float(lock)) <= z)
      v = lock;
  };
  snap(p.X, FClosestFeatureLoc.X, FLockCursorPos.X);
  snap(p.Y, FClosestFeatureLoc.Y, FLockCursorPos.Y);
  return p;
}

TQelBox TQelViewer::ScreenToStepCoordinates(const QRect& R) {
  // Screen y grows downwards, so the bottom-left corner has the larger y. A turned or mirrored
  // view can exchange the converted corners, which is why they are sorted once more at the end.
  const QPoint lb(std::min(R.left(), R.right()), std::max(R.top(), R.bottom()));
  const QPoint rt(std::max(R.left(), R.right()), std::min(R.top(), R.bottom()));
  const TQelPoint a = ScreenToStepCoordinates(lb), b = ScreenToStepCoordinates(rt);
  return TQelBox(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
}

// ---------------------------------------------------------------------------------------------
// Rendering

void TQelViewer::DrawStepItem(bool RedrawEmbeddeds) {
  if (fDrawing) {
    // The running draw shows its progress by running events (a resize, a key): it cannot serve
    // this request, so it is kept and done once that draw ends.
    fDrawAfterDraw = fDrawAfterDraw.value_or(false) || RedrawEmbeddeds;
    return;
  }
  // This draw serves whatever was still waiting. Requests made while it runs are merged into one,
  // in which true wins. The exchange in the loop empties the request before the repeat, so one
  // that arrives during the repeat is noticed and gets a pass of its own.
  fDrawAfterDraw.reset();
  drawStep(RedrawEmbeddeds);
  while (fDrawAfterDraw) drawStep(*std::exchange(fDrawAfterDraw, std::nullopt));
}

void TQelViewer::drawStep(bool RedrawEmbeddeds) {
  const QSize s = GetViewSize();
  if (!FBoard || !FBoard->Step() || FZoomBox.ZeroExtent() || s.width() < 1 || s.height() < 1) {
    // At least one pixel each way, because a QImage without size is null and the painting code
    // would skip it.
    fPicture = QImage(std::max(s.width(), 1), std::max(s.height(), 1), QImage::Format_RGB32);
    fPicture.fill(Qt::black);
    // The visitor's bitmap is blackened too, or Refresh would bring the old picture back.
    if (TBmpOfStepItem* bmp = FVisitor->MainBmp()) bmp->Image().fill(Qt::black);
    FScreenShot = fPicture;
    if (FImage) FImage->update();
    return;
  }
  TQelStepItem& step = *FBoard->Step();
  // A step that is busy with something else is not drawn; the picture stays as it is.
  if (step.LoadStage() != LSIdle) return;
  // While panels are edited, perforations that cut copper show once the facade has found some.
  if (EditMode()) FVisitor->SetShowTabHoleCprConflicts(!FQelManipulator->TabHoleCprConflicts().isEmpty());
  step.SetLoadStage(LSDrawing);
  fDrawing = true;
  // Runs on return and also when the draw throws, since otherwise fDrawing would block the viewer
  // for good. fDrawing is cleared before onDrawFinished, so that the handler can use the calls
  // that return at once during a draw.
  const auto done = qScopeGuard([&] {
    fDrawing = false;
    step.SetLoadStage(LSIdle);
    FVisitor->SetCanvas(&fMapCanvas);
    fMapCanvas.Release();
    if (onDrawFinished) onDrawFinished();
  });
  FVisitor->setScreenSize(s);
  TBmpOfStepItem* bmp = FVisitor->DrawStepItem(step, s.width(), s.height(), FZoomBox, RedrawEmbeddeds);
  if (bmp) {
    // Later conversions between pixels and step units must use the offset this bitmap was drawn
    // with.
    FVisitor->SetOffset(bmp->Offset());
    // The assignment shares the pixels. Painting the overlays detaches fPicture, and the visitor's
    // bitmap stays without them, ready for Refresh.
    fPicture = bmp->Image();
  } else {
    fPicture = QImage(s, QImage::Format_RGB32);
    fPicture.fill(Qt::black);
  }
  FVisitor->SetCanvas(&fMapCanvas);
  fMapCanvas.Release();
  drawOverlays();
  // Taken after the overlays and before any rubber band: pan preview and text box restore their
  // background from it.
  FScreenShot = fPicture;
  if (FImage) FImage->update();
}

// Called by the step during a draw to show how far it has come. Running events lets the window
// repaint but also lets input in, which is why the handlers return while fDrawing is set.
void TQelViewer::drawUpdate() {
  TBmpOfStepItem* main = FVisitor->BmpsOfStepItems().IsEmpty() ? nullptr : FVisitor->BmpsOfStepItems().Items(0);
  if (!main) return;
  // A deep copy: the visitor's painter is still drawing into its bitmap.
  fPicture = main->Image().copy();
  if (FImage) FImage->update();
  if (!FSupressUpdate) QCoreApplication::processEvents();
}

// Rebuilds the picture from the visitor's last bitmap and the overlays, without rendering the
// step. Everything inverted into the picture since then is gone, such as a measurement.
void TQelViewer::Refresh() {
  if (fDrawing) return;
  TBmpOfStepItem* bmp = FVisitor->MainBmp();
  if (!bmp) return;
  fPicture = bmp->Image();
  FVisitor->SetCanvas(&fMapCanvas);
  drawOverlays();
  FScreenShot = fPicture;
  if (FImage) FImage->update();
}

void TQelViewer::drawOverlays() {
  // The picture has just been replaced, so it holds no moving figure that would have to be erased.
  fMovingRect = QRect();
  drawInstanceOverlays();
  // The marks belong to one panel and are left out while another one is shown.
  if (panel() && panel() == fScrapPanel)
    for (const TQelPoint& at : fScrapMarks) DrawScrapMark(at);
  if (OnDrawPanelFrame) OnDrawPanelFrame(this);
}

// ---------------------------------------------------------------------------------------------
// View

QString TQelViewer::ViewMode() const {
  // An active highlight takes the place of the text about mirroring and rotation; outline mode is
  // added in either case.
  QString s;
  if (FVisitor->HighlightMinShapeWidth())
    s = QStringLiteral("Highlight min line");
  else if (FVisitor->HighlightMinRing())
    s = QStringLiteral("Highlight min ring");
  else if (FVisitor->HighlightMinNPClearance())
    s = QStringLiteral("Highlight min Cu to edge");
  else {
    if (ViewMir()) s = QStringLiteral("Mirrored view ");
    if (ViewRot() != 0) s += QStringLiteral(" Rotated ") + QString::number(ViewRot()) + QStringLiteral("°");
    if (s.isEmpty()) s = QStringLiteral("Normal view");
  }
  if (FVisitor->DisplayMode() == DMOutlined) s += QStringLiteral(", Outline mode");
  // Removes the space in front of "Rotated" when the view is not mirrored.
  return s.trimmed();
}

void TQelViewer::setImageCursor(int cursor) {
  // Remembered even without a widget: MouseLeave reads it to tell which right-button gesture is
  // under way.
  fImageCursor = cursor;
  if (!FImage) return;
  if (cursor >= 1 && cursor <= 5)
    FImage->setCursor(ZoomCursor(cursor));
  else if (cursor == 0)
    FImage->setCursor(Qt::BlankCursor);
  else
    FImage->setCursor(Qt::CrossCursor);
}

void TQelViewer::SetCrossCursor() {
  // The drawn cross hair takes the place of the system cursor, which is then blank.
  setImageCursor(FUseCrossHair ? 0 : QelCrossCursor);
}

void TQelViewer::RotateView(bool Force, bool CW) {
  if (!Force && !pointerOverPicture()) return;
  int rot = ViewRot();
  // Keeps the angle within 0 to 270: clockwise from 0 gives 270, and the other way 270 + 90 = 360
  // becomes 0 through the remainder below.
  rot = CW ? (rot == 0 ? 270 : rot - 90) : rot + 90;
  FVisitor->SetViewRot(int16_t(rot % 360));
  Initialize(false);
}

void TQelViewer::MirrorView(bool Force) {
  if (!Force && !pointerOverPicture()) return;
  const bool was = ViewMir();
  FVisitor->SetViewMir(!was);
  // Gets the state before the toggle: a mirrored view that turns normal again passes true.
  if (FBoard && FBoard->Step()) FBoard->Step()->SetsideVisible(was, FStencilMode, FShowComps);
  Initialize(false);
}

// Takes AFactor of the size off each side, so 0.1 turns a width of 1000 into 800. Zooming out by
// the same factor then gives 960, so the two are not exact opposites. The caller has to redraw.
bool TQelViewer::ZoomInCentered(float AFactor) {
  if (!CanZoomIn()) return false;
  const int64_t dx = Round(double(AFactor) * FZoomBox.GetWidth());
  const int64_t dy = Round(double(AFactor) * FZoomBox.GetHeight());
  FZoomBox = TQelBox::CreateLimited(FZoomBox.W + dx, FZoomBox.S + dy, FZoomBox.E - dx, FZoomBox.N - dy);
  return true;
}

bool TQelViewer::ZoomOutCentered(float AFactor) {
  if (!CanZoomOut()) return false;
  const int64_t dx = Round(double(AFactor) * FZoomBox.GetWidth());
  const int64_t dy = Round(double(AFactor) * FZoomBox.GetHeight());
  const TQelBox b = TQelBox::CreateLimited(FZoomBox.W - dx, FZoomBox.S - dy, FZoomBox.E + dx, FZoomBox.N + dy);
  // Tested on a copy, so that a box grown too large leaves FZoomBox unchanged.
  if (!b.ValidSize()) return false;
  FZoomBox = b;
  // The guard asks the draw box: keep it in step with the zoom box.
  mapToZoomBox();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Keys

void TQelViewer::panKey(uint16_t Key) {
  // Both boxes as the view holds them: a board turned a quarter shows its height across.
  TQelBox small = viewBox(FBoard->Step()->BoundBox());
  const TQelBox d = FVisitor->DrawBox();
  // The smaller area of the step's box and the visible box sets the stride; areas are compared in
  // 64 bits because they would overflow 32.
  if (!d.ZeroExtent() && int64_t(d.GetWidth()) * d.GetHeight() < int64_t(small.GetWidth()) * small.GetHeight())
    small = d;
  // Nine tenths, so that a strip of the old view stays visible. The product is taken in 64 bits:
  // 300000000 * 9 no longer fits into 32.
  const int32_t sx = int32_t(int64_t(small.GetWidth()) * 9 / 10);
  const int32_t sy = int32_t(int64_t(small.GetHeight()) * 9 / 10);
  switch (Key) {
    // The keys move the zoom box, so the picture itself appears to move the opposite way.
    case VK_LEFT: FZoomBox.MoveBy(-sx, 0); break;
    case VK_RIGHT: FZoomBox.MoveBy(sx, 0); break;
    case VK_UP: FZoomBox.MoveBy(0, sy); break;
    default: FZoomBox.MoveBy(0, -sy); break;
  }
}

void TQelViewer::twoLayerToggle() {
  TQelListLayer& layers = FBoard->Step()->FLayers;
  if (layers.Count() != 2) return;
  TQelLayerItem* first = layers.GetItem(0);
  TQelLayerItem* last = layers.GetItem(1);
  // Applies just to a step whose two layers have the IDs 1280 and 1281, or 1536 and 1537, in this
  // order.
  if ((first->LayerID() != 1280 && first->LayerID() != 1536) || last->LayerID() != first->LayerID() + 1)
    return;
  // The colour is chosen before the visibility is flipped: if the second layer is about to be
  // hidden, the first becomes white, and if it is about to appear, the first becomes grey.
  FVisitor->LayerColors()->SetItem(first->LayerID(), last->FLayerID.Visible ? 0xFFFFFF : 0x808080);
  last->FLayerID.SetVisible(!last->FLayerID.Visible);
}

void TQelViewer::toggleHighlight(uint16_t Key) {
  TQelStepItem& step = *FBoard->Step();
  WaitCursor wait;
  // The three highlights exclude each other: the line width one goes off here, and each branch
  // below clears the other before toggling its own.
  FVisitor->SetHighlightMinShapeWidth(false);
  bool on;
  if (Key == 'A') {
    FVisitor->SetHighlightMinNPClearance(false);
    FVisitor->SetHighlightMinRing(!FVisitor->HighlightMinRing());
    on = FVisitor->HighlightMinRing();
  } else {
    FVisitor->SetHighlightMinRing(false);
    FVisitor->SetHighlightMinNPClearance(!FVisitor->HighlightMinNPClearance());
    on = FVisitor->HighlightMinNPClearance();
  }
  // Marks of the previous highlight are removed in both directions, so switching off ends here.
  step.ClearHighlight();
  if (!on) return;
  auto progress = TfrmProgress::_Create(
      0, 123,
      QStringLiteral("Evaluating minimum ") +
          (Key == 'A' ? QStringLiteral("annular ring") : QStringLiteral("non plated clearance")) +
          QStringLiteral("..."),
      100);
  progress->show();
  // Lets the progress window paint itself before the long calculation starts.
  QCoreApplication::processEvents();
  if (Key == 'A') {
    step.HighlightMinRing();
  } else {
    step.ClearHighlight();
    step.MinimumNPClearance();
    highlightZoom();
  }
}

// Finds the feature marked by its temporary string, in the step itself or else in the first panel
// instance whose step has one. Its layer is made visible, and the view zooms to it if it is
// narrower than half the step.
void TQelViewer::highlightZoom() {
  TQelStepItem& step = *FBoard->Step();
  TQelFeature* f = step.FLayers.GetFeatureByTempStr(QStringLiteral("HIGHLIGHTME!"), false);
  TQelLayerItem* layer = f ? step.FLayers.GetLayerByFeature(f) : nullptr;
  TQelBox fb = f ? f->BoundBox : TQelBox();
  if (!f) {
    if (auto* panel = dynamic_cast<TQelStepContainer*>(&step)) {
      for (qsizetype i = 0; i < panel->FInstances.Count() && !f; ++i) {
        TQelInstanceItem& inst = *panel->FInstances.GetItem(i);
        if (!inst.FStep) continue;
        f = inst.FStep->FLayers.GetFeatureByTempStr(QStringLiteral("HIGHLIGHTME!"), false);
        if (!f) continue;
        layer = inst.FStep->FLayers.GetLayerByFeature(f);
        // The feature's corners placed as the instance places its step.
        TQelPoint a = f->BoundBox.SW(), b = f->BoundBox.NE();
        const TQelPoint loc = viewerpanel::AbsoluteLocation(inst, {});
        // The turn is about the step's origin, so it has to come before the location is added. It
        // can exchange the corners, hence the sorting below.
        a.Rotate(inst.FRotation);
        b.Rotate(inst.FRotation);
        a = {a.X + loc.X, a.Y + loc.Y};
        b = {b.X + loc.X, b.Y + loc.Y};
        fb = TQelBox(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
        // The layer is shown in every embedded step alike.
        for (qsizetype e = 0; e < panel->FEmbeddeds.Count(); ++e)
          if (TQelLayerItem* l = panel->FEmbeddeds.GetItem(e)->FLayers.GetItemByID(layer->LayerID()))
            l->FLayerID.SetVisible(true);
      }
    }
  }
  if (layer) layer->FLayerID.SetVisible(true);
  if (f && fb.GetWidth() < FBoard->Step()->BoundBox().GetWidth() / 2) {
    SetZoomBox(fb);  // the feature's box is the step's; the view may be turned or mirrored
    mapToZoomBox();
    const int32_t smaller = std::min(fb.GetWidth(), fb.GetHeight());
    // Widens the view until its longer side is at least five times the feature's shorter one. Each
    // round adds a fifth: a view of 100 around a feature of 100 by 100 passes 500 after nine
    // rounds. The break prevents an endless loop once zooming out is refused.
    while (std::max(FZoomBox.GetWidth(), FZoomBox.GetHeight()) < int64_t(smaller) * 5)
      if (!ZoomOutCentered(0.1f)) break;
  }
  if (OnShowLayer) OnShowLayer(f ? layer : nullptr);
}

// Each case changes the state and sets redraw; the drawing is done once at the end by afterKey.
// Without Force, keys count just while the pointer is over the picture. Exceptions are shown here
// and do not reach the event loop.
void TQelViewer::KeyDown(uint16_t& Key, TShiftState Shift, bool Force) {
  if (fDrawing) return;
  if (!Force && !pointerOverPicture()) return;
  if (!FBoard || !FBoard->Step()) return;
  const TShiftState none;
  // Exact comparisons: a further modifier held at the same time makes them false.
  const bool exactShift = Shift == TShiftState{ssShift};
  const bool exactAlt = Shift == TShiftState{ssAlt};
  const bool exactCtrl = Shift == TShiftState{ssCtrl};
  bool redraw = false;
  fEscCancelled = false;
  fDeleteRefreshOnly = false;
  try {
    switch (Key) {
      case VK_CONTROL:
        if (InstanceIsMoving()) {
          // Replays a move at the current pointer position, so that the moving boards react to
          // Ctrl without the mouse being moved.
          MouseMove(Shift, mouseInImage());
          redraw = true;
        }
        break;
      case VK_DELETE:
        if (InstanceIsMoving()) {
          deleteKey();
          redraw = true;
        }
        break;
      case VK_ESCAPE:
        if (FQelManipulator) {
          escCancel();
          fEscCancelled = true;
        }
        // Asking for no lock on either axis frees both.
        LockCursor({QelNoLock, QelNoLock});
        FRelZeroPoint = {0, 0};
        redraw = true;
        break;
      case VK_SPACE:
        if (FQelManipulator && panel()) spaceKey(Shift);
        redraw = true;
        break;
      case VK_PRIOR:
        ZoomInCentered(0.1f);
        redraw = true;
        break;
      case VK_NEXT:
        ZoomOutCentered(0.1f);
        redraw = true;
        break;
      case VK_HOME:
        Initialize(false);
        redraw = true;
        break;
      case VK_END:
        Initialize(true);
        redraw = true;
        break;
      case VK_LEFT:
      case VK_RIGHT:
        panKey(Key);
        redraw = true;
        break;
      case VK_UP:
      case VK_DOWN:
        if (exactShift) {
          if (Key == VK_UP)
            ZoomInCentered(0.1f);
          else
            ZoomOutCentered(0.1f);
        } else {
          panKey(Key);
        }
        redraw = true;
        break;
      case '0':
        ToggleRelZero();
        break;
      case 'A':
      case 'N':
        if (Shift == none) {
          toggleHighlight(Key);
          redraw = true;
        }
        break;
      case 'C':
        if (!Shift.Contains(ssCtrl)) {
          FUseCrossHair = !FUseCrossHair;
          SetCrossCursor();
          const QSize s = GetViewSize();
          if (FImage) viewerPointer().setPos(FImage->mapToGlobal(QPoint(s.width() / 2, s.height() / 2)));
          // One inversion serves both directions: it draws the cross hair when it was just
          // switched on and erases it when it was switched off.
          DrawCrossHair(FMouseMovePos.x(), FMouseMovePos.y());
        } else if (Shift.Contains(ssShift)) {
          SavePicture();
        } else {
          CopyPicture();
        }
        break;
      case 'D':
        if (Shift == none) {
          FBoard->Step()->ClearHighlight();
          FVisitor->SetHighlightMinRing(false);
          FVisitor->SetHighlightMinNPClearance(false);
          FVisitor->SetHighlightMinShapeWidth(!FVisitor->HighlightMinShapeWidth());
          redraw = true;
        }
        break;
      case 'E':
        twoLayerToggle();
        redraw = true;
        break;
      case 'M':
        MirrorView(false);
        redraw = true;
        break;
      case 'O':
        FVisitor->SetDisplayMode(FVisitor->DisplayMode() == DMFilled ? DMOutlined : DMFilled);
        redraw = true;
        break;
      case 'P':
        if (exactShift) {
          FVisitor->SetShowRouteDirections(!FVisitor->ShowRouteDirections());
          redraw = true;
        }
        break;
      case 'R':
        RotateView(false, exactShift);
        redraw = true;
        break;
      case 'U':
        if (Shift.Contains(ssCtrl)) FMM = !FMM;
        break;
      case 'V':
        if (exactCtrl && panel())
          redraw = panel()->ToggleScoringStartPoints(ScreenToStepCoordinates(FMouseMovePos));
        break;
      case 'X':
        // Alt locks the vertical line through the pointer. A second press frees it, since
        // LockCursor works as a toggle.
        if (exactAlt)
          LockCursor({ScreenToStepCoordinates(FMouseMovePos).X, QelNoLock});
        else
          SnapToClosestObject();
        break;
      case 'Y':
        if (exactAlt)
          LockCursor({QelNoLock, ScreenToStepCoordinates(FMouseMovePos).Y});
        else if (!exactCtrl)
          ShowMoveCursorDialog();
        break;
      default:
        break;
    }
    if (redraw) afterKey(Key, fEscCancelled);
  } catch (const std::exception& e) {
    showError(e);
  }
}

// Redraws after a key, unless the delete has done so already or boards are being moved. After a
// cancel the embedded steps are not drawn again.
void TQelViewer::afterKey(uint16_t Key, bool EscCancelled) {
  const bool moving = InstanceIsMoving();
  if (fDeleteRefreshOnly)
    ;  // the delete refreshed already
  else if (Key == VK_DELETE && !moving && EscCancelled)
    ;  // the delete redrew after refitting
  else if (!moving)
    DrawStepItem(!EscCancelled);
  // A freshly drawn picture has no cross hair; it is put where the next MouseMove will erase it.
  if (FUseCrossHair && FMouseMovePos != QPoint(0, 0)) DrawCrossHair(FMouseMovePos.x(), FMouseMovePos.y());
  if (!moving) return;
  // Zoom and pan change the scale: the moving picture is made again at the grab point.
  switch (Key) {
    case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_DELETE: {
      // The pointer position is kept across startMoveDisplay, because the moving figure is drawn
      // there below.
      const QPoint mouse = FMouseMovePos;
      startMoveDisplay(FGrabLocation);
      FMouseMovePos = mouse;
      break;
    }
    default:
      break;
  }
  if (FMouseMovePos != QPoint(0, 0)) drawMovingSelection(FMouseMovePos);
}

void TQelViewer::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (fDrawing || Key != VK_CONTROL || !InstanceIsMoving()) return;
  // The move display follows the modifier that was let go.
  MouseMove(Shift, mouseInImage());
  MouseMove(Shift, mouseInImage());
}

// ---------------------------------------------------------------------------------------------
// Mouse

QPoint TQelViewer::mouseInImage() const {
  return FImage ? FImage->mapFromGlobal(viewerPointer().pos()) : QPoint();
}

bool TQelViewer::pointerOverPicture() const {
  // A remembered position means the pointer was seen over the picture. MouseUp clears it while the
  // pointer may still be there, so the real pointer is asked as well.
  return FMouseMovePos != QPoint(0, 0) || (FImage && FImage->rect().contains(mouseInImage()));
}

void TQelViewer::MouseEnter() {
  FZoomMode = ZMUndefined;
  SetCrossCursor();
}

void TQelViewer::MouseDown(TMouseButton Button, TShiftState Shift, QPoint MousePos) {
  if (fDrawing || FBoard == nullptr || FBoard->StepIsEmpty()) return;
  try {
    // Stored before anything else: the text box, the measurement and the zoom figures all start
    // from this point.
    FMouseDownPos = MousePos;
    // The right button starts a zoom or pan figure, and MouseMove no longer follows with the cross
    // hair, so it is erased here.
    if (Button == mbRight && FUseCrossHair && FMouseMovePos != QPoint(0, 0))
      DrawCrossHair(FMouseMovePos.x(), FMouseMovePos.y());
    FVisitor->SetCanvas(&fMapCanvas);
    SetCrossCursor();
    // On a panel being edited Ctrl+click is the copy gesture; the board's component report
    // needs a flattened panel there.
    if (Shift == TShiftState{ssCtrl, ssLeft} && !(EditMode() && panel())) {
      const TQelPoint p = ScreenToStepCoordinates(MousePos);
      const QString report =
          FBoard->Step()->GetComponentReport(TQelBox::CreateCentered(500000, p));
      if (!report.trimmed().isEmpty()) ShowTextBox(report);
    }
  } catch (const std::exception& e) {
    showError(e);
  }
}

// One gesture is served per event, in this order: moving boards, left button, right button alone,
// cross hair. A right-button drag also works while boards are being moved.
void TQelViewer::MouseMove(TShiftState Shift, QPoint MousePos) {
  if (fDrawing || !FBoard || FBoard->StepIsEmpty() || FBoard->Step()->BoundBox().ZeroExtent()) return;
  try {
    if (InstanceIsMoving() && Shift != TShiftState{ssRight}) {
      if (!moveFollow(Shift, MousePos)) return;  // no valid place: the picture stays
    } else if (Shift.Contains(ssLeft)) {
      if (!Shift.Contains(ssMiddle)) {
        DrawMeasurement(MousePos);
      } else if (FMouseDownPos != QPoint(0, 0)) {
        // Measuring disabled: a rubber band, or its axis line with the right button held too.
        auto figure = [&](QPoint to) {
          const QRect r = QRect(FMouseDownPos, to).normalized();
          if (!Shift.Contains(ssRight)) {
            DrawRectangle(r);
          } else if (r.height() < r.width()) {
            DrawLine(QPoint(r.left(), r.center().y()), QPoint(r.right(), r.center().y()));
          } else {
            DrawLine(QPoint(r.center().x(), r.top()), QPoint(r.center().x(), r.bottom()));
          }
        };
        // The old figure is inverted away before the new one is drawn; on the first move there is
        // none.
        if (FMouseMovePos != QPoint(0, 0)) figure(FMouseMovePos);
        figure(MousePos);
      }
    } else if (Shift == TShiftState{ssRight}) {
      // DrawZoomBox returns the cursor slot of the gesture the drag currently stands for.
      if (FMouseDownPos != QPoint(0, 0)) setImageCursor(DrawZoomBox(MousePos.x(), MousePos.y()));
    } else if (FUseCrossHair) {
      if (FMouseMovePos != QPoint(0, 0)) DrawCrossHair(FMouseMovePos.x(), FMouseMovePos.y());
      DrawCrossHair(MousePos.x(), MousePos.y());
    }
    // Updated last, because the figures above are erased at the previous position.
    FMouseMovePos = MousePos;
  } catch (const std::exception& e) {
    FMouseMovePos = MousePos;
    showError(e);
  }
}

void TQelViewer::MouseUp(TMouseButton Button, TShiftState Shift, QPoint MousePos) {
  if (fDrawing) return;
  fKeepPositions = false;
  // Clears the gesture on every way out, including exceptions. The exception is a refused drop:
  // the boards keep moving and still need their positions.
  const auto reset = qScopeGuard([&] {
    if (fKeepPositions) return;
    FMouseMovePos = {0, 0};
    FMouseDownPos = {0, 0};
    FPrevSnapLine1 = QRect();
    FPrevSnapLine2 = QRect();
  });
  try {
    SetCrossCursor();
    if (!FBoard || !FBoard->Step()) return;
    if (InstanceIsMoving()) {
      if (Button == mbLeft) {
        if (!dropSelection(Shift)) {
          fKeepPositions = true;
          return;
        }
      } else {
        // Any button other than the left one calls the move off.
        cancelMove(MousePos);
      }
      DrawStepItem(false);
    } else if (Button == mbLeft) {
      if (Shift == TShiftState{ssAlt, ssCtrl}) {
        ShowPadstackReport(MousePos);
      } else if (Shift == TShiftState{ssShift, ssAlt}) {
        ShowObjectReport(MousePos);
      } else {
        if (FQelManipulator && panel())
          selectInstances(Shift, MousePos);
        else
          Refresh();  // the picture loses the measurement
      }
    }
    // Zoom tells whether the view has changed; a right click that changes nothing costs no redraw.
    if (Button == mbRight && FMouseDownPos != QPoint(0, 0) && Zoom(MousePos.x(), MousePos.y())) {
      DrawStepItem(true);
      // The scale is new, so the picture of boards still being moved has to be made again.
      if (InstanceIsMoving()) startMoveDisplay(FGrabLocation);
    }
  } catch (const std::exception& e) {
    showError(e);
  }
}

void TQelViewer::MouseWheel(int WheelDelta, TShiftState Shift, QPoint MousePos) {
  if (fDrawing || !FBoard || FBoard->StepIsEmpty() || FVisitor->Canvas() == nullptr || WheelDelta == 0)
    return;
  try {
    // Pan gets a target point, and the distance from here to that point is what the view is moved
    // by.
    FMouseDownPos = MousePos;
    const int s = WheelDelta > 0 ? 1 : -1;
    const double z = FVisitor->ZoomFactor();
    if (Shift.Contains(ssShift)) {
      // The zoom box divided by the zoom factor is its width in pixels, and a tenth of that is one
      // wheel step: 8000000 at zoom factor 10000 is 800 pixels, so 80.
      Pan(MousePos.x() - int(std::lround(s * FZoomBox.GetWidth() / z / 10)), MousePos.y());
    } else if (Shift.Contains(ssCtrl)) {
      Pan(MousePos.x(), MousePos.y() + int(std::lround(s * FZoomBox.GetHeight() / z / 10)));
    } else if (!ZoomAtPoint(MousePos, s * 0.1)) {
      return;
    }
    DrawStepItem(true);
    if (FUseCrossHair && FMouseMovePos != QPoint(0, 0)) DrawCrossHair(FMouseMovePos.x(), FMouseMovePos.y());
    if (InstanceIsMoving()) {
      const QPoint mouse = FMouseMovePos;
      startMoveDisplay(FGrabLocation);
      FMouseMovePos = mouse;
    }
  } catch (const std::exception& e) {
    showError(e);
  }
}

// Ends the gesture that was running: a zoom box is erased, a pan is carried out as far as it was
// dragged, and the cross hair is removed. This needs the stored positions, so they are cleared
// last, and not at all while boards are moving.
void TQelViewer::MouseLeave() {
  if (fDrawing) return;
  try {
    if (fImageCursor == ZMZoomIn || fImageCursor == ZMZoomOut) {
      RemoveOldZoomBox();
    } else if (fImageCursor == ZMPan) {
      Pan(FMouseMovePos.x(), FMouseMovePos.y());
      DrawStepItem(true);
    } else if (FUseCrossHair && FMouseMovePos != QPoint(0, 0)) {
      DrawCrossHair(FMouseMovePos.x(), FMouseMovePos.y());
    }
  } catch (const std::exception& e) {
    showError(e);
  }
  if (InstanceIsMoving()) return;
  FMouseDownPos = {0, 0};
  FMouseMovePos = {0, 0};
}

void TQelViewer::DragOver(const QMimeData* Source, QPoint, bool& Accept) {
  Accept = Source && Source->hasFormat(QString::fromLatin1(QelProductNumberMime));
}

// ---------------------------------------------------------------------------------------------
// Text box, reports, picture export

void TQelViewer::ShowTextBox(const QString& AText) {
  const QString text = AText.trimmed();
  if (text.isEmpty() || fPicture.isNull()) return;
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  QPainter p(&fPicture);
  // Taken from the painter on the picture, so that the measured widths match the text drawn below.
  const QFontMetrics fm = p.fontMetrics();
  int w = 0, h = 0;
  for (const QString& l : lines) {
    w = std::max(w, fm.horizontalAdvance(l));
    h = std::max(h, fm.height());
  }
  const QColor info = QApplication::palette().color(QPalette::ToolTipBase);
  p.setPen(QApplication::palette().color(QPalette::ToolTipText));
  for (int i = 0; i < lines.size(); ++i) {
    // Half as much again as the widest line is restored from the screenshot, which wipes a
    // somewhat longer text left by the previous call. With a widest line of 200 pixels, 300 are
    // restored.
    const QRect area(FMouseDownPos.x() + 1, FMouseDownPos.y() + 1 + i * h, w * 3 / 2, h);
    p.drawImage(area.topLeft(), FScreenShot, area);
    p.fillRect(QRect(area.topLeft(), QSize(fm.horizontalAdvance(lines[i]), h)), info);
    // drawText takes the baseline, so the ascent is added to the top of the line.
    p.drawText(area.left(), area.top() + fm.ascent(), lines[i]);
  }
  p.end();
  if (FImage) FImage->update();
}

void TQelViewer::ShowPadstackReport(QPoint P) {
  // Searches five pixels to each side of the click; at zoom factor 10000 that is a box of 100000
  // units, apart from snapping.
  const TQelBox box = ScreenToStepCoordinates(QRect(QPoint(P.x() - 5, P.y() + 5), QPoint(P.x() + 5, P.y() - 5)));
  const QString report = FBoard->Step()->GetPadstackReport(box);
  bool isInt = false;
  report.trimmed().toInt(&isInt);
  // A report that is a bare number is taken to mean that the box did not pick out a single hole.
  if (isInt) {
    ShowMsg(QStringLiteral("Please select only one drill hole"), MsgKind::Error);
    return;
  }
  if (!report.isEmpty()) TdlgPadstack::ShowReport(report);
}

void TQelViewer::ShowObjectReport(QPoint P) {
  const TQelBox box = ScreenToStepCoordinates(QRect(QPoint(P.x() - 5, P.y() + 5), QPoint(P.x() + 5, P.y() - 5)));
  const QString report = FBoard->Step()->GetObjectReport(box);
  if (!report.isEmpty()) TdlgPadstack::ShowObjects(report);
}

void TQelViewer::SavePicture() {
  if (!FBoard || FBoard->StepIsEmpty()) return;
  const QString file = AskSaveFileName(QStringLiteral("Save product viewer image as..."),
                                       QStringLiteral("PNG files (*.png);;All files (*)"),
                                       FBoard->Step()->Name() + QStringLiteral(".png"));
  if (file.isEmpty()) return;
  // QSaveFile replaces the target just on commit, so a failed write leaves an existing file as it
  // was. The exception thrown below is shown by KeyDown.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || !fPicture.save(&out, "PNG") || !out.commit())
    throw Exception(QStringLiteral("Unable to write the image to ") + file + QStringLiteral(": ") +
                    out.errorString());
}

void TQelViewer::CopyPicture() {
  if (!FBoard || FBoard->StepIsEmpty()) return;
  QGuiApplication::clipboard()->setImage(fPicture);
}

// ---------------------------------------------------------------------------------------------
// Measuring, snapping and locks

QString TQelViewer::pointText(TQelPoint P) const {
  // Step units per mm or per inch: 2540000 is shown as 2.54 or as 0.1.
  const double d = FMM ? 1000000.0 : 25400000.0;
  return QStringLiteral(" (") + FormatFloat(QStringLiteral("0.0#####"), P.X / d, userFormat()) +
         QStringLiteral(", ") + FormatFloat(QStringLiteral("0.0#####"), P.Y / d, userFormat()) +
         QStringLiteral(")");
}

void TQelViewer::SnapToClosestObject() {
  TQelStepItem& step = *FBoard->Step();
  // If the previous snap point is where the mouse button went down, it is the start of the
  // measurement and is kept. Otherwise the last snap point moves up to become the previous one.
  // MeasurementText takes its exact distance from this pair.
  if (StepToScreenCoordinates(FPrevClosestFeatureLoc) != FMouseDownPos)
    FPrevClosestFeatureLoc = FClosestFeatureLoc;
  int64_t dist = 0;
  TQelFeature* f = nullptr;
  const TQelPoint p = step.ClosestPointTo(ScreenToStepCoordinates(FMouseMovePos), dist, f, TQelClassIDs());
  FClosestFeatureLoc = p;
  const QPoint sp = StepToScreenCoordinates(p);
  // Puts the pointer on the object found, unless that is the point where the button went down.
  if (sp != FMouseDownPos && FImage) viewerPointer().setPos(FImage->mapToGlobal(sp));
  QString descr = QStringLiteral("object location");
  if (auto* arc = dynamic_cast<TQelFeArc*>(f))
    descr = QStringLiteral("arc ") + (p == arc->Location() ? QStringLiteral("start") : QStringLiteral("end"));
  else if (auto* line = dynamic_cast<TQelFeLine*>(f))
    descr = QStringLiteral("line ") + (p == line->Location() ? QStringLiteral("start") : QStringLiteral("end"));
  else if (dynamic_cast<TQelFePolygonItem*>(f))
    descr = QStringLiteral("polygon vertex");
  else if (auto* slot = dynamic_cast<TQelFeSlotItem*>(f))
    descr = QStringLiteral("slot ") + (p == slot->Location()         ? QStringLiteral("start")
                                       : p == slot->GetEndLocation() ? QStringLiteral("end")
                                                                     : QStringLiteral("vertex"));
  else if (dynamic_cast<TQelFeHoleItem*>(f))
    descr = QStringLiteral("hole") + QStringLiteral(" center");
  else if (dynamic_cast<TQelFePadItem*>(f))
    descr = QStringLiteral("pad") + QStringLiteral(" center");
  FXPoint = descr + pointText(p);
}

void TQelViewer::ToggleRelZero() {
  const TQelPoint m = ScreenToStepCoordinates(FMouseMovePos);
  const int64_t z = FVisitor->ZoomFactor();
  // Sets the relative zero when there is none and the pointer is within a pixel of the closest
  // feature on both axes; in any other case it is cleared, so a second press undoes the first.
  if (FRelZeroPoint == TQelPoint{0, 0} && std::llabs(int64_t(m.X) - FClosestFeatureLoc.X) <= z &&
      std::llabs(int64_t(m.Y) - FClosestFeatureLoc.Y) <= z)
    FRelZeroPoint = FClosestFeatureLoc;
  else
    FRelZeroPoint = {0, 0};
  if (FImage) viewerPointer().setPos(FImage->mapToGlobal(FMouseMovePos));
}

void TQelViewer::LockCursor(TQelPoint P) {
  // No pointer confinement here: a locked axis acts through the snapping of every conversion.
  if (FLockCursorPos.X != QelNoLock || P.X == QelNoLock) {
    FLockCursorPos.X = QelNoLock;
  } else {
    FLockCursorPos.X = P.X;
    FLockCursorPos.Y = QelNoLock;
  }
  if (FLockCursorPos.Y != QelNoLock || P.Y == QelNoLock) {
    FLockCursorPos.Y = QelNoLock;
  } else {
    FLockCursorPos.Y = P.Y;
    FLockCursorPos.X = QelNoLock;
  }
}

void TQelViewer::ShowMoveCursorDialog() {
  const TQelPoint kept = FLockCursorPos;
  // Released before the conversion, which would otherwise snap the location to the lock; the
  // dialog gets the old lock in its own variable.
  LockCursor({QelNoLock, QelNoLock});
  TQelPoint location = ScreenToStepCoordinates(FMouseMovePos);
  TQelPoint lock = kept;
  const bool ok = TDlgMoveCursorTo::ShowDialog(location, FRelZeroPoint, lock, FCursorPosMethod,
                                               FVisitor->ZoomFactor(), this, FVisitor.get(), FBoard);
  if (ok) {
    FClosestFeatureLoc = location;
    LockCursor(lock);
    if (FImage) viewerPointer().setPos(FImage->mapToGlobal(StepToScreenCoordinates(location)));
  }
  Refresh();
}

QString TQelViewer::MeasurementText(QPoint P) const {
  double dx = P.x() - FMouseDownPos.x();
  // Screen y grows downwards and step y upwards, hence the reversed difference.
  double dy = FMouseDownPos.y() - P.y();
  const double fx = double(FClosestFeatureLoc.X) - FPrevClosestFeatureLoc.X;
  const double fy = double(FClosestFeatureLoc.Y) - FPrevClosestFeatureLoc.Y;
  const double zoom = FVisitor->ZoomFactor();
  // Exact when the distance between the last two snap points agrees with the drawn line to within
  // a pixel on both axes. At zoom factor 10000, 100 pixels are 1000000 units; snap points 1004000
  // apart differ by 4000, so 1.004 mm is shown.
  const bool exact = !(fx == 0 && fy == 0) && std::fabs(zoom * dx - fx) <= zoom &&
                     std::fabs(zoom * dy - fy) <= zoom;
  double scale;
  if (exact) {
    dx = fx, dy = fy;
    scale = 0.000001;
  } else {
    scale = zoom / 1000000;
  }
  if (!FMM) scale /= 25.4;
  const QString unit = FMM ? QStringLiteral(" mm") : QStringLiteral(" inch");
  int d;
  if (exact || zoom < 10) {
    d = 6;
  } else {
    const int64_t z = FMM ? int64_t(zoom) : Round(zoom / 25.4);
    // As many decimals as one pixel can resolve: at zoom factor 10000 a pixel is 0.01 mm, which
    // gives 2 decimals, while in inches z is 394 and gives 4.
    d = z > 99999 ? 1 : z > 9999 ? 2 : z > 999 ? 3 : z > 99 ? 4 : 5;
  }
  return QStringLiteral("√((") + fixedUser(dx * scale, d) + unit + QStringLiteral(")² + (") +
         fixedUser(dy * scale, d) + unit + QStringLiteral(")²) = ") +
         fixedUser(std::sqrt(dx * dx + dy * dy) * scale, d) + unit +
         (exact ? QStringLiteral(" (exact)") : QString()) + QStringLiteral(" (") +
         fixedUser(std::atan2(dy, dx) * 180 / M_PI, 1) + QStringLiteral("°)");
}

void TQelViewer::DrawMeasurement(QPoint P) {
  // Needs the start and a previous position, since the old figure is erased before the new one is
  // drawn.
  if (FMouseMovePos == QPoint(0, 0) || FMouseDownPos == QPoint(0, 0)) return;
  if (FMouseDownPos == FMouseMovePos && FMouseMovePos == P) return;
  if (!FUseCrossHair) DrawRectangle(QRect(FMouseDownPos, FMouseMovePos).normalized());
  DrawLine(FMouseDownPos, FMouseMovePos);
  if (!FUseCrossHair) DrawRectangle(QRect(FMouseDownPos, P).normalized());
  DrawLine(FMouseDownPos, P);
  // Written last, so that the text lies on top of the lines.
  ShowTextBox(MeasurementText(P));
}
