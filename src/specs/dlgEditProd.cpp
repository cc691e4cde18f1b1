#include "specs/dlgEditProd.h"

#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "specs/ProdSpecRules.h"
#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecOTS.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
TdlgEditProd::Runner& testRunner() {
  static TdlgEditProd::Runner runner;
  return runner;
}
}  // namespace

TdlgEditProd::Runner TdlgEditProd::SetRunnerForTesting(Runner runner) {
  Runner previous = std::move(testRunner());
  testRunner() = std::move(runner);
  return previous;
}

QString TdlgEditProd::CaptionFor(int mode) {
  switch (mode) {
    case 0:
      return u"Modify product identification of "_s;
    case 2:
      return u"Create variant of product "_s;
    case 3:
      return u"Modify product price of "_s;
    default:
      return u"Modify product specs of "_s;
  }
}

TdlgEditProd::TdlgEditProd(TtrnProduct& prod, int mode, QWidget* parent) : QDialog(parent), fProd(prod) {
  setWindowTitle(CaptionFor(mode) + prod.ProdNr());
  auto* layout = new QVBoxLayout(this);
  spec = new TfraProdSpec(this);
  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(spec, 1);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TdlgEditProd::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TdlgEditProd::reject);

  spec->SetShowOpt(true);
  // The price panel shows only in ostrel mode; the off-the-shelf frame alone gets it, so the
  // container's type menu stays out of a price administrator's way.
  if (mode == 3) spec->FrameOTS()->SetOstrelMode(true);
  spec->SetProduct(&prod);
  switch (mode) {
    case 0:  // name, article and description only: the specification stays as it is
      spec->EnableProductControls(true);
      spec->EnableArtAndDescr();
      spec->HideSpecs();
      break;
    case 2:
      spec->SetVariantMode(true);
      break;
    default:
      spec->EnableProductControls(true);
      break;
  }
  resize(760, mode == 0 ? 220 : 720);
}

TdlgEditProd::~TdlgEditProd() { spec->FreeAndNilProduct(); }

void TdlgEditProd::accept() {
  // No exception leaves a slot: a board the frames cannot write keeps the dialog open.
  try {
    if (!spec->CanSave()) return;
    spec->Product();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
    return;
  }
  QDialog::accept();
}

bool TdlgEditProd::ModifyProduct(TtrnProduct& prod, int mode) {
  // The frames may write into the product while the user edits; Cancel puts its text back.
  const QString before = prod.NVPs();
  bool ok = false;
  {
    TdlgEditProd dlg(prod, mode);
    ok = (testRunner() ? testRunner()(dlg) : dlg.exec()) == QDialog::Accepted;
  }
  if (!ok && prod.NVPs() != before) prod.SetNVPs(before);
  return ok;
}

#include "moc_dlgEditProd.cpp"
