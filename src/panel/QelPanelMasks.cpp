// Assembly masks on panels: removing mask features, on every copy of a board when the area lies
// inside one.

#include "board/QelData.h"

namespace {

// The first instance whose box surrounds the area, -1 when none.
qsizetype instanceIndexByBox(const TQelStepContainer& panel, const TQelBox& ABox) {
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
    if (panel.FInstances.GetItem(i)->BoundBox().Check(ABox) == crSurrounds) return i;
  return -1;
}

// The area in the instance's step coordinates.
TQelBox localArea(const TQelInstanceItem& inst, TQelBox area) {
  area.MoveBy(-inst.FLocation.X, -inst.FLocation.Y);
  return qelTurnBox(area, -inst.FRotation);
}

// The step area on an instance, in panel coordinates.
TQelBox imageOn(const TQelInstanceItem& inst, const TQelBox& local) {
  TQelBox b = qelTurnBox(local, inst.FRotation);
  b.MoveBy(inst.FLocation);
  return b;
}

}  // namespace

int TQelStepContainer::RemoveFrameFeatures(int32_t ALayerID, const TQelBox& AArea) {
  const qsizetype index = FLayers.GetIndexOfFirstItemWithLayerID(ALayerID);
  if (index < 0) return 0;
  TQelLayerItem& L = *FLayers.GetItem(index);
  L.FLayerID.SetVisible(true);
  int n = 0;
  const qsizetype e = instanceIndexByBox(*this, AArea);
  if (e >= 0) {
    const TQelInstanceItem& held = *FInstances.GetItem(e);
    const TQelBox local = localArea(held, AArea);
    for (qsizetype i = 0; i < FInstances.Count(); ++i) {
      const TQelInstanceItem& inst = *FInstances.GetItem(i);
      if (inst.FStep == held.FStep)
        n += L.DeleteInsideSelection(imageOn(inst, local), TQelClassIDs(), QString());
    }
  } else {
    n = L.DeleteInsideSelection(AArea, TQelClassIDs(), QString());
  }
  if (L.HasNoFeatures()) {
    bool boardsHaveIt = false;
    for (qsizetype s = 0; s < FEmbeddeds.Count() && !boardsHaveIt; ++s)
      boardsHaveIt = FEmbeddeds.GetItem(s)->FLayers.GetFirstItemWithLayerID(ALayerID) != nullptr;
    if (!boardsHaveIt) FLayers.Delete(index);
  }
  return n;
}
