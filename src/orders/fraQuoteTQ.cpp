/*
 * Puts a quotation frame and the free-price editor side by side, and builds a plain dialog around
 * a quotation frame alone. In the tab, SetProduct hands the host's product to the frame and, for
 * users with the rights, makes a separate copy for the editor. The toggle button switches the
 * frame between product and copy, and each edit of the copy passes it to the frame again and
 * prices it. The frame holds the selected quote and the quote number, so the tab only forwards
 * those calls.
 */
#include "orders/fraQuoteTQ.h"

#include "backend/dmAccessZIV.h"
#include "orders/fraProdFreePrice.h"
#include "orders/fraQuot.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An access object passed in wins over the session's global one. With neither, the constructor
// that asked throws before it builds any widget, so fAccess never refers to nothing.
TdmAccessZIV& sessionAccess(TdmAccessZIV* given) {
  if (given) return *given;
  if (!dmAccessZIV) throw Exception(QStringLiteral("No connection to the server"));
  return *dmAccessZIV;
}

// Built on first use and empty until a test installs a runner; an empty std::function tests false,
// which is how Execute knows to run the real modal loop.
TdlgQuoteTQ::Runner& testRunner() {
  static TdlgQuoteTQ::Runner runner;
  return runner;
}

}  // namespace

TfraQuoteTQ::TfraQuoteTQ(QWidget* owner, TdmAccessZIV* access, TdmBrowserZIV* browser)
    : QWidget(owner), fAccess(sessionAccess(access)) {
  setObjectName(QStringLiteral("fraQuoteTQ"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* pnlMain = new QWidget(this);
  auto* main = new QHBoxLayout(pnlMain);
  main->setContentsMargins(0, 0, 0, 0);
  fraQuote = new TfraQuot(pnlMain, access, browser);
  fraProps = new TfraProdFreePrice(pnlMain);
  fraProps->allowOffice = fAccess.AllowOffice();
  fraProps->hide();
  main->addWidget(fraQuote, 1);
  main->addWidget(fraProps);
  pnlButton = new QWidget(this);
  auto* b = new QHBoxLayout(pnlButton);
  b->setContentsMargins(4, 2, 4, 2);
  btnModify = new QToolButton(pnlButton);
  btnModify->setObjectName(QStringLiteral("btnModify"));
  btnModify->setText(QStringLiteral("Modify product properties for quotation"));
  btnModify->setCheckable(true);
  b->addWidget(btnModify);
  b->addStretch(1);
  pnlButton->hide();
  layout->addWidget(pnlMain, 1);
  layout->addWidget(pnlButton);

  // Failures are shown here as a message, because an exception must not leave a slot and unwind
  // through Qt's event loop.
  connect(fraProps, &TfraProdFreePrice::OnChanged, this, [this] {
    try {
      AltProductChanged();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  });
  connect(btnModify, &QToolButton::clicked, this, [this] {
    try {
      btnClick();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  });
  connect(fraQuote, &TfraQuot::OnCart, this, [this] { emit OnCart(this); });
  // The toggle swaps the quoted product: not while a backend call of the frame is running.
  connect(fraQuote, &TfraQuot::busyChanged, btnModify,
          [this](bool busy) { btnModify->setEnabled(!busy); });
}

// Defined here, where TtrnProduct is a complete type: the unique_ptr member can't delete the copy
// with only the header's forward declaration.
TfraQuoteTQ::~TfraQuoteTQ() = default;

void TfraQuoteTQ::Init() {
  fraQuote->Init();
}

void TfraQuoteTQ::SetProduct(TtrnProduct* product) {
  fProduct = product;
  // The editor and then the frame let go of the old copy before fAltProd.reset() deletes it.
  // Resetting first would leave them pointing at a freed product.
  fraProps->SetProduct(nullptr);
  fraProps->hide();
  btnModify->setChecked(false);
  fraQuote->SetProduct(product);
  fAltProd.reset();
  const bool rights = fAccess.AllowFreePrice() || fAccess.AllowOffice();
  if (product && rights && (product->IsBoard() || product->IsStencil())) {
    // The copy is a product of its own, so edits never reach the host's. ID 0, the added text in
    // the number and the cleared order flag set it apart from the product it came from.
    fAltProd = std::make_unique<TtrnProduct>(product->GetNVPs());
    fAltProd->SetProdID(0);
    fAltProd->SetProdNr(product->ProdNr() + QStringLiteral(" (modified for quote)"));
    fAltProd->SetAllowOrder(false);
    fraProps->SetProduct(fAltProd.get());
    pnlButton->show();
  } else {
    pnlButton->hide();
  }
}

TtrnPriceQuote TfraQuoteTQ::SelQuote() const {
  return fraQuote->SelQuote();
}

QString TfraQuoteTQ::QuoteNo() const {
  return fraQuote->QuoteNo();
}

void TfraQuoteTQ::btnClick() {
  if (fraQuote->Busy()) return;
  // Qt flips a checkable button before it emits clicked, so this is already the new state.
  const bool down = btnModify->isChecked();
  fraProps->setVisible(down && fAltProd);
  if (down && fAltProd) {
    fraProps->tabChange();
    fraQuote->SetModifiedCopy(fAltProd.get());
  } else {
    fraQuote->SetProduct(fProduct);
  }
}

void TfraQuoteTQ::AltProductChanged() {
  if (!fAltProd) return;
  fraQuote->SetModifiedCopy(fAltProd.get());
  fraQuote->btnPriceClick();  // every edit prices the changed copy at once
}

// --- the dialog
// --------------------------------------------------------------------------------------

TdlgQuoteTQ::Runner TdlgQuoteTQ::SetRunnerForTesting(Runner runner) {
  // Hands back the previous runner so a test can restore it; an empty one brings the modal loop
  // back.
  return std::exchange(testRunner(), std::move(runner));
}

TdlgQuoteTQ::TdlgQuoteTQ(QWidget* parent, TdmAccessZIV* access, TdmBrowserZIV* browser)
    : QDialog(parent) {
  setObjectName(QStringLiteral("dlgQuoteTQ"));
  setWindowTitle(QStringLiteral("QEL file history"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  fraQuote = new TfraQuot(this, access, browser);
  layout->addWidget(fraQuote, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->hide();
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("btnClose"));
  bottom->addWidget(ok);
  bottom->addWidget(close);
  layout->addLayout(bottom);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects as well
  resize(900, 560);
}

void TdlgQuoteTQ::Execute(TtrnProduct* product) {
  TdlgQuoteTQ dlg(QApplication::activeWindow());
  // The office before showing: the server call's wait runs an event loop, which inside a show
  // would run deferred deletions of widgets the dialog is showing.
  try {
    // A failure here is reported, and the dialog still opens with the product.
    dlg.fraQuote->Init();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
  // No cart event is connected: the frame's cart button shows as everywhere else and does nothing.
  dlg.fraQuote->SetProduct(product);
  if (testRunner()) {
    testRunner()(&dlg);
    return;
  }
  dlg.exec();
}

#include "moc_fraQuoteTQ.cpp"
