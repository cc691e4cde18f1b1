// Distances and intersections of lines, segments, arcs and circles in the nanometre plane.
#include "geometry/QelBase.h"

#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Finds where lines, segments, arcs and circles meet or come closest, taking integer nanometre
// points and rounding the results back to integers. The point overloads of the line routines
// forward to 64-bit forms, which build their products in checked integers before dividing in
// double. The circle routines are layered: one quadratic solver is retried with growing radii, and
// its callers choose between the two candidates by distance to a reference point or by the box
// around the arc's ends. Points come back through reference parameters, while the return value
// carries a distance, a code or the radius growth that was needed. No state survives a call.
double distance(TQelPoint a, TQelPoint b) { return a.DistanceBetween(b); }

// The closed box spanned by two points, whatever their order.
TQelBox spanBox(TQelPoint a, TQelPoint b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// A NaN fails both comparisons and so counts as out of range.
bool inWorkingRange(double v) { return v >= -QelFarAway && v <= QelFarAway; }

}  // namespace

double DistancePointToSegment(TQelPoint P, TQelPoint A, TQelPoint B, bool Clamp, TQelPoint& Nearest) {
  return DistancePointToSegment(P.X, P.Y, A.X, A.Y, B.X, B.Y, Clamp, Nearest);
}

// Projects P onto the line through A and B as a fraction t, 0 at A and 1 at B. For A (0,0), B
// (10,0) and P (4,3), t is 40/100 = 0.4, Nearest is (4,0) and the result is 3. Without Clamp the
// foot may lie beyond either end.
double DistancePointToSegment(int64_t PX, int64_t PY, int64_t AX, int64_t AY, int64_t BX, int64_t BY,
                              bool Clamp, TQelPoint& Nearest) {
  const int64_t dx = checkedSub(BX, AX), dy = checkedSub(BY, AY);
  const int64_t len = checkedAdd(checkedMul(dx, dx), checkedMul(dy, dy));
  double t = 0;
  // When A and B coincide, t stays 0, which avoids dividing by zero and yields the distance to A.
  if (len != 0) t = (double(PX - AX) * double(dx) + double(PY - AY) * double(dy)) / double(len);
  const auto dist = [&](double x, double y) { return std::hypot(x - double(PX), y - double(PY)); };
  if (Clamp && t < 0) {
    Nearest = {checkedNarrow<int32_t>(AX), checkedNarrow<int32_t>(AY)};
    return dist(double(AX), double(AY));
  }
  if (Clamp && t > 1) {
    Nearest = {checkedNarrow<int32_t>(BX), checkedNarrow<int32_t>(BY)};
    return dist(double(BX), double(BY));
  }
  Nearest = {checkedNarrow<int32_t>(AX + Round(t * double(dx))), checkedNarrow<int32_t>(AY + Round(t * double(dy)))};
  // The distance is measured to the rounded foot, so it agrees with the Nearest handed back rather
  // than with the exact projection.
  return dist(Nearest.X, Nearest.Y);
}

int16_t LineIntersection(TQelPoint P1, TQelPoint P2, TQelPoint P3, TQelPoint P4, TQelPoint& Intersection) {
  return LineIntersection(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, P4.X, P4.Y, Intersection);
}

// Returns how many of the two segments contain the crossing (0 to 2), -1 when the lines coincide,
// or -2 when they are parallel or meet too far away. For (0,0)-(10,0) and (5,-5)-(5,5), den is 100
// and na and nb are 50, so ua and ub are 0.5, the crossing is (5,0) and the result is 2.
int16_t LineIntersection(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, int64_t X3, int64_t Y3, int64_t X4,
                         int64_t Y4, TQelPoint& Intersection) {
  const int64_t dx12 = checkedSub(X2, X1), dy12 = checkedSub(Y2, Y1);
  const int64_t dx34 = checkedSub(X4, X3), dy34 = checkedSub(Y4, Y3);
  const int64_t dx13 = checkedSub(X1, X3), dy13 = checkedSub(Y1, Y3);
  const int64_t den = checkedSub(checkedMul(dy34, dx12), checkedMul(dx34, dy12));
  const int64_t na = checkedSub(checkedMul(dx34, dy13), checkedMul(dy34, dx13));
  const int64_t nb = checkedSub(checkedMul(dx12, dy13), checkedMul(dy12, dx13));
  // The output is still assigned in the negative cases, but it is then just the second point of
  // the first line, not a crossing.
  const auto parallel = [&](int16_t code) {
    Intersection = {checkedNarrow<int32_t>(X2), checkedNarrow<int32_t>(Y2)};
    return code;
  };
  // den is also zero when either line's two points coincide, so this test guards the divisions
  // below for degenerate input too.
  if (den == 0) return parallel(na == 0 && nb == 0 ? -1 : -2);
  const double ua = double(na) / double(den), ub = double(nb) / double(den);
  const double x = double(X1) + ua * double(dx12), y = double(Y1) + ua * double(dy12);
  // Nearly parallel lines meet far away; such a crossing used to wrap round into the board and
  // put spikes into offset contours. Beyond the working range the lines count as parallel.
  if (!inWorkingRange(x) || !inWorkingRange(y)) return parallel(-2);
  Intersection = {roundToNm(x), roundToNm(y)};
  // Both bounds are inclusive: a crossing exactly on an end point counts as lying on that segment.
  return static_cast<int16_t>((ua >= 0 && ua <= 1 ? 1 : 0) + (ub >= 0 && ub <= 1 ? 1 : 0));
}

// Puts the line A + t(B - A) into the circle equation and solves for t. Point1 takes the larger
// root, the one further towards B. For A (-10,0), B (10,0), centre (0,0) and radius 5, a is 400, b
// is -400 and c is 75, giving t 0.75 and 0.25, hence (5,0) and (-5,0). A tangent yields the same
// point twice.
bool LineCircleIntersection(QPointF A, QPointF B, QPointF Center, double Radius, bool SegmentOnly,
                            TQelPoint& Point1, TQelPoint& Point2) {
  // Both outputs start as QelNoPoint, so a root rejected by SegmentOnly stays recognisable when
  // the other one is accepted.
  Point1 = QelNoPoint;
  Point2 = QelNoPoint;
  // Equal end points would make a zero and break the division by 2a.
  if (Radius == 0 || A == B) return false;
  const double dx = B.x() - A.x(), dy = B.y() - A.y();
  const double ax = A.x() - Center.x(), ay = A.y() - Center.y();
  const double a = dx * dx + dy * dy;
  const double b = 2 * (ax * dx + ay * dy);
  const double c = ax * ax + ay * ay - Radius * Radius;
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return false;
  const double root = std::sqrt(disc);
  const double t1 = (root - b) / (2 * a), t2 = (-root - b) / (2 * a);
  bool found = false;
  if (!SegmentOnly || (t1 >= 0 && t1 <= 1)) {
    Point1 = {roundToNm(A.x() + t1 * dx), roundToNm(A.y() + t1 * dy)};
    found = true;
  }
  if (!SegmentOnly || (t2 >= 0 && t2 <= 1)) {
    Point2 = {roundToNm(A.x() + t2 * dx), roundToNm(A.y() + t2 * dy)};
    found = true;
  }
  return found;
}

// Tries Radius, Radius + 1 and so on up to Radius + Count, and returns the growth that first gave
// a hit, 0 meaning the true radius. Count + 1 signals that none did, so callers compare the result
// with Count.
int LineCircleIntersectionTol(TQelPoint A, TQelPoint B, TQelPoint Center, bool SegmentOnly, int Count,
                              TQelPoint& Point1, TQelPoint& Point2, double Radius) {
  const QPointF a(A.X, A.Y), b(B.X, B.Y), c(Center.X, Center.Y);
  for (int i = 0; i <= Count; ++i)
    if (LineCircleIntersection(a, b, c, Radius + i, SegmentOnly, Point1, Point2)) return i;
  return Count + 1;
}

int NearestLineCircleIntersection(TQelPoint A, TQelPoint B, TQelPoint Center, bool SegmentOnly, int Count,
                                  TQelPoint& P, double Radius, TQelPoint Ref) {
  TQelPoint p1, p2;
  const int result = LineCircleIntersectionTol(A, B, Center, SegmentOnly, Count, p1, p2, Radius);
  // P is written just when a hit was found, and a tie in distance goes to p1.
  if (result <= Count) P = distance(p2, Ref) < distance(p1, Ref) ? p2 : p1;
  return result;
}

// Stands in for the arc with the box spanned by its two end points: a crossing of the full circle
// is accepted if it lies in that box and in the segment's. If neither candidate qualifies, the
// result is one more than the growth used, and P still receives a candidate.
int SegmentArcIntersection(TQelPoint A, TQelPoint B, TQelPoint ArcStart, int Count, TQelPoint& P,
                           double Radius, TQelPoint Ref, TQelPoint Center, TQelPoint ArcEnd) {
  TQelPoint p1, p2;
  const int result = LineCircleIntersectionTol(A, B, Center, true, Count, p1, p2, Radius);
  if (result > Count) return result;
  const TQelBox arcBox = spanBox(ArcStart, ArcEnd), segBox = spanBox(A, B);
  const bool ok1 = arcBox.PointInside(p1) && segBox.PointInside(p1);
  const bool ok2 = arcBox.PointInside(p2) && segBox.PointInside(p2);
  const bool p2Nearer = distance(p2, Ref) < distance(p1, Ref);
  P = p1;
  // p2 replaces p1 when p1 is not acceptable, or when both are and p2 is nearer to Ref.
  if (ok2 && (!ok1 || p2Nearer)) P = p2;
  if (ok1 || ok2) return result;
  // Segment-only crossings never leave the segment's box (rounding stays between the end points), so
  // a candidate inside the arc's box was accepted above and P stays Point1 here.
  if (arcBox.PointInside(p2) && (!arcBox.PointInside(p1) || p2Nearer)) P = p2;
  return result + 1;
}

int SegmentCircleIntersections(TQelPoint A, TQelPoint B, TQelPoint ArcStart, int Count, uint8_t& Found,
                               TQelPoint& P1, TQelPoint& P2, double Radius, TQelPoint Center,
                               TQelPoint ArcEnd) {
  Found = 0;
  const int result = LineCircleIntersectionTol(A, B, Center, true, Count, P1, P2, Radius);
  if (result > Count) return result;
  const TQelBox arcBox = spanBox(ArcStart, ArcEnd);
  const bool in1 = arcBox.PointInside(P1), in2 = arcBox.PointInside(P2);
  Found = static_cast<uint8_t>(int(in1) + int(in2));
  if (Found == 0) return result + 1;
  // With one valid crossing, it is moved into P2, so a caller seeing Found 1 must read P2 and not
  // P1.
  if (Found == 1 && in1) std::swap(P1, P2);
  return result;
}

// Returns 0 when the circles meet, a positive gap when they lie apart and a negative one when one
// lies inside the other. Coinciding centres give -DBL_MAX and leave P1 and P2 untouched.
double CircleCircleIntersection(TQelPoint C1, TQelPoint C2, TQelPoint& P1, TQelPoint& P2, double R1, double R2) {
  // Single precision holds whole numbers exactly up to 16777216, so longer centre offsets may be
  // rounded here.
  const float dx = static_cast<float>(checkedSub(C2.X, C1.X));
  const float dy = static_cast<float>(checkedSub(C2.Y, C1.Y));
  const double dist = std::hypot(double(dx), double(dy));
  if (std::fabs(dist) <= 1e-16) return -DBL_MAX;
  double gap = 0;
  if (dist < std::fabs(R1 - R2))
    gap = dist - std::fabs(R1 - R2);
  else if (dist > R1 + R2)
    gap = dist - R1 - R2;
  if (gap != 0) {
    // The smaller circle grows by 1% more than the gap, so that the two overlap slightly instead
    // of barely touching. With centres 100 apart and radii 30 and 50, the gap is 20 and the 30
    // becomes 50.2.
    if (R1 < R2)
      R1 += 1.01 * std::fabs(gap);
    else
      R2 += 1.01 * std::fabs(gap);
  }
  // k is the distance from C1 along the centre line to the common chord, and h is half that
  // chord's length. A slightly negative h2 from rounding is treated as a tangent.
  const double k = (R1 * R1 - R2 * R2 + dist * dist) / (2 * dist);
  const double h2 = R1 * R1 - k * k;
  const double h = h2 > 0 ? std::sqrt(h2) : 0;
  const double mx = C1.X + dx * k / dist, my = C1.Y + dy * k / dist;
  const double vx = -dy * h / dist, vy = dx * h / dist;
  // Nearly concentric circles of huge radii (an offset outline's arcs over short chords) meet far
  // beyond the coordinate range: nowhere a board lies, so nowhere at all.
  const auto point = [](double x, double y) {
    return std::fabs(x) < double(INT32_MAX) && std::fabs(y) < double(INT32_MAX)
               ? TQelPoint(roundToNm(x), roundToNm(y))
               : QelNoPoint;
  };
  P1 = point(mx + vx, my + vy);
  P2 = point(mx - vx, my - vy);
  return gap;
}

double NearestCircleCircleIntersection(TQelPoint C1, TQelPoint C2, TQelPoint Ref, TQelPoint& P, double R1,
                                       double R2) {
  // Preset because coinciding centres make the call below return without writing either point.
  TQelPoint p1 = QelNoPoint, p2 = QelNoPoint;
  const double gap = CircleCircleIntersection(C1, C2, p1, p2, R1, R2);
  P = distance(p2, Ref) < distance(p1, Ref) ? p2 : p1;
  // Circles that do not meet, but whose centres (per axis) and radii differ by at most 10000 nm,
  // are treated as the same circle, so Ref itself is the answer and the gap is reported as 0.
  if (gap != 0 && C1.Colocated(C2, 10000, 10000) && std::fabs(R1 - R2) <= 10000) {
    P = Ref;
    return 0;
  }
  return gap;
}

// Both centres lie on the chord's perpendicular bisector, C1 to the left of the direction from A
// to B. For A (0,0), B (6,0) and Radius 5, h is 4 and the centres are (3,4) and (3,-4).
void ArcCentersFromChord(TQelPoint A, TQelPoint B, TQelPoint& C1, TQelPoint& C2, double Radius) {
  const double d = A.DistanceBetween(B);
  const double h2 = Radius * Radius - (d / 2) * (d / 2);
  // A chord longer than the diameter has no centre, and coinciding ends have no bisector
  // direction.
  if (h2 < 0 || d == 0) throw EInvalidOp();
  const double h = std::sqrt(h2);
  const double mx = (double(A.X) + B.X) / 2, my = (double(A.Y) + B.Y) / 2;
  const double vx = h * (double(A.Y) - B.Y) / d, vy = h * (double(B.X) - A.X) / d;
  C1 = {roundToNm(mx + vx), roundToNm(my + vy)};
  C2 = {roundToNm(mx - vx), roundToNm(my - vy)};
}

// Keeps a centre whose distances to both ends agree within 0.01 nm. Otherwise it rebuilds both
// possible centres from the larger radius, which is at least half the chord, and takes the one
// nearer to the old centre.
void FixArcCenter(TQelPoint Start, TQelPoint End, TQelPoint Center, TQelPoint& NewCenter) {
  const double r1 = Start.DistanceBetween(Center), r2 = End.DistanceBetween(Center);
  if (std::fabs(r1 - r2) <= 0.01) {
    NewCenter = Center;
    return;
  }
  TQelPoint c1, c2;
  ArcCentersFromChord(Start, End, c1, c2, std::max(r1, r2));
  NewCenter = c2.SqrDistanceBetween(Center) < c1.SqrDistanceBetween(Center) ? c2 : c1;
}

// Gives the shift from edge P1-P2 to a roughly parallel edge Q1-Q2, and in Ref the coordinates on
// the first edge it is measured from. For P from (0,0) to (0,100000) and Q from (50000,10000) to
// (50000,130000), Offset is (50000,10000) and Ref is (0,0). Edges not aligned with the same axis
// give QelNoPoint and leave Ref alone.
void ParallelEdgeOffset(TQelPoint P1, TQelPoint P2, TQelPoint Q1, TQelPoint Q2, TQelPoint& Offset,
                        TQelPoint& Ref) {
  const auto near = [](int32_t a, int32_t b) {
    return std::fabs(double(float(a)) - double(float(b))) <= 20000;
  };
  // Picks the smallest of Q2 - P2, Q2 - P1, Q1 - P2, Q1 - P1 along one axis; earlier ones win ties.
  const auto closest = [](int32_t p1, int32_t p2, int32_t q1, int32_t q2, int32_t& ref) {
    const int32_t candidates[4] = {checkedSub(q2, p2), checkedSub(q2, p1), checkedSub(q1, p2),
                                   checkedSub(q1, p1)};
    const int32_t refs[4] = {p2, p1, p2, p1};
    int best = 0;
    for (int i = 1; i < 4; ++i)
      if (std::llabs(candidates[i]) < std::llabs(candidates[best])) best = i;
    ref = refs[best];
    return candidates[best];
  };
  if (near(P1.X, P2.X) && near(Q1.X, Q2.X)) {
    Ref.X = RoundedMidValue(P1.X, P2.X);
    Offset.X = checkedSub(RoundedMidValue(Q1.X, Q2.X), Ref.X);
    Offset.Y = closest(P1.Y, P2.Y, Q1.Y, Q2.Y, Ref.Y);
  } else if (near(P1.Y, P2.Y) && near(Q1.Y, Q2.Y)) {
    Ref.Y = RoundedMidValue(P1.Y, P2.Y);
    Offset.Y = checkedSub(RoundedMidValue(Q1.Y, Q2.Y), Ref.Y);
    Offset.X = closest(P1.X, P2.X, Q1.X, Q2.X, Ref.X);
  } else {
    Offset = QelNoPoint;
  }
}

int32_t RoundedMidValue(int32_t A, int32_t B) { return roundToNm((int64_t(A) + B) / 2.0); }

// Gives the angle in degrees at which the given quadrant ends when turning in the chosen
// direction: quadrant 1 ends at 0 clockwise and at 90 otherwise. A pair stands for the axis
// between two quadrants, so {1, 4}, the direction 0, ends at -90 or 90. Sets not listed are
// handled as quadrant 4.
double QuadrantLimitAngle(TQuadrant Quadrants, bool CW) {
  if (Quadrants == TQuadrant{1, 4}) return CW ? -90 : 90;
  if (Quadrants == TQuadrant{1, 2}) return CW ? 0 : 180;
  if (Quadrants == TQuadrant{2, 3}) return CW ? 90 : -90;
  if (Quadrants == TQuadrant{3, 4}) return CW ? 180 : 0;
  if (Quadrants == TQuadrant{1}) return CW ? 0 : 90;
  if (Quadrants == TQuadrant{2}) return CW ? 90 : 180;
  if (Quadrants == TQuadrant{3}) return CW ? 180 : -90;
  return CW ? -90 : 0;
}
