#include "drawings/PdfFlatten.h"

#include "board/QelData.h"

std::unique_ptr<TQelStepItem> flattenForDrawing(TQelStepItem& step) {
  auto* panel = dynamic_cast<TQelStepContainer*>(&step);
  if (!panel) return nullptr;
  std::unique_ptr<TQelStepItem> flat;
  if (panel->FInstances.Count() > 0 && panel->FEmbeddeds.Count() > 0) {
    // Flattening prepares the embedded boards (layers added, order and tags reset): it works on
    // a copy, so that drawing leaves the caller's panel as it was.
    std::unique_ptr<TQelStepItem> copy = panel->Clone();
    flat = static_cast<TQelStepContainer&>(*copy).Flatten(false);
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
