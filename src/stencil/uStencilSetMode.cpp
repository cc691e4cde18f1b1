// Entering and leaving the designer's graphic modes.
#include "stencil/uStencilDesigner.h"

#include "board/QelData.h"

namespace {

// Neither side ticked is what makes applyModeSides pick a default side; one tick on either side
// counts as a choice and is kept.
bool anyChecked(const SidePair& p) { return p.top || p.bottom; }

}  // namespace

void StencilDesigner::SetGMode(TGraphicsMode Mode) {
  // Setting gmNone twice does nothing, but entering the current mode again runs through and
  // restarts it with an empty selection.
  if (Mode == gmNone && FGMode == gmNone) return;
  if (ensureDefaultView && !ensureDefaultView()) return;
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;

  // Runs only when the transfer mode is left for no mode at all, and has to come before FGMode is
  // overwritten. For each side flagged in fisPT or fisPB the paste layer becomes the new content
  // of layer 289 (top) or 290 (bottom), from which the side's references are derived again.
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
      // CopyLayerTo adds to what the target holds, so without this the earlier content would
      // remain beside the new copy.
      orig->Clear();
      paste->CopyLayerTo(*orig, true, 0, 0, 0.0f, false, 0, 0, 0, 0);
      DerivePasteReferences(*step, top);
    }

  // applyModeSides and ModeSideLayer both read FGMode, so it is set before either runs.
  FGMode = Mode;
  if (Mode == gmNone) FSelectMode = smNone;
  // Every mode starts with an empty selection.
  if (TQelLayerItem* selection = step->FLayers.GetFirstItemWithLayerID(4097)) selection->Clear();
  modeControls = UpdateModeControls(modeInputs());
  FSelectMode = modeControls.selectMode;
  // "Adjust all" is ticked in its own mode only; a tick the designer set stays until a mode starts.
  controls.adjustAllChecked = modeControls.adjustAllChecked;
  controls.applyEnabled = modeControls.applyAdjustEnabled;
  applyModeSides(*step);
  if (Mode == gmNone && panelIsRegularArray)
    if (TQelLayerItem* instance = step->FLayers.GetFirstItemWithLayerID(4129)) instance->FLayerID.SetVisible(false);
  guidanceText = UpdateGuidance(guidanceInputs());
}

void StencilDesigner::applyModeSides(TQelStepItem& Step) {
  // The mode's rules decide the side radios it keeps; the copper radios belong to the fiducial
  // selection alone.
  ModeControls& m = modeControls;
  const bool fid = FGMode == gmSelectFiducials;
  // Copper ticks are not part of modeControls, so they are dropped here; otherwise the next
  // fiducial selection would find them set and skip its default side.
  if (!fid) controls.fiducialCopper.checked = {};
  const auto exists = [&Step](int32_t id) { return Step.FLayers.GetFirstItemWithLayerID(id) != nullptr; };
  // The default is the first existing layer in the order paste top, paste bottom, copper top,
  // copper bottom. A board with only bottom paste and top copper starts on bottom paste.
  if (fid && !anyChecked(m.fiducialSide) && !anyChecked(controls.fiducialCopper.checked)) {
    if (exists(StLayerPasteTop)) m.fiducialSide = {true, false};
    else if (exists(StLayerPasteBottom)) m.fiducialSide = {false, true};
    else if (exists(StLayerCopperTop)) controls.fiducialCopper.checked = {true, false};
    else if (exists(StLayerCopperBottom)) controls.fiducialCopper.checked = {false, true};
  }
  if (FGMode == gmSplitFeatures && !anyChecked(m.splitSide)) {
    if (exists(StLayerPasteTop)) m.splitSide = {true, false};
    else if (exists(StLayerPasteBottom)) m.splitSide = {false, true};
  }
  // ModeSideLayer reads these controls, not modeControls, so the sides are copied before the
  // fiducials are shown below.
  controls.fiducialPaste.checked = m.fiducialSide;
  controls.adjustSelected.checked = m.adjustSelected;
  controls.deleteSide.checked = m.deleteSide;
  controls.splitSide.checked = m.splitSide;
  controls.transferSide.checked = m.transferSide;
  controls.widthHeightSide.checked = m.widthHeightSide;
  if (fid) {
    const int32_t layer = ModeSideLayer();
    ShowSelectedFiducials(layer == StLayerPasteTop || layer == StLayerCopperTop);
  }
}

int32_t StencilDesigner::ModeSideLayer() const {
  switch (FGMode) {
    case gmSelectFiducials:
      // A copper tick wins over a paste tick, so a caller gets one layer even when both groups
      // hold one.
      if (controls.fiducialCopper.checked.top) return StLayerCopperTop;
      if (controls.fiducialCopper.checked.bottom) return StLayerCopperBottom;
      return controls.fiducialPaste.pasteLayer();
    case gmSelctiveAdjust: return controls.adjustSelected.pasteLayer();
    case gmDeleteObjects: return controls.deleteSide.pasteLayer();
    case gmSplitFeatures: return controls.splitSide.pasteLayer();
    case gmEditWidthHeight: return controls.widthHeightSide.pasteLayer();
    case gmMarkAsText:
    case gmUnmarkText: return controls.textPaste.pasteLayer();
    case gmShowPossFiducialsBottom: return StLayerPasteBottom;
    default: return StLayerPasteTop;
  }
}
