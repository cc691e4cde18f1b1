#pragma once

// The inside test's step-by-step rules, shared by TQelListPolyStep::PointInPolygon, which reads
// the list in place, and ContourHitTest, which reads a prepared copy. Keeping the rules in one
// place is what makes the two give the same answer for every point.

#include "geometry/QelBasePolygon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace contour_detail {

using int128 = __int128;

constexpr int32_t kBand = 1000;  // a point this close to the boundary counts as outside
// A ray turned this often without leaving every vertex gives way to the winding number, so a
// degenerate polygon cannot keep the test turning.
constexpr int kMaxRayPasses = 32;

struct P64 {
  int64_t X;
  int64_t Y;
};

inline P64 p64(TQelPoint p) {
  return {p.X, p.Y};
}

inline int128 cross(P64 o, P64 a, P64 b) {
  return int128(a.X - o.X) * (b.Y - o.Y) - int128(a.Y - o.Y) * (b.X - o.X);
}

// Both parameters of the two segments within 0 .. 1, decided exactly: what a crossing code of 2
// means for the line intersection.
inline bool segmentsCross(P64 p1, P64 p2, P64 p3, P64 p4) {
  const int128 dx12 = p2.X - p1.X, dy12 = p2.Y - p1.Y, dx34 = p4.X - p3.X, dy34 = p4.Y - p3.Y;
  const int128 dx13 = p1.X - p3.X, dy13 = p1.Y - p3.Y;
  int128 den = dy34 * dx12 - dx34 * dy12;
  if (den == 0) return false;
  int128 na = dx34 * dy13 - dy34 * dx13;
  int128 nb = dx12 * dy13 - dy12 * dx13;
  if (den < 0) den = -den, na = -na, nb = -nb;
  return na >= 0 && na <= den && nb >= 0 && nb <= den;
}

inline bool nearBox(TQelPoint p, TQelPoint a, TQelPoint b, int64_t margin) {
  return p.X >= int64_t(std::min(a.X, b.X)) - margin &&
         p.X <= int64_t(std::max(a.X, b.X)) + margin &&
         p.Y >= int64_t(std::min(a.Y, b.Y)) - margin && p.Y <= int64_t(std::max(a.Y, b.Y)) + margin;
}

// Whether the step from P1 to P2 (an arc round Center unless SegmType is psLine) crosses the
// contour step S that starts at Prev, away from all four end points by more than Margin: the
// rule of TQelListPolyStep::SegmentIntersects for one pair of steps, tested without any pruning.
bool stepCrossesStep(TQelPoint P1, TQelPoint P2, TQelPoint Center, TQelPolyStepType SegmType, TQelPoint Prev,
                     const TQelPolyStepItem& S, int32_t Margin);

// One step as the inside test reads it, copied out of its list with its start point.
struct HitStep {
  TQelPoint start;
  TQelPoint end;
  TQelPoint center;
  double arcRadius = -1;  // TQelPolyStepItem::Radius, worked out once
  TQelPolyStepType type = psLine;

  TQelPoint endPoint() const { return end; }
  TQelPoint centerPoint() const { return center; }
  bool isArc() const { return type != psLine; }
  double radius() const { return arcRadius; }
};

// A step of a list read in place; the radius is worked out only when a rule needs it.
struct ListStepRef {
  const TQelPolyStepItem& s;

  TQelPoint endPoint() const { return s.EndLocation; }
  TQelPoint centerPoint() const { return s.Center; }
  bool isArc() const { return s.IsArc(); }
  double radius() const { return s.Radius(); }
};

// Every step of the list with its start (the last step's end for step 0).
std::vector<HitStep> hitSteps(const TQelListPolyStep& list);

// PointOnSegment's rule for one step from start.
template <class Step>
bool onStep(TQelPoint P, TQelPoint start, const Step& s, int32_t HitMargin) {
  if (!s.isArc()) return P.IsLocatedOnLine(start, s.endPoint(), HitMargin);
  const double m = 3.0 * HitMargin;
  if (!nearBox(P, start, s.endPoint(), int64_t(3) * HitMargin)) return false;
  return std::fabs(s.radius() - s.centerPoint().DistanceBetween(P)) <= m;
}

// The lower and upper Y a step has to reach for the first pass to look at it at all: any step
// that can touch, be within the boundary band of, or cross the westward ray of a point whose Y
// lies outside these does nothing in that pass.
inline int64_t bandLow(TQelPoint a, TQelPoint b) {
  return int64_t(std::min(a.Y, b.Y)) - 3 * kBand;
}
inline int64_t bandHigh(TQelPoint a, TQelPoint b) {
  return int64_t(std::max(a.Y, b.Y)) + 3 * kBand;
}

// The first pass of the inside test: the ray runs west from P. Steps are fed in list order; a
// step whose band (bandLow .. bandHigh) misses P.Y may be left out, it changes nothing.
struct WestRayPass {
  TQelPoint P;
  bool touchWanted = false;
  bool touched = false;     // a vertex at P's Y within the band, when asked for
  bool onBoundary = false;  // P within the band of some step
  bool abandoned = false;   // a vertex on the ray: the ray has to be turned
  int crossings = 0;

  template <class Step>
  void visit(TQelPoint prev, const Step& s) {
    const TQelPoint e = s.endPoint();
    const int64_t loY = std::min(prev.Y, e.Y), hiY = std::max(prev.Y, e.Y);
    if (!(loY - 3 * kBand <= P.Y && P.Y <= hiY + 3 * kBand)) return;
    if (touchWanted && e.Y == P.Y && std::llabs(int64_t(e.X) - P.X) <= kBand) touched = true;
    if (!onBoundary && nearBox(P, prev, e, 3 * kBand)) onBoundary = onStep(P, prev, s, kBand);
    if (abandoned) return;
    if (e.Y == P.Y && e.X <= P.X && e.X >= -2147483647) {
      abandoned = true;  // a vertex on the ray
    } else if (loY <= P.Y && hiY >= P.Y && std::min(prev.X, e.X) <= P.X) {
      const TQelPoint R{-2147483647, P.Y};
      if (s.isArc()) {
        uint8_t found = 0;
        TQelPoint p1, p2;
        if (SegmentCircleIntersections(R, P, prev, 0, found, p1, p2, s.radius(), s.centerPoint(),
                                       e) == 0)
          crossings += found;
      } else if (prev.Y != e.Y && std::max(prev.X, e.X) <= P.X && P.X > R.X &&
                 std::min(prev.X, e.X) >= R.X) {
        ++crossings;  // wholly west of P and astride its Y: what segmentsCross says, without its
                      // products
      } else if (segmentsCross(p64(R), p64(P), p64(prev), p64(e))) {
        ++crossings;
      }
    }
  }
};

// What decides once a vertex lay on the westward ray: up to maxPasses rays turned about P, then
// the winding number. box is the bounding box of the step ends.
bool insideAfterAbandonedRay(const std::vector<HitStep>& steps,
                             TQelPoint P,
                             const TQelBox& box,
                             int maxPasses);

// The winding number about P is odd, in exact integer arithmetic.
bool windingInside(const std::vector<HitStep>& steps, TQelPoint P);

// The answer from the first pass, as the list gives it; steps() hands over the contour's steps
// for the rare point with a vertex on its westward ray.
template <class StepsFn>
bool decideInside(const WestRayPass& pass, const TQelBox& box, bool& Touch, StepsFn&& steps) {
  const TQelPoint P = pass.P;
  if (P.X < box.W || P.X > box.E || P.Y < box.S || P.Y > box.N) return false;
  if (pass.touched) {
    Touch = true;
    return true;
  }
  if (pass.onBoundary) return false;
  if (!pass.abandoned) return pass.crossings % 2 != 0;
  return insideAfterAbandonedRay(steps(), P, box, kMaxRayPasses);
}

}  // namespace contour_detail
