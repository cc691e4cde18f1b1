// Entering and leaving the designer's graphic modes.
#include "stencil/uStencilDesigner.h"

#include "board/QelData.h"

void StencilDesigner::SetGMode(TGraphicsMode Mode) {
  if (Mode == gmNone && FGMode == gmNone) return;
  if (ensureDefaultView && !ensureDefaultView()) return;
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;

  if (FGMode == gmTransfereObjects && Mode == gmNone)
    for (const bool top : {true, false}) {
      if (!(top ? fisPT : fisPB)) continue;
      TQelLayerItem* paste = step->FLayers.GetFirstItemWithLayerID(top ? StLayerPasteTop : StLayerPasteBottom);
      if (!paste) continue;
      const int32_t origId = top ? 289 : 290;
      TQelLayerItem* orig = step->FLayers.GetFirstItemWithLayerID(origId);
      if (!orig) {
        step->AddLayerItem(std::make_unique<TQelLayerItem>(origId), QString());
        orig = step->LastLayer();
      }
      orig->Clear();
      paste->CopyLayerTo(*orig, true, 0, 0, 0.0f, false, 0, 0, 0, 0);
      DerivePasteReferences(*step, top);
    }

  FGMode = Mode;
  if (Mode == gmNone) FSelectMode = smNone;
  // Every mode starts with an empty selection.
  if (TQelLayerItem* selection = step->FLayers.GetFirstItemWithLayerID(4097)) selection->Clear();
  modeControls = UpdateModeControls(modeInputs());
  FSelectMode = modeControls.selectMode;
  if (Mode == gmNone && panelIsRegularArray)
    if (TQelLayerItem* instance = step->FLayers.GetFirstItemWithLayerID(4129)) instance->FLayerID.SetVisible(false);
  guidanceText = UpdateGuidance(guidanceInputs());
}
