/*
 * Works out lengths, angles and points in double and brings them back to whole units through
 * RoundUnits, while coordinate sums go through the checked integer helpers. Turning passes through
 * Polar and Cartesian, and box and rectangle corners are built on Turn. Outlines come back as five
 * points, the last repeating the first to close them.
 */
#include "readers/TarnisGeometry.h"

#include "platform/Checked.h"

#include <cmath>

namespace TarnisGeometry {

int32_t RoundUnits(double v) {
  return checkedFromDouble<int32_t>(std::nearbyint(v));  // the default rounding: ties to even
}

bool Equal(TQelPoint a, TQelPoint b) {
  return a.X == b.X && a.Y == b.Y;
}

TPolar Polar(double x, double y) {
  TPolar p;
  p.Length = std::hypot(x, y);
  // atan covers only the right half-plane, so a negative x adds pi: (-1, 0) gives pi. With x at 0
  // the division is avoided; the origin itself gets -pi/2 and length 0.
  if (x == 0)
    p.Angle = y > 0 ? M_PI / 2 : -M_PI / 2;
  else
    p.Angle = std::atan(y / x) + (x < 0 ? M_PI : 0);
  return p;
}

TQelPoint Cartesian(double angle, double length) {
  return {RoundUnits(length * std::cos(angle)), RoundUnits(length * std::sin(angle))};
}

double AngleAbout(TQelPoint p, TQelPoint centre) {
  // The differences are taken in double, so far-apart points cannot overflow as they could in
  // Subtract.
  return Polar(double(p.X) - centre.X, double(p.Y) - centre.Y).Angle;
}

int32_t VectorLength(TQelPoint v) {
  if (v.X == 0) return RoundUnits(std::fabs(double(v.Y)));
  if (v.Y == 0) return RoundUnits(std::fabs(double(v.X)));
  return RoundUnits(std::hypot(double(v.X), double(v.Y)));
}

int32_t Distance(TQelPoint a, TQelPoint b) {
  return VectorLength(Subtract(b, a));
}

TQelPoint Turn(TQelPoint p, double angle) {
  // The result is rounded to whole units, so many small turns can drift from one large one.
  const TPolar polar = Polar(p.X, p.Y);
  return Cartesian(polar.Angle + angle, polar.Length);
}

void Turn(std::vector<TQelPoint>& points, double angle) {
  for (TQelPoint& p : points) p = Turn(p, angle);
}

TQelPoint Add(TQelPoint a, TQelPoint b) {
  return {checkedAdd(a.X, b.X), checkedAdd(a.Y, b.Y)};
}

TQelPoint Subtract(TQelPoint a, TQelPoint b) {
  return {checkedSub(a.X, b.X), checkedSub(a.Y, b.Y)};
}

TQelBox BoxAbout(TQelPoint centre, int32_t width, int32_t height) {
  // The halves are whole numbers: a width of 5 reaches 2 to each side.
  return {checkedSub(centre.X, width / 2), checkedSub(centre.Y, height / 2),
          checkedAdd(centre.X, width / 2), checkedAdd(centre.Y, height / 2)};
}

std::array<TQelPoint, 5> TurnedBoxCorners(const TQelBox& box, double angle) {
  return {Turn({box.W, box.S}, angle), Turn({box.W, box.N}, angle), Turn({box.E, box.N}, angle),
          Turn({box.E, box.S}, angle), Turn({box.W, box.S}, angle)};
}

std::array<TQelPoint, 5> TurnedRectangle(int32_t width,
                                         int32_t height,
                                         double angle,
                                         TQelPoint offset) {
  std::array<TQelPoint, 5> corners = TurnedBoxCorners(BoxAbout({0, 0}, width, height), angle);
  // The offset is added after the turn, so it is not turned itself.
  for (TQelPoint& c : corners) c = Add(c, offset);
  return corners;
}

std::array<TQelPoint, 5> ThickLineCorners(TQelPoint p1, TQelPoint p2, int32_t width) {
  const TQelPoint d = Subtract(p2, p1);
  const double h = std::hypot(double(d.X), double(d.Y));
  if (h == 0) return {p1, p1, p1, p1, p1};
  const double w = width;
  // For (0,0) to (100,0) and width 20 the corners run (0,-10), (100,-10), (100,10), (0,10).
  const TQelPoint c1 = Add(p1, {RoundUnits(w / 2 * d.Y / h), RoundUnits(-w / 2 * d.X / h)});
  const TQelPoint c2 = Add(c1, d);
  const TQelPoint c3 = Add(c2, {RoundUnits(-w * d.Y / h), RoundUnits(w * d.X / h)});
  const TQelPoint c4 = Subtract(c3, d);
  return {c1, c2, c3, c4, c1};
}

TQelPoint QuarterPoint(TQelPoint centre, int32_t radius, double angle) {
  const int64_t k = int64_t(std::nearbyint(angle / (M_PI / 2))) % 4;  // keeps the sign of k
  if (k == 0) return {checkedAdd(centre.X, radius), centre.Y};
  if (k == 2 || k == -2) return {checkedSub(centre.X, radius), centre.Y};
  if (k == 3 || k == -1) return {centre.X, checkedSub(centre.Y, radius)};
  // Only k = 1 and k = -3 are left here.
  return {centre.X, checkedAdd(centre.Y, radius)};
}

TQelPoint ArcCentre(TQelPoint p1, TQelPoint p2, double radius) {
  if (Equal(p1, p2)) return p1;
  const double dx = double(p2.X) - p1.X;
  const double dy = double(p2.Y) - p1.Y;
  const double h = std::hypot(dx, dy);
  // From (0,0) to (6,0) with radius 5, l is 4 and the centre (3,-4); radius -5 gives (3,4). fabs
  // keeps the root real when the chord is longer than the diameter.
  double l = std::sqrt(std::fabs(radius * radius - (h / 2) * (h / 2)));
  if (radius < 0) l = -l;
  return {RoundUnits(p1.X + dx / 2 + l * dy / h), RoundUnits(p1.Y + dy / 2 - dx * l / h)};
}

}  // namespace TarnisGeometry
