// The "browser" family: products, their specifications, shares, folders, partners and the
// office's lists.
#include "AppServer.h"
#include "BoardBuilder.h"
#include "IndexedStatements.h"
#include "SeedConnectors.h"
#include "platform/NameValue.h"
#include "product/trnProduct.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <optional>

namespace server {

namespace {

const QSet<int> kSequenceIds = {2, 4, 5, 6, 15, 61, 63};

// The products a publish relates its product to: a panel names each different board on it, a few
// dozen on the fullest mixed panel. A thousand leaves room to spare; past it a publish's rows (and
// every later look at the product's relations) would grow with whatever a client sends.
constexpr int kMaxRelatedIds = 1000;

// A product's specification (its name=value lines) is read back whole on every look at the
// product and every pack list it is on. The largest the client writes, a board with its layers,
// drills and notes, is a few kilobytes; a megabyte leaves room for hundreds of times that and
// keeps one text from growing with whatever a client sends, up to the body's bound.
constexpr qsizetype kMaxNvpsChars = 1024 * 1024;

// The specification a publish or a change sends; raises 413 when it is longer than kMaxNvpsChars.
QString boundedNvps(Call& call) {
  QString nvps = call.BodyString(QStringLiteral("NVPs"));
  if (nvps.size() > kMaxNvpsChars)
    throw HttpError{413, QStringLiteral("A product's specification may have at most %1 characters, not %2")
                             .arg(kMaxNvpsChars)
                             .arg(nvps.size())};
  return nvps;
}

// A publish may carry a key of the client's making ("Idempotency-Key"), the same when it sends
// the publish again because the answer was lost: the server answers the product the key made.
QString publishKey(const Call& call) {
  const QByteArray key = call.Request().value("Idempotency-Key");
  static const QRegularExpression kKey(QStringLiteral("^[0-9A-Za-z._-]{1,100}$"));
  if (!key.isEmpty() && !kKey.match(QString::fromLatin1(key)).hasMatch())
    throw HttpError{400, QStringLiteral("The Idempotency-Key must be 1 to 100 letters, digits, dots, dashes or underscores")};
  return QString::fromLatin1(key);
}

// The product an earlier publish of the user with this key made; 0 when none (or no key).
int publishedBefore(QSqlDatabase& db, int licenseId, const QString& key) {
  if (key.isEmpty()) return 0;
  QSqlQuery q =
      Exec(db, QStringLiteral("SELECT productid FROM publishkeys WHERE licenseid = ? AND key = ?"),
           {licenseId, key});
  return q.next() ? q.value(0).toInt() : 0;
}

void rememberPublishKey(QSqlDatabase& db, int licenseId, const QString& key, int productId) {
  if (key.isEmpty()) return;
  Exec(db, QStringLiteral("INSERT INTO publishkeys VALUES(?, ?, ?, ?)"),
       {licenseId, key, productId, QDateTime::currentSecsSinceEpoch()});
}
// Product numbers (boards and the rest, connectors): drawn only by who may publish.
const QSet<int> kProductNumberSequences = {5, 61};

int nextSequence(QSqlDatabase& db, int id) {
  QSqlQuery q = Exec(db, QStringLiteral("SELECT next FROM sequences WHERE id = ?"), {id});
  if (!q.next()) throw HttpError{400, QStringLiteral("Illegal sequence ID: %1").arg(id)};
  const int value = q.value(0).toInt();
  Exec(db, QStringLiteral("UPDATE sequences SET next = next + 1 WHERE id = ?"), {id});
  return value;
}

// The company a "0 = the user's own" parameter names; another company needs the office right.
int companyParam(Call& call, const QString& name) {
  const int company = call.QueryInt(name, 0);
  if (company == 0 || company == call.User().TrnCoID) return call.User().TrnCoID;
  call.Require(rOffice);
  return company;
}

}  // namespace

QString NvpValue(const QString& nvps, const QString& name) {
  for (const QString& line : nvps.split(QStringLiteral("\n"))) {
    const QString l = line.trimmed();
    const qsizetype eq = l.indexOf(u'=');
    if (eq > 0 && l.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return l.mid(eq + 1).trimmed();
  }
  return {};
}

bool FindProduct(QSqlDatabase& db, int productId, ProductRow& row) {
  QSqlQuery q = Exec(db, QStringLiteral("SELECT id, prodno, ownerid, typeid FROM products WHERE id = ?"), {productId});
  if (!q.next()) return false;
  row = ProductRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt()};
  return true;
}

bool CanSee(QSqlDatabase& db, const ServerUser& user, const ProductRow& row) {
  if (user.Allow(rOffice) || row.ownerid == user.TrnCoID) return true;
  const double today = QDateTime::currentSecsSinceEpoch() / 86400.0 + 25569.0;  // day number
  QSqlQuery q = Exec(db,
                     QStringLiteral("SELECT 1 FROM shares WHERE partnerid = ? AND productnumber = ? "
                                    "AND (expiredate = 0 OR expiredate >= ?)"),
                     {user.TrnCoID, row.prodno, today});
  return q.next();
}

ProductRow VisibleProduct(Call& call, int productId) {
  ProductRow row;
  if (!FindProduct(call.Db(), productId, row)) throw HttpError{404, QStringLiteral("Product %1 not found").arg(productId)};
  if (!CanSee(call.Db(), call.User(), row))
    throw HttpError{403, QStringLiteral("Your company has no access to product %1").arg(row.prodno)};
  return row;
}

void RequireModify(const Call& call, const ProductRow& row) {
  const ServerUser& user = call.User();
  if (user.Allow(rOffice)) return;
  if (row.ownerid == user.TrnCoID && user.Allow(rPublish)) return;
  throw HttpError{403, QStringLiteral("You may not change product %1").arg(row.prodno)};
}

// True when one of the products is owned by owner and shared with the user's company for
// manufacturing ("Manuf"), unexpired.
static bool sharedForManufacture(Call& call, int owner, const QList<int>& productIds) {
  const double today = QDateTime::currentSecsSinceEpoch() / 86400.0 + 25569.0;
  for (int id : productIds) {
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT 1 FROM products p JOIN shares s ON s.productnumber = p.prodno "
                                      "WHERE p.id = ? AND p.ownerid = ? AND s.ownerid = ? AND s.partnerid = ? "
                                      "AND lower(s.scope) = 'manuf' AND (s.expiredate = 0 OR s.expiredate >= ?)"),
                       {id, owner, owner, call.User().TrnCoID, today});
    if (q.next()) return true;
  }
  return false;
}

namespace {

// A publish's data once it is checked, kept for the store that follows its heavy work.
struct Publication {
  QString key;
  QString nvps;
  QString number;
  int owner = 0;
  QList<int> relatedIds;
  ServerUser publisher;
};

void requireFreeNumber(QSqlDatabase& db, const QString& number) {
  QSqlQuery taken = Exec(db, QStringLiteral("SELECT 1 FROM products WHERE prodno = ?"), {number});
  if (taken.next())
    throw HttpError{409, QStringLiteral("The product number %1 is already in use").arg(number)};
}

// Stores a checked publish with its package, in one transaction with its key. The answer is the
// new product's ID, and the warnings of reading its CAM members when there are any: the member
// "warnings" beside "result", which a client that does not know it passes over.
Reply storePublication(QSqlDatabase& db, Publication pub, const PackageAndWarnings& built) {
  const QByteArray& package = built.package;
  Transaction tx(db);
  // The same key may have been stored while this one's board was built.
  if (const int made = publishedBefore(db, pub.publisher.LicenseID, pub.key))
    return Reply::Result(made);
  requireFreeNumber(db, pub.number);
  const int type = NvpValue(pub.nvps, QStringLiteral("ProductTypeID")).toInt();
  // Connectors are a catalogue every user buys from: their price is the server's, never one a
  // client computed (the office sets prices through its own tools).
  if (type == 35 && !pub.publisher.Allow(rOffice)) pub.nvps = trustedConnectorNvps(db, pub.nvps);
  const QString& nvps = pub.nvps;
  QSqlQuery ins = Exec(
      db,
      QStringLiteral("INSERT INTO products(prodno, name, article, description, typeid, "
                     "ownerid, publisherid, nvps, buildup, styleid, archive, created) "
                     "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      {pub.number, NvpValue(nvps, QStringLiteral("ProductName")),
       NvpValue(nvps, QStringLiteral("Article")), NvpValue(nvps, QStringLiteral("Description")),
       type, pub.owner, pub.publisher.LicenseID, nvps, NvpValue(nvps, QStringLiteral("Buildup")),
       NvpValue(nvps, QStringLiteral("StyleID")).toInt(),
       package.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(package),
       QDateTime::currentSecsSinceEpoch()});
  const int id = ins.lastInsertId().toInt();
  // A new product's record names its own ID, like every record the server answers: the
  // quotation, the cart and the panel editor know a published product by it.
  QStringList lines = nvps.split(QStringLiteral("\r\n"));
  NameValue::SetValue(lines, QStringLiteral("ProductID"), QString::number(id));
  // Who published it is who called: a record that names nobody, or someone else, names the
  // caller (a record that names the caller keeps its own wording of the name).
  const ServerUser& publisher = pub.publisher;
  if (NvpValue(nvps, QStringLiteral("PublisherID")).toInt() != publisher.LicenseID ||
      NvpValue(nvps, QStringLiteral("PublisherName")).isEmpty()) {
    NameValue::SetValue(lines, QStringLiteral("PublisherID"), QString::number(publisher.LicenseID));
    NameValue::SetValue(lines, QStringLiteral("PublisherName"), publisher.UserName);
  }
  Exec(db, QStringLiteral("UPDATE products SET nvps = ? WHERE id = ?"),
       {lines.join(QStringLiteral("\r\n")), id});
  for (int rid : pub.relatedIds)
    Exec(db, QStringLiteral("INSERT INTO related VALUES(?, ?)"), {id, rid});
  // The fixture designers publish without related IDs; the board a test fixture is for is named
  // by "BasedOnProd". Related to it (when the publisher may see it), pairing finds the fixture.
  constexpr int kTestFixtureType = 24;
  if (type == kTestFixtureType && pub.relatedIds.isEmpty()) {
    const QString basedOn = NvpValue(nvps, QStringLiteral("BasedOnProd"));
    QSqlQuery board =
        Exec(db, QStringLiteral("SELECT id FROM products WHERE prodno = ?"), {basedOn});
    ProductRow row;
    if (!basedOn.isEmpty() && board.next() && FindProduct(db, board.value(0).toInt(), row) &&
        CanSee(db, publisher, row))
      Exec(db, QStringLiteral("INSERT INTO related VALUES(?, ?)"), {id, row.id});
  }
  rememberPublishKey(db, publisher.LicenseID, pub.key,
                     id);  // in the publish's transaction: both are stored or neither
  tx.Commit();
  if (built.warnings.isEmpty()) return Reply::Result(id);
  return Reply::Json(
      QJsonObject{{QStringLiteral("result"), id}, {QStringLiteral("warnings"), built.warnings}});
}

}  // namespace

Reply AppServer::publishProduct(Call& call) {
  call.Require(rPublish);
  Publication pub;
  pub.key = publishKey(call);
  if (const int made = publishedBefore(call.Db(), call.User().LicenseID, pub.key))
    return Reply::Result(made);
  pub.nvps = boundedNvps(call);
  pub.owner = int(call.BodyInt(QStringLiteral("OwnerID"), false, 0));
  // An archive sent is decoded (up to the body's bound, tens of MB) and checked, which unpacks it.
  const QJsonValue sent = call.Body().value(QStringLiteral("Zip"));
  if (sent.isString() && sent != QJsonValue(QString())) WaitWhileArchiveChecksHeld();
  const QByteArray zip = call.BodyBase64(QStringLiteral("Zip"), false);
  if (!zip.isEmpty()) RequirePortableMembers(zip);
  const QJsonValue related = call.Body().value(QStringLiteral("RelatedIds"));
  if (!related.isUndefined() && !related.isNull() && !related.isArray())
    throw HttpError{400,
                    QStringLiteral("The field \"RelatedIds\" must be an array of product IDs")};
  if (const qsizetype count = related.toArray().size(); count > kMaxRelatedIds)
    throw HttpError{413, QStringLiteral("A product is related to at most %1 others: \"RelatedIds\" "
                                        "holds %2")
                             .arg(kMaxRelatedIds)
                             .arg(count)};
  for (const QJsonValue& v : related.toArray()) {
    if (!v.isDouble() || v.toDouble() != double(v.toInt()))
      throw HttpError{400,
                      QStringLiteral("The field \"RelatedIds\" must be an array of product IDs")};
    pub.relatedIds.append(v.toInt());
  }
  // The owner dialogs answer the trading firm's company number (BrvCoID); a company of that
  // number stands for its own ID.
  if (pub.owner != 0) {
    QSqlQuery byBrv = Exec(
        call.Db(), QStringLiteral("SELECT id FROM companies WHERE brvcoid = ? AND brvcoid <> 0"),
        {pub.owner});
    if (byBrv.next()) pub.owner = byBrv.value(0).toInt();
  }
  if (pub.owner == 0) pub.owner = call.User().TrnCoID;
  // A panel of boards that their owner shared with the user's company for manufacturing may be
  // published for that owner; any other foreign owner needs the office right.
  if (pub.owner != call.User().TrnCoID && !sharedForManufacture(call, pub.owner, pub.relatedIds))
    call.Require(rOffice);
  QSqlQuery company =
      Exec(call.Db(), QStringLiteral("SELECT 1 FROM companies WHERE id = ?"), {pub.owner});
  if (!company.next())
    throw HttpError{400, QStringLiteral("Unknown owner company %1").arg(pub.owner)};
  company.finish();  // no read stays open into the writes (AppServer.cpp, lingeringRead)
  for (int rid : pub.relatedIds) VisibleProduct(call, rid);

  pub.number = NvpValue(pub.nvps, QStringLiteral("ProductNumber"));
  if (pub.number.isEmpty()) {
    Transaction tx(call.Db());
    pub.number = QString::number(nextSequence(call.Db(), 5));
    tx.Commit();
    pub.nvps += QStringLiteral("\r\nProductNumber=") + pub.number;
  }
  requireFreeNumber(call.Db(), pub.number);
  pub.publisher = call.User();
  // A board published as CAM files only (the CAM import's package, a panel's flat Gerber
  // files) is stored with its board, so that every module opens it. Building it is the heavy
  // part: done within its bounds by the builds, which the serving thread starts and watches; the
  // product built is stored on a worker again.
  if (zip.isEmpty() || !TtrnProduct(pub.nvps).IsBoard())
    return storePublication(call.Db(), pub, {zip, {}});
  Reply reply;
  reply.heavy = true;
  reply.start = [this, pub, zip, gone = call.CallerGone()](Answer answer) {
    fBuilds->Build(pub.publisher.LicenseID, zip, pub.number,
                   [this, pub, answer, gone](const PackageAndWarnings& built,
                                             const std::optional<HttpError>& failure) {
                     if (failure) {
                       answer.give(errorReply([&]() -> Reply { throw *failure; }));
                       return;
                     }
                     const auto store = [pub, built](QSqlDatabase& db) {
                       return storePublication(db, pub, built);
                     };
                     carryOut(onWorker(store, gone), answer, pub.publisher.LicenseID);
                   });
  };
  return reply;
}

void AppServer::registerBrowserRoutes() {
  addRoute("GET", QStringLiteral("browser/productid/{}"), true, [](Call& call) {
    // The ID of a number that exists, also when the user cannot see it: callers ask whether a
    // number is taken, and every call on the product checks access itself.
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT id FROM products WHERE prodno = ?"), {call.Arg(0).trimmed()});
    return Reply::Result(q.next() ? q.value(0).toInt() : 0);
  });

  // Answers the product's specification, which may be long: read on a worker.
  addDatabaseRoute("GET", QStringLiteral("browser/product"), true, [](Call& call) {
    const int id = call.QueryInt(QStringLiteral("ProdId"));
    ProductRow row;
    int found = 0;
    if (id > 0 && FindProduct(call.Db(), id, row)) {
      if (!CanSee(call.Db(), call.User(), row))
        throw HttpError{403, QStringLiteral("Your company has no access to product %1").arg(row.prodno)};
      found = id;
    }
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral(
                           "SELECT p.id, p.prodno, p.onhold, p.panelstate, p.ownerid, c.name, p.nvps, "
                           "p.prodcmt, pic.addl, p.camname, CASE WHEN p.waste THEN '1' ELSE '0' END, "
                           "p.ownercmt, p.shipcmt, 0, '', p.ordercmt, 0, p.styleid, p.typeid "
                           "FROM products p LEFT JOIN companies c ON c.id = p.ownerid "
                           "LEFT JOIN productpictures pic ON pic.productid = p.id WHERE p.id = ?"),
                       {found});
    return Reply::Table(ToTable(q, {{QStringLiteral("ProductID"), FieldType::Integer},
                                    {QStringLiteral("ProductNumber"), FieldType::String},
                                    {QStringLiteral("onhold"), FieldType::Boolean},
                                    {QStringLiteral("panelstate"), FieldType::Integer},
                                    {QStringLiteral("ownerid"), FieldType::Integer},
                                    {QStringLiteral("ownername"), FieldType::String},
                                    {QStringLiteral("nvps"), FieldType::String},
                                    {QStringLiteral("ProdCmt"), FieldType::String},
                                    {QStringLiteral("addl"), FieldType::Blob},
                                    {QStringLiteral("CamName"), FieldType::String},
                                    {QStringLiteral("Waste"), FieldType::String},
                                    {QStringLiteral("OwnerCmt"), FieldType::String},
                                    {QStringLiteral("ShipCmt"), FieldType::String},
                                    {QStringLiteral("ShipCoID"), FieldType::Integer},
                                    {QStringLiteral("ShipName"), FieldType::String},
                                    {QStringLiteral("OrderCmt"), FieldType::String},
                                    {QStringLiteral("PosId"), FieldType::Integer},
                                    {QStringLiteral("styleid"), FieldType::Integer},
                                    {QStringLiteral("ProductTypeID"), FieldType::Integer}}));
  });

  // A specification may be large: parsed and stored on a worker.
  addDatabaseRoute("PUT", QStringLiteral("browser/updateproduct"), true, [](Call& call) {
    const QString nvps = boundedNvps(call);
    int id = NvpValue(nvps, QStringLiteral("ProductID")).toInt();
    if (id <= 0) {
      const QString number = NvpValue(nvps, QStringLiteral("ProductNumber"));
      QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT id FROM products WHERE prodno = ?"), {number});
      id = q.next() ? q.value(0).toInt() : 0;
    }
    if (id <= 0) throw HttpError{400, QStringLiteral("The specification names no product (ProductID or ProductNumber)")};
    const ProductRow row = VisibleProduct(call, id);
    RequireModify(call, row);
    Transaction tx(call.Db());  // the record and its columns together, or nothing
    Exec(call.Db(), QStringLiteral("UPDATE products SET nvps = ? WHERE id = ?"), {nvps, id});
    const std::pair<const char*, const char*> columns[] = {
        {"ProductName", "name"}, {"Article", "article"}, {"Description", "description"}};
    for (const auto& [key, column] : columns) {
      const QString value = NvpValue(nvps, QString::fromLatin1(key));
      if (!value.isEmpty())
        Exec(call.Db(), QStringLiteral("UPDATE products SET %1 = ? WHERE id = ?").arg(QString::fromLatin1(column)), {value, id});
    }
    tx.Commit();
    return Reply::Result(id);
  });

  addHeavyRoute("POST", QStringLiteral("browser/publishproduct"), true,
                [this](Call& call) { return publishProduct(call); });

  addRoute("GET", QStringLiteral("browser/seqnumber/{}"), true, [](Call& call) {
    const int id = call.ArgInt(0);
    if (!kSequenceIds.contains(id)) throw HttpError{400, QStringLiteral("Illegal sequence ID: %1").arg(id)};
    if (kProductNumberSequences.contains(id) && !call.User().Allow(rOffice)) call.Require(rPublish);
    Transaction tx(call.Db());
    const int value = nextSequence(call.Db(), id);
    tx.Commit();
    return Reply::Result(value);
  });

  addRoute("GET", QStringLiteral("browser/holidays"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT prodsiteid, daymonth, description FROM holidays ORDER BY prodsiteid, rowid"));
    return Reply::Table(ToTable(q, {{QStringLiteral("ProdSiteID"), FieldType::Integer},
                                    {QStringLiteral("daymonth"), FieldType::String},
                                    {QStringLiteral("Description"), FieldType::String}}));
  });

  addRoute("GET", QStringLiteral("browser/leadtimes"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT officeid, days, description FROM leadtimes ORDER BY officeid, days"));
    return Reply::Table(ToTable(q, {{QStringLiteral("OfficeID"), FieldType::Integer},
                                    {QStringLiteral("Days"), FieldType::Integer},
                                    {QStringLiteral("Description"), FieldType::String}}));
  });

  addRoute("GET", QStringLiteral("browser/mypricelists"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT listno, xml FROM pricelists WHERE companyid IN (0, ?) ORDER BY listno"),
                       {call.User().TrnCoID});
    return Reply::Table(ToTable(q, {{QStringLiteral("ListNo"), FieldType::Integer}, {QStringLiteral("XML"), FieldType::String}}));
  });

  addRoute("GET", QStringLiteral("browser/officebycompany"), true, [](Call& call) {
    // A company the server does not know has nothing to protect: no row, for every user (the
    // business documents ask for the sales offices' own companies, which customers may print).
    const int asked = call.QueryInt(QStringLiteral("CompanyID"), 0);
    QSqlQuery known = Exec(call.Db(), QStringLiteral("SELECT 1 FROM companies WHERE id = ?"), {asked});
    const int company = asked != 0 && !known.next() ? asked : companyParam(call, QStringLiteral("CompanyID"));
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT o.name, o.address, o.postcode, o.city, o.countryid, o.phone, "
                                      "o.email, o.vat, o.officerec, o.currencyid FROM companies c "
                                      "JOIN offices o ON o.id = c.officeid WHERE c.id = ?"),
                       {company});
    return Reply::Table(ToTable(q, {{QStringLiteral("name"), FieldType::String},
                                    {QStringLiteral("address"), FieldType::String},
                                    {QStringLiteral("postcode"), FieldType::String},
                                    {QStringLiteral("city"), FieldType::String},
                                    {QStringLiteral("countryid"), FieldType::Integer},
                                    {QStringLiteral("phone"), FieldType::String},
                                    {QStringLiteral("email"), FieldType::String},
                                    {QStringLiteral("vat"), FieldType::String},
                                    {QStringLiteral("officerec"), FieldType::String},
                                    {QStringLiteral("CurrencyID"), FieldType::Integer}}));
  });

  addRoute("GET", QStringLiteral("browser/template"), true, [](Call& call) {
    // The standard set (variant 0) and the caller's company's own: another company's frames are its own.
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT content, variant FROM templates WHERE name = ? AND variant IN (0, ?) ORDER BY variant"),
                       {call.Query(QStringLiteral("Name")), call.User().TrnCoID});
    return Reply::Table(ToTable(q, {{QStringLiteral("content"), FieldType::String}, {QStringLiteral("variant"), FieldType::Integer}}));
  });

  addRoute("GET", QStringLiteral("browser/mypartners"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT p.partnerid, c.name, p.status FROM partners p JOIN companies c "
                                      "ON c.id = p.partnerid WHERE p.companyid = ? ORDER BY c.name"),
                       {call.User().TrnCoID});
    return Reply::Table(ToTable(q, {{QStringLiteral("CID"), FieldType::Integer},
                                    {QStringLiteral("Name"), FieldType::String},
                                    {QStringLiteral("Status"), FieldType::String}}));
  });

  // A company's products, however many: read on a worker.
  addDatabaseRoute("GET", QStringLiteral("browser/productnamesbycompany"), true, [](Call& call) {
    const int company = companyParam(call, QStringLiteral("CompanyID"));
    QSqlQuery q = Exec(call.Db(), QLatin1String(indexed::kCompanyProductNames), {company});
    return Reply::Table(ToTable(q, {{QStringLiteral("ProdName"), FieldType::String}}));
  });

  addDatabaseRoute("GET", QStringLiteral("browser/productbuildupsbycompany"), true, [](Call& call) {
    int company = call.User().TrnCoID;
    const int brv = call.QueryInt(QStringLiteral("BrvCompId"), 0);
    if (brv != 0 && brv != call.User().BrvCoID) {
      call.Require(rOffice);
      QSqlQuery c = Exec(call.Db(), QStringLiteral("SELECT id FROM companies WHERE brvcoid = ?"), {brv});
      company = c.next() ? c.value(0).toInt() : 0;
    }
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT buildup, group_concat(prodno, ', ') FROM products WHERE ownerid = ? "
                                      "AND buildup <> '' GROUP BY buildup ORDER BY buildup"),
                       {company});
    return Reply::Table(ToTable(q, {{QStringLiteral("Buildup"), FieldType::String}, {QStringLiteral("prods"), FieldType::String}}));
  });

  addRoute("GET", QStringLiteral("browser/previoussites"), true, [](Call& call) {
    VisibleProduct(call, call.QueryInt(QStringLiteral("ProdId")));
    return Reply::Result(QString());  // the local server runs no production
  });

  // The component search is the Plus right's: its token goes to no one else.
  addRoute("GET", QStringLiteral("browser/nexaraccesstoken"), true, [](Call& call) {
    call.Require(rPlus);
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT value FROM settings WHERE key = 'nexartoken'"));
    const QString token = q.next() ? q.value(0).toString() : QString();
    if (token.isEmpty()) return Reply::Json({});
    return Reply::Result(token);
  });

  // Every call adds a row: the sum grows with the calls, read on a worker.
  addDatabaseRoute("POST", QStringLiteral("browser/lognexarparts"), true, [](Call& call) {
    const int prodId = int(call.BodyInt(QStringLiteral("ProdId")));
    const int qty = int(call.BodyInt(QStringLiteral("Qty")));
    if (qty < 0) throw HttpError{400, QStringLiteral("The field \"Qty\" must not be negative")};
    VisibleProduct(call, prodId);
    Exec(call.Db(), QStringLiteral("INSERT INTO nexarlog VALUES(?, ?, ?, ?)"),
         {prodId, qty, call.User().LicenseID, QDateTime::currentSecsSinceEpoch()});
    QSqlQuery q = Exec(call.Db(), QLatin1String(indexed::kProductLoggedParts), {prodId});
    q.next();
    return Reply::Result(q.value(0).toInt());
  });

  // The body is parsed and stored on a worker.
  addDatabaseRoute("POST", QStringLiteral("browser/createshare"), true, [](Call& call) {
    call.Body();
    Transaction tx(call.Db());  // the product checked is the one shared
    const ShareTerms terms = ShareTermsOf(call, 0);
    const int partner = terms.partner;
    const QString number = call.BodyString(QStringLiteral("ProductNumber"));
    QSqlQuery p = Exec(call.Db(), QStringLiteral("SELECT id FROM products WHERE prodno = ?"), {number});
    if (!p.next()) throw HttpError{404, QStringLiteral("Product %1 not found").arg(number)};
    // Who published a product for another owner may share it back to its own company.
    const int productId = p.value(0).toInt();
    QSqlQuery pub = Exec(call.Db(), QStringLiteral("SELECT publisherid FROM products WHERE id = ?"), {productId});
    const bool publisherBack = partner == call.User().TrnCoID && pub.next() &&
                               pub.value(0).toInt() == call.User().LicenseID && call.User().Allow(rPublish);
    ProductRow row;
    if (publisherBack) {
      FindProduct(call.Db(), productId, row);
    } else {
      row = VisibleProduct(call, productId);
      RequireModify(call, row);
    }
    if (partner == row.ownerid)
      throw HttpError{400, QStringLiteral("A product is not shared with the company that owns it")};
    QSqlQuery c = Exec(call.Db(), QStringLiteral("SELECT name FROM companies WHERE id = ?"), {row.ownerid});
    const QString ownerName = c.next() ? c.value(0).toString() : QString();
    QSqlQuery ins = Exec(call.Db(), QStringLiteral("INSERT INTO shares(partnerid, ownerid, ownername, productnumber, "
                                                   "productalias, scope, expiredate) VALUES(?, ?, ?, ?, ?, ?, ?)"),
                         {partner, row.ownerid, ownerName, number, terms.alias, terms.scope, terms.expire});
    const int id = ins.lastInsertId().toInt();
    tx.Commit();
    return Reply::Result(id);
  });

  addRoute("DELETE", QStringLiteral("browser/share/{}"), true, [](Call& call) {
    const int id = call.ArgInt(0);
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT ownerid FROM shares WHERE id = ?"), {id});
    if (!q.next()) throw HttpError{404, QStringLiteral("Share %1 not found").arg(id)};
    if (q.value(0).toInt() != call.User().TrnCoID || !call.User().Allow(rPublish)) call.Require(rOffice);
    q.finish();
    Exec(call.Db(), QStringLiteral("DELETE FROM shares WHERE id = ?"), {id});
    return Reply::Result(true);
  });

  addRoute("GET", QStringLiteral("browser/folders"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT id, parentid, name FROM folders WHERE companyid IN (0, ?) ORDER BY id"),
                       {call.User().TrnCoID});
    return Reply::Table(ToTable(q, {{QStringLiteral("FolderID"), FieldType::Integer},
                                    {QStringLiteral("ParentID"), FieldType::Integer},
                                    {QStringLiteral("Name"), FieldType::String}}));
  });

  // browser/shares and browser/folderproducts: ResourcesProductBrowser.cpp

  const auto folderEdit = [](bool add) {
    return [add](Call& call) {
      const int folder = int(call.BodyInt(QStringLiteral("FolderId")));
      const int product = int(call.BodyInt(QStringLiteral("ProductId")));
      QSqlQuery f = Exec(call.Db(), QStringLiteral("SELECT companyid FROM folders WHERE id = ?"), {folder});
      if (!f.next() || folder < 100) throw HttpError{404, QStringLiteral("Folder %1 not found").arg(folder)};
      if (f.value(0).toInt() != call.User().TrnCoID) call.Require(rOffice);
      else if (!call.User().Allow(rOffice)) call.Require(rPublish);  // the company's folders are the publishers'
      f.finish();
      VisibleProduct(call, product);
      if (add)
        Exec(call.Db(), QStringLiteral("INSERT OR IGNORE INTO folderproducts VALUES(?, ?)"), {folder, product});
      else
        Exec(call.Db(), QStringLiteral("DELETE FROM folderproducts WHERE folderid = ? AND productid = ?"), {folder, product});
      return Reply::Result(true);
    };
  };
  addRoute("POST", QStringLiteral("browser/addproducttofolder"), true, folderEdit(true));
  addRoute("POST", QStringLiteral("browser/removeproductfromfolder"), true, folderEdit(false));
}

}  // namespace server
