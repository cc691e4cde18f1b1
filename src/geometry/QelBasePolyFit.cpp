// Arc fitting over runs of short lines, and splitting a contour at a self-crossing.
#include "geometry/QelBasePolygon.h"

#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cmath>

namespace {

using Steps = std::vector<std::unique_ptr<TQelPolyStepItem>>;

TQelBox spanBox(TQelPoint a, TQelPoint b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// The end of a monotone run from start: steps are lines and the coordinate keeps rising (or
// falling); the longer of the two runs when the rising one is too short.
qsizetype monotoneRun(const Steps& v, qsizetype start, bool onY) {
  const qsizetype count = qsizetype(v.size());
  const auto coord = [&](qsizetype k) { return onY ? v[size_t(k)]->EndLocation.Y : v[size_t(k)]->EndLocation.X; };
  const auto run = [&](bool rising) {
    qsizetype i = start;
    while (i < count - 1 && !v[size_t(i)]->IsArc() && (rising ? coord(i + 1) >= coord(i) : coord(i + 1) <= coord(i)))
      ++i;
    return i;
  };
  qsizetype end = run(true);
  if (end - start < 4) end = std::max(end, run(false));
  return end;
}

struct Circle {
  TQelPoint C;
  int32_t R = 0;
  int q = 1;  // the quadrant of the run's middle point seen from C
};

bool rEqual(const Circle& c, TQelPoint p, double tolerance) {
  return std::fabs(p.DistanceBetween(c.C) - c.R) <= tolerance;
}

// Pulls a point that fell over an axis of the circle back onto that axis.
TQelPoint snapToQuadrant(const Circle& c, TQelPoint P) {
  // Compared in single precision, as the fitted circle's values always were.
  const float px = float(P.X), py = float(P.Y), cx = float(c.C.X), cy = float(c.C.Y), r = float(c.R);
  const auto snapped = [&](float p, int32_t centre, int32_t original) -> int32_t {
    const float hi = float(int64_t(centre) + c.R), lo = float(int64_t(centre) - c.R);
    if (std::fabs(p - hi) <= r) return checkedNarrow<int32_t>(int64_t(centre) + c.R);
    if (std::fabs(p - lo) <= r) return checkedNarrow<int32_t>(int64_t(centre) - c.R);
    return original;
  };
  if (((c.q == 1 || c.q == 4) && px < cx) || ((c.q == 2 || c.q == 3) && px > cx))
    return {c.C.X, snapped(py, c.C.Y, P.Y)};
  if (((c.q == 1 || c.q == 2) && py < cy) || ((c.q == 3 || c.q == 4) && py > cy))
    return {snapped(px, c.C.X, P.X), c.C.Y};
  return P;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Arc fitting

void TQelListPolyStep::ConvertLinesToArcs(bool IsValidPolygon) {
  RemoveSmallSegments(0);
  // Worked on a plain vector: a fitted arc deletes its whole run at once.
  Steps v = takeAllSteps();
  const auto pt = [&](qsizetype k) { return v[size_t(k)]->EndLocation; };
  const auto count = [&] { return qsizetype(v.size()); };
  qsizetype Start = 0;
  bool Rotated = !IsValidPolygon;
  try {
    while (Start <= count() - 4) {
      const qsizetype IX = monotoneRun(v, Start, false);
      const qsizetype IY = IX - Start < 4 ? IX : monotoneRun(v, Start, true);
      const qsizetype RunEnd = std::min(IX, IY);
      if (RunEnd - Start < 4) {
        Start += std::max<qsizetype>(RunEnd - Start, 1);
        continue;
      }
      qsizetype E = RunEnd + 1, K = Start;
      Circle circle;
      TQelPoint Pq, Pm;
      do {
        --E;
        const TQelPoint P0 = pt(Start), Pe = pt(E);
        Pq = pt(Start + (E - Start) / 3);
        Pm = pt(Start + (2 * (E - Start)) / 3);
        const TQelPoint M1 = P0.MidPoint(Pm), M2 = Pq.MidPoint(Pe);
        TQelPoint B1 = Pm, B2 = Pe;
        B1.Rotate90(true, M1.X, M1.Y);
        B2.Rotate90(true, M2.X, M2.Y);
        TQelPoint C;
        const int16_t code = LineIntersection(M1, B1, M2, B2, C);
        K = Start;
        if (code >= 0 && std::fabs(std::fabs(C.AngleTo(P0)) - std::fabs(C.AngleTo(Pe))) > 5) {
          circle.C = C;
          circle.R = roundToNm(Pe.DistanceBetween(C));
          for (; K <= E; ++K) {
            if (!rEqual(circle, pt(K), 5000)) break;
            if (K > Start && !rEqual(circle, pt(K - 1).MidPoint(pt(K)), 5000)) break;
            if (K > Start && K < E) {
              const double ratio = pt(K).DistanceBetween(pt(K - 1)) / pt(K).DistanceBetween(pt(K + 1));
              if (!(ratio >= 0.25 && ratio <= 4)) break;
            }
          }
        }
      } while (!(E - Start < 4 || K == E + 1));
      if (E - Start < 4) {
        ++Start;
        continue;
      }
      if (IsValidPolygon && !Rotated) {
        // A run may wrap past the end of the list: start the list after it and look again.
        std::rotate(v.begin(), v.begin() + std::min<qsizetype>(E + 1, count()), v.end());
        Rotated = true;
        Start = 0;
        continue;
      }
      const TQelPoint C = circle.C;
      circle.q = Pm.X > C.X ? (Pm.Y > C.Y ? 1 : 4) : (Pm.Y > C.Y ? 2 : 3);
      const bool ccw = circle.q <= 2 ? Pm.X < Pq.X : Pm.X > Pq.X;
      TQelPolyStepItem& arc = *v[size_t(E)];
      arc.SetPolyStepType(ccw ? psCCWArc : psCWArc);
      arc.Center = C;
      arc.EndLocation = snapToQuadrant(circle, arc.EndLocation);
      v.erase(v.begin() + Start + 1, v.begin() + E);
      // Backward extension: the step before may end on the circle too.
      const TQelPoint Q = pt(Start == 0 ? count() - 1 : Start - 1);
      const TQelPoint M = Q.MidPoint(pt(Start));
      if (rEqual(circle, Q, 1000) && rEqual(circle, M, 1000)) {
        v.erase(v.begin() + Start);
      } else {
        v[size_t(Start)]->EndLocation = snapToQuadrant(circle, pt(Start));
        ++Start;
      }
      // Closing extension: the arc may run on to the first vertex.
      if (IsValidPolygon && Start == count() - 1 && !v[0]->IsArc()) {
        const TQelPoint last = pt(count() - 1), p0 = pt(0);
        const TQelPoint M0{int32_t((int64_t(last.X) + p0.X) / 2), int32_t((int64_t(last.Y) + p0.Y) / 2)};
        if (rEqual(circle, p0, 1000) && rEqual(circle, M0, 1000)) {
          v.back()->EndLocation = p0;
          v.erase(v.begin());
        }
      }
      ++Start;
    }
  } catch (...) {
    putAllSteps(v);
    throw;
  }
  putAllSteps(v);
}

// ---------------------------------------------------------------------------------------------
// Self-intersection split

std::unique_ptr<TQelListPolyStep> TQelListPolyStep::SplitSelfIntersectingPolygon() {
  const qsizetype count = Count();
  if (count == 0) return nullptr;
  struct Span {
    TQelBox box;
    qsizetype index;
  };
  std::vector<Span> spans(static_cast<size_t>(count));
  std::vector<TQelPoint> S(static_cast<size_t>(count));
  for (qsizetype k = 0; k < count; ++k) {
    S[size_t(k)] = startOf(k);
    spans[size_t(k)] = {spanBox(S[size_t(k)], GetItem(k)->EndLocation), k};
  }
  // A crossing lies in the closed end-point boxes of both steps, so only pairs whose boxes meet
  // are tested: sorted by west edge, each step meets the ones that start before its east edge.
  std::vector<Span> byWest = spans;
  std::sort(byWest.begin(), byWest.end(), [](const Span& a, const Span& b) { return a.box.W < b.box.W; });

  const auto crossing = [&](qsizetype I, qsizetype J, TQelPoint& X) {
    const TQelPolyStepItem& a = *GetItem(I);
    const TQelPolyStepItem& b = *GetItem(J);
    const TQelPoint SI = S[size_t(I)], EI = a.EndLocation, SJ = S[size_t(J)], EJ = b.EndLocation;
    if (!a.IsArc() && !b.IsArc()) return LineIntersection(SI, EI, SJ, EJ, X) == 2;
    if (a.IsArc() != b.IsArc()) {
      const TQelPolyStepItem& arc = a.IsArc() ? a : b;
      const TQelPoint arcStart = a.IsArc() ? SI : SJ;
      const TQelPoint l1 = a.IsArc() ? SJ : SI, l2 = a.IsArc() ? EJ : EI;
      return SegmentArcIntersection(l1, l2, arcStart, 0, X, arc.Radius(), EI, arc.Center, arc.EndLocation) == 0;
    }
    if (a.Center == b.Center) {
      X = EI;
      return EI == SJ;
    }
    TQelPoint p1, p2;
    if (CircleCircleIntersection(a.Center, b.Center, p1, p2, a.Radius(), b.Radius()) != 0) return false;
    const TQelBox boxI = spanBox(SI, EI), boxJ = spanBox(SJ, EJ);
    if (boxI.PointInside(p1) && boxJ.PointInside(p1)) {
      X = p1;
      return true;
    }
    if (boxI.PointInside(p2) && boxJ.PointInside(p2)) {
      X = p2;
      return true;
    }
    return false;
  };

  qsizetype bestI = -1, bestJ = count / 2;
  TQelPoint bestX;
  const auto sideOf = [&](qsizetype I, qsizetype J) { return std::min(J - I, count - J + I); };
  // Among crossings whose smaller side is short enough, the one with the fewest steps wins; the
  // pairs were tested in the order of I, then J, and among equals the last one found won.
  const auto better = [&](qsizetype I, qsizetype J) {
    const qsizetype h = sideOf(I, J), hb = sideOf(bestI, bestJ);
    if (h != hb) return h < hb;
    return bestI < 0 || I > bestI || (I == bestI && J > bestJ);
  };
  const qsizetype bound = sideOf(bestI, bestJ);
  for (size_t a = 0; a < byWest.size(); ++a) {
    for (size_t b = a + 1; b < byWest.size() && byWest[b].box.W <= byWest[a].box.E; ++b) {
      if (byWest[b].box.S > byWest[a].box.N || byWest[b].box.N < byWest[a].box.S) continue;
      const qsizetype I = std::min(byWest[a].index, byWest[b].index), J = std::max(byWest[a].index, byWest[b].index);
      if (J < I + 2 || (I == 0 && J == count - 1)) continue;
      if (sideOf(I, J) > bound || !better(I, J)) continue;
      TQelPoint X;
      if (crossing(I, J, X)) {
        bestI = I;
        bestJ = J;
        bestX = X;
      }
    }
  }
  if (bestI < 0) return nullptr;

  auto L = std::make_unique<TQelListPolyStep>();
  Steps v = takeAllSteps();
  Steps rest;
  const auto copyOf = [&](qsizetype k, bool endAtX) {
    auto c = std::make_unique<TQelPolyStepItem>(*v[size_t(k)]);
    if (endAtX) c->EndLocation = bestX;
    return c;
  };
  if (bestJ - bestI < count - bestJ + bestI) {
    L->Add(copyOf(bestJ, true));
    L->Add(copyOf(bestI, false));
    for (qsizetype k = bestI + 1; k < bestJ; ++k) L->Add(std::move(v[size_t(k)]));
    v[size_t(bestI)]->EndLocation = bestX;
    for (auto& s : v)
      if (s) rest.push_back(std::move(s));
  } else {
    for (qsizetype k = 0; k < bestI; ++k) L->Add(std::move(v[size_t(k)]));
    L->Add(copyOf(bestI, true));
    L->Add(copyOf(bestJ, false));
    for (qsizetype k = bestJ + 1; k < count; ++k) L->Add(std::move(v[size_t(k)]));
    v[size_t(bestJ)]->EndLocation = bestX;
    for (auto& s : v)
      if (s) rest.push_back(std::move(s));
  }
  putAllSteps(rest);
  return L;
}
