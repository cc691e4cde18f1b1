// The placed boards of a panel as a list: look-ups, hit tests, selection, array detection, lock
// groups, orientation checks and sort orders.

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

// Answers questions about the boards placed on a panel, and picks, groups or reorders them.
// Look-ups by step name or location return the first match from the front, while the geometry
// itself is asked of each board. Boxes are built afresh on each call, so they follow the boards
// without any update step. GetItemsByBox moves the picked boards, ownership included, into the
// caller's list, and they are gone from this one afterwards. CheckLockGroup and the sorts change
// the item order, so an index taken earlier may then belong to another board.
TQelInstanceItem* TQelListInstance::GetItemByID(int32_t AID) const {
  return static_cast<TQelInstanceItem*>(TQelList::GetItemByID(AID));
}
TQelInstanceItem* TQelListInstance::GetItemByTag(int32_t ATag) const {
  return static_cast<TQelInstanceItem*>(TQelList::GetItemByTag(ATag));
}
TQelInstanceItem* TQelListInstance::GetItemByName(const QString& AName) const {
  return static_cast<TQelInstanceItem*>(TQelList::GetItemByName(AName));
}

// SkipFirst is decremented only when a name matches, since the && stops earlier otherwise. With
// matches at 2, 5 and 7, SkipFirst 0 returns 2 and SkipFirst 1 returns 5. Boards without a step
// are passed over.
qsizetype TQelListInstance::IndexOfStepName(const QString& Aname, int SkipFirst) const {
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelStepItem* s = GetItem(i)->FStep;
    if (s && s->Name() == Aname && SkipFirst-- <= 0) return i;
  }
  return -1;
}

TQelInstanceItem* TQelListInstance::GetItemByStepName(const QString& AName) const {
  const qsizetype i = IndexOfStepName(AName, 0);
  return i < 0 ? nullptr : GetItem(i);
}

// The result bounds SkipFirst of IndexOfStepName: with a count of 3, the values 0 to 2 find a
// board and 3 yields -1.
int TQelListInstance::StepNameCount(const QString& AName) const {
  int n = 0;
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->FStep && GetItem(i)->FStep->Name() == AName) ++n;
  return n;
}

// An empty list returns the cleared box, so a caller has to expect that value and not a box at the
// origin.
TQelBox TQelListInstance::BoundBox() const {
  TQelBox b = TQelBox::Cleared();
  for (qsizetype i = 0; i < Count(); ++i) b.Union(GetItem(i)->BoundBox());
  return b;
}

TQelBox TQelListInstance::RouteBox() const {
  TQelBox b = TQelBox::Cleared();
  for (qsizetype i = 0; i < Count(); ++i) b.Union(GetItem(i)->RouteBox());
  return b;
}

TQelInstanceItem* TQelListInstance::GetItemByLocation(TQelPoint ALocation) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->PointInside(ALocation)) return GetItem(i);
  return nullptr;
}

bool TQelListInstance::PointInside(TQelPoint APoint) const {
  return GetItemByLocation(APoint) != nullptr;
}

bool TQelListInstance::BoxInside(const TQelBox& ABox) const {
  // The test against the box around all routs spares the board-by-board check when the box lies
  // clear of the whole panel.
  if (IsEmpty() || !ABox.InterSectsWith(RouteBox())) return false;
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->BoxInside(ABox)) return true;
  return false;
}

bool TQelListInstance::IntersectsWithLine(TQelPoint AP1, TQelPoint AP2) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->IntersectsWithLine(AP1, AP2)) return true;
  return false;
}

bool TQelListInstance::IsSeperateFrom(const TQelBox& ABoundBox) const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->AbsoluteRouteBox().InterSectsWith(ABoundBox)) return false;
  return true;
}

TQelPoint TQelListInstance::ClosestPointTo(TQelPoint APoint,
                                           int64_t& SqrDist,
                                           TQelFeature*& ClosestFeature,
                                           const TQelClassIDs& ObjectTypes) const {
  SqrDist = std::numeric_limits<int64_t>::max();
  ClosestFeature = nullptr;
  if (IsEmpty()) return APoint;
  // A board that contains the point wins outright; otherwise the one whose route box is nearest is
  // taken, the earlier board on a tie. Features are then searched in that single board, so SqrDist
  // holds for it and not for the panel as a whole.
  const TQelInstanceItem* best = GetItemByLocation(APoint);
  if (!best) {
    double bestDistance = std::numeric_limits<double>::max();
    for (qsizetype i = 0; i < Count(); ++i) {
      double d = 0;
      GetItem(i)->RouteBox().GetClosestPoint(APoint, d);
      if (d < bestDistance) bestDistance = d, best = GetItem(i);
    }
  }
  return best->ClosestPointTo(APoint, SqrDist, ClosestFeature, ObjectTypes);
}

bool TQelListInstance::HasTempPlacements() const {
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->FPlacementStatus.TempLoc) return true;
  return false;
}

void TQelListInstance::DeleteAllTabs() {
  for (qsizetype i = 0; i < Count(); ++i) GetItem(i)->FTabs.Clear();
}

// ---------------------------------------------------------------------------------------------
// Selection by a click (a small box) or a dragged box

void TQelListInstance::GetItemsByBox(const TQelBox& ABox,
                                     TQelPoint& ClosestPoint,
                                     TQelListInstance& AinstanceList,
                                     bool SelectLocked,
                                     bool SelectLockGroup) {
  // The SW corner is the starting value to beat: a rout point replaces it only when nearer to the
  // centre. For a box from (0,0) to (100,100) the start is 5000 squared, and a rout at (50,60)
  // wins with 100. If nothing is picked, the corner is what the caller gets.
  ClosestPoint = ABox.SW();
  bool lastTempLoc = false;
  const TQelPoint centre = ABox.GetCenter();
  const TQelPoint probes[5] = {centre, ABox.SW(), ABox.SE(), ABox.NE(), ABox.NW()};
  TQelBox grown = ABox;
  TQelPoint lastProbe = centre;
  // Keeps a pick uniform. Once the caller's list holds a board, the next must have the same
  // TempLoc as the last one picked and, with SelectLockGroup, the same lock group if that board
  // has one. Locked boards need SelectLocked.
  auto selectable = [&](const TQelInstanceItem& inst) {
    if (inst.FPlacementStatus.Locked && !SelectLocked) return false;
    if (!AinstanceList.IsEmpty() && inst.FPlacementStatus.TempLoc != lastTempLoc) return false;
    if (SelectLockGroup && !AinstanceList.IsEmpty()) {
      const int32_t g = AinstanceList.Last()->FPlacementStatus.LockGroupID;
      if (g != 0 && inst.FPlacementStatus.LockGroupID != g) return false;
    }
    return true;
  };
  // The rout nearest to a point, taken to the panel.
  auto routPoint = [](const TQelInstanceItem& inst, TQelPoint p) {
    TQelFeSlotItem* slot = nullptr;
    TQelPoint cp;
    double d = 0;
    inst.GetIndexOfClosestRouteEdgeTo(p, slot, cp, d);
    return inst.LocalToGlobalPoint(cp);
  };
  // Runs backwards because ExtractAt removes item i, which shifts only the items already visited.
  // The boards at the end of the list are therefore tried first.
  for (qsizetype i = Count() - 1; i >= 0; --i) {
    TQelInstanceItem& inst = *GetItem(i);
    const int32_t w = inst.FStep->RouteWidth();
    // A box narrower than half the rout width skips this pass for the board: with a rout of 2000
    // and a box of 900, 900 < 1000. Both grown and lastProbe outlive the loop, so the second pass
    // sees the values left by item 0.
    if (ABox.GetWidth() < w / 2) {
      grown = ABox;
      lastProbe = centre;
      continue;
    }
    grown = ABox;
    grown.Expand(w / 2);
    // A board passed over here leaves the box's SW corner as the point the second pass
    // measures the rout from.
    lastProbe = ABox.SW();
    for (const TQelPoint& probe : probes) {
      const TQelPoint rp = routPoint(inst, probe);
      if (!grown.PointInside(rp) || !selectable(inst)) continue;
      lastTempLoc = inst.FPlacementStatus.TempLoc;
      inst.FPlacementStatus.SetSelected(true);
      if (rp.SqrDistanceBetween(centre) < ClosestPoint.SqrDistanceBetween(centre))
        ClosestPoint = rp;
      // Ownership passes to the caller's list. The break must follow at once, as index i now
      // stands for another board or none.
      AinstanceList.Add(ExtractAt(i));
      break;
    }
  }
  // Reached when no rout was hit and the caller's list came in empty. It looks for a board around
  // the box instead and takes at most one, the first from the front.
  if (AinstanceList.IsEmpty()) {
    for (qsizetype i = 0; i < Count(); ++i) {
      TQelInstanceItem& inst = *GetItem(i);
      if (inst.AbsoluteBoundBox().Check(ABox) != crSurrounds) continue;
      if (inst.FStep->RouteWidth() >= grown.GetWidth()) continue;
      if (inst.FPlacementStatus.Locked && !SelectLocked) continue;
      ClosestPoint = routPoint(inst, lastProbe);
      inst.FPlacementStatus.SetSelected(true);
      inst.FPlacementStatus.TempLoc = false;
      AinstanceList.Add(ExtractAt(i));
      break;
    }
  }
  // The count is fixed before the loop, so boards added below are not used as starting points
  // themselves. Lock group partners come along even if they are locked and SelectLocked is false,
  // and they leave ClosestPoint alone.
  const qsizetype picked = AinstanceList.Count();
  for (qsizetype k = 0; k < picked; ++k) {
    const int32_t g = AinstanceList.GetItem(k)->FPlacementStatus.LockGroupID;
    if (g == 0) continue;
    for (qsizetype i = Count() - 1; i >= 0; --i)
      if (GetItem(i)->FPlacementStatus.LockGroupID == g) {
        GetItem(i)->FPlacementStatus.SetSelected(true);
        AinstanceList.Add(ExtractAt(i));
      }
  }
}

// Returns the sides with no other board in front: 0 south, 1 east, 2 north, 3 west. A ray runs
// outwards from the middle of each side to the coordinate limit. For a box from (0,0) to (100,50)
// the south ray starts at (50,0), so a board below it that spans only X 60 to 100 does not close
// that side.
TQuadrant TQelListInstance::NextToFrame(qsizetype AIndex) const {
  const TQelBox b = GetItem(AIndex)->BoundBox();
  TQuadrant result{0, 1, 2, 3};
  const TQelPoint ends[4] = {{b.SW().MidPoint(b.SE()).X, -2147483647},
                             {2147483647, b.SE().MidPoint(b.NE()).Y},
                             {b.NE().MidPoint(b.NW()).X, 2147483647},
                             {-2147483647, b.NW().MidPoint(b.SW()).Y}};
  const TQelPoint starts[4] = {b.SW().MidPoint(b.SE()), b.SE().MidPoint(b.NE()),
                               b.NE().MidPoint(b.NW()), b.NW().MidPoint(b.SW())};
  for (qsizetype o = 0; o < Count(); ++o) {
    if (o == AIndex) continue;
    const TQelBox other = GetItem(o)->BoundBox();
    for (int side = 0; side < 4; ++side)
      if (other.InterSectsWithLine(starts[side], ends[side])) result.Exclude(side);
  }
  return result;
}

// Counts the distinct X and Y locations as columns and rows; the boards form an array when the
// product equals their number. Six boards on 3 X and 2 Y values give (3,2). Take one away and 6 no
// longer equals 5: the result is (0,0) with Spacing (-1,-1). An empty list also returns (0,0), but
// with Spacing (0,0).
TQelPoint TQelListInstance::GetInstanceArray(TQelPoint& Spacing) const {
  Spacing = TQelPoint(0, 0);
  QHash<int32_t, qsizetype> firstX;
  QHash<int32_t, qsizetype> firstY;
  int32_t columns = 0;
  int32_t rows = 0;
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelInstanceItem& inst = *GetItem(i);
    const auto x = firstX.constFind(inst.FLocation.X);
    if (x == firstX.constEnd()) {
      firstX.insert(inst.FLocation.X, i);
      ++columns;
    } else if (Spacing.Y == 0) {
      // The gap runs from the north edge of the first board in this column to the south edge of
      // the current one, so it comes out positive when the list goes northwards.
      Spacing.Y = checkedSub(inst.BoundBox().S, GetItem(*x)->BoundBox().N);
    }
    const auto y = firstY.constFind(inst.FLocation.Y);
    if (y != firstY.constEnd()) {
      if (Spacing.X == 0) Spacing.X = checkedSub(inst.BoundBox().W, GetItem(*y)->BoundBox().E);
    } else {
      firstY.insert(inst.FLocation.Y, i);
      ++rows;
    }
  }
  if (static_cast<int64_t>(columns) * rows == Count()) return {columns, rows};
  Spacing = TQelPoint(-1, -1);
  return {0, 0};
}

// ---------------------------------------------------------------------------------------------
// Lock groups

void TQelListInstance::ResetLockGroup(int32_t ALockGroupID) {
  for (qsizetype i = 0; i < Count(); ++i)
    if (GetItem(i)->FPlacementStatus.LockGroupID == ALockGroupID)
      GetItem(i)->FPlacementStatus.LockGroupID = 0;
}

// Gathers at the end of the list the boards whose route boxes connect to the last one, and returns
// the index of the first member, or Count() if the last board stands alone. Members keep the
// LockGroupID they have; only boards outside the group are set to 0.
int TQelListInstance::CheckLockGroup() {
  const qsizetype n = Count();
  if (n == 0) return 0;
  if (n == 1) {
    GetItem(0)->FPlacementStatus.LockGroupID = 0;
    return 1;
  }
  const int32_t g = Last()->FPlacementStatus.LockGroupID;
  TQelBox group = Last()->RouteBox();
  qsizetype start = n - 1;  // the group is [start, n)
  for (;;) {
    // Every candidate is tested, whatever the ID of the member that joined last.
    qsizetype joiner = -1;
    // The search restarts at 0 after each join, because the grown box may now reach a board turned
    // down before. It is the box around the group that counts, so a joiner need not touch a
    // member.
    for (qsizetype i = 0; i < start && joiner < 0; ++i)
      if (GetItem(i)->RouteBox().InterSectsWith(group)) joiner = i;
    if (joiner < 0) break;
    group.Union(GetItem(joiner)->RouteBox());
    // For A, B, C, D with D touching B and B touching A, the list becomes A, C, B, D, then C, A,
    // B, D, and start ends at 1.
    Exchange(joiner, --start);
  }
  if (n - start <= 1) {
    ResetLockGroup(g);
    return static_cast<int>(n);
  }
  for (qsizetype i = 0; i < start; ++i) GetItem(i)->FPlacementStatus.LockGroupID = 0;
  return static_cast<int>(start);
}

// ---------------------------------------------------------------------------------------------
// Orientation checks

bool TQelListInstance::CheckSameOrientation(const TQelStepItem* AStep, float& Rotation) const {
  // The largest float marks that no board of the step was met yet. It is also what the caller
  // receives, along with true, if the step is not placed.
  Rotation = std::numeric_limits<float>::max();
  bool ok = true;
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelInstanceItem& inst = *GetItem(i);
    if (inst.FStep != AStep) continue;
    if (Rotation != std::numeric_limits<float>::max()) {
      // Half a turn counts as the same orientation: 0 and 180 agree, 0 and 90 do not. The loop
      // carries on after a mismatch, so Rotation ends as that of the last board of the step.
      const long double d = std::fabs(static_cast<long double>(inst.FRotation) - Rotation);
      if (!(d <= 1e-16L || std::fabs(d - 180.0L) <= 1e-16L)) ok = false;
    }
    Rotation = inst.FRotation;
  }
  return ok;
}

bool TQelListInstance::CheckSameRotation(const TQelStepItem* AStep) const {
  bool seen = false;
  float previous = 0;
  for (qsizetype i = 0; i < Count(); ++i) {
    const TQelInstanceItem& inst = *GetItem(i);
    if (inst.FStep != AStep) continue;
    if (seen && !qelSameRotation(inst.FRotation, previous)) return false;
    seen = true;
    previous = inst.FRotation;
  }
  return true;
}

// Compares all boards whatever their step, and by exact float values instead of qelSameRotation.
// Lists of zero or one board pass.
bool TQelListInstance::CheckSameRotation() const {
  for (qsizetype i = 1; i < Count(); ++i)
    if (GetItem(i)->FRotation != GetItem(i - 1)->FRotation) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Sort orders

int CompareQelInstanceLockGroups(const TQelInstanceItem& A, const TQelInstanceItem& B) {
  // Two comparisons instead of a subtraction, which could overflow for IDs far apart. The result
  // is -1, 0 or 1.
  return (A.FPlacementStatus.LockGroupID > B.FPlacementStatus.LockGroupID) -
         (A.FPlacementStatus.LockGroupID < B.FPlacementStatus.LockGroupID);
}

int CompareQelInstanceX(const TQelInstanceItem& A, const TQelInstanceItem& B) {
  return (A.FLocation.X > B.FLocation.X) - (A.FLocation.X < B.FLocation.X);
}

int CompareQelInstanceY(const TQelInstanceItem& A, const TQelInstanceItem& B) {
  return (A.FLocation.Y > B.FLocation.Y) - (A.FLocation.Y < B.FLocation.Y);
}

// Orders by step name, then rotation, then X, then Y. A board without a step sorts under the empty
// name, ahead of the named ones.
int CompareQelInstanceStepRepeat(const TQelInstanceItem& A, const TQelInstanceItem& B) {
  const QString a = A.FStep ? A.FStep->Name() : QString();
  const QString b = B.FStep ? B.FStep->Name() : QString();
  if (a != b) return a.compare(b, Qt::CaseSensitive) < 0 ? -1 : 1;
  if (qelSameRotation(A.FRotation, B.FRotation)) {
    if (A.FLocation.X != B.FLocation.X) return CompareQelInstanceX(A, B);
    return CompareQelInstanceY(A, B);
  }
  return static_cast<int>(Round(static_cast<double>(A.FRotation) - B.FRotation));
}

namespace {

template <class Compare>
void sortInstances(TQelListInstance& list, Compare compare) {
  // Turns the three-way compare functions into the less-than test that Sort takes. The casts rely
  // on the list holding nothing but TQelInstanceItem objects.
  list.Sort([&](const TQelObject* a, const TQelObject* b) {
    return compare(static_cast<const TQelInstanceItem&>(*a),
                   static_cast<const TQelInstanceItem&>(*b)) < 0;
  });
}

}  // namespace

// True only when all boards carry one and the same ID: 1, 1, 2 gives false although equal IDs are
// adjacent. SortByLockGroupID uses it to skip a sort that has nothing to separate.
bool TQelListInstance::IsGroupedByLockGroupID() const {
  for (qsizetype i = 1; i < Count(); ++i)
    if (GetItem(i - 1)->FPlacementStatus.LockGroupID != GetItem(i)->FPlacementStatus.LockGroupID)
      return false;
  return true;
}

void TQelListInstance::SortByLockGroupID() {
  if (!IsGroupedByLockGroupID()) sortInstances(*this, CompareQelInstanceLockGroups);
}
void TQelListInstance::SortByLocationX() {
  sortInstances(*this, CompareQelInstanceX);
}
void TQelListInstance::SortByLocationY() {
  sortInstances(*this, CompareQelInstanceY);
}
void TQelListInstance::SortForStepAndRepeat() {
  sortInstances(*this, CompareQelInstanceStepRepeat);
}
