// Applying the graphic mode to the openings on the selection layer: the selective adjustment
// moves each selected opening into the side's set of that adjustment, rebuilt from its reference.
#include "board/QelData.h"
#include "board/QelFeature.h"
#include "stencil/uStencilDesigner.h"

#include <exception>
#include <vector>

namespace {

constexpr int32_t kRefCopperTop = 291, kRefCopperBottom = 292;
constexpr int32_t kRefPasteTop = 294, kRefPasteBottom = 295;
constexpr int32_t kSelection = 4097;
const QString kOpeningSet = QStringLiteral("SolderPasteTop");

}  // namespace

void StencilDesigner::SetSelectedAsGMode(TQelStepItem* Step) {
  if (!Step || FSelectMode == smNone) return;
  // The other selection-driven modes (fiducials, text marks) come with their tools.
  if (FGMode != gmSelctiveAdjust) return;
  TQelLayerItem* selection = Step->FLayers.GetFirstItemWithLayerID(kSelection);
  if (!selection || selection->FeatureCount() == 0) return;

  std::vector<TQelBox> boxes;
  for (qsizetype s = 0; s < selection->SetCount(); ++s) {
    const TQelListFeature& fs = selection->FSets.GetItem(s)->FFeatures;
    for (qsizetype f = 0; f < fs.Count(); ++f) boxes.push_back(fs.GetItem(f)->BoundBox);
  }

  const bool top = controls.adjustSelected.checked.top;
  const int32_t v = controls.adjustValue;
  TQelLayerItem* paste =
      Step->FLayers.GetFirstItemWithLayerID(top ? StLayerPasteTop : StLayerPasteBottom);
  if (!paste) return;
  TQelLayerItem* ref = nullptr;
  if (controls.copperAsReference)
    ref = Step->FLayers.GetFirstItemWithLayerID(top ? kRefCopperTop : kRefCopperBottom);
  if (!ref) ref = Step->FLayers.GetFirstItemWithLayerID(top ? kRefPasteTop : kRefPasteBottom);

  // Openings of the same adjustment gather in one set, so the tree shows the value once.
  qsizetype target = -1;
  for (qsizetype s = paste->SetCount() - 1; s >= 0 && target < 0; --s)
    if (paste->FSets.GetItem(s)->Name() == kOpeningSet && paste->FSets.GetItem(s)->Tag() == v)
      target = s;

  try {
    for (const TQelBox& box : boxes) {
      paste->ChangeAreaSelectedObjects(box, v, ref);
      target = paste->MoveToSetBySelection(box, target, 0, false);
      TQelSetItem* set = paste->FSets.GetItem(target);
      set->SetTag(v);
      set->SetName(kOpeningSet);
      if (fSelectList)
        fSelectList->Add(std::make_unique<TStencilSelection>(box, paste->Name(), v, FSelectMode,
                                                             QStringLiteral("Reduction")));
      fIsProductChange = true;
    }
  } catch (const std::exception& e) {
    if (questions.inform)
      questions.inform(QStringLiteral("Error in SetSelectedAsGMode-loop\r\n") +
                       QString::fromUtf8(e.what()));
  }
  FillAdjustmentTree();
}
