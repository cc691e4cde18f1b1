// Turning raw routing into manufacturable contours: building slots from route-layer runs,
// offsetting by half the router width and judging the offset, splitting self-intersections,
// removing routing along a frame box and cutting the path at tabs.
#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <vector>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kOverlapTab = QStringLiteral("Overlaptab");

int32_t shapeWidth(const TQelShape* s) {
  if (const auto* p = dynamic_cast<const TQelShPrimitive*>(s)) return p->Width();
  if (const auto* t = dynamic_cast<const TQelShDrillTool*>(s)) return t->Width();
  return s ? s->BoundBox.GetWidth() : 0;
}

bool hasLongStep(const TQelListPolyStep& steps, TQelPoint start, double limit) {
  TQelPoint prev = start;
  for (qsizetype i = 0; i < steps.Count(); ++i) {
    if (steps.DistanceToPrevious(i, prev) >= limit) return true;
    prev = steps.GetItem(i)->EndLocation;
  }
  return false;
}

// The step list's own start when read as closed.
TQelPoint closedStart(const TQelListPolyStep& steps) {
  return steps.Count() > 0 ? steps.Last()->EndLocation : TQelPoint();
}

bool within(TQelPoint p, TQelPoint a, int32_t h) {
  return p.DistanceBetween(a) <= h;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers of the path

void TQelFeSlotItem::cleanSteps() {
  FSegments->ConvertLinesToArcs(true);
  FSegments->MergeSplittedLines();
  FSegments->RemoveSmallSegments(20000);
  // A hole drawn as two half arcs would stay two steps through the offset: too few for a polygon,
  // so no width would ever pass the offset check.
  FSegments->SplitMultiQuadrantArcs(FLocation);
}

void TQelFeSlotItem::rotateStart(qsizetype ACount) {
  const qsizetype n = FSegments->Count();
  if (n == 0) return;
  const qsizetype k = ACount % n;
  if (k == 0) return;
  std::vector<std::unique_ptr<TQelPolyStepItem>> steps = FSegments->takeAllSteps();
  std::rotate(steps.begin(), steps.begin() + k, steps.end());
  FSegments->putAllSteps(steps);
}

std::unique_ptr<TQelFeSlotItem> TQelFeSlotItem::takeTail(qsizetype AFrom, TQelPoint AStart) {
  auto tail = std::make_unique<TQelFeSlotItem>(AStart, FShape, FPlating);
  std::vector<std::unique_ptr<TQelPolyStepItem>> steps = FSegments->takeAllSteps();
  std::vector<std::unique_ptr<TQelPolyStepItem>> later(
      std::make_move_iterator(steps.begin() + AFrom), std::make_move_iterator(steps.end()));
  steps.resize(size_t(AFrom));
  FSegments->putAllSteps(steps);
  tail->FSegments->putAllSteps(later);
  return tail;
}

// ---------------------------------------------------------------------------------------------
// Building from a route layer

TQelFeSlotItem::TQelFeSlotItem(const TQelList& AFeatures,
                               qsizetype StartIndex,
                               TQelShDrillTool* ADrillTool,
                               TQelListPolyStep* AProfile)
    : TQelFeSlotItem(TQelPoint(), ADrillTool, false) {
  if (!ADrillTool) throw EAssertionFailed();
  const auto* start = dynamic_cast<const TQelFeature*>(AFeatures.GetItem(StartIndex));
  const int32_t T = start && start->Shape() ? start->Shape()->Tag() : 0;
  if (dynamic_cast<const TQelFeSegment*>(start) && T >= 60 && T <= 95) {
    FLocation = start->Location();
    // The start feature's tag counts the features that follow it in the run.
    const qsizetype last =
        std::min<qsizetype>(AFeatures.Count() - 1, StartIndex + std::max(0, start->Tag()));
    for (qsizetype k = StartIndex; k <= last; ++k) {
      const auto* item = AFeatures.GetItem(k);
      if (const auto* arc = dynamic_cast<const TQelFeArc*>(item)) {
        TQelPoint center;
        FixArcCenter(arc->Location(), arc->EndLocation(), arc->Center(), center);
        FSegments->AddArc(arc->EndLocation(), center, arc->ClockWise() ? psCWArc : psCCWArc);
      } else if (const auto* line = dynamic_cast<const TQelFeLine*>(item)) {
        FSegments->AddLine(line->EndLocation());
      }
    }
  }

  // A contour drawn with arcs of half a turn (a round hole as two halves) is a polygon only once
  // its arcs are cut at the quadrants, as the model keeps them elsewhere.
  if (T >= 80 && T <= 94 && FSegments->Count() > 0 &&
      FSegments->Last()->EndLocation.Colocated(FLocation, 100000, 100000))
    FSegments->SplitMultiQuadrantArcs(FLocation);
  const int32_t w = ADrillTool->Width();
  if (IsValidPolygon(100000, 100000) && T >= 80 && T <= 94) {
    const bool inner = T <= 89;
    int32_t offset = inner ? -(w / 2) : w / 2;
    SetName(inner ? QStringLiteral("Inner") : QStringLiteral("Outer"));
    if (!inner && AProfile) {
      AProfile->Clear();
      for (qsizetype i = 0; i < FSegments->Count(); ++i)
        AProfile->Add(FSegments->GetItem(i)->Clone(TQelPoint(), 0, false));
    }
    if (offset != 0) {
      cleanSteps();
      FIsClockwise = FSegments->GetIsClockWise();
      // The offset path closes on its start whatever gap the drawing left, so it is judged as the
      // closed path it ends up as: by the direction it really runs.
      FOriginallyClosed = true;
      std::unique_ptr<TQelListPolyStep> original;
      if (inner) original = FSegments->Clone(TQelPoint(), 0, false);
      const auto offsetSteps = [&] {
        FSegments->Offset(offset, true);  // its messages are of no use here
        if (FSegments->Count() > 0) FLocation = FSegments->Last()->EndLocation;
      };
      offsetSteps();
      if (inner) {
        // The cut-out is routed with an ever smaller inward offset until it is usable or the
        // router would overlap the outline by less than an eighth of its width.
        while (checkedAdd(w / 2, offset) < w / 8 && !OffsetValid(offset, *original)) {
          FSegments = original->Clone(TQelPoint(), 0, false);
          offset = checkedAdd(offset, 5000);
          offsetSteps();
        }
      }
      // The outer rout reaches the cutter's full width past the board: its path, half a width
      // out, with the cutter's half width around it. The box already holds that half width
      // unless the tool is the 0.1 mm stand-in, which the box leaves out; growing it again
      // made the route width, and every panel record of it, one and a half cutters.
      CalculateBoundingBox();
      if (!inner && RouteWidth() == 100000) BoundBox.Expand(offset);
    } else {
      CalculateBoundingBox();
    }
  } else {
    if (FSegments->Count() > 0) {
      if (T == 95) {
        SetName(QStringLiteral("Scoring"));
        ADrillTool->SetWidth(500000);
      } else if (T >= 60 && T <= 69) {
        FPlating = true;
        SetName(QStringLiteral("SlotPlated"));
        ADrillTool->SetWidth(shapeWidth(start->Shape()));
      } else if (T >= 70 && T <= 79) {
        SetName(QStringLiteral("SlotUnPlated"));
        ADrillTool->SetWidth(shapeWidth(start->Shape()));
      }
    }
    CalculateBoundingBox();
  }
  refreshClosed();
}

// ---------------------------------------------------------------------------------------------
// Compensation and offset checks

QString TQelFeSlotItem::Compensate(bool inside) {
  if (!IsValidPolygon(0, 0)) return QString();
  const int32_t half = RouteWidth() / 2;
  QString result = FSegments->Offset(inside ? -half : half, true);
  if (FSegments->GetIsClockWise() != FIsClockwise)
    result += kCrLf + QStringLiteral("self-intersecting polygon -- should be deleted");
  if (FSegments->Count() > 0) SetLocation(FSegments->Last()->EndLocation);
  return result;
}

bool TQelFeSlotItem::OffsetValid(int32_t AOffset) {
  auto copy = std::make_unique<TQelFeSlotItem>(FLocation, FShape, FPlating);
  copy->FSegments = FSegments->Clone(TQelPoint(), 0, false);
  copy->FOriginallyClosed = FOriginallyClosed;
  copy->FIsClockwise = FIsClockwise;
  copy->cleanSteps();
  copy->FSegments->Offset(AOffset, true);
  if (copy->FSegments->Count() > 0) copy->FLocation = copy->FSegments->Last()->EndLocation;
  return copy->OffsetValid(AOffset, *FSegments);
}

bool TQelFeSlotItem::OffsetValid(int32_t AOffset, const TQelListPolyStep& AOriginal) {
  const int64_t a = std::llabs(int64_t(AOffset));
  if (AOriginal.GetIsClockWise() != GetIsClockwise() || !FSegments->IsValidPolygon()) return false;

  auto C = std::make_unique<TQelFeSlotItem>(FLocation, FShape, FPlating);
  C->FSegments = FSegments->Clone(TQelPoint(), 0, false);
  std::unique_ptr<TQelListFeature> loops = C->SplitSelfIntersectingPolygon();
  const double longStep = 4.0 * double(a);
  const int32_t endBox = checkedNarrow<int32_t>(4 * a / 3);
  const auto touchesOriginal = [&](const TQelListPolyStep& steps) {
    return steps.SegmentListIntersects(AOriginal) ||
           AOriginal.SegmentListIntersectsBoxAtEndPoints(steps, endBox);
  };

  bool result = true;
  std::vector<TQelPoint> ends;  // the end points of the usable offset steps
  const auto collect = [&](const TQelListPolyStep& steps) {
    for (qsizetype i = 0; i < steps.Count(); ++i) ends.push_back(steps.GetItem(i)->EndLocation);
  };
  if (loops && loops->Count() > 0) {
    if (AOffset <= 10000 - RouteWidth() / 2 ||
        double(FSegments->Count()) / double(loops->Count()) < 3.0)
      return false;
    if (touchesOriginal(*C->FSegments))
      result = !hasLongStep(*C->FSegments, C->FLocation, longStep);
    else
      collect(*C->FSegments);
    for (qsizetype k = 0; k < loops->Count() && result; ++k) {
      auto* loop = static_cast<TQelFeSlotItem*>(loops->GetItem(k));
      result = AOffset < 0 || !loop->IsValidPolygon(0, 0);
      if (touchesOriginal(*loop->FSegments))
        result = result && !hasLongStep(*loop->FSegments, loop->FLocation, longStep);
      else
        collect(*loop->FSegments);
    }
  } else {
    collect(*C->FSegments);
    result = !C->FSegments->SegmentListIntersects(AOriginal);
  }
  if (!result) return false;

  // Every edge of the original must have an offset end point near it: an offset that lost a
  // part of the outline is no offset of it.
  const double reach = 5.0 * double(a);
  const TQelPoint origStart = closedStart(AOriginal);
  for (qsizetype e = 0; e < AOriginal.Count(); ++e) {
    bool near = false;
    for (const TQelPoint p : ends) {
      TQelPoint closest;
      if (AOriginal.GetEdgeDistanceToPoint(e, origStart, p, closest) <= reach) {
        near = true;
        break;
      }
    }
    if (!near) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Splitting

std::unique_ptr<TQelListFeature> TQelFeSlotItem::SplitSelfIntersectingPolygon() {
  if (!IsValidPolygon(0, 0)) return nullptr;
  std::unique_ptr<TQelListFeature> result;
  for (;;) {
    std::unique_ptr<TQelListPolyStep> loop = FSegments->SplitSelfIntersectingPolygon();
    FSegments->RemoveSmallSegments(0);
    if (!loop) break;
    loop->RemoveSmallSegments(0);
    if (!loop->IsValidPolygon()) continue;
    auto slot = std::make_unique<TQelFeSlotItem>(loop->Last()->EndLocation, FShape, true);
    slot->FSegments = std::move(loop);
    slot->CalculateBoundingBox();
    if (!result) result = std::make_unique<TQelListFeature>();
    result->Add(std::move(slot));
  }
  if (!result) return nullptr;
  if (FSegments->Count() > 0) FLocation = FSegments->Last()->EndLocation;
  CalculateBoundingBox();
  return result;
}

std::unique_ptr<TQelFeSlotItem> TQelFeSlotItem::SplitAlongBoundBox(
    const TQelBox& ABoundBox, bool SplitW, bool SplitS, bool SplitE, bool SplitN) {
  const auto onEdge = [&](TQelPoint P, TQelPoint Q) {
    return (SplitW && P.X <= ABoundBox.W && Q.X <= ABoundBox.W) ||
           (SplitE && P.X >= ABoundBox.E && Q.X >= ABoundBox.E) ||
           (SplitS && P.Y <= ABoundBox.S && Q.Y <= ABoundBox.S) ||
           (SplitN && P.Y >= ABoundBox.N && Q.Y >= ABoundBox.N);
  };
  qsizetype i = 0;
  while (i < FSegments->Count()) {
    const TQelPoint P = GetPreviousEndLocation(i);
    const TQelPoint Q = FSegments->GetItem(i)->EndLocation;
    if (!onEdge(P, Q)) {
      ++i;
      continue;
    }
    if (i == 0) {
      FLocation = Q;
      FSegments->Delete(0);
      continue;
    }
    if (IsValidPolygon(0, 0) && (ABoundBox.PointOnEdge(P) || !ABoundBox.PointInside(P))) {
      // A closed path is opened at the edge step: it now starts after it.
      FLocation = Q;
      rotateStart(i + 1);
      FSegments->Delete(FSegments->Count() - 1);
      i = 0;
      continue;
    }
    std::unique_ptr<TQelFeSlotItem> next = takeTail(i + 1, Q);
    next->FOriginallyClosed = FOriginallyClosed;
    next->FIsClockwise = FIsClockwise;
    FSegments->Delete(i);
    next->CalculateBoundingBox();
    CalculateBoundingBox();
    return next;
  }
  CalculateBoundingBox();
  return nullptr;
}

std::unique_ptr<TQelFeSlotItem> TQelFeSlotItem::SplitOnTab(
    const TQelFeTabItem& ATab,
    TQelPoint AOffset,
    std::unique_ptr<TQelFeTabItem>& OverlapTab,
    std::unique_ptr<TQelShape>& OverlapShape) {
  OverlapTab.reset();
  OverlapShape.reset();
  TQelPoint A = ATab.Location();
  A.AddPoint(AOffset);
  if (A.Colocated(FLocation, 100000, 100000)) A = FLocation;
  if (!BoundBox.PointInside(A)) return nullptr;

  const TQelShTab* tabShape = ATab.TabShape();
  const int32_t h =
      checkedNarrow<int32_t>((int64_t(tabShape ? tabShape->Width() : 0) + ATab.SlotWidth()) / 2);
  const bool arcTab = ATab.IsArcTab();
  const bool closed = IsValidPolygon(0, 0);
  std::unique_ptr<TQelFeSlotItem> result;

  // The gap ends on the circle of an arc step; a gap end off the step leaves the rest of the
  // gap to an overlap tab that the caller applies to the neighbouring path.
  const auto arcGapEnds = [&](qsizetype i, const TQelPolyStepItem& step, TQelPoint& forward,
                              TQelPoint& backward) {
    const TQelPoint C = step.Center;
    const double r = C.DistanceBetween(A) > 0 ? step.Radius() : 0;
    const double a0 = C.AngleTo(A);
    const double delta = r > 0 ? h * 180.0 / (std::numbers::pi * r) : 0;
    const int s = step.PolyStepType() == psCCWArc ? 1 : -1;
    forward = C;
    forward.Move(r, a0 + s * delta);
    backward = C;
    backward.Move(r, a0 - s * delta);
    for (TQelPoint* end : {&forward, &backward}) {
      if (PointOnSegment(*end, i) || ATab.Name() == kOverlapTab) continue;
      const TQelPoint p2 = *end;
      int64_t sqr = 0;
      const TQelPoint p1 = ClosestPointTo(p2, sqr);
      *end = p1;
      OverlapTab.reset();
      OverlapShape.reset();
      auto shape = std::make_unique<TQelShTab>(tabShape ? TQelShTab(*tabShape) : TQelShTab(0, 0, 0, 0, 0, 0));
      const double span = std::fabs(std::fabs(C.AngleTo(p1)) - std::fabs(C.AngleTo(p2)));
      shape->SetWidth(
          checkedNarrow<int32_t>(Round(span / 180.0 * std::numbers::pi * r) - ATab.SlotWidth()));
      auto tab = std::make_unique<TQelFeTabItem>(ATab);
      tab->SetName(kOverlapTab);
      tab->SetShape(shape.get());
      TQelPoint location = C;
      location.Move(r, p1.MidPoint(p2));
      location.SubstractPoint(AOffset);
      tab->SetLocation(location);
      OverlapShape = std::move(shape);
      OverlapTab = std::move(tab);
    }
  };

  for (qsizetype i = 0; i < FSegments->Count(); ++i) {
    TQelPolyStepItem* step = FSegments->GetItem(i);
    if (step->IsArc() != arcTab) continue;
    const TQelPoint start = GetPreviousEndLocation(i);
    const double length = DistanceToPrevious(i);
    if (A.Colocated(step->EndLocation, 100000, 100000) && length > h) A = step->EndLocation;
    const bool atEnd = A == step->EndLocation;
    const bool atStart = step->IsArc() ? A == FLocation : i == 0 && A == start;
    const double d = step->IsArc() ? 0 : start.AngleTo(step->EndLocation);
    TQelPoint forward, backward;

    if ((atEnd || atStart) && length > h) {
      if (step->IsArc()) arcGapEnds(i, *step, forward, backward);
      if (atEnd && i < FSegments->Count() - 1) {
        if (closed) {
          FLocation = step->EndLocation;
          rotateStart(i + 1);
        } else {
          result = takeTail(i + 1, step->EndLocation);
        }
      }
      TQelPolyStepItem* last = FSegments->Last();
      if (atEnd) {
        if (step->IsArc()) {
          if (result)
            result->FLocation = forward;
          else if (closed)
            FLocation = forward;
          last->EndLocation = backward;
        } else {
          last->EndLocation.Move(h, d + 180);
        }
      } else if (step->IsArc()) {
        if (last->EndLocation == FLocation) last->EndLocation = backward;
        FLocation = forward;
      } else {
        FLocation.Move(h, d);
      }
      break;
    }

    if (!step->IsArc() && (atEnd || A == start)) continue;
    if (!PointOnSegment(A, i)) continue;

    // Steps that lie wholly in the gap are cut from where the gap begins.
    const auto inBox = [&](qsizetype k) {
      return A.Colocated(FSegments->GetItem(k)->EndLocation, h, h) &&
             A.Colocated(GetPreviousEndLocation(k), h, h);
    };
    for (qsizetype guard = FSegments->Count(); guard > 0 && inBox(i) && i != FSegments->Count() - 1;
         --guard) {
      if (i > 0) {
        --i;
      } else if (closed) {
        FSegments->Move(FSegments->Count() - 1, 0);
        FLocation = FSegments->Last()->EndLocation;
      } else {
        break;
      }
    }
    step = FSegments->GetItem(i);
    const TQelPolyStepType tabKind = arcTab ? step->PolyStepType() : psLine;
    const TQelPoint tabCenter = arcTab ? step->Center : TQelPoint();
    if (arcTab) {
      arcGapEnds(i, *step, forward, backward);
    } else {
      int64_t sqr = 0;
      forward = A;
      forward.Move(h, d);
      if (!PointOnSegment(forward, i)) forward = ClosestPointTo(forward, sqr);
      backward = A;
      backward.Move(h, d + 180);
      if (!PointOnSegment(backward, i)) backward = ClosestPointTo(backward, sqr);
    }

    // The part after the gap starts at the forward gap end, past steps wholly within reach.
    const auto skipForward = [&](TQelFeSlotItem& part, TQelPoint F) {
      TQelListPolyStep& steps = *part.FSegments;
      qsizetype j = 0;
      while (j + 1 < steps.Count() && within(steps.GetItem(j)->EndLocation, A, h) &&
             within(steps.GetItem(j + 1)->EndLocation, A, h))
        ++j;
      // A straight gap end past a short first step only falls back to that step's end (the
      // nearest step end), which would leave the bridge short: the first step is skipped as well.
      const bool shortFirst = !arcTab && j + 1 < steps.Count() &&
                              within(steps.GetItem(0)->EndLocation, A, h);
      if (j > 0 || shortFirst) {
        const TQelPoint endJ = steps.GetItem(j)->EndLocation;
        F = endJ;
        F.Move(double(Round(h - endJ.DistanceBetween(A))), steps.GetItem(j + 1)->EndLocation);
        for (qsizetype k = 0; k <= j; ++k) steps.Delete(0);
      }
      part.FLocation = F;
      // A gap end that fell back onto the step's own end leaves a step of no length, which an
      // arc would turn into a full circle.
      if (steps.Count() > 0 && steps.First()->EndLocation == F) steps.Delete(0);
    };
    if (closed) {
      rotateStart(i);
      skipForward(*this, forward);
    } else {
      result = takeTail(i, forward);
      skipForward(*result, forward);
    }

    // The part before the gap ends at the backward gap end.
    TQelListPolyStep& steps = *FSegments;
    TQelPolyStepType kind = tabKind;
    TQelPoint center = tabCenter;
    qsizetype k = steps.Count() - 1;
    while (k > 1 && within(steps.GetItem(k)->EndLocation, A, h) &&
           within(steps.GetItem(k - 1)->EndLocation, A, h))
      --k;
    // The same for the part before the gap: a last step ending inside the gap is cut back.
    const bool shortLast =
        !arcTab && k >= 0 && (k > 0 || !closed) && within(steps.GetItem(k)->EndLocation, A, h);
    if (k >= 0 && (k < steps.Count() - 1 || shortLast)) {
      const TQelPolyStepItem& sk = *steps.GetItem(k);
      const TQelPoint before = k > 0 ? steps.GetItem(k - 1)->EndLocation : FLocation;
      kind = sk.PolyStepType();
      center = sk.Center;
      backward = sk.EndLocation;
      backward.Move(double(Round(h - sk.EndLocation.DistanceBetween(A))), before);
      while (steps.Count() > k) steps.Delete(steps.Count() - 1);
    }
    steps.Add(std::make_unique<TQelPolyStepItem>(backward, center, kind));
    break;
  }

  if (!result) return nullptr;
  result->SetName(Name());
  result->FOriginallyClosed = FOriginallyClosed;
  result->FIsClockwise = FIsClockwise;
  result->CalculateBoundingBox();
  CalculateBoundingBox();
  return result;
}
