// Mirroring the bottom data, so that the stencil's top is the squeegee side when printing the
// bottom of a board.
#include "stencil/uStencilDesigner.h"

#include "board/QelData.h"
#include "stencil/uStencilFootprintLists.h"
#include "platform/Checked.h"

namespace {

bool isNonStencilLayer(int32_t id) {
  return id == 0 || id == 264 || (id >= 512 && id <= 527) || (id >= 720 && id <= 751) || id == 765 || id == 767 ||
         (id >= 1282 && id <= 1309) || (id >= 4608 && id <= 5291) || id == -1;
}

// The footprint lists' bottom highlights are built once per load, so they must turn over with
// the openings they mark.
bool mirroredWithBottom(const TQelLayerItem& l) {
  const int32_t id = l.LayerID();
  return l.FLayerID.IsBottom() || (id >= 1040 && id <= 1092) || id == 2049 || id == 2055 ||
         id == 2057 || id == 2059 || id == StLayerHighlightBottom || id == 4241;
}

TQelBox boxOf(TQelStepItem* step, int32_t id, bool withSizes) {
  TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id);
  return l ? l->CalculateBoundingBox(withSizes) : TQelBox::Cleared();
}

}  // namespace

void StencilDesigner::DeleteNonStencilLayers() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;
  for (qsizetype i = step->FLayers.Count() - 1; i >= 0; --i)
    if (isNonStencilLayer(step->FLayers.GetItem(i)->LayerID())) step->FLayers.Delete(i);
}

bool StencilDesigner::ApplyBottomMirroring(bool Warn) {
  if (!fisPB) return false;
  TMirrorMode wanted = mirNone;
  if (controls.mirrorBottomChecked) wanted = controls.mirrorHorizontal ? mirXaxis : mirYaxis;
  if (wanted == fMirrorBottom) return false;
  fIsProductChange = true;
  if (fMirrorBottom == mirNone) {
    MirrorBottomData(wanted == mirXaxis, Warn);
  } else if (fMirrorBottom == mirXaxis) {
    MirrorBottomData(true, Warn);
    if (wanted == mirYaxis) MirrorBottomData(false, Warn);
  } else {
    MirrorBottomData(false, Warn);
    if (wanted == mirXaxis) MirrorBottomData(true, Warn);
  }
  return true;
}

bool StencilDesigner::MirrorBottomData(bool Horizontal, bool Warn) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return false;
  // A step on the other axis first undoes the mirroring there: callers go through mirNone.
  const TMirrorMode axis = Horizontal ? mirXaxis : mirYaxis;
  const TMirrorMode next = fMirrorBottom == axis ? mirNone : axis;
  fMirrorBottom = next;
  if (next != mirNone) DeleteNonStencilLayers();

  const bool wasBusy = fDisableClick;
  fDisableClick = true;
  controls.mirrorBottomChecked = next != mirNone;
  if (next != mirNone) controls.mirrorHorizontal = next == mirXaxis;
  fDisableClick = wasBusy;

  TQelBox box;
  if (!controls.pasteDataChecked) {
    box = boxOf(step, StLayerContour, false);
  } else {
    box = boxOf(step, StLayerPasteBottom, true);
    if (step->FLayers.GetFirstItemWithLayerID(StLayerPasteTop)) box.Union(boxOf(step, StLayerPasteTop, true));
  }
  const TQelLayerItem* bottomContour = step->FLayers.GetFirstItemWithLayerID(2055);
  const bool sideBySide = !controls.sameLocation && controls.dualHorizontal;
  if ((!controls.dualHorizontal || sideBySide) && bottomContour && bottomContour->FeatureCount() > 0)
    box = boxOf(step, 2055, true);
  const TQelPoint c(box.W / 2 + box.E / 2, box.S / 2 + box.N / 2);
  const TQelPoint back = Horizontal ? TQelPoint(checkedMul(2, c.X), 0)
                                    : TQelPoint(0, checkedAdd(box.GetHeight(), checkedMul(2, box.S)));
  SetMirrorBottomMove(back);

  bool mirrored = false;
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
    TQelLayerItem& l = *step->FLayers.GetItem(i);
    if (!mirroredWithBottom(l)) continue;
    if (Horizontal) {
      l.Mirror(0, true);
    } else {
      l.Rotate90(true);
      l.Mirror(0, true);
      l.Rotate90(false);
    }
    l.Offset(back);
    mirrored = true;
  }
  // The components go where their pads went: mirrored and moved back like the layers.
  LPnpBottom.Mirror(Horizontal ? back.X : back.Y, Horizontal);
  for (TStFiducialList* list : {&fPanelFidList, &fPosFidList}) {
    list->MirrorBottomSide(Horizontal);
    list->Offset(back);
  }

  // The hint names the panel by the caption its button shows ("Place"): there is no panel with
  // any other name for the user to look for.
  if (Warn && next != mirNone && !settingBool(QStringLiteral("WarnedForMirroBotDataProduct")) &&
      questions.informWithVerification) {
    const bool ticked = questions.informWithVerification(
        QStringLiteral("Bottom data mirrored"),
        QStringLiteral("Note: Bottom side data has been mirrored in the Stencil Module"),
        QStringLiteral("Bottom side data is mirrored so that the top side of the stencil will be "
                       "the squeegee side of the "
                       "stencil when applying solder paste to the bottom side of a board\r\nHint: "
                       "Go to the Place tab "
                       "to change the mirroring"));
    if (writeSetting) writeSetting(QStringLiteral("WarnedForMirroBotDataProduct"), ticked ? QStringLiteral("1") : QStringLiteral("0"));
  }
  return mirrored;
}
