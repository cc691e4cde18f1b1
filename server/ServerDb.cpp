#include "AppServer.h"

#include "platform/ZipArchive.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>

namespace server {

namespace {

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT)",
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
    "CREATE TABLE IF NOT EXISTS related(productid INTEGER, relatedid INTEGER)",
    "CREATE TABLE IF NOT EXISTS shares(id INTEGER PRIMARY KEY, partnerid INTEGER, ownerid INTEGER, "
    "ownername TEXT, productnumber TEXT, productalias TEXT, scope TEXT, expiredate REAL)",
    "CREATE TABLE IF NOT EXISTS folders(id INTEGER PRIMARY KEY, companyid INTEGER, name TEXT, "
    "parentid INTEGER)",
    "CREATE TABLE IF NOT EXISTS folderproducts(folderid INTEGER, productid INTEGER, "
    "PRIMARY KEY(folderid, productid))",
    "CREATE TABLE IF NOT EXISTS sequences(id INTEGER PRIMARY KEY, next INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS importfilters(companyid INTEGER PRIMARY KEY, text TEXT)",
    "CREATE TABLE IF NOT EXISTS templates(name TEXT, variant INTEGER, content TEXT)",
    "CREATE TABLE IF NOT EXISTS pricelists(listno INTEGER, companyid INTEGER, xml TEXT)",
    "CREATE TABLE IF NOT EXISTS comments(id INTEGER PRIMARY KEY, parenttype INTEGER, "
    "parentid INTEGER, popup INTEGER, comment TEXT, licenseid INTEGER, created INTEGER)",
    "CREATE TABLE IF NOT EXISTS nexarlog(productid INTEGER, qty INTEGER, licenseid INTEGER, "
    "created INTEGER)",
    "CREATE TABLE IF NOT EXISTS mixes(mixno TEXT PRIMARY KEY, nvps TEXT, frame TEXT)",
    "CREATE TABLE IF NOT EXISTS orders(id INTEGER PRIMARY KEY, internordernumber INTEGER, "
    "companyid INTEGER, licenseid INTEGER, orderdate INTEGER, exchangerateid INTEGER, "
    "salesofficeid INTEGER, salespersonid INTEGER, orderbyaddrid INTEGER, orderbyattid INTEGER, "
    "customerordernumber TEXT, addtojo INTEGER, altship INTEGER)",
    "CREATE TABLE IF NOT EXISTS positions(id INTEGER PRIMARY KEY, orderid INTEGER, "
    "positionno INTEGER, productid INTEGER, qty INTEGER, body TEXT)",
    "CREATE TABLE IF NOT EXISTS positionlines(positionid INTEGER, row INTEGER, body TEXT)",
    "CREATE TABLE IF NOT EXISTS mails(id INTEGER PRIMARY KEY, licenseid INTEGER, recipients TEXT, "
    "mime BLOB, created INTEGER)",
};

// A product file: a zip whose first three bytes read "QEL" instead of "PK" and the third byte.
QByteArray demoProductFile(const QString& prodNo, const QString& nvps) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("BOARDSPECS.TXT"), nvps.toUtf8());
  zip.Add(QStringLiteral("PUBLISHINFO.TXT"), QStringLiteral("Published=seed\r\nProduct=%1\r\n").arg(prodNo).toUtf8());
  zip.Add(QStringLiteral("TARNISREMARKS.TXT"), QByteArray("Demo product of the local server\r\n"));
  QByteArray bytes = zip.Commit();
  bytes.replace(0, 3, "QEL");
  return bytes;
}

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

}  // namespace

void CreateSchema(QSqlDatabase& db) {
  for (const char* statement : kSchema) Exec(db, QString::fromLatin1(statement));
}

void SeedDemoData(QSqlDatabase& db, const ServerOptions& options) {
  QSqlQuery seeded = Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded'"));
  if (seeded.next()) return;
  Transaction tx(db);

  // clang-format off
  Exec(db, "INSERT INTO offices VALUES(1, 'Tarnis Europe', 'Industriveien 4', '0581', 'Oslo', 47, "
           "'+47 22 00 00 00', 'europe@example.com', 'NO999999999MVA', 'europe.example.com', 1, 1, ?)",
       {QStringLiteral("OfficeID=1\r\nName=Tarnis Europe\r\nCurrencyID=1\r\nLeadTimes=5,10,15,20\r\nProdSiteID=1")});
  Exec(db, "INSERT INTO offices VALUES(2, 'Tarnis Asia', '8 Keji Road', '518057', 'Shenzhen', 86, "
           "'+86 755 0000 0000', 'asia@example.com', 'CN000000', '', 2, 2, ?)",
       {QStringLiteral("OfficeID=2\r\nName=Tarnis Asia\r\nCurrencyID=2\r\nLeadTimes=10,15,25\r\nProdSiteID=2")});
  for (int days : {5, 10, 15, 20}) Exec(db, "INSERT INTO leadtimes VALUES(1, ?, ?)", {days, QStringLiteral("%1 working days").arg(days)});
  for (int days : {10, 15, 25}) Exec(db, "INSERT INTO leadtimes VALUES(2, ?, ?)", {days, QStringLiteral("%1 working days").arg(days)});
  const struct { int site; const char* day; const char* text; } holidays[] = {
      {1, "01.01", "New Year's Day"}, {1, "17.05", "Constitution Day"}, {1, "25.12", "Christmas Day"},
      {1, "26.12", "Boxing Day"},     {2, "01.01", "New Year's Day"},   {2, "01.05", "Labour Day"},
      {2, "01.10", "National Day"}};
  for (const auto& h : holidays) Exec(db, "INSERT INTO holidays VALUES(?, ?, ?)", {h.site, QString::fromLatin1(h.day), QString::fromLatin1(h.text)});

  Exec(db, "INSERT INTO companies VALUES(1, 'Demo Electronics AS', 5001, 1)");
  Exec(db, "INSERT INTO companies VALUES(2, 'Partner Assembly Ltd', 5002, 1)");
  Exec(db, "INSERT INTO companies VALUES(3, 'Tarnis', 0, 1)");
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
      {5, "100005", "Partner sensor board", 1, 2, "2L FR4 1.0mm"},
      {6, "100006", "Partner housing bracket", 25, 2, ""},
  };
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  for (const auto& p : products) {
    const QString nvps = QStringLiteral(
                             "ProductTypeID=%1\r\nProductID=%2\r\nProductNumber=%3\r\nProductName=%4\r\n"
                             "Article=DEMO-%3\r\nDescription=%4")
                             .arg(p.type)
                             .arg(p.id)
                             .arg(QString::fromLatin1(p.no), QString::fromLatin1(p.name));
    Exec(db,
         QStringLiteral("INSERT INTO products(id, prodno, name, article, description, typeid, ownerid, "
                        "publisherid, nvps, prodcmt, ownercmt, camname, buildup, styleid, archive, created) "
                        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {p.id, QString::fromLatin1(p.no), QString::fromLatin1(p.name), QStringLiteral("DEMO-") + QString::fromLatin1(p.no),
          QString::fromLatin1(p.name), p.type, p.owner, p.owner == 1 ? 1001 : 1003, nvps,
          QStringLiteral("Seeded product"), QString(), QStringLiteral("CAM demo"),
          QString::fromLatin1(p.buildup), p.type == 1 || p.type == 3 ? 4001 : 0,
          demoProductFile(QString::fromLatin1(p.no), nvps), now});
  }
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
  Exec(db, "INSERT INTO templates VALUES('FrameSet', 1, '<FrameSet name=\"Standard\"/>')");
  Exec(db, "INSERT INTO templates VALUES('SheetSet', 1, '<SheetSet name=\"Standard\"/>')");
  Exec(db, "INSERT INTO pricelists VALUES(1, 0, '<PriceList No=\"1\" Name=\"Standard\"/>')");
  Exec(db, "INSERT INTO pricelists VALUES(13, 0, '<PriceList No=\"13\" Name=\"Connectors\"/>')");
  Exec(db, "INSERT INTO mixes VALUES('M1001', 'MixNo=M1001\r\nProducts=100001', '')");
  Exec(db, "INSERT INTO settings VALUES('nexartoken', '')");
  Exec(db, "INSERT INTO settings VALUES('seeded', '1')");
  tx.Commit();
}

}  // namespace server
