// The Steps panel's rules over the step layers.
#include "stencil/uStencilDesigner.h"

#include "board/QelData.h"
#include "stencil/uStencilSteps.h"

std::vector<std::pair<QString, int>> StencilDesigner::FillStepThicknessList() {
  bool valid = true;
  auto entries = StepThicknessEntries(fStencilThickness, valid);
  // The step layers come in 10 µm steps: other stencil thicknesses would land regions on a
  // neighbouring thickness.
  if (!valid && questions.inform)
    questions.inform(QStringLiteral("There are no step layers for a stencil thickness of %1 um.").arg(fStencilThickness));
  return entries;
}

bool StencilDesigner::StepThickerThanStencil(int StencilThickness) {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step || MaxStepThickness(*step) <= StencilThickness) return false;
  if (questions.inform)
    questions.inform(QStringLiteral(
        "You have defined etch layers thicker then the selected stencil size. Please select a thicker stencil. If you "
        "want a thinner stencil, then you must delete the etch layers thicker then the desired thickness."));
  return true;
}

void StencilDesigner::UpdateStepLayers() {
  TQelStepItem* step = StencilBoard ? StencilBoard->Step() : nullptr;
  if (!step) return;
  DeleteEmptyStepLayers(*step);
  fEtchLayers = StepLayerCount(*step);
}
