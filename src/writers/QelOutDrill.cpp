#include "writers/QelOutDrill.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Angles compare in degrees; this absorbs the error of summing a pitch a few hundred times.
constexpr double kAngleEps = 1e-9;

TQelPoint roundedPoint(double x, double y) {
  return TQelPoint(static_cast<int32_t>(Round(x)), static_cast<int32_t>(Round(y)));
}

bool inBox(TQelPoint p, TQelPoint a, TQelPoint b) {
  return p.X >= std::min(a.X, b.X) && p.X <= std::max(a.X, b.X) && p.Y >= std::min(a.Y, b.Y) &&
         p.Y <= std::max(a.Y, b.Y);
}

void lineHits(TQelPoint a, TQelPoint b, int32_t pitch, std::vector<TQelPoint>& hits) {
  const double dx = double(b.X) - a.X;
  const double dy = double(b.Y) - a.Y;
  const double length = std::hypot(dx, dy);
  if (length <= 0) return;
  const double quarter = pitch / 4;
  const int32_t offsets[3] = {pitch, pitch / 2, pitch / 4};
  const int32_t spacings[3] = {pitch, pitch, pitch / 2};
  for (int pass = 0; pass < 3; ++pass) {
    for (int64_t j = 0;; ++j) {
      const double d = offsets[pass] + double(j) * spacings[pass];
      const TQelPoint p = roundedPoint(a.X + dx * d / length, a.Y + dy * d / length);
      // The box of the step's ends is the bound: on a straight step it cuts off exactly what
      // lies beyond the end.
      if (inBox(p, a, b)) hits.push_back(p);
      if (d > length - quarter) break;
    }
  }
}

// Angles are unwrapped into one sweep from the start, so an arc that crosses ±180° (or runs all
// the way round) is filled along its whole length; each hit is bounded by that sweep, not by the
// box of the chord, which cuts off most of a bulging arc.
void arcHits(TQelPoint a,
             TQelPoint b,
             TQelPoint c,
             bool clockwise,
             int32_t pitch,
             std::vector<TQelPoint>& hits) {
  const double radius = std::hypot(double(b.X) - c.X, double(b.Y) - c.Y);
  if (radius < 1) return;
  const double startDeg = std::atan2(double(a.Y) - c.Y, double(a.X) - c.X) * 180 / std::numbers::pi;
  const double endDeg = std::atan2(double(b.Y) - c.Y, double(b.X) - c.X) * 180 / std::numbers::pi;
  double sweep = clockwise ? startDeg - endDeg : endDeg - startDeg;
  while (sweep <= kAngleEps) sweep += 360;
  const double f = 360.0 * (pitch / 4) / (2 * std::numbers::pi * radius);
  if (f <= 0) return;
  const double offsets[3] = {4 * f, 2 * f, f};
  const double spacings[3] = {4 * f, 4 * f, 2 * f};
  const double sign = clockwise ? -1 : 1;
  for (int pass = 0; pass < 3; ++pass) {
    for (int64_t j = 0;; ++j) {
      const double t = offsets[pass] + double(j) * spacings[pass];
      if (t <= sweep + kAngleEps) {
        const double rad = (startDeg + sign * t) * std::numbers::pi / 180;
        hits.push_back(roundedPoint(c.X + radius * std::cos(rad), c.Y + radius * std::sin(rad)));
      }
      if (t >= sweep - f - kAngleEps) break;
    }
  }
}

}  // namespace

std::vector<TQelPoint> drilledSlotStepHits(
    TQelPoint from, TQelPoint to, TQelPoint centre, TQelPolyStepType type, int32_t diameter) {
  std::vector<TQelPoint> hits{to};
  const int32_t pitch = static_cast<int32_t>(int64_t(8) * diameter / 10);
  if (pitch / 4 <= 0) return hits;  // no pitch to step by: the passes would never end
  switch (type) {
    case psLine:
      lineHits(from, to, pitch, hits);
      break;
    case psCCWArc:
    case psCWArc:
      arcHits(from, to, centre, type == psCWArc, pitch, hits);
      break;
  }
  return hits;
}
