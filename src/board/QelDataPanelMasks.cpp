// Assembly masks on panels: rectangles, or copies of the boards' solder-mask openings, placed
// and removed on every copy of the board that holds the drawn area (panel engine; the virtual
// member lives with the panel classes, and its removal beside it).

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The first instance whose box surrounds the area, -1 when none.
qsizetype instanceIndexByBox(const TQelStepContainer& panel, const TQelBox& ABox) {
  for (qsizetype i = 0; i < panel.FInstances.Count(); ++i)
    if (panel.FInstances.GetItem(i)->BoundBox().Check(ABox) == crSurrounds) return i;
  return -1;
}

// The boards' solder mask of the mask layer's side: its index in the instance's step, or -1.
qsizetype sourceIndex(const TQelInstanceItem& inst, int32_t ALayerID) {
  const TQelLayerID id(ALayerID);
  const int32_t source = id.IsMaskTop() ? 768 : id.IsMaskBottom() ? 1024 : 0;
  if (source == 0 || !inst.FStep) return -1;
  for (qsizetype l = 0; l < inst.FStep->FLayers.Count(); ++l)
    if (inst.FStep->FLayers.GetItem(l)->LayerID() == source) return l;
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

TQelShape* rectShape(TQelLayerItem& L, int32_t w, int32_t h) {
  auto r = std::make_unique<TQelShRect>(w, h, ShRect, 0.0f);
  r->CalculateBoundingBox();
  return L.FShapes.Add(std::move(r));
}

}  // namespace

bool TQelStepContainer::PlaceMask(int32_t ALayerID, const TQelBox& AArea, bool RectangleType) {
  if (ALayerID < 768 || ALayerID > 1033 || AArea.ZeroExtent() ||
      FBoundBox.Check(AArea) != crSurrounds)
    return false;
  const qsizetype e = instanceIndexByBox(*this, AArea);
  // The instances that take part, every source checked before anything is placed: a board
  // without a solder mask on that side refuses the whole mask, not the copies after it.
  std::vector<const TQelInstanceItem*> involved;
  if (e >= 0) {
    const TQelInstanceItem& held = *FInstances.GetItem(e);
    if (sourceIndex(held, ALayerID) < 0) return false;
    for (qsizetype i = 0; i < FInstances.Count(); ++i)
      if (FInstances.GetItem(i)->FStep == held.FStep) involved.push_back(FInstances.GetItem(i));
  } else if (!RectangleType) {
    for (qsizetype i = 0; i < FInstances.Count(); ++i) {
      const TQelInstanceItem& inst = *FInstances.GetItem(i);
      if (!inst.BoundBox().InterSectsWith(AArea)) continue;
      if (sourceIndex(inst, ALayerID) < 0) return false;
      involved.push_back(&inst);
    }
  }
  qsizetype index = FLayers.GetIndexOfFirstItemWithLayerID(ALayerID);
  if (index < 0) {
    auto layer = std::make_unique<TQelLayerItem>(ALayerID);
    QString name = Name();
    name.remove(QStringLiteral("-Panelized"));
    layer->SetName(name + TQelLayerID(ALayerID).FileSuffix(false));
    FLayers.Add(std::move(layer));
    index = FLayers.Count() - 1;
  }
  TQelLayerItem& L = *FLayers.GetItem(index);
  L.FLayerID.SetVisible(true);
  const qsizetype before = L.FeatureCount();
  const int32_t w = AArea.GetWidth();
  const int32_t h = AArea.GetHeight();
  if (RectangleType && e < 0) {
    L.AddFeature(std::make_unique<TQelFePadItem>(AArea.GetCenter(), rectShape(L, w, h)));
  } else if (RectangleType) {
    const TQelInstanceItem& held = *FInstances.GetItem(e);
    const TQelBox A = localArea(held, AArea);
    TQelShape* R = rectShape(L, w, h);
    TQelShape* turned = nullptr;  // the quarter-turned rectangle, made when a copy needs it
    for (const TQelInstanceItem* inst : involved) {
      const double d = std::fabs(static_cast<double>(inst->FRotation) - held.FRotation);
      const bool same = d <= 0.0001 || std::fabs(d - 180) <= 0.0001 * 180;
      if (!same && !turned) turned = rectShape(L, h, w);
      L.AddFeature(std::make_unique<TQelFePadItem>(imageOn(*inst, A).GetCenter(), same ? R : turned));
    }
  } else {
    for (const TQelInstanceItem* inst : involved) {
      const TQelBox A = localArea(e >= 0 ? *FInstances.GetItem(e) : *inst, AArea);
      const qsizetype q = sourceIndex(*inst, ALayerID);
      const bool first = L.ShapeCount() < inst->FStep->FLayers.GetItem(q)->ShapeCount();
      const_cast<TQelInstanceItem*>(inst)->CopyLayerTo(L, q, first, A.W, A.S, A.E, A.N, false);
    }
  }
  if (L.HasNoFeatures()) {
    FLayers.Delete(index);
    return false;
  }
  return L.FeatureCount() > before;
}

bool TQelStepContainer::PlacePadOnEmbeddedFromBox(TQelLayerID ALayerID,
                                                  const TQelBox& ABox,
                                                  const QString& ASetName) {
  TQelInstanceItem* inst = GetInstanceByLocation(ABox.GetCenter());
  if (!inst || !inst->FStep) return false;
  // In the embedded board, so on every copy of it.
  return inst->FStep->PlacePadFromBox(ALayerID, inst->GlobalToLocalBox(ABox), ASetName);
}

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
