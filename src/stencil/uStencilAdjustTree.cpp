// The list of adjustments in force, read back from the tags of the paste layers' sets: the tags
// are the only memory of which openings carry which adjustment.
#include "board/QelData.h"
#include "stencil/uStencilDesigner.h"

namespace {

constexpr int32_t kFiducialsTop = 297, kFiducialsBottom = 298;
// Both marker values lie outside the -99 to 99 that the adjustment field accepts, so a percentage
// typed there and stored as a set's tag cannot collide with them.
constexpr int32_t kNeverAdjusted = 1000;
constexpr int32_t kFollowsGlobal = 200;

}  // namespace

// Rebuilds the list from nothing, top side before bottom, so it may be called after any edit.
// Without a step the list ends up empty, not stale.
void StencilDesigner::CollectAdjustments(TQelStepItem* Step) {
  if (!fAdjustments) fAdjustments = std::make_unique<TStencilAdjustments>();
  fAdjustments->ClearAll();
  if (!Step) return;
  for (const bool top : {true, false}) {
    if (TQelLayerItem* paste =
            Step->FLayers.GetFirstItemWithLayerID(top ? StLayerPasteTop : StLayerPasteBottom))
      for (qsizetype s = 0; s < paste->SetCount(); ++s) {
        const TQelSetItem* set = paste->FSets.GetItem(s);
        // The name is tested before the tag, so a fiducial set is listed as a fiducial whatever
        // its tag holds.
        if (set->Name() == QStringLiteral("FiducialTop"))
          fAdjustments->AddAdjust(top, true, 100, false);
        else if (set->Tag() == kNeverAdjusted)
          fAdjustments->AddAdjust(top, false, 0, false);
        else if (set->Tag() == kFollowsGlobal)
          fAdjustments->AddAdjust(top, false, fGlobalAdjust, true);
        else
          fAdjustments->AddAdjust(top, false, set->Tag(), true);
      }
    if (Step->FLayers.GetFirstItemWithLayerID(top ? kFiducialsTop : kFiducialsBottom))
      fAdjustments->AddAdjust(top, true, 100, false);
  }
}

// CollectAdjustments has to run first even without a board, as it creates the list the loop reads.
// Adjustments are stored relative to the full size and shown as what remains: -10 becomes "90%", 0
// becomes "100%".
void StencilDesigner::FillAdjustmentTree() {
  CollectAdjustments(StencilBoard ? StencilBoard->Step() : nullptr);
  adjustmentRows.clear();
  for (qsizetype i = 0; i < fAdjustments->Length(); ++i) {
    const TStencilAdjustment* a = fAdjustments->GetItem(i);
    QString value;
    if (a->fIsFiducial)
      value = QStringLiteral("Fiducial");
    else
      value = QString::number(a->fAdjustment + 100) + QStringLiteral("%") +
              (a->fIsLocal ? QString() : QStringLiteral(" Global"));
    adjustmentRows.append(
        {a->fIsTopSide ? QStringLiteral("Top") : QStringLiteral("Bottom"), value});
  }
}
