#include "viewer/QelDrawVisitor.h"

#include "board/QelData.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "viewer/QelBmpOfStepItem.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Qt's raster engine misdraws, or takes very long over, coordinates far off the device; beyond
// this many pixels a path is cut to the image (grown by its pen) before it is painted.
constexpr double kDeviceLimit = 1 << 20;

// The inverse of a step-to-pixel transform. QTransform::inverted() takes a determinant below
// 1e-12 for zero and hands back the identity, which a view of more than a millimetre per pixel
// (scale 1e-6 on each axis) always has; this one is exact for any scale that is not zero. A scale
// of zero (a view not sized yet) keeps the identity, as before, rather than dividing by zero.
QTransform inverse(const QTransform& t) {
  const double d = t.determinant();
  if (d == 0) return {};
  QTransform r = t.adjoint();
  r /= d;
  return r;
}

QColor qelColor(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QPointF pt(TQelPoint p) {
  return QPointF(p.X, p.Y);
}

double degToRad(double a) {
  return a * std::numbers::pi / 180;
}

// Sweep from a0 to a1 (degrees) in the given direction; equal rays give a whole turn.
double arcSweep(double a0, double a1, bool clockwise) {
  double s = clockwise ? a0 - a1 : a1 - a0;
  s = std::fmod(s, 360.0);
  if (s <= 1e-9) s += 360;
  return clockwise ? -s : s;
}

// Cuts the segment a-b to r (Liang-Barsky); false when nothing is left.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const QPointF a0 = a;
  a = a0 + QPointF(dx * t0, dy * t0);
  b = a0 + QPointF(dx * t1, dy * t1);
  return true;
}

}  // namespace

TQelDrawVisitor::TQelDrawVisitor() {
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  fScreenSize = screen ? screen->size() * screen->devicePixelRatio() : QSize(1920, 1080);
  if (fScreenSize.width() < 1920 || fScreenSize.height() < 1080) fScreenSize = QSize(1920, 1080);
}

TQelDrawVisitor::~TQelDrawVisitor() {
  fPending.reset();
  // The bitmaps go with the cache; their painters end first.
  FBmpsOfStepItems->Clear();
}

// ---------------------------------------------------------------------------------------------
// The mapping

int32_t TQelDrawVisitor::CalculateCanvasZoomFactor(const TQelBox& BoundBox,
                                                   int ViewWidth,
                                                   int ViewHeight) {
  const double w = double(BoundBox.E) - BoundBox.W;
  const double h = double(BoundBox.N) - BoundBox.S;
  if (w <= 0 || h <= 0 || ViewWidth <= 0 || ViewHeight <= 0) return 2;
  const double f = std::min<double>(ViewWidth, w / h * ViewHeight);
  const double z = std::nearbyint(w / f);
  if (z <= 2) return 2;
  return z >= 2147483647.0 ? 2147483647 : int32_t(z);
}

TQelPoint TQelDrawVisitor::CalculateCanvasOffset(const TQelBox& BoundBox, int ViewHeight) const {
  return {checkedNarrow<int32_t>(Round(-double(BoundBox.W) / FZoomFactor)),
          checkedNarrow<int32_t>(Round(double(BoundBox.S) / FZoomFactor + ViewHeight))};
}

void TQelDrawVisitor::CalculateAndSetCanvasZoomFactor(const TQelBox& BoundBox,
                                                      int ViewWidth,
                                                      int ViewHeight) {
  FZoomFactor = CalculateCanvasZoomFactor(BoundBox, ViewWidth, ViewHeight);
}

void TQelDrawVisitor::CalculateAndSetCanvasOffset(const TQelBox& BoundBox, int ViewHeight) {
  FOffset = CalculateCanvasOffset(BoundBox, ViewHeight);
}

TQelBox TQelDrawVisitor::CalculateDrawBox(int ImageWidth, int ImageHeight, TQelPoint ACenter) {
  return TQelBox::CreateCentered64(int64_t(ImageWidth) * FZoomFactor,
                                   int64_t(ImageHeight) * FZoomFactor, ACenter);
}

void TQelDrawVisitor::SetCanvasZoomFactor() {
  if (!FCanvas) return;
  TQelCanvas& c = *FCanvas;
  c.Painter();
  const double s = 1.0 / FZoomFactor;
  c.Mapping = QTransform(s, 0, 0, -s, FOffset.X, FOffset.Y);
  c.World = QTransform();
  c.Advanced = false;
  c.Mapped = true;
  bool adv;
  QTransform old;
  if ((FViewRot != 0 || FViewMir) && !(FDrawingEmbeddeds && FUseMultipleBmps))
    RotateCanvas(c, FViewRotPoint, FViewRot, FViewMir, false, adv, old);
  if (FinstRot != 0 && !FUseMultipleBmps)
    RotateCanvas(c, FInstRotPoint, FinstRot, false, false, adv, old);
  c.ApplyTransform();
}

void TQelDrawVisitor::RotateCanvas(TQelCanvas& ACanvas,
                                   TQelPoint P,
                                   double Rotation,
                                   bool MirrorX,
                                   bool MirrorY,
                                   bool& OldAdvanced,
                                   QTransform& OldXForm) {
  OldAdvanced = ACanvas.Advanced;
  OldXForm = ACanvas.World;
  const double r = degToRad(Rotation);
  const double c = std::cos(r), s = std::sin(r);
  QTransform t = QTransform::fromTranslate(-P.X, -P.Y);
  if (MirrorX) t *= QTransform(-1, 0, 0, 1, 0, 0);
  if (MirrorY) t *= QTransform(1, 0, 0, -1, 0, 0);
  t *= QTransform(c, s, -s, c, 0, 0);
  t *= QTransform::fromTranslate(P.X, P.Y);
  ACanvas.World = ACanvas.World * t;
  ACanvas.Advanced = true;
  if (ACanvas.Active()) ACanvas.ApplyTransform();
}

void TQelDrawVisitor::RestoreRotatedCanvas(TQelCanvas& ACanvas,
                                           bool OrigAdvanced,
                                           const QTransform& OrigXForm) {
  ACanvas.World = OrigXForm;
  ACanvas.Advanced = OrigAdvanced;
  if (ACanvas.Active()) ACanvas.ApplyTransform();
}

TQelPoint TQelDrawVisitor::ScreenToStepCoordinates(QPoint P) {
  if (!FCanvas) return TQelPoint(P.x(), P.y());
  if (CanvasNeedsMapping()) SetCanvasZoomFactor();
  const QPointF l = inverse(FCanvas->World * FCanvas->Mapping).map(QPointF(P));
  return TQelPoint::CreateFloat(l.x(), l.y());
}

TQelPoint TQelDrawVisitor::ScreenToStepCoordinatesZ(QPoint P) {
  TQelPoint s = ScreenToStepCoordinates(P);
  if (FViewMir) s.X = checkedNarrow<int32_t>(2 * int64_t(FViewRotPoint.X) - s.X);
  if (FViewRot != 0) s.Rotate(static_cast<float>(FViewRot), FViewRotPoint);
  return s;
}

QPoint TQelDrawVisitor::StepToScreenCoordinates(TQelPoint P) {
  if (!FCanvas) return QPoint(P.X, P.Y);
  if (CanvasNeedsMapping()) SetCanvasZoomFactor();
  const QPointF d = (FCanvas->World * FCanvas->Mapping).map(pt(P));
  return QPoint(int(std::floor(d.x())), int(std::floor(d.y())));
}

// ---------------------------------------------------------------------------------------------
// Pen and painter

TQelCanvas& TQelDrawVisitor::canvas() const {
  if (!FCanvas) throw EAssertionFailed(QStringLiteral("The drawing visitor has no canvas"));
  return *FCanvas;
}

QPainter& TQelDrawVisitor::mappedPainter() {
  TQelCanvas& c = canvas();
  QPainter& p = c.Painter();
  if (!c.Mapped) SetCanvasZoomFactor();
  return p;
}

double TQelDrawVisitor::penWidth() const {
  return FCanvas->Width <= FZoomFactor ? 0.0 : double(FCanvas->Width);
}

QPen TQelDrawVisitor::penOf(int kind, const QColor& AColor) const {
  if (kind == kFill) return QPen(Qt::NoPen);
  const TQelCanvas& c = *FCanvas;
  QPen pen(AColor, penWidth());
  pen.setCapStyle(c.Cap == QelCapRound    ? Qt::RoundCap
                  : c.Cap == QelCapSquare ? Qt::SquareCap
                                          : Qt::FlatCap);
  pen.setJoinStyle(c.Cap == QelCapRound ? Qt::RoundJoin : Qt::MiterJoin);
  return pen;
}

QPainter& TQelDrawVisitor::painter(int kind) {
  flushRasterOps();
  QPainter& p = mappedPainter();
  TQelCanvas& c = *FCanvas;
  if (c.AppliedSerial == c.PenSerial && c.AppliedKind == kind) return p;
  if (kind == kStampKind) {
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    c.AppliedSerial = 0;  // the transform changes too: set everything again afterwards
    c.AppliedKind = kind;
    return p;
  }
  switch (c.Mode) {
    case QelPenMaskNotPen:
      p.setCompositionMode(QPainter::RasterOp_NotSourceAndDestination);
      break;
    case QelPenMerge:
      p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
      break;
    default:
      p.setCompositionMode(QPainter::CompositionMode_Source);
      break;
  }
  const QColor color = c.Mode == 0 ? QColor(Qt::black) : qelColor(c.Color);
  p.setPen(penOf(kind, color));
  p.setBrush(kind == kStroke ? QBrush(Qt::NoBrush) : QBrush(color));
  c.AppliedSerial = c.PenSerial;
  c.AppliedKind = kind;
  return p;
}

namespace {

// Qt's raster engine hands the spans of a fill in a raster operation to its thread pool once a
// batch holds about a hundred of them, and waits for the pool: on a large board that wait costs
// more than the drawing. Copying a colour is filled in line, so a drawing in a raster operation is
// painted in copy mode into the scratch picture, and the raster operation is applied to the
// pixels it covered (during a draw, to those a run of such drawings covered: see
// PendingRasterOp). Both painters rasterize the same path on a device of the same size with the
// same transform and clip, so the pixels are the same. Outside a draw, a drawing that gives fewer
// spans than this (its height times the spans a row may hold: a line one, an outlined shape two,
// more for intricate paths) is painted on the canvas directly, which costs less than a pass over
// the scratch picture.
constexpr int64_t kPooledSpans = 96;
constexpr uint32_t kScratchEmpty = 0xFF000000u;  // a 32-bit RGB picture keeps its alpha bits set
// Waiting drawings are applied before the union of their rectangles grows past this many times
// their own area (plus a margin), so that two drawings far apart do not cost the picture between.
constexpr int64_t kPendingSpread = 4;
constexpr int64_t kPendingSlack = 1 << 16;

// One row of the scratch picture applied to the canvas and cleared: kept free of branches and
// vectorized, since a board's planes pass whole pictures through here.
[[gnu::optimize("tree-vectorize", "vect-cost-model=cheap")]] void applyScratchRow(
    uint32_t* __restrict ATo, uint32_t* __restrict AFrom, int ACount, bool AMerge, uint32_t AOperand) {
  if (AMerge) {
    for (int x = 0; x < ACount; ++x) ATo[x] |= AFrom[x] != kScratchEmpty ? AOperand : 0u;
  } else {
    for (int x = 0; x < ACount; ++x) ATo[x] &= AFrom[x] != kScratchEmpty ? AOperand : ~0u;
  }
  std::fill_n(AFrom, ACount, kScratchEmpty);
}

int64_t spansPerRow(const QPainterPath& APath) {
  return 2 + APath.elementCount() / 16;
}

int64_t areaOf(const QRect& r) {
  return int64_t(r.width()) * r.height();
}

// Exactly equal, where QTransform's own comparison allows for rounding.
bool sameTransform(const QTransform& a, const QTransform& b) {
  return a.m11() == b.m11() && a.m12() == b.m12() && a.m13() == b.m13() && a.m21() == b.m21() &&
         a.m22() == b.m22() && a.m23() == b.m23() && a.m31() == b.m31() && a.m32() == b.m32() &&
         a.m33() == b.m33();
}

}  // namespace

template <class Draw>
void TQelDrawVisitor::paint(int kind, const QRectF& ALogical, int64_t ASpansPerRow, Draw ADraw) {
  if (fDry) return;
  mappedPainter();
  TQelCanvas& c = *FCanvas;
  const bool rasterOp = c.Mode == QelPenMerge || c.Mode == QelPenMaskNotPen;
  if (!rasterOp && !fBandRows) {
    ADraw(painter(kind));
    return;
  }
  const double pen = kind == kFill ? 0 : double(c.Width) / FZoomFactor;
  const QRectF area = (c.World * c.Mapping).mapRect(ALogical);
  // Outside the band the drawing leaves this visitor's rows alone: a pen reaches out at most its
  // width (mitred joins stop at twice the half width), a pixel more for rounding.
  if (fBandRows && (area.bottom() + pen + 4 < fBandRows->first ||
                    area.top() - pen - 4 > fBandRows->second))
    return;
  // A fill without a pen sets the same pixels on a row whatever rows are clipped away (a pen's
  // lines are cut where the clip is, and may step differently): a band fills its own rows only.
  std::optional<QRect> bandClip;
  if (fBandRows && kind == kFill &&
      (area.top() < fBandRows->first - 2 || area.bottom() > fBandRows->second + 2))
    bandClip = QRect(0, fBandRows->first - 2, c.Image().width(),
                     fBandRows->second - fBandRows->first + 5);
  if (!rasterOp) {
    QPainter& p = painter(kind);
    if (!bandClip) {
      ADraw(p);
      return;
    }
    const QTransform t = p.transform();
    p.resetTransform();
    p.setClipRect(*bandClip);
    p.setTransform(t);
    ADraw(p);
    p.setClipping(false);
    return;
  }
  const QRect device = area.adjusted(-pen - 2, -pen - 2, pen + 2, pen + 2)
                           .toAlignedRect()
                           .intersected(c.Image().rect());
  if (device.isEmpty()) return;
  if (!fDeferRasterOps && int64_t(device.height()) * ASpansPerRow < kPooledSpans) {
    ADraw(painter(kind));
    return;
  }
  paintThroughScratch(kind, device, bandClip, ADraw);
}

QPainter& TQelDrawVisitor::scratchPainter(int kind, const std::optional<QRect>& AClip) {
  TQelCanvas& c = *FCanvas;
  const QImage& image = c.Image();
  if (fScratch.size() != image.size()) {
    fScratchPainter.reset();
    fScratch = QImage(image.size(), QImage::Format_RGB32);
    fScratch.fill(kScratchEmpty);
  }
  if (!fScratchPainter) {
    fScratchPainter = std::make_unique<QPainter>(&fScratch);
    fScratchPainter->setRenderHint(QPainter::Antialiasing, false);
    fScratchPainter->setCompositionMode(QPainter::CompositionMode_Source);
    fScratchState.reset();
  }
  QPainter& s = *fScratchPainter;
  if (!fScratchState) fScratchState.emplace();
  ScratchState& state = *fScratchState;
  const QTransform t = c.World * c.Mapping;
  // Drawn in white on black: the colour only marks the pixels covered.
  const bool pen = kind != kFill;
  const double width = penWidth();
  if (!state.set || state.pen != pen ||
      (pen && (state.penWidth != width || state.cap != c.Cap))) {
    s.setPen(penOf(kind, Qt::white));
    state.pen = pen;
    state.penWidth = width;
    state.cap = c.Cap;
  }
  if (const bool brush = kind != kStroke; !state.set || state.brush != brush) {
    s.setBrush(brush ? state.white : QBrush());
    state.brush = brush;
  }
  state.set = true;
  if (state.clip != AClip || s.hasClipping() != AClip.has_value()) {
    s.resetTransform();
    if (AClip)
      s.setClipRect(*AClip);
    else
      s.setClipping(false);
    state.clip = AClip;
    state.transform = QTransform();
  }
  if (!sameTransform(state.transform, t)) {
    s.setTransform(t);
    state.transform = t;
  }
  return s;
}

void TQelDrawVisitor::paintThroughScratch(int kind,
                                          const QRect& ADevice,
                                          const std::optional<QRect>& ABandClip,
                                          const std::function<void(QPainter&)>& ADraw) {
  TQelCanvas& c = *FCanvas;
  const uint32_t color = qelPixel(c.Color);
  const bool merge = c.Mode == QelPenMerge;
  // A band's clipped fill paints its rows only.
  const QRect covered = ABandClip ? ADevice & *ABandClip : ADevice;
  if (covered.isEmpty()) return;
  if (fPending) {
    const PendingRasterOp& p = *fPending;
    if (p.canvas != &c || p.color != color || p.merge != merge || p.bandRows != fBandRows ||
        areaOf(p.rect | covered) > kPendingSpread * (p.area + areaOf(covered)) + kPendingSlack)
      flushRasterOps();
  }
  // Bands draw boards, whose canvas has no clip of its own.
  ADraw(scratchPainter(kind, ABandClip ? ABandClip : c.Clip()));
  if (!fPending) fPending = PendingRasterOp{&c, color, merge, fBandRows, covered, 0};
  fPending->rect |= covered;
  fPending->area += areaOf(covered);
  if (!fDeferRasterOps) flushRasterOps();
}

void TQelDrawVisitor::clearScratchRows(int ATop, int ABottom, int ALeft, int AWidth) {
  for (int y = ATop; y <= ABottom; ++y)
    std::fill_n(reinterpret_cast<uint32_t*>(fScratch.scanLine(y)) + ALeft, AWidth, kScratchEmpty);
}

void TQelDrawVisitor::flushRasterOps() {
  if (!fPending) return;
  const PendingRasterOp op = *fPending;
  fPending.reset();
  QImage& image = op.canvas->Image();
  // The operation as Qt applies it to a 32-bit picture.
  const uint32_t mask = ~op.color | 0xFF000000u;
  uchar* from = fScratch.bits();
  uchar* to = image.bits();
  const qsizetype fromLine = fScratch.bytesPerLine(), toLine = image.bytesPerLine();
  const QRect& r = op.rect;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    auto* scratchRow = reinterpret_cast<uint32_t*>(from + y * fromLine) + r.left();
    if (op.bandRows && (y < op.bandRows->first || y > op.bandRows->second))
      std::fill_n(scratchRow, r.width(), kScratchEmpty);  // another band's row
    else
      applyScratchRow(reinterpret_cast<uint32_t*>(to + y * toLine) + r.left(), scratchRow,
                      r.width(), op.merge, op.merge ? op.color : mask);
  }
}

void TQelDrawVisitor::dropRasterOps() {
  if (!fPending) return;
  const QRect r = fPending->rect;
  fPending.reset();
  clearScratchRows(r.top(), r.bottom(), r.left(), r.width());
}

bool TQelDrawVisitor::outOfDeviceRange(const QRectF& ALogical) const {
  const QRectF d = (FCanvas->World * FCanvas->Mapping).mapRect(ALogical);
  return d.left() < -kDeviceLimit || d.top() < -kDeviceLimit || d.right() > kDeviceLimit ||
         d.bottom() > kDeviceLimit;
}

void TQelDrawVisitor::strokePath(const QPainterPath& APath) {
  if (fDry) return;
  mappedPainter();  // first: a fresh painter sets the mapping the range test uses
  const QRectF bounds = APath.controlPointRect();
  if (!outOfDeviceRange(bounds)) {
    paint(kStroke, bounds, spansPerRow(APath), [&](QPainter& q) { q.drawPath(APath); });
    return;
  }
  QPainter& p = painter(kStroke);
  // Far off the image: each piece of the flattened path is cut to the image grown by the pen.
  const QTransform t = FCanvas->World * FCanvas->Mapping;
  const double grow = double(FCanvas->Width) / FZoomFactor + 4;
  const QRectF r = QRectF(FCanvas->Image().rect()).adjusted(-grow, -grow, grow, grow);
  const QTransform back = inverse(t);
  for (const QPolygonF& poly : APath.toSubpathPolygons(t)) {
    for (qsizetype i = 1; i < poly.size(); ++i) {
      QPointF a = poly[i - 1], b = poly[i];
      if (clipSegment(a, b, r)) p.drawLine(back.map(a), back.map(b));
    }
  }
}

void TQelDrawVisitor::fillPath(const QPainterPath& APath, bool AOutline) {
  if (fDry) return;
  const int kind = AOutline ? kFillOutline : kFill;
  mappedPainter();  // first: a fresh painter sets the mapping the range test uses
  const QRectF bounds = APath.controlPointRect();
  if (!outOfDeviceRange(bounds)) {
    paint(kind, bounds, spansPerRow(APath), [&](QPainter& p) { p.drawPath(APath); });
    return;
  }
  const QTransform t = FCanvas->World * FCanvas->Mapping;
  const QRectF r = QRectF(FCanvas->Image().rect()).adjusted(-8, -8, 8, 8);
  QPainterPath clip;
  clip.addPolygon(inverse(t).map(QPolygonF(r)));
  const QPainterPath cut = APath.intersected(clip);
  paint(kind, cut.controlPointRect(), spansPerRow(cut), [&](QPainter& p) { p.drawPath(cut); });
}

bool TQelDrawVisitor::CanvasNeedsMapping() const {
  return !FCanvas || !FCanvas->Active() || !FCanvas->Mapped;
}
TColor TQelDrawVisitor::GetPenColor() const {
  return FCanvas ? FCanvas->Color : 0;
}
int TQelDrawVisitor::GetPenMode() const {
  return FCanvas ? FCanvas->Mode : QelPenCopy;
}
TQelPoint TQelDrawVisitor::GetPenPos() const {
  return FCanvas ? FCanvas->Pos : TQelPoint();
}
int32_t TQelDrawVisitor::GetPenWidth() const {
  return FCanvas ? FCanvas->Width : FZoomFactor;
}

void TQelDrawVisitor::SetColor(TColor AColor) {
  TQelCanvas& c = canvas();
  if (c.Color == AColor) return;
  c.Color = AColor;
  ++c.PenSerial;
}

void TQelDrawVisitor::SetPenMode(int AMode) {
  TQelCanvas& c = canvas();
  if (c.Mode == AMode) return;
  c.Mode = AMode;
  ++c.PenSerial;
}

void TQelDrawVisitor::SetPenWidth(int32_t AWidth) {
  TQelCanvas& c = canvas();
  const int32_t w = std::max(AWidth, FZoomFactor);
  if (c.Width == w) return;
  c.Width = w;
  ++c.PenSerial;
}

void TQelDrawVisitor::SetCapStyle(int ACapStyle) {
  if (ACapStyle != QelCapRound && ACapStyle != QelCapSquare && ACapStyle != QelCapFlat)
    throw ERangeError(QStringLiteral("Invalid pen end cap"));
  TQelCanvas& c = canvas();
  FCapStyle = ACapStyle;
  if (c.Cap == ACapStyle) return;
  c.Cap = ACapStyle;
  ++c.PenSerial;
}

void TQelDrawVisitor::TogglePolarity() {
  TQelCanvas& c = canvas();
  if (c.Mode == QelPenCopy) {
    if (c.Color == QelDarkGrey)
      SetColor(FTransparentColor);
    else if (c.Color == FTransparentColor)
      SetColor(QelDarkGrey);
  } else if (c.Mode == QelPenMaskNotPen) {
    SetPenMode(QelPenMerge);
  } else if (c.Mode == QelPenMerge) {
    SetPenMode(QelPenMaskNotPen);
  }
}

void TQelDrawVisitor::MoveTo(TQelPoint APoint) {
  canvas().Pos = APoint;
  if (fPath) fPath->moveTo(pt(APoint));
}

void TQelDrawVisitor::LineTo(TQelPoint APoint) {
  TQelCanvas& c = canvas();
  if (fPath) {
    fPath->lineTo(pt(APoint));
  } else if (!fDry) {
    mappedPainter();  // first: a fresh painter sets the mapping the range test uses
    const QLineF line(pt(c.Pos), pt(APoint));
    const QRectF bounds = QRectF(line.p1(), line.p2()).normalized();
    if (!outOfDeviceRange(bounds)) {
      paint(kStroke, bounds, 1, [&](QPainter& p) { p.drawLine(line); });
    } else {
      QPainterPath path(line.p1());
      path.lineTo(line.p2());
      strokePath(path);
    }
  }
  c.Pos = APoint;
}

void TQelDrawVisitor::DrawArcTo(
    TQelPoint AStart, TQelPoint ACenter, TQelPoint AEnd, int32_t ARadius, bool AClockwise) {
  if (ARadius < FZoomFactor || ARadius >= QelFarAway) {
    LineTo(AEnd);
    return;
  }
  if (fDry && !fPath) {
    canvas().Pos = AEnd;
    return;
  }
  // Angles in step coordinates (Y up); the path's angles run the other way round, since Qt
  // measures them for a Y axis pointing down.
  const double a0 = std::atan2(double(AStart.Y) - ACenter.Y, double(AStart.X) - ACenter.X) * 180 /
                    std::numbers::pi;
  const double a1 =
      std::atan2(double(AEnd.Y) - ACenter.Y, double(AEnd.X) - ACenter.X) * 180 / std::numbers::pi;
  const double sweep = arcSweep(a0, a1, AClockwise);
  const QRectF square(double(ACenter.X) - ARadius, double(ACenter.Y) - ARadius, 2.0 * ARadius,
                      2.0 * ARadius);
  TQelCanvas& c = canvas();
  if (fPath) {
    fPath->arcTo(square, -a0, -sweep);
  } else {
    QPainterPath path(pt(c.Pos));
    path.arcTo(square, -a0, -sweep);
    strokePath(path);
  }
  c.Pos = AEnd;
}

void TQelDrawVisitor::DrawCircle(TQelPoint ACenter, int32_t ARadius) {
  const double r = std::max(ARadius, FZoomFactor);
  const QRectF square(ACenter.X - r, ACenter.Y - r, 2 * r, 2 * r);
  if (fPath) {
    fPath->addEllipse(square);
    return;
  }
  if (fDry) return;
  const bool filled = FDisplayMode == DMFilled;
  if (!outOfDeviceRange(square)) {
    paint(filled ? kFillOutline : kStroke, square, 2,
          [&](QPainter& p) { p.drawEllipse(square); });
    return;
  }
  QPainterPath path;
  path.addEllipse(square);
  if (filled)
    fillPath(path, true);
  else
    strokePath(path);
}

void TQelDrawVisitor::drawPolygonPoints(const QPolygonF& APoints) {
  QPainterPath path;
  path.addPolygon(APoints);
  path.closeSubpath();
  if (FDisplayMode == DMFilled)
    fillPath(path, true);
  else
    strokePath(path);
}

void TQelDrawVisitor::drawRegularPolygon(TQelPoint ACenter,
                                         int32_t ARadius,
                                         double ARotation,
                                         int n) {
  if (fDry) return;
  QPolygonF points;
  for (int i = 0; i < n; ++i) {
    const double a = degToRad(i * 360.0 / n - ARotation);
    points << QPointF(ACenter.X + Round(ARadius * std::sin(a)),
                      ACenter.Y + Round(ARadius * std::cos(a)));
  }
  drawPolygonPoints(points);
}

void TQelDrawVisitor::DrawHexagon(TQelPoint ACenter, int32_t ARadius, double ARotation) {
  drawRegularPolygon(ACenter, ARadius, ARotation, 6);
}

void TQelDrawVisitor::DrawOctagon(TQelPoint ACenter, int32_t ARadius, double ARotation) {
  drawRegularPolygon(ACenter, ARadius, ARotation, 8);
}

void TQelDrawVisitor::thickLine(TQelPoint C, int64_t L, int K, double Theta, int64_t W) {
  if (K == QelCapFlat && L < W) {
    std::swap(L, W);
    Theta += 90;
  }
  const double t = degToRad(Theta);
  const double vx = L / 2.0 * std::cos(t), vy = L / 2.0 * std::sin(t);
  SetPenWidth(int32_t(std::min<int64_t>(W, 2147483647)));
  SetCapStyle(K);
  MoveTo(TQelPoint::CreateFloat(C.X - vx, C.Y - vy));
  LineTo(TQelPoint::CreateFloat(C.X + vx, C.Y + vy));
  SetPenWidth(0);
}

namespace {
bool isQuarter(double a, double q) {
  const double r = std::fmod(std::fmod(a, 360.0) + 360.0, 360.0);
  return std::fabs(r - q) < 1e-6;
}
}  // namespace

void TQelDrawVisitor::DrawRect(TQelPoint ACenter,
                               int32_t AWidth,
                               int32_t AHeight,
                               double ARotation) {
  const int32_t oldWidth = GetPenWidth();
  SetPenWidth(0);
  const double w = AWidth, h = AHeight;
  if (FDisplayMode == DMFilled && !fPath) {
    if (isQuarter(ARotation, 0) || isQuarter(ARotation, 180) || isQuarter(ARotation, 90) ||
        isQuarter(ARotation, 270)) {
      if (fDry) {
        SetPenWidth(oldWidth);
        return;
      }
      const bool turned = isQuarter(ARotation, 90) || isQuarter(ARotation, 270);
      const double rw = turned ? h : w, rh = turned ? w : h;
      QPainterPath path;
      path.addRect(QRectF(ACenter.X - rw / 2, ACenter.Y - rh / 2, rw, rh));
      fillPath(path, true);
    } else {
      thickLine(ACenter, AWidth, QelCapFlat, ARotation, AHeight);
    }
  } else {
    const double t = degToRad(ARotation);
    const double c = std::cos(t), s = std::sin(t);
    QPolygonF points;
    for (auto [x, y] :
         {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}})
      points << QPointF(ACenter.X + x * c - y * s, ACenter.Y + x * s + y * c);
    if (fPath) {
      fPath->addPolygon(points);
      fPath->closeSubpath();
    } else {
      QPainterPath path;
      path.addPolygon(points);
      path.closeSubpath();
      strokePath(path);
    }
  }
  SetPenWidth(oldWidth);
}

void TQelDrawVisitor::DrawOblong(TQelPoint ACenter,
                                 int32_t AWidth,
                                 int32_t AHeight,
                                 double ARotation) {
  const int32_t oldWidth = GetPenWidth();
  SetPenWidth(0);
  if (FDisplayMode == DMFilled && !fPath) {
    const bool axis = isQuarter(ARotation, 0) || isQuarter(ARotation, 180);
    const bool turned = isQuarter(ARotation, 90) || isQuarter(ARotation, 270);
    if (axis || turned) {
      if (fDry) {
        SetPenWidth(oldWidth);
        return;
      }
      const double rw = turned ? AHeight : AWidth, rh = turned ? AWidth : AHeight;
      // Semicircles on the shorter sides, whichever they are.
      const double rad = std::min(rw, rh) / 2;
      QPainterPath path;
      path.addRoundedRect(QRectF(ACenter.X - rw / 2, ACenter.Y - rh / 2, rw, rh), rad, rad);
      fillPath(path, true);
    } else if (AWidth >= AHeight) {
      thickLine(ACenter, int64_t(AWidth) - AHeight, QelCapRound, ARotation, AHeight);
    } else {
      thickLine(ACenter, int64_t(AHeight) - AWidth, QelCapRound, ARotation + 90, AWidth);
    }
  } else {
    double w = AWidth, h = AHeight, rot = ARotation;
    if (w < h) {
      std::swap(w, h);
      rot += 90;
    }
    const double s = (w - h) / 2, rho = h / 2;
    const double t = degToRad(rot), ct = std::cos(t), st = std::sin(t);
    auto at = [&](double x, double y) {
      return TQelPoint::CreateFloat(ACenter.X + x * ct - y * st, ACenter.Y + x * st + y * ct);
    };
    const int32_t r = Round(rho);
    MoveTo(at(-s, -rho));
    LineTo(at(s, -rho));
    DrawArcTo(at(s, -rho), at(s, 0), at(s, rho), r, false);
    LineTo(at(-s, rho));
    DrawArcTo(at(-s, rho), at(-s, 0), at(-s, -rho), r, false);
  }
  SetPenWidth(oldWidth);
}

void TQelDrawVisitor::DrawTriangle(TQelPoint ACenter,
                                   int32_t AWidth,
                                   int32_t AHeight,
                                   double ARotation) {
  if (fDry) return;
  const double w = AWidth, h = AHeight;
  const double t = degToRad(ARotation), c = std::cos(t), s = std::sin(t);
  QPolygonF points;
  for (auto [x, y] : {std::pair{-w / 2, -h / 2}, {w / 2, -h / 2}, {0.0, h / 2}})
    points << QPointF(ACenter.X + x * c - y * s, ACenter.Y + x * s + y * c);
  QPainterPath path;
  path.addPolygon(points);
  path.closeSubpath();
  fillPath(path, true);  // filled in both display modes
}

void TQelDrawVisitor::barCross(TQelPoint C, int32_t L, int32_t W, bool Flat, double Theta) {
  for (double a : {Theta, Theta + 90}) {
    if (Flat)
      DrawRect(C, L, W, a);
    else
      DrawOblong(C, L, W, a);
  }
}

void TQelDrawVisitor::DrawPnpMark(TQelPoint ACenter, int32_t ARadius, double ARotation) {
  auto d = [&](double a, double l) {
    return TQelPoint::CreateFloat(ACenter.X + l * std::cos(degToRad(a)),
                                  ACenter.Y + l * std::sin(degToRad(a)));
  };
  const int32_t stroke = Round(ARadius / 20.0);
  SetPenWidth(stroke);
  MoveTo(d(ARotation + 135, ARadius / 4.0));
  LineTo(d(ARotation + 90, ARadius / 2.0));
  LineTo(d(ARotation + 45, ARadius / 4.0));
  SetPenWidth(0);
  DrawOblong(ACenter, ARadius - stroke, stroke, ARotation);
  DrawOblong(ACenter, ARadius - stroke, stroke, ARotation + 90);
}

void TQelDrawVisitor::DrawPolySteps(TQelPoint AStart, const TQelListPolyStep& ASteps) {
  if ((FDrawHighLightOnly && FShowRouteDirections) || FDisplayMode == DMOutlined) SetPenWidth(0);
  TQelPoint start = AStart;
  if (FIsPolygonShape && ASteps.Count() > 0) {
    start = ASteps.Last()->EndLocation;
    start.AddPoint(FFeatureLocation);
  }
  MoveTo(start);
  // Without a path each step is its own stroke; gathering them into one path gives the same
  // picture with joins instead of caps between the steps, and is one call instead of many.
  const bool ownPath = !fPath && !fDry;
  if (ownPath) beginPath();
  if (fPath) fPath->reserve(fPath->elementCount() + int(ASteps.Count()) + 1);
  TQelPoint prev = start;
  for (qsizetype i = 0; i < ASteps.Count(); ++i) {
    const TQelPolyStepItem& step = *ASteps.GetItem(i);
    TQelPoint end = step.EndLocation;
    TQelPoint center = step.Center;
    if (FIsPolygonShape) {
      end.AddPoint(FFeatureLocation);
      center.AddPoint(FFeatureLocation);
    } else if (drawingDirectly()) {
      end.AddPoint(FInstanceLocation);
      center.AddPoint(FInstanceLocation);
    }
    if (step.IsArc())
      DrawArcTo(prev, center, end, roundToNm(prev.DistanceBetween(center)),
                step.PolyStepType() == psCWArc);
    else
      LineTo(end);
    prev = end;
  }
  if (ownPath) strokePath(endPath());
}

void TQelDrawVisitor::FillPolySteps(TQelPoint AStart, const TQelListPolyStep& ASteps) {
  const TQelDisplayMode mode = FDisplayMode;
  if (!fDry) beginPath();
  DrawPolySteps(AStart, ASteps);
  FDisplayMode = mode;
  if (!fDry) fillPath(endPath(), false);
}

void TQelDrawVisitor::beginPath() {
  fPath.emplace();
  fPath->moveTo(pt(canvas().Pos));
}

QPainterPath TQelDrawVisitor::endPath() {
  QPainterPath p = std::move(*fPath);
  fPath.reset();
  return p;
}

void TQelDrawVisitor::ReportDrawProgress() {
  const int mode = GetPenMode();
  const TColor color = GetPenColor();
  if (FStepItem && !fBandWorker) {
    flushRasterOps();  // the report may show the picture as it stands
    FStepItem->DrawUpdate();
  }
  if (CanvasNeedsMapping()) SetCanvasZoomFactor();
  SetPenMode(mode);
  SetColor(color);
}
