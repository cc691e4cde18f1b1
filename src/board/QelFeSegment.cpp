/*
 * Implements strokes, lines and arcs drawn by moving a brush shape from a start to an end point.
 * The base class holds the end point and the steps both kinds share, and calls back into the line
 * or arc for length, box and crossings. Its transforms finish by recomputing BoundBox through a
 * virtual call, so an arc has to change its centre and direction before it hands over to the base.
 * Intersection tests reject by BoundBox first, then compare the stroke's edges and ends with the
 * other feature. Distances are measured to the centre line, with half the brush taken off
 * afterwards.
 */
#include "board/QelFeSegment.h"

#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelSlotGap.h"
#include "board/QelShapes.h"
#include "board/QelSvg.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// The bounds may come in either order: 5 lies in the range from 10 to 0.
bool inClosedRange(int32_t v, int32_t a, int32_t b) {
  return std::min(a, b) <= v && v <= std::max(a, b);
}

// Q lies within the closed coordinate ranges spanned by A and B.
bool inSpan(TQelPoint Q, TQelPoint A, TQelPoint B) {
  return inClosedRange(Q.X, A.X, B.X) && inClosedRange(Q.Y, A.Y, B.Y);
}

// (a.X - b.X) * (c.Y - d.Y) in checked 64-bit arithmetic.
int64_t crossTerm(int64_t ax, int64_t bx, int64_t cy, int64_t dy) {
  // The difference of two 32-bit coordinates can come near 2^32, so a product of two can exceed 64
  // bits; the checked calls are there for that case.
  return checkedMul(checkedSub(ax, bx), checkedSub(cy, dy));
}

// fmod keeps the sign of its argument, so a negative remainder is lifted by one turn: -450 gives
// -90 and then 270.
double normalizedDegrees(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQelFeSegment

TQelFeSegment::TQelFeSegment(TQelPoint ALocation, TQelPoint AEnd, TQelShape* AShape)
    : TQelFeArt(ALocation, AShape), FEnd(AEnd) {
  // The box calculation below reads the brush through FShape, so a null brush is refused before it
  // runs.
  if (!AShape) throw EAssertionFailed(QStringLiteral("FShape can not be nil"));
  // Named with its class because a virtual call in a constructor does not reach a derived class;
  // the arc's constructor computes its own box again.
  TQelFeSegment::CalculateBoundingBox();
}

// The call is virtual: for an arc it also brings in the extremes of the new sweep.
void TQelFeSegment::SetEndLocation(TQelPoint Value) {
  FEnd = Value;
  CalculateBoundingBox();
}

void TQelFeSegment::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFeSegment(*this);
}

void TQelFeSegment::WriteToStream(QIODevice& AStream) const {
  TQelFeArt::WriteToStream(AStream);
  FEnd.WriteToStream(AStream);
}

TQelBox TQelFeSegment::CalculateBoundingBox() {
  TQelFeArt::CalculateBoundingBox();
  BoundBox.Union(brushBoxAt(FEnd));
  return BoundBox;
}

// The brush's box is centred on P whatever its own position, since only its width and height are
// used.
TQelBox TQelFeSegment::brushBoxAt(TQelPoint P) const {
  return TQelBox::CreateCentered(FShape->BoundBox.GetWidth(), FShape->BoundBox.GetHeight(), P);
}

// A primitive knows its own width; for other shapes the width of the bounding box stands in.
int32_t TQelFeSegment::strokeWidth() const {
  if (const auto* primitive = dynamic_cast<const TQelShPrimitive*>(FShape))
    return primitive->Width();
  return FShape->BoundBox.GetWidth();
}

// The swept rectangle plus one whole brush, because each end adds half of one. A length of 1000
// with a round brush of 200 gives 200000 plus about 31416.
int64_t TQelFeSegment::Area() const {
  return checkedAdd(Round(Length() * strokeWidth()), FShape->Area());
}

void TQelFeSegment::CloneTransform(TQelPoint AOffset, bool Mirrored, float ARotation) {
  TQelFeArt::CloneTransform(AOffset, Mirrored, ARotation);
  // Turned about the origin first and then moved, the same order as in the arc's override for the
  // centre; mixing the orders would pull the end away from the rest.
  FEnd.Rotate(static_cast<float>(qelCheckedRotation(ARotation)));
  FEnd.AddPoint(AOffset);
}

// Direction does not matter here: A to B matches B to A. The arc's override adds the test that
// this leaves open.
bool TQelFeSegment::Colocated(const TQelFeature& AFeature, bool CheckShapes) const {
  if (!TQelFeArt::Colocated(AFeature, CheckShapes)) return false;
  const auto* other = dynamic_cast<const TQelFeSegment*>(&AFeature);
  if (!other) return false;
  return (FLocation == other->FLocation && FEnd == other->FEnd) ||
         (FLocation == other->FEnd && FEnd == other->FLocation);
}

// Looks at the two end points only, not at the points between. On a tie the start is returned.
TQelPoint TQelFeSegment::ClosestPointTo(TQelPoint APoint, int64_t& SqrDist) const {
  const int64_t toStart = FLocation.SqrDistanceBetween(APoint);
  const int64_t toEnd = FEnd.SqrDistanceBetween(APoint);
  if (toEnd < toStart) {
    SqrDist = toEnd;
    return FEnd;
  }
  SqrDist = toStart;
  return FLocation;
}

TQelPoint TQelFeSegment::ShortestDistanceTo(const TQelFeature& AFeature, double& Distance) const {
  Distance = QelNoDistance;
  const auto* slot = dynamic_cast<const TQelFeSlotItem*>(&AFeature);
  if (!slot) return QelNoPoint;
  // The centre line is measured as an open path; the brush comes off after.
  TQelPolygon path(FLocation);
  // An arc has to be measured along its curve, so its centre and direction go into the path; as a
  // plain step the path would be the chord.
  if (const auto* arc = dynamic_cast<const TQelFeArc*>(this))
    path.AddSegment(std::make_unique<TQelPolyStepItem>(FEnd, arc->Center(),
                                                       arc->ClockWise() ? psCWArc : psCCWArc));
  else
    path.AddSegment(std::make_unique<TQelPolyStepItem>(FEnd));
  TQelPoint result, onSlot;
  const int32_t half = halfShapeWidth();
  // The distance becomes negative when the slot reaches into the stroke. The point below is moved
  // only when it differs from the one on the slot, since two equal points give no direction.
  Distance = SlotGapToPath(*slot, path, false, result, onSlot) - half;
  // The stroke's edge facing the slot. Not towards the middle of the slot's box: for a board's
  // outline rout that middle lies inside the board, on the trace's far side.
  if (result != onSlot) result.Move(half, onSlot);
  return result;
}

void TQelFeSegment::Mirror(int32_t AOrigin, bool AXMirror) {
  FLocation.Mirror(AOrigin, AXMirror);
  FEnd.Mirror(AOrigin, AXMirror);
  CalculateBoundingBox();
}

void TQelFeSegment::Offset(TQelPoint p) {
  FLocation.AddPoint(p);
  FEnd.AddPoint(p);
  CalculateBoundingBox();
}

void TQelFeSegment::Rotate(double ARotation) {
  const auto rotation = static_cast<float>(qelCheckedRotation(ARotation));
  FLocation.Rotate(rotation);
  FEnd.Rotate(rotation);
  CalculateBoundingBox();
}

void TQelFeSegment::Rotate90(bool ccw) {
  FLocation.Rotate90(ccw, 0, 0);
  FEnd.Rotate90(ccw, 0, 0);
  CalculateBoundingBox();
}

void TQelFeSegment::Scale(double AXFactor, double AYFactor) {
  FLocation.MultiplyBy(AXFactor, AYFactor);
  FEnd.MultiplyBy(AXFactor, AYFactor);
  CalculateBoundingBox();
}

TQelFeSegmentCheckResult TQelFeSegment::Check(const TQelFeSegment&, bool) const {
  return scrSeparate;
}

// Goes through SetEndLocation so that the box is computed only once both ends are in place.
void TQelFeSegment::ChangeDirection() {
  const TQelPoint start = FLocation;
  FLocation = FEnd;
  SetEndLocation(start);
}

double TQelFeSegment::Angle() const {
  return FLocation.AngleTo(FEnd);
}

// Shortens the stroke to the box by moving the ends that lie outside it. Nothing is done unless
// the two boxes overlap in the sense of crOverlap. The result tells whether an end moved.
bool TQelFeSegment::CutOnBoundBox(const TQelBox& ABoundBox) {
  if (BoundBox.Check(ABoundBox) != crOverlap) return false;
  bool moved = false;
  for (TQelPoint* end : {&FLocation, &FEnd}) {
    // On the second pass FLocation may already have been cut, so the end is then seen from the
    // shortened stroke.
    const TQelPoint inner = end == &FLocation ? FEnd : FLocation;
    TQelPoint p1, p2;
    if (!ABoundBox.NearestSideToPointOutSide(*end, inner, p1, p2)) continue;
    const TQelPoint crossing = crossingWithSide(p1, p2, *end);
    // No crossing with the chosen side leaves this end as it is; the other end is still tried.
    if (crossing == QelNoPoint) continue;
    *end = crossing;
    moved = true;
  }
  if (moved) CalculateBoundingBox();
  return moved;
}

// Any end may meet any end, so the direction of either segment is irrelevant. Margin applies to X
// and Y separately.
bool TQelFeSegment::IsConnectedWith(const TQelFeSegment& ASegment, int32_t Margin) const {
  return FEnd.Colocated(ASegment.FEnd, Margin, Margin) ||
         FEnd.Colocated(ASegment.FLocation, Margin, Margin) ||
         FLocation.Colocated(ASegment.FEnd, Margin, Margin) ||
         FLocation.Colocated(ASegment.FLocation, Margin, Margin);
}

// ---------------------------------------------------------------------------------------------
// TQelFeLine

void TQelFeLine::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFeLine(*this);
}

double TQelFeLine::Length() const {
  return FLocation.DistanceBetween(FEnd);
}

// S1 to E1 and S2 to E2 are the two long edges of the stroke, half the brush either side of the
// centre line. A horizontal line from (0, 0) to (1000, 0) with half width 100 has them at Y 100
// and Y -100.
void TQelFeLine::getSidePoints(TQelPoint& S1, TQelPoint& S2, TQelPoint& E1, TQelPoint& E2) const {
  const double a = Angle();
  const int32_t h = halfShapeWidth();
  S1 = S2 = FLocation;
  E1 = E2 = FEnd;
  S1.Move(h, a + 90);
  S2.Move(h, a - 90);
  E1.Move(h, a + 90);
  E2.Move(h, a - 90);
}

namespace {
// Equal within Margin, in single precision; Margin 0 means a relative tolerance of 1e-4.
bool sameSingle(int32_t a, int32_t b, int32_t Margin) {
  const float fa = static_cast<float>(a), fb = static_cast<float>(b);
  float tolerance = static_cast<float>(Margin);
  // With Margin 0, 1000000 and 1000050 count as equal, as the tolerance is 100. The lower limit of
  // 1e-4 applies near zero, where whole numbers must then match exactly.
  if (Margin == 0) tolerance = std::max(std::min(std::fabs(fa), std::fabs(fb)) * 1e-4f, 1e-4f);
  return std::fabs(fa - fb) <= tolerance;
}
}  // namespace

bool TQelFeLine::ParallelToXAxis(int32_t Margin) const {
  return sameSingle(FLocation.Y, FEnd.Y, Margin);
}
bool TQelFeLine::ParallelToYAxis(int32_t Margin) const {
  return sameSingle(FLocation.X, FEnd.X, Margin);
}

void TQelFeLine::ChangeArea(int32_t APercentage) {
  if (!OKAreaChange(APercentage)) return;
  const double length = Length();
  // Each end moves by half the change in length, inwards when c is positive. At 21 percent the
  // factor is 1.1, so a length of 1000 gives c = -50 and the ends move apart to 1100. The second
  // move can aim at the new start, which still lies on the same line.
  const double c = (length - std::sqrt(1 + APercentage / 100.0) * length) / 2;
  const TQelPoint end = FEnd;
  FLocation.Move(c, end);
  FEnd.Move(c, FLocation);
  // The stroke grows or shrinks: its box must follow, or culling and selection miss it.
  CalculateBoundingBox();
}

void TQelFeLine::GenerateEquivPoly() {
  // Widened to 64 bits, because the difference of two 32-bit coordinates may not fit in 32.
  const int64_t dx = checkedSub<int64_t>(FEnd.X, FLocation.X);
  const int64_t dy = checkedSub<int64_t>(FEnd.Y, FLocation.Y);
  const double rotation = std::atan2(double(dy), double(dx)) / kDegToRad;
  // The obround's width is its whole extent, caps included: the stroke reaches half the brush
  // beyond either end. It is made about the origin; the line's middle is where it belongs.
  const int32_t width = strokeWidth();
  auto poly =
      TQelPolygonAdv::CreateOuterOval(checkedAdd(roundToNm(Length()), width), width, rotation);
  poly->Offset(FLocation.MidPoint(FEnd));
  SetEquivPoly(std::move(poly));
}

std::unique_ptr<TQelFeature> TQelFeLine::Clone(TQelPoint AOffset,
                                               float ARotation,
                                               bool Mirrored) const {
  std::unique_ptr<TQelFeLine> copy(new TQelFeLine(*this));
  copy->CloneTransform(AOffset, Mirrored, ARotation);
  return copy;
}

bool TQelFeLine::IntersectsWith(const TQelBox& ABox) const {
  if (!ABox.InterSectsWith(BoundBox)) return false;
  // Tried from cheap to costly: the centre line passing close to the box's middle, then the two
  // long edges, then the ends. The first test covers a thin line through the middle of the box;
  // the last covers a box that meets nothing but a cap.
  TQelPoint foot;
  if (DistancePointToSegment(ABox.GetCenter(), FLocation, FEnd, true, foot) <
      std::min(ABox.GetWidth(), ABox.GetHeight()) / 2)
    return true;
  TQelPoint s1, s2, e1, e2;
  getSidePoints(s1, s2, e1, e2);
  if (ABox.InterSectsWithLine(s1, e1) || ABox.InterSectsWithLine(s2, e2)) return true;
  if (FShape->ShapeStyle() == ShsRound) {
    const int32_t h = halfShapeWidth();
    return ABox.IntersectsWithCircle(FLocation, h) || ABox.IntersectsWithCircle(FEnd, h);
  }
  return ABox.InterSectsWith(brushBoxAt(FLocation)) || ABox.InterSectsWith(brushBoxAt(FEnd));
}

bool TQelFeLine::IntersectsWith(const TQelFeature& AFeature) const {
  if (!BoundBox.InterSectsWith(AFeature.BoundBox)) return false;
  const int32_t r = AFeature.Shape() ? AFeature.Shape()->Radius() : 0;
  // Without a round shape to compare with, the other feature is represented by its bounding box.
  if (r == 0) return IntersectsWith(AFeature.BoundBox);
  const TQelPoint c = AFeature.Location();
  const int32_t h = halfShapeWidth();
  TQelPoint s1, s2, e1, e2, p1, p2;
  getSidePoints(s1, s2, e1, e2);
  // A result of 0 from these helpers is taken as a hit. Both long edges are tried before the ends,
  // which are circles for a round brush and boxes for another.
  if (LineCircleIntersectionTol(s1, e1, c, true, 0, p1, p2, r) == 0) return true;
  if (LineCircleIntersectionTol(s2, e2, c, true, 0, p1, p2, r) == 0) return true;
  if (FShape->ShapeStyle() == ShsRound)
    return CircleCircleIntersection(c, FLocation, p1, p2, r, h) == 0 ||
           CircleCircleIntersection(c, FEnd, p1, p2, r, h) == 0;
  return brushBoxAt(FLocation).IntersectsWithCircle(c, r) ||
         brushBoxAt(FEnd).IntersectsWithCircle(c, r);
}

TQelPoint TQelFeLine::ShortestDistanceTo(TQelPoint APoint, double& Distance) const {
  TQelPoint foot;
  const double d = DistancePointToSegment(APoint, FLocation, FEnd, true, foot);
  const int32_t h = halfShapeWidth();
  // Negative when the point lies inside the stroke: with half width 100, a point 150 from the
  // centre line gives 50 and one at 60 gives -40.
  Distance = d - h;
  foot.Move(h, APoint);
  return foot;
}

TQelFeSegmentCheckResult TQelFeLine::Check(const TQelFeSegment& ASegment, bool CheckShapes) const {
  if (!BoundBox.InterSectsWith(ASegment.BoundBox)) return scrSeparate;
  // Compares pointers, so two separate brushes of the same size count as different.
  if (CheckShapes && FShape != ASegment.Shape()) return scrSeparate;
  if (dynamic_cast<const TQelFeArc*>(&ASegment)) return scrSeparate;
  const TQelPoint p1 = FLocation, p2 = FEnd, q1 = ASegment.Location(), q2 = ASegment.EndLocation();
  // Collinear: P1 on the line Q1-Q2, Q1 on the line P1-P2, and the two parallel.
  if (crossTerm(q2.X, q1.X, p1.Y, q1.Y) != crossTerm(q2.Y, q1.Y, p1.X, q1.X)) return scrSeparate;
  // All three tests are needed. Lines (0, 0) to (10, 0) and (0, 0) to (0, 10) share a start and
  // pass the first two, and only the third, 100 against 0, shows that they are not parallel. When
  // the other segment is a single point, the first and third are 0 on both sides and this one
  // decides.
  if (crossTerm(p2.X, p1.X, p1.Y, q1.Y) != crossTerm(p2.Y, p1.Y, p1.X, q1.X)) return scrSeparate;
  if (crossTerm(p2.X, p1.X, q2.Y, q1.Y) != crossTerm(p2.Y, p1.Y, q2.X, q1.X)) return scrSeparate;
  const bool a = inSpan(q1, p1, p2), b = inSpan(q2, p1, p2);
  const bool c = inSpan(p1, q1, q2), d = inSpan(p2, q1, q2);
  // Identical segments satisfy both this test and the next, and are reported as covering.
  if (a && b) return scrCovers;
  if (c && d) return scrCoveredBy;
  // The first half of the name is the other segment's end, the second half this line's. With this
  // line from 0 to 10 and the other from 5 to 15, the other's start and this line's end lie in the
  // overlap, giving scrOverlapStEn. The ranges are closed, so segments that merely touch end to
  // end are reported too.
  if (a) return c ? scrOverlapStSt : scrOverlapStEn;
  if (b) return c ? scrOverlapEnSt : scrOverlapEnEn;
  return scrSeparate;
}

TQelPoint TQelFeLine::crossingWithSide(TQelPoint P1, TQelPoint P2, TQelPoint) const {
  TQelPoint crossing;
  // Only a result of 2 is accepted as a crossing; anything else yields QelNoPoint, which
  // CutOnBoundBox reads as nothing to cut.
  if (LineIntersection(FLocation, FEnd, P1, P2, crossing) == 2) return crossing;
  return QelNoPoint;
}

void TQelFeLine::WriteToSvg(QByteArray& AOut) const {
  if (!FShape) return;
  QByteArray d = "M ";
  appendSvgPoint(d, FLocation, ' ');
  d += " L ";
  appendSvgPoint(d, FEnd, ' ');
  SvgElement path(AOut, "path");
  path.attr("d", d).length("stroke-width", strokeWidth()).attr("fill", "none");
  const auto* brush = dynamic_cast<const TQelShPrimitive*>(FShape);
  // Only a round brush asks for round caps; for any other the attribute is left out. The element
  // is ended after this, since attributes have to come first.
  if (brush && brush->Style() == ShRound) path.attr("stroke-linecap", "round");
  path.end();
}

QString TQelFeLine::ToString() const {
  return TQelFeSegment::ToString() + QStringLiteral("\r\nLine to ") + FEnd.AsText();
}

// ---------------------------------------------------------------------------------------------
// TQelFeArc

TQelFeArc::TQelFeArc(
    TQelPoint ALocation, TQelPoint AEnd, TQelPoint ACenter, bool ClockWise, TQelShape* ABrush)
    : TQelFeSegment(ALocation, AEnd, ABrush), FCenter(ACenter), FClockwise(ClockWise) {
  // The base constructor computed a box from the two ends before FCenter and FClockwise were set,
  // so it is done again with the curve included.
  TQelFeArc::CalculateBoundingBox();
}

TQelFeArc::TQelFeArc(TQelPoint ALocation, const TQelPolyStepItem& AStep, TQelShape* ABrush)
    : TQelFeArc(
          ALocation, AStep.EndLocation, AStep.Center, AStep.PolyStepType() == psCWArc, ABrush) {}

void TQelFeArc::SetClockWise(bool Value) {
  FClockwise = Value;
  CalculateBoundingBox();
}

void TQelFeArc::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFeArc(*this);
}

void TQelFeArc::WriteToStream(QIODevice& AStream) const {
  TQelFeSegment::WriteToStream(AStream);
  // Follows the fields of the base, so a reader has to take the end point before the centre and
  // the direction.
  FCenter.WriteToStream(AStream);
  BinaryStream::writeBoolean(AStream, FClockwise);
}

// The mean of both distances, because coordinates rounded to whole units can leave the two ends at
// slightly different distances from the centre.
double TQelFeArc::Radius() const {
  return (FCenter.DistanceBetween(FLocation) + FCenter.DistanceBetween(FEnd)) / 2;
}

// Signed: counter-clockwise is positive and clockwise negative. From 10 to 80 degrees the result
// is 70 counter-clockwise and 70 - 360 = -290 clockwise.
float TQelFeArc::CentralAngle() const {
  const auto a = static_cast<float>(FCenter.AngleTo(FLocation));
  const auto c = static_cast<float>(FCenter.AngleTo(FEnd));
  float result = c - a;
  if (FClockwise && c > a) result -= 360;
  if (!FClockwise && c < a) result += 360;
  return result;
}

double TQelFeArc::Length() const {
  return std::fabs(double(CentralAngle())) / 180 * std::numbers::pi * Radius();
}

TQuadrant TQelFeArc::QuadrantCenterToLocation() const {
  return FCenter.QuadrantTo(FLocation);
}
TQuadrant TQelFeArc::QuadrantCenterToEnd() const {
  return FCenter.QuadrantTo(FEnd);
}

float TQelFeArc::QuadrantLimit(TQuadrant Quadrants) const {
  // An empty set of quadrants means the one in which the arc ends.
  if (Quadrants == TQuadrant{}) Quadrants = QuadrantCenterToEnd();
  return static_cast<float>(QuadrantLimitAngle(Quadrants, FClockwise));
}

// The turn from start to end in the arc's own direction, as a positive number. Equal ends mean a
// full circle. So do two different ends seen at exactly the same angle, which would otherwise give
// a sweep of 0.
double TQelFeArc::sweep() const {
  if (FLocation == FEnd) return 360;
  const double a = FCenter.AngleTo(FLocation), c = FCenter.AngleTo(FEnd);
  const double s = normalizedDegrees(FClockwise ? a - c : c - a);
  return s == 0 ? 360 : s;
}

bool TQelFeArc::directionOnArc(double AngleDeg, double Margin) const {
  const double a = FCenter.AngleTo(FLocation);
  // Measured from the start in the direction of travel, so passing through 0 degrees needs no
  // special case. Counter-clockwise from 350 to 20, direction 0 gives t = 10 against a sweep of 30
  // and is on the arc. The ends themselves are excluded.
  const double t = normalizedDegrees(FClockwise ? a - AngleDeg : AngleDeg - a);
  return t > Margin && t < sweep() - Margin;
}

TQelBox TQelFeArc::CalculateBoundingBox() {
  TQelFeSegment::CalculateBoundingBox();
  // With the start on the centre there is no direction to measure from. Leaving here also keeps r
  // above zero for the division below.
  if (FLocation == FCenter) return BoundBox;
  const double r = Radius();
  // Two nanometres of arc: an end rounded onto the far side of an axis adds no extreme of its own.
  const double margin = 2 / r / kDegToRad;
  const bool full = FLocation == FEnd;
  for (int k = 0; k < 4; ++k) {
    // A curve can reach beyond its ends only at 0, 90, 180 or 270 degrees from the centre, so the
    // brush box is added at those the arc passes. A full circle passes all four and skips the
    // test.
    if (!full && !directionOnArc(90.0 * k, margin)) continue;
    static constexpr int kDX[4] = {1, 0, -1, 0}, kDY[4] = {0, 1, 0, -1};
    const TQelPoint extreme(roundToNm(FCenter.X + kDX[k] * r), roundToNm(FCenter.Y + kDY[k] * r));
    BoundBox.Union(brushBoxAt(extreme));
  }
  return BoundBox;
}

bool TQelFeArc::IntersectsWith(const TQelBox& ABox) const {
  if (!ABox.InterSectsWith(BoundBox)) return false;
  const double m = std::min(ABox.GetWidth(), ABox.GetHeight()) / 2;
  // Compares with the whole circle of the centre line; the box test above is what ties a hit to
  // the part that is drawn. With radius 1000, a box 100 wide and 300 high whose middle is 1040
  // from the centre is hit, as 40 is within 50.
  if (std::fabs(ABox.GetCenter().DistanceBetween(FCenter) - Radius()) <= m) return true;
  const int32_t h = halfShapeWidth();
  return ABox.IntersectsWithCircle(FCenter, Radius() + h) ||
         ABox.IntersectsWithCircle(FCenter, Radius() - h);
}

std::unique_ptr<TQelFeature> TQelFeArc::Clone(TQelPoint AOffset,
                                              float ARotation,
                                              bool Mirrored) const {
  std::unique_ptr<TQelFeArc> copy(new TQelFeArc(*this));
  copy->CloneTransform(AOffset, Mirrored, ARotation);
  return copy;
}

void TQelFeArc::CloneTransform(TQelPoint AOffset, bool Mirrored, float ARotation) {
  TQelFeSegment::CloneTransform(AOffset, Mirrored, ARotation);
  FCenter.Rotate(static_cast<float>(qelCheckedRotation(ARotation)));
  FCenter.AddPoint(AOffset);
}

bool TQelFeArc::Colocated(const TQelFeature& AFeature, bool CheckShapes) const {
  if (!TQelFeSegment::Colocated(AFeature, CheckShapes)) return false;
  const auto* other = dynamic_cast<const TQelFeArc*>(&AFeature);
  if (!other || FCenter != other->FCenter) return false;
  // The same ends and centre still allow two arcs, one each way round. With equal starts the
  // directions must agree; with swapped ends they must differ, as the same curve is then walked
  // backwards.
  if (FLocation == other->FLocation) return FClockwise == other->FClockwise;
  return FClockwise != other->FClockwise;
}

bool TQelFeArc::IntersectsWith(const TQelFeature& AFeature) const {
  if (!BoundBox.InterSectsWith(AFeature.BoundBox)) return false;
  const int32_t r = AFeature.Shape() ? AFeature.Shape()->Radius() : 0;
  if (r == 0) return IntersectsWith(AFeature.BoundBox);
  const int32_t h = halfShapeWidth();
  TQelPoint p1 = QelNoPoint, p2 = QelNoPoint;
  if (CircleCircleIntersection(AFeature.Location(), FCenter, p1, p2, r, Radius() + h) == 0)
    return true;
  // Cleared so that points left from the outer edge are not taken for crossings with the inner
  // one. Here a crossing must also lie in the arc's box.
  p1 = p2 = QelNoPoint;
  return CircleCircleIntersection(AFeature.Location(), FCenter, p1, p2, r, Radius() - h) == 0 &&
         (BoundBox.PointInside(p1) || BoundBox.PointInside(p2));
}

TQelPoint TQelFeArc::ShortestDistanceTo(TQelPoint APoint, double& Distance) const {
  const TQelPoint nearerEnd =
      FLocation.SqrDistanceBetween(APoint) < FEnd.SqrDistanceBetween(APoint) ? FLocation : FEnd;
  TQelPoint p = FEnd;
  // From the centre every point of the arc is equally far and no direction can be drawn, so the
  // end point is used.
  if (APoint != FCenter) {
    TQelPoint p1 = QelNoPoint, p2 = QelNoPoint;
    p = nearerEnd;
    // The line from the centre through APoint meets the circle on both sides. If neither meeting
    // point is on the arc, the nearer end stays the answer.
    if (LineCircleIntersectionTol(FCenter, APoint, FCenter, false, 0, p1, p2, Radius()) == 0) {
      // A candidate on the arc: within the ends' box as a quarter arc has it, or, for arcs over
      // several quadrants and full circles, within the swept directions.
      auto onArc = [&](TQelPoint q) {
        return q != QelNoPoint &&
               (inSpan(q, FLocation, FEnd) || directionOnArc(FCenter.AngleTo(q), 0));
      };
      if (onArc(p1))
        p = p1;
      else if (onArc(p2))
        p = p2;
    }
  }
  const int32_t h = halfShapeWidth();
  Distance = APoint.DistanceBetween(p) - h;
  p.Move(h, APoint);
  return p;
}

void TQelFeArc::Mirror(int32_t AOrigin, bool AXMirror) {
  FCenter.Mirror(AOrigin, AXMirror);
  // A mirrored curve runs the other way round. Centre and direction change before the base call,
  // which computes the box from them.
  FClockwise = !FClockwise;
  TQelFeSegment::Mirror(AOrigin, AXMirror);
}

void TQelFeArc::Offset(TQelPoint p) {
  FCenter.AddPoint(p);
  TQelFeSegment::Offset(p);
}

void TQelFeArc::Rotate(double ARotation) {
  FCenter.Rotate(static_cast<float>(qelCheckedRotation(ARotation)));
  TQelFeSegment::Rotate(ARotation);
}

void TQelFeArc::Rotate90(bool ccw) {
  // The centre turns before the base call, or the box would be computed from new ends and an old
  // centre.
  FCenter.Rotate90(ccw, 0, 0);
  TQelFeSegment::Rotate90(ccw);
}

void TQelFeArc::Scale(double AXFactor, double AYFactor) {
  FCenter.MultiplyBy(AXFactor, AYFactor);
  TQelFeSegment::Scale(AXFactor, AYFactor);
}

TQelFeSegmentCheckResult TQelFeArc::Check(const TQelFeSegment& ASegment, bool CheckShapes) const {
  // Arcs have no partial overlap here: they are either the same curve, in either direction, or
  // separate.
  return Colocated(ASegment, CheckShapes) ? scrCovers : scrSeparate;
}

void TQelFeArc::ChangeDirection() {
  // Swapping the ends alone would select the other part of the circle. The flag is turned first
  // because the base call recomputes the box.
  FClockwise = !FClockwise;
  TQelFeSegment::ChangeDirection();
}

TQelPoint TQelFeArc::crossingWithSide(TQelPoint P1, TQelPoint P2, TQelPoint Outside) const {
  TQelPoint crossing = QelNoPoint;
  // The side of the box is the line and this arc the curve; Outside is the end being cut. A result
  // other than 0 means no crossing.
  if (SegmentArcIntersection(P1, P2, FLocation, 0, crossing, Radius(), Outside, FCenter, FEnd) == 0)
    return crossing;
  return QelNoPoint;
}

void TQelFeArc::WriteToSvg(QByteArray& AOut) const {
  if (!FShape) return;
  const auto arcTo = [&](QByteArray& d, bool large, TQelPoint p) {
    d += " A ";
    appendSvgLength(d, Radius());
    d += ' ';
    appendSvgLength(d, Radius());
    d += large ? " 0 1 " : " 0 0 ";
    // The drawing turns Y upwards, so the sweep flag 1 runs counter-clockwise on the board.
    d += FClockwise ? '0' : '1';
    d += ' ';
    appendSvgPoint(d, p, ' ');
  };
  QByteArray d = "M ";
  appendSvgPoint(d, FLocation, ' ');
  // The far side is the start reflected in the centre: with centre (0, 0) and start (100, 0) it is
  // (-100, 0), giving two half circles. The sum is made in 64 bits, as twice a coordinate may not
  // fit in 32, and narrowing checks the result.
  if (FLocation == FEnd) {
    // An SVG arc between equal points draws nothing: a full circle goes through its far side.
    const TQelPoint opposite{checkedNarrow<int32_t>(2 * int64_t(FCenter.X) - FLocation.X),
                             checkedNarrow<int32_t>(2 * int64_t(FCenter.Y) - FLocation.Y)};
    arcTo(d, false, opposite);
    arcTo(d, false, FEnd);
  } else {
    // Without the large-arc flag SVG takes the shorter way round.
    arcTo(d, std::fabs(CentralAngle()) > 180.0f, FEnd);
  }
  SvgElement(AOut, "path")
      .attr("d", d)
      .length("stroke-width", strokeWidth())
      .attr("fill", "none")
      .attr("stroke-linecap", "round")
      .end();
}

QString TQelFeArc::ToString() const {
  // The two beginnings share the ending that follows, giving "Clockwise" or "Counter-clockwise".
  return TQelFeSegment::ToString() + QStringLiteral("\r\n") +
         (FClockwise ? QStringLiteral("C") : QStringLiteral("Counter-c")) +
         QStringLiteral("lockwise arc to ") + FEnd.AsText() + QStringLiteral(", center at ") +
         FCenter.AsText();
}
