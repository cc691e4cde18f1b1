/*
 * Shows a product's quotations, orders, shipments, invoices and production batches on five tabs
 * that share one grid. SetProduct accepts or refuses a product and calls Load, which has the
 * backend fetch the history lists, writes the row counts into the tab captions and fills the grid
 * through tabChange. Later tab switches read the lists the backend module still holds, so Load
 * must have run for the current product first. A clicked link goes by its prefix to one of the
 * document methods. The widget at the end of the code wraps the frame with its own product copy
 * and delays loading until after it is shown.
 */
#include "orders/fraProdHistory.h"

#include "backend/SendMail.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/HistoryGridView.h"
#include "orders/HistoryGrids.h"
#include "orders/dlgPackList.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "pricing/trnBusDoc.h"
#include "pricing/trnOrderConfDoc.h"
#include "pricing/trnQuoteDoc.h"
#include "product/TQProduct.h"
#include "widgets/HtmlGridDelegate.h"
#include "widgets/OpenDocument.h"
#include "widgets/OpenDocumentCopy.h"
#include "browser/ProductBrowser.h"
#include "widgets/dlgPdfVwr.h"
#include "utils/TextFormat.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// The position is the tab index that Load and tabChange use, so the order must match both. The
// closing space separates the caption from the count: " Orders " with 3 rows becomes " Orders (3)
// ".
const char* const kTabCaptions[] = {" Quotations ", " Orders ", " Shipments ", " Invoices ", " Production "};

// The frame keeps the result as a reference, so there must be an object: without a given or a
// session connection this throws and the frame is not constructed.
TdmAccessZIV& sessionAccess(TdmAccessZIV* given) {
  if (given) return *given;
  if (!dmAccessZIV) throw Exception(QStringLiteral("No connection to the server"));
  return *dmAccessZIV;
}

}  // namespace

TfraProdHistory::TfraProdHistory(QWidget* owner, TdmAccessZIV* access, TdmBrowserZIV* browser)
    : QWidget(owner), fAccess(sessionAccess(access)), fBrowser(browser ? *browser : dmBrowserZIV()) {
  setObjectName(QStringLiteral("fraProdHistory"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fPnl = new QWidget(this);
  fPnl->setObjectName(QStringLiteral("pnl"));
  auto* pnlLayout = new QVBoxLayout(fPnl);
  pnlLayout->setContentsMargins(0, 0, 0, 0);
  fTab = new QTabBar(fPnl);
  fTab->setObjectName(QStringLiteral("tab"));
  for (const char* caption : kTabCaptions) fTab->addTab(QString::fromLatin1(caption));
  fGrid = NewHistoryGrid(fPnl, &fDelegate);
  fGrid->setObjectName(QStringLiteral("grid"));
  pnlLayout->addWidget(fTab);
  pnlLayout->addWidget(fGrid, 1);
  layout->addWidget(fPnl);
  fTab->setVisible(false);
  fGrid->setVisible(false);

  showPdf = [](const QByteArray& pdf, const QString& name, TSendMail* mail) {
    return TdlgPdfVwr::Execute(pdf, name, mail);
  };
  showPackList = [](int number) { TdlgPackList::ShowPackList(number); };
  openDocument = [](const QString& name, const QByteArray& bytes) { return OpenDocumentCopy(name, bytes); };

  // Connected after the tabs are added, so the change signal of the first added tab does not
  // arrive here. Exceptions are caught because none may leave a slot into Qt's event loop.
  connect(fTab, &QTabBar::currentChanged, this, [this](int index) {
    try {
      tabChange(index);
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  });
  connect(fDelegate, &HtmlGridDelegate::linkClicked, this, [this](const QModelIndex&, const QString& href) {
    try {
      gridCellAnchorClick(href);
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  });
}

TfraProdHistory::~TfraProdHistory() = default;

// Keeps the pointer without owning it, so the product must outlive its stay here. Passing the same
// product again still reloads, because fLoaded is reset each time.
void TfraProdHistory::SetProduct(TTQProduct* product) {
  fProduct = product;
  if (product && (product->SharedQuoteOnly() || (!fAccess.AllowPublish() && product->ShareState == 2))) fProduct = nullptr;
  fLoaded = false;
  fTab->setVisible(fProduct != nullptr);
  fGrid->setVisible(fProduct != nullptr);
  Load();
}

// fLoaded is set only at the end, so a fetch that throws leaves it false and the next call tries
// again. The captions are reset first, or a retry would append a second count to the first.
void TfraProdHistory::Load() {
  if (fLoaded || !fProduct) return;
  for (int i = 0; i < 5; ++i) fTab->setTabText(i, QString::fromLatin1(kTabCaptions[i]));
  const auto count = [this](int index, int n) {
    if (n > 0) fTab->setTabText(index, fTab->tabText(index) + QStringLiteral("(%1) ").arg(n));
  };
  const int32_t id = fProduct->ProdID();
  count(0, fBrowser.GetProdQuotes(id)->RecordCount());
  MemTable& events = *fBrowser.GetProdOrderHistory(id);
  {
    // Turns the filter off on every way out, an exception included, so the table is not left
    // narrowed to one event type.
    const auto off = qScopeGuard([&events] { events.SetFiltered(false); });
    const char* const filters[] = {"eventtypeid = 2000", "eventtypeid = 2001", "eventtypeid in (2003,2004)"};
    // Filter i belongs to tab i + 1: orders, shipments, then invoices, which take two event types.
    // The count is read while the filter is on.
    for (int i = 0; i < 3; ++i) {
      events.SetFiltered(false);
      events.SetFilter(QString::fromLatin1(filters[i]));
      events.SetFiltered(true);
      count(i + 1, events.RecordCount());
    }
  }
  count(4, fBrowser.GetProdManufHistory(id)->RecordCount());
  // The current tab has not changed, so no signal would refill the grid for the new product.
  tabChange(fTab->currentIndex());
  fLoaded = true;
}

// Tabs 1 to 3 share one event table and the index tells the fill function which of them to show.
// An index outside 0 to 4 leaves the grid as it is.
void TfraProdHistory::tabChange(int index) {
  if (!fProduct) return;
  HistoryGrid content;
  switch (index) {
    case 0: FillQuotesGrid(content, fBrowser.FDMTProdQuotes); break;
    case 1:
    case 2:
    case 3: FillOrderEventsGrid(content, index, fBrowser.FDMTProdOrderHistory, THistoryUser::FromAccess(fAccess)); break;
    case 4: FillProductionGrid(content, fBrowser.FDMTProdManufHistory); break;
    default: return;
  }
  ShowHistoryGrid(*fGrid, content);
}

// Splits a link at its first equals sign: "PL=1234" gives the kind "PL=" and the number 1234. Web
// addresses are tested first, as they may hold an equals sign themselves. Prefixes match in either
// case, and unknown ones do nothing.
void TfraProdHistory::gridCellAnchorClick(const QString& anchor) {
  QCoreApplication::processEvents();
  const qsizetype eq = anchor.indexOf(u'=');
  if (anchor.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
      anchor.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
    OpenDocument(anchor);  // a tracking page
    return;
  }
  if (eq < 0) return;
  const QString kind = anchor.left(eq + 1).toUpper();
  const QString value = anchor.mid(eq + 1);
  bool isNumber = false;
  const int number = value.toInt(&isNumber);
  if (kind == u"INV=") {
    ShowMsg(QStringLiteral("Not yet supported"), MsgKind::Information);
  } else if (kind == u"OC=") {
    showOrderConfirmation(isNumber ? number : 0);
  } else if (kind == u"PL=") {
    if (isNumber) showPackList(number);
  } else if (kind == u"Q=") {
    // Passed on as text, because showQuotation compares it with the stored number as a string.
    showQuotation(value);
  } else if (kind == u"FAB=") {
    if (isNumber) showProductionDocument(QStringLiteral("cert"), value);
  } else if (kind == u"QA=") {
    if (isNumber) showProductionDocument(QStringLiteral("qadocs"), value);
  }
}

void TfraProdHistory::showOrderConfirmation(int orderId) {
  TSendMail mail;
  TOrderConfRec conf;
  try {
    conf.Pages = fBrowser.OrderConfirmation(orderId, false);
  } catch (const Exception&) {
    ShowMsg(QStringLiteral("You are not authorized to view this order confirmation"), MsgKind::Error);
  }
  if (conf.Count() == 0) {
    ShowMsg(QStringLiteral("Unable to retrieve order confirmation"), MsgKind::Error);
    return;
  }
  TBackendBusDocServices services(fAccess, fBrowser);
  const QByteArray pdf = CreateOrderConfPdf(conf, services);
  if (pdf.isEmpty()) {
    ShowMsg(QStringLiteral("Unable to retrieve order confirmation"), MsgKind::Error);
    return;
  }
  showPdf(pdf, QStringLiteral("Order Confirmation ") + conf.GetInfo(3), &mail);
}

void TfraProdHistory::showQuotation(const QString& number) {
  TSendMail mail;
  MemTable& quotes = fBrowser.FDMTProdQuotes;
  // The row is found by comparing values, never through a filter text made from the link, and
  // the table's filter is as before on every way out.
  const QString savedFilter = quotes.Filter();
  const bool savedFiltered = quotes.Filtered();
  // The guard switches the filter off, puts the old text back and only then restores the old on or
  // off state.
  const auto restore = qScopeGuard([&] {
    quotes.SetFiltered(false);
    quotes.SetFilter(savedFilter);
    quotes.SetFiltered(savedFiltered);
  });
  quotes.SetFiltered(false);
  // A table without fields has no quotenumber column to search.
  if (quotes.FieldCount() == 0) return;
  quotes.First();
  if (!quotes.Locate([&number](MemTable& t) { return t.FieldByName(QStringLiteral("quotenumber")).AsString() == number; }))
    return;
  // The product's list holds the number only: the stored quotation itself is fetched.
  MemTable* stored = fBrowser.GetQuotation(number);
  if (!stored || stored->IsEmpty()) throw Exception(QStringLiteral("Quotation details no longer available"));
  stored->First();
  TQuoteRec rec;
  rec.Create(*stored, fProduct);
  TBackendBusDocServices services(fAccess, fBrowser);
  const QByteArray pdf = CreateQuotePdf(rec, services);
  showPdf(pdf, FormatQuoteNumber(number) + QStringLiteral(".pdf"), &mail);
}

// The backend fills in the name along with the content. The opener is tried first and its false
// leads to the save dialog. The caller has already checked that value is a number.
void TfraProdHistory::showProductionDocument(const QString& kind, const QString& value) {
  QString name;
  std::unique_ptr<QBuffer> doc = fBrowser.GetMtsFile(kind, value.toInt(), name);
  if (!doc) return;
  const QByteArray bytes = doc->data();
  if (openDocument(name, bytes)) return;
  // Not a document kind we open (or no usable name): the user may keep it.
  const QString path = AskSaveFileName(QStringLiteral("Save as"), QStringLiteral("All files (*)"), name);
  if (path.isEmpty()) return;
  QFile file(path);
  // A write that takes fewer bytes than asked counts as a failure, just like a file that cannot be
  // opened.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw Exception(QStringLiteral("Unable to write %1").arg(path));
}

namespace {

// Owns the browser product the frame shows, and loads on showing.
class ProductHistoryTab final : public QWidget {
public:
  ProductHistoryTab(const TtrnProduct& product, QWidget* parent) : QWidget(parent) {
    fProduct.SetNVPs(product.NVPs());
    fProduct.SetProdID(product.ProdID());
    fProduct.SetProdNr(product.ProdNr());
    // The sharing data comes from the browser's list, found by product number, because SetProduct
    // decides by it. A product that is not listed keeps the defaults.
    if (ProductBrowser* browser = productBrowser()) {
      if (const TTQProduct* listed = browser->Products().FindByNumber(product.ProdNr())) {
        fProduct.ShareState = listed->ShareState;
        fProduct.Shares = listed->Shares;
      }
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fFrame = new TfraProdHistory(this);
    layout->addWidget(fFrame);
  }

protected:
  // Loads after the show: the server calls wait in an event loop, which inside a show would run
  // deferred deletions of widgets the viewer is showing. The queued call dies with the tab; one
  // at a time, as a load's own wait would run the next one.
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    // The exchange returns the old flag: the first show gets false and queues a load, and another
    // show before that load ends gets true and leaves.
    if (std::exchange(fQueued, true)) return;
    QMetaObject::invokeMethod(
        this, [this] { load(); }, Qt::QueuedConnection);
  }

private:
  void load() {
    // Clears the flag on failure too, so that the next show can queue a load again.
    const auto done = qScopeGuard([this] { fQueued = false; });
    try {
      if (!fAssigned) {
        // Set before the call: if SetProduct throws while loading, the next show goes to Load,
        // which retries because nothing was marked as loaded.
        fAssigned = true;
        fFrame->SetProduct(&fProduct);
      } else {
        fFrame->Load();  // nothing when loaded already
      }
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  }

  // The frame points to this member. As a child widget it is deleted by the QWidget destructor,
  // after this member is gone, so the frame's destructor must not touch the product.
  TTQProduct fProduct;
  TfraProdHistory* fFrame;
  bool fAssigned = false;
  bool fQueued = false;
};

}  // namespace

// The caller must expect a null result and then add no tab.
QWidget* NewProductHistoryTab(const TtrnProduct& product, QWidget* parent) {
  if (!dmAccessZIV) return nullptr;  // offline for good: no history to show
  return new ProductHistoryTab(product, parent);  // the caller's tab widget takes it
}

#include "moc_fraProdHistory.cpp"
