// Frame margins, regular arrays, and moving and turning one placed board.

#include "board/QelData.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

// The margins are the gaps between the panel's box and the box around its boards. With a panel
// from 0 to 120 and boards from 5 to 105, W is 5 and E is 15; a board sticking out makes its
// margin negative.
TQelBox TQelStepContainer::GetFrame() const {
  if (FInstances.IsEmpty()) return {0, 0, 0, 0};
  const TQelBox p = FBoundBox;
  const TQelBox i = FInstances.BoundBox();
  return {checkedSub(i.W, p.W), checkedSub(i.S, p.S), checkedSub(p.E, i.E), checkedSub(p.N, i.N)};
}

void TQelStepContainer::SetFrame(const TQelBox& AFrame) {
  // Without boards there are no margins to measure from: nothing changes.
  if (FBoundBox.ZeroExtent() || FInstances.IsEmpty()) return;
  const TQelBox p = FBoundBox;
  const TQelBox i = FInstances.BoundBox();
  const TQelPoint oldNE = p.NE();
  // The shift that brings the boards to the new margins. With the panel starting at 0, boards from
  // 5 to 105 and margins W 8 and E 10, d.X is 3 and the east edge 0 + 105 + 10 + 3 = 118; the
  // boards then end at 108, 10 short of it.
  const TQelPoint d(checkedSub(AFrame.W, i.W), checkedSub(AFrame.S, i.S));
  const TQelBox box(p.W, p.S, checkedAdd(checkedAdd(checkedAdd(p.W, i.E), AFrame.E), d.X),
                    checkedAdd(checkedAdd(checkedAdd(p.S, i.N), AFrame.N), d.Y));
  // The corner size first, so that the outline is drawn with the corners it will keep.
  FCorners.SetSize(GetRoundedCornersSize(AFrame));
  SetBoundBox(box);
  if (!(box.NE() == oldNE && d == TQelPoint()))
    for (qsizetype k = 0; k < FInstances.Count(); ++k) {
      TQelInstanceItem& inst = *FInstances.GetItem(k);
      TQelPoint l = inst.FLocation;
      l.AddPoint(d);
      inst.SetLocation(l);
    }
  // The qualified call runs the base class version directly, past any override.
  if (auto* board = dynamic_cast<TQelBoard*>(FParent))
    board->TQelCollection::SetBoundBox(FBoundBox);
  // Last, since the fill depends on the final box and board places.
  AddCopperFill(false, false, false, 300000);
}

void TQelStepContainer::SetInstanceArray(int32_t InstancesX,
                                         int32_t InstancesY,
                                         const TQelBox& AFrame,
                                         TQelPoint ASpacing,
                                         bool Rotate90) {
  // Checked before the clearing, so a zero count or a panel without exactly one step keeps its
  // present boards.
  if (checkedMul(InstancesX, InstancesY) <= 0 || FEmbeddeds.Count() != 1) return;
  FInstances.Clear();
  TQelStepItem* step = FEmbeddeds.First();
  const TQelBox b = step->BoundBox();
  const int32_t w = Rotate90 ? b.GetHeight() : b.GetWidth();
  const int32_t h = Rotate90 ? b.GetWidth() : b.GetHeight();
  // Boards are added column by column, from south to north in each.
  for (int32_t x = 0; x < InstancesX; ++x)
    for (int32_t y = 0; y < InstancesY; ++y) {
      // Turned a quarter about its origin the board reaches west of its location.
      int32_t lx = checkedAdd(checkedMul(x, checkedAdd(w, ASpacing.X)), AFrame.W);
      // With w 50, spacing 10 and margin 5, the second column starts at 65; turned, its location
      // is 115 and the board spans 65 to 115.
      if (Rotate90) lx = checkedAdd(lx, w);
      const int32_t ly = checkedAdd(checkedMul(y, checkedAdd(h, ASpacing.Y)), AFrame.S);
      AddInstance(step, TQelPoint(lx, ly), Rotate90 ? 90.0f : 0.0f, false);
    }
  if (!FBoundBox.ZeroExtent()) SetFrame(AFrame);
}

void TQelStepContainer::RotateInstance(TQelInstanceItem* AInstance,
                                       float ARotation,
                                       const TQelBox& APanelFrame) {
  if (!AInstance) throw EAssertionFailed();
  // Kept now, as the next two calls overwrite them.
  const float oldRotation = AInstance->FRotation;
  const TQelPoint oldLocation = AInstance->FLocation;
  AInstance->SetRotation(ARotation);
  SetFrame(APanelFrame);
  // The frame may have moved every board: the opening is looked for where the board stood.
  RotateAndMoveInstanceCprFill(AInstance, oldLocation, oldRotation);
}

void TQelStepContainer::MoveInstance(TQelInstanceItem* AInstance,
                                     TQelPoint AMovement,
                                     const TQelBox& APanelFrame,
                                     bool StaticFrame) {
  // A lone board in a fitted frame is not moved, since SetFrame would put it back at the margin.
  // Only in this case may AInstance be null.
  if (StaticFrame || FInstances.Count() > 1) {
    if (!AInstance) throw EAssertionFailed();
    TQelPoint l = AInstance->FLocation;
    l.AddPoint(AMovement);
    AInstance->SetLocation(l);
  }
  if (StaticFrame)
    AddCopperFill(false, false, false, 300000);
  else
    SetFrame(APanelFrame);
  // The tab steps below walk FNeighbours, so the lists are rebuilt once the places are final.
  MakeInstanceNeighbourLists();
  if (!AInstance) return;
  AInstance->AdjustOverlappingTabs();
  for (TQelInstanceItem* n : AInstance->FNeighbours) n->AdjustOverlappingTabs();
  AInstance->RemoveSingleMutualTabs();
  for (TQelInstanceItem* n : AInstance->FNeighbours) n->RemoveSingleMutualTabs();
}
