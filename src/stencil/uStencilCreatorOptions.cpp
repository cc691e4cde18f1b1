// The creator window and the [Stencil] preferences: applied when the window starts and after the
// options dialog closed with OK.
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "stencil/dlgStencilOptions.h"
#include "stencil/uStencilCreator.h"
#include "stencil/uStencilOptionsApply.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>

// Loads the saved stencil preferences into the designer state and mirrors them in the window.
// LoadStencilOptionsIntoDesigner fills the designer and hands back the values that belong to check
// boxes and the pad size field. Widgets missing from the window are skipped, and syncControls
// comes last so that it works on the loaded state. ActionSettingsExecute runs the same path after
// the dialog is accepted.
void TfrmStencilCreator::ApplyStencilOptions() {
  CreatorDesigner& d = *fDesigner;
  const TIniFile ini(ConfigIniPath());
  const StencilOptionsForWindow w =
      LoadStencilOptionsIntoDesigner(d, ini, [this](int32_t Micrometres) {
        // The search starts at 1 because index 0 stands for no match: with item data 0, 100, 130,
        // a setting of 130 gives 2 and 90 gives 0.
        for (int i = 1; i < cbThickness->count(); ++i)
          if (cbThickness->itemData(i).toInt() == Micrometres) return i;
        return 0;
      });
  cbThickness->setCurrentIndex(d.controls.thicknessIndex);
  if (auto* warn = findChild<QCheckBox*>(QStringLiteral("cbWarnForFiducials"))) warn->setChecked(w.fiducialWarning);
  if (w.largePadSizeSet)
    if (auto* padSize = findChild<QDoubleSpinBox*>(QStringLiteral("seHighlightPadLarger")))
      padSize->setValue(w.largePadSizeMm);
  if (w.preselect) {
    if (auto* coated = findChild<QCheckBox*>(QStringLiteral("cbCoated")))
      coated->setChecked(w.coated);
    if (auto* protect = findChild<QCheckBox*>(QStringLiteral("cbProtect")))
      protect->setChecked(w.protectFrame);
  }
  syncControls();
}

void TfrmStencilCreator::ActionSettingsExecute() {
  QStringList thicknesses;
  for (int i = 0; i < cbThickness->count(); ++i) thicknesses << cbThickness->itemText(i);
  TIniFile ini(ConfigIniPath());
  if (ShowStencilOptions(thicknesses, ini, this)) ApplyStencilOptions();
}
