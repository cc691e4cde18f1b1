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

// Holds the cart and what it needs from the session. The program sets the cart up after each
// login; "Show Cart" and the quotations' cart button catch up when that failed. Never from a show
// or paint event: the server calls wait in an event loop, which would run deferred deletions of
// widgets that the window is showing at that moment.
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
  // A login always sets the cart up anew; otherwise only a session it was not set up for.
  void initForSession(bool login = false) {
    if (!dmAccessZIV || !dmAccessZIV->LoggedIn() || dmAccessZIV->OfflineMode()) return;
    const QString session = dmAccessZIV->ConnectionInfo.SessionToken;
    if (!login && session == fSession) return;
    fSession.clear();
    try {
      fCart->Init();
      fSession = session;
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  }

private:
  std::unique_ptr<TBackendBusDocServices> fDocs;
  TfraCart* fCart = nullptr;
  QString fSession;
};

CartPane* mainCartPane() {
  return gCart ? dynamic_cast<CartPane*>(gCart->parentWidget()) : nullptr;
}

}  // namespace

TfraCart* mainCart() {
  return gCart.data();
}

void ConnectQuoteToCart(TfraQuoteTQ& wrapper) {
  QObject::connect(&wrapper, &TfraQuoteTQ::OnCart, &wrapper, [&wrapper] {
    TfraCart* cart = mainCart();
    if (!cart || !wrapper.Product()) return;
    try {
      if (CartPane* pane = mainCartPane()) pane->initForSession();
      cart->AddPosition(wrapper.SelQuote(), *wrapper.Product(), wrapper.QuoteFrame()->QuoteNo());
      for (QWidget* w = cart; w; w = w->parentWidget()) w->show();
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  });
}

bool CartMayClose(const TfraCart* cart) {
  if (!cart || cart->Count() == 0) return true;
  const QString items = cart->Count() == 1 ? QStringLiteral("There is one item")
                                           : QStringLiteral("There are %1 items").arg(cart->Count());
  return AskYesNo(items + QStringLiteral(" in the shopping cart. They are lost when the program closes.\r\n"
                                         "Do you want to close anyway?"));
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
    if (CartPane* pane = mainCartPane()) pane->initForSession();
  };
  registry.RegisterTool(std::move(show));
  registry.RegisterLoginHook([] {
    if (CartPane* pane = mainCartPane()) pane->initForSession(true);
  });
  registry.RegisterCloseQuestion([] { return CartMayClose(mainCart()); });
}

TfraCart* mainCartForSession() {
  TfraCart* cart = mainCart();
  if (auto* pane = cart ? dynamic_cast<CartPane*>(cart->parentWidget()) : nullptr) pane->initForSession();
  return cart;
}
