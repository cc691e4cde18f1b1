// Points, boxes, their lists and text forms.
#include "geometry/QelBase.h"

#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <polyclipping/clipper.hpp>

#include <QIODevice>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

// Implements points and boxes on a 32-bit nanometre grid, the lists that hold them, and their
// text, stream and Clipper forms. Floating-point results mostly return to the grid through
// roundToNm, which raises on NaN or range overflow, while integer steps use checked helpers or
// 64-bit intermediates. Boxes are stored as W, S, E and N and lean on the point operations for
// rotating, mirroring and distances; bounding boxes start from a cleared box and grow through
// Union. The lists apply the point operations element by element, and the box list can sort and
// permute itself by area.
constexpr double kDegToRad = std::numbers::pi / 180.0;

// Millimetres with one to maxDecimals decimals, as FormatFloat("0.0##...") writes them.
QString mmText(int32_t v, int maxDecimals) {
  QString text;
  text.reserve(16);
  appendScaledDecimal(text, v, 6, 1, maxDecimals);
  return text;
}

// Delphi's `mod`: the remainder keeps the dividend's sign.
int64_t modMaxInt(int64_t v) { return v % 2147483647; }

// A margin of 0 selects a relative tolerance: one ten-thousandth of the smaller magnitude, but at
// least 0.0001. So 2000000 and 2000150 match, because the tolerance is 200.
bool sameSingle(float a, float b, double margin) {
  double tolerance = margin;
  if (margin == 0) tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-4, 1e-4);
  return std::fabs(double(a) - double(b)) <= tolerance;
}

}  // namespace

int32_t roundToNm(double v) {
  if (std::isnan(v)) throw EInvalidOp();
  // The limit keeps the value well inside the 64-bit range for Round; checkedNarrow then applies
  // the 32-bit limit. Infinities are stopped here too.
  if (!(v > -4e18 && v < 4e18)) throw ERangeError();
  return checkedNarrow<int32_t>(Round(v));
}

// ---------------------------------------------------------------------------------------------
// TQelPoint

TQelPoint TQelPoint::CreateFloat(double AX, double AY) {
  // Large values fold back by remainder instead of raising as in roundToNm: 2147483650 becomes 3.
  return {static_cast<int32_t>(modMaxInt(Round(AX))), static_cast<int32_t>(modMaxInt(Round(AY)))};
}

TQelPoint TQelPoint::CreateFromClipper(const ClipperLib::IntPoint& P) {
  return {checkedNarrow<int32_t>(P.X), checkedNarrow<int32_t>(P.Y)};
}

// Drops the first and last character, whatever they are, and splits at the first comma. "(1.5, 2)"
// gives 1500000 and 2000000 nm. Without a comma Y is 0, and a part that does not parse also
// becomes 0.
TQelPoint TQelPoint::CreateFromText(const QString& s) {
  const QString inner = s.mid(1, s.length() - 2);
  const qsizetype comma = inner.indexOf(QLatin1Char(','));
  const QString xText = comma < 0 ? inner : inner.left(comma);
  const QString yText = comma < 0 ? QString() : inner.mid(comma + 1);
  auto read = [](const QString& text) {
    double v = 0;
    if (!TryStrToFloat(text.trimmed(), v)) return 0;
    const float mm = static_cast<float>(v);  // the text is read through a single-precision value
    return roundToNm(double(mm) * 1000000.0);
  };
  return {read(xText), read(yText)};
}

ClipperLib::IntPoint TQelPoint::AsClipper() const { return ClipperLib::IntPoint(X, Y); }

QPointF TQelPoint::asTPointF(double ADivisor) const { return {X / ADivisor, Y / ADivisor}; }

QPointF TQelPoint::asTPointF(double ADivisor, QPointF AOffSet) const {
  // Y is subtracted from the offset, which turns an upward axis into a downward one.
  return {X / ADivisor + AOffSet.x(), AOffSet.y() - Y / ADivisor};
}

void TQelPoint::AddPoint(TQelPoint P) { AddPoint(P.X, P.Y); }
void TQelPoint::AddPoint(int32_t AX, int32_t AY) {
  // The new X waits in a local until Y has been computed, so an overflow raised on either axis
  // leaves the point unchanged. MultiplyBy, DivideBy, Move and the free-angle rotations keep the
  // same order.
  const int32_t x = checkedAdd(X, AX);
  Y = checkedAdd(Y, AY);
  X = x;
}
void TQelPoint::AddPoint(int32_t AValue) { AddPoint(AValue, AValue); }
void TQelPoint::SubstractPoint(TQelPoint P) { SubstractPoint(P.X, P.Y); }
void TQelPoint::SubstractPoint(int32_t AX, int32_t AY) {
  const int32_t x = checkedSub(X, AX);
  Y = checkedSub(Y, AY);
  X = x;
}
void TQelPoint::SubstractPoint(int32_t AValue) { SubstractPoint(AValue, AValue); }

void TQelPoint::MultiplyBy(double AXValue, double AYValue) {
  const int32_t x = roundToNm(X * AXValue);
  Y = roundToNm(Y * AYValue);
  X = x;
}
void TQelPoint::MultiplyBy(double AValue) { MultiplyBy(AValue, AValue); }

void TQelPoint::DivideBy(double AValue) {
  // Without this test a zero divisor would produce an infinity or NaN, and roundToNm would raise a
  // different exception.
  if (AValue == 0) throw EZeroDivide();
  const int32_t x = roundToNm(X / AValue);
  Y = roundToNm(Y / AValue);
  X = x;
}

TQelPoint TQelPoint::MidPoint(TQelPoint APoint) const {
  // The sum is formed in 64 bits so that it cannot overflow. The halving truncates towards zero,
  // so -3 and 0 give -1.
  return {static_cast<int32_t>((int64_t(X) + APoint.X) / 2), static_cast<int32_t>((int64_t(Y) + APoint.Y) / 2)};
}

double TQelPoint::AngleTo(TQelPoint P) const { return AngleTo(P.X, P.Y); }
// The result is in degrees from -180 to 180, counter-clockwise from the positive X axis.
// Subtracting in double avoids integer overflow, and a point's angle to itself is 0.
double TQelPoint::AngleTo(int32_t AX, int32_t AY) const {
  return std::atan2(double(AY) - Y, double(AX) - X) / kDegToRad;
}

// Directions within 0.1 degrees of an axis return the two quadrants that share it, so 90.05 gives
// {1, 2} while 45 gives {1}. The axis tests must come first, since the plain ranges below would
// claim those angles as well.
TQuadrant TQelPoint::QuadrantTo(TQelPoint P) const {
  const double a = AngleTo(P);
  if (std::fabs(a) <= 0.1) return {1, 4};
  if (std::fabs(a - 90) <= 0.1) return {1, 2};
  // The outer fabs works on the absolute angle because the negative X axis can show up as either
  // 180 or -180.
  if (std::fabs(std::fabs(a) - 180) <= 0.1) return {2, 3};
  if (std::fabs(a + 90) <= 0.1) return {3, 4};
  if (a >= 0 && a <= 90) return {1};
  if (a >= 90 && a <= 180) return {2};
  if (a >= -180 && a <= -90) return {3};
  return {4};
}

double TQelPoint::DistanceBetween(TQelPoint P) const { return DistanceBetween(double(P.X), double(P.Y)); }
double TQelPoint::DistanceBetween(double AX, double AY) const { return std::hypot(AX - X, AY - Y); }

int64_t TQelPoint::SqrDistanceBetween(TQelPoint P) const { return SqrDistanceBetween(P.X, P.Y); }
int64_t TQelPoint::SqrDistanceBetween(int32_t AX, int32_t AY) const {
  const int64_t dx = checkedSub(X, AX);
  const int64_t dy = checkedSub(Y, AY);
  return dx * dx + dy * dy;  // at most 2^63 - 2^33: fits
}
double TQelPoint::SqrDistanceBetween(double AX, double AY) const {
  const double dx = X - AX;
  const double dy = Y - AY;
  return dx * dx + dy * dy;
}

bool TQelPoint::Colocated(TQelPoint P, int32_t MarginX, int32_t MarginY) const {
  return Colocated(P.X, P.Y, MarginX, MarginY);
}
// The margins apply per axis and include their limit, so the accepted area is a rectangle around
// the point, not a circle. The 64-bit differences cannot overflow for points at opposite ends of
// the range.
bool TQelPoint::Colocated(int32_t AX, int32_t AY, int32_t MarginX, int32_t MarginY) const {
  return std::llabs(int64_t(X) - AX) <= MarginX && std::llabs(int64_t(Y) - AY) <= MarginY;
}

bool TQelPoint::IsLocatedOnLine(TQelPoint P1, TQelPoint P2, double HitMargin) const {
  return IsLocatedOnLine(P1.X, P1.Y, P2.X, P2.Y, HitMargin);
}

// First looks for an exact hit: inside the box of the two ends, with a vanishing cross product.
// For (5,5) on (0,0)-(10,10) both products are 50; for (5,6) they are 60 and 50. A positive
// HitMargin then also accepts points within that distance of the segment, including around its
// ends.
bool TQelPoint::IsLocatedOnLine(int64_t X1, int64_t Y1, int64_t X2, int64_t Y2, double HitMargin) const {
  if (X >= std::min(X1, X2) && X <= std::max(X1, X2) && Y >= std::min(Y1, Y2) && Y <= std::max(Y1, Y2)) {
    // Extended precision holds these products of 33-bit differences exactly.
    const long double a = ((long double)X2 - X1) * ((long double)Y - Y1);
    const long double b = ((long double)Y2 - Y1) * ((long double)X - X1);
    if (std::fabs(a - b) <= 1e-16L * std::max(std::fabs(a), std::fabs(b))) return true;
  }
  if (HitMargin <= 0) return false;
  TQelPoint nearest;
  return DistancePointToSegment(X, Y, X1, Y1, X2, Y2, true, nearest) <= HitMargin;
}

// AXMirror reflects across the vertical line X = AOrigin and changes X alone: with AOrigin 10, X 3
// becomes 17. Otherwise Y is reflected in the same way.
void TQelPoint::Mirror(int32_t AOrigin, bool AXMirror) {
  if (AXMirror)
    X = checkedSub(checkedMul(2, AOrigin), X);
  else
    Y = checkedSub(checkedMul(2, AOrigin), Y);
}

void TQelPoint::Move(double Length, double Angle) {
  const int32_t x = checkedAdd(X, roundToNm(Length * std::cos(Angle * kDegToRad)));
  Y = checkedAdd(Y, roundToNm(Length * std::sin(Angle * kDegToRad)));
  X = x;
}

// Direction is a point to head for, not a vector. If it equals this point the angle is 0 and the
// move goes along positive X.
void TQelPoint::Move(double Length, TQelPoint Direction) { Move(Length, AngleTo(Direction)); }

// Length is measured along the arc, so dividing it by the radius gives the turn in radians: 1571
// nm at radius 1000 is about a quarter turn. A point on the centre has no angle and stays put.
void TQelPoint::MoveAlongArc(double Length, TQelPoint Center, bool CW) {
  const float vx = static_cast<float>(int64_t(X) - Center.X);
  const float vy = static_cast<float>(int64_t(Y) - Center.Y);
  const float r = static_cast<float>(std::hypot(double(vx), double(vy)));
  if (r == 0) return;
  const double angle = std::atan2(double(vy), double(vx)) + (CW ? -Length / r : Length / r);
  const int32_t x = checkedAdd(Center.X, roundToNm(r * std::cos(angle)));
  Y = checkedAdd(Center.Y, roundToNm(r * std::sin(angle)));
  X = x;
}

// Replaces the point with one at the given radius and angle around (0,0); the old coordinates play
// no part.
void TQelPoint::PolarToCartesian(double Radius, double Angle) {
  const int32_t x = roundToNm(Radius * std::cos(Angle * kDegToRad));
  Y = roundToNm(Radius * std::sin(Angle * kDegToRad));
  X = x;
}

// Turns around (0,0) through single-precision steps, so coordinates above 16777216 nm may lose
// their last digits. The overload with an Origin works in double, and the two can therefore differ
// slightly for the same angle.
void TQelPoint::Rotate(float rot) {
  // Negligible angles return early, so the point is not disturbed by a round trip through polar
  // form.
  if (std::fabs(rot) <= 0.0001f) return;
  const float fx = static_cast<float>(X);
  const float fy = static_cast<float>(Y);
  const float radius = static_cast<float>(std::hypot(double(fx), double(fy)));
  float angle = static_cast<float>(std::atan2(double(fy), double(fx)) / kDegToRad);
  angle += rot;
  PolarToCartesian(radius, angle);
}

void TQelPoint::Rotate(float rot, TQelPoint Origin) {
  if (std::fabs(rot) <= 0.0001f) return;
  const double dx = double(X) - Origin.X;
  const double dy = double(Y) - Origin.Y;
  const double radius = std::hypot(dx, dy);
  const double angle = (rot + std::atan2(dy, dx) / kDegToRad) * kDegToRad;
  const int32_t x = roundToNm(Origin.X + radius * std::cos(angle));
  Y = roundToNm(Origin.Y + radius * std::sin(angle));
  X = x;
}

// Uses integers alone, so quarter turns are exact and can be repeated without drift.
// Counter-clockwise around (0,0), (3,1) becomes (-1,3). Both differences are taken before X is
// overwritten, because the new Y depends on the old X.
void TQelPoint::Rotate90(bool ccw, int32_t OriginX, int32_t OriginY) {
  const int32_t dx = checkedSub(X, OriginX);
  const int32_t dy = checkedSub(Y, OriginY);
  if (ccw) {
    X = checkedSub(OriginX, dy);
    Y = checkedAdd(OriginY, dx);
  } else {
    X = checkedAdd(OriginX, dy);
    Y = checkedSub(OriginY, dx);
  }
}

// Six decimals of a millimetre reach down to a single nanometre, whereas AsTextX and AsTextY allow
// three.
QString TQelPoint::AsText() const {
  return QLatin1Char('(') + mmText(X, 6) + QLatin1String(", ") + mmText(Y, 6) +
         QLatin1Char(')');
}
QString TQelPoint::AsUserText() const {
  const QString mm = QStringLiteral("0.0#####");
  return QLatin1Char('(') + FormatFloat(mm, X / 1e6, userFormat()) + QLatin1String(", ") +
         FormatFloat(mm, Y / 1e6, userFormat()) + QLatin1Char(')');
}
QString TQelPoint::AsTextX() const { return mmText(X, 3); }
QString TQelPoint::AsTextY() const { return mmText(Y, 3); }

void TQelPoint::WriteToStream(QIODevice& AStream) const {
  BinaryStream::writeInt32(AStream, X);
  BinaryStream::writeInt32(AStream, Y);
}

// ---------------------------------------------------------------------------------------------
// TQelBox

TQelBox TQelBox::CreateLimited(int64_t AW, int64_t AS, int64_t AE, int64_t AN) {
  // Handles one axis. If the span exceeds 2147483647, the side on the heavier half is set to
  // QelFarAway and the other is derived from the unchanged sum, which preserves the centre. From
  // -1000000000 to 2000000000 the sum is 1000000000, so the centre stays at 500000000.
  auto limit = [](int64_t lo, int64_t hi, int32_t& outLo, int32_t& outHi) {
    if (checkedSub(hi, lo) > 2147483647) {
      const int64_t sum = checkedAdd(lo, hi);
      const int64_t c = (sum / 2) % 2147483647;
      if (c > 0) {
        outLo = checkedNarrow<int32_t>(sum - QelFarAway);
        outHi = QelFarAway;
      } else {
        outLo = -QelFarAway;
        outHi = checkedNarrow<int32_t>(sum + QelFarAway);
      }
    } else {
      outLo = checkedNarrow<int32_t>(std::min<int64_t>(lo, 2147483647));
      outHi = checkedNarrow<int32_t>(std::min<int64_t>(hi, 2147483647));
    }
  };
  TQelBox b;
  limit(AW, AE, b.W, b.E);
  limit(AS, AN, b.S, b.N);
  return b;
}

TQelBox TQelBox::CreateFloat(double AW, double AS, double AE, double AN) {
  return {roundToNm(AW), roundToNm(AS), roundToNm(AE), roundToNm(AN)};
}

// Halving truncates, so an odd width of 5 spans from -2 to 2 around the centre. When the east or
// north side would pass the 32-bit limit, the 64-bit route trims the box instead.
TQelBox TQelBox::CreateCentered(int32_t AWidth, int32_t AHeight, TQelPoint Center) {
  const int64_t e = int64_t(Center.X) + AWidth / 2;
  const int64_t n = int64_t(Center.Y) + AHeight / 2;
  if (e > 2147483647 || n > 2147483647) return CreateCentered64(AWidth, AHeight, Center);
  return {checkedSub(Center.X, AWidth / 2), checkedSub(Center.Y, AHeight / 2), static_cast<int32_t>(e),
          static_cast<int32_t>(n)};
}

TQelBox TQelBox::CreateCentered64(int64_t AWidth, int64_t AHeight, TQelPoint Center) {
  return CreateLimited(Center.X - AWidth / 2, Center.Y - AHeight / 2, Center.X + AWidth / 2,
                       Center.Y + AHeight / 2);
}

TQelBox TQelBox::CreateCentered(int32_t Size, TQelPoint Center) { return CreateCentered(Size, Size, Center); }

TQelBox TQelBox::CreateOverlap(const TQelBox& A, const TQelBox& B) {
  // For disjoint inputs the sides cross over: 0 to 10 and 20 to 30 give W 20 and E 10. A result
  // that ZeroExtent reports is replaced by a default box.
  TQelBox r{std::max(A.W, B.W), std::max(A.S, B.S), std::min(A.E, B.E), std::min(A.N, B.N)};
  if (r.ZeroExtent()) return {};
  return r;
}

TQelBox TQelBox::CreateFromPath(const TQelClipperPath& p) {
  // With no point to grow from, the cleared start value would otherwise be returned as if it were
  // a real box.
  if (p.empty()) throw ERangeError();
  TQelBox b = Cleared();
  for (const ClipperLib::IntPoint& ip : p) b.Union(TQelPoint::CreateFromClipper(ip));
  return b;
}

// A box whose sides are crossed over has width 0, not a negative one.
int32_t TQelBox::GetWidth() const { return E > W ? checkedSub(E, W) : 0; }
int32_t TQelBox::GetHeight() const { return N > S ? checkedSub(N, S) : 0; }
int64_t TQelBox::GetArea() const { return checkedMul<int64_t>(GetWidth(), GetHeight()); }

// Each side is halved before adding, which avoids overflow but truncates twice: 1 and 3 give 1,
// not 2.
TQelPoint TQelBox::GetCenter() const { return {W / 2 + E / 2, S / 2 + N / 2}; }

TQelPoint TQelBox::GetCornerByIndex(int AIndex) const {
  // The double remainder brings negative indices into 0 to 3, so -1 means NW and 4 is SW again.
  // Loops over the sides rely on this when they ask for corner i + 1.
  switch (((AIndex % 4) + 4) % 4) {
    case 0: return SW();
    case 1: return SE();
    case 2: return NE();
    default: return NW();
  }
}

// Edges are numbered west, south, east, north, matching PointInsideEdge. This is not the corner
// numbering, which runs SW, SE, NE, NW.
void TQelBox::GetEdgesByIndex(int Aindex, TQelPoint& P1, TQelPoint& P2) const {
  switch (((Aindex % 4) + 4) % 4) {
    case 0: P1 = SW(), P2 = NW(); break;
    case 1: P1 = SW(), P2 = SE(); break;
    case 2: P1 = SE(), P2 = NE(); break;
    default: P1 = NE(), P2 = NW(); break;
  }
}

// Tests against the one side's infinite line, inclusive, and ignores the other three sides.
bool TQelBox::PointInsideEdge(int AEdgeIndex, TQelPoint APoint) const {
  switch (((AEdgeIndex % 4) + 4) % 4) {
    case 0: return APoint.X >= W;
    case 1: return APoint.Y >= S;
    case 2: return APoint.X <= E;
    default: return APoint.Y <= N;
  }
}

bool TQelBox::PointOnEdge(TQelPoint P) const {
  return P.IsLocatedOnLine(SW(), SE(), 0) || P.IsLocatedOnLine(SE(), NE(), 0) ||
         P.IsLocatedOnLine(NE(), NW(), 0) || P.IsLocatedOnLine(NW(), SW(), 0);
}

// A side at QelFarAway marks the box as unbounded. The extent limit stays below the 32-bit
// maximum, and the subtraction is widened so that it cannot overflow before the comparison.
bool TQelBox::ValidSize() const {
  if (W == -QelFarAway || S == -QelFarAway || E == QelFarAway || N == QelFarAway) return false;
  return int64_t(E) - W < 2100000000 && int64_t(N) - S < 2100000000;
}

bool TQelBox::AllowRoundedCorners() const {
  const TQelPoint origin{0, 0};
  return SW() != origin && SE() != origin && NE() != origin && NW() != origin;
}

bool TQelBox::InterSectsWith(const TQelBox& B) const {
  // The comparisons are strict, so boxes that merely share an edge or a corner count as
  // intersecting.
  return !(B.E < W || E < B.W || B.N < S || N < B.S);
}

// Tests the circle's outline against the four sides. A circle wholly inside the box, or one that
// encloses it, crosses no side and gives false.
bool TQelBox::IntersectsWithCircle(TQelPoint Center, double Radius) const {
  // NW is repeated at the end so that four consecutive pairs close the outline.
  const TQelPoint corners[5] = {NW(), SW(), SE(), NE(), NW()};
  const QPointF c(Center.X, Center.Y);
  for (int i = 0; i < 4; ++i) {
    TQelPoint p1 = QelNoPoint, p2 = QelNoPoint;
    if (!LineCircleIntersection(QPointF(corners[i].X, corners[i].Y), QPointF(corners[i + 1].X, corners[i + 1].Y),
                                c, Radius, true, p1, p2))
      continue;
    if ((p1 != QelNoPoint && PointInside(p1)) || (p2 != QelNoPoint && PointInside(p2))) return true;
  }
  return false;
}

// A result of 2 means the crossing lies on both segments. A line that stays strictly inside the
// box therefore gives false.
bool TQelBox::InterSectsWithLine(TQelPoint P1, TQelPoint P2) const {
  TQelPoint ip;
  return LineIntersection(P1, P2, SW(), SE(), ip) == 2 || LineIntersection(P1, P2, NW(), NE(), ip) == 2 ||
         LineIntersection(P1, P2, SW(), NW(), ip) == 2 || LineIntersection(P1, P2, SE(), NE(), ip) == 2;
}

TQelBoxCheckResult TQelBox::Check(const TQelBox& B) const {
  if (!InterSectsWith(B)) return crSeparate;
  // Equality must be settled before the union tests, because the union of identical boxes equals
  // both and would be reported as crSurrounds.
  if (Colocated(B, 0, 0)) return crIdentical;
  TQelBox u = *this;
  u.Union(B);
  if (u == *this) return crSurrounds;
  if (u == B) return crSurroundedBy;
  return crOverlap;
}

bool TQelBox::Colocated(const TQelBox& B, int32_t MarginX, int32_t MarginY) const {
  // Two opposite corners fix a box, so comparing SW and NE covers all four sides.
  return SW().Colocated(B.SW(), MarginX, MarginY) && NE().Colocated(B.NE(), MarginX, MarginY);
}
bool TQelBox::Colocated(int32_t AW, int32_t AS, int32_t AE, int32_t AN, int32_t MarginX, int32_t MarginY) const {
  return Colocated(TQelBox(AW, AS, AE, AN), MarginX, MarginY);
}

bool TQelBox::SameSize(const TQelBox& B, bool AllowRotate, double Margin) const {
  const float w = static_cast<float>(GetWidth()), h = static_cast<float>(GetHeight());
  const float bw = static_cast<float>(B.GetWidth()), bh = static_cast<float>(B.GetHeight());
  if (sameSingle(w, bw, Margin) && sameSingle(h, bh, Margin)) return true;
  return AllowRotate && sameSingle(w, bh, Margin) && sameSingle(h, bw, Margin);
}

void TQelBox::Expand(int32_t AX, int32_t AY) {
  // A side pushed above the 32-bit maximum is held there, while one pushed below the minimum
  // raises. Negative amounts shrink the box.
  auto grow = [](int64_t v) {
    if (v > 2147483647) return int32_t(2147483647);
    if (v < -2147483647 - 1) throw ERangeError();
    return static_cast<int32_t>(v);
  };
  W = grow(int64_t(W) - AX);
  S = grow(int64_t(S) - AY);
  E = grow(int64_t(E) + AX);
  N = grow(int64_t(N) + AY);
}

// B serves as four per-side offsets here, not as an area: a box of -1, -2, 3, 4 widens the sides
// by 1, 2, 3 and 4. Use Union to enclose another box.
void TQelBox::Expand(const TQelBox& B) {
  *this = {checkedAdd(W, B.W), checkedAdd(S, B.S), checkedAdd(E, B.E), checkedAdd(N, B.N)};
}

void TQelBox::Substract(const TQelBox& B) {
  *this = {checkedSub(W, B.W), checkedSub(S, B.S), checkedSub(E, B.E), checkedSub(N, B.N)};
}

void TQelBox::Union(TQelPoint P) {
  W = std::min(W, P.X);
  S = std::min(S, P.Y);
  E = std::max(E, P.X);
  N = std::max(N, P.Y);
}

void TQelBox::Union(const TQelBox& B) {
  W = std::min(W, B.W);
  S = std::min(S, B.S);
  E = std::max(E, B.E);
  N = std::max(N, B.N);
}

void TQelBox::MoveBy(int32_t AX, int32_t AY) {
  *this = {checkedAdd(W, AX), checkedAdd(S, AY), checkedAdd(E, AX), checkedAdd(N, AY)};
}

// Places the SW corner at the given position and keeps the size.
void TQelBox::MoveTo(int32_t AX, int32_t AY) {
  *this = {AX, AY, checkedAdd(AX, checkedSub(E, W)), checkedAdd(AY, checkedSub(N, S))};
}

// Mirrors the centre and rebuilds the box around it, so W and E cannot end up swapped as they
// would if the sides were reflected one by one.
void TQelBox::Mirror(int32_t AOrigin, bool AXMirror) {
  TQelPoint c = GetCenter();
  c.Mirror(AOrigin, AXMirror);
  const int32_t hw = GetWidth() / 2, hh = GetHeight() / 2;
  *this = {checkedSub(c.X, hw), checkedSub(c.Y, hh), checkedAdd(c.X, hw), checkedAdd(c.Y, hh)};
}

// Turns just the SW and NE corners and puts the sides back in order. That suits quarter turns; for
// other angles the result is the box spanned by those two corners, while ChangeByRotation gives
// the enclosing one.
void TQelBox::Rotate(float ARotation) {
  if (std::fabs(ARotation) <= 0.0001f) return;
  TQelPoint sw = SW(), ne = NE();
  sw.Rotate(ARotation);
  ne.Rotate(ARotation);
  *this = {sw, ne};
  if (E < W) std::swap(W, E);
  if (N < S) std::swap(S, N);
}

void TQelBox::Rotate(float ARotation, TQelPoint Origin) {
  if (std::fabs(ARotation) <= 0.0001f) return;
  // Shifts Origin to (0,0), where the plain rotation turns, and shifts back afterwards.
  MoveBy(checkedNeg(Origin.X), checkedNeg(Origin.Y));
  Rotate(ARotation);
  MoveBy(Origin);
}

// Grows the box to enclose its rotated self while keeping the centre. The absolute sine and cosine
// make the quadrant irrelevant: 100 by 40 turned by 90 degrees becomes 40 by 100.
void TQelBox::ChangeByRotation(double rot) {
  if (std::fabs(rot) <= 0.0001) return;
  const double s = std::fabs(std::sin(rot * kDegToRad)), c = std::fabs(std::cos(rot * kDegToRad));
  const double w = GetWidth(), h = GetHeight();
  *this = CreateCentered64(Round(w * c + h * s), Round(w * s + h * c), GetCenter());
}

// The percentage applies to the area, so each side scales by the square root: 44 gives a factor of
// 1.2, and 100 by 50 becomes 120 by 60. Zero and values beyond 99 either way leave the box as it
// is.
void TQelBox::ChangeArea(int32_t APercentage) {
  if (APercentage == 0 || APercentage < -99 || APercentage > 99) return;
  const double f = std::sqrt(APercentage / 100.0 + 1);
  const int32_t hw = roundToNm(GetWidth() * f / 2), hh = roundToNm(GetHeight() * f / 2);
  const TQelPoint c = GetCenter();
  *this = {checkedSub(c.X, hw), checkedSub(c.Y, hh), checkedAdd(c.X, hw), checkedAdd(c.Y, hh)};
}

TQelPoint TQelBox::GetClosestCorner(TQelPoint ALocation, double& Distance) const {
  Distance = DBL_MAX;
  TQelPoint best = SW();
  for (int i = 0; i < 4; ++i) {
    const TQelPoint corner = GetCornerByIndex(i);
    const double d = corner.DistanceBetween(ALocation);
    // The strict comparison keeps the first corner when several are equally near, in the order SW,
    // SE, NE, NW.
    if (d < Distance) Distance = d, best = corner;
  }
  return best;
}

// Measures to the outline, so a location inside the box still gets a point on its nearest side and
// a distance above zero unless it lies on the outline.
TQelPoint TQelBox::GetClosestPoint(TQelPoint ALocation, double& Distance) const {
  Distance = DBL_MAX;
  TQelPoint best = SW();
  for (int i = 0; i < 4; ++i) {
    TQelPoint foot;
    const double d = DistancePointToSegment(ALocation, GetCornerByIndex(i), GetCornerByIndex(i + 1), true, foot);
    if (d < Distance) Distance = d, best = foot;
  }
  return best;
}

bool TQelBox::NearestSideToPointOutSide(TQelPoint Outside, TQelPoint Inside, TQelPoint& P1,
                                        TQelPoint& P2) const {
  // The segment must really enter the box: one end outside, the other inside or on the border.
  if (PointInside(Outside) || !PointInside(Inside)) return false;
  TQelPoint ip;
  auto crosses = [&](TQelPoint a, TQelPoint b) { return LineIntersection(Outside, Inside, a, b, ip) == 2; };
  if (Outside.X < W && crosses(SW(), NW())) {
    P1 = SW(), P2 = NW();
  } else if (Outside.X > E && crosses(SE(), NE())) {
    P1 = SE(), P2 = NE();
  }
  // Runs after the X tests and may overwrite their answer, which happens when the segment passes
  // through a corner and so crosses two sides.
  if (Outside.Y < S && crosses(SW(), SE())) {
    P1 = SW(), P2 = SE();
  } else if (Outside.Y > N && crosses(NW(), NE())) {
    P1 = NW(), P2 = NE();
  }
  return true;
}

// Moves the box so that sides lying within Margin of B's opposite sides touch them, and returns
// the shift. With W at 105, B.E at 100 and a margin of 10, the X shift is -5. The axes are handled
// separately, and one without a near side stays at 0.
TQelPoint TQelBox::MakeAdjacentWith(const TQelBox& B, int32_t Margin) {
  auto within = [Margin](int32_t v, int32_t ref) { return std::llabs(int64_t(v) - ref) <= Margin; };
  TQelPoint shift{0, 0};
  if (within(W, B.E))
    shift.X = checkedSub(B.E, W);
  else if (within(E, B.W))
    shift.X = checkedSub(B.W, E);
  if (within(S, B.N))
    shift.Y = checkedSub(B.N, S);
  else if (within(N, B.S))
    shift.Y = checkedSub(B.S, N);
  MoveBy(shift);
  return shift;
}

// Rotates the box, places it at ALocation and compares its sides with the edge P1-P2. The smallest
// X and Y shifts are kept separately, so they may come from different sides, and SnapRef belongs
// to the last improvement.
TQelPoint TQelBox::SnapToEdge(TQelPoint P1, TQelPoint P2, TQelPoint ALocation, float Arotation,
                              TQelPoint& SnapRef) const {
  auto placed = [&](TQelPoint p) {
    p.Rotate(Arotation);
    p.AddPoint(ALocation);
    return p;
  };
  const int32_t margin = std::min(GetWidth(), GetHeight()) / 10;
  // Sides not parallel to the edge yield QelNoPoint as well, which the strict comparisons below
  // cannot prefer to this start value. The result stays QelNoPoint if no side fits.
  TQelPoint result = QelNoPoint;
  // Starting at NW makes the first pair the west side and closes the outline in four steps.
  TQelPoint prev = placed(NW());
  for (int i = 0; i < 4; ++i) {
    const TQelPoint corner = placed(GetCornerByIndex(i));
    if (!prev.Colocated(corner, margin, margin)) {
      TQelPoint offset, ref;
      ParallelEdgeOffset(P1, P2, prev, corner, offset, ref);
      if (std::llabs(offset.X) < std::llabs(result.X)) result.X = offset.X, SnapRef = ref;
      if (std::llabs(offset.Y) < std::llabs(result.Y)) result.Y = offset.Y, SnapRef = ref;
    }
    prev = corner;
  }
  return result;
}

TQelClipperPath TQelBox::AsClipper() const {
  return {SW().AsClipper(), SE().AsClipper(), NE().AsClipper(), NW().AsClipper()};
}

QRectF TQelBox::AsTRectF(double ADivisor) const {
  // The top takes N and the bottom S, so a box with N above S gives a rectangle of negative
  // height.
  const float left = static_cast<float>(W / ADivisor), top = static_cast<float>(N / ADivisor);
  const float right = static_cast<float>(E / ADivisor), bottom = static_cast<float>(S / ADivisor);
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QString TQelBox::AsCoords() const { return SW().AsText() + QLatin1Char(',') + NE().AsText(); }

QString TQelBox::AsString(int precision) const {
  QString pattern = QStringLiteral("0");
  // The first decimal is compulsory and the others are optional: precision 3 builds 0.0##, and 0
  // leaves whole millimetres.
  if (precision >= 1) pattern += QStringLiteral(".0") + QString(precision - 1, QLatin1Char('#'));
  return FormatFloat(pattern, GetWidth() / 1000000.0) + QLatin1Char('x') +
         FormatFloat(pattern, GetHeight() / 1000000.0);
}

QString TQelBox::AsText() const { return AsString(5) + QLatin1String(" at ") + GetCenter().AsText(); }

// The order W, S, E, N is the stored layout, and a reader has to follow it.
void TQelBox::WriteToStream(QIODevice& AStream) const {
  BinaryStream::writeInt32(AStream, W);
  BinaryStream::writeInt32(AStream, S);
  BinaryStream::writeInt32(AStream, E);
  BinaryStream::writeInt32(AStream, N);
}

void TQelPanelCorners::WriteToStream(QIODevice& AStream) const {
  BinaryStream::writeInt32(AStream, Size);
  BinaryStream::writeUInt8(AStream, Style);
}

// ---------------------------------------------------------------------------------------------
// TQelListPoint, TQelListBox

qsizetype TQelListPoint::Add(TQelPoint AQelPoint) {
  fPoints.push_back(AQelPoint);
  return Count() - 1;
}

void TQelListPoint::Insert(qsizetype AIndex, TQelPoint QelPoint) {
  // An index equal to Count is allowed and appends, which is why the bounds are tested here
  // instead of with checkListIndex.
  if (AIndex < 0 || AIndex > Count()) raiseListIndexError(AIndex);
  fPoints.insert(fPoints.begin() + AIndex, QelPoint);
}

TQelPoint TQelListPoint::GetPoint(qsizetype AIndex) const {
  checkListIndex(AIndex, Count());
  return fPoints[size_t(AIndex)];
}

void TQelListPoint::SetPoint(qsizetype AIndex, TQelPoint APoint) {
  checkListIndex(AIndex, Count());
  fPoints[size_t(AIndex)] = APoint;
}

void TQelListPoint::Delete(qsizetype AIndex) {
  checkListIndex(AIndex, Count());
  fPoints.erase(fPoints.begin() + AIndex);
}

// Each point heads for ADirection from its own position, so the points converge on it and the
// shape is not preserved.
void TQelListPoint::Move(double ALength, TQelPoint ADirection) {
  for (TQelPoint& p : fPoints) p.Move(ALength, ADirection);
}
void TQelListPoint::Rotate(float ARotation) {
  for (TQelPoint& p : fPoints) p.Rotate(ARotation);
}
void TQelListPoint::Rotate90(bool CCW) {
  for (TQelPoint& p : fPoints) p.Rotate90(CCW, 0, 0);
}
void TQelListPoint::Mirror(int32_t AOrigin, bool AXMirror) {
  for (TQelPoint& p : fPoints) p.Mirror(AOrigin, AXMirror);
}
void TQelListPoint::Scale(double AFactor) {
  for (TQelPoint& p : fPoints) p = {roundToNm(AFactor * p.X), roundToNm(AFactor * p.Y)};
}
// Compares exactly and in order; the same points in another sequence do not match.
bool TQelListPoint::Colocated(const TQelListPoint& AListPoint) const { return fPoints == AListPoint.fPoints; }

// Writes the class ID byte, then a 32-bit count, then the points, so a reader knows how many to
// expect.
void TQelListPoint::WriteToStream(QIODevice& AStream) const {
  BinaryStream::writeUInt8(AStream, GetClassID());
  BinaryStream::writeInt32(AStream, checkedNarrow<int32_t>(fPoints.size()));
  for (const TQelPoint& p : fPoints) p.WriteToStream(AStream);
}

qsizetype TQelListBox::Add(const TQelBox& AQelBox) {
  fBoxes.push_back(AQelBox);
  return Count() - 1;
}

void TQelListBox::Insert(qsizetype AIndex, const TQelBox& AQelBox) {
  if (AIndex < 0 || AIndex > Count()) raiseListIndexError(AIndex);
  fBoxes.insert(fBoxes.begin() + AIndex, AQelBox);
}

TQelBox TQelListBox::GetBox(qsizetype AIndex) const {
  checkListIndex(AIndex, Count());
  return fBoxes[size_t(AIndex)];
}

void TQelListBox::Delete(qsizetype Index) {
  checkListIndex(Index, Count());
  fBoxes.erase(fBoxes.begin() + Index);
}

// Adds up in double because the 64-bit areas of several large boxes could overflow an integer sum.
// Overlapping parts are counted once per box.
double TQelListBox::Area() const {
  double sum = 0;
  for (const TQelBox& b : fBoxes) sum += double(b.GetArea());
  return sum;
}

// An empty list returns the cleared box unchanged.
TQelBox TQelListBox::BoundBox() const {
  TQelBox r = TQelBox::Cleared();
  for (const TQelBox& b : fBoxes) r.Union(b);
  return r;
}

// Sorts both lists first so that their original order does not matter. Both stay sorted
// afterwards, so indices taken before the call no longer hold.
bool TQelListBox::Colocated(TQelListBox& AListBox) {
  SortByAreaAscending();
  AListBox.SortByAreaAscending();
  return fBoxes == AListBox.fBoxes;
}

void TQelListBox::SortByAreaAscending() {
  // The areas are compared as 64-bit values: a difference taken modulo 2147483647 put large
  // boxes before small ones.
  std::stable_sort(fBoxes.begin(), fBoxes.end(), [](const TQelBox& a, const TQelBox& b) {
    const int64_t aa = a.GetArea(), ba = b.GetArea();
    // Boxes of equal area are ordered by W and then S, which makes the order independent of
    // insertion for boxes at different corners.
    if (aa != ba) return aa < ba;
    if (a.W != b.W) return a.W < b.W;
    return a.S < b.S;
  });
}

// Steps to the next arrangement in lexicographic order of the areas. Areas 1, 3, 2 become 2, 1, 3:
// the 1 is swapped with the last larger value, then the tail is reversed. It returns the index
// where that tail starts, here 1, or 0 with the list unchanged once no larger arrangement exists.
// Starting from ascending order visits all arrangements that differ by area.
int TQelListBox::NextPermutation() {
  const int count = static_cast<int>(fBoxes.size());
  auto area = [this](int i) { return fBoxes[size_t(i)].GetArea(); };
  int i = count - 1;
  while (i >= 1 && !(area(i - 1) < area(i))) --i;
  if (i < 1) return 0;
  int j = count - 1;
  while (!(area(i - 1) < area(j))) --j;
  std::swap(fBoxes[size_t(i - 1)], fBoxes[size_t(j)]);
  std::reverse(fBoxes.begin() + i, fBoxes.end());
  return i;
}

// Raises on NaN and infinity. Larger angles are reduced with their sign kept, so 450 becomes 90
// and -450 becomes -90, while exactly 360 passes through.
double qelCheckedRotation(double ADegrees) {
  if (!std::isfinite(ADegrees)) throw ERangeError(QStringLiteral("Invalid rotation angle"));
  // Ordinary angles pass unchanged, so their single-precision results stay as they always were.
  if (std::fabs(ADegrees) > 360) return std::fmod(ADegrees, 360.0);
  return ADegrees;
}
