#include "drawings/PdfFlatten.h"

#include "board/QelData.h"

std::unique_ptr<TQelStepItem> flattenForDrawing(TQelStepItem& step) {
  auto* panel = dynamic_cast<TQelStepContainer*>(&step);
  if (!panel) return nullptr;
  std::unique_ptr<TQelStepItem> flat;
  if (panel->FInstances.Count() > 0 && panel->FEmbeddeds.Count() > 0) {
    flat = panel->Flatten(false);
  } else {
    // The engine flattens only panels with boards; an empty one draws its frame alone.
    flat = std::make_unique<TQelStepItem>(nullptr);
    flat->SetName(panel->Name());
    for (qsizetype i = 0; i < panel->FLayers.Count(); ++i) {
      const TQelLayerItem& l = *panel->FLayers.GetItem(i);
      flat->AddLayerItem(l.Clone(0, 0, 0, false), l.Name());
    }
  }
  flat->SetBoundBox(panel->BoundBox());
  return flat;
}
