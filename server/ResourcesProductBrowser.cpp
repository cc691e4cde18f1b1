// What the product browser lists: folders' products with their share state, orders and dates,
// shares (also edited), and the office's companies for choosing a product owner.
#include "AppServer.h"
#include "IndexedStatements.h"

#include <QDateTime>
#include <QJsonValue>
#include <QSqlError>
#include <QSqlQuery>

namespace server {

namespace {

double today() {
  return DayNumber(QDateTime::currentSecsSinceEpoch());
}

// The product columns every folder answers. Bound values, in order: the user's company five
// times (share state twice, folders, reorder count, last ordered, requisition numbers) and once
// more for the last shipment; see kProductBinds.
const char* const kProductSelect =
    "SELECT p.id, p.prodno, p.name, p.article, p.description, p.typeid, p.ownerid, c.name, u.username, "
    // 2: shared to the user by a partner; 1: the user's company shared it; 0: not shared
    "CASE WHEN p.ownerid <> :co AND EXISTS(SELECT 1 FROM shares s WHERE s.partnerid = :co "
    "  AND s.productnumber = p.prodno AND (s.expiredate = 0 OR s.expiredate >= :today)) THEN 2 "
    "  WHEN EXISTS(SELECT 1 FROM shares s WHERE s.ownerid = :co AND s.productnumber = p.prodno) THEN 1 "
    "  ELSE 0 END, "
    "CASE WHEN p.typeid = 35 THEN 1 ELSE 0 END, "
    "(SELECT group_concat(fp.folderid) FROM folderproducts fp JOIN folders f ON f.id = fp.folderid "
    "  WHERE fp.productid = p.id AND f.companyid IN (0, :co)), "
    "(SELECT count(*) FROM positions po JOIN orders o ON o.id = po.orderid "
    "  WHERE po.productid = p.id AND o.companyid = :co), "
    "(SELECT max(o.orderdate) / 86400.0 + 25569.0 FROM positions po JOIN orders o ON o.id = po.orderid "
    "  WHERE po.productid = p.id AND o.companyid = :co), "
    "(SELECT max(b.shipdate) / 86400.0 + 25569.0 FROM manufbatches b WHERE b.productid = p.id "
    "  AND p.ownerid = :co), "
    "(SELECT group_concat(DISTINCT o.customerordernumber) FROM positions po JOIN orders o "
    "  ON o.id = po.orderid WHERE po.productid = p.id AND o.companyid = :co AND o.customerordernumber <> ''), "
    "p.prodcmt "
    "FROM products p LEFT JOIN companies c ON c.id = p.ownerid LEFT JOIN users u ON u.licenseid = p.publisherid ";

// Products the company may see: its own and those shared to it (office users see all).
const char* const kVisible =
    "(:office = 1 OR p.ownerid = :co OR EXISTS(SELECT 1 FROM shares s WHERE s.partnerid = :co "
    "AND s.productnumber = p.prodno AND (s.expiredate = 0 OR s.expiredate >= :today)))";

FieldList productFields() {
  return {{QStringLiteral("ProductID"), FieldType::Integer},
          {QStringLiteral("ProductNumber"), FieldType::String},
          {QStringLiteral("CustomerProductName"), FieldType::String},
          {QStringLiteral("Article"), FieldType::String},
          {QStringLiteral("Description"), FieldType::String},
          {QStringLiteral("ProductTypeID"), FieldType::Integer},
          {QStringLiteral("ownerid"), FieldType::Integer},
          {QStringLiteral("ownername"), FieldType::String},
          {QStringLiteral("publishername"), FieldType::String},
          {QStringLiteral("ShareState"), FieldType::Integer},
          {QStringLiteral("IsGlobal"), FieldType::Boolean},
          {QStringLiteral("Folders"), FieldType::String},
          {QStringLiteral("ReorderCount"), FieldType::Integer},
          {QStringLiteral("LastOrdered"), FieldType::Float},
          {QStringLiteral("LastShipped"), FieldType::Float},
          {QStringLiteral("ReqNos"), FieldType::String},
          {QStringLiteral("CmtPopup"), FieldType::String}};
}

QSqlQuery productQuery(Call& call, const QString& where, int folder) {
  QSqlQuery q(call.Db());
  if (!q.prepare(QString::fromLatin1(kProductSelect) + where + QStringLiteral(" ORDER BY p.prodno")))
    ThrowDatabaseError(q.lastError(), q.lastQuery());
  q.bindValue(QStringLiteral(":co"), call.User().TrnCoID);
  q.bindValue(QStringLiteral(":today"), today());
  if (where.contains(QStringLiteral(":office"))) q.bindValue(QStringLiteral(":office"), call.User().Allow(rOffice) ? 1 : 0);
  if (where.contains(QStringLiteral(":folder"))) q.bindValue(QStringLiteral(":folder"), folder);
  if (!q.exec()) ThrowDatabaseError(q.lastError(), q.lastQuery());
  return q;
}

const QStringList kScopes = {QStringLiteral("Quote"), QStringLiteral("Order"), QStringLiteral("Manuf"),
                             QStringLiteral("None")};
constexpr qsizetype kMaxAliasChars = 255;

}  // namespace

ShareTerms ShareTermsOf(Call& call, int currentPartner) {
  ShareTerms terms;
  terms.partner = int(call.BodyInt(QStringLiteral("PartnerId"), false, currentPartner));
  if (terms.partner <= 0) terms.partner = currentPartner;
  QSqlQuery c = Exec(call.Db(), QStringLiteral("SELECT 1 FROM companies WHERE id = ?"), {terms.partner});
  if (!c.next()) throw HttpError{400, QStringLiteral("Unknown partner company %1").arg(terms.partner)};
  terms.alias = call.BodyString(QStringLiteral("ProductAlias"), false);
  if (terms.alias.size() > kMaxAliasChars)
    throw HttpError{413, QStringLiteral("A product alias may have at most %1 characters, not %2")
                             .arg(kMaxAliasChars)
                             .arg(terms.alias.size())};
  terms.scope = call.BodyString(QStringLiteral("ScopeOfVisibility"));
  if (!kScopes.contains(terms.scope))
    throw HttpError{400, QStringLiteral("The field \"ScopeOfVisibility\" must be Quote, Order, Manuf or None")};
  const QJsonValue expire = call.Body().value(QStringLiteral("ExpireDate"));
  constexpr double kLastDay = 2958465;  // 31.12.9999, the last day a date field shows
  if (!expire.isUndefined() && (!expire.isDouble() || expire.toDouble() < 0))
    throw HttpError{400, QStringLiteral("The field \"ExpireDate\" must be a day number, not negative")};
  if (expire.toDouble() > kLastDay)
    throw HttpError{
        400, QStringLiteral("The field \"ExpireDate\" must be a day number up to %1 (31.12.9999)")
                 .arg(qint64(kLastDay))};
  terms.expire = expire.toDouble();
  return terms;
}

void AppServer::registerProductBrowserRoutes() {
  // The lists grow with the products and shares: read on a worker.
  addDatabaseRoute("GET", QStringLiteral("browser/folderproducts"), true, [](Call& call) {
    const int folder = call.QueryInt(QStringLiteral("FolderId"));
    QSqlQuery f = Exec(call.Db(), QStringLiteral("SELECT companyid FROM folders WHERE id = ?"), {folder});
    if (!f.next()) throw HttpError{404, QStringLiteral("Folder %1 not found").arg(folder)};
    if (f.value(0).toInt() != 0 && f.value(0).toInt() != call.User().TrnCoID) call.Require(rOffice);
    QString where;
    // The company's own products: those it never ordered, and those it did.
    const QString ordered = QStringLiteral(
        "EXISTS(SELECT 1 FROM positions po JOIN orders o ON o.id = po.orderid "
        "WHERE po.productid = p.id AND o.companyid = :co)");
    if (folder == 1)  // "Never ordered"
      where = QStringLiteral("WHERE p.ownerid = :co AND NOT ") + ordered;
    else if (folder == 4)  // "Ordered"
      where = QStringLiteral("WHERE p.ownerid = :co AND ") + ordered;
    else if (folder == 2)  // "Shared with me": what partners share with the company, not expired
      where = QStringLiteral(
          "WHERE p.ownerid <> :co AND EXISTS(SELECT 1 FROM shares s WHERE s.partnerid = :co "
          "AND s.productnumber = p.prodno AND (s.expiredate = 0 OR s.expiredate >= :today))");
    else  // a folder's members; the fixed folders are shared by all, so only visible products
      where = QStringLiteral("WHERE p.id IN (SELECT productid FROM folderproducts WHERE folderid = :folder) AND ") +
              QString::fromLatin1(kVisible);
    QSqlQuery q = productQuery(call, where, folder);
    return Reply::Table(ToTable(q, productFields()));
  });

  addDatabaseRoute("GET", QStringLiteral("browser/shares"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(),
                       QLatin1String(indexed::kCompanyShares),
                       {call.User().TrnCoID, call.User().TrnCoID});
    return Reply::Table(ToTable(q, {{QStringLiteral("ID"), FieldType::Integer},
                                    {QStringLiteral("PartnerId"), FieldType::Integer},
                                    {QStringLiteral("OwnerId"), FieldType::Integer},
                                    {QStringLiteral("OwnerName"), FieldType::String},
                                    {QStringLiteral("ProductNumber"), FieldType::String},
                                    {QStringLiteral("ProductAlias"), FieldType::String},
                                    {QStringLiteral("ScopeOfVisibility"), FieldType::String},
                                    {QStringLiteral("ExpireDate"), FieldType::Float},
                                    {QStringLiteral("PartnerName"), FieldType::String}}));
  });

  // Changes a share: partner, alias, scope and expiry. Only the owner company's users with the
  // publish right, or office users, may. The body is parsed and stored on a worker.
  addDatabaseRoute("PUT", QStringLiteral("browser/share/{}"), true, [](Call& call) {
    const int id = call.ArgInt(0);
    call.Body();
    Transaction tx(call.Db());  // the share checked is the share changed
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT ownerid, partnerid, productnumber FROM shares WHERE id = ?"), {id});
    if (!q.next()) throw HttpError{404, QStringLiteral("Share %1 not found").arg(id)};
    const ServerUser& user = call.User();
    if (!user.Allow(rOffice) && (q.value(0).toInt() != user.TrnCoID || !user.Allow(rPublish)))
      throw HttpError{403, QStringLiteral("You may not change the share of product %1").arg(q.value(2).toString())};
    const ShareTerms terms = ShareTermsOf(call, q.value(1).toInt());
    if (terms.partner == q.value(0).toInt())
      throw HttpError{400, QStringLiteral("A product is not shared with the company that owns it")};
    Exec(call.Db(),
         QStringLiteral("UPDATE shares SET partnerid = ?, productalias = ?, scope = ?, expiredate = ? WHERE id = ?"),
         {terms.partner, terms.alias, terms.scope, terms.expire, id});
    tx.Commit();
    return Reply::Result(true);
  });

  // The companies of a sales office whose name contains the search text; for office users only.
  // An empty search lists nothing.
  addRoute("GET", QStringLiteral("browser/officecompanies"), true, [](Call& call) {
    call.Require(rOffice);
    const QString search = call.Query(QStringLiteral("Search")).trimmed();
    int office = call.QueryInt(QStringLiteral("OfficeId"), 0);
    if (office <= 0) office = call.User().OfficeID;
    QString pattern = search;
    pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT brvcoid, id, name, officeid FROM companies WHERE ? <> '' AND officeid = ? "
                                      "AND name LIKE ? ESCAPE '\\' ORDER BY name LIMIT 500"),
                       {search, office, QStringLiteral("%") + pattern + QStringLiteral("%")});
    return Reply::Table(ToTable(q, {{QStringLiteral("BrvCoID"), FieldType::Integer},
                                    {QStringLiteral("TrnCoID"), FieldType::Integer},
                                    {QStringLiteral("Name"), FieldType::String},
                                    {QStringLiteral("OfficeID"), FieldType::Integer}}));
  });
}

// Browser seed: the fixed folders the browser shows, a share made by the demo company, and more
// companies of the first office for the owner search.
void SeedProductBrowser(QSqlDatabase& db) {
  // Ordered products have a folder of their own beside "Never ordered"; older databases get it too.
  Exec(db, QStringLiteral("INSERT OR IGNORE INTO folders VALUES(4, 0, 'Ordered', 0)"));
  QSqlQuery seeded = Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded-browser'"));
  if (seeded.next()) return;
  Transaction tx(db);
  Exec(db, QStringLiteral("INSERT OR IGNORE INTO folders VALUES(2, 0, 'Shared with me', 0)"));
  Exec(db, QStringLiteral("INSERT OR IGNORE INTO folders VALUES(3, 0, 'Wastebasket', 0)"));
  Exec(db, QStringLiteral("INSERT OR IGNORE INTO folders VALUES(5, 0, 'Shopping list', 0)"));
  // The partner has thrown its bracket away: the fixed folders are everyone's, their rows not.
  Exec(db, QStringLiteral("INSERT OR IGNORE INTO folderproducts VALUES(3, 6)"));
  // The demo company lets its partner quote the test fixture until the end of 2099.
  Exec(db, QStringLiteral("INSERT INTO shares(partnerid, ownerid, ownername, productnumber, productalias, scope, "
                          "expiredate) VALUES(2, 1, 'Demo Electronics AS', '100004', 'Fixture', 'Quote', ?)"),
       {DayNumber(QDateTime(QDate(2099, 12, 31), QTime(0, 0), Qt::UTC).toSecsSinceEpoch())});
  const char* const companies[] = {"Nordic Drives AS", "Fjord Sensors AS", "Demo 100% Test_Co"};
  for (const char* name : companies)
    Exec(db, QStringLiteral("INSERT INTO companies(name, brvcoid, officeid) VALUES(?, 0, 1)"), {QString::fromLatin1(name)});
  Exec(db, QStringLiteral("UPDATE companies SET brvcoid = 6000 + id WHERE brvcoid = 0 AND id > 3"));
  Exec(db, QStringLiteral("INSERT INTO companies(name, brvcoid, officeid) VALUES('Shenzhen Boards Ltd', 7001, 2)"));
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-browser', '1')"));
  tx.Commit();
}

}  // namespace server
