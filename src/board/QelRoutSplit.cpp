// Cutting the rout paths of a contour layer where a stepped board touches its neighbours or the
// panel frame, and where break-off tabs hold it.

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"

#include <cmath>
#include <memory>

namespace {

constexpr int32_t kRoutLayer = 256;
constexpr int32_t kMinSplitToolWidth = 500000;  // thinner tools cut slots, not the board free
constexpr int32_t kMinRoutToolWidth = 110000;   // the smallest rout tool
constexpr int32_t kSmallSegment = 20000;
constexpr int32_t kBoxMargin = 50000;

int32_t toolWidth(const TQelFeature& f) {
  if (const auto* tool = dynamic_cast<const TQelShDrillTool*>(f.Shape())) return tool->Width();
  return f.Shape() ? f.Shape()->BoundBox.GetWidth() : 0;
}

TQelFeSlotItem* qualifyingPath(TQelFeature* f) {
  auto* slot = dynamic_cast<TQelFeSlotItem*>(f);
  if (!slot) return nullptr;
  const QString& n = slot->Name();
  if (n.compare(QLatin1String("outer"), Qt::CaseInsensitive) != 0 &&
      n.compare(QLatin1String("SlotUnPlated"), Qt::CaseInsensitive) != 0)
    return nullptr;
  return toolWidth(*slot) >= kMinSplitToolWidth ? slot : nullptr;
}

// The boxes and outline shared by the trimming of every kept path's ends.
struct TrimContext {
  bool SplitX = false;
  bool SplitY = false;
  bool AllowRouteOutsideBoundBox = false;
  TQelBox BoxX;
  TQelBox BoxY;
  int32_t W = 0;
  const TQelListPolyStep* Outline = nullptr;

  bool outside(TQelPoint p) const {
    return (SplitX && !BoxX.PointInside(p)) || (SplitY && !BoxY.PointInside(p));
  }

  // The side of the box to cut at, seen from I towards O; false when there is none to use.
  bool side(TQelPoint O, TQelPoint I, TQelPoint& P1, TQelPoint& P2, const TQelBox*& box) const {
    P1 = P2 = QelNoPoint;
    if (SplitX && BoxX.NearestSideToPointOutSide(O, I, P1, P2) && P1 != QelNoPoint &&
        P1.Y == P2.Y) {
      box = &BoxX;
      return true;
    }
    P1 = P2 = QelNoPoint;
    if (SplitY && BoxY.NearestSideToPointOutSide(O, I, P1, P2) && P1 != QelNoPoint &&
        P1.X == P2.X) {
      box = &BoxY;
      return true;
    }
    return false;
  }

  // X seen from across the box: when that lies outside the board, X is on a stretch where the
  // board has no neighbour to hold it, so the cut stops half a tool short.
  bool testOutside(TQelPoint X, TQelPoint P1, TQelPoint P2, const TQelBox& box) const {
    TQelPoint t = X;
    if (P1.Y == P2.Y)
      t.Y = P1.Y == box.S ? checkedAdd(t.Y, box.GetHeight()) : checkedSub(t.Y, box.GetHeight());
    else
      t.X = P1.X == box.W ? checkedAdd(t.X, box.GetWidth()) : checkedSub(t.X, box.GetWidth());
    return !Outline || !Outline->PointInPolygon(t);
  }

  // Trims the start (AtStart) or the finish of P; false when the step there was deleted.
  void trim(TQelFeSlotItem& P, bool AtStart) const {
    TQelListPolyStep& steps = P.Segments();
    const qsizetype index = AtStart ? 0 : steps.Count() - 1;
    TQelPolyStepItem& step = *steps.GetItem(index);
    const TQelPoint O = AtStart ? P.Location() : step.EndLocation;
    TQelPoint I = AtStart ? step.EndLocation : P.GetPreviousEndLocation(index);
    const TQelPoint innerEnd = I;
    if (!step.IsArc() && outside(I)) I.Move(W, O);
    TQelPoint P1, P2;
    const TQelBox* box = nullptr;
    if (!side(O, I, P1, P2, box)) return;
    auto setEnd = [&](TQelPoint X) {
      if (AtStart)
        P.setStart(X);
      else
        step.EndLocation = X;
    };

    if (step.IsArc()) {
      TQelPoint C = O;
      C.Move(W / 2, I);
      TQelPoint X = QelNoPoint;
      const int found =
          NearestLineCircleIntersection(P1, P2, step.Center, false, 2, X, step.Radius(), C);
      if (found > 2 || X == QelNoPoint || !P.PointOnSegment(X, index)) {
        if (AtStart) P.setStart(innerEnd);
        steps.Delete(index);
        return;
      }
      if (testOutside(X, P1, P2, *box)) {
        const bool cw = AtStart ? step.PolyStepType() == psCCWArc : step.PolyStepType() == psCWArc;
        X.MoveAlongArc(W / 2, step.Center, cw);
      }
      setEnd(X);
      return;
    }

    TQelPoint X = QelNoPoint;
    if (LineIntersection(P1, P2, I, O, X) < 0) return;
    if (AllowRouteOutsideBoundBox && (X.Colocated(P1, W, W) || X.Colocated(P2, W, W))) {
      TQelPoint end = O;
      end.Move(W / 2, I);
      setEnd(end);
      return;
    }
    if (testOutside(X, P1, P2, *box)) X.Move(W / 2, O);
    setEnd(X);
  }
};

bool anyInside(const TQelBox& box, TQelPoint a, TQelPoint b) {
  return box.PointInside(a) || box.PointInside(b) || box.PointInside(a.MidPoint(b));
}

// Whether P, a point on the circle of the arc that starts at start, lies within the arc's sweep.
bool onArcSweep(TQelPoint start, const TQelPolyStepItem& arc, TQelPoint P) {
  const double a = arc.Center.AngleTo(start), b = arc.Center.AngleTo(P);
  double sweep = std::fabs(arc.CentralAngle(start));
  if (sweep == 0) sweep = 360;  // a full circle
  const double d = std::fmod((arc.PolyStepType() == psCCWArc ? b - a : a - b) + 720.0, 360.0);
  return d <= sweep;
}

// Whether some point of P's step at index lies in the box. Both ends outside is not enough to
// call a step outside: with tight board corners the box lies inside the corner arcs' ends, and
// the whole side between them runs across it.
bool stepMeetsBox(const TQelFeSlotItem& P, qsizetype index, const TQelBox& box) {
  const TQelPolyStepItem& step = *P.Segments().GetItem(index);
  const TQelPoint start = P.GetPreviousEndLocation(index);
  if (box.PointInside(start) || box.PointInside(step.EndLocation)) return true;
  if (!step.IsArc()) return box.InterSectsWithLine(start, step.EndLocation);
  // An arc that enters the box from outside crosses one of its sides.
  const TQelPoint corners[5] = {box.SW(), box.SE(), box.NE(), box.NW(), box.SW()};
  const QPointF c(step.Center.X, step.Center.Y);
  for (int k = 0; k < 4; ++k) {
    TQelPoint p1, p2;
    if (!LineCircleIntersection(QPointF(corners[k].X, corners[k].Y),
                                QPointF(corners[k + 1].X, corners[k + 1].Y), c, step.Radius(), true,
                                p1, p2))
      continue;
    for (const TQelPoint p : {p1, p2})
      if (p != QelNoPoint && onArcSweep(start, step, p)) return true;
  }
  return false;
}

bool stepOutside(const TQelFeSlotItem& P, qsizetype index, const TrimContext& ctx) {
  return (ctx.SplitX && !stepMeetsBox(P, index, ctx.BoxX)) ||
         (ctx.SplitY && !stepMeetsBox(P, index, ctx.BoxY));
}

}  // namespace

void TQelLayerItem::SplitAlongBoundBox(TQelPoint AOutsideLimit,
                                       bool SplitX,
                                       bool SplitY,
                                       bool AllowRouteOutsideBoundBox) {
  if (LayerID() != kRoutLayer || !(SplitX || SplitY) || FSets.IsEmpty()) return;
  const TQelBox L = CalculateBoundingBox(false);
  TQelBox inner = L;
  inner.Expand(-kBoxMargin);
  TQelListFeature& fs = FSets.Last()->FFeatures;

  std::unique_ptr<TQelListPolyStep> outline;
  for (qsizetype i = 0; i < fs.Count() && !outline; ++i)
    if (const TQelFeSlotItem* p = qualifyingPath(fs.GetItem(i)))
      outline = p->Segments().Clone(TQelPoint(), 0, false);

  int32_t W = 0;
  qsizetype i = 0;
  while (i < fs.Count()) {
    TQelFeSlotItem* P = qualifyingPath(fs.GetItem(i));
    if (!P) {
      ++i;
      continue;
    }
    if (P->IsValidPolygon(0, 0)) {
      TQelBox fit = L;
      if (SplitY && AOutsideLimit.Y < P->RouteWidth()) fit.Expand(-kBoxMargin, 0);
      if (SplitX && AOutsideLimit.X < P->RouteWidth()) fit.Expand(0, -kBoxMargin);
      P->Segments().FitInBoundBox(fit);
      P->setStart(P->GetEndLocation());
    }
    W = toolWidth(*P);
    std::unique_ptr<TQelFeSlotItem> piece =
        P->SplitAlongBoundBox(inner, SplitY, SplitX, SplitY, SplitX);
    const QString name = P->Name();
    bool deleted = false;
    if (P->Segments().Count() == 0) {
      fs.Delete(i);
      deleted = true;
    } else {
      P->CalculateBoundingBox();
    }
    if (piece) {
      piece->SetName(name);
      piece->CalculateBoundingBox();
      fs.Insert(deleted ? i : i + 1, std::move(piece));
      if (deleted) i = std::max<qsizetype>(0, i - 1);
      continue;  // the same path again, until no further piece comes
    }
    if (!deleted) ++i;
  }
  if (fs.IsEmpty()) return;

  TrimContext ctx;
  ctx.SplitX = SplitX;
  ctx.SplitY = SplitY;
  ctx.AllowRouteOutsideBoundBox = AllowRouteOutsideBoundBox;
  ctx.W = W;
  ctx.Outline = outline.get();
  ctx.BoxX = L;
  ctx.BoxX.S = checkedSub(L.S, checkedSub(AOutsideLimit.X, W));
  ctx.BoxX.N = checkedAdd(L.N, checkedSub(AOutsideLimit.X, W));
  ctx.BoxY = L;
  ctx.BoxY.W = checkedSub(L.W, checkedSub(AOutsideLimit.Y, W));
  ctx.BoxY.E = checkedAdd(L.E, checkedSub(AOutsideLimit.Y, W));

  for (qsizetype k = fs.Count() - 1; k >= 0; --k) {
    TQelFeSlotItem* P = qualifyingPath(fs.GetItem(k));
    if (!P || P->Segments().Count() == 0) continue;
    TQelListPolyStep& steps = P->Segments();
    bool changed = true;
    while (steps.Count() > 1 && changed) {
      changed = false;
      if (stepOutside(*P, steps.Count() - 1, ctx)) {
        steps.Delete(steps.Count() - 1);
        changed = true;
      }
    }
    if (steps.Count() > 1 && stepOutside(*P, 0, ctx)) {
      P->setStart(steps.First()->EndLocation);
      steps.Delete(0);
    }
    const TQelPoint s = P->Location();
    const TQelPoint e = steps.First()->EndLocation;
    const bool keepX = !SplitX || steps.Count() > 1 || anyInside(ctx.BoxX, s, e);
    const bool keepY = !SplitY || anyInside(ctx.BoxY, s, e);
    if (!(keepX && keepY)) {
      fs.Delete(k);
      continue;
    }
    ctx.trim(*P, true);
    if (steps.Count() == 0) {
      fs.Delete(k);
      continue;
    }
    ctx.trim(*P, false);
    P->CalculateBoundingBox();
  }
}

bool TQelLayerItem::SplitOnTab(const TQelFeTabItem& ATab, TQelPoint AOffset) {
  if (LayerID() != kRoutLayer) return false;
  bool result = false;
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    TQelListFeature& fs = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      auto* S = dynamic_cast<TQelFeSlotItem*>(fs.GetItem(i));
      if (!S || toolWidth(*S) < kMinRoutToolWidth) continue;
      std::unique_ptr<TQelShape> overlapShape;  // outlives the tab that points to it
      std::unique_ptr<TQelFeTabItem> overlapTab;
      const bool wasClosed = S->IsValidPolygon(0, 0);
      std::unique_ptr<TQelFeSlotItem> piece =
          S->SplitOnTab(ATab, AOffset, overlapTab, overlapShape);
      // A closed path is opened at the tab without a second piece; it was cut all the same.
      if (wasClosed && !S->IsValidPolygon(0, 0)) result = true;
      S->RemoveSmallSegments(kSmallSegment);
      const bool cut = piece != nullptr;
      if (piece) {
        piece->RemoveSmallSegments(kSmallSegment);
        fs.Insert(i + 1, std::move(piece));
        result = true;
      }
      if (overlapTab && SplitOnTab(*overlapTab, AOffset)) result = true;
      if (cut) break;  // the rest of this set is not examined
    }
  }
  return result;
}
