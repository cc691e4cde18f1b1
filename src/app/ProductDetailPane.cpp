#include "app/ProductDetailPane.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "platform/Exception.h"
#include "product/TQProduct.h"
#include "browser/ProductBrowser.h"
#include "app/fraProdSpecs.h"

#include <QBuffer>
#include <QEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The browser's row knows the product's names and kind only; its specification (size, build-up,
// statistics) is the server's record, which replaces the row's when it could be read.
std::unique_ptr<TTQProduct> copyOf(const TTQProduct& p, const QString& spec) {
  auto c = std::make_unique<TTQProduct>();
  c->SetNVPs(p.NVPs());
  c->SetProdTypeID(p.fProdTypeID);  // a row's panel reads as a board without its boards per panel
  c->SetProdID(p.ProdID());
  c->SetProdNr(p.ProdNr());
  c->SetOnHold(p.OnHold());
  c->SetOwnerName(p.GetOwnerName());
  c->ShareState = p.ShareState;
  c->IsGlobal = p.IsGlobal;
  c->Folders = p.Folders;
  c->Shares = p.Shares;
  c->ReorderCount = p.ReorderCount;
  c->LastOrdered = p.LastOrdered;
  c->LastShipped = p.LastShipped;
  c->ReqNos = p.ReqNos;
  if (!spec.isEmpty()) TfraProdSpecs::AdoptRecord(*c, spec);
  return c;
}

}  // namespace

ProductDetailPane::ProductDetailPane(QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  fPage = new TfraProdSpecs(this);
  v->addWidget(fPage);
}

ProductDetailPane::~ProductDetailPane() = default;

bool ProductDetailPane::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange && parentWidget()) {
    parentWidget()->installEventFilter(this);
    fitWidth();
  }
  return QWidget::event(event);
}

bool ProductDetailPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) fitWidth();
  return QWidget::eventFilter(watched, event);
}

void ProductDetailPane::fitWidth() {
  if (parentWidget()) fPage->FitWidth(parentWidget()->width());
}

void ProductDetailPane::Follow(ProductBrowser& browser) {
  ProductBrowser* b = &browser;
  connect(b, &ProductBrowser::productSelected, this, [this, b] { ShowProduct(b->SelectedProduct()); });
  fPage->OnRefresh = [b] { b->Refresh(); };
  fPage->SetOnLocate([b](const QString& prodNr) { b->SelectAndRefresh(prodNr); });
}

void ProductDetailPane::ShowProduct(const TTQProduct* product) {
  fPage->Load(nullptr, nullptr, nullptr);  // the page lets go before what it showed goes
  fBoard.reset();
  fFiles.clear();
  const bool online = dmAccessZIV && !dmAccessZIV->OfflineMode();
  QString spec;
  if (product && online) {
    try {
      MemTable* specs = dmBrowserZIV().GetProductSpecs(product->ProdID());
      if (specs && !specs->IsEmpty()) {
        specs->First();
        spec = specs->FieldByName(u"nvps"_s).AsString();
      }
    } catch (const Exception&) {
      // shown with what the browser knows
    }
  }
  fProduct = product ? copyOf(*product, spec) : nullptr;
  if (fProduct && online) {
    try {
      TdmBrowserZIV& browser = dmBrowserZIV();
      fFiles = browser.GetProductFileList(fProduct->ProdID()).split(QRegularExpression(u"[\r\n]+"_s), Qt::SkipEmptyParts);
      if (fProduct->IsBoard() || fProduct->IsAssy() || fProduct->IsTestFixture()) {
        QBuffer archive;
        // A preview of a published product: its files were checked when it was published.
        static_cast<void>(TQelOpenFile::OpenProduct(fBoard, fProduct->ProdNr(), archive,
                                                    fpNonGraphic, QString(), 0, false));
      }
    } catch (const Exception&) {
      fBoard.reset();  // a product without a readable package is shown without its board
    }
  }
  fPage->Load(fProduct.get(), fBoard && !fBoard->StepIsEmpty() ? fBoard->Step() : nullptr, &fFiles);
  fitWidth();  // the product's panels decide how wide the page is side by side
}

#include "moc_ProductDetailPane.cpp"
