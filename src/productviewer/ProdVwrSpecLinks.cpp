#include "productviewer/ProdVwrSpecLinks.h"

#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecAssy.h"
#include "specs/fraProdSpecMech.h"
#include "productviewer/QelProdVwr.h"

#include <QLabel>

void InstallProdVwrSpecLinks() {
  TfraProdSpecAssy::SetShowProduct([](const QString& prodNr, bool superUser) {
    TfrmProdVwr::ShowProduct(prodNr, superUser, vmProd);
  });
  // The frame lists the part's documents itself when it is given the product (the server's list
  // of the product file); here it only learns whether the model shows beside it.
  TfrmProdVwr::SetMechFrameHook([](TfraProdSpec& spec, QIODevice*, bool viewerShown) {
    spec.FrameMech()->pnlVwrHelp->setVisible(viewerShown);
  });
}
