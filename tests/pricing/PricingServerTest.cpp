// The seeded price lists, holidays and office record over real HTTP from the local server, and a
// quote grid of every seeded product priced from them.
#include "PeerRequired.h"
#include "TestPaths.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "pricing/trnPrice.h"
#include "product/trnProduct.h"
#include "server/ServerDb.h"
#include "server/ServerProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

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

// The office user signed in to a test server, the price lists read from it as the program reads
// them; the process-wide backend and lists are put back when it goes.
class OfficePrices {
public:
  explicit OfficePrices(const ServerProcess& server) {
    fAccess.SetServerUrl(server.Url());
    fAccess.SetTimeoutMs(20000);
    fAccess.Login(QStringLiteral("office"), kDemoPassword);
    fPrevious = setProductBackend(&fBackend);
    resetPriceListsForTesting();
    MemTable* lists = fBrowser.GetMyPriceLists();
    for (lists->First(); !lists->Eof(); lists->Next())
      PriceLists().Put(
          std::make_unique<TtrnPriceList>(lists->FieldByName(QStringLiteral("XML")).AsString()));
  }
  ~OfficePrices() {
    resetPriceListsForTesting();
    setProductBackend(fPrevious);
  }
  TdmBrowserZIV& Browser() const { return fBrowser; }

private:
  TdmAccessZIV fAccess;
  mutable TdmBrowserZIV fBrowser{fAccess};
  TdmOfficeZIV fOffice{fAccess};
  ZivProductBackend fBackend{fBrowser, fOffice};
  ProductBackend* fPrevious = nullptr;
};


// A real two-layer board published to the server, read back as the server holds it, and the seeded
// stencil: every list that sells them quotes what the factory charges. A list made of retail prices
// alone quoted a factory price of 0, and the office read "Factory price 0" under a markup.
TEST(SeededPriceLists, EveryListThatSellsABoardQuotesItsFactoryCost) {
  const QString folder = corpusDir() + QStringLiteral("/gerbv/example/protel-pnp");
  if (!QFile::exists(folder)) QEL_CORPUS_MISSING();
  ServerProcess server({QStringLiteral("--seed-board"), folder});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const OfficePrices office(server);
  TdmBrowserZIV& browser = office.Browser();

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

// The quick-turn and stencil lists as servers seeded before these lists held the factory's cost
// stored them: retail prices alone. The quick-turn list as last seeded so (with the lead-time
// factor, through the list writer); the express stencil list as first seeded (the text as it
// stood).
const char* const kOldQuickTurn =
    R"PL(<TarnisPriceList id="127" no="27" curr="6" rate="1.0" sid="1" site="Oslo factory" disc="0.00" cid="47" public="Quick-turn" >
<ListName>Quick-turn 2-layer</ListName>
<ListDescr>Seeded demo prices for simple boards</ListDescr>
<Limits>
<Constraint id="258" mode="9" min="0.0" max="0.0" list="1,3" />
<Constraint id="547" mode="3" min="1.0" max="2.0" list="" />
</Limits>
<FactoryStart>
</FactoryStart>
<FactoryBase>
</FactoryBase>
<RetailStart>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="60.0" />
</RetailStart>
<RetailBase>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="2" mid="3" const="4.5" />
<Category id="2" mode="1" min="0.0" max="0.0" list="" >
<CatPrice key="3" >
<Constant id="2" mode="0" min="0.0" max="0.0" list="" aid="2" amode="0" method="1" mid="2" const="1.8" />
</CatPrice>
<CatPrice key="5" >
<Constant id="2" mode="0" min="0.0" max="0.0" list="" aid="2" amode="0" method="1" mid="2" const="1.4" />
</CatPrice>
<CatPrice key="10" >
<Constant id="2" mode="0" min="0.0" max="0.0" list="" aid="2" amode="0" method="1" mid="2" const="1.1" />
</CatPrice>
<ElsePrice>
<Constant id="2" mode="0" min="0.0" max="0.0" list="" aid="2" amode="0" method="1" mid="2" const="1.0" />
</ElsePrice>
</Category>
</RetailBase>
<ShipCosts>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="25.0" />
</ShipCosts>
</TarnisPriceList>
)PL";
const char* const kOldStencils =
    R"PL(<TarnisPriceList id="1%1" no="%1" curr="6" rate="1.0" sid="1" site="Oslo factory" disc="0.00" cid="47" public="%2" >
<ListName>%2</ListName>
<ListDescr>Seeded demo prices for stencils</ListDescr>
<Limits>
<Constraint id="258" mode="9" min="0.0" max="0.0" list="2,6" />
%3</Limits>
<FactoryStart>
</FactoryStart>
<FactoryBase>
</FactoryBase>
<RetailStart>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="%4" />
</RetailStart>
<RetailBase>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="2" mid="3" const="95.0" />
</RetailBase>
<ShipCosts>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="20.0" />
</ShipCosts>
</TarnisPriceList>
)PL";

QString crlf(const char* text) {
  return QString::fromUtf8(text).replace(u'\n', QStringLiteral("\r\n"));
}

// The amounts of the office's price sheet by label (without percentage).
QMap<QString, int> officeSheet(const QString& html) {
  QMap<QString, int> m;
  static const QRegularExpression tags(QStringLiteral("<(?!IND)[^>]*>"));
  static const QRegularExpression column(QStringLiteral("<IND x=\"\\d+\">"));
  static const QRegularExpression percent(QStringLiteral(" \\(-?\\d+%\\)$"));
  for (QString l : html.split(QStringLiteral("\r\n"))) {
    l.remove(tags).replace(QStringLiteral("&nbsp;"), QString());
    const QStringList parts = l.split(column);
    bool ok = false;
    const int amount = parts.last().trimmed().remove(u',').toInt(&ok);
    if (parts.size() >= 2 && ok) m[parts[parts.size() - 2].trimmed().remove(percent)] = amount;
  }
  return m;
}

// A server whose database was seeded before its quick-turn and stencil lists held the factory's
// cost: on its next start the lists still as the older seed stored them become the lists of now,
// once, without raising a price; the list a user changed stays byte for byte. The office's sheet
// for the published two-layer board then shows what the factory charges, not 0 under a markup.
TEST(SeededPriceLists, AnOlderDatabaseGetsTheFactoryCostOnce) {
  const QString folder = corpusDir() + QStringLiteral("/gerbv/example/protel-pnp");
  if (!QFile::exists(folder)) QEL_CORPUS_MISSING();
  QTemporaryDir dir;
  const QString db = dir.filePath(QStringLiteral("older.db"));
  const QStringList args{QStringLiteral("--seed-board"), folder};
  ServerProcess(args, db).Stop();
  const auto stored = [&](int list) {
    const QVariantList rows =
        serverDb(db,
                 QStringLiteral("SELECT xml FROM pricelists WHERE listno = ? AND companyid = 0"),
                 {list})
            .rows;
    return rows.size() == 1 ? rows[0].toString() : QString();
  };
  const auto store = [&](int list, const QString& xml) {
    serverDb(db, QStringLiteral("UPDATE pricelists SET xml = ? WHERE listno = ? AND companyid = 0"),
             {xml, list});
  };
  const QString express =
      QStringLiteral("<Constraint id=\"3\" mode=\"5\" min=\"0.0\" max=\"1.0\" list=\"\" />\r\n");
  const struct {
    int list;
    QString older;
    bool upgraded;
  } kLists[] = {
      {27, TtrnPriceList(crlf(kOldQuickTurn)).Write(), true},
      {33,
       crlf(kOldStencils)
           .arg(33)
           .arg(QStringLiteral("Stencil express"), express, QStringLiteral("45.0")),
       true},
      // Its one-time price changed by its user.
      {31,
       TtrnPriceList(crlf(kOldStencils)
                         .arg(31)
                         .arg(QStringLiteral("Stencils"), QString(), QStringLiteral("50.0")))
           .Write(),
       false},
  };
  for (const auto& l : kLists) store(l.list, l.older);
  // What an older server had recorded: its lists seeded, their upgrade not yet made.
  serverDb(db, QStringLiteral("DELETE FROM settings WHERE key = 'seeded-quote-factory-costs'"));

  ServerProcess server(args, db);
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  const OfficePrices office(server);
  TdmBrowserZIV& browser = office.Browser();

  const TtrnProduct board(browser.GetProductId(QStringLiteral("100010")));
  const TtrnProduct stencil(browser.GetProductId(QStringLiteral("100063")));
  ASSERT_EQ(board.Layers(), 2);
  ASSERT_GT(stencil.ProdID(), 0);
  for (const auto& l : kLists) {
    SCOPED_TRACE(l.list);
    const TtrnPriceList* now = PriceLists().GetItemByID(l.list, 1);
    ASSERT_TRUE(now);
    if (!l.upgraded) {
      EXPECT_EQ(stored(l.list), l.older);
      continue;
    }
    const TtrnPriceList before(l.older);
    const TtrnProduct& prod = l.list == 27 ? board : stencil;
    for (const int32_t days : {3, 5, 10, 20}) {
      for (const int32_t qty : {1, 10, 100}) {
        SCOPED_TRACE(testing::Message() << qty << " pieces in " << days << " days");
        const TtrnPriceOrderPt order = TtrnPriceOrderPt::Create(qty, days, 47, 1);
        const TtrnPriceQuote was = before.Evaluate(prod, order), is = now->Evaluate(prod, order);
        ASSERT_EQ(is.Valid, was.Valid) << is.Remark.toStdString();
        if (!is.Valid) continue;  // the express list sells single stencils only
        EXPECT_EQ(was.FactoryTotal().toDouble(), 0);
        EXPECT_GT(is.FBase.toDouble(), 0);
        EXPECT_GT(is.FStart.toDouble(), 0);
        EXPECT_LT(is.FactoryTotal(), is.RetailTotal());
        // The customer's price stays: never above what the older list asked, at most 1 % below.
        EXPECT_LE(is.RetailTotal(), was.RetailTotal());
        EXPECT_GE(is.RetailTotal().toDouble(), 0.99 * was.RetailTotal().toDouble());
      }
    }
  }

  // The office's sheet for the board as the quote screen shows its cheapest cell.
  const TtrnPriceOrderPt order = TtrnPriceOrderPt::Create(5, 10, 47, 1);
  const TtrnPriceQuote cheapest = CheapestQuote(PriceLists(), board, order);
  ASSERT_TRUE(cheapest.Valid);
  EXPECT_EQ(cheapest.ListNo, 27);
  const QMap<QString, int> sheet = officeSheet(cheapest.PriceBreakdown(board, 3));
  EXPECT_GT(sheet.value(QStringLiteral("Factory board price")), 0);
  EXPECT_GT(sheet.value(QStringLiteral("Factory one-time price")), 0);
  EXPECT_GT(sheet.value(QStringLiteral("Factory price")), 0);
  EXPECT_LT(sheet.value(QStringLiteral("Factory price")),
            sheet.value(QStringLiteral("Total price")));

  // Once: a list set back to the older seed's after the upgrade is its user's and stays.
  server.Stop();
  store(27, kLists[0].older);
  ServerProcess(args, db).Stop();
  EXPECT_EQ(stored(27), kLists[0].older);
}

}  // namespace
