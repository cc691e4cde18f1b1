#pragma once

#include "backend/LoggedInServerTest.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "orders/QuoteEval.h"
#include "platform/Dataset.h"
#include "platform/UserFormat.h"
#include "pricing/trnBusDoc.h"
#include "product/trnProduct.h"
#include "server/ServerDb.h"

#include <QScopeGuard>

#include <memory>

// A user of one test alone: a copy of a seeded user under another licence and name, with rights
// added and taken away (bits by the server's right numbers); removed again when the guard goes.
[[nodiscard]] inline auto addTestUser(const QString& dbPath, int licenseId, const QString& name, const QString& from,
                                      uint32_t add, uint32_t remove) {
  serverDb(dbPath,
           QStringLiteral("INSERT INTO users SELECT ?, ?, salt, hash, iterations, companyid, officeid, currencyid, "
                          "currencyabbr, countryid, countryabbr, mail, fulladdress, (rights | ?) & ~? FROM users "
                          "WHERE username = ?"),
           {licenseId, name, add, remove, from});
  return qScopeGuard([dbPath, licenseId] {
    serverDb(dbPath, QStringLiteral("DELETE FROM users WHERE licenseid = ?"), {licenseId});
  });
}

// The demo company on the local server, as the quotation and cart windows use it: a connection, its
// browser and the business documents over it, the user's default number formats and no cached
// price lists; product() reads a stored product as the product browser hands it to them.
class OrdersSessionTest : public ServerSuiteTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(server->Started()) << server->Error().toStdString();
    setUserFormatForTesting(UserFormatSettings{});
    QuotePriceCache::Invalidate();
    access = connect(QStringLiteral("demo"));
    browser = std::make_unique<TdmBrowserZIV>(*access);
    docs = std::make_unique<TBackendBusDocServices>(*access, *browser);
  }
  void TearDown() override { setUserFormatForTesting(std::nullopt); }

  std::unique_ptr<TtrnProduct> product(int id) {
    MemTable* t = browser->GetProductSpecs(id);
    t->First();
    auto p = std::make_unique<TtrnProduct>();
    p->SetNVPs(t->FieldByName(QStringLiteral("nvps")).AsString());
    p->SetPanelState(t->FieldByName(QStringLiteral("panelstate")).AsInteger());
    p->SetPrevOrders(browser->GetPreviousSites(id));
    p->SetProdID(id);
    p->SetAllowOrder(true);
    return p;
  }

  std::unique_ptr<TdmAccessZIV> access;
  std::unique_ptr<TdmBrowserZIV> browser;
  std::unique_ptr<TBackendBusDocServices> docs;
};
