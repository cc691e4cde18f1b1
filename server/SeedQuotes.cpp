#include "SeedQuotes.h"

#include "AppServer.h"
#include "SeedPackages.h"
#include "SeedPriceLists.h"
#include "pricing/trnPriceList.h"
#include "pricing/trnPriceRecords.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

namespace server {

namespace {

// Quick-turn boards of one or two layers: a 4-layer board is refused ("Layer count is out of
// range"), so its cells show that reason beside the other lists'. The lead time sets the price as
// in the factories' lists: without it this list undercuts them at every lead time, and a two-layer
// board would cost the same in 5 days as in 10. The factory's cost comes first and the retail price
// is made of it, as in every list: a list without factory sections quotes a cost of 0, and an office
// user read a markup on nothing.
const char* const kQuickTurn =
    R"PL(<TarnisPriceList id="127" no="27" curr="6" rate="1.0" sid="1" site="Oslo factory" disc="0.00" cid="47" public="Quick-turn" >
<ListName>Quick-turn 2-layer</ListName>
<ListDescr>Seeded demo prices for simple boards</ListDescr>
<Limits>
<Constraint id="258" mode="9" min="0.0" max="0.0" list="1,3" />
<Constraint id="547" mode="3" min="1.0" max="2.0" list="" />
</Limits>
<FactoryStart>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="40.0" />
</FactoryStart>
<FactoryBase>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="2" mid="3" const="2.8" />
%LEADTIME%
</FactoryBase>
<RetailStart>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="60.0" />
</RetailStart>
<RetailBase>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="1" mid="3" const="1.6" />
</RetailBase>
<ShipCosts>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="25.0" />
</ShipCosts>
</TarnisPriceList>
)PL";

// Stencils (product types 2 and 6) per piece, marked up on the factory's cost by a sum per piece
// that keeps the retail price of the lists seeded before they held the factory's cost (95 a piece);
// the express list prices single stencils at the same total, so a quantity of one ties and the
// lower list number keeps the cell.
const char* const kStencils =
    R"PL(<TarnisPriceList id="131" no="%1" curr="6" rate="1.0" sid="1" site="Oslo factory" disc="0.00" cid="47" public="%2" >
<ListName>%2</ListName>
<ListDescr>Seeded demo prices for stencils</ListDescr>
<Limits>
<Constraint id="258" mode="9" min="0.0" max="0.0" list="2,6" />
%3</Limits>
<FactoryStart>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="30.0" />
</FactoryStart>
<FactoryBase>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="2" mid="3" const="60.0" />
</FactoryBase>
<RetailStart>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="45.0" />
</RetailStart>
<RetailBase>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="2" mid="3" const="35.0" />
</RetailBase>
<ShipCosts>
<Constant id="3" mode="0" min="0.0" max="0.0" list="" aid="3" amode="0" method="0" mid="3" const="20.0" />
</ShipCosts>
</TarnisPriceList>
)PL";

// A list's text before "%LEADTIME%" is filled in; empty for a number not seeded here.
QString listTemplate(int listNo) {
  if (listNo == 27) return QString::fromUtf8(kQuickTurn);
  if (listNo == 31)
    return QString::fromUtf8(kStencils).arg(31).arg(QStringLiteral("Stencils"), QString());
  if (listNo == 33)
    return QString::fromUtf8(kStencils)
        .arg(33)
        .arg(QStringLiteral("Stencil express"),
             QStringLiteral(
                 "<Constraint id=\"3\" mode=\"5\" min=\"0.0\" max=\"1.0\" list=\"\" />\n"))
        .replace(QLatin1String("id=\"131\""), QLatin1String("id=\"133\""));
  return QString();
}

// Stored as the list writer writes them, as every seeded list is: readers compare the bytes.
QString written(QString text) {
  return TtrnPriceList(withLeadTime(text).replace(QLatin1String("\n"), QLatin1String("\r\n")))
      .Write();
}

// The lists as the seed wrote them before they held the factory's cost: no factory sections and a
// retail base of its own (the quick-turn list's first with the lead-time factor, then without).
QStringList olderSeeds(int listNo) {
  static const QRegularExpression kFactory(QStringLiteral("(<FactoryStart>\n).*(</FactoryBase>)"),
                                           QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression kRetailBase(QStringLiteral("(<RetailBase>\n).*(</RetailBase>)"),
                                              QRegularExpression::DotMatchesEverythingOption);
  const QString constant = QStringLiteral(
      "<Constant id=\"3\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" aid=\"3\" amode=\"0\" "
      "method=\"2\" mid=\"3\" const=\"%1\" />\n");
  QString text = listTemplate(listNo);
  text.replace(kFactory, QStringLiteral("\\1</FactoryStart>\n<FactoryBase>\n\\2"));
  QStringList bases;
  if (listNo == 27)
    bases = {constant.arg(QStringLiteral("4.5")) + QStringLiteral("%LEADTIME%\n"),
             constant.arg(QStringLiteral("4.5"))};
  else
    bases = {constant.arg(QStringLiteral("95.0"))};
  QStringList seeds;
  for (const QString& base : bases)
    seeds << written(
        QString(text).replace(kRetailBase, QStringLiteral("\\1") + base + QStringLiteral("\\2")));
  return seeds;
}

// Lists 27, 31 and 33 of a database seeded before they held the factory's cost quote a factory
// price of 0 under their retail prices. Once, a list still as an older seed left it becomes the
// seed's list of now, which asks the customer what the older one asked or a little less (the
// retail base is reckoned from the factory base, so factory sections added under the old retail
// base would raise every price by the factory's cost); a list its user changed is left as it is.
void upgradeFactoryCosts(QSqlDatabase& db) {
  QSqlQuery upgraded = Exec(
      db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded-quote-factory-costs'"));
  if (upgraded.next()) return;
  Transaction tx(db);
  for (int list : {27, 31, 33}) {
    QSqlQuery stored =
        Exec(db, QStringLiteral("SELECT xml FROM pricelists WHERE listno = ? AND companyid = 0"),
             {list});
    if (!stored.next()) continue;
    QString asWritten;
    try {
      asWritten = TtrnPriceList(stored.value(0).toString()).Write();
    } catch (const EPriceListFormat&) {
      continue;  // not a list the seed wrote
    }
    if (olderSeeds(list).contains(asWritten))
      Exec(db, QStringLiteral("UPDATE pricelists SET xml = ? WHERE listno = ? AND companyid = 0"),
           {seededQuotePriceList(list), list});
  }
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-quote-factory-costs', '1')"));
  tx.Commit();
}

}  // namespace

QString seededQuotePriceList(int listNo) {
  const QString text = listTemplate(listNo);
  return text.isEmpty() ? text : written(text);
}

void SeedQuotationData(QSqlDatabase& db, const ServerOptions& options) {
  QSqlQuery seeded =
      Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded-quotes'"));
  const bool done = seeded.next();
  seeded.finish();  // no read stays open into the writes (AppServer.cpp, lingeringRead)
  if (done) {
    upgradeFactoryCosts(db);
    return;
  }
  Transaction tx(db);
  for (int list : {27, 31, 33})
    Exec(db, "INSERT INTO pricelists VALUES(?, 0, ?)", {list, seededQuotePriceList(list)});

  // A stencil of the maker's own (the office sees it; the customers' product lists stay as they
  // were): frame type 2 ("Vector Guard") at 120 µm.
  const QString nvps = QStringLiteral(
      "ProductTypeID=2\r\nProductID=63\r\nProductNumber=100063\r\nProductName=Demo stencil\r\n"
      "Article=DEMO-100063\r\nDescription=Demo "
      "stencil\r\nSizeX=584\r\nSizeY=584\r\nStyleID=20120\r\n"
      "StyleName=120 Vector Guard");
  Exec(
      db,
      QStringLiteral(
          "INSERT INTO products(id, prodno, name, article, description, typeid, ownerid, "
          "publisherid, nvps, "
          "prodcmt, styleid, archive, created) VALUES(63, '100063', 'Demo stencil', 'DEMO-100063', "
          "'Demo stencil', 2, 3, 1004, ?, 'Seeded product', 20120, ?, ?)"),
      {nvps, seedProductFile(QStringLiteral("100063"), nvps), QDateTime::currentSecsSinceEpoch()});

  // Customers of office 1 who quote in pounds (a rate of the office record) and in zloty (a rate
  // only the current exchange rates know).
  const QByteArray md5 =
      QCryptographicHash::hash(options.demoPassword.toUtf8(), QCryptographicHash::Md5).toHex();
  const uint32_t customer =
      (1u << rPublish) | (1u << rPlus) | (1u << rPurchase) | (1u << rDownload);
  const struct {
    int license;
    const char *name, *abbr;
    int currency, country;
    const char *countryAbbr, *address;
  } users[] = {
      {1005, "gbp", "GBP", 4, 44, "GB", "1 High Street\r\nLondon SW1A 1AA\r\nUnited Kingdom"},
      {1006, "pln", "PLN", 7, 48, "PL", "ul. Prosta 1\r\n00-001 Warszawa\r\nPoland"},
  };
  for (const auto& u : users) {
    QByteArray salt(16, Qt::Uninitialized);
    for (char& c : salt) c = char(QRandomGenerator::system()->bounded(256));
    Exec(db, QStringLiteral("INSERT INTO users VALUES(?, ?, ?, ?, ?, 1, 1, ?, ?, ?, ?, ?, ?, ?)"),
         {u.license, QString::fromLatin1(u.name), salt,
          HashSecret(md5, salt, options.pbkdf2Iterations), options.pbkdf2Iterations, u.currency,
          QString::fromLatin1(u.abbr), u.country, QString::fromLatin1(u.countryAbbr),
          QStringLiteral("%1@example.com").arg(QString::fromLatin1(u.name)),
          QString::fromLatin1(u.address), customer});
  }
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-quotes', '1')"));
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-quote-factory-costs', '1')"));
  tx.Commit();
}

}  // namespace server
