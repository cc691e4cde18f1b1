/*
 * Lets boards on a panel be picked up, moved, turned, copied, locked or deleted, and forwards
 * frame, tab, text and coupon work to the panel. A picked-up board is held in FSelectedInstances,
 * outside the panel's FInstances, until it is put back, moved or deleted; code that needs every
 * board has to look at both lists. FInstanceMove, FInstanceCopy and FRotSelInst record what
 * CancelMove must undo. Panelize and UnPanelize replace the board's step, so FStep is read anew
 * from the board afterwards. While the step is no panel, panel() is null and many calls return
 * without effect.
 */
#include "panel/QelManipulations.h"

#include "board/QelFeText.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "product/trnCompactBuild.h"
#include "writers/QelBarCode.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

TQelClassIDs classes(std::initializer_list<TQelClassID> ids) {
  TQelClassIDs set;
  for (TQelClassID id : ids) set.Include(id);
  return set;
}

}  // namespace

TQelManipulator::TQelManipulator(TQelStepItem* AStepItem) {
  Initialize(AStepItem);
}

TQelManipulator::~TQelManipulator() = default;

// Worked out from FStep on each call and not stored, because FStep changes between a plain step
// and a container in Initialize, SetStep, Panelize and UnPanelize.
TQelStepContainer* TQelManipulator::panel() const {
  return dynamic_cast<TQelStepContainer*>(FStep);
}

void TQelManipulator::DoManipulated(const void* Sender) {
  if (OnManipulated) OnManipulated(Sender);
}

void TQelManipulator::Initialize(TQelStepItem* AStepItem) {
  if (!AStepItem) throw EAssertionFailed();
  // A pending move is cancelled first, on the step it belongs to. Without one the old step is
  // not touched: its owner may have freed it already (a board replaced by a newly opened one).
  if (FStep && (!FSelectedInstances.IsEmpty() || FInstanceCopy)) CancelMove(FStep->BoundBox().GetCenter());
  // The switch comes after the cancel above, since putting boards back uses panel(), which follows
  // FStep: switched earlier, the old panel's boards would end up on the new one.
  FStep = AStepItem;
  CancelMove(FStep->BoundBox().GetCenter());
  SetMove(false);
  FInstanceCopy = false;
  // putBack leaves the list untouched when there is no panel, so boards could still be held here;
  // they would belong to no step, and the call stops.
  if (!FSelectedInstances.IsEmpty()) throw EAssertionFailed();
  FTextDimensions = TQelPoint(0, 0);
  FAvoidSelection = false;
}

// Changes the pointer only: no move is cancelled and no other state is reset, unlike Initialize.
// Picked-up boards are refused because they would later be put back on the wrong panel.
void TQelManipulator::SetStep(TQelStepItem* Value) {
  if (Value == FStep) return;
  if (!FSelectedInstances.IsEmpty()) throw EAssertionFailed();
  FStep = Value;
}

bool TQelManipulator::AllowManipulations() const {
  if (!FStep) throw EAssertionFailed();
  // Boards must be picked up and no move may be running. MoveSelectedInstances therefore ends the
  // move before it asks, and CopyInstance does nothing while one is under way.
  return panel() && !FSelectedInstances.IsEmpty() && !FInstanceMove;
}

// One above the highest ID in use, so with groups 2 and 5 the result is 6, and without groups it
// is 1, as 0 marks a board in no group. The picked-up boards are scanned as well, because they are
// not in the panel's list while they are held.
int32_t TQelManipulator::NewLockGroupID() const {
  int32_t highest = 0;
  const auto scan = [&](const TQelListInstance& list) {
    for (qsizetype i = 0; i < list.Count(); ++i)
      highest = std::max(highest, list.GetItem(i)->FPlacementStatus.LockGroupID);
  };
  if (const TQelStepContainer* p = panel()) scan(p->FInstances);
  scan(FSelectedInstances);
  return checkedAdd(highest, 1);
}

// Hands ownership of the picked-up boards back to the panel. They are appended from the last to
// the first, so a board's index in FInstances may differ from the one it had before; don't keep
// indexes across a pick-up. Without a panel the list stays as it is.
void TQelManipulator::putBack(bool ClearHighlight) {
  TQelStepContainer* p = panel();
  if (!p) return;
  for (qsizetype i = FSelectedInstances.Count() - 1; i >= 0; --i) {
    std::unique_ptr<TQelObject> item = FSelectedInstances.ExtractAt(i);
    p->FInstances.Add(std::move(item));
  }
  // Clears the highlight of every board on the panel, not just of those put back, since
  // SelectInstance and HighLightAll highlight boards without picking them up.
  if (ClearHighlight)
    for (qsizetype i = 0; i < p->FInstances.Count(); ++i)
      p->FInstances.GetItem(i)->FPlacementStatus.SetSelected(false);
}

void TQelManipulator::ClearSelectedInstances(bool ClearHighlight) {
  putBack(ClearHighlight);
}

void TQelManipulator::AddInstance(int AEmbeddedIndex, int32_t ALocX, int32_t ALocY) {
  TQelStepContainer* p = panel();
  if (!p || FInstanceMove) return;
  if (!FSelectedInstances.IsEmpty()) throw EAssertionFailed();
  TQelStepItem* step = p->FEmbeddeds.GetItem(AEmbeddedIndex);
  TQelPoint at(ALocX, ALocY);
  // The location (0, 0) asks for the default place, so a board cannot be put at exactly that point
  // through this call.
  if (ALocX == 0 && ALocY == 0) {
    // The step's south-west corner goes to the panel's centre less half the step's size.
    const TQelBox sb = step->BoundBox();
    const TQelPoint c = p->BoundBox().GetCenter();
    at = TQelPoint(checkedSub(c.X, sb.GetWidth() / 2), checkedSub(c.Y, sb.GetHeight() / 2));
    // The box's own west and south are taken off because the step's origin need not be its corner.
    // With the panel's centre at (100, 100) and a step box from (10, 20) to (50, 60), the point
    // goes from (80, 80) to (70, 60), and the placed box spans 80 to 120 both ways.
    at = TQelPoint(checkedSub(at.X, sb.W), checkedSub(at.Y, sb.S));
  }
  auto inst = std::make_unique<TQelInstanceItem>(step, at, 0.0f, false);
  inst->FPlacementStatus.SetSelected(true);
  FSelectedInstances.Add(std::move(inst));
  SetMove(true);
}

// The originals go back to the panel and the copies take their place as the picked-up boards, so
// the move that follows carries the copies. FInstanceCopy makes CancelMove delete them instead of
// putting them back.
void TQelManipulator::CopyInstance() {
  if (!AllowManipulations()) return;
  TQelStepContainer* p = panel();
  // Copied groups stay groups, apart from their originals: one fresh ID per original group.
  QHash<int32_t, int32_t> groups;
  // Taken once, before any copy gets an ID, and counted up locally. With originals in groups 2, 2
  // and 5 and 5 the highest in use, the copies get 6, 6 and 7.
  int32_t next = NewLockGroupID();
  TQelListInstance copies;
  for (qsizetype i = 0; i < FSelectedInstances.Count(); ++i) {
    TQelInstanceItem& original = *FSelectedInstances.GetItem(i);
    original.FPlacementStatus.SetSelected(false);
    auto copy = std::make_unique<TQelInstanceItem>(original);
    copy->FPlacementStatus.SetSelected(true);
    // A board in no group (0) gives a copy in no group; only positive IDs are mapped.
    const int32_t g = original.FPlacementStatus.LockGroupID;
    if (g > 0) {
      if (!groups.contains(g)) groups.insert(g, next++);
      copy->FPlacementStatus.SetLockGroupID(groups.value(g));
    }
    copies.Add(std::move(copy));
  }
  while (!FSelectedInstances.IsEmpty()) p->FInstances.Add(FSelectedInstances.ExtractAt(0));
  while (!copies.IsEmpty()) FSelectedInstances.Add(copies.ExtractAt(0));
  FInstanceMove = true;
  FInstanceCopy = true;
}

// Deletes the picked-up boards, and only while a move is running. False means that nothing was
// deleted, also when the boards were put back because the panel had no others.
bool TQelManipulator::DeleteSelectedInstance() {
  TQelStepContainer* p = panel();
  if (!p || !FInstanceMove || FSelectedInstances.IsEmpty()) return false;
  if (p->FInstances.IsEmpty()) {  // a panel keeps at least one instance
    // The copy mark must be cleared first: CancelMove calls this method for a copy, and with the
    // mark still set the two would call each other without end.
    FInstanceCopy = false;
    CancelMove(p->BoundBox().GetCenter());
    return false;
  }
  // The name is set and the event raised while the boards still exist, so a handler can recognise
  // the deletion and look at them; after Clear they are gone.
  FSelectedInstances.Last()->SetName(QStringLiteral("Deleting"));
  DoManipulated(this);
  FSelectedInstances.Clear();
  SetMove(false);
  // The frame is fitted anew with the remembered offsets only when it isn't static. This and the
  // neighbour lists come after Clear, so that they are worked out from the remaining boards.
  if (!FStaticFrame) p->SetFrame(FFrameOffset);
  p->PurgeEmbeddeds();
  p->MakeInstanceNeighbourLists();
  return true;
}

// Puts the picked-up boards back on the panel and moves each by Movement. OnManipulated is raised
// before and after, even when there is nothing to move, so handlers must cope with a call that
// changed nothing.
void TQelManipulator::MoveSelectedInstances(TQelPoint Movement, bool TempLoc) {
  DoManipulated(this);
  // AllowManipulations refuses while FInstanceMove is set, so the move has to be ended before the
  // test below.
  SetMove(false);
  if (AllowManipulations()) {
    TQelStepContainer* p = panel();
    for (qsizetype i = FSelectedInstances.Count() - 1; i >= 0; --i) {
      auto item = FSelectedInstances.ExtractAt(i);
      // The plain pointer is taken before the board is handed over, because item is empty after
      // the std::move; the panel's list then owns the board and keeps it alive for MoveInstance.
      auto* inst = static_cast<TQelInstanceItem*>(item.get());
      inst->FPlacementStatus.SetTempLoc(TempLoc);
      p->FInstances.Add(std::move(item));
      // The frame follows the boards at most once: with the first picked-up board, the last to
      // go back, so that it is fitted around all of them.
      p->MoveInstance(inst, Movement, FFrameOffset, i == 0 ? FStaticFrame : true);
    }
  }
  DoManipulated(this);
}

bool TQelManipulator::ValidMovement(TQelPoint AMovement,
                                    const TQelBox& AEdge,
                                    bool CheckFrameObjects,
                                    bool MrkInvld) {
  TQelStepContainer* p = panel();
  if (!p || FSelectedInstances.IsEmpty()) return false;
  const TQelPoint sw = p->BoundBox().SW();
  return p->ValidMovement(FSelectedInstances,
                          TQelPoint(checkedSub(AMovement.X, sw.X), checkedSub(AMovement.Y, sw.Y)),
                          AEdge, CheckFrameObjects, MrkInvld);
}

TQelPoint TQelManipulator::GetVldMovementSctdInst(TQelPoint ARefPoint) {
  TQelStepContainer* p = panel();
  if (!p || FSelectedInstances.IsEmpty()) return ARefPoint;
  return p->GetNearestValidMovement(FSelectedInstances, ARefPoint);
}

TQelPoint TQelManipulator::Snap(TQelPoint AMovement,
                                const TQelBox& AEdge,
                                TQelPoint SnapDist,
                                TQelPoint& SnapP1,
                                TQelPoint& SnapP2) {
  TQelStepContainer* p = panel();
  if (!p || FSelectedInstances.IsEmpty()) return AMovement;
  return p->Snap(FSelectedInstances, AMovement, AEdge, SnapDist, SnapP1, SnapP2);
}

bool TQelManipulator::Rotate90SelectedInstance(TQelPoint AOrigin) {
  if (!panel() || !FInstanceMove || FSelectedInstances.IsEmpty()) return false;
  for (qsizetype i = 0; i < FSelectedInstances.Count(); ++i)
    FSelectedInstances.GetItem(i)->Rotate(90, AOrigin);
  // Keeps the total turn within 0 to 270 so that CancelMove can undo it in one step: 270 + 90
  // gives 360, which becomes 0, and nothing is left to turn back.
  FRotSelInst = static_cast<float>(Round(FRotSelInst + 90) % 360);
  return true;
}

// Turns or flips the board under the point where it stands. True means that it fitted and is back
// on the panel; false means either that no board was found, or that it no longer fits and is now
// picked up with a move running. FInstanceMove tells the two apart if no move was running before.
bool TQelManipulator::TurnUnselectedInstance(TQelPoint ASelectPoint, bool Half) {
  TQelStepContainer* p = panel();
  if (!p) return false;
  TQelInstanceItem* inst = p->GetInstanceByLocation(ASelectPoint);
  if (!inst) return false;
  if (Half)
    inst->Rotate(180, inst->BoundBox().GetCenter());
  else
    p->FlipInstance(inst, false, true);
  const qsizetype at = p->FInstances.IndexOf(inst);
  // The board leaves the panel's list before the check, so that it isn't tested against itself.
  // The zero movement asks whether it fits right where it is.
  FSelectedInstances.Add(p->FInstances.ExtractAt(at));
  if (p->ValidMovement(FSelectedInstances, TQelPoint(0, 0), TQelBox(), true, false)) {
    putBack(false);
    p->AddCopperFill(false, false, false, 300000);
    p->RemoveSolderMaskFromTabs(true);
    return true;
  }
  FInstanceMove = true;  // the user places it
  return false;
}

bool TQelManipulator::FlipUnSelectedInstance(TQelPoint ASelectPoint) {
  return TurnUnselectedInstance(ASelectPoint, false);
}

bool TQelManipulator::Rotate180UnSelectedInstance(TQelPoint ASelectPoint) {
  return TurnUnselectedInstance(ASelectPoint, true);
}

// A copy is deleted, while other boards are turned back and returned to the panel. Turning back by
// the summed angle restores their places when AOrigin is the point they were turned about.
void TQelManipulator::CancelMove(TQelPoint AOrigin) {
  if (FInstanceCopy) {
    DeleteSelectedInstance();
  } else {
    if (!qelRotationIsZero(FRotSelInst))
      for (qsizetype i = 0; i < FSelectedInstances.Count(); ++i)
        FSelectedInstances.GetItem(i)->Rotate(-FRotSelInst, AOrigin);
    FRotSelInst = 0;
    // Passing false leaves the highlight on, so the boards stay visibly selected after the cancel.
    ClearSelectedInstances(false);
  }
  SetMove(false);
}

// Works on exactly one picked-up board and otherwise only returns the count, so a caller can tell
// none from too many.
int TQelManipulator::ScrapInstance() {
  const int n = static_cast<int>(FSelectedInstances.Count());
  if (n != 1) return n;
  TQelInstanceItem* inst = FSelectedInstances.First();
  // The board's place is noted and the pointer kept; the pointer stays good after the board is put
  // back, since the panel then owns it. The event passes the board as the sender, not the
  // manipulator as elsewhere.
  FLastScrapSelect = inst->FLocation;
  ClearSelectedInstances(true);
  DoManipulated(inst);
  return n;
}

// Toggles each board on its own, so a mixed selection stays mixed: locked boards become free and
// free ones locked. Boards at a temporary location are left out.
void TQelManipulator::LockInstancesInPlace() {
  for (qsizetype i = 0; i < FSelectedInstances.Count(); ++i) {
    TQelInstPlacementStatus& s = FSelectedInstances.GetItem(i)->FPlacementStatus;
    if (!s.TempLoc) s.SetLocked(!s.Locked);
  }
  ClearSelectedInstances(true);
}

// The last picked-up board decides: if it is in a group, that group is dissolved, otherwise the
// picked-up boards form a new one. A single board without a group has nothing to be joined with
// and is left picked up.
void TQelManipulator::LockInstancesTogether() {
  TQelStepContainer* p = panel();
  if (!p || FSelectedInstances.IsEmpty()) return;
  const int32_t G = FSelectedInstances.Last()->FPlacementStatus.LockGroupID;
  if (G == 0 && FSelectedInstances.Count() <= 1) return;
  if (G == 0) {
    const int32_t N = NewLockGroupID();
    int received = 0;
    for (qsizetype i = 0; i < FSelectedInstances.Count(); ++i) {
      TQelInstPlacementStatus& s = FSelectedInstances.GetItem(i)->FPlacementStatus;
      if (!s.TempLoc) s.SetLockGroupID(N), ++received;
    }
    // A group needs two members. With two boards picked up, one of them at a temporary location,
    // only one receives the ID, and it is taken away again.
    if (received < 2) FSelectedInstances.ResetLockGroup(N);
    // Trimmed among the picked-up boards only: run over the whole panel, the check would take
    // the IDs of every other group on it.
    FSelectedInstances.CheckLockGroup();
    ClearSelectedInstances(true);
    return;
  }
  // The boards must be back on the panel first, because the reset runs over the panel's list and
  // would miss members that are still picked up.
  ClearSelectedInstances(true);
  p->FInstances.ResetLockGroup(G);  // locking a group together again dissolves it
}

void TQelManipulator::HighLightAll() {
  if (TQelStepContainer* p = panel())
    for (qsizetype i = 0; i < p->FInstances.Count(); ++i)
      p->FInstances.GetItem(i)->FPlacementStatus.SetSelected(true);
}

// Only highlights the board; it stays in the panel's list, and FSelectedInstances stays empty. The
// selection by box below is the one that picks boards up for a move.
bool TQelManipulator::SelectInstance(TQelPoint Loc) {
  TQelStepContainer* p = panel();
  if (FAvoidSelection || !p || FInstanceMove) return false;
  ClearSelectedInstances(true);
  TQelInstanceItem* inst = p->FInstances.GetItemByLocation(Loc);
  if (inst) inst->FPlacementStatus.SetSelected(true);
  return inst != nullptr;
}

bool TQelManipulator::SelectInstances(const QString& AName) {
  TQelStepContainer* p = panel();
  if (FAvoidSelection || !p || FInstanceMove) return false;
  ClearSelectedInstances(true);
  bool any = false;
  for (qsizetype i = 0; i < p->FInstances.Count(); ++i) {
    TQelInstanceItem& inst = *p->FInstances.GetItem(i);
    // Matches any part of the step's name, ignoring case. An empty AName is contained in every
    // name and so highlights all boards that have a step.
    if (inst.FStep && inst.FStep->Name().contains(AName, Qt::CaseInsensitive)) {
      inst.FPlacementStatus.SetSelected(true);
      any = true;
    }
  }
  return any;
}

bool TQelManipulator::SelectInstances(TQelPoint P1,
                                      TQelPoint P2,
                                      TQelPoint& ClosestPoint,
                                      bool SelectLocked,
                                      bool SelectLockGroup) {
  if (FAvoidSelection) return false;
  ClearSelectedInstances(true);
  TQelStepContainer* p = panel();
  if (!p || FInstanceMove) return false;
  p->GetInstancesByBox(BoxFromPoints(P1, P2), ClosestPoint, FSelectedInstances, SelectLocked,
                       SelectLockGroup);
  if (FSelectedInstances.IsEmpty()) return false;
  // Freshly picked-up boards have not been turned yet; an angle left over from an earlier move
  // would be undone on them by CancelMove.
  FRotSelInst = 0;
  DoManipulated(this);
  return true;
}

TQelStepContainer* TQelManipulator::Panelize(int32_t InstancesX,
                                             int32_t InstancesY,
                                             int32_t RouteWidth,
                                             const TQelBox& AFrameOffset,
                                             TQelPoint Spacing,
                                             bool ScoringX,
                                             bool ScoringY,
                                             bool CopperFillOutside,
                                             bool CopperFillInside,
                                             TQelPanelCornerStyle CornerStyle,
                                             bool InstancesByArea,
                                             bool Rotate90,
                                             bool DoubleEmbed,
                                             bool SkipScoringProtectionX,
                                             bool SkipScoringProtectionY) {
  // Counts below one change nothing and return the present panel, which is null for a plain step.
  if (InstancesX <= 0 || InstancesY <= 0) return panel();
  // Picked-up boards would be missing from the step that is embedded, so they have to be put back
  // before.
  if (!FSelectedInstances.IsEmpty()) throw EAssertionFailed();
  TQelBoard* board = FStep->ParentBoard();
  if (!board || board->Step() != FStep) throw EAssertionFailed();
  // The board gives up ownership of its step, which is then wrapped into the new container. Until
  // the SetStep below the board has no step, so nothing in between may rely on it.
  std::unique_ptr<TQelStepItem> own = board->SetStep(nullptr);
  std::unique_ptr<TQelStepContainer> made;
  if (DoubleEmbed && dynamic_cast<TQelStepContainer*>(own.get())) {
    made = TQelStepContainer::MakeTopAndBottomStencilPanel(std::unique_ptr<TQelStepContainer>(
        static_cast<TQelStepContainer*>(own.release())));
  } else {
    try {
      made = TQelStepItem::EmbedStep(std::move(own), InstancesX, InstancesY, RouteWidth,
                                     AFrameOffset, Spacing, ScoringX, ScoringY, CopperFillOutside,
                                     CopperFillInside, CornerStyle, InstancesByArea, Rotate90,
                                     false, SkipScoringProtectionX, SkipScoringProtectionY);
    } catch (...) {
      if (own) board->SetStep(std::move(own));  // refused before taking it: the board keeps it
      throw;
    }
  }
  board->SetStep(std::move(made));
  FStep = board->Step();
  // panel() looks at FStep, so this works only after FStep has been read from the board again.
  panel()->MakeInstanceNeighbourLists();
  FFrameOffset = AFrameOffset;
  return panel();
}

// Replaces the panel by the step that its last embedded step yields on being taken out. Without a
// panel, without embedded steps or with boards picked up, the present step is returned unchanged,
// so compare the result to see whether anything happened.
TQelStepItem* TQelManipulator::UnPanelize() {
  TQelStepContainer* p = panel();
  if (!p || p->FEmbeddeds.Count() == 0 || !FSelectedInstances.IsEmpty()) return FStep;
  TQelBoard* board = p->ParentBoard();
  if (!board || board->Step() != p) throw EAssertionFailed();
  TQelStepItem* last = p->FEmbeddeds.Last();
  std::unique_ptr<TQelStepItem> own = board->SetStep(nullptr);
  board->SetStep(last->UnEmbedStep(std::move(own)));
  FStep = board->Step();
  return FStep;
}

void TQelManipulator::SetFrame(const TQelBox& AFrame, bool KeepFrameObjects) {
  TQelStepContainer* p = panel();
  if (!p || FStaticFrame) return;
  // The old frame's objects are deleted before the new frame is set, while RouteBox still
  // describes the old outline they stand in.
  if (!KeepFrameObjects) {
    // Only the panel's own layers: the boards' texts and fiducials are the customer's.
    p->DeleteFrameInsideSelection(
        p->RouteBox(),
        classes({CTQelFePadItem, CTQelFeLine, CTQelFeHoleItem, CTQelFeSlotItem, CTQelFeTextItem}),
        QStringLiteral("BAD, BREAK, FID, TABREMOVAL, TEXT, TOOL"), 0);
    p->DeleteCutOutFromCopperFill(p->RouteBox(), QStringLiteral("TOOL, BREAK"));
  }
  p->SetFrame(AFrame);
  // Remembered because later moves and deletions fit the frame again with these offsets.
  FFrameOffset = AFrame;
}

bool TQelManipulator::SetScoring(bool XDirection,
                                 bool YDirection,
                                 TQelPoint Spacing,
                                 bool SkipScoringProtectionX,
                                 bool SkipScoringProtectionY) {
  TQelStepContainer* p = panel();
  return p && p->SetScoring(XDirection, YDirection, Spacing, SkipScoringProtectionX,
                            SkipScoringProtectionY);
}

void TQelManipulator::AutoPlaceTabs(int32_t ATabWidth,
                                    int32_t AHoleDia,
                                    int32_t AHoleSpacing,
                                    int32_t AHoleOffset,
                                    bool CenterTabs,
                                    bool CornerTabs,
                                    bool RemoveSldMsk) {
  TQelStepContainer* p = panel();
  if (!p) return;
  p->AddTabs(ATabWidth, AHoleDia, AHoleSpacing, AHoleOffset, CenterTabs, CornerTabs);
  // The panel's parameter runs the other way round: RemoveSldMsk true passes false, the same value
  // that RemoveSolderMaskFromTabs passes here.
  p->RemoveSolderMaskFromTabs(!RemoveSldMsk);
  // Follows the tabs, since the conflicts are read from the holes that the panel has by then.
  SetTabHoleCprConflicts();
}

bool TQelManipulator::PlaceTabs(TQelPoint ALocDown,
                                TQelPoint ALocUp,
                                int32_t ATabWidth,
                                int32_t AHoleDia,
                                int32_t AHoleSpacing,
                                int32_t AHoleOffset,
                                bool CopyToAllInstances,
                                bool AllowOnOuter,
                                bool AllowOnInner,
                                bool RemoveSldMsk) {
  TQelStepContainer* p = panel();
  if (!p) return false;
  // When no tab was placed, the solder mask and the conflict text stay as they were.
  if (p->AddTabs(ALocDown, ALocUp, ATabWidth, AHoleDia, AHoleSpacing, AHoleOffset,
                 CopyToAllInstances, AllowOnOuter, AllowOnInner) <= 0)
    return false;
  p->RemoveSolderMaskFromTabs(!RemoveSldMsk);
  SetTabHoleCprConflicts();
  return true;
}

int TQelManipulator::RemoveTabs(TQelPoint P1, TQelPoint P2, bool DeleteAtAllInstances) {
  TQelStepContainer* p = panel();
  if (!p) return 0;
  const int n = p->DeleteTabs(BoxFromPoints(P1, P2), DeleteAtAllInstances);
  if (n > 0) SetTabHoleCprConflicts();
  return n;
}

int TQelManipulator::RemoveTabsAll() {
  TQelStepContainer* p = panel();
  return p ? p->DeleteTabs(p->RouteBox(), false) : 0;
}

void TQelManipulator::SetTabShapes(int32_t AWidth,
                                   int32_t AHoleDia,
                                   int32_t AHoleSpacing,
                                   int32_t AHoleOffset,
                                   int32_t AOffset,
                                   int32_t AOffsetWidth) {
  TQelStepContainer* p = panel();
  if (!p) return;
  p->SetTabShapes(AWidth, AHoleDia, AHoleSpacing, AHoleOffset, AOffset, AOffsetWidth);
  SetTabHoleCprConflicts();
}

void TQelManipulator::SetTabHoleCprConflicts() {
  TQelStepContainer* p = panel();
  if (!p) {
    FTabHoleCprConflicts.clear();
    return;
  }
  // The event's handler names the layers: the new text is in place before it is raised.
  const QString text = p->GetTabHoleCprConflicts();
  // The event is raised only for a new, non-empty text. If the same conflicts are found twice, it
  // comes once; if they vanish, the text is emptied silently, and it comes again when they return.
  const bool changed = !text.isEmpty() && text != FTabHoleCprConflicts;
  FTabHoleCprConflicts = text;
  if (changed && OnTabHoleCprConflicts) OnTabHoleCprConflicts(this);
}

int TQelManipulator::PlaceTabPreDrills() {
  TQelStepContainer* p = panel();
  return p ? p->PlaceTabPreDrills() : 0;
}

int TQelManipulator::PlaceCornerTabRemovalHoles() {
  TQelStepContainer* p = panel();
  return p ? p->PlaceCornerTabRemovalHoles() : 0;
}

void TQelManipulator::RemoveSolderMaskFromTabs() {
  if (TQelStepContainer* p = panel()) p->RemoveSolderMaskFromTabs(false);
}

bool TQelManipulator::RemoveSolderMaskOpeningsFromTabs() {
  TQelStepContainer* p = panel();
  if (!p || !p->RemoveSolderMaskOpeningsFromTabs()) return false;
  p->RemoveSolderMaskFromTabs(true);
  return true;
}

bool TQelManipulator::PlaceFrameHoles(int32_t XDist,
                                      int32_t YDist,
                                      int32_t AWidth,
                                      int32_t AHeight,
                                      bool SW,
                                      bool SE,
                                      bool NE,
                                      bool NW,
                                      bool Plated,
                                      TQelFramePlacementRefPoint RefPoint) {
  TQelStepContainer* p = panel();
  if (!p) return false;
  // Equal width and height describe a round hole and go to the drills, with the width as the
  // diameter; any other pair becomes a slot.
  if (AWidth == AHeight)
    return p->PlaceFrameDrills(XDist, YDist, AWidth, SW, SE, NE, NW, Plated, RefPoint);
  return p->PlaceFrameSlots(XDist, YDist, AWidth, AHeight, SW, SE, NE, NW, Plated, RefPoint);
}

bool TQelManipulator::PlaceFrameFiducials(int32_t XDist,
                                          int32_t YDist,
                                          int32_t Diameter,
                                          int32_t DiameterSldrMsk,
                                          int32_t ClearZone,
                                          TQelShapeEnum AFidStyle,
                                          TQelShapeEnum ASldrMskStyle,
                                          bool SW,
                                          bool SE,
                                          bool NE,
                                          bool NW,
                                          bool TopSide,
                                          bool BottomSide,
                                          bool PasteMask,
                                          TQelFramePlacementRefPoint RefPoint) {
  TQelStepContainer* p = panel();
  return p && p->PlaceFrameFiducials(XDist, YDist, Diameter, DiameterSldrMsk, ClearZone, AFidStyle,
                                     ASldrMskStyle, SW, SE, NE, NW, TopSide, BottomSide, PasteMask,
                                     RefPoint);
}

bool TQelManipulator::PlaceBadMarks(TQelPoint PanelDist,
                                    TQelPoint BoardDist,
                                    int32_t Diameter,
                                    TQelShapeEnum ShapeStyle,
                                    uint8_t PanelCorner,
                                    uint8_t BoardCorner,
                                    bool TopSide,
                                    bool BottomSide,
                                    bool PlaceOnNotation) {
  TQelStepContainer* p = panel();
  return p && p->PlaceBadMarks(PanelDist, BoardDist, Diameter, ShapeStyle, PanelCorner,
                               BoardCorner, TopSide, BottomSide, PlaceOnNotation);
}

int TQelManipulator::PlaceBreakOutDrills(int32_t DrillSize,
                                         int32_t DrillSpacing,
                                         bool Top,
                                         bool Bottom,
                                         bool Left,
                                         bool Right) {
  TQelStepContainer* p = panel();
  return p ? p->PlaceBreakOutDrills(DrillSize, DrillSpacing, Top, Bottom, Left, Right) : 0;
}

bool TQelManipulator::PlaceDrillText(TQelPoint& Pos,
                                     const QString& AText,
                                     int32_t ADiameter,
                                     float ARotation,
                                     bool Mirrored) {
  TQelStepContainer* p = panel();
  return p && p->PlaceDrillText(Pos, AText, ADiameter, ARotation, Mirrored, 766);
}

bool TQelManipulator::PlaceText(TQelLayerID ALayerID,
                                TQelPoint Pos,
                                const QString& ATtext,
                                int32_t ACellHeight,
                                float ARotation,
                                bool UseBaseLine,
                                bool PreventMirror) {
  TQelStepContainer* p = panel();
  // Text on a bottom layer is mirrored unless the caller prevents it; on other layers
  // PreventMirror has no effect.
  const bool mirrored = ALayerID.LayerSide() == lsBottom && !PreventMirror;
  return p && p->PlaceText(ALayerID, Pos, ATtext, ACellHeight, ARotation, mirrored, UseBaseLine);
}

TQelStepContainer::BarCodeResult TQelManipulator::PlaceBarCode(TQelLayerID ALayerID,
                                                               TQelPoint ALocation,
                                                               const QString& AText,
                                                               bool Vertical,
                                                               bool AnyLayer) {
  TQelStepContainer* p = panel();
  if (!p) return {};
  return p->PlaceBarCode(ALayerID, ALocation, AText, Vertical, AnyLayer);
}

bool TQelManipulator::PlaceDataMatrix(TQelLayerID ALayerID,
                                      TQelPoint ALocation,
                                      const QString& AText,
                                      bool AnyLayer) {
  TQelStepContainer* p = panel();
  return p && p->PlaceDataMatrix(ALayerID, ALocation, AText, AnyLayer);
}

bool TQelManipulator::PlaceCoupon(TQelPoint ALocation, const QString& CBD) {
  if (CBD.isEmpty())
    throw Exception(QStringLiteral(
        "TQelManipulator.PlaceCoupon with undefined stackup not yet supported on ZIREvared"));
  const TCompactBuild build(CBD);
  // A local copy is passed because the step may change the point it is given, as
  // CalculateCouponDimensions relies on; the caller's location stays as it was. The coupon goes on
  // FStep, so no panel is needed.
  TQelPoint at = ALocation;
  return FStep->PlaceCoupon(at, checkedMul<int32_t>(build.MaxCu(), 1000), false);
}

bool TQelManipulator::PlaceZCoupon(TQelPoint ALocation, const TZCouponRec& ZCoupon, TQelPoint Slots) {
  TQelStepContainer* p = panel();
  if (!p) throw EAssertionFailed();
  // The leading "::" selects the free function; without it the name would find this method itself.
  return ::PlaceZCoupon(*p, ALocation, ZCoupon, Slots, false);
}

// The common path of many removals: on a panel the frame's own features are deleted, on a plain
// step the step's. Openings in the copper fill are closed only if something was deleted, and they
// do not add to the returned count.
int TQelManipulator::removeWithin(const TQelBox& ABox,
                                  const TQelClassIDs& Classes,
                                  const QString& ASetNames,
                                  const QString& AOpeningNames) {
  TQelStepContainer* p = panel();
  const int n = p ? p->DeleteFrameInsideSelection(ABox, Classes, ASetNames, 0)
                  : FStep->DeleteInsideSelection(ABox, Classes, ASetNames, 0);
  if (n > 0 && p && !AOpeningNames.isEmpty()) p->DeleteCutOutFromCopperFill(ABox, AOpeningNames);
  return n;
}

bool TQelManipulator::PlaceAnnotationField(TQelLayerID ALayerID, TQelPoint P1, TQelPoint P2) {
  TQelStepContainer* p = panel();
  return p && p->PlaceAnnotationField(ALayerID, BoxFromPoints(P1, P2));
}

bool TQelManipulator::PlaceMask(int8_t ALayer,
                                bool TopSide,
                                bool RectangleType,
                                TQelPoint P1,
                                TQelPoint P2) {
  return FStep->PlaceMask(MaskLayerID(ALayer, TopSide), BoxFromPoints(P1, P2), RectangleType);
}

int TQelManipulator::RemoveMask(int8_t ALayer, bool TopSide, TQelPoint P1, TQelPoint P2) {
  // Uses the same mapping as PlaceMask, so a mask is looked for on the layer it was placed on.
  const int32_t id = MaskLayerID(ALayer, TopSide);
  if (TQelStepContainer* p = panel()) return p->RemoveFrameFeatures(id, BoxFromPoints(P1, P2));
  return FStep->DeleteInsideSelection(BoxFromPoints(P1, P2), TQelClassIDs(), QString(), id);
}

int TQelManipulator::RemoveCoupon() {
  return removeWithin(FStep->RouteBox(), classes({CTQelFePadItem, CTQelFeHoleItem}),
                      QStringLiteral("Coupon"), QStringLiteral("Coupon"));
}

namespace {

// Deletes the sets and shapes of the name on every layer; returns their features' count.
int removeNamedSetsAndShapes(TQelStepItem& step, const QString& name) {
  int n = 0;
  for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
    TQelLayerItem& L = *step.FLayers.GetItem(l);
    bool had = false;
    // Runs backwards, so that a deletion does not shift the sets still to be visited.
    for (qsizetype s = L.FSets.Count() - 1; s >= 0; --s)
      if (L.FSets.GetItem(s)->Name() == name) {
        // The features are counted before the set is deleted. Two sets of the name with 3 and 4
        // features add 7 to the result.
        n += static_cast<int>(L.FSets.GetItem(s)->FeatureCount());
        L.FSets.Delete(s);
        had = true;
      }
    if (!had) continue;
    // Shapes no feature uses any more; a shape of the name another set still uses stays.
    for (qsizetype k = L.FShapes.Count() - 1; k >= 0; --k) {
      TQelShape* sh = L.FShapes.GetItem(k);
      if (sh->Name() != name && sh->Name() != QLatin1String("FRAMEOBJECT")) continue;
      bool used = false;
      for (qsizetype s = 0; s < L.FSets.Count() && !used; ++s)
        for (qsizetype f = 0; f < L.FSets.GetItem(s)->FeatureCount() && !used; ++f)
          used = L.FSets.GetItem(s)->FFeatures.GetItem(f)->Shape() == sh;
      if (!used && sh->Name() == name) L.FShapes.Delete(k);
    }
  }
  return n;
}

}  // namespace

// Sets are searched by name on every layer of the step, wherever they stand, so no box is needed;
// only the openings in the copper fill are limited to the route box.
int TQelManipulator::RemoveZCoupon() {
  const int n = removeNamedSetsAndShapes(*FStep, QStringLiteral("ZCoupon"));
  if (n > 0)
    if (TQelStepContainer* p = panel())
      p->DeleteCutOutFromCopperFill(FStep->RouteBox(), QStringLiteral("ZCoupon"));
  return n;
}

int TQelManipulator::RemoveBrdCoupon() {
  const int n = removeNamedSetsAndShapes(*FStep, QStringLiteral("BrdCoupon"));
  if (n > 0)
    if (TQelStepContainer* p = panel())
      p->DeleteCutOutFromCopperFill(FStep->RouteBox(), QStringLiteral("BrdCoupon"));
  return n;
}

int TQelManipulator::RemoveBadMarks() {
  return removeWithin(FStep->CalculateGlobalBoundingBox(), classes({CTQelFePadItem}),
                      QStringLiteral("BAD"), QStringLiteral("BAD"));
}

int TQelManipulator::RemoveBarCodes() {
  const TQelBox box = FStep->RouteBox();
  // The sum: callers test for more than 0, and a count is what the name promises.
  return removeWithin(box, classes({CTQelFeLine}), QStringLiteral("BarCode"), QString()) +
         removeWithin(box, classes({CTQelFePadItem}), QStringLiteral("DataMatrix"), QString());
}

int TQelManipulator::RemoveFiducials(TQelPoint P1, TQelPoint P2) {
  return removeWithin(BoxFromPoints(P1, P2), classes({CTQelFePadItem}), QStringLiteral("FID"),
                      QStringLiteral("FID"));
}

int TQelManipulator::RemoveFrameDrills(TQelPoint P1, TQelPoint P2) {
  const TQelBox box = BoxFromPoints(P1, P2);
  // Three passes, because each set name is searched for its own classes of features. They name no
  // openings, so that those are deleted once at the end, from the summed count.
  int n = removeWithin(box, classes({CTQelFePadItem, CTQelFeHoleItem, CTQelFeSlotItem}),
                       QStringLiteral("TOOL"), QString());
  n += removeWithin(box, classes({CTQelFePadItem, CTQelFeHoleItem}), QStringLiteral("BREAK"),
                    QString());
  n += removeWithin(box, classes({CTQelFeHoleItem}), QStringLiteral("TABREMOVAL"), QString());
  if (n > 0)
    if (TQelStepContainer* p = panel()) p->DeleteCutOutFromCopperFill(box, QStringLiteral("TOOL, BREAK"));
  return n;
}

int TQelManipulator::RemoveTexts(TQelPoint P1, TQelPoint P2) {
  // Every set of the panel's own layers: a text lives in the layer's last dark set.
  const TQelBox box = BoxFromPoints(P1, P2);
  TQelStepContainer* p = panel();
  const int n = p ? p->DeleteFrameInsideSelection(box, classes({CTQelFeTextItem}), QString(), 0)
                  : FStep->DeleteInsideSelection(box, classes({CTQelFeTextItem}), QString(), 0);
  if (n > 0 && p) p->DeleteCutOutFromCopperFill(box, QStringLiteral("TEXT"));
  return n;
}

int TQelManipulator::RemoveAnnotationField(TQelPoint P1, TQelPoint P2) {
  return removeWithin(BoxFromPoints(P1, P2), classes({CTQelFePadItem}), QStringLiteral("Annot"),
                      QString());
}

void TQelManipulator::CalculateTextDimensions(const QString& AText,
                                              int32_t ACellHeight,
                                              int32_t ARotation,
                                              TQelLayerID ALayerID,
                                              int16_t ViewRot,
                                              bool ViewMir) {
  // The text's own turn and the view's are added, so that the box comes out as it is seen: 270 +
  // 180 gives 90.
  const int32_t r = (ARotation + ViewRot) % 360;
  const TQelBox box = TQelFeTextItem::PreCalculateBoundingBox(
      TQelPoint(0, 0), AText, ACellHeight, static_cast<float>(r), ALayerID.LayerSide() == lsBottom);
  int32_t w = box.GetWidth();
  int32_t h = box.GetHeight();
  // A mirrored view reverses the width when it is upright or upside down, and the height when it
  // is turned by a quarter.
  if (ViewMir) {
    if (ViewRot == 0 || ViewRot == 180)
      w = -w;
    else
      h = -h;
  }
  // The text is measured at (0, 0), so the corner lying there tells which way the box extends, and
  // the signs carry that direction. The second coordinate counts downwards: a box 40 wide and 10
  // high with its south-west corner at the origin extends up and gives (40, -10).
  if (box.NW() == TQelPoint(0, 0))
    FTextDimensions = TQelPoint(w, h);
  else if (box.SW() == TQelPoint(0, 0))
    FTextDimensions = TQelPoint(w, -h);
  else if (box.SE() == TQelPoint(0, 0))
    FTextDimensions = TQelPoint(-w, -h);
  else
    FTextDimensions = TQelPoint(-w, h);
}

void TQelManipulator::CalculateBarCodeDimensions(const QString& AText,
                                                 bool Vertical,
                                                 int16_t ViewRot,
                                                 bool ViewMir) {
  const TQelPoint e = TQelBarCode::BarCode128Extent(AText, 200000);
  // View angles other than the quarter turns are treated as 0, which also keeps the index into
  // kSigns within 0 to 3.
  const int rot = (ViewRot == 90 || ViewRot == 180 || ViewRot == 270) ? ViewRot : 0;
  // A quarter turn of the view swaps the two sizes. An extent of (30, 8), not vertical, seen at 90
  // without mirror, gives the sizes 8 and 30, and the signs turn them into (-8, -30).
  const bool v = (rot == 90 || rot == 270) ? !Vertical : Vertical;
  const int32_t a = v ? e.Y : e.X;  // the first coordinate's size
  const int32_t b = v ? e.X : e.Y;
  // Signs by view rotation, without and with mirror.
  static constexpr int kSigns[4][2][2] = {
      {{1, -1}, {-1, -1}}, {{-1, -1}, {-1, 1}}, {{-1, 1}, {1, 1}}, {{1, 1}, {1, -1}}};
  const auto& s = kSigns[rot / 90][ViewMir ? 1 : 0];
  FTextDimensions = TQelPoint(s[0] * a, s[1] * b);
}

void TQelManipulator::CalculateDataMatrixDimensions(const QString& AText) {
  FTextDimensions = TQelBarCode::DatamatrixExtent(AText, 300000);
}

// Asks the step where a coupon would go near the point, then derives the size and direction from
// the edge L was put on. The returned point lies 300000 inside that edge. Failure gives (0, 0) for
// both the size and the point.
TQelPoint TQelManipulator::CalculateCouponDimensions(TQelPoint ARefPoint) {
  FTextDimensions = TQelPoint(0, 0);
  TQelPoint L = ARefPoint;
  if (!FStep->PlaceCoupon(L, 1000, true)) return TQelPoint(0, 0);
  const TQelBox b = FStep->BoundBox();
  constexpr int32_t w = 4600000, h = 23848000, gap = 300000;
  // The edges are tested in the order west, east, south, so a corner counts as west or east; a
  // point on none of them is treated as north. On the west edge at (0, 5000000) the result is
  // (300000, 5000000) with the size (4600000, -23848000).
  if (L.X == b.W) {
    FTextDimensions = TQelPoint(w, -h);
    return TQelPoint(L.X + gap, L.Y);
  }
  if (L.X == b.E) {
    FTextDimensions = TQelPoint(-w, -h);
    return TQelPoint(L.X - gap, L.Y);
  }
  if (L.Y == b.S) {
    // Along the south and north edges the coupon lies on its side, so length and width change
    // places.
    FTextDimensions = TQelPoint(h, -w);
    return TQelPoint(L.X, L.Y + gap);
  }
  FTextDimensions = TQelPoint(h, w);
  return TQelPoint(L.X, L.Y - gap);
}

TQelPoint TQelManipulator::CalculateZCouponDimensions(TQelPoint ARefPoint,
                                                      const TZCouponRec& ZCoupon,
                                                      TQelPoint Slots) {
  FTextDimensions = TQelPoint(0, 0);
  TQelStepContainer* p = panel();
  TQelPoint L = ARefPoint;
  if (!p || !::PlaceZCoupon(*p, L, ZCoupon, Slots, true)) return TQelPoint(0, 0);
  const TQelBox b = p->BoundBox();
  // A wing makes the coupon wider across the edge; its length along the edge is the same either
  // way. The rest follows the pattern of CalculateCouponDimensions, but a panel is required.
  const int32_t a = ZCoupon.GetHasWing() ? 13970000 : 9525000;
  constexpr int32_t len = 60960000, gap = 300000;
  if (L.X == b.W) {
    FTextDimensions = TQelPoint(a, -len);
    return TQelPoint(L.X + gap, L.Y);
  }
  if (L.X == b.E) {
    FTextDimensions = TQelPoint(-a, -len);
    return TQelPoint(L.X - gap, L.Y);
  }
  if (L.Y == b.S) {
    FTextDimensions = TQelPoint(len, -a);
    return TQelPoint(L.X, L.Y + gap);
  }
  FTextDimensions = TQelPoint(len, a);
  return TQelPoint(L.X, L.Y - gap);
}

// Values outside 0 to 6 fall back to 768, so no input reads past the table. The bottom layer is
// the top one plus 256: ALayer 3 gives 771 on top and 1027 on the bottom.
int32_t TQelManipulator::MaskLayerID(int8_t ALayer, bool TopSide) {
  static constexpr int32_t kTop[7] = {772, 775, 773, 771, 770, 774, 769};
  const int32_t top = (ALayer >= 0 && ALayer <= 6) ? kTop[ALayer] : 768;
  return TopSide ? top : top + 256;
}

// Takes any two opposite corners in either order: (50, 10) and (20, 40) give west 20, south 10,
// east 50 and north 40. Callers can thus pass the ends of a drag as they come.
TQelBox TQelManipulator::BoxFromPoints(TQelPoint P1, TQelPoint P2) {
  return {std::min(P1.X, P2.X), std::min(P1.Y, P2.Y), std::max(P1.X, P2.X), std::max(P1.Y, P2.Y)};
}
