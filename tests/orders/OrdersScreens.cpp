// Shows the orders' windows over a local server for a look: the product history of the seeded
// board, the order history with its charts, the packing list, the assembly RFQ and the cart as the
// main window's side pane holds it at 1280 x 800 (a long product name, tooling). Before that it
// places three years of orders through the server's order resource (boards of several sizes and
// layer counts, stencils, late and open ones), as a customer of some years would have them.
//   orders_screens <output folder>        (run under Xvfb; writes orders-*.png)
#include "CartFixtures.h"
#include "server/ServerDb.h"
#include "server/ServerProcess.h"
#include "backend/ZivRecords.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/dlgAssyRFQ.h"
#include "orders/dlgOrderHist.h"
#include "orders/dlgPackList.h"
#include "orders/fraCart.h"
#include "orders/fraProdHistory.h"
#include "platform/AppPaths.h"
#include "platform/Dataset.h"
#include "platform/Clock.h"
#include "pricing/trnBusDoc.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHash>
#include <QJsonDocument>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

void settle(int ms = 300) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool save(QWidget& w, const QString& path) {
  w.show();
  w.raise();
  settle(600);
  const bool ok = w.grab().save(path);
  QTextStream(stdout) << (ok ? "wrote " : "FAILED ") << path << '\n';
  return ok;
}

// Boards of several sizes and builds, and a stencil, published for the history.
QList<int> publishProducts(TdmBrowserZIV& browser) {
  const struct {
    const char* name;
    int type;
    double x, y;
    int style;
  } kinds[] = {
      {"Motor driver", 1, 160, 100, 2001},  {"Sensor hub", 1, 80, 60, 4001},     {"Power stage", 1, 300, 250, 6001},
      {"Backplane", 1, 450, 400, 8001},     {"LED strip", 1, 500, 30, 1001},     {"Controller stencil", 2, 584, 584, 0},
  };
  QList<int> ids;
  for (const auto& k : kinds) {
    const QString nvps = QStringLiteral("ProductTypeID=%1\r\nProductName=%2\r\nSizeX=%3\r\nSizeY=%4\r\nStyleID=%5")
                             .arg(k.type)
                             .arg(QString::fromLatin1(k.name))
                             .arg(k.x)
                             .arg(k.y)
                             .arg(k.style);
    ids << browser.PublishProduct(nvps, 0, nullptr, {});
  }
  return ids;
}

// Orders name a quoted cell at its price: one quotation per order, of its lead time, quantity and price.
QString quoteOrder(TdmBrowserZIV& browser, int32_t licenseId, int order, int product, int days, int qty, qint64 price) {
  const QString number = QStringLiteral("9000000000%1").arg(order, 7, 10, QLatin1Char('0'));
  MemTable* table = browser.GetInsertmquotationFieldDefs();
  table->Append();
  table->SetFieldValue(QStringLiteral("LicenseID"), licenseId);
  table->SetFieldValue(QStringLiteral("CurrencyID"), 1);
  table->SetFieldValue(QStringLiteral("ProductID"), product);
  table->SetFieldValue(QStringLiteral("QuoteNumber"), number);
  table->SetFieldValue(QStringLiteral("Days"), QString::number(days));
  table->SetFieldValue(QStringLiteral("Qty"), QString::number(qty));
  table->SetFieldValue(QStringLiteral("Prices"), QStringLiteral("11=1|%1|0\r\n").arg(price));
  browser.PostInsertmquotation();
  return number;
}

// 48 orders over three years, one every three weeks or so, with their shipping events.
void placeOrders(TdmBrowserZIV& browser,
                 const QString& dbPath,
                 int32_t licenseId,
                 const QList<int>& products) {
  const qint64 day = 86400;
  const qint64 now = currentDateTime().toSecsSinceEpoch();
  for (int i = 0; i < 48; ++i) {
    const qint64 ordered = now - qint64(i) * 23 * day - 2 * day;
    const int product = products[i % products.size()];
    const int leadDays = 5 + (i * 7) % 20;
    const qint64 due = ordered + leadDays * day;
    TEMSOrder order = TEMSOrder::Create(0, ordered, 1, 1, 0, 10, 50, QStringLiteral("PO-%1").arg(2000 + i));
    const int qty = 10 * (1 + i % 12);
    const qint64 price = qint64(qty) * (900 + 37 * (i % 17));
    TEMSPosition pos = TEMSPosition::Create(0, 1, 11, 52, 13, 50, 1, product, 1, due - day, due, leadDays * 24,
                                            quoteOrder(browser, licenseId, i, product, leadDays, qty, price), QString(), 1);
    pos.PositionLines.push_back(TEMSPositionLine::Create(0, 1, Money4(price) * 10000, 0, ordered,
                                                         qty, 2000, 0, 1, 1, 1, 1, 1, 1,
                                                         QStringLiteral("Boards"), 0));
    order.Positions.push_back(pos);
    const int32_t orderId = browser.CreateOrder(order, false, false);
    // Most arrive on time, some early, a few late; the newest are still on their way. Shipping
    // is the server's event, not an order line a client sends: it goes into the database.
    if (i < 3) continue;
    const int late = i % 9 == 0 ? 4 : i % 7 == 0 ? 1 : i % 5 == 0 ? -2 : 0;
    const TEMSPositionLine shipped = TEMSPositionLine::Create(
        0, 2, 0, 0, due + late * day, qty, 2001, 0, 1, 1, 1, 1, 1, 1, QStringLiteral("Shipped"), 0);
    const QVariant position =
        serverDb(dbPath, QStringLiteral("SELECT id FROM positions WHERE orderid = ?"), {orderId})
            .rows.value(0);
    serverDb(dbPath, QStringLiteral("INSERT INTO positionlines VALUES(?, 2, ?)"),
             {position,
              QString::fromUtf8(QJsonDocument(shipped.ToJson()).toJson(QJsonDocument::Compact))});
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir appRoot;
  setAppPathsRootForTesting(appRoot.path());
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(out);
  applySmokeyQuartzKamri(app);

  ServerProcess server;
  if (!server.Started()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Error()));
    return 1;
  }
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("demo"), kDemoPassword);
  TdmBrowserZIV browser(access);
  placeOrders(browser, server.DbPath(), access.UserLicenseID(), publishProducts(browser));
  bool ok = true;

  {  // the seeded board's history, on its shipments
    TTQProductList list;
    list.LoadProducts(*browser.GetFolderProducts(4));  // "Ordered"
    QWidget window;
    window.setWindowTitle(QStringLiteral("Product history of 100001"));
    auto* layout = new QVBoxLayout(&window);
    auto* frame = new TfraProdHistory(&window, &access, &browser);
    layout->addWidget(frame);
    window.resize(980, 300);
    frame->SetProduct(list.FindByNumber(QStringLiteral("100001")));
    frame->tab()->setCurrentIndex(1);
    ok = save(window, out + QStringLiteral("/orders-prodhistory.png")) && ok;
    frame->tab()->setCurrentIndex(4);
    ok = save(window, out + QStringLiteral("/orders-prodhistory-production.png")) && ok;
  }
  {
    TdlgOrderHist dlg([&browser] { return browser.GetMyOrderHistory(); }, [] { return currentDateTime().date(); });
    dlg.resize(1400, 900);
    ok = save(dlg, out + QStringLiteral("/orders-history.png")) && ok;
  }
  {
    TdlgPackList dlg(*browser.GetPackList(900001));
    dlg.resize(760, 420);
    ok = save(dlg, out + QStringLiteral("/orders-packlist.png")) && ok;
  }
  {
    TtrnProduct assy;
    assy.SetProdTypeID(18);
    assy.SetProdNr(QStringLiteral("100003"));
    assy.SetCmpSMT(212);
    assy.SetCmpSMB(48);
    assy.SetCmpPTH(6);
    assy.SetCmpVar(57);
    assy.SetBrdsOnPanel(4);
    TdlgAssyRFQ dlg(&assy, 3, browser, currentDateTime().date());
    dlg.SetContact(QStringLiteral("Dana Demo|dana@demo.example"));
    dlg.resize(1250, 820);
    dlg.show();
    settle(200);
    ok = save(dlg, out + QStringLiteral("/orders-assyrfq-incomplete.png")) && ok;
    dlg.mnuRFQAllClick();
    dlg.chkPartner()->setChecked(true);
    dlg.chkShare()->setChecked(true);
    dlg.spinQty(0)->setValue(250);
    dlg.spinQty(1)->setValue(1000);
    dlg.dateDeliver(0)->setDate(currentDateTime().date().addDays(21));
    ok = save(dlg, out + QStringLiteral("/orders-assyrfq.png")) && ok;
  }
  {
    TBackendBusDocServices docs(access, browser);
    TfraCart cart(access, browser, docs);
    cart.Init();
    TtrnProduct board;
    board.SetProdTypeID(3);
    board.SetBrdsOnPanel(4);
    board.SetProdID(1);
    board.SetProdNr(QStringLiteral("100101"));
    board.SetName(QStringLiteral("clockblock-mainboard-rev-c"));
    cart.AddPosition(cartQuote(10, 10, 1197.8, 150.4), board, QStringLiteral("160326-1015-3012345"));
    // The side pane's width beside the product browser: half the window, or what the lines need.
    cart.resize(std::max(630, cart.WholeLinesWidth()), 740);
    ok = save(cart, out + QStringLiteral("/orders-cart.png")) && ok;
  }
  return ok ? 0 : 1;
}
