#include "orders/CartCommands.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/fraCart.h"
#include "orders/fraQuot.h"
#include "orders/fraQuoteTQ.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "pricing/trnBusDoc.h"
#include "shell/DocumentRegistry.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {

QPointer<TfraCart> gCart;

// Holds the cart and what it needs from the session. The main window has no login event for
// panes, so the cart is set up when it is shown for a session it was not set up for.
class CartPane final : public QWidget {
public:
  explicit CartPane(QWidget* parent)
      : QWidget(parent), fDocs(std::make_unique<TBackendBusDocServices>(*dmAccessZIV, dmBrowserZIV())) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fCart = new TfraCart(*dmAccessZIV, dmBrowserZIV(), *fDocs, this);
    layout->addWidget(fCart);
    gCart = fCart;
  }
  void initForSession() {
    if (!dmAccessZIV || !dmAccessZIV->LoggedIn() || dmAccessZIV->OfflineMode()) return;
    const QString session = dmAccessZIV->ConnectionInfo.SessionToken;
    if (session == fSession) return;
    try {
      fCart->Init();
      fSession = session;
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  }

protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    initForSession();
  }

private:
  std::unique_ptr<TBackendBusDocServices> fDocs;
  TfraCart* fCart = nullptr;
  QString fSession;
};

}  // namespace

TfraCart* mainCart() {
  return gCart.data();
}

void ConnectQuoteToCart(TfraQuoteTQ& wrapper) {
  QObject::connect(&wrapper, &TfraQuoteTQ::OnCart, &wrapper, [&wrapper] {
    TfraCart* cart = mainCart();
    if (!cart || !wrapper.Product()) return;
    try {
      if (auto* pane = dynamic_cast<CartPane*>(cart->parentWidget())) pane->initForSession();
      cart->AddPosition(wrapper.SelQuote(), *wrapper.Product(), wrapper.QuoteFrame()->QuoteNo());
      for (QWidget* w = cart; w; w = w->parentWidget()) w->show();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  });
}

void RegisterCartCommands(DocumentRegistry& registry) {
  if (!dmAccessZIV) return;  // no session, no cart
  // Closed until "Show Cart" or a quotation's cart button: beside the product viewer pane it would
  // squeeze the board view at every start.
  registry.RegisterPane({QStringLiteral("Cart"), QStringLiteral("Cart"), 2,
                         [](QWidget* parent) -> QWidget* { return new CartPane(parent); }, true});
  DocumentRegistry::ModuleCommand show;
  show.caption = QStringLiteral("Show Cart");
  show.hint = QStringLiteral("Show the shopping cart");
  show.online = true;
  show.run = [] {
    TfraCart* cart = mainCart();
    if (!cart) return;
    for (QWidget* w = cart; w; w = w->parentWidget()) w->show();
    cart->window()->raise();
    if (auto* pane = dynamic_cast<CartPane*>(cart->parentWidget())) pane->initForSession();
  };
  registry.RegisterTool(std::move(show));
}

TfraCart* mainCartForSession() {
  TfraCart* cart = mainCart();
  if (auto* pane = cart ? dynamic_cast<CartPane*>(cart->parentWidget()) : nullptr) pane->initForSession();
  return cart;
}
