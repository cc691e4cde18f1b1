#include "orders/QuoteCommands.h"

#include "exchange/CircuitData.h"
#include "orders/CartCommands.h"
#include "orders/fraQuot.h"
#include "orders/fraQuoteTQ.h"
#include "panel/PanelPublishRules.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "widgets/DocumentRegistry.h"
#include "browser/ProductBrowser.h"
#include "productviewer/QelProdVwr.h"

#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace {

// Owns the copy of the viewer's product the wrapper quotes, and loads on showing. A price handed
// in before the load waits for it: the load sets the product, which empties the grid.
class ProductQuoteTab final : public QWidget, public QuotePriceTaker {
public:
  ProductQuoteTab(const TtrnProduct& product, QWidget* parent)
      : QWidget(parent), fProduct(std::make_unique<TTQProduct>()) {
    fProduct->SetNVPs(product.NVPs());
    fProduct->SetProdID(product.ProdID());
    fProduct->SetProdNr(product.ProdNr());
    fProduct->SetOwnerID(product.OwnerID());
    fProduct->SetPanelState(product.PanelState());
    fProduct->SetPrevOrders(product.PrevOrders());
    fProduct->SetCmtPopup(product.CmtPopup());
    if (ProductBrowser* browser = productBrowser()) {
      if (const TTQProduct* listed = browser->Products().FindByNumber(product.ProdNr())) {
        fProduct->ShareState = listed->ShareState;
        fProduct->Shares = listed->Shares;
        fProduct->Folders = listed->Folders;  // an order asks to take it off the shopping list
      }
    }
    // A product the viewer shows may be ordered unless a partner shared it for quotes only.
    fProduct->SetAllowOrder(product.ProdID() > 0 && !fProduct->SharedQuoteOnly());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fFrame = new TfraQuoteTQ(this);
    layout->addWidget(fFrame);
    ConnectQuoteToCart(*fFrame);
  }

  void InsertPrice(float price) override {
    if (fLoaded)
      fFrame->QuoteFrame()->InsertPrice(price);
    else
      fPendingPrice = price;
  }

protected:
  // The server calls wait in an event loop, which inside a show would run deferred deletions of
  // widgets the viewer is showing: the load runs after the show, and never once the tab is gone.
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (fShown) return;
    fShown = true;
    QMetaObject::invokeMethod(
        this, [this] { load(); }, Qt::QueuedConnection);
  }

private:
  void load() {
    try {
      fFrame->Init();
      fFrame->SetProduct(fProduct.get());
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
    fLoaded = true;
    if (const std::optional<float> price = std::exchange(fPendingPrice, std::nullopt))
      InsertPrice(*price);
  }

  std::unique_ptr<TTQProduct> fProduct;
  TfraQuoteTQ* fFrame;
  bool fShown = false;
  bool fLoaded = false;
  std::optional<float> fPendingPrice;
};

}  // namespace

QWidget* NewProductQuoteTab(const TtrnProduct& product, QWidget* parent) {
  return new ProductQuoteTab(product, parent);
}

bool QuoteFromCircuitDataFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  std::unique_ptr<TtrnProduct> product;
  try {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Exception(file.errorString());
    TCircuitData cd = TCircuitData::Create(file);
    product = cd.GetProduct();
    cd.ShowMessages();
  } catch (const Exception& e) {
    ShowMsg(QStringLiteral("could not read %1: %2").arg(name, e.Message()), MsgKind::Error);
    return false;
  }
  if (!product) {
    ShowMsg(QStringLiteral("could not read %1: the package holds no product").arg(name),
            MsgKind::Error);
    return false;
  }
  TdlgQuoteTQ::Execute(product.get());
  return true;
}

void RegisterQuoteCommands(DocumentRegistry& registry) {
  setPanelQuoteDialog([](TtrnProduct& product) { TdlgQuoteTQ::Execute(&product); });
  DocumentRegistry::ModuleCommand quote;
  quote.caption = QStringLiteral("Quote from CircuitData file...");
  quote.hint = QStringLiteral("Price the product of a CircuitData package");
  quote.online = true;
  quote.run = [] {
    const QString path =
        AskOpenFileName(QStringLiteral("Quote from CircuitData file"),
                        QStringLiteral("CircuitData files (*.cdjson *.json);;All files (*)"));
    if (!path.isEmpty()) QuoteFromCircuitDataFile(path);
  };
  registry.RegisterTool(std::move(quote));
}
