#include "drawings/PdfFlatten.h"

#include "board/QelData.h"

namespace {

TQelLayerItem* layerFor(TQelStepItem& flat, const TQelLayerItem& like) {
  if (TQelLayerItem* l = flat.FLayers.GetFirstItemWithLayerID(like.LayerID())) return l;
  const int i = flat.AddLayerItem(std::make_unique<TQelLayerItem>(like.FLayerID), like.Name());
  return flat.FLayers.GetItem(i);
}

void addPlaced(TQelStepItem& flat, const TQelStepItem& step, TQelPoint at, float rotation, bool mirror) {
  if (const auto* inner = dynamic_cast<const TQelStepContainer*>(&step)) {
    // A panel placed on a panel: its boards land where both placements put them.
    auto nested = flattenForDrawing(*inner);
    addPlaced(flat, *nested, at, rotation, mirror);
    return;
  }
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    const TQelLayerItem& src = *step.FLayers.GetItem(i);
    src.CopyLayerTo(*layerFor(flat, src), true, at.X, at.Y, rotation, mirror, 0, 0, 0, 0);
  }
}

}  // namespace

std::unique_ptr<TQelStepItem> flattenForDrawing(const TQelStepItem& step) {
  const auto* panel = dynamic_cast<const TQelStepContainer*>(&step);
  if (!panel) return nullptr;
  auto flat = std::make_unique<TQelStepItem>(nullptr);
  flat->SetName(panel->Name());
  flat->SetTag(panel->Tag());
  for (qsizetype i = 0; i < panel->FLayers.Count(); ++i) {
    const TQelLayerItem& l = *panel->FLayers.GetItem(i);
    flat->AddLayerItem(l.Clone(0, 0, 0, false), l.Name());
  }
  for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *panel->FInstances.GetItem(i);
    if (inst.Step()) addPlaced(*flat, *inst.Step(), inst.Location(), inst.Rotation(), inst.Mirror());
  }
  for (qsizetype i = 0; i < flat->FLayers.Count(); ++i) flat->FLayers.GetItem(i)->CalculateBoundingBox(true);
  flat->SetBoundBox(panel->BoundBox());
  return flat;
}
