// Hit tests on contours: points, segments, circles and boxes against a closed contour, convex
// corners, the tightest arc and the rectangle recognisers.
#include "geometry/QelBasePolygon.h"

#include "geometry/QelBasePolyHitDetail.h"

#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace contour_detail;

TQelBox spanBox(TQelPoint a, TQelPoint b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

bool onSegment(P64 v, P64 a, P64 b) {
  return v.X >= std::min(a.X, b.X) && v.X <= std::max(a.X, b.X) && v.Y >= std::min(a.Y, b.Y) &&
         v.Y <= std::max(a.Y, b.Y) && cross(a, b, v) == 0;
}

// Kept out of the sweep below: most steps never get here, and the sweep runs faster with its few
// values in registers.
[[gnu::noinline]] void visitInBand(WestRayPass& pass, TQelPoint prev, const TQelPolyStepItem& s) {
  pass.visit(prev, ListStepRef{s});
}

// Crossings of the ray from P + (rayDX, rayDY) to P; abandoned when a vertex lies on it.
int parityPass(const std::vector<HitStep>& steps, TQelPoint P, int64_t rayDX, int64_t rayDY, bool& abandoned) {
  abandoned = false;
  const P64 r{P.X + rayDX, P.Y + rayDY}, p = p64(P);
  int crossings = 0;
  for (const HitStep& s : steps) {
    if (onSegment(p64(s.end), r, p)) {
      abandoned = true;
      return 0;
    }
    if (s.isArc()) {
      uint8_t found = 0;
      TQelPoint p1, p2;
      const TQelPoint rEnd{checkedNarrow<int32_t>(r.X), checkedNarrow<int32_t>(r.Y)};
      if (SegmentCircleIntersections(rEnd, P, s.start, 0, found, p1, p2, s.arcRadius, s.center, s.end) == 0)
        crossings += found;
    } else if (segmentsCross(r, p, p64(s.start), p64(s.end))) {
      ++crossings;
    }
  }
  return crossings;
}

// Takes the second point when it lies in the box, else the first, which then has to.
bool pickInBox(TQelPoint p1, TQelPoint p2, const TQelBox& box, TQelPoint& taken) {
  taken = box.PointInside(p2) ? p2 : p1;
  return box.PointInside(taken);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Inside test

bool TQelListPolyStep::PointInPolygon(TQelPoint APoint) const {
  bool touch = false;
  return PointInPolygon(APoint, touch);
}

bool TQelListPolyStep::PointInPolygon(TQelPoint P, bool& Touch) const {
  const bool TouchWanted = Touch;
  Touch = false;
  if (Count() <= 2) return false;
  // One sweep gathers what the first pass needs: the bounding box, and from the few steps whose
  // height band holds P a vertex touch, a hit on the boundary band and the crossings of the ray
  // running west from P.
  WestRayPass pass;
  pass.P = P;
  pass.touchWanted = TouchWanted;
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  TQelPoint prev = Last()->EndLocation;
  const auto first = begin(), last = end();
  // Every step lives in an allocation of its own: asking for the ends a few steps ahead keeps
  // the loads in flight while this one is compared.
  constexpr ptrdiff_t kAhead = 12;
  for (auto it = first; it != last; ++it) {
    if (last - it > kAhead) __builtin_prefetch(&static_cast<const TQelPolyStepItem*>(it[kAhead].get())->EndLocation);
    const auto& s = static_cast<const TQelPolyStepItem&>(**it);
    const TQelPoint e = s.EndLocation;
    minX = std::min(minX, e.X), maxX = std::max(maxX, e.X);
    minY = std::min(minY, e.Y), maxY = std::max(maxY, e.Y);
    if (bandLow(prev, e) <= P.Y && P.Y <= bandHigh(prev, e)) visitInBand(pass, prev, s);
    prev = e;
  }
  return decideInside(pass, TQelBox{minX, minY, maxX, maxY}, Touch, [this] { return hitSteps(*this); });
}

namespace contour_detail {

std::vector<HitStep> hitSteps(const TQelListPolyStep& list) {
  std::vector<HitStep> steps;
  if (list.Count() == 0) return steps;
  steps.reserve(size_t(list.Count()));
  TQelPoint prev = list.Last()->EndLocation;
  for (qsizetype i = 0; i < list.Count(); ++i) {
    const TQelPolyStepItem& s = *list.GetItem(i);
    steps.push_back({prev, s.EndLocation, s.Center, s.Radius(), s.PolyStepType()});
    prev = s.EndLocation;
  }
  return steps;
}

bool insideAfterAbandonedRay(const std::vector<HitStep>& steps, TQelPoint P, const TQelBox& box, int maxPasses) {
  // The turned ray only has to leave the box of the step ends, which holds every vertex and every
  // crossing that counts; it heads west within 0.032 degree, so a little over P's distance from
  // the west edge takes it out. A longer ray left the 32-bit plane for contours within the
  // working range and raised a range error instead of answering.
  const double reach = 1.001 * (double(P.X) - box.W) + 10;
  for (int pass = 1; pass <= maxPasses; ++pass) {
    const double angle = (180.0 + 0.001 * pass) * std::numbers::pi / 180.0;
    const int64_t dx = static_cast<int64_t>(std::nearbyint(reach * std::cos(angle)));
    const int64_t dy = static_cast<int64_t>(std::nearbyint(reach * std::sin(angle)));
    bool abandoned = false;
    const int count = parityPass(steps, P, dx, dy, abandoned);
    if (!abandoned) return count % 2 != 0;
  }
  return windingInside(steps, P);
}

// An arc counts as its chord plus the circular segment between them, which it adds
// (counter-clockwise) or takes away (clockwise).
bool windingInside(const std::vector<HitStep>& steps, TQelPoint P) {
  const P64 p = p64(P);
  int64_t winding = 0;
  for (const HitStep& s : steps) {
    const P64 a = p64(s.start), b = p64(s.end);
    if (a.Y <= p.Y) {
      if (b.Y > p.Y && cross(a, b, p) > 0) ++winding;
    } else if (b.Y <= p.Y && cross(a, b, p) < 0) {
      --winding;
    }
    if (s.isArc() && !(s.start == s.end)) {
      const int128 side = cross(a, b, p);
      const bool bulgeSide = s.type == psCCWArc ? side < 0 : side > 0;
      const int128 dx = p.X - s.center.X, dy = p.Y - s.center.Y;
      const int128 rx = b.X - s.center.X, ry = b.Y - s.center.Y;
      if (bulgeSide && dx * dx + dy * dy < rx * rx + ry * ry) winding += s.type == psCCWArc ? 1 : -1;
    }
  }
  return winding % 2 != 0;
}

}  // namespace contour_detail

bool TQelListPolyStep::PointOnSegment(TQelPoint APoint, qsizetype AIndex, TQelPoint StartPoint,
                                      int32_t HitMargin) const {
  return onStep(APoint, StartPoint, ListStepRef{*GetItem(AIndex)}, HitMargin);
}

bool TQelListPolyStep::PointOnSegment(TQelPoint APoint) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (PointOnSegment(APoint, i, startOf(i), 20000)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Crossings

namespace {

// One tested step against one step of the contour (which runs from Prev to S's end), with the
// tested step's radius and box worked out once by the caller.
bool crosses(TQelPoint P1, TQelPoint P2, TQelPoint Center, TQelPolyStepType SegmType, double rT,
             const TQelBox& BoxT, TQelPoint prev, const TQelPolyStepItem& s, int32_t Margin) {
  const bool testedArc = SegmType != psLine;
  const TQelPoint e = s.EndLocation;
  const TQelBox BoxS = spanBox(prev, e);
  TQelPoint X, p1 = QelNoPoint, p2 = QelNoPoint;
  bool found = false;
  if (testedArc && s.IsArc()) {
    found = CircleCircleIntersection(Center, s.Center, p1, p2, rT, s.Radius()) == 0 && pickInBox(p1, p2, BoxT, X) &&
            BoxS.PointInside(X);
  } else if (testedArc) {
    found = LineCircleIntersectionTol(prev, e, Center, true, 0, p1, p2, rT) == 0 && pickInBox(p1, p2, BoxT, X);
  } else if (s.IsArc()) {
    found = LineCircleIntersectionTol(P1, P2, s.Center, true, 0, p1, p2, s.Radius()) == 0 &&
            pickInBox(p1, p2, BoxS, X);
  } else {
    TQelPoint offset, ref;
    ParallelEdgeOffset(P1, P2, prev, e, offset, ref);
    const bool parallelTouch = offset != QelNoPoint && (std::llabs(offset.X) <= Margin || std::llabs(offset.Y) <= Margin);
    found = !parallelTouch && LineIntersection(P1, P2, prev, e, X) == 2;
  }
  return found && !X.Colocated(P1, Margin, Margin) && !X.Colocated(P2, Margin, Margin) &&
         !X.Colocated(prev, Margin, Margin) && !X.Colocated(e, Margin, Margin);
}

// A box that holds every crossing the step can take part in: its end points and, for an arc, the
// whole circle it lies on, a little widened for the rounding of computed crossings. A box that
// holds the "no point" marker (which an unused crossing carries) is made to meet every other box,
// so that pruning never changes an answer.
struct PruneBox {
  int64_t W, S, E, N;
  bool Meets(const PruneBox& o) const { return W <= o.E && o.W <= E && S <= o.N && o.S <= N; }
};

PruneBox pruneBox(TQelPoint a, TQelPoint b, TQelPoint Center, bool isArc, double radius) {
  constexpr int64_t slack = 2;
  PruneBox r{std::min<int64_t>(a.X, b.X), std::min<int64_t>(a.Y, b.Y), std::max<int64_t>(a.X, b.X),
             std::max<int64_t>(a.Y, b.Y)};
  if (isArc) {
    const int64_t rr = static_cast<int64_t>(std::ceil(std::max(0.0, radius)));
    r.W = std::min<int64_t>(r.W, int64_t(Center.X) - rr);
    r.S = std::min<int64_t>(r.S, int64_t(Center.Y) - rr);
    r.E = std::max<int64_t>(r.E, int64_t(Center.X) + rr);
    r.N = std::max<int64_t>(r.N, int64_t(Center.Y) + rr);
  }
  r.W -= slack;
  r.S -= slack;
  r.E += slack;
  r.N += slack;
  if (r.W <= QelNoPoint.X && QelNoPoint.X <= r.E && r.S <= QelNoPoint.Y && QelNoPoint.Y <= r.N) {
    constexpr int64_t everywhere = int64_t(1) << 40;
    r = {-everywhere, -everywhere, everywhere, everywhere};
  }
  return r;
}

}  // namespace

bool contour_detail::stepCrossesStep(TQelPoint P1, TQelPoint P2, TQelPoint Center, TQelPolyStepType SegmType,
                                     TQelPoint Prev, const TQelPolyStepItem& S, int32_t Margin) {
  const double rT = SegmType != psLine ? Center.DistanceBetween(P2) : 0;
  return crosses(P1, P2, Center, SegmType, rT, spanBox(P1, P2), Prev, S, Margin);
}

// Steps whose boxes cannot meet the tested step's are passed over; the box edges of
// BoxIntersects, which the offset checks call for every end point, are thus cheap to test.
bool TQelListPolyStep::SegmentIntersects(TQelPoint P1, TQelPoint P2, TQelPoint Center, TQelPolyStepType SegmType,
                                         int32_t Margin) const {
  if (Count() == 0) return false;
  const double rT = SegmType != psLine ? Center.DistanceBetween(P2) : 0;
  const TQelBox BoxT = spanBox(P1, P2);
  const PruneBox tested = pruneBox(P1, P2, Center, SegmType != psLine, rT);
  TQelPoint prev = Last()->EndLocation;
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelPolyStepItem& s = *GetItem(i);
    if (pruneBox(prev, s.EndLocation, s.Center, s.IsArc(), s.IsArc() ? s.Radius() : 0).Meets(tested) &&
        crosses(P1, P2, Center, SegmType, rT, BoxT, prev, s, Margin))
      return true;
    prev = s.EndLocation;
  }
  return false;
}

bool TQelListPolyStep::SegmentIntersects(TQelPoint AStart, const TQelPolyStepItem& APolyStep) const {
  return SegmentIntersects(AStart, APolyStep.EndLocation, APolyStep.Center, APolyStep.PolyStepType(), 20000);
}

// Gives the same answer as testing every step of the list with SegmentIntersects, but only pairs
// of steps whose boxes meet are tested: the offset retries of long cut-outs spent nearly all
// their time on pairs far apart.
bool TQelListPolyStep::SegmentListIntersects(const TQelListPolyStep& ASegmentList) const {
  if (Count() == 0 || ASegmentList.Count() == 0) return false;
  struct Own {
    PruneBox box;
    TQelPoint prev;
    const TQelPolyStepItem* step;
  };
  std::vector<Own> own;
  own.reserve(size_t(Count()));
  TQelPoint prev = Last()->EndLocation;
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelPolyStepItem& s = *GetItem(i);
    own.push_back({pruneBox(prev, s.EndLocation, s.Center, s.IsArc(), s.IsArc() ? s.Radius() : 0), prev, &s});
    prev = s.EndLocation;
  }
  // Sorted by their west edge, the steps that can meet a box are found in a prefix.
  std::sort(own.begin(), own.end(), [](const Own& a, const Own& b) { return a.box.W < b.box.W; });

  constexpr int32_t margin = 20000;
  TQelPoint start = ASegmentList.Last()->EndLocation;
  for (qsizetype k = 0; k < ASegmentList.Count(); ++k) {
    const TQelPolyStepItem& t = *ASegmentList.GetItem(k);
    const TQelPoint P1 = start, P2 = t.EndLocation;
    start = P2;
    const TQelPolyStepType type = t.PolyStepType();
    const double rT = type != psLine ? t.Center.DistanceBetween(P2) : 0;
    const PruneBox tested = pruneBox(P1, P2, t.Center, type != psLine, rT);
    const TQelBox BoxT = spanBox(P1, P2);
    for (const Own& o : own) {
      if (o.box.W > tested.E) break;
      if (o.box.Meets(tested) && crosses(P1, P2, t.Center, type, rT, BoxT, o.prev, *o.step, margin))
        return true;
    }
  }
  return false;
}

bool TQelListPolyStep::SegmentListIntersectsBoxAtEndPoints(const TQelListPolyStep& ASegmentList,
                                                           int32_t ABoxSize) const {
  for (qsizetype k = 0; k < ASegmentList.Count(); ++k)
    if (BoxIntersects(TQelBox::CreateCentered(ABoxSize, ASegmentList.GetItem(k)->EndLocation))) return true;
  return false;
}

bool TQelListPolyStep::CircleIntersects(TQelPoint ACenter, double ARadius) const {
  if (Count() == 0) return false;
  TQelPoint prev = Last()->EndLocation;
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelPolyStepItem& s = *GetItem(i);
    TQelPoint p1 = QelNoPoint, p2 = QelNoPoint;
    if (s.IsArc()) {
      const TQelBox box = spanBox(prev, s.EndLocation);
      if (CircleCircleIntersection(ACenter, s.Center, p1, p2, ARadius, s.Radius()) == 0 &&
          (box.PointInside(p1) || box.PointInside(p2)))
        return true;
    } else if (LineCircleIntersectionTol(prev, s.EndLocation, ACenter, true, 0, p1, p2, ARadius) == 0) {
      return true;
    }
    prev = s.EndLocation;
  }
  return false;
}

bool TQelListPolyStep::BoxIntersects(const TQelBox& ABox) const {
  for (int e = 0; e < 4; ++e) {
    TQelPoint a, b;
    ABox.GetEdgesByIndex(e, a, b);
    if (SegmentIntersects(a, b, TQelPoint(), psLine, 0)) return true;
  }
  return false;
}

bool TQelListPolyStep::BoxInsidePolygon(const TQelBox& ABox) const {
  const TQelBoxCheckResult check = BoundBox().Check(ABox);
  if (check != crSurrounds && check != crIdentical) return false;
  return PointInPolygon(ABox.SW()) && PointInPolygon(ABox.SE()) && PointInPolygon(ABox.NW()) &&
         PointInPolygon(ABox.NE()) && PointInPolygon(ABox.GetCenter());
}

// ---------------------------------------------------------------------------------------------
// Corners, arcs and rectangles

bool TQelListPolyStep::IsOuterCorner(qsizetype AIndex, const TQelListPolyStep& Original) const {
  if (Count() < 4 || AIndex < 0 || AIndex >= Count()) return false;
  if (GetItem(AIndex)->IsArc() || GetItemNext(AIndex)->IsArc()) return false;
  const TQelPoint vertex = GetItem(AIndex)->EndLocation;
  if (Original.Count() != Count()) {
    const qsizetype k = std::max<qsizetype>(Original.Colocated(vertex), 0);
    return Original.IsOuterCorner(k, Original);
  }
  const TQelBox square = TQelBox::CreateCentered(2400000, vertex);
  int inside = 0;
  for (int c = 0; c < 4 && inside < 2; ++c)
    if (PointInPolygon(square.GetCornerByIndex(c))) ++inside;
  return inside == 1;
}

TQelPolyStepItem* TQelListPolyStep::SmallestRadius(bool CheckCenter, bool CenterInside) const {
  if (CheckCenter && Count() <= 2) return nullptr;
  const bool CW = CheckCenter && GetIsClockWise();
  TQelPolyStepItem* result = nullptr;
  double best = 2147483647;
  for (qsizetype i = 0; i < Count(); ++i) {
    TQelPolyStepItem* s = GetItem(i);
    if (!s->IsArc()) continue;
    const double r = s->Radius();
    if (r < best && (!CheckCenter || CenterInside == (CW == (s->PolyStepType() == psCWArc)))) {
      best = r;
      result = s;
    }
  }
  return result;
}

bool TQelListPolyStep::GetIsRectangular() const {
  if (Count() != 4) return false;
  for (qsizetype i = 0; i < 4; ++i)
    if (GetItem(i)->IsArc()) return false;
  const float boxArea = static_cast<float>(BoundBox().GetArea());
  if (std::fabs(boxArea) <= 3) return false;
  const double ratio = std::fabs(double(Area()) / double(boxArea));
  return ratio >= 0.99 && ratio <= 1.01;
}

bool TQelListPolyStep::GetIsRectangularRounded(qsizetype& LineIndex, TQelShapeEnum& ShapeType) {
  std::unique_ptr<TQelListPolyStep> copy;
  if (Count() >= 9 && Count() <= 12) {
    copy = Clone(TQelPoint(), 0, false);
    for (qsizetype i = Count() - 1; i >= 0; --i) {
      if (i >= Count()) continue;
      const TQelPolyStepItem* before = GetItemPrevious(i);
      const TQelPolyStepItem* s = GetItem(i);
      const TQelPolyStepItem* after = GetItemNext(i);
      const bool splitCorner = s->IsArc() && !before->IsArc() && after->IsArc();
      const bool splitSide = !s->IsArc() && before->IsArc() && !after->IsArc();
      if (splitCorner || splitSide) Delete(i);
    }
  }
  const auto length = [&](qsizetype k) { return DistanceToPrevious(k, startOf(k)); };
  const auto check = [&]() {
    if (Count() != 8) return false;
    qsizetype corner = 0;
    if (!GetItem(0)->IsArc() && GetItem(1)->IsArc()) {
      LineIndex = 0, ShapeType = ShRound, corner = 1;
    } else if (GetItem(0)->IsArc() && !GetItem(1)->IsArc()) {
      LineIndex = 1, ShapeType = ShRound, corner = 0;
    } else {
      ShapeType = ShChamfer;
      if (length(0) > length(1))
        LineIndex = 0, corner = 1;
      else
        LineIndex = 1, corner = 0;
    }
    for (int k = 0; k < 4; ++k)
      if (GetItem(LineIndex + 2 * k)->IsArc()) return false;
    if (std::fabs(length(LineIndex) - length(LineIndex + 4)) > 100) return false;
    if (std::fabs(length(LineIndex + 2) - length(LineIndex + 6)) > 100) return false;
    const TQelPolyStepItem* first = GetItem(corner);
    for (int k = 1; k < 4; ++k) {
      const TQelPolyStepItem* c = GetItem(corner + 2 * k);
      if (c->PolyStepType() != first->PolyStepType() || std::fabs(c->Radius() - first->Radius()) > 100) return false;
    }
    return true;
  };
  const bool result = check();
  if (!result && copy) {
    Clear();
    std::vector<std::unique_ptr<TQelPolyStepItem>> steps = copy->takeAllSteps();
    putAllSteps(steps);
  }
  return result;
}
