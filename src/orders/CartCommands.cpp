#include "orders/CartCommands.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/AddressTree.h"
#include "orders/fraAddress.h"
#include "orders/fraCart.h"
#include "orders/fraQuot.h"
#include "orders/fraQuoteTQ.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "pricing/trnBusDoc.h"
#include "widgets/DocumentRegistry.h"
#include "widgets/dlgTQOptions.h"

#include <QApplication>
#include <QDockWidget>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcCartCommands, "qel.orders.cart")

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
    fCart->termsUrls = CartTermsPages();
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

// Docked under the product viewer the cart got a corner where neither its total nor "Place order"
// showed: it takes the whole height of its side, as a tab beside the pane that was there.
void giveCartItsRoom(TfraCart& cart) {
  QDockWidget* dock = nullptr;
  for (QWidget* w = cart.parentWidget(); w && !dock; w = w->parentWidget()) dock = qobject_cast<QDockWidget*>(w);
  auto* window = dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
  if (!window || dock->isFloating()) return;
  for (QDockWidget* other : window->findChildren<QDockWidget*>())
    if (other != dock && other->isVisible() && !other->isFloating() &&
        window->dockWidgetArea(other) == window->dockWidgetArea(dock) && window->tabifiedDockWidgets(dock).isEmpty()) {
      window->tabifyDockWidget(other, dock);
      break;
    }
  dock->raise();
  // Its total, the terms and "Place order" stand beside the lines: the side pane grows to what the
  // cart needs, up to half the window, rather than hiding them behind a scroll bar; and at least to
  // where every text of the lines reads whole, the names wrapping.
  const int around = dock->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;  // the scroll area's frame
  const int needs = cart.minimumSizeHint().expandedTo(cart.sizeHint()).width() + around;
  const int room = std::max(window->width() / 2, cart.WholeLinesWidth() + around);
  if (dock->width() < needs) window->resizeDocks({dock}, {std::min(needs, room)}, Qt::Horizontal);
}

}  // namespace

TfraCart* mainCart() {
  return gCart.data();
}

void ConnectQuoteToCart(TfraQuoteTQ& wrapper) {
  QObject::connect(&wrapper, &TfraQuoteTQ::OnCart, &wrapper, [&wrapper] {
    TfraCart* cart = mainCart();
    // The cart button is enabled on any selected cell, priced or not: a cell without a price would
    // go into the order at nothing.
    if (!cart || !wrapper.Product() || !wrapper.SelQuote().Valid) return;
    try {
      if (CartPane* pane = mainCartPane()) pane->initForSession();
      cart->AddPosition(wrapper.SelQuote(), *wrapper.Product(), wrapper.QuoteFrame()->QuoteNo());
      for (QWidget* w = cart; w; w = w->parentWidget()) w->show();
      giveCartItsRoom(*cart);
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  });
}

QHash<int, QString> CartTermsPages() {
  const TIniFile ini(ConfigIniPath());
  // Only web pages: the link opens whatever the setting names.
  const auto page = [&ini](const QString& key, const QString& fallback) {
    const QString text = ini.ReadString(QStringLiteral("Order"), key, fallback).trimmed();
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty()) return text;
    if (!text.isEmpty()) qCWarning(lcCartCommands) << "the setting" << key << "names no web page:" << text;
    return QString();
  };
  QHash<int, QString> pages;
  pages.insert(0, page(QStringLiteral("TermsURL"), QStringLiteral("https://example.com/terms.html")));
  for (int office : {1, 3, 7})
    if (const QString p = page(QStringLiteral("TermsURL%1").arg(office), QString()); !p.isEmpty()) pages.insert(office, p);
  return pages;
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
    giveCartItsRoom(*cart);
    cart->window()->raise();
    if (CartPane* pane = mainCartPane()) pane->initForSession();
  };
  registry.RegisterTool(std::move(show));
  registry.RegisterLoginHook([] {
    if (CartPane* pane = mainCartPane()) pane->initForSession(true);
  });
  registry.RegisterCloseQuestion([] { return CartMayClose(mainCart()); });
  // The options dialog chooses the default ship and invoice pairs the cart starts from.
  TdlgTQOptions::orderAddresses() = {
      [] { return dmAccessZIV && dmAccessZIV->LoggedIn() && !dmAccessZIV->OfflineMode(); },
      [](int mode, int32_t& addrId, int32_t& attId) {
        return TdlgAddress::Execute(dmBrowserZIV(), mode, addrId, attId, QApplication::activeModalWidget());
      },
      [](int32_t addrId, int32_t attId) { return ContactInfoText(dmBrowserZIV(), addrId, attId); }};
}

TfraCart* mainCartForSession() {
  TfraCart* cart = mainCart();
  if (auto* pane = cart ? dynamic_cast<CartPane*>(cart->parentWidget()) : nullptr) pane->initForSession();
  return cart;
}
