// The questions a drag asks many times a second: may the picked boards go there, where is the
// nearest place they may go, and how far must they be nudged to line up with an edge.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Tests and corrects the movement of a picked group of boards, with all lengths in nanometres.
// Snap collects the smallest correction per axis against the panel edge and the placed boards, and
// returns the movement with that correction added. ValidMovement shifts each board in turn, tests
// it and shifts it back, so the boards end where they began, though TempLoc flags may have been
// set. GetNearestValidMovement calls it for trial movements on growing rings. In a correction,
// kNoSnap means that nothing was found in that axis.
constexpr int32_t kTolerance = 20000;
constexpr int32_t kNoSnap = 1073741823;

int32_t keepOutDist(const TQelStepItem& step) { return step.KeepOutDist(); }

// Moves an instance by a translation; its box moves the same, so nothing is recomputed.
void shift(TQelInstanceItem& inst, TQelPoint d) {
  // ValidMovement undoes a shift with the negated movement, so location and box must move by
  // exactly the same amount.
  TQelPoint l = inst.FLocation;
  l.AddPoint(d);
  inst.FLocation = l;
  inst.FBoundBox.MoveBy(d);
}

// The smaller correction per axis wins; SnapLoc follows the axis it was won in.
void compete(TQelPoint candidate, TQelPoint ref, TQelPoint& result, TQelPoint& snapLoc) {
  // X and Y are decided separately, so the result may take X from one edge and Y from another.
  // Only a strictly smaller correction wins; on a tie the earlier one stays. Starting at (kNoSnap,
  // kNoSnap), the candidate (300000, kNoSnap) with ref.X 5000000 sets result.X to 300000 and
  // snapLoc.X to 5300000 and leaves Y alone.
  if (std::llabs(candidate.X) < std::llabs(result.X)) {
    result.X = candidate.X;
    snapLoc.X = ref.X == kNoSnap ? kNoSnap : checkedAdd(ref.X, candidate.X);
  }
  if (std::llabs(candidate.Y) < std::llabs(result.Y)) {
    result.Y = candidate.Y;
    snapLoc.Y = ref.Y == kNoSnap ? kNoSnap : checkedAdd(ref.Y, candidate.Y);
  }
}

// The four edges of a step box, turned and placed, offered to a target box.
void snapBoxEdges(const TQelBox& outline,
                  float rotation,
                  TQelPoint location,
                  const TQelBox& target,
                  TQelPoint& result,
                  TQelPoint& snapLoc) {
  TQelPoint c[4];
  for (int i = 0; i < 4; ++i) {
    // Turn first, then move: in the other order the location would be swung round the origin too.
    c[i] = qelTurnPoint(outline.GetCornerByIndex(i), rotation);
    c[i].AddPoint(location);
  }
  // NW to SW, SW to SE, SE to NE, NE to NW.
  const TQelPoint edges[4][2] = {{c[3], c[0]}, {c[0], c[1]}, {c[1], c[2]}, {c[2], c[3]}};
  for (const auto& e : edges) {
    TQelPoint ref = QelNoPoint;
    const TQelPoint cand = target.SnapToEdge(e[0], e[1], TQelPoint(), 0, ref);
    compete(cand, ref, result, snapLoc);
  }
}

// Each contour item gives only its end point, so an edge runs from the previous item's end to its
// own. Starting with the last item's end closes the contour.
std::vector<std::pair<TQelPoint, TQelPoint>> placedEdges(const TQelListPolyStep& contour,
                                                         const TQelInstanceItem& inst,
                                                         TQelPoint location) {
  std::vector<std::pair<TQelPoint, TQelPoint>> edges;
  if (contour.IsEmpty()) return edges;
  auto placed = [&](TQelPoint p) {
    p = qelTurnPoint(p, inst.FRotation);
    p.AddPoint(location);
    return p;
  };
  TQelPoint prev = placed(contour.Last()->EndLocation);
  for (qsizetype i = 0; i < contour.Count(); ++i) {
    const TQelPoint next = placed(contour.GetItem(i)->EndLocation);
    // Pieces within 0.02 mm in both axes give no edge, but prev still moves on, so the next edge
    // starts at its true corner.
    if (!prev.Colocated(next, kTolerance, kTolerance)) edges.emplace_back(prev, next);
    prev = next;
  }
  return edges;
}

}  // namespace

// Tests the board as if it stood at ALocation; FLocation is not read. Without a step, or with a
// box of zero extent, the result and SnapLoc both stay at kNoSnap.
TQelPoint TQelInstanceItem::SnapToBoundBox(const TQelBox& ABoundBox,
                                           TQelPoint ALocation,
                                           TQelPoint& SnapLoc) const {
  TQelPoint result(kNoSnap, kNoSnap);
  SnapLoc = result;
  if (ABoundBox.ZeroExtent() || !FStep) return result;
  TQelBox outline = FStep->BoundBox();
  outline.Expand(keepOutDist(*FStep) / 2);
  snapBoxEdges(outline, FRotation, ALocation, ABoundBox, result, SnapLoc);
  return result;
}

// Each board contributes half its own keep-out distance. With 2000000 and 3000000, facing edges
// that line up leave 2500000 between the two step boxes.
TQelPoint TQelInstanceItem::SnapToInstance(const TQelInstanceItem& AInstance,
                                           TQelPoint ALocation,
                                           TQelPoint& SnapLoc) const {
  TQelPoint result(kNoSnap, kNoSnap);
  SnapLoc = result;
  if (!FStep || !AInstance.FStep) return result;
  TQelBox target = AInstance.BoundBox();
  target.Expand(keepOutDist(*AInstance.FStep) / 2);
  TQelBox near = FStep->BoundBox();
  near.Expand(FStep->RouteWidth() / 2);
  near = qelTurnBox(near, FRotation);
  near.MoveBy(ALocation);
  // Comparing contours takes every edge of one board against every edge of the other, so it is
  // done only when the boxes already meet at ALocation.
  if (near.InterSectsWith(target)) {
    const auto mine = placedEdges(keepOutContour(), *this, ALocation);
    const auto theirs = placedEdges(AInstance.keepOutContour(), AInstance, AInstance.FLocation);
    TQelBox theirBox = AInstance.FStep->BoundBox();
    theirBox.Expand(keepOutDist(*AInstance.FStep) / 2);
    theirBox = qelTurnBox(theirBox, AInstance.FRotation);
    theirBox.MoveBy(AInstance.FLocation);
    for (const auto& [p1, p2] : mine) {
      for (const auto& [q1, q2] : theirs) {
        TQelPoint offset, ref;
        ParallelEdgeOffset(p1, p2, q1, q2, offset, ref);
        compete(offset, ref, result, SnapLoc);
      }
      TQelPoint ref = QelNoPoint;
      compete(theirBox.SnapToEdge(p1, p2, TQelPoint(), 0, ref), ref, result, SnapLoc);
    }
  }
  // The plain box edges are offered even when the contours were skipped. They come last, so a
  // contour edge keeps a tie.
  TQelBox outline = FStep->BoundBox();
  outline.Expand(keepOutDist(*FStep) / 2);
  snapBoxEdges(outline, FRotation, ALocation, target, result, SnapLoc);
  return result;
}

TQelPoint TQelStepContainer::Snap(const TQelListInstance& AInstanceList,
                                  TQelPoint AMovement,
                                  const TQelBox& AEdge,
                                  TQelPoint SnapDist,
                                  TQelPoint& SnapP1,
                                  TQelPoint& SnapP2) const {
  TQelPoint result(kNoSnap, kNoSnap);
  SnapP1 = result;
  SnapP2 = result;
  // Without embedded boards the caller gets the kNoSnap pair, not AMovement.
  if (FEmbeddeds.IsEmpty()) return result;
  for (qsizetype m = 0; m < AInstanceList.Count(); ++m) {
    const TQelInstanceItem& moved = *AInstanceList.GetItem(m);
    TQelPoint at = moved.FLocation;
    at.AddPoint(AMovement);
    TQelPoint loc;
    const TQelPoint frame = moved.SnapToBoundBox(AEdge, at, loc);
    // A frame snap has no snap point of its own.
    compete(frame, QelNoPoint, result, SnapP1);
    for (qsizetype i = 0; i < FInstances.Count(); ++i) {
      const TQelInstanceItem& other = *FInstances.GetItem(i);
      const TQelPoint c = moved.SnapToInstance(other, at, loc);
      // loc already includes the correction, as SnapToInstance added it through compete. Calling
      // compete here would add it a second time.
      if (std::llabs(c.X) < std::llabs(result.X)) result.X = c.X, SnapP1.X = loc.X;
      if (std::llabs(c.Y) < std::llabs(result.Y)) result.Y = c.Y, SnapP1.Y = loc.Y;
    }
  }
  // A correction beyond SnapDist is dropped in its own axis only. With SnapDist (500000, 500000),
  // movement (10000000, 0) and corrections (300000, 800000), Y becomes 0, SnapP2 is SnapP1 plus
  // (0, 300000), and the result is (10300000, 0).
  if (std::llabs(result.X) > SnapDist.X || result.X == kNoSnap) result.X = 0;
  if (std::llabs(result.Y) > SnapDist.Y || result.Y == kNoSnap) result.Y = 0;
  SnapP2 = SnapP1;
  // With one axis snapped the second point marks the snap across it: moved by the correction
  // with its components exchanged.
  if ((result.X == 0) != (result.Y == 0)) SnapP2.AddPoint(TQelPoint(result.Y, result.X));
  result.AddPoint(AMovement);
  return result;
}

// Without MrkInvld the first conflict ends the test and no flag changes. With it every moved board
// is examined, and both a blocked board and the placed boards in its way get TempLoc.
bool TQelStepContainer::ValidMovement(const TQelListInstance& AInstanceList,
                                      TQelPoint AMovement,
                                      const TQelBox& AEdge,
                                      bool CheckFrameObjects,
                                      bool MrkInvld) {
  if (AInstanceList.IsEmpty()) return true;
  // The edge moves inward by half the route width less the tolerance: a route width of 2400000
  // gives Expand(-1180000). The last board in the list decides this for the whole group, so it
  // needs a step. A box of zero extent turns the edge test off.
  TQelBox edge = AEdge;
  if (!edge.ZeroExtent())
    edge.Expand(checkedSub(kTolerance, AInstanceList.Last()->FStep->RouteWidth() / 2));
  bool allValid = true;
  for (qsizetype m = 0; m < AInstanceList.Count(); ++m) {
    TQelInstanceItem& moved = *AInstanceList.GetItem(m);
    // Nothing may return between here and the opposite shift below, or the board would stay at its
    // trial place.
    shift(moved, AMovement);
    // Wholly inside the band, wholly outside the panel or holding it: only straddling fails.
    bool valid = edge.ZeroExtent() || edge.Check(moved.BoundBox()) != crOverlap;
    if (valid || MrkInvld) {
      TQelBox keep = moved.KeepOutBox();
      keep.Expand(-kTolerance);
      for (qsizetype i = 0; i < FInstances.Count(); ++i) {
        TQelInstanceItem& other = *FInstances.GetItem(i);
        // Flagged boards are no obstacles. A moved board that is also in FInstances must carry the
        // flag before the call, or it would be found colocated with itself and block every
        // movement.
        if (other.FPlacementStatus.TempLoc) continue;
        TQelBox theirs = other.BoundBox();
        bool blocks = theirs.Colocated(moved.BoundBox(), kTolerance, kTolerance);
        if (!blocks) {
          // Both boxes shrink by 0.02 mm, so boards overlapping by less than 0.04 mm pass. The
          // shape tests run only after the box test, and a yes in either direction blocks.
          theirs.Expand(-kTolerance);
          blocks = keep.InterSectsWith(theirs) &&
                   (moved.IntersectsWith(other) || other.IntersectsWith(moved));
        }
        if (!blocks) continue;
        valid = false;
        if (!MrkInvld) break;
        other.FPlacementStatus.SetTempLoc(true);
      }
    }
    if (CheckFrameObjects && (valid || MrkInvld)) {
      const TQelBox absolute = moved.AbsoluteBoundBox();
      const TQelListPolyStep& contour = moved.keepOutContour();
      bool blocked = false;
      for (qsizetype l = 0; l < FLayers.Count() && !(blocked && !MrkInvld); ++l) {
        const TQelLayerItem& layer = *FLayers.GetItem(l);
        const TLayerStyle style = layer.FLayerID.LayerStyle();
        if (style == lyRoute || style == lyUser || !layer.BoundBox().InterSectsWith(absolute))
          continue;
        for (qsizetype s = 0; s < layer.FSets.Count() && !(blocked && !MrkInvld); ++s) {
          const TQelListFeature& fl = layer.FSets.GetItem(s)->FFeatures;
          for (qsizetype i = 0; i < fl.Count(); ++i) {
            const TQelFeature& f = *fl.GetItem(i);
            if (!f.BoundBox.InterSectsWith(absolute)) continue;
            // The copper fill is cut open around the boards; it never blocks them.
            if (dynamic_cast<const TQelFePolygonItem*>(&f)) continue;
            if (auto* basic = dynamic_cast<const TQelShBasic*>(f.Shape());
                basic && basic->Width() == 2000200)
              continue;
            // The contour is in the board's own coordinates, so the object's box is brought there
            // instead of placing the whole contour for each object.
            if (!contour.BoxIntersects(moved.GlobalToLocalBox(f.BoundBox))) continue;
            blocked = true;
            if (!MrkInvld) break;
          }
        }
      }
      if (blocked) valid = false;
    }
    shift(moved, TQelPoint(checkedNeg(AMovement.X), checkedNeg(AMovement.Y)));
    if (valid) continue;
    allValid = false;
    if (!MrkInvld) return false;
    moved.FPlacementStatus.SetTempLoc(true);
  }
  return allValid;
}

// Returns a movement, not a place. Ring k tries nine combinations of k*s, 0 and -k*s in X and Y,
// so standing still is among them, and positive X is tried first.
TQelPoint TQelStepContainer::GetNearestValidMovement(const TQelListInstance& AInstanceList,
                                                     TQelPoint ARefPoint) {
  if (AInstanceList.IsEmpty()) return QelNoPoint;
  const int32_t s = std::max(AInstanceList.Last()->FStep->RouteWidth(), 500000);
  const TQelBox group = AInstanceList.BoundBox();
  const int64_t w = static_cast<int64_t>(group.GetWidth()) + s;
  const int64_t h = static_cast<int64_t>(group.GetHeight()) + s;
  TQelPoint p = ARefPoint;
  // p is the movement that would bring the group's south-west corner to the reference point, so
  // target is a box of movements, not of places.
  p.SubstractPoint(group.SW());
  const TQelBox target = TQelBox::CreateCentered(checkedMul(5, s), p);
  // Beyond the panel box grown by the group's size no place can be allowed: the rings stop
  // there, and a group that fits nowhere gets "no point" instead of a search without end.
  TQelBox reach = FBoundBox;
  reach.Expand(group.GetWidth(), group.GetHeight());
  reach.Union(group);
  const int64_t limit = std::max<int64_t>(reach.GetWidth(), reach.GetHeight());
  TQelPoint found = QelNoPoint;
  bool any = false;
  for (int64_t k = 1;; ++k) {
    const int64_t passed = (k - 1) * s;
    // Once something was found, the rings go on only until they have passed the group's size. With
    // s 2400000, w 12400000 and a smaller h, rings 1 to 6 are tried, as 6 * 2400000 is the first
    // multiple to reach w.
    if (any && passed >= w && passed >= h) break;
    if (passed > limit) break;
    for (int b : {1, 0, -1})
      for (int a : {1, 0, -1}) {
        const TQelPoint m(checkedNarrow<int32_t>(b * k * s), checkedNarrow<int32_t>(a * k * s));
        if (!ValidMovement(AInstanceList, m, FBoundBox, false, false)) continue;
        // An allowed movement is near enough when a box of the group's size plus s, set at it,
        // meets target. Otherwise the first allowed movement is kept as the fallback.
        const TQelBox moved = TQelBox::CreateLimited(m.X, m.Y, m.X + w, m.Y + h);
        if (moved.InterSectsWith(target)) return m;
        if (!any) found = m, any = true;
      }
  }
  return found;
}
