// The seeded price lists, holidays and office record over real HTTP from the local server, and a
// quote grid of every seeded product priced from them.
#include "server/ServerProcess.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "pricing/trnPrice.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>

#include <memory>
#include <set>

namespace {

class PricingServer : public ServerSuite {
protected:
  void SetUp() override {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    access = std::make_unique<TdmAccessZIV>();
    access->SetServerUrl(server->Url());
    access->SetTimeoutMs(20000);
    access->Login(QStringLiteral("demo"), kDemoPassword);
    browser = std::make_unique<TdmBrowserZIV>(*access);
    resetPriceListsForTesting();
    PriceHolidays().Clear();
  }
  void TearDown() override {
    resetPriceListsForTesting();
    PriceHolidays().Clear();
  }
  // What the quote screens do: one list per text of the server, the holidays refilled whole.
  void loadPriceData() {
    MemTable* lists = browser->GetMyPriceLists();
    for (lists->First(); !lists->Eof(); lists->Next())
      PriceLists().Put(std::make_unique<TtrnPriceList>(lists->FieldByName(QStringLiteral("XML")).AsString()));
    MemTable* holidays = browser->GetHolidays();
    for (holidays->First(); !holidays->Eof(); holidays->Next())
      PriceHolidays().Add(TtrnPriceHoliday(holidays->FieldByName(QStringLiteral("ProdSiteID")).AsInteger(),
                                           holidays->FieldByName(QStringLiteral("daymonth")).AsString(),
                                           holidays->FieldByName(QStringLiteral("Description")).AsString()));
  }
  TtrnPriceOffice office() {
    MemTable* o = browser->GetOfficeByCompany(0);
    return TtrnPriceOffice(o->FieldByName(QStringLiteral("officerec")).AsString());
  }

  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<TdmBrowserZIV> browser;
};

TEST_F(PricingServer, SeededListsHolidaysAndOffice) {
  MemTable* lists = browser->GetMyPriceLists();
  std::set<int32_t> sites;
  int count = 0;
  for (lists->First(); !lists->Eof(); lists->Next(), ++count) {
    const QString text = lists->FieldByName(QStringLiteral("XML")).AsString();
    const TtrnPriceList list(text);
    EXPECT_EQ(list.FNo, lists->FieldByName(QStringLiteral("ListNo")).AsInteger());
    EXPECT_EQ(list.Write(), text) << "list " << list.FNo;  // the server keeps the writer's bytes
    sites.insert(list.FSiteID);
  }
  EXPECT_GE(count, 3);
  EXPECT_EQ(sites, (std::set<int32_t>{1, 2}));

  loadPriceData();
  ASSERT_GE(PriceHolidays().Count(), 7);
  const TtrnPriceHolidays again = [] {
    TtrnPriceHolidays h;
    h.Load(PriceHolidays().Write());
    return h;
  }();
  EXPECT_EQ(again.Write(), PriceHolidays().Write());  // "New Year's Day" keeps its site
  for (const TtrnPriceHoliday& h : again.FItems) EXPECT_GT(h.ProdSiteID, 0) << h.Description.toStdString();

  const TtrnPriceOffice o = office();
  EXPECT_EQ(o.ID, 1);
  EXPECT_EQ(o.Cutoff, 13);
  EXPECT_EQ(o.TZ, "CET");
  EXPECT_EQ(o.Shippers, "UPS,DHL");
  EXPECT_FLOAT_EQ(o.RateByID(1), 10.6f);
}

TEST_F(PricingServer, QuoteGridOfEverySeededProduct) {
  loadPriceData();
  const TtrnPriceOffice o = office();
  TdmOfficeZIV officeModule(*access);
  ZivProductBackend backend(*browser, officeModule);
  ProductBackend* previous = setProductBackend(&backend);
  const int32_t days[6] = {3, 5, 10, 15, 20, 25};
  const int32_t qtys[8] = {1, 5, 10, 25, 50, 100, 250, 500};
  const float rate = o.RateByID(1);  // the demo user pays in NOK
  for (int32_t id : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(id);
    const TtrnProduct prod(id);
    TtrnPriceQuoteArray grid;
    grid.Clear();
    std::set<int32_t> sitesUsed;
    for (int r = 1; r <= 6; ++r) {
      for (int c = 1; c <= 8; ++c) {
        TtrnPriceOrderPt order = TtrnPriceOrderPt::Create(qtys[c - 1], days[r - 1], 47, o.ID);
        order.Shipper = QStringLiteral("UPS");
        const TtrnPriceQuote best = CheapestQuote(PriceLists(), prod, order);
        // No list gives a valid quote below the one kept.
        for (const auto& [no, list] : PriceLists().Lists()) {
          const TtrnPriceQuote q = list->Evaluate(prod, order);
          if (q.Valid) {
            ASSERT_TRUE(best.Valid);
            EXPECT_LE(best.RetailTotal(), q.RetailTotal());
          }
        }
        TtrnPriceQuote shown = best;
        shown.ApplyRate(rate, false);
        if (best.Valid) {
          EXPECT_EQ(shown.RBase, best.RBase.times(rate));
          EXPECT_EQ(shown.Ship, best.Ship.times(rate));
          EXPECT_EQ(shown.RRate, rate);
          sitesUsed.insert(best.SiteID);
        }
        grid.SetQuote(r, c, shown);
      }
    }
    if (id == 3) {
      EXPECT_EQ(grid.ValidCount(), 0);
      EXPECT_EQ(grid.GetQuote(1, 1).Remark, "No prices available for PCBA products");
    } else {
      EXPECT_EQ(grid.ValidCount(), 48);
      // The short lead times only the first site makes; the longer ones the cheaper second site.
      EXPECT_EQ(sitesUsed, (std::set<int32_t>{1, 2}));
      EXPECT_EQ(grid.GetQuote(1, 1).SiteID, 1);
      EXPECT_EQ(grid.GetQuote(6, 8).SiteID, 2);
    }
  }
  setProductBackend(previous);
}

// A real two-layer board published to the server, read back as the server holds it, and the seeded
// stencil: every list that sells them quotes what the factory charges. A list made of retail prices
// alone quoted a factory price of 0, and the office read "Factory price 0" under a markup.
TEST(SeededPriceLists, EveryListThatSellsABoardQuotesItsFactoryCost) {
  const QString folder = corpusDir() + QStringLiteral("/gerbv/example/protel-pnp");
  if (!QFile::exists(folder)) QEL_CORPUS_MISSING();
  ServerProcess server({QStringLiteral("--seed-board"), folder});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.SetTimeoutMs(20000);
  access.Login(QStringLiteral("office"), kDemoPassword);
  TdmBrowserZIV browser(access);
  TdmOfficeZIV officeModule(access);
  ZivProductBackend backend(browser, officeModule);
  ProductBackend* previous = setProductBackend(&backend);
  resetPriceListsForTesting();
  const auto restore = qScopeGuard([&] {
    resetPriceListsForTesting();
    setProductBackend(previous);
  });
  MemTable* lists = browser.GetMyPriceLists();
  for (lists->First(); !lists->Eof(); lists->Next())
    PriceLists().Put(std::make_unique<TtrnPriceList>(lists->FieldByName(QStringLiteral("XML")).AsString()));

  for (const QString& number : {QStringLiteral("100010"), QStringLiteral("100063")}) {
    SCOPED_TRACE(number.toStdString());
    const TtrnProduct prod(browser.GetProductId(number));
    ASSERT_GT(prod.ProdID(), 0);
    if (number == QLatin1String("100010")) {
      EXPECT_EQ(prod.Layers(), 2);
    }
    std::set<int32_t> selling;
    for (const int32_t days : {3, 5, 10, 20}) {
      for (const int32_t qty : {1, 10, 100}) {
        const TtrnPriceOrderPt order = TtrnPriceOrderPt::Create(qty, days, 47, 1);
        for (const auto& [no, list] : PriceLists().Lists()) {
          const TtrnPriceQuote q = list->Evaluate(prod, order);
          if (!q.Valid) continue;
          selling.insert(no);
          EXPECT_GT(q.FBase.toDouble(), 0) << "list " << no << ", " << qty << " pieces in " << days << " days";
          EXPECT_GT(q.FactoryTotal().toDouble(), 0) << "list " << no;
          EXPECT_LT(q.FactoryTotal().toDouble(), q.RetailTotal().toDouble()) << "list " << no;
        }
        EXPECT_TRUE(CheapestQuote(PriceLists(), prod, order).Valid) << qty << " pieces in " << days << " days";
      }
    }
    // The lists a board of two layers and a stencil meet: the quick-turn list and the stencil lists.
    EXPECT_TRUE(selling.count(number == QLatin1String("100010") ? 27 : 31)) << selling.size();
  }
}

}  // namespace
