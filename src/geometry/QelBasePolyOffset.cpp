// Contour offsetting and the clean-ups it and other callers use: clipping into a box, arc radius
// repair, quadrant splitting, short-step removal and merging collinear lines.
#include "geometry/QelBasePolygon.h"

#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kRadiusRetries = 25000;  // NLCI: radii tried in steps of 1 nm

struct Line {
  TQelPoint P1;
  TQelPoint P2;
};

TQelBox spanBox(TQelPoint a, TQelPoint b) {
  return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Moves a line sideways by AOffset: outward for a positive offset whatever the orientation.
Line offsetLine(TQelPoint a, TQelPoint b, int32_t AOffset, int dir) {
  const double angle = a.AngleTo(b) - dir * 90.0;
  a.Move(AOffset, angle);
  b.Move(AOffset, angle);
  return {a, b};
}

int nlci(TQelPoint A, TQelPoint B, TQelPoint C, TQelPoint& X, double radius, TQelPoint ref) {
  return NearestLineCircleIntersection(A, B, C, false, kRadiusRetries, X, radius, ref);
}

int sign(const TQelPolyStepItem& s) { return s.PolyStepType() == psCCWArc ? 1 : -1; }

// Widens the box of the step ends by the points where an arc passes an axis direction of its
// centre: an arc sweeping past 90 degrees bulges above both of its ends. An arc whose start lies
// off its circle (radii that disagree) has no such bulge to speak of and adds nothing.
void addArcExtremes(const TQelPolyStepItem& s, TQelPoint start, TQelBox& box) {
  const double r = s.Radius();
  if (std::fabs(s.Center.DistanceBetween(start) - r) > 25000) return;
  const double from = s.Center.AngleTo(start), sweep = s.CentralAngle(start);
  const auto clamp32 = [](double v) { return int32_t(std::clamp(std::round(v), -2147483647.0, 2147483647.0)); };
  for (int axis = 0; axis < 4; ++axis) {
    const double turn = sweep >= 0 ? axis * 90.0 - from : from - axis * 90.0;
    if (std::fmod(std::fmod(turn, 360.0) + 360.0, 360.0) > std::fabs(sweep)) continue;
    const double x = s.Center.X + (axis == 0 ? r : axis == 2 ? -r : 0.0);
    const double y = s.Center.Y + (axis == 1 ? r : axis == 3 ? -r : 0.0);
    box.Union(TQelPoint(clamp32(x), clamp32(y)));
  }
}

QString deletedEdge(TQelPoint p) { return QStringLiteral("\n\r") + p.AsText() + QStringLiteral(" (edge deleted)"); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Offset

QString TQelListPolyStep::Offset(int32_t AOffset, bool KeepSmall) {
  QString log;
  if (AOffset == 0 || Count() <= 2) return log;
  const int32_t absOffset = AOffset < 0 ? checkedNeg(AOffset) : AOffset;
  const int dir = GetIsClockWise() ? -1 : 1;

  // A short arc with a small sweep is offset as its chord.
  const auto flattenShortArc = [&](TQelPolyStepItem& step, TQelPoint start) {
    if (step.IsArc() && start.DistanceBetween(step.EndLocation) < absOffset &&
        std::fabs(step.CentralAngle(start)) < 30)
      step.SetPolyStepType(psLine);
  };
  const auto offsetRadius = [&](const TQelPolyStepItem& step) {
    return step.Radius() + double(dir) * sign(step) * AOffset;
  };

  // The grown outline is clipped into this box below: it must hold the arcs whole, not only their
  // ends, or an arc that bulges past its ends is cut flat.
  TQelBox OrigBox = BoundBox();
  if (AOffset > 0) {
    for (qsizetype i = 0; i < Count(); ++i)
      if (GetItem(i)->IsArc()) addArcExtremes(*GetItem(i), startOf(i), OrigBox);
    OrigBox.Expand(AOffset);
  }

  double rPrev = 0;
  int signPrev = 0;
  if (First()->IsArc()) {
    signPrev = sign(*First());
    rPrev = offsetRadius(*First());
    if (rPrev <= 0) First()->SetPolyStepType(psLine);
  }
  const TQelPoint FirstEnd = First()->EndLocation;
  flattenShortArc(*First(), Last()->EndLocation);
  Line PrevLine{};
  // Also when the short-arc rule just made step 0 a line, so the first join has a line to meet.
  if (!First()->IsArc()) PrevLine = offsetLine(Last()->EndLocation, FirstEnd, AOffset, dir);
  Line SavedPrevLine = PrevLine;

  TQelPoint PrevPrev, Prev, Cur, X = FirstEnd;
  qsizetype Index = 0;
  while (Index < Count()) {
    PrevPrev = (Index == 0 && Count() >= 2) ? GetItem(Count() - 2)->EndLocation : Prev;
    Prev = Index == 0 ? Last()->EndLocation : Cur;
    Cur = GetItem(Index)->EndLocation;
    TQelPolyStepItem* current = GetItem(Index);
    TQelPolyStepItem* next = GetItemNext(Index);
    flattenShortArc(*next, Cur);
    const int signNext = next->PolyStepType() == psCCWArc ? 1 : -1;

    if (!next->IsArc()) {
      TQelPoint A = Cur;
      TQelPoint B = Index == Count() - 1 ? FirstEnd : next->EndLocation;
      const Line AB = offsetLine(A, B, AOffset, dir);
      A = AB.P1;
      B = AB.P2;
      if (!current->IsArc()) {
        LineIntersection(PrevLine.P1, PrevLine.P2, A, B, X);
      } else {
        const TQelPoint C = current->Center;
        const double R = current->Radius();
        if (Index < Count() - 1 && std::fabs(next->EndLocation.DistanceBetween(C) - R) <= 25000 &&
            Cur.DistanceBetween(next->EndLocation) < R / 5) {
          // The next line is a chord of this arc: the arc takes it over.
          log += deletedEdge(next->EndLocation);
          current->EndLocation = next->EndLocation;
          Delete(Index + 1);
          continue;
        }
        int n = nlci(A, B, C, X, rPrev, A);
        if (n >= 1) {
          rPrev += n;
          n = nlci(A, B, C, X, rPrev, A);
          if (n >= 1) {
            // The offset circle misses the offset line: bridge the gap with a line.
            rPrev -= n;
            A.Move(-(absOffset / 2), B);
            nlci(C, A, C, X, rPrev, C);
            Insert(Index + 1, std::make_unique<TQelPolyStepItem>(Cur));
            B = A;
            A = X;
          }
        }
      }
      SavedPrevLine = PrevLine;
      PrevLine = {A, B};
    } else {
      const TQelPoint C2 = next->Center;
      double rNext = next->Radius();
      if (Index < Count() - 1) rNext += double(dir) * signNext * AOffset;
      if (rNext <= 0) {
        // The next arc collapses.
        const TQelPoint P4 = Index == Count() - 2 ? FirstEnd : GetItem((Index + 2) % Count())->EndLocation;
        bool merged = false;
        if (Index < Count() - 1 && !GetItem((Index + 2) % Count())->IsArc()) {
          TQelPoint Y;
          if (LineIntersection(Prev, Cur, next->EndLocation, P4, Y) >= 0 && Cur.Colocated(Y, absOffset, absOffset)) {
            current->EndLocation = Y;
            Delete(Index + 1);
            merged = true;
          }
        }
        if (!merged) next->SetPolyStepType(psLine);
        continue;
      }
      if (!current->IsArc()) {
        const double R2 = next->Radius();
        const double d1 = Prev.DistanceBetween(C2), d2 = Cur.DistanceBetween(C2);
        if (Index >= 2 && std::fabs(d1 - R2) <= 25000 && std::fabs(d2 - R2) <= 25000 &&
            Prev.DistanceBetween(Cur) < R2 / 5 && std::fabs(d1 - d2) < Cur.DistanceBetween(Prev) / 2) {
          // This line is a short chord of the next arc: drop it and redo the step before.
          log += deletedEdge(Cur);
          Delete(Index);
          GetItem(Index - 1)->EndLocation = Prev;
          PrevLine = SavedPrevLine;
          --Index;
          Cur = PrevPrev;
          continue;
        }
        int n = nlci(PrevLine.P1, PrevLine.P2, C2, X, rNext, PrevLine.P2);
        if (n >= 1) {
          // A tangent side that rounding moved a few nm off the circle grows the radius by just
          // that much, as the arc-to-line join does; a full 25000 nm made every such corner 25 um
          // too large, depending on how the outline was turned. A circle out of reach gets 25000.
          const int grow = std::min(n, 25000);
          rNext += grow;
          n = nlci(PrevLine.P1, PrevLine.P2, C2, X, rNext, PrevLine.P2);
          if (n >= 1) {
            rNext -= grow;
            PrevLine.P2.Move(-(absOffset / 2), startOf(Index));
            PrevLine.P1 = PrevLine.P2;
            PrevLine.P2.Move(25000, C2);
            nlci(PrevLine.P1, PrevLine.P2, C2, X, rNext, PrevLine.P2);
            current->EndLocation = PrevLine.P1;
            Insert(Index + 1, std::make_unique<TQelPolyStepItem>(X));
            PrevLine.P2 = X;
            ++Index;
          }
        }
      } else {
        const TQelPoint C = current->Center;
        TQelPoint P = Cur;
        P.Move(double(dir) * signPrev * AOffset, current->AngleFromCenter());
        double gap = NearestCircleCircleIntersection(C, C2, P, X, rPrev, rNext);
        TQelBox Box = spanBox(Cur, next->EndLocation);
        const double grow = double(dir) * signPrev * AOffset;
        if (grow >= 1) Box.Expand(static_cast<int32_t>(grow));
        if ((C.Colocated(C2, 25000, 25000) && !Box.PointInside(X) && signPrev == signNext && Count() > 2) ||
            gap == -DBL_MAX) {
          log += deletedEdge(Cur);
          Delete(Index);
          continue;
        }
        if (std::fabs(gap) > 1e-12 && gap >= -25000 && gap <= 25000) {
          if (gap > 0) {
            rPrev += gap;
            rNext += gap;
          } else if (rPrev < rNext) {
            rPrev -= gap;
            rNext += gap;
          } else {
            rPrev += gap;
            rNext -= gap;
          }
          gap = NearestCircleCircleIntersection(C, C2, P, X, rPrev, rNext);
        }
        if (std::fabs(gap) > 1e-12) {
          PrevLine = {X, Cur};
          if (rNext > rPrev) {
            PrevLine.P2.Move(absOffset, X);
            X.Move(std::fabs(gap), C);
          } else {
            PrevLine.P2.Move(absOffset, C2);
          }
          Insert(Index + 1, std::make_unique<TQelPolyStepItem>(PrevLine.P2));
        }
      }
      signPrev = signNext;
      rPrev = rNext;
    }
    TQelPolyStepItem* done = GetItem(Index);
    done->EndLocation = X;
    flattenShortArc(*done, startOf(Index));
    ++Index;
  }

  if (Count() > 0) {
    SplitMultiQuadrantArcs();
    TQelBox Box2 = BoundBox();
    Box2.Expand(-25000);
    const TQelBoxCheckResult check = OrigBox.Check(Box2);
    if (AOffset > 0 && check != crSurrounds && check != crIdentical) FitInBoundBox(OrigBox);
    FixRadiusMissMatch();
    Box2 = BoundBox();
    int32_t ALimit = 0;
    if (!KeepSmall && int64_t(Box2.GetWidth()) >= 3 * int64_t(absOffset) &&
        int64_t(Box2.GetHeight()) >= 3 * int64_t(absOffset))
      ALimit = absOffset / 3 + 20000;
    RemoveSmallSegments(ALimit);
  }
  return log;
}

// ---------------------------------------------------------------------------------------------
// Clean-ups

void TQelListPolyStep::FitInBoundBox(const TQelBox& ABoundBox) {
  if (Count() == 0 || ABoundBox.Check(BoundBox()) == crSurrounds) return;
  for (int e = 0; e < 4; ++e) {
    TQelPoint E1, E2;
    ABoundBox.GetEdgesByIndex(e, E1, E2);
    const qsizetype n = Count();
    TQelPoint prev = Last()->EndLocation;
    for (qsizetype k = 0; k < n; ++k) {
      const TQelPolyStepItem& s = *GetItem(k);
      const bool prevIn = ABoundBox.PointInsideEdge(e, prev);
      const bool endIn = ABoundBox.PointInsideEdge(e, s.EndLocation);
      if (prevIn && endIn) {
        Add(std::make_unique<TQelPolyStepItem>(s));
      } else if (prevIn != endIn) {
        TQelPoint crossing = s.EndLocation;
        if (s.IsArc())
          SegmentArcIntersection(E1, E2, prev, 100, crossing, s.Radius(), s.EndLocation, s.Center, s.EndLocation);
        else
          LineIntersection(E1, E2, prev, s.EndLocation, crossing);
        auto cut = std::make_unique<TQelPolyStepItem>(s);
        cut->EndLocation = crossing;
        if (!prevIn) {
          cut->SetPolyStepType(psLine);  // runs along the edge to where the contour comes back
          Add(std::move(cut));
          Add(std::make_unique<TQelPolyStepItem>(s));
        } else {
          Add(std::move(cut));
        }
      }
      prev = s.EndLocation;
    }
    std::vector<std::unique_ptr<TQelPolyStepItem>> all = takeAllSteps();
    all.erase(all.begin(), all.begin() + n);
    putAllSteps(all);
    if (Count() == 0) break;
  }
}

void TQelListPolyStep::FixRadiusMissMatch() {
  for (qsizetype i = 0; i < Count(); ++i) {
    TQelPolyStepItem& s = *GetItem(i);
    if (!s.IsArc()) continue;
    const TQelPoint start = startOf(i);
    const double diff = s.Radius() - start.DistanceBetween(s.Center);
    if (std::fabs(diff) > 10000) {
      TQelPoint P = s.EndLocation;
      P.Move(diff, s.Center);
      Insert(i + 1, std::make_unique<TQelPolyStepItem>(s.EndLocation));
      s.EndLocation = P;
      ++i;  // the inserted line needs no repair
    }
  }
}

void TQelListPolyStep::SplitMultiQuadrantArcs() {
  if (Count() == 0) return;
  SplitMultiQuadrantArcs(Last()->EndLocation);
}

void TQelListPolyStep::SplitMultiQuadrantArcs(TQelPoint AStartLoc) {
  int splits = 0;  // per arc; a whole turn needs at most five
  for (qsizetype i = 0; i < Count(); ++i) {
    TQelPolyStepItem* s = GetItem(i);
    if (!s->IsArc()) {
      splits = 0;
      continue;
    }
    const TQelPoint start = i == 0 ? AStartLoc : GetItem(i - 1)->EndLocation;
    const TQuadrant Qs = s->Center.QuadrantTo(start);
    const TQuadrant Qe = s->QuadrantFromCenter();
    if (splits < 8 && ((Qs * Qe).IsEmpty() || std::fabs(s->CentralAngle(start)) > 90)) {
      TQelPoint P = s->Center;
      P.Move(s->Radius(), double(s->QuadrantLimit(Qs)));
      if (P.Colocated(start, 20000, 20000))
        Insert(i, std::make_unique<TQelPolyStepItem>(P));
      else
        Insert(i, std::make_unique<TQelPolyStepItem>(P, s->Center, s->PolyStepType()));
      if (P.Colocated(s->EndLocation, 20000, 20000)) s->SetPolyStepType(psLine);
      ++splits;
      continue;  // the loop's increment moves on to the arc, which now starts at P
    }
    splits = 0;
  }
}

void TQelListPolyStep::RemoveSmallSegments(int32_t ALimit) {
  qsizetype Index = 0;
  while (Index < Count() && Count() > 1) {
    const qsizetype next = (Index + 1) % Count();
    TQelPolyStepItem* cur = GetItem(Index);
    if (!cur->EndLocation.Colocated(GetItem(next)->EndLocation, ALimit, ALimit)) {
      ++Index;
      continue;
    }
    const TQelPoint StartThis = startOf(Index);
    const TQelPoint StartSegment = GetItem(next)->EndLocation;
    TQelPolyStepItem* Segment = GetItem((next + 1) % Count());
    Delete(next);
    if (ALimit > 10 && Segment != cur) {
      cur->EndLocation = cur->Intersection(StartThis, StartSegment, *Segment);
      if (cur->IsArc()) FixArcCenter(StartThis, cur->EndLocation, cur->Center, cur->Center);
      if (Segment->IsArc()) FixArcCenter(cur->EndLocation, Segment->EndLocation, Segment->Center, Segment->Center);
    }
  }
}

void TQelListPolyStep::MergeSplittedLines() {
  if (Count() <= 2) return;
  TQelPolyStepItem* A = GetItem(0);
  TQelPolyStepItem* B = GetItem(1);
  qsizetype i = 0;
  // Two steps cannot be merged any further; stopping there also keeps A, B and C apart.
  while (i < Count() && Count() > 2) {
    TQelPolyStepItem* C = GetItem((i + 2) % Count());
    if (C == A || C == B) break;
    const bool lines = !B->IsArc() && !C->IsArc();
    if (lines && B->EndLocation.IsLocatedOnLine(A->EndLocation, C->EndLocation, 0)) {
      Remove(B);
      B = C;
    } else if (lines && C->EndLocation.IsLocatedOnLine(A->EndLocation, B->EndLocation, 0)) {
      Remove(C);  // a step that turns back
    } else {
      ++i;
      A = B;
      B = C;
    }
  }
}

TQelPoint TQelPolyStepItem::Intersection(TQelPoint StartThis, TQelPoint StartSegment,
                                         const TQelPolyStepItem& Segment) const {
  const TQelPoint pairs[4][2] = {{EndLocation, StartSegment},
                                 {EndLocation, Segment.EndLocation},
                                 {StartThis, StartSegment},
                                 {StartThis, Segment.EndLocation}};
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (pairs[k][0].DistanceBetween(pairs[k][1]) < pairs[best][0].DistanceBetween(pairs[best][1])) best = k;
  const TQelPoint M = pairs[best][0].MidPoint(pairs[best][1]);
  TQelPoint c1 = QelNoPoint, c2 = QelNoPoint;
  const auto qf = [](TQelPoint p) { return QPointF(p.X, p.Y); };
  if (IsArc() && Segment.IsArc()) {
    if (CircleCircleIntersection(Center, Segment.Center, c1, c2, Radius(), Segment.Radius()) != 0) return M;
  } else if (IsArc()) {
    if (!LineCircleIntersection(qf(StartSegment), qf(Segment.EndLocation), qf(Center), Radius(), false, c1, c2))
      return M;
  } else if (Segment.IsArc()) {
    if (!LineCircleIntersection(qf(StartThis), qf(EndLocation), qf(Segment.Center), Segment.Radius(), false, c1,
                                c2))
      return M;
  } else {
    if (LineIntersection(StartThis, EndLocation, StartSegment, Segment.EndLocation, c1) < 0) return M;
    c2 = c1;
  }
  return c1.DistanceBetween(M) < c2.DistanceBetween(M) ? c1 : c2;
}
