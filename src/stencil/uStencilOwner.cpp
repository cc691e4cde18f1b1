// The owner question of publishing is the product owner dialog of the CAM import; the model
// only knows its signature.
#include "stencil/uStencilCreator.h"

#include "camimport/dlgSelectOwner.h"
#include "stencil/uStencilPublish.h"

void InstallStencilOwnerDialog() {
  // A dialog already installed (a test's script) stays.
  StencilOwnerDialog current = setStencilOwnerDialog({});
  if (!current)
    current = [](const QString& Nr, const QString& Name, QString& Company) {
      return TdlgSelectOwner::SelectProductOwner(Nr, Name, Company);
    };
  setStencilOwnerDialog(std::move(current));
}
