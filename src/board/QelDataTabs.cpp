// Break-off tabs of placed boards: adding them by the spacing rule, automatic and manual
// placement on one board, pairing the tabs of boards that share a rout channel, deleting, tab
// shapes, solder-mask openings, pre-drills, removal holes and the holes of a flattened panel.
//
// A tab lives in its instance's frame: a point P of the board becomes R(P), the board's point
// turned by the instance's rotation; the panel position is that plus the instance's location.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Tabs whose positions differ by no more than this across the channel count as facing each other.
// A fifth of it, 20000, is the gap up to which an outline still counts as closed.
constexpr int32_t kTenthMm = 100000;

TQelPoint plus(TQelPoint a, TQelPoint b) {
  a.AddPoint(b);
  return a;
}
TQelPoint minus(TQelPoint a, TQelPoint b) {
  a.SubstractPoint(b);
  return a;
}
// The sum is formed in 64 bits so that large coordinates cannot overflow. Division cuts toward
// zero: -3 and 0 give -1.
TQelPoint midTowardZero(TQelPoint a, TQelPoint b) {
  return {static_cast<int32_t>((static_cast<int64_t>(a.X) + b.X) / 2),
          static_cast<int32_t>((static_cast<int64_t>(a.Y) + b.Y) / 2)};
}
// Null when the feature at i is no tab, so callers check before use.
TQelFeTabItem* tabAt(const TQelListFeature& tabs, qsizetype i) {
  return dynamic_cast<TQelFeTabItem*>(tabs.GetItem(i));
}
int32_t tabWidth(const TQelFeTabItem& t) {
  return t.TabShape() ? t.TabShape()->Width() : 0;
}
// The first tab whose location lies in the box; null when none.
TQelFeTabItem* firstTabIn(const TQelListFeature& tabs, const TQelBox& box) {
  for (qsizetype i = 0; i < tabs.Count(); ++i)
    if (box.PointInside(tabs.GetItem(i)->Location())) return tabAt(tabs, i);
  return nullptr;
}
// The fraction of a turn divided by 90. Values near 0 and near 1 both mean a whole number of
// quarter turns: 0.995 lies just below one, 1.005 just above.
double fracAbs(double v) {
  return std::fabs(v - std::trunc(v));
}
// Corner tabs are told apart by the name of their shape alone. SetTabShapes and
// PlaceCornerTabRemovalHoles compare with the same text, so it must change in all three places
// together.
bool isNonHole(const TQelFeTabItem& t) {
  return t.Shape() && t.Shape()->Name() == QLatin1String("auto-NonHole");
}
// The start of step i of a slot: the slot's start, or the end of the step before.
TQelPoint stepStart(const TQelFeSlotItem& slot, qsizetype i) {
  return i == 0 ? slot.Location() : slot.Segments().GetItem(i - 1)->EndLocation;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One board

bool TQelInstanceItem::AddTab(TQelPoint ALocation,
                              TQelShTab* AShTab,
                              int32_t ASlotWidth,
                              float ASlotAngle,
                              bool SlotDirectCW,
                              bool SlotOuter,
                              bool PlacedManually,
                              TQelTabLocEnum SlotLocation,
                              int32_t ArcCenterX,
                              int32_t ArcCenterY,
                              bool) {
  if (!AShTab) throw EAssertionFailed();
  // The spacing rule: a box is measured for a tab twice as wide on a slot twice as wide, and any
  // existing tab box touching it refuses the new tab. The doubled shape is a local copy used for
  // measuring only; the tab itself gets AShTab.
  TQelShTab twice(*AShTab);
  twice.SetWidth(checkedMul(2, AShTab->Width()));
  const TQelBox room = TQelFeTabItem::PreCalculateBoundingBox(
      ALocation, &twice, checkedMul(2, ASlotWidth), ASlotAngle, ArcCenterX, ArcCenterY);
  for (qsizetype i = 0; i < FTabs.Count(); ++i)
    if (FTabs.GetItem(i)->BoundBox.InterSectsWith(room)) return false;
  // Slot holes at the gap ends come only from stored panels.
  FTabs.Add(std::make_unique<TQelFeTabItem>(ALocation, AShTab, ASlotWidth, ASlotAngle, SlotDirectCW,
                                            SlotOuter, PlacedManually, SlotLocation, ArcCenterX,
                                            ArcCenterY, false));
  return true;
}

// Walks the outer outlines in the last set of layer 256 edge by edge. For the edge from a to b it
// also keeps prev, the point before a, and c, the point after b, to judge the corners at both
// ends. The points are turned by the instance's rotation but not moved, which is the frame tabs
// are stored in.
void TQelInstanceItem::AddTabs(bool Centers,
                               bool Corners,
                               TQelShTab* AHoleShTab,
                               TQelShTab* ANonHoleShTab) {
  if (!(Centers || Corners) || !AHoleShTab || !FStep) return;
  const TQelLayerItem* rout = FStep->FLayers.GetFirstItemWithLayerID(256);
  if (!rout || rout->FSets.IsEmpty() || rout->FSets.Last()->FFeatures.IsEmpty()) return;
  const TQelStepContainer* panel = Panel();
  const TQelBox panelBox = panel ? panel->BoundBox() : TQelBox::Cleared();
  const TQelPoint absolute = panel && !panelBox.ZeroExtent() ? AbsoluteLocation() : FLocation;
  // Minimum edge lengths: five hole tab widths for a centre tab, two corner tab widths for a
  // corner tab. A hole tab 3000000 wide needs an edge longer than 15000000. 64 bits keep the
  // products from overflowing.
  const int64_t centreMin = 5LL * AHoleShTab->Width();
  const int64_t cornerMin = ANonHoleShTab ? 2LL * ANonHoleShTab->Width() : centreMin;
  auto rel = [&](TQelPoint p) { return qelTurnPoint(p, FRotation); };
  auto onPanel = [&](TQelPoint p) { return panelBox.PointInside(plus(p, absolute)); };
  const TQelListFeature& features = rout->FSets.Last()->FFeatures;
  for (qsizetype f = 0; f < features.Count(); ++f) {
    auto* slot = dynamic_cast<TQelFeSlotItem*>(features.GetItem(f));
    // Upper and lower case are both accepted here, but the outer flag below is set only for the
    // exact spelling "Outer".
    if (!slot || slot->Name().compare(QLatin1String("Outer"), Qt::CaseInsensitive) != 0) continue;
    const TQelListPolyStep& steps = slot->Segments();
    const qsizetype n = steps.Count();
    if (n == 0) continue;
    const bool outer = slot->Name() == QLatin1String("Outer");
    const bool cw = slot->GetIsClockwise();
    const int32_t sw = slot->RouteWidth();
    const bool closed = slot->IsValidPolygon(kTenthMm / 5, kTenthMm / 5);
    // On a closed outline the point before the start is where the last step begins, which is the
    // end of step n - 2.
    TQelPoint prev = n >= 2 ? rel(steps.GetItem(n - 2)->EndLocation) : rel(slot->Location());
    TQelPoint a = rel(slot->Location());
    TQelPoint b = rel(steps.GetItem(0)->EndLocation);
    TQelPoint c = b;
    for (qsizetype i = 0; i < n; ++i) {
      const TQelPolyStepItem& step = *steps.GetItem(i);
      // At the last step of an open outline c is not advanced and equals b. The distance from b to
      // c is then 0, and no corner is found at the open end.
      if (i < n - 1 || closed) c = rel(steps.GetItem((i + 1) % n)->EndLocation);
      const double len = a.DistanceBetween(b);
      const TQelPoint m = midTowardZero(a, b);
      // An edge is used as soon as its start, its end or its middle lies on the panel.
      if (onPanel(a) || onPanel(b) || onPanel(m)) {
        if (!step.IsArc()) {
          const float angle = static_cast<float>(a.AngleTo(b));
          if (Corners && n >= 2 && len > cornerMin && ANonHoleShTab) {
            // Accepts corners whose turn is within about one degree of a multiple of 90. With the
            // edge at 0 and the previous one at 90 degrees the fraction is 0; a 45 degree corner
            // gives 0.5 and gets no tab.
            const double q = fracAbs((a.AngleTo(b) - a.AngleTo(prev)) / 90);
            // A corner is numbered by the step that ends there, so the start of step i is corner i
            // - 1, and for step 0 it is the last one.
            const qsizetype before = i == 0 ? n - 1 : i - 1;
            // Corner tabs are added directly, without the spacing test of AddTab. The two edges of
            // a corner each place one at the same point, and the test would refuse the second.
            if (FStep->FProfileRoute.IsOuterCorner(before, FStep->FProfileRoute) &&
                a.DistanceBetween(prev) > cornerMin &&
                std::fabs(std::fabs(a.AngleTo(b)) - std::fabs(a.AngleTo(prev))) > 0.1 &&
                (q >= 0.99 || q <= 0.01))
              FTabs.Add(std::make_unique<TQelFeTabItem>(a, ANonHoleShTab, sw, angle, cw, outer,
                                                        false, TlStart, 0, 0, false));
            // The same test at the far end of the edge, against the following step, which must be
            // straight.
            const TQelPolyStepItem& next = *steps.GetItem((i + 1) % n);
            const double qb = fracAbs((b.AngleTo(c) - b.AngleTo(a)) / 90);
            if (FStep->FProfileRoute.IsOuterCorner(i, FStep->FProfileRoute) && !next.IsArc() &&
                b.DistanceBetween(c) > cornerMin &&
                std::fabs(std::fabs(b.AngleTo(a)) - std::fabs(b.AngleTo(c))) > 0.1 &&
                (qb >= 0.99 || qb <= 0.01))
              FTabs.Add(std::make_unique<TQelFeTabItem>(b, ANonHoleShTab, sw, angle, cw, outer,
                                                        false, TlEnd, 0, 0, false));
          }
          if (Centers && len > centreMin) {
            // One tab in the middle is enough below 100000000; a longer edge gets two at its
            // thirds. From 0 to 120000000 they sit at 40000000 and 80000000.
            if (len < 100000000) {
              AddTab(m, AHoleShTab, sw, angle, cw, outer, false, TlCenter, 0, 0, false);
            } else {
              const TQelPoint third(a.X + (b.X - a.X) / 3, a.Y + (b.Y - a.Y) / 3);
              // Measured back from b, so that rounding leaves both tabs equally far from their
              // ends.
              const TQelPoint twoThirds(b.X + (a.X - b.X) / 3, b.Y + (a.Y - b.Y) / 3);
              AddTab(third, AHoleShTab, sw, angle, cw, outer, false, TlCenter, 0, 0, false);
              AddTab(twoThirds, AHoleShTab, sw, angle, cw, outer, false, TlCenter, 0, 0, false);
            }
          }
        } else {
          TQelPoint cc = rel(step.Center);
          const bool flag = (step.PolyStepType() == psCWArc) != cw;
          const TQelPolyStepItem& next = *steps.GetItem((i + 1) % n);
          // Two arcs of nearly equal radius in a row, such as the halves of a split circle, get a
          // tab where they join. Their lengths are measured along the chords.
          if (Corners && next.IsArc() && std::fabs(next.Radius() - step.Radius()) <= 10000 &&
              len > cornerMin && b.DistanceBetween(c) > cornerMin) {
            // A centre of (0, 0) is what straight tabs pass, so an arc centred exactly there is
            // shifted by one unit to remain an arc tab.
            if (cc == TQelPoint()) cc = TQelPoint(1, 1);
            AddTab(b, AHoleShTab, sw, 0, flag, outer, false, TlEnd, cc.X, cc.Y, false);
          }
          if (Centers && len > centreMin) {
            if (cc == TQelPoint()) cc = TQelPoint(1, 1);
            // Going from the centre by the radius toward the middle of the chord gives a point on
            // the arc. On a half circle that middle is the centre itself and shows no direction,
            // so the start of the arc is used.
            TQelPoint at = cc;
            at.Move(step.Radius(), m == cc ? a : m);
            AddTab(at, AHoleShTab, sw, 0, flag, outer, false, TlCenter, cc.X, cc.Y, false);
          }
        }
      }
      // Moves the window of four points on by one edge. This has to happen for skipped edges too,
      // or the next corner would be judged with the wrong neighbours.
      prev = a;
      a = b;
      b = c;
    }
  }
}

// Places one tab by hand near ALocation, given in panel coordinates. The nearest edge is found in
// the board's own unturned coordinates; only the finished position and angle are turned into the
// tab frame.
TAddTabResultEnum TQelInstanceItem::AddTabs(TQelPoint ALocation,
                                            TQelShTab* AShTab,
                                            bool AllowOnOuter,
                                            bool AllowOnInner) {
  if (!AShTab || !FStep || !AbsoluteRouteBox().PointInside(ALocation)) return ATNoSlotNear;
  TQelFeSlotItem* slot = nullptr;
  TQelPoint cp;
  double distance = 0;
  const qsizetype edge = GetIndexOfClosestRouteEdgeTo(ALocation, slot, cp, distance);
  if (!slot || edge < 0 || !slot->OriginallyClosed()) return ATNoSlotNear;
  const int32_t sw = slot->RouteWidth();
  // The point must lie within the routed channel, a little less than half its width from the
  // centre line: for a width of 2000000 the distance must stay below about 909090.
  if (!(distance < sw / 2.2)) return ATNoSlotNear;
  if (!AllowOnOuter && slot->Name().compare(QLatin1String("Outer"), Qt::CaseInsensitive) == 0)
    return ATNoSlotNear;
  if (!AllowOnInner && slot->Name().compare(QLatin1String("Inner"), Qt::CaseInsensitive) == 0)
    return ATNoSlotNear;
  const TQelStepContainer* panel = Panel();
  if (panel && !panel->BoundBox().PointInside(LocalToGlobalPoint(cp))) return ATNoSlotNear;

  const TQelListPolyStep& steps = slot->Segments();
  const qsizetype n = steps.Count();
  const TQelPolyStepItem& e = *steps.GetItem(edge);
  const TQelPoint eStart = stepStart(*slot, edge);
  const TQelPoint eEnd = e.EndLocation;
  const int32_t tw = AShTab->Width();
  // Near means within one tab width in X and in Y. Near neither end is the normal case, near just
  // one end is refused as too close to a corner, and near both ends means an edge shorter than the
  // tab needs, which is examined further.
  const bool nearStart = cp.Colocated(eStart, tw, tw);
  const bool nearEnd = cp.Colocated(eEnd, tw, tw);
  if (nearStart != nearEnd) return ATNoSlotNear;
  if (nearStart && nearEnd) {
    // A tab over a short edge is allowed only where the rout runs on the same way around it:
    // each step it reaches into is of the edge's kind and radius and, on a straight rout, lies
    // on the edge's line as seen from the edge's end (the step just before the edge ends where
    // the edge starts, so only its kind and radius count: a tab next to a corner is a corner tab).
    const int32_t reach = (tw + sw) / 2;
    const double direction = eStart.AngleTo(eEnd);
    auto sameAsEdge = [&](qsizetype k) {
      // The index may be -1 or n here. Adding n after the remainder brings it into range, so with
      // four steps -1 becomes 3.
      const TQelPolyStepItem& s = *steps.GetItem(((k % n) + n) % n);
      if (s.PolyStepType() != e.PolyStepType() || s.Radius() != e.Radius()) return false;
      if (e.IsArc()) return true;
      // Angles are compared around the circle: a difference of 350 degrees is really 10 and
      // passes. Directions opposite to each other count as one line.
      double d = std::fabs(s.EndLocation.AngleTo(eEnd) - direction);
      d = std::fmod(d, 360.0);
      return d <= 30 || d >= 330 || std::fabs(d - 180) <= 30;
    };
    // Walks from the edge backwards and then forwards over the vertices within reach, half the sum
    // of tab and slot width: 2500000 for 3000000 and 2000000. Each vertex that close means that
    // the tab extends into the step beyond it, which must then match the edge.
    for (int dir : {-1, 1}) {
      qsizetype k = dir < 0 ? edge - 1 : edge;  // the vertex index: end of step k
      // The count ends the walk after one round, when a small outline lies within reach as a
      // whole.
      for (qsizetype count = 0; count < n; ++count, k += dir) {
        const qsizetype v = ((k % n) + n) % n;
        // If the outline does not close exactly, the vertex before step 0 is the slot's start and
        // not the end of the last step.
        const TQelPoint vertex = (dir < 0 && k < 0 && !slot->IsValidPolygon(0, 0))
                                     ? slot->Location()
                                     : steps.GetItem(v)->EndLocation;
        if (cp.DistanceBetween(vertex) > reach) break;
        if (!sameAsEdge(dir < 0 ? k : k + 1)) return ATNoSlotNear;
      }
    }
  }
  const bool outer = slot->Name() == QLatin1String("Outer");
  TQelPoint at = qelTurnPoint(cp, FRotation);
  bool added = false;
  if (!e.IsArc()) {
    // The edge's angle is measured on the unturned board, so the instance's rotation is added.
    const float angle = static_cast<float>(FRotation + eStart.AngleTo(eEnd));
    added =
        AddTab(at, AShTab, sw, angle, slot->GetIsClockwise(), outer, true, TlCenter, 0, 0, false);
  } else {
    TQelPoint cc = qelTurnPoint(e.Center, FRotation);
    // Same shift as for automatic arc tabs: a zero centre would make this a straight tab.
    if (cc == TQelPoint()) cc = TQelPoint(1, 1);
    const bool flag = slot->GetIsClockwise() != (e.PolyStepType() == psCWArc);
    // On a short arc the tab is moved to the end of the step, where it joins the matching next
    // one.
    if (nearStart && nearEnd) at = qelTurnPoint(eEnd, FRotation);
    added = AddTab(at, AShTab, sw, 0, flag, outer, true, TlCenter, cc.X, cc.Y, false);
  }
  // By now only the spacing test in AddTab can have refused the tab.
  return added ? ATSuccess : ATTooNearExistingTab;
}

// The box is compared with the stored locations, so it must be given in the instance's frame and
// not in panel coordinates.
TQelFeTabItem* TQelInstanceItem::GetTab(const TQelBox& ALocation) const {
  return firstTabIn(FTabs, ALocation);
}

// The selection is in panel coordinates, so the tab boxes are moved there before they are
// compared. If it covers the whole rout box, the tabs go without a test of their own.
int TQelInstanceItem::DeleteTabs(const TQelBox& ASelection) {
  const TQelBoxCheckResult c = AbsoluteRouteBox().Check(ASelection);
  if (c == crSeparate) return 0;
  int n = 0;
  const TQelPoint at = AbsoluteLocation();
  // Backwards, because a deletion shifts the items behind it.
  for (qsizetype i = FTabs.Count() - 1; i >= 0; --i) {
    TQelBox b = FTabs.GetItem(i)->BoundBox;
    b.MoveBy(at);
    if (c == crSurroundedBy || c == crIdentical || b.InterSectsWith(ASelection)) {
      FTabs.Delete(i);
      ++n;
    }
  }
  return n;
}

// Lines up this board's centre tabs with those of its neighbours, so that one bridge holds both
// boards. FNeighbours has to be current, which the panel's method of the same name sees to.
// Positions are compared in panel coordinates and written back relative to each board's location.
void TQelInstanceItem::AdjustOverlappingTabs() {
  for (TQelInstanceItem* other : FNeighbours) {
    for (qsizetype t = 0; t < FTabs.Count(); ++t) {
      TQelFeTabItem* T = tabAt(FTabs, t);
      if (!T || T->SlotLocation() != TlCenter) continue;
      const int32_t w = tabWidth(*T);
      const TQelPoint L = plus(T->Location(), FLocation);
      // A tab that does not reach the neighbour's rout box faces no partner there.
      if (!TQelBox::CreateCentered(w, L).InterSectsWith(other->RouteBox())) continue;
      // 1. A partner tab right there: both meet half-way.
      TQelFeTabItem* A =
          firstTabIn(other->FTabs, TQelBox::CreateCentered(w, minus(L, other->FLocation)));
      if (A && A->SameOrientation(*T)) {
        const TQelPoint P = plus(A->Location(), other->FLocation);
        if (P == L) continue;
        const TQelPoint m = midTowardZero(L, P);
        // A tab may only slide along its channel: a horizontal one takes the new X and keeps its
        // Y. From (100, 0) and (300, 50) two horizontal tabs move to (200, 0) and (200, 50).
        auto toward = [&](const TQelFeTabItem& tab, TQelPoint from) {
          if (tab.HorizOrient()) return TQelPoint(m.X, from.Y);
          if (tab.VertOrient()) return TQelPoint(from.X, m.Y);
          return m;
        };
        T->SetLocation(minus(toward(*T, L), FLocation));
        A->SetLocation(minus(toward(*A, P), other->FLocation));
        continue;
      }
      // 2. Otherwise look for a tab of the neighbour on the same channel further along.
      TQelFeSlotItem* slot = nullptr;
      TQelPoint cp;
      double dist = 0;
      const qsizetype e1 = GetIndexOfClosestRouteEdgeTo(L, slot, cp, dist);
      if (!slot || e1 < 0) continue;
      const TQelPoint s1 = LocalToGlobalPoint(stepStart(*slot, e1));
      const TQelPoint f1 = LocalToGlobalPoint(slot->Segments().GetItem(e1)->EndLocation);
      bool paired = false;
      // The search distance grows by one tab width per round, so near candidates are tried before
      // far ones, up to the larger side of the board. The test for w > 0 is needed because d would
      // otherwise not grow.
      for (int64_t d = w;
           !paired && (d < FBoundBox.GetWidth() || d < FBoundBox.GetHeight()) && w > 0; d += w) {
        for (qsizetype u = 0; u < other->FTabs.Count() && !paired; ++u) {
          TQelFeTabItem* U = tabAt(other->FTabs, u);
          if (!U || U->SlotLocation() != TlCenter || !U->SameOrientation(*T)) continue;
          const TQelPoint P = plus(U->Location(), other->FLocation);
          // A neighbour's tab that already has a tab of this board at exactly its own place is
          // taken and stays with it.
          const TQelFeTabItem* mine =
              firstTabIn(FTabs, TQelBox::CreateCentered(w, minus(P, FLocation)));
          if (mine && plus(mine->Location(), FLocation) == P) continue;
          // The candidate has to reach this board's rout box, or it sits on a different channel.
          if (!TQelBox::CreateCentered(w, P).InterSectsWith(RouteBox())) continue;
          // Tabs that practically coincide need no move, and two arc tabs cannot be slid along a
          // straight line.
          if (L.Colocated(P, kTenthMm, kTenthMm) || (T->IsArcTab() && U->IsArcTab())) continue;
          TQelFeSlotItem* slot2 = nullptr;
          const qsizetype e2 = other->GetIndexOfClosestRouteEdgeTo(P, slot2, cp, dist);
          if (!slot2 || e2 < 0) continue;
          const TQelPoint s2 = other->LocalToGlobalPoint(stepStart(*slot2, e2));
          const TQelPoint f2 =
              other->LocalToGlobalPoint(slot2->Segments().GetItem(e2)->EndLocation);
          TQelPoint newT = L;
          TQelPoint newU = P;
          // Finds a place on the part that both edges share. Of the four sorted ends the inner two
          // bound it: 0 to 100 and 40 to 160 sort to 0, 40, 100, 160 and give 70. Edges that are
          // apart or overlap too little at their ends are refused.
          auto overlapMiddle = [](int32_t a1, int32_t a2, int32_t b1, int32_t b2, int64_t need,
                                  int32_t& middle) {
            const int32_t lo1 = std::min(a1, a2), hi1 = std::max(a1, a2);
            const int32_t lo2 = std::min(b1, b2), hi2 = std::max(b1, b2);
            if (static_cast<int64_t>(hi1) - lo2 < need || static_cast<int64_t>(hi2) - lo1 < need)
              return false;
            int32_t v[4] = {a1, a2, b1, b2};
            std::sort(v, v + 4);
            middle = static_cast<int32_t>((static_cast<int64_t>(v[1]) + v[2]) / 2);
            return true;
          };
          int32_t middle = 0;
          bool made = false;
          // An upright channel: nearly the same X, and a distance in Y within the current search
          // range. The branch after it does the same with the axes exchanged.
          if (FBoundBox.GetHeight() >= d && std::llabs(int64_t(L.X) - P.X) <= kTenthMm &&
              std::llabs(int64_t(L.Y) - P.Y) <= d &&
              overlapMiddle(s1.Y, f1.Y, s2.Y, f2.Y, 3LL * w, middle)) {
            // Two straight tabs meet in the middle of the shared part. An arc tab stays where it
            // is and the straight one takes over its coordinate.
            if (!T->IsArcTab() && !U->IsArcTab() && T->VertOrient())
              newT.Y = newU.Y = middle, made = true;
            else if (T->IsArcTab())
              newU.Y = L.Y, made = true;
            else if (U->IsArcTab())
              newT.Y = P.Y, made = true;
          } else if (FBoundBox.GetWidth() >= d && std::llabs(int64_t(L.Y) - P.Y) <= kTenthMm &&
                     std::llabs(int64_t(L.X) - P.X) <= d &&
                     overlapMiddle(s1.X, f1.X, s2.X, f2.X, 3LL * w, middle)) {
            if (!T->IsArcTab() && !U->IsArcTab() && T->HorizOrient())
              newT.X = newU.X = middle, made = true;
            else if (T->IsArcTab())
              newU.X = L.X, made = true;
            else if (U->IsArcTab())
              newT.X = P.X, made = true;
          }
          if (!made) continue;
          // The new places must be free of other tabs. Both are checked before either tab moves,
          // so a refused pair stays as it was.
          const TQelFeTabItem* blockT =
              firstTabIn(FTabs, TQelBox::CreateCentered(w, minus(newT, FLocation)));
          const TQelFeTabItem* blockU =
              firstTabIn(other->FTabs, TQelBox::CreateCentered(w, minus(newU, other->FLocation)));
          if ((blockT && blockT != T) || (blockU && blockU != U)) continue;
          T->SetLocation(minus(newT, FLocation));
          U->SetLocation(minus(newU, other->FLocation));
          paired = true;
        }
      }
    }
  }
}

// Removes tabs that reach into a neighbour's channel with no tab on the other side to meet them.
// FNeighbours has to be current. Deletions take effect at once, so a board handled later no longer
// finds those tabs as partners.
void TQelInstanceItem::RemoveSingleMutualTabs() {
  const int32_t rw = FStep->RouteWidth();
  if (rw <= 0) return;
  for (TQelInstanceItem* other : FNeighbours) {
    const TQelBox theirs = other->AbsoluteRouteBox();
    const TQelPoint theirAt = other->AbsoluteLocation();
    for (qsizetype t = FTabs.Count() - 1; t >= 0; --t) {
      TQelBox b = FTabs.GetItem(t)->BoundBox;
      b.MoveBy(AbsoluteLocation());
      if (!b.InterSectsWith(theirs)) continue;
      // The tab's centre relative to the neighbour, still turned as the neighbour is. The contour
      // is kept unturned, so the probe turns the point back, while the partner search below uses
      // it as it is, because tabs are stored turned.
      const TQelPoint c = minus(b.GetCenter(), theirAt);
      const TQelBox probe =
          TQelBox::CreateCentered(rw, qelTurnPoint(c, -static_cast<double>(other->FRotation)));
      // Overlapping boxes prove little for boards that are not rectangular; only a hit on the
      // neighbour's contour counts as a shared channel.
      if (!other->keepOutContour().BoxIntersects(probe)) continue;
      const TQelBox partner = TQelBox::CreateCentered(rw, c);
      bool hasPartner = false;
      for (qsizetype u = 0; u < other->FTabs.Count() && !hasPartner; ++u)
        hasPartner = other->FTabs.GetItem(u)->BoundBox.InterSectsWith(partner);
      // A tab on a shared channel without a partner would be cut by the neighbour's rout.
      if (!hasPartner) FTabs.Delete(t);
    }
  }
}

// Turns this board's tabs into plain geometry on flat layers: the rout is interrupted at each tab,
// and the break-off holes become drill hits on layer 766.
void TQelInstanceItem::FlattenTabs(TQelListLayer& ALayerList) {
  if (FTabs.IsEmpty()) return;
  const TQelPoint at = AbsoluteLocation();
  const int32_t rw = FStep->RouteWidth();
  if (TQelLayerItem* rout = ALayerList.GetFirstItemWithLayerID(256)) {
    // Splits the rout before the tabs are cut out of it. This part runs even when no holes can be
    // drilled below.
    rout->SplitAlongBoundBox(TQelPoint(rw, rw), true, true, false);
    for (qsizetype t = 0; t < FTabs.Count(); ++t)
      if (const TQelFeTabItem* tab = tabAt(FTabs, t)) rout->SplitOnTab(*tab, at);
  }
  TQelLayerItem* drill = ALayerList.GetFirstItemWithLayerID(766);
  int32_t holeDia = 0;
  bool slotHoles = false;
  for (qsizetype t = 0; t < FTabs.Count(); ++t) {
    const TQelFeTabItem* tab = tabAt(FTabs, t);
    // One tool serves the tab holes of this board; its diameter comes from the last tab that has
    // one.
    if (tab && tab->TabShape() && tab->TabShape()->HoleDia() > 0)
      holeDia = tab->TabShape()->HoleDia();
    slotHoles = slotHoles || (tab && tab->AddSlotHoles());
  }
  if (!drill || holeDia <= 0) return;
  // The holes go into the last set, so there has to be one.
  if (drill->FSets.IsEmpty()) drill->AddSetItem(0);
  // Tools are found by name, so the boards of a panel share them. The width matters only when the
  // tool is first made.
  auto toolNamed = [&](const QString& name, int32_t width) {
    for (qsizetype i = 0; i < drill->FShapes.Count(); ++i)
      if (drill->FShapes.GetItem(i)->Name() == name) return drill->FShapes.GetItem(i);
    auto tool = std::make_unique<TQelShDrillTool>(width, false);
    tool->SetName(name);
    return static_cast<TQelShape*>(drill->FShapes.Add(std::move(tool)));
  };
  TQelShape* tabTool = toolNamed(QStringLiteral("TabTool"), holeDia);
  TQelShape* slotTool = slotHoles ? toolNamed(QStringLiteral("TabTool2"), rw) : nullptr;
  TQelSetItem& set = *drill->FSets.Last();
  for (qsizetype t = 0; t < FTabs.Count(); ++t) {
    const TQelFeTabItem* tab = tabAt(FTabs, t);
    if (!tab) continue;
    for (TQelPoint h : tab->GetTabHoleLocations(at))
      set.AddFeature(std::make_unique<TQelFeHoleItem>(h, tabTool, false));
    if (!slotTool || !tab->AddSlotHoles()) continue;
    // A centre tab gets a slot hole at both ends of its gap, a tab at the start of an edge only
    // the first, and one at the end only the second.
    if (tab->SlotLocation() != TlEnd)
      set.AddFeature(
          std::make_unique<TQelFeHoleItem>(tab->GetSlotHoleLocation(at, true), slotTool, false));
    if (tab->SlotLocation() != TlStart)
      set.AddFeature(
          std::make_unique<TQelFeHoleItem>(tab->GetSlotHoleLocation(at, false), slotTool, false));
  }
  drill->CalculateBoundingBox(true);
}

// ---------------------------------------------------------------------------------------------
// The panel's tabs

void TQelListInstance::FlattenTabs(TQelListLayer& ADestLayerList) {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->FlattenTabs(ADestLayerList);
}
// Boards are handled one after another, so a later board already sees the tabs moved by an earlier
// one.
void TQelListInstance::AdjustOverlappingTabs() {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->AdjustOverlappingTabs();
}
void TQelListInstance::RemoveSingleMutualTabs() {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->RemoveSingleMutualTabs();
}

namespace {

// Removes the sets with this name, and does nothing if the layer is missing.
void deleteSet(TQelStepContainer& panel, int32_t ALayerID, const QString& AName) {
  if (TQelLayerItem* l = panel.FLayers.GetFirstItemWithLayerID(ALayerID))
    for (qsizetype s = l->FSets.Count() - 1; s >= 0; --s)
      if (l->FSets.GetItem(s)->Name() == AName) l->FSets.Delete(s);
}

}  // namespace

void TQelStepContainer::AdjustOverlappingTabs() {
  // The pass below walks the neighbour lists, so they are built from the present placement first.
  MakeInstanceNeighbourLists();
  FInstances.AdjustOverlappingTabs();
}

void TQelStepContainer::RemoveSingleMutualTabs() {
  MakeInstanceNeighbourLists();
  FInstances.RemoveSingleMutualTabs();
  // Pre-drills and removal holes were placed for tabs that may be gone now, so both sets are
  // dropped. They are not made again here.
  deleteSet(*this, 766, QStringLiteral("TABPREDRILL"));
  deleteSet(*this, 262, QStringLiteral("TABREMOVAL"));
}

void TQelStepContainer::RemoveAutoTabs() {
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    TQelListFeature& tabs = FInstances.GetItem(i)->FTabs;
    // Tabs placed by hand survive. The automatic ones go before the shapes below, because a tab
    // points to its shape.
    for (qsizetype t = tabs.Count() - 1; t >= 0; --t)
      if (const TQelFeTabItem* tab = tabAt(tabs, t); tab && !tab->PlacedManually()) tabs.Delete(t);
  }
  FTabShapes.DeleteByName(QStringLiteral("auto"));
  deleteSet(*this, 766, QStringLiteral("TABPREDRILL"));
  deleteSet(*this, 262, QStringLiteral("TABREMOVAL"));
}

// Returns the number of tabs removed from the panel, copies and partner tabs included.
int TQelStepContainer::DeleteTabs(const TQelBox& ASelection, bool DeleteAtAllInstances) {
  if (FTabShapes.IsEmpty()) return 0;
  int n = 0;
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    TQelInstanceItem& inst = *FInstances.GetItem(i);
    const int here = inst.DeleteTabs(ASelection);
    n += here;
    // The other boards are touched only if this one lost a tab, so a selection over empty space
    // does not spread.
    if (!DeleteAtAllInstances || here == 0) continue;
    // The same place on every other board, and the partner tabs of its neighbours with it.
    const TQelPoint from = inst.AbsoluteLocation();
    for (qsizetype j = 0; j < FInstances.Count(); ++j) {
      if (j == i) continue;
      TQelInstanceItem& other = *FInstances.GetItem(j);
      TQelBox moved = ASelection;
      // The selection is shifted by the distance between the two boards: from a board at X 0 to
      // one at 50000000 it moves by 50000000. Turns of the boards play no part in this.
      moved.MoveBy(minus(other.AbsoluteLocation(), from));
      const int there = other.DeleteTabs(moved);
      n += there;
      if (there > 0)
        for (qsizetype k = 0; k < FInstances.Count(); ++k)
          n += FInstances.GetItem(k)->DeleteTabs(moved);
    }
  }
  // Shapes are kept as long as any tab is left, since it may point to one of them.
  if (GetTabCount() == 0) FTabShapes.Clear();
  deleteSet(*this, 766, QStringLiteral("TABPREDRILL"));
  deleteSet(*this, 262, QStringLiteral("TABREMOVAL"));
  // The solder-mask openings follow the tabs, so they are removed and built again. The result
  // tells whether the gaps had been opened too, and the rebuild keeps that choice.
  const bool openings = RemoveSolderMaskOpeningsFromTabs();
  RemoveSolderMaskFromTabs(!openings);
  return n;
}

void TQelStepContainer::SetTabShapes(int32_t AWidth,
                                     int32_t AHoleDia,
                                     int32_t AHoleSpacing,
                                     int32_t AHoleOffset,
                                     int32_t AOffset,
                                     int32_t AOffsetWidth) {
  for (qsizetype i = 0; i < FTabShapes.Count(); ++i) {
    auto* s = dynamic_cast<TQelShTab*>(FTabShapes.GetItem(i));
    if (!s) throw EAssertionFailed();
    s->SetWidth(AWidth);
    s->SetHoleSpacing(AHoleSpacing);
    s->SetHoleOffset(AHoleOffset);
    s->SetOffset(AOffset);
    s->SetOffsetWidth(AOffsetWidth);
    // Corner tabs have no break-off holes, so their shape keeps its own diameter when the others
    // change.
    if (s->Name() != QLatin1String("auto-NonHole")) s->SetHoleDia(AHoleDia);
  }
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    TQelListFeature& tabs = FInstances.GetItem(i)->FTabs;
    // Tab boxes are measured from the shape. Without this the spacing test in AddTab and the
    // selection in DeleteTabs would work with the old sizes.
    for (qsizetype t = 0; t < tabs.Count(); ++t) tabs.GetItem(t)->CalculateBoundingBox();
  }
  // The features derived from the tabs no longer fit the new sizes: the hole sets are dropped, and
  // the mask openings are rebuilt in the mode they had.
  deleteSet(*this, 766, QStringLiteral("TABPREDRILL"));
  deleteSet(*this, 262, QStringLiteral("TABREMOVAL"));
  const bool openings = RemoveSolderMaskOpeningsFromTabs();
  RemoveSolderMaskFromTabs(!openings);
}

// Deletes the tab shapes that no tab points to. Identity counts, not equal properties, so an
// unused twin of a used shape goes as well.
void TQelStepContainer::PurgeTabShapes() {
  if (FTabShapes.IsEmpty()) return;
  if (FInstances.IsEmpty()) {
    FTabShapes.Clear();
    return;
  }
  for (qsizetype s = FTabShapes.Count() - 1; s >= 0; --s) {
    const TQelShape* shape = FTabShapes.GetItem(s);
    bool used = false;
    for (qsizetype i = 0; i < FInstances.Count() && !used; ++i) {
      const TQelListFeature& tabs = FInstances.GetItem(i)->FTabs;
      for (qsizetype t = 0; t < tabs.Count() && !used; ++t)
        used = tabs.GetItem(t)->Shape() == shape;
    }
    if (!used) FTabShapes.Delete(s);
  }
}

// Opens the solder mask of the panel's layers 768 and 1024 over the tabs, with HolesOnly just over
// the break-off holes. The set is emptied first, so calling this again replaces the openings and
// does not double them.
void TQelStepContainer::RemoveSolderMaskFromTabs(bool HolesOnly) {
  for (int32_t id : {768, 1024}) {
    TQelLayerItem* layer = FLayers.GetFirstItemWithLayerID(id);
    if (!layer) continue;
    TQelSetItem& set = *layer->GetOrCreateSet(QStringLiteral("SldMskRemovalTabs"));
    set.FFeatures.Clear();
    auto shapeNamed = [&](const QString& name) {
      TQelShBasic* found = nullptr;
      for (qsizetype i = 0; i < layer->FShapes.Count() && !found; ++i)
        if (layer->FShapes.GetItem(i)->Name() == name)
          found = dynamic_cast<TQelShBasic*>(layer->FShapes.GetItem(i));
      if (!found) {
        auto made = std::make_unique<TQelShBasic>(0, ShRound, 0.0f);
        made->SetName(name);
        found = layer->FShapes.Add(std::move(made));
      }
      // Width 0 means not yet known. It is reset for a reused shape as well, so that the first
      // suitable tab of this run sets the size.
      found->SetWidth(0);
      return found;
    };
    TQelShBasic* gaps = HolesOnly ? nullptr : shapeNamed(QStringLiteral("SldMskRemovalTabs"));
    TQelShBasic* holes = shapeNamed(QStringLiteral("SldMskRemovalTabHoles"));
    // Draws one opening from a to b, curved for an arc tab. The arc's centre is stored relative to
    // the instance and therefore needs its location added, while a and b arrive in panel
    // coordinates.
    auto stroke = [&](TQelPoint a, TQelPoint b, const TQelFeTabItem& tab, TQelPoint location,
                      TQelShape* shape, const QString& name) {
      std::unique_ptr<TQelFeature> f;
      if (tab.IsArcTab())
        f = std::make_unique<TQelFeArc>(a, b, plus(tab.SlotArcCenter(), location), false, shape);
      else
        f = std::make_unique<TQelFeLine>(a, b, shape);
      f->SetName(name);
      set.AddFeature(std::move(f));
    };
    for (qsizetype i = 0; i < FInstances.Count(); ++i) {
      const TQelInstanceItem& inst = *FInstances.GetItem(i);
      const TQelPoint at = inst.AbsoluteLocation();
      for (qsizetype t = 0; t < inst.FTabs.Count(); ++t) {
        const TQelFeTabItem* tab = tabAt(inst.FTabs, t);
        if (!tab) continue;
        if (gaps) {
          if (gaps->Width() == 0) {
            // The opening is 200000 wider than the slot, 2200000 for 2000000. The first tab fixes
            // the width for the whole layer.
            gaps->SetWidth(checkedAdd(tab->SlotWidth(), 200000));
            gaps->CalculateBoundingBox();  // the openings' boxes are measured with it
          }
          TQelPoint a = tab->GetSlotHoleLocation(at, true);
          TQelPoint b = tab->GetSlotHoleLocation(at, false);
          // With an opening of 2200000 on a slot of 2000000 the end is pulled in by 2100000 -
          // 200000 = 1900000. The end to move is found by testing which one lies inside the
          // board's box.
          if (isNonHole(*tab)) {
            // A corner tab's opening stops short of the corner, on the board's side.
            const int32_t d = (gaps->Width() + tab->SlotWidth()) / 2 - 200000;
            if (inst.BoxInside(TQelBox::CreateCentered(tab->SlotWidth(), a)))
              b.Move(d, a);
            else
              a.Move(d, b);
          }
          stroke(a, b, *tab, at, gaps, QStringLiteral("SldMskRemovalTabs"));
        }
        const TQelPoints h = tab->GetTabHoleLocations(at);
        if (h.empty()) continue;
        if (holes->Width() == 0) {
          // Widened in the same way: holes of 500000 get openings of 700000.
          holes->SetWidth(checkedAdd(tab->TabShape()->HoleDia(), 200000));
          holes->CalculateBoundingBox();
        }
        if (HolesOnly) {
          for (TQelPoint p : h) {
            auto pad = std::make_unique<TQelFePadItem>(p, holes);
            pad->SetName(QStringLiteral("SldMskRemovalTabHoles"));
            set.AddFeature(std::move(pad));
          }
        } else {
          // One stroke from the last hole to the first covers the whole row, so no single pads are
          // needed.
          stroke(h.back(), h.front(), *tab, at, holes, QStringLiteral("SldMskRemovalTabHoles"));
        }
      }
    }
    layer->CalculateBoundingBox(true);
  }
}

// The result tells whether the gaps were open, not just the holes. The shape for gaps exists only
// after a run without HolesOnly, so its removal is the sign callers use for the rebuild.
bool TQelStepContainer::RemoveSolderMaskOpeningsFromTabs() {
  bool gapOpenings = false;
  for (int32_t id : {768, 1024}) {
    TQelLayerItem* layer = FLayers.GetFirstItemWithLayerID(id);
    if (!layer) continue;
    deleteSet(*this, id, QStringLiteral("SldMskRemovalTabs"));
    // The deletion stands before the || on purpose: the other way round, a hit on the first layer
    // would skip it on the second.
    gapOpenings =
        layer->FShapes.DeleteByName(QStringLiteral("SldMskRemovalTabs")) > 0 || gapOpenings;
    layer->FShapes.DeleteByName(QStringLiteral("SldMskRemovalTabHoles"));
  }
  return gapOpenings;
}

int TQelStepContainer::PlaceTabPreDrills() {
  // The layer has to exist already; without it no pre-drills are placed and 0 is returned.
  TQelLayerItem* drill = FLayers.GetFirstItemWithLayerID(766);
  if (!drill) return 0;
  TQelSetItem& set = *drill->GetOrCreateSet(QStringLiteral("TABPREDRILL"));
  // The tool is as wide as the rout of the last embedded board.
  const int32_t rw = FEmbeddeds.IsEmpty() ? 0 : FEmbeddeds.Last()->RouteWidth();
  TQelShape* tool = drill->GetFrameShape(CTQelShDrillTool, rw, ShRound, 0, false);
  int n = 0;
  auto drillAt = [&](TQelPoint p) {
    // Points outside the rout box are left out, as are points already drilled. Calling this twice
    // therefore adds nothing, and tabs that share an end get one hole between them.
    if (!FRouteBox.PointInside(p) || set.FFeatures.IndexOfLocation(p) >= 0) return;
    set.AddFeature(std::make_unique<TQelFeHoleItem>(p, tool, false));
    ++n;
  };
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *FInstances.GetItem(i);
    const TQelPoint at = inst.AbsoluteLocation();
    for (qsizetype t = 0; t < inst.FTabs.Count(); ++t) {
      const TQelFeTabItem* tab = tabAt(inst.FTabs, t);
      if (!tab) continue;
      // A corner tab gets one pre-drill, on the side away from the corner.
      if (!isNonHole(*tab) || tab->SlotLocation() == TlEnd)
        drillAt(tab->GetSlotHoleLocation(at, true));
      if (!isNonHole(*tab) || tab->SlotLocation() == TlStart)
        drillAt(tab->GetSlotHoleLocation(at, false));
    }
  }
  drill->CalculateBoundingBox(true);
  return n;
}

// Places a hole at each corner tab that lies along an axis and inside the rout box, on layer 262,
// which is made if needed. Returns how many were added.
int TQelStepContainer::PlaceCornerTabRemovalHoles() {
  TQelLayerItem* layer = FLayers.GetFirstItemWithLayerID(262);
  if (!layer) {
    auto made = std::make_unique<TQelLayerItem>(262);
    made->SetName(Name() + made->FLayerID.FileSuffix(false));
    layer = FLayers.Add(std::move(made));
  }
  layer->FLayerID.Visible = true;
  TQelSetItem& set = *layer->GetOrCreateSet(QStringLiteral("TABREMOVAL"));
  const int32_t rw = FEmbeddeds.IsEmpty() ? 0 : FEmbeddeds.Last()->RouteWidth();
  // Fifteen eighths of the rout width: 2000000 gives 3750000. Multiplying first keeps the
  // precision that dividing first would lose.
  const int32_t width = checkedMul(15, rw) / 8;
  TQelShape* tool = nullptr;
  for (qsizetype i = 0; i < layer->FShapes.Count() && !tool; ++i)
    if (auto* t = dynamic_cast<TQelShDrillTool*>(layer->FShapes.GetItem(i));
        t && t->Width() == width)
      tool = t;
  if (!tool) tool = layer->FShapes.Add(std::make_unique<TQelShDrillTool>(width, false));
  // Without this shape the panel has no automatic corner tabs, and no holes are placed.
  const TQelShape* nonHole = nullptr;
  for (qsizetype i = 0; i < FTabShapes.Count() && !nonHole; ++i)
    if (FTabShapes.GetItem(i)->Name() == QLatin1String("auto-NonHole"))
      nonHole = FTabShapes.GetItem(i);
  int n = 0;
  if (nonHole)
    for (qsizetype i = 0; i < FInstances.Count(); ++i) {
      const TQelInstanceItem& inst = *FInstances.GetItem(i);
      for (qsizetype t = 0; t < inst.FTabs.Count(); ++t) {
        const TQelFeTabItem* tab = tabAt(inst.FTabs, t);
        if (!tab || tab->Shape() != nonHole || !(tab->HorizOrient() || tab->VertOrient())) continue;
        const TQelPoint p = plus(tab->Location(), inst.AbsoluteLocation());
        // The two tabs of a corner lie at the same point, so the second one finds the hole already
        // there.
        if (!FRouteBox.PointInside(p) || set.FFeatures.IndexOfLocation(p) >= 0) continue;
        set.AddFeature(std::make_unique<TQelFeHoleItem>(p, tool, false));
        ++n;
      }
    }
  layer->CalculateBoundingBox(true);
  return n;
}
