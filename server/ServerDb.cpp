#include "AppServer.h"
#include "SeedConnectors.h"
#include "SeedFrames.h"
#include "SeedPackages.h"
#include "SeedPriceLists.h"
#include "SeedQuotes.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "specs/ConnRules.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

namespace server {

namespace {

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT)",
    // The addresses each user name (in lower case) logged in from, the latest few: the login
    // limit does not hold a user at its own computer back after a restart.
    "CREATE TABLE IF NOT EXISTS loginaddresses(username TEXT NOT NULL, address TEXT NOT NULL, "
    "lastlogin INTEGER NOT NULL, PRIMARY KEY(username, address))",
    "CREATE TABLE IF NOT EXISTS offices(id INTEGER PRIMARY KEY, name TEXT, address TEXT, "
    "postcode TEXT, city TEXT, countryid INTEGER, phone TEXT, email TEXT, vat TEXT, url TEXT, "
    "currencyid INTEGER, prodsiteid INTEGER, officerec TEXT)",
    "CREATE TABLE IF NOT EXISTS leadtimes(officeid INTEGER, days INTEGER, description TEXT)",
    "CREATE TABLE IF NOT EXISTS holidays(prodsiteid INTEGER, daymonth TEXT, description TEXT)",
    "CREATE TABLE IF NOT EXISTS companies(id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
    "brvcoid INTEGER NOT NULL DEFAULT 0, officeid INTEGER NOT NULL DEFAULT 1)",
    "CREATE TABLE IF NOT EXISTS users(licenseid INTEGER PRIMARY KEY, username TEXT NOT NULL "
    "UNIQUE COLLATE NOCASE, salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL, "
    "companyid INTEGER NOT NULL REFERENCES companies(id), officeid INTEGER, currencyid INTEGER, "
    "currencyabbr TEXT, countryid INTEGER, countryabbr TEXT, mail TEXT, fulladdress TEXT, "
    "rights INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS partners(companyid INTEGER, partnerid INTEGER, status TEXT)",
    "CREATE TABLE IF NOT EXISTS products(id INTEGER PRIMARY KEY, prodno TEXT NOT NULL UNIQUE, "
    "name TEXT, article TEXT, description TEXT, typeid INTEGER NOT NULL DEFAULT 0, "
    "ownerid INTEGER NOT NULL, publisherid INTEGER, nvps TEXT NOT NULL DEFAULT '', "
    "prodcmt TEXT DEFAULT '', ownercmt TEXT DEFAULT '', shipcmt TEXT DEFAULT '', "
    "ordercmt TEXT DEFAULT '', camname TEXT DEFAULT '', onhold INTEGER DEFAULT 0, "
    "panelstate INTEGER DEFAULT 0, waste INTEGER DEFAULT 0, styleid INTEGER DEFAULT 0, "
    "buildup TEXT DEFAULT '', archive BLOB, created INTEGER)",
    // The picture of an off-the-shelf product (a JPEG), answered as the product's "addl".
    "CREATE TABLE IF NOT EXISTS productpictures(productid INTEGER PRIMARY KEY, addl BLOB)",
    "CREATE TABLE IF NOT EXISTS related(productid INTEGER, relatedid INTEGER)",
    "CREATE TABLE IF NOT EXISTS shares(id INTEGER PRIMARY KEY, partnerid INTEGER, ownerid INTEGER, "
    "ownername TEXT, productnumber TEXT, productalias TEXT, scope TEXT, expiredate REAL)",
    "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY, companyid INTEGER, name TEXT, "
    "parentid INTEGER)",
    "CREATE TABLE IF NOT EXISTS folderproducts(folderid INTEGER, productid INTEGER, "
    "PRIMARY KEY(folderid, productid))",
    "CREATE TABLE IF NOT EXISTS sequences(id INTEGER PRIMARY KEY, next INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS importfilters(companyid INTEGER PRIMARY KEY, text TEXT)",
    // The keys publishes came with: a publish that comes again with its key gets the product it
    // made.
    "CREATE TABLE IF NOT EXISTS publishkeys(licenseid INTEGER, key TEXT, productid INTEGER, "
    "created INTEGER, "
    "PRIMARY KEY(licenseid, key))",
    "CREATE TABLE IF NOT EXISTS templates(name TEXT, variant INTEGER, content TEXT)",
    "CREATE TABLE IF NOT EXISTS pricelists(listno INTEGER, companyid INTEGER, xml TEXT)",
    "CREATE TABLE IF NOT EXISTS comments(id INTEGER PRIMARY KEY, parenttype INTEGER, "
    "parentid INTEGER, popup INTEGER, comment TEXT, licenseid INTEGER, created INTEGER)",
    "CREATE TABLE IF NOT EXISTS nexarlog(productid INTEGER, qty INTEGER, licenseid INTEGER, "
    "created INTEGER)",
    "CREATE TABLE IF NOT EXISTS mixes(mixno INTEGER PRIMARY KEY, nvps TEXT, frame TEXT)",
    // The company a mix is of: its users (and the office's) read it. A mix without an owner here
    // is everyone's, as mixes were before they had owners.
    "CREATE TABLE IF NOT EXISTS mixowners(mixno INTEGER PRIMARY KEY, companyid INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS orders(id INTEGER PRIMARY KEY, internordernumber INTEGER, "
    "companyid INTEGER, licenseid INTEGER, orderdate INTEGER, exchangerateid INTEGER, "
    "salesofficeid INTEGER, salespersonid INTEGER, orderbyaddrid INTEGER, orderbyattid INTEGER, "
    "customerordernumber TEXT, addtojo INTEGER, altship INTEGER)",
    "CREATE TABLE IF NOT EXISTS positions(id INTEGER PRIMARY KEY, orderid INTEGER, "
    "positionno INTEGER, productid INTEGER, qty INTEGER, body TEXT)",
    "CREATE TABLE IF NOT EXISTS positionlines(positionid INTEGER, row INTEGER, body TEXT)",
    "CREATE TABLE IF NOT EXISTS mails(id INTEGER PRIMARY KEY, licenseid INTEGER, recipients TEXT, "
    "mime BLOB, created INTEGER)",
    // Addresses of a company and their contact persons (attention).
    "CREATE TABLE IF NOT EXISTS addresses(id INTEGER PRIMARY KEY, companyid INTEGER, name TEXT, "
    "address TEXT, postcode TEXT, cityname TEXT, countryid INTEGER, addrtype INTEGER, "
    "delivery INTEGER, invoice INTEGER, active INTEGER)",
    "CREATE TABLE IF NOT EXISTS contacts(id INTEGER PRIMARY KEY, addrid INTEGER, licenseid "
    "INTEGER, "
    "firstname TEXT, departmentname TEXT, title TEXT)",
    "CREATE TABLE IF NOT EXISTS exchangerates(officeid INTEGER, currencyid INTEGER, rate REAL)",
    "CREATE TABLE IF NOT EXISTS sitepricelists(prodsiteid INTEGER, listno INTEGER)",
    "CREATE TABLE IF NOT EXISTS manufbatches(productid INTEGER, batchno TEXT, fabname TEXT, cert "
    "TEXT, "
    "fabid INTEGER, proddate INTEGER, shipdate INTEGER, mpseq INTEGER, packlists TEXT, qty "
    "INTEGER, "
    "qaimg TEXT, woid INTEGER)",
    "CREATE TABLE IF NOT EXISTS mtsfiles(kind TEXT, id INTEGER, companyid INTEGER, filename TEXT, "
    "content BLOB, PRIMARY KEY(kind, id))",
    "CREATE TABLE IF NOT EXISTS packlists(plno INTEGER PRIMARY KEY, companyid INTEGER, officeid "
    "INTEGER, "
    "sent TEXT, url TEXT, barcode TEXT, firstname TEXT, shipname TEXT, shipaddr TEXT, city TEXT, "
    "countryname TEXT, phone TEXT)",
    "CREATE TABLE IF NOT EXISTS packlistlines(plno INTEGER, productid INTEGER, qty INTEGER, sus "
    "INTEGER, "
    "custorderno TEXT, internordernumber INTEGER)",
    "CREATE TABLE IF NOT EXISTS quotations(id INTEGER PRIMARY KEY, licenseid INTEGER, currencyid "
    "INTEGER, "
    "stackupid INTEGER, productid INTEGER, prodtypeid INTEGER, companyid INTEGER, countryid "
    "INTEGER, "
    "quotenumber TEXT, pricelist TEXT, days TEXT, qty TEXT, prices TEXT, nvps TEXT, prodnvps TEXT, "
    "trncoid INTEGER, created INTEGER)",
    "CREATE TABLE IF NOT EXISTS joborders(id INTEGER PRIMARY KEY, licenseid INTEGER, body TEXT, "
    "created INTEGER)",
    "CREATE TABLE IF NOT EXISTS rfqs(id INTEGER PRIMARY KEY, ordertypeid INTEGER, productid "
    "INTEGER, "
    "requesterid INTEGER, supplierid INTEGER, sent REAL, quote INTEGER, ok INTEGER, reqcomment "
    "TEXT, "
    "ipc INTEGER, qtys TEXT, days TEXT, prices TEXT, licenseid INTEGER, prodnvp TEXT, active "
    "INTEGER)",
    "CREATE TABLE IF NOT EXISTS suppliers(id INTEGER PRIMARY KEY, companyid INTEGER, name TEXT, "
    "place TEXT, "
    "countryid INTEGER, officeid INTEGER, url TEXT, logo BLOB)",
    "CREATE TABLE IF NOT EXISTS emsrfqs(id INTEGER PRIMARY KEY, productid INTEGER, suppliers TEXT, "
    "content TEXT, licenseid INTEGER, created INTEGER)",
    "CREATE TABLE IF NOT EXISTS connectorclasses(id INTEGER PRIMARY KEY, class TEXT, pitch REAL, "
    "smt INTEGER, "
    "description TEXT, variants TEXT, specs TEXT, price TEXT, image BLOB)",
    "CREATE TABLE IF NOT EXISTS testcatalog(id INTEGER PRIMARY KEY, prodno TEXT, name TEXT, nvps "
    "TEXT)",
    // Frame sizes in millimetres; the frame record sends hundredths, converted on the way in.
    "CREATE TABLE IF NOT EXISTS stencilframes(id INTEGER PRIMARY KEY, ownerid INTEGER, name TEXT, "
    "sizex REAL, sizey REAL, defthickness INTEGER, defreduction INTEGER, frametypeid INTEGER, "
    "active INTEGER, licensed INTEGER, file BLOB)",
    // What the browser's folder lists look up per product: without these a folder of 10,000
    // products takes the server tens of seconds.
    "CREATE INDEX IF NOT EXISTS folderproducts_product ON folderproducts(productid)",
    "CREATE INDEX IF NOT EXISTS positions_product ON positions(productid)",
    "CREATE INDEX IF NOT EXISTS shares_product ON shares(productnumber)",
    "CREATE INDEX IF NOT EXISTS manufbatches_product ON manufbatches(productid)",
    // What storing a quotation and ordering against it look up (each stored row and each order
    // position scanned the whole table), and the order tables' links.
    // (Both columns an order looks up: on the number alone, SQLite took the product's index and
    // scanned every quotation of the product.)
    "CREATE INDEX IF NOT EXISTS quotations_number_product ON quotations(quotenumber, productid)",
    // Whose a number is (its first row): ordered by the row's ID, which this index holds after
    // the number, so no row of the number is sorted.
    "CREATE INDEX IF NOT EXISTS quotations_number ON quotations(quotenumber)",
    "CREATE INDEX IF NOT EXISTS quotations_product ON quotations(productid)",
    "CREATE INDEX IF NOT EXISTS quotations_license ON quotations(licenseid)",
    "CREATE INDEX IF NOT EXISTS positions_order ON positions(orderid)",
    "CREATE INDEX IF NOT EXISTS positionlines_position ON positionlines(positionid)",
    "CREATE INDEX IF NOT EXISTS orders_company ON orders(companyid)",
    "CREATE INDEX IF NOT EXISTS addresses_company ON addresses(companyid)",
    "CREATE INDEX IF NOT EXISTS contacts_address ON contacts(addrid)",
    "CREATE INDEX IF NOT EXISTS comments_parent ON comments(parenttype, parentid)",
    "CREATE INDEX IF NOT EXISTS rfqs_product ON rfqs(productid, supplierid)",
    // Tables that grow with what clients store, read by these columns: the parts logged per
    // product (one row per look-up), relations both ways, a company's products and shares.
    "CREATE INDEX IF NOT EXISTS nexarlog_product ON nexarlog(productid)",
    "CREATE INDEX IF NOT EXISTS related_product ON related(productid)",
    "CREATE INDEX IF NOT EXISTS related_related ON related(relatedid)",
    "CREATE INDEX IF NOT EXISTS products_owner ON products(ownerid)",
    // A connector product by its name (the ID after the columns orders the first made).
    "CREATE INDEX IF NOT EXISTS products_type_name ON products(typeid, name)",
    "CREATE INDEX IF NOT EXISTS shares_owner ON shares(ownerid)",
    "CREATE INDEX IF NOT EXISTS shares_partner ON shares(partnerid)",
};

struct SeedUser {
  int licenseId;
  const char* name;
  int company;
  int office;
  int currency;
  const char* currencyAbbr;
  int country;
  const char* countryAbbr;
  const char* mail;
  const char* address;
  uint32_t rights;
};

constexpr uint32_t bit(int right) {
  return 1u << right;
}

// A 2 x 2 pixel, 24-bit Windows bitmap: the providers' logos.
QByteArray demoBitmap(uint8_t red, uint8_t green, uint8_t blue) {
  QByteArray bmp;
  const auto put32 = [&bmp](uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp.append(char((v >> (8 * i)) & 0xff));
  };
  const auto put16 = [&bmp](uint16_t v) {
    bmp.append(char(v & 0xff));
    bmp.append(char(v >> 8));
  };
  bmp.append("BM");
  put32(54 + 16);  // file size: headers and two rows of 8 bytes (6 pixel bytes, 2 padding)
  put32(0);
  put32(54);
  put32(40);
  put32(2);
  put32(2);
  put16(1);
  put16(24);
  put32(0);
  put32(16);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  for (int row = 0; row < 2; ++row) {
    for (int px = 0; px < 2; ++px) {
      bmp.append(char(blue));
      bmp.append(char(green));
      bmp.append(char(red));
    }
    bmp.append(2, '\0');
  }
  return bmp;
}

// The business data of the seeded companies: addresses, contacts, rates, an order with its
// shipment and invoice, production batches, documents, price lists, providers and catalogues.
// Seeded once, apart from the first seed, so older databases get it too.
void seedBusinessData(QSqlDatabase& db) {
  QSqlQuery seeded = Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded-business'"));
  if (seeded.next()) return;
  Transaction tx(db);
  // clang-format off
  const struct { int id, company; const char *name, *address, *post, *city; int country, type, delivery, invoice, active; } addresses[] = {
      {10, 1, "Demo Electronics AS",   "Storgata 1",     "0155",  "Oslo",   47, 1, 1, 1, 1},
      {11, 1, "Demo Electronics AS",   "Lagerveien 7",   "1400",  "Ski",    47, 2, 1, 0, 1},
      {12, 1, "Demo Electronics AS",   "Gamleveien 3",   "0150",  "Oslo",   47, 1, 1, 1, 0},
      {13, 1, "Demo Accounting",       "Postboks 99",    "0101",  "Oslo",   47, 3, 0, 1, 1},
      {20, 2, "Partner Assembly Ltd",  "Hauptstrasse 5", "10115", "Berlin", 49, 1, 1, 1, 1},
  };
  for (const auto& a : addresses)
    Exec(db, "INSERT INTO addresses VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {a.id, a.company, QString::fromUtf8(a.name), QString::fromUtf8(a.address), QString::fromLatin1(a.post),
          QString::fromUtf8(a.city), a.country, a.type, a.delivery, a.invoice, a.active});
  const struct { int id, addr, license; const char *first, *dept, *title; } contacts[] = {
      {50, 10, 1001, "Dana Demo",   "Engineering", "CAM engineer"},
      {51, 10, 1002, "Vera Viewer", "Purchasing",  "Buyer"},
      {52, 11, 0,    "Lars Lager",  "Logistics",   "Warehouse manager"},
      {60, 20, 1003, "Paul Partner", "Production", "Manager"},
  };
  for (const auto& c : contacts)
    Exec(db, "INSERT INTO contacts(id, addrid, licenseid, firstname, departmentname, title) VALUES(?, ?, ?, ?, ?, ?)",
         {c.id, c.addr, c.license, QString::fromUtf8(c.first), QString::fromUtf8(c.dept), QString::fromUtf8(c.title)});
  // Units of the currency per unit of the office's currency (1 NOK ... 8 RMB).
  const struct { int office, currency; double rate; } rates[] = {
      {1, 1, 1.0}, {1, 2, 0.65}, {1, 3, 1.02}, {1, 4, 0.074}, {1, 5, 0.086}, {1, 6, 0.094}, {1, 7, 0.37}, {1, 8, 0.68},
      {2, 1, 1.47}, {2, 5, 0.127}, {2, 6, 0.138}, {2, 8, 1.0},
  };
  for (const auto& r : rates) Exec(db, "INSERT INTO exchangerates VALUES(?, ?, ?)", {r.office, r.currency, r.rate});
  // List 27 is the Oslo quick-turn list (its own text says so): not a Shenzhen list.
  for (int list : {21, 23}) Exec(db, "INSERT INTO sitepricelists VALUES(2, ?)", {list});
  Exec(db, "INSERT INTO sitepricelists VALUES(1, 1)");
  Exec(db, "INSERT INTO pricelists VALUES(21, 0, ?)", {seededPriceList(21)});

  // An order of the demo company for board 100001: ordered, shipped on pack list 900001, invoiced.
  const qint64 ordered = 1700000000;
  const qint64 due = ordered + 15 * 86400;
  const qint64 shipped = ordered + 16 * 86400;
  Exec(db, "INSERT INTO orders VALUES(1, 700001, 1, 1001, ?, 1, 1, 0, 10, 50, 'PO-1001', 1, 0)", {ordered});
  const QString position = QStringLiteral(
      "{\"PositionNo\":1,\"DeliveryAddrId\":11,\"DeliveryAttId\":52,\"InvoiceAddrId\":13,\"InvoiceAttId\":50,"
      "\"ProductId\":1,\"ProductionSiteId\":1,\"FromFactoryDate\":%1,\"AtCustomerDate\":%2,\"QuotationHours\":360,"
      "\"QuotationNumber\":\"14112323201234567\",\"OrderTypeId\":1}").arg(due - 86400).arg(due);
  Exec(db, "INSERT INTO positions VALUES(1, 1, 1, 1, 100, ?)", {position});
  const struct { int row, event, amount; qint64 price, date; const char* extra; } lines[] = {
      {1, 2000, 100, 12345000, ordered, ""},
      {2, 2005, 1, 500000, ordered, ""},
      {3, 2001, 100, 0, shipped, ",\"PackList\":900001,\"PostReference\":\"TRK123456\""},
      {4, 2003, 1, 12845000, shipped, ",\"InvoiceNumber\":5550001,\"InvDate\":%1,\"InvDue\":%2,\"InvAmt\":12845000"},
  };
  for (const auto& l : lines) {
    QString extra = QString::fromLatin1(l.extra);
    if (extra.contains(u'%')) extra = extra.arg(shipped).arg(shipped + 30 * 86400);
    Exec(db, "INSERT INTO positionlines VALUES(1, ?, ?)",
         {l.row, QStringLiteral("{\"Row\":%1,\"EventTypeId\":%2,\"Amount\":%3,\"LocalPrice\":%4,\"DateOfEvent\":%5%6}")
                     .arg(l.row).arg(l.event).arg(l.amount).arg(l.price).arg(l.date).arg(extra)});
  }
  Exec(db, "INSERT INTO packlists VALUES(900001, 1, 1, '01.12.2023', 'https://track.example.com/?id=', "
           "'TRK123456,TRK123457', 'Lars Lager', 'Demo Electronics AS', 'Lagerveien 7##_13_10##1400 Ski', "
           "'Ski', 'Norway', '+47 64 00 00 00')");
  Exec(db, "INSERT INTO packlistlines VALUES(900001, 1, 100, 2, 'PO-1001', 700001)");
  Exec(db, "INSERT INTO manufbatches VALUES(1, 'B-2311-01', 'Nordic Boards AS', 'True', 7, ?, ?, 1, '900001', 100, 'QA-31', 4401)",
       {ordered + 5 * 86400, shipped});
  Exec(db, "INSERT INTO mtsfiles VALUES('cert', 31, 1, 'Certificate B-2311-01.pdf', ?)",
       {QByteArray("%PDF-1.4\n% demo fabricator certificate\n%%EOF\n")});
  Exec(db, "INSERT INTO mtsfiles VALUES('qadocs', 31, 1, 'QA B-2311-01.txt', ?)", {QByteArray("Quality report of batch B-2311-01\r\n")});
  Exec(db, "INSERT INTO mtsfiles VALUES('cert', 32, 2, 'Certificate partner.pdf', ?)", {QByteArray("%PDF-1.4\n%%EOF\n")});
  Exec(db, "INSERT INTO quotations(licenseid, currencyid, stackupid, productid, prodtypeid, companyid, countryid, "
           "quotenumber, pricelist, days, qty, prices, nvps, prodnvps, trncoid, created) VALUES(1001, 1, 4001, 1, 1, 5001, 47, "
           "'14112323201234567', '1', '10,15', '100,200', ?, ?, ?, 1, ?)",
       {QStringLiteral("11=1|4521|350\r\n21=1|4100|350\r\n"),
        QStringLiteral("CurrID=1\r\nCurrency=NOK\r\nRate=1.0\r\nListID=1\r\nCountryID=47\r\nLicenseID=1001\r\n"
                       "Build=0\r\nAppID=1\r\nOfficeID=1\r\nQtys=100,200\r\nDays=10,15\r\nValid=30\r\nOptions=ULCert"),
        QStringLiteral("ProductTypeID=1\r\nProductID=1\r\nProductNumber=100001\r\nProductName=Demo controller board"), ordered});
  Exec(db, "INSERT INTO suppliers VALUES(1, 2, 'Partner Assembly Ltd', 'Berlin', 49, 1, 'www.partner.example.com', ?)", {demoBitmap(0, 90, 160)});
  Exec(db, "INSERT INTO suppliers VALUES(2, 0, 'Nordic SMT AS', 'Trondheim', 47, 1, 'www.nordicsmt.example.com', ?)", {demoBitmap(200, 30, 30)});
  Exec(db, "INSERT INTO suppliers VALUES(3, 0, 'Quick Assembly Co', 'Shenzhen', 86, 2, '', ?)", {demoBitmap(30, 160, 30)});
  seedConnectorCatalogue(db);
  Exec(db, "INSERT INTO products(id, prodno, name, article, description, typeid, ownerid, publisherid, nvps, created) "
           "VALUES(7, '610001', 'HDR-1x4-2.54-THT', 'HDR-1x4', 'Pin header 1x4', 35, 3, 1004, ?, ?)",
       {QStringLiteral("ProductTypeID=35\r\nProductID=7\r\nProductNumber=610001\r\nProductName=HDR-1x4-2.54-THT\r\n"
                       "ProdText=Pin header, 2.54 pitch, THT, straight<NL>Rows: Single row<NL>Pins: 4 pins\r\n"
                       "ProductPrice=") + ConnCurvePriceText(40.0),  // list 13 prices a connector by its own price
        ordered});
  const struct { int id; const char *no, *name, *nvps; } catalog[] = {
      {1, "TJ-1001", "Test jig spring probe kit", "SubCat=Probes\r\nProductName=Test jig spring probe kit"},
      {2, "TJ-1002", "Test jig vacuum seal kit",  "SubCat=Seals\r\nProductName=Test jig vacuum seal kit"},
      {3, "TA-2001", "Test jig hinge set",        "SubCat=Hardware\r\nProductName=Test jig hinge set"},
  };
  for (const auto& c : catalog)
    Exec(db, "INSERT INTO testcatalog VALUES(?, ?, ?, ?)",
         {c.id, QString::fromLatin1(c.no), QString::fromLatin1(c.name), QString::fromLatin1(c.nvps)});
  // clang-format on
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-business', '1')"));
  tx.Commit();
}

}  // namespace

void CreateSchema(QSqlDatabase& db) {
  for (const char* statement : kSchema) Exec(db, QString::fromLatin1(statement));
  // Columns added since the first schema; older databases get them with their defaults.
  const auto addColumn = [&db](const char* table, const char* column, const char* declaration) {
    for (QSqlQuery q = Exec(db, QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table))); q.next();)
      if (q.value(1).toString() == QLatin1String(column)) return;
    Exec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                 .arg(QLatin1String(table), QLatin1String(column), QLatin1String(declaration)));
  };
  // Contact persons can be retired; every older one is active.
  addColumn("contacts", "active", "INTEGER NOT NULL DEFAULT 1");
  // A company's payment terms in days (0: prepaid), printed on its order confirmations.
  addColumn("companies", "paymentdays", "INTEGER NOT NULL DEFAULT 30");
}

namespace {

// What the demo boards' records say of their files, as the manufacturing checks compare them: the
// plated and unplated holes and the smallest one (24 plated of 0.8 and 0.4 mm, 4 unplated mounting
// holes of 3.2 mm), no legend on the bottom, the least track and space (0.3 mm), and the
// partner's two-layer build. Each begins with a line break.
QString checkedKeys(int productId) {
  const QString holes = QStringLiteral("\r\nPTHoles=24\r\nNPHoles=4\r\nMinimumHole=400");
  const QString rules = QStringLiteral(
      "\r\nLegendBotID=2\r\nLegendBotColor=None\r\nTrackOuter=300\r\nClearOuter=300");
  const QString innerRules = QStringLiteral("\r\nTrackInner=300\r\nClearInner=300");
  switch (productId) {
    case 1:
      return holes + rules + innerRules;
    case 2:
      return rules + innerRules;
    case 5:
      return holes + rules +
             QStringLiteral(
                 "\r\nLayers=2\r\nStyleID=2001\r\nStyleName=2001: Standard 1.6mm 1oz (35um)"
                 "\r\nBuildup=1550=P 18 x 18 P");
    default:
      return {};
  }
}

void seedDemoCompanies(QSqlDatabase& db, const ServerOptions& options) {
  QSqlQuery seeded = Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded'"));
  if (seeded.next()) return;
  Transaction tx(db);

  // clang-format off
  Exec(db, "INSERT INTO offices VALUES(1, 'Tarnis Europe', 'Industriveien 4', '0581', 'Oslo', 47, "
           "'+47 22 00 00 00', 'europe@example.com', 'NO999999999MVA', 'europe.example.com', 1, 1, ?)",
       {QStringLiteral("OfficeID=1\r\nName=Tarnis Europe\r\nCurrencyID=1\r\nLeadTimes=5,10,15,20\r\nProdSiteID=1\r\n"
                      // the office text of the pricing engine: rates per US dollar, cut-off hour, shippers
                      "ID=1\r\nNOK=10.6\r\nDKK=6.85\r\nSEK=10.9\r\nGBP=0.79\r\nEUR=0.92\r\nRMB=7.2\r\n"
                      "Cutoff=13\r\nValid=30\r\nTZ=CET\r\nPanel=25.00\r\nShippers=UPS,DHL")});
  Exec(db, "INSERT INTO offices VALUES(2, 'Tarnis Asia', '8 Keji Road', '518057', 'Shenzhen', 86, "
           "'+86 755 0000 0000', 'asia@example.com', 'CN000000', '', 2, 2, ?)",
       {QStringLiteral("OfficeID=2\r\nName=Tarnis Asia\r\nCurrencyID=2\r\nLeadTimes=10,15,25\r\nProdSiteID=2\r\n"
                      "ID=2\r\nNOK=10.6\r\nDKK=6.85\r\nSEK=10.9\r\nGBP=0.79\r\nEUR=0.92\r\nRMB=7.2\r\n"
                      "Cutoff=11\r\nValid=30\r\nTZ=CST\r\nPanel=0.00\r\nShippers=DHL")});
  for (int days : {5, 10, 15, 20}) Exec(db, "INSERT INTO leadtimes VALUES(1, ?, ?)", {days, QStringLiteral("%1 working days").arg(days)});
  for (int days : {10, 15, 25}) Exec(db, "INSERT INTO leadtimes VALUES(2, ?, ?)", {days, QStringLiteral("%1 working days").arg(days)});
  const struct { int site; const char* day; const char* text; } holidays[] = {
      {1, "01.01", "New Year's Day"}, {1, "17.05", "Constitution Day"}, {1, "25.12", "Christmas Day"},
      {1, "26.12", "Boxing Day"},     {2, "01.01", "New Year's Day"},   {2, "01.05", "Labour Day"},
      {2, "01.10", "National Day"}};
  for (const auto& h : holidays) Exec(db, "INSERT INTO holidays VALUES(?, ?, ?)", {h.site, QString::fromLatin1(h.day), QString::fromLatin1(h.text)});

  Exec(db, "INSERT INTO companies(id, name, brvcoid, officeid) VALUES(1, 'Demo Electronics AS', 5001, 1)");
  Exec(db, "INSERT INTO companies(id, name, brvcoid, officeid) VALUES(2, 'Partner Assembly Ltd', 5002, 1)");
  Exec(db, "INSERT INTO companies(id, name, brvcoid, officeid) VALUES(3, 'Tarnis', 0, 1)");
  Exec(db, "INSERT INTO partners VALUES(1, 2, 'OK')");
  Exec(db, "INSERT INTO partners VALUES(2, 1, 'OK')");

  const uint32_t customer = bit(rPublish) | bit(rPlus) | bit(rPurchase) | bit(rDownload) | bit(rFreePrice);
  const SeedUser users[] = {
      {1001, "demo",    1, 1, 1, "NOK", 47, "NO", "demo@example.com",    "Storgata 1\r\n0155 Oslo\r\nNorway", customer},
      {1002, "viewer",  1, 1, 1, "NOK", 47, "NO", "viewer@example.com",  "Storgata 1\r\n0155 Oslo\r\nNorway", 0},
      {1003, "partner", 2, 1, 3, "EUR", 49, "DE", "partner@example.com", "Hauptstrasse 5\r\n10115 Berlin\r\nGermany", bit(rPublish) | bit(rPurchase)},
      {1004, "office",  3, 1, 1, "NOK", 47, "NO", "office@example.com",  "Industriveien 4\r\n0581 Oslo\r\nNorway",
       customer | bit(rAdvPrice) | bit(rMarket) | bit(rOffice)},
  };
  // clang-format on
  const QByteArray md5 =
      QCryptographicHash::hash(options.demoPassword.toUtf8(), QCryptographicHash::Md5).toHex();
  for (const SeedUser& u : users) {
    QByteArray salt(16, Qt::Uninitialized);
    for (char& c : salt) c = char(QRandomGenerator::system()->bounded(256));
    Exec(db,
         QStringLiteral("INSERT INTO users VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {u.licenseId, QString::fromLatin1(u.name), salt, HashSecret(md5, salt, options.pbkdf2Iterations),
          options.pbkdf2Iterations, u.company, u.office, u.currency, QString::fromLatin1(u.currencyAbbr),
          u.country, QString::fromLatin1(u.countryAbbr), QString::fromLatin1(u.mail),
          QString::fromLatin1(u.address), u.rights});
  }

  // Products of several kinds: board, panel, assembly, test fixture, mechanical part.
  const struct {
    int id;
    const char* no;
    const char* name;
    int type;
    int owner;
    const char* buildup;
  } products[] = {
      {1, "100001", "Demo controller board", 1, 1, "4L FR4 1.6mm"},
      {2, "100002", "Demo controller panel", 3, 1, "4L FR4 1.6mm"},
      {3, "100003", "Demo controller assembly", 18, 1, ""},
      {4, "100004", "Demo test fixture", 24, 1, ""},
      {5, "100005", "Partner sensor board", 1, 2, "2L FR4 1.6mm"},
      {6, "100006", "Partner housing bracket", 25, 2, ""},
      {60, "100060", "Demo enclosure bracket", 25, 1, ""},
      {61, "100061", "Demo USB cable", 33, 1, ""},
  };
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (const auto& p : products) {
    const QString nvps =
        QStringLiteral(
            "ProductTypeID=%1\r\nProductID=%2\r\nProductNumber=%3\r\nProductName=%4\r\n"
            "Article=DEMO-%3\r\nDescription=%4")
            .arg(p.type)
            .arg(p.id)
            .arg(QString::fromLatin1(p.no), QString::fromLatin1(p.name)) +
        (p.type == 18 ? QStringLiteral("\r\nBasedOnProd=100001") : QString()) +
        // The demo board and its panel carry the specification a user sees in the
        // product's frames: their sizes and the board's standard 4-layer build. The
        // panel holds six boards (3 x 2), which is what makes it a panel product
        // to the program rather than a board; its size is the panel frame's. The
        // partner's board is the demo board's two-layer twin and as large.
        (p.id == 1 || p.id == 5 ? QStringLiteral("\r\nSizeX=62.4\r\nSizeY=42.4")
         : p.id == 2            ? QStringLiteral("\r\nSizeX=206\r\nSizeY=103\r\nBrdsOnPanel=6")
                                : QString()) +
        // The assembly is released for manufacture, so that its packages can be made.
        (p.id == 3 ? QStringLiteral("\r\nAssyStatus=70") : QString()) +
        (p.id == 1 || p.id == 2 ? QStringLiteral("\r\nLayers=4\r\nStyleID=4001"
                                                 "\r\nStyleName=4001: Standard 1.6mm 1oz"
                                                 "\r\nBuildup=1600=P 18 x 35 x 35 x 18 P")
                                : QString()) +
        // The bracket is painted blue (a Windows colour, $00BBGGRR).
        (p.id == 60 ? QStringLiteral("\r\nColor=12611632\r\nColorName=Blue") : QString()) +
        // An off-the-shelf product carries its own description, which its price dialog shows and
        // asks for.
        (p.id == 61 ? QStringLiteral("\r\nProdText=USB 2.0 cable, A plug to Micro-B plug<NL>"
                                     "Length: 1 m<NL>Colour: black")
                    : QString()) +
        checkedKeys(p.id);
    Exec(db,
         QStringLiteral(
             "INSERT INTO products(id, prodno, name, article, description, typeid, ownerid, "
             "publisherid, nvps, prodcmt, ownercmt, camname, buildup, styleid, archive, created) "
             "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {p.id, QString::fromLatin1(p.no), QString::fromLatin1(p.name),
          QStringLiteral("DEMO-") + QString::fromLatin1(p.no), QString::fromLatin1(p.name), p.type,
          p.owner, p.owner == 1 ? 1001 : 1003, nvps, QStringLiteral("Seeded product"), QString(),
          QStringLiteral("CAM demo"), QString::fromLatin1(p.buildup),
          p.id == 5                    ? 2001
          : p.type == 1 || p.type == 3 ? 4001
                                       : 0,
          seedProductFile(QString::fromLatin1(p.no), nvps), now});
  }
  Exec(db, "INSERT INTO productpictures VALUES(61, ?)", {seedProductPicture()});
  Exec(db, "INSERT INTO related VALUES(2, 1)");
  Exec(db, "INSERT INTO related VALUES(3, 1)");
  // The partner shares its sensor board with the demo company.
  Exec(db, "INSERT INTO shares VALUES(1, 1, 2, 'Partner Assembly Ltd', '100005', 'Sensor', 'Manuf', 0)");
  // Folders: the browser's fixed ones below 100, user folders from 100.
  Exec(db, "INSERT INTO folders VALUES(1, 0, 'Never ordered', 0)");
  Exec(db, "INSERT INTO folders VALUES(100, 1, 'Controllers', 0)");
  Exec(db, "INSERT INTO folders VALUES(101, 1, 'Prototypes', 100)");
  Exec(db, "INSERT INTO folders VALUES(102, 2, 'Sensors', 0)");
  Exec(db, "INSERT INTO folderproducts VALUES(100, 1)");
  Exec(db, "INSERT INTO folderproducts VALUES(100, 2)");
  Exec(db, "INSERT INTO folderproducts VALUES(101, 3)");
  Exec(db, "INSERT INTO folderproducts VALUES(102, 5)");
  const std::pair<int, int> sequences[] = {{2, 1}, {4, 1}, {5, 100100}, {6, 1}, {15, 1}, {61, 610001}, {63, 1}};
  for (const auto& [seq, next] : sequences) Exec(db, "INSERT INTO sequences VALUES(?, ?)", {seq, next});
  // The standard frames for everyone, and the demo company's variant with a frame of its own.
  Exec(db, "INSERT INTO templates VALUES('FrameSet', 0, ?)", {seededFrameSet(false)});
  Exec(db, "INSERT INTO templates VALUES('FrameSet', 1, ?)", {seededFrameSet(true)});
  Exec(db, "INSERT INTO templates VALUES('SheetSet', 0, ?)", {seededSheetSet()});
  Exec(db, "INSERT INTO pricelists VALUES(1, 0, ?)", {seededPriceList(1)});
  Exec(db, "INSERT INTO pricelists VALUES(13, 0, ?)", {seededPriceList(13)});
  Exec(db, "INSERT INTO mixes VALUES(1001, 'MixNo=1001\r\nProducts=100001', 'Standard')");
  Exec(db, "INSERT INTO mixowners VALUES(1001, 1)");
  Exec(db, "INSERT INTO settings VALUES('seeded-mix-owner', '1')");
  Exec(db, "INSERT INTO settings VALUES('nexartoken', '')");
  Exec(db, "INSERT INTO settings VALUES('seeded', '1')");
  // Seeded as they are now: the upgrades of older seeds have nothing to do.
  Exec(db, "INSERT INTO settings VALUES('seeded-packages', '1')");
  Exec(db, "INSERT INTO settings VALUES('seeded-checks', '1')");
  tx.Commit();
}

}  // namespace

namespace {

// More addresses and contacts of the demo company to choose from: a retired contact person and a
// second invoice address with its own person. Seeded once, older databases too.
void seedMoreAddresses(QSqlDatabase& db) {
  QSqlQuery seeded = Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded-addresses'"));
  if (seeded.next()) return;
  Transaction tx(db);
  Exec(db, "INSERT OR IGNORE INTO addresses VALUES(14, 1, 'Demo Electronics AS', 'Fakturaveien 2', '0160', 'Oslo', "
           "47, 2, 0, 1, 1)");
  // clang-format off
  const struct { int id, addr; const char *first, *dept, *title; int active; } contacts[] = {
      {53, 10, "Olaf Old",     "Purchasing", "Former buyer",       0},
      {55, 14, "Frida Faktura", "Finance",   "Accounts payable",   1},
  };
  // clang-format on
  for (const auto& c : contacts)
    Exec(db, "INSERT OR IGNORE INTO contacts(id, addrid, licenseid, firstname, departmentname, title, active) "
             "VALUES(?, ?, 0, ?, ?, ?, ?)",
         {c.id, c.addr, QString::fromUtf8(c.first), QString::fromUtf8(c.dept), QString::fromUtf8(c.title), c.active});
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-addresses', '1')"));
  tx.Commit();
}

// The demo panel as older databases were seeded with it: without its boards, a board to the
// program, so no panel editor opened on it. Brought up to date once, and only while it is still
// exactly as seeded (a user's edits stay).
void upgradeSeededPanel(QSqlDatabase& db) {
  QSqlQuery seeded = Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded-panel'"));
  if (seeded.next()) return;
  const QString head = QStringLiteral(
      "ProductTypeID=3\r\nProductID=2\r\nProductNumber=100002\r\nProductName=Demo controller panel\r\n"
      "Article=DEMO-100002\r\nDescription=Demo controller panel");
  const QString tail = QStringLiteral(
      "\r\nLayers=4\r\nStyleID=4001\r\nStyleName=4001: Standard 1.6mm 1oz\r\nBuildup=1600=P 18 x 35 x 35 x 18 P");
  const QString before = head + QStringLiteral("\r\nSizeX=62.4\r\nSizeY=42.4") + tail;
  const QString now = head + QStringLiteral("\r\nSizeX=206\r\nSizeY=103\r\nBrdsOnPanel=6") + tail;
  Transaction tx(db);
  QSqlQuery panel = Exec(db, QStringLiteral("SELECT nvps FROM products WHERE id = 2 AND prodno = '100002'"));
  if (panel.next() && panel.value(0).toString() == before)
    Exec(db, QStringLiteral("UPDATE products SET nvps = ?, archive = ? WHERE id = 2"),
         {now, seedProductFile(QStringLiteral("100002"), now)});
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-panel', '1')"));
  tx.Commit();
}

// Databases seeded before the demo products carried what the manufacturing checks ask for (the
// rout cutter and its route table, the partner board's size, the assembly's release) get it once,
// for each product whose package is still the seed's; keys the user gave a record stay as given.
void upgradeSeededPackages(QSqlDatabase& db) {
  QSqlQuery seeded =
      Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded-packages'"));
  if (seeded.next()) return;
  Transaction tx(db);
  const struct {
    int id;
    const char* no;
    const char* keys;
  } products[] = {{1, "100001", ""},
                  {2, "100002", ""},
                  {3, "100003", "AssyStatus=70"},
                  {5, "100005", "SizeX=62.4\r\nSizeY=42.4"}};
  for (const auto& p : products) {
    QSqlQuery q =
        Exec(db, QStringLiteral("SELECT nvps, archive FROM products WHERE id = ? AND prodno = ?"),
             {p.id, QString::fromLatin1(p.no)});
    if (!q.next() || !IsSeedPackage(q.value(1).toByteArray())) continue;
    QString nvps = q.value(0).toString();
    for (const QString& line :
         QString::fromLatin1(p.keys).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      const QString key = line.section(QLatin1Char('='), 0, 0);
      if (!nvps.contains(QRegularExpression(QStringLiteral("(^|\n)") + key + QLatin1Char('='))))
        nvps += QStringLiteral("\r\n") + line;
    }
    Exec(db, QStringLiteral("UPDATE products SET nvps = ?, archive = ? WHERE id = ?"),
         {nvps, seedProductFile(QString::fromLatin1(p.no), nvps), p.id});
  }
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-packages', '1')"));
  tx.Commit();
}

// Databases seeded before the demo boards' records told their holes, legends, rules and the
// partner's build, and before the boards' rout began at 0,0, get them once, for each product whose
// package is still the seed's; keys the user gave a record stay as given.
void upgradeSeededChecks(QSqlDatabase& db) {
  QSqlQuery seeded =
      Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded-checks'"));
  if (seeded.next()) return;
  Transaction tx(db);
  const std::pair<int, const char*> products[] = {{1, "100001"}, {2, "100002"}, {5, "100005"}};
  for (const auto& [id, no] : products) {
    QSqlQuery q =
        Exec(db, QStringLiteral("SELECT nvps, archive FROM products WHERE id = ? AND prodno = ?"),
             {id, QString::fromLatin1(no)});
    if (!q.next() || !IsSeedPackage(q.value(1).toByteArray())) continue;
    QString nvps = q.value(0).toString();
    for (const QString& line : checkedKeys(id).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
      const QString key = line.section(QLatin1Char('='), 0, 0);
      if (!nvps.contains(QRegularExpression(QStringLiteral("(^|\n)") + key + QLatin1Char('='))))
        nvps += QStringLiteral("\r\n") + line;
    }
    Exec(db, QStringLiteral("UPDATE products SET nvps = ?, archive = ? WHERE id = ?"),
         {nvps, seedProductFile(QString::fromLatin1(no), nvps), id});
    if (id == 5)
      Exec(db, QStringLiteral(
                   "UPDATE products SET styleid = 2001, buildup = '2L FR4 1.6mm' WHERE id = 5 "
                   "AND styleid = 4001"));
  }
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-checks', '1')"));
  tx.Commit();
}

}  // namespace

namespace {

// The demo mix of a database seeded before mixes had owners is the demo company's, once, while it
// is still as seeded.
void upgradeSeededMixOwner(QSqlDatabase& db) {
  QSqlQuery seeded =
      Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded-mix-owner'"));
  if (seeded.next()) return;
  Transaction tx(db);
  Exec(db, QStringLiteral("INSERT OR IGNORE INTO mixowners SELECT mixno, 1 FROM mixes WHERE "
                          "mixno = 1001 AND nvps = 'MixNo=1001\r\nProducts=100001'"));
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-mix-owner', '1')"));
  tx.Commit();
}

}  // namespace

void SeedDemoData(QSqlDatabase& db, const ServerOptions& options) {
  seedDemoCompanies(db, options);
  upgradeSeededPanel(db);
  upgradeSeededPackages(db);
  upgradeSeededChecks(db);
  upgradeSeededMixOwner(db);
  seedBusinessData(db);
  SeedStencilFrames(db);
  seedMoreAddresses(db);
  SeedQuotationData(db, options);
  SeedProductBrowser(db);
}

}  // namespace server
