#include "drawings/PdfFlatten.h"

#include "board/QelData.h"

#include <QHash>

#include <algorithm>

namespace {

TQelLayerItem* layerFor(TQelStepItem& flat, const TQelLayerItem& like) {
  if (TQelLayerItem* l = flat.FLayers.GetFirstItemWithLayerID(like.LayerID())) return l;
  const int i = flat.AddLayerItem(std::make_unique<TQelLayerItem>(like.FLayerID), like.Name());
  return flat.FLayers.GetItem(i);
}

bool wanted(const TQelLayerItem& l, const std::vector<int32_t>& only) {
  return only.empty() || std::find(only.begin(), only.end(), l.LayerID()) != only.end();
}

void addPlaced(TQelStepItem& flat, const TQelStepItem& step, TQelPoint at, float rotation, bool mirror,
               const std::vector<int32_t>& only) {
  if (const auto* inner = dynamic_cast<const TQelStepContainer*>(&step)) {
    // A panel placed on a panel: its boards land where both placements put them.
    auto nested = flattenForDrawing(*inner, only);
    addPlaced(flat, *nested, at, rotation, mirror, only);
    return;
  }
  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    const TQelLayerItem& src = *step.FLayers.GetItem(i);
    if (!wanted(src, only)) continue;
    src.CopyLayerTo(*layerFor(flat, src), true, at.X, at.Y, rotation, mirror, 0, 0, 0, 0);
  }
}

// A copy of a placed board whose features all have their boxes: copies move the boxes, and a
// feature whose box was never calculated holds the "empty" extremes, which cannot be moved.
const TQelStepItem& measuredCopy(const TQelStepItem& step, QHash<const TQelStepItem*, std::shared_ptr<TQelStepItem>>& copies) {
  auto& c = copies[&step];
  if (!c) {
    c = std::shared_ptr<TQelStepItem>(step.Clone().release());
    for (qsizetype i = 0; i < c->FLayers.Count(); ++i) c->FLayers.GetItem(i)->CalculateBoundingBox(true);
  }
  return *c;
}

}  // namespace

std::unique_ptr<TQelStepItem> flattenForDrawing(const TQelStepItem& step, const std::vector<int32_t>& only) {
  const auto* panel = dynamic_cast<const TQelStepContainer*>(&step);
  if (!panel) return nullptr;
  auto flat = std::make_unique<TQelStepItem>(nullptr);
  flat->SetName(panel->Name());
  flat->SetTag(panel->Tag());
  for (qsizetype i = 0; i < panel->FLayers.Count(); ++i) {
    const TQelLayerItem& l = *panel->FLayers.GetItem(i);
    if (!wanted(l, only)) continue;
    flat->AddLayerItem(l.Clone(0, 0, 0, false), l.Name());
  }
  QHash<const TQelStepItem*, std::shared_ptr<TQelStepItem>> copies;
  for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) {
    const TQelInstanceItem& inst = *panel->FInstances.GetItem(i);
    if (inst.Step())
      addPlaced(*flat, measuredCopy(*inst.Step(), copies), inst.Location(), inst.Rotation(), inst.Mirror(), only);
  }
  for (qsizetype i = 0; i < flat->FLayers.Count(); ++i) flat->FLayers.GetItem(i)->CalculateBoundingBox(true);
  flat->SetBoundBox(panel->BoundBox());
  return flat;
}
