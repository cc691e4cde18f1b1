// The "browser" resources of the business: addresses and contacts, exchange rates, quotations,
// requests for quotation, job orders, a product's history, order confirmations, pack lists,
// production documents and the assembly providers.
#include "AppServer.h"
#include "IndexedStatements.h"
#include "orders/QuoteDetailData.h"
#include "utils/Iso3166.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace server {

namespace {

// clang-format off
const FieldList kQuotationFields = {
    {QStringLiteral("LicenseID"), FieldType::Integer},  {QStringLiteral("CurrencyID"), FieldType::Integer},
    {QStringLiteral("StackupID"), FieldType::Integer},  {QStringLiteral("ProductID"), FieldType::Integer},
    {QStringLiteral("ProdTypeID"), FieldType::Integer}, {QStringLiteral("CompanyID"), FieldType::Integer},
    {QStringLiteral("CountryID"), FieldType::Integer},  {QStringLiteral("QuoteNumber"), FieldType::String},
    {QStringLiteral("PriceList"), FieldType::String},   {QStringLiteral("Days"), FieldType::String},
    {QStringLiteral("Qty"), FieldType::String},         {QStringLiteral("Prices"), FieldType::String},
    {QStringLiteral("NVPs"), FieldType::String},        {QStringLiteral("ProdNVPs"), FieldType::String}};

// Dates of the job order are Unix seconds, as the callers write them.
const FieldList kJobOrderFields = {
    {QStringLiteral("ID"), FieldType::Integer},          {QStringLiteral("ParentID"), FieldType::Integer},
    {QStringLiteral("CategoryID"), FieldType::Integer},  {QStringLiteral("orderdate"), FieldType::Integer},
    {QStringLiteral("deliverydate"), FieldType::Integer},{QStringLiteral("Days"), FieldType::Integer},
    {QStringLiteral("ProductNo"), FieldType::String},    {QStringLiteral("office"), FieldType::Integer},
    {QStringLiteral("reserved"), FieldType::String},     {QStringLiteral("Status"), FieldType::String},
    {QStringLiteral("filenames"), FieldType::String},    {QStringLiteral("filetype"), FieldType::String},
    {QStringLiteral("pcbname"), FieldType::String},      {QStringLiteral("customer"), FieldType::String},
    {QStringLiteral("CustomerID"), FieldType::Integer},  {QStringLiteral("PositionID"), FieldType::Integer},
    {QStringLiteral("Active"), FieldType::Boolean}};

// One list serves three uses: the empty table of the GET, the columns of its result and the
// reading of posted rows. A change in order or type here therefore has to be matched by the
// statement kProductSupplierRfqs.
const FieldList kRfqFields = {
    {QStringLiteral("ID"), FieldType::Integer},          {QStringLiteral("OrderTypeID"), FieldType::Integer},
    {QStringLiteral("ProductID"), FieldType::Integer},   {QStringLiteral("RequesterID"), FieldType::Integer},
    {QStringLiteral("SupplierID"), FieldType::Integer},  {QStringLiteral("Sent"), FieldType::Float},
    {QStringLiteral("Quote"), FieldType::Integer},       {QStringLiteral("OK"), FieldType::Integer},
    {QStringLiteral("ReqComment"), FieldType::String},   {QStringLiteral("IPC"), FieldType::Integer},
    {QStringLiteral("Qtys"), FieldType::String},         {QStringLiteral("Days"), FieldType::String},
    {QStringLiteral("Prices"), FieldType::String},       {QStringLiteral("LicenseID"), FieldType::Integer},
    {QStringLiteral("ProdNVP"), FieldType::String},      {QStringLiteral("Active"), FieldType::Boolean}};
// clang-format on

int postedInt(const MemTable& t, int row, const char* name) {
  // QVariant::toInt gives 0 for a null cell or for text that is no number, so a caller of this
  // helper can't tell a missing value from a posted 0. The quotation insert relies on that:
  // ProductID 0 there means that the product has no ID yet.
  return PostedCell(t, row, QLatin1String(name)).toInt();
}
// A null cell becomes the empty string, which is why the one text that has to be present,
// QuoteNumber, is tested with isEmpty() by its caller.
QString postedText(const MemTable& t, int row, const char* name) {
  return PostedCell(t, row, QLatin1String(name)).toString();
}

// A row that names a user must name the caller, unless the caller is an office user.
void requireOwnLicense(const Call& call, int licenseId) {
  // The row loops call this inside their transaction and before the row's insert: one foreign
  // licence ends the whole post, since the throw leaves before tx.Commit().
  if (licenseId != call.User().LicenseID && !call.User().Allow(rOffice))
    throw HttpError{403, QStringLiteral("You may not store data for another user")};
}

// A quotation's lead times and quantities are positive whole numbers, and each price cell it holds
// is positive (its start charge not negative): an order is later checked against these cells.
void requirePositiveQuotation(const MemTable& rows, int r) {
  // Empty parts are skipped, so "5,,10" is read as the two items 5 and 10, and an empty field has
  // no item to reject.
  for (const char* field : {"Days", "Qty"})
    for (const QString& item : postedText(rows, r, field).split(u',', Qt::SkipEmptyParts)) {
      // The spaces around an item are dropped: "5, 10" passes, while "2.5", "0" and "-3" give
      // error 400. A failed toInt returns 0 and so already meets the first test; toInt runs before
      // ok is read, because || evaluates its left side first.
      bool ok = false;
      if (item.trimmed().toInt(&ok) <= 0 || !ok)
        throw HttpError{400, QStringLiteral("The field \"%1\" must list positive whole numbers, not \"%2\"")
                                 .arg(QLatin1String(field), item)};
    }
  // A start charge of 0 is accepted and a price of 0 is not. The message names the cell by its day
  // and quantity, so the user can find it in the price grid.
  for (const StoredQuotePrice& cell : ReadStoredQuotePrices(postedText(rows, r, "Prices")))
    if (cell.Price <= 0 || cell.Start < 0)
      throw HttpError{400, QStringLiteral("The price of cell %1%2 must be positive").arg(cell.Day).arg(cell.Qty)};
}

// Whose orders, quotations and pack lists a caller sees: the own company's, or all for an office user.
bool ownsCompanyData(const Call& call, int companyId) {
  // Handlers that fetch a single record call this after reading the record's company and answer
  // 403 on false. The list queries apply the same rule in SQL instead, as "(? OR o.companyid = ?)"
  // does in the order history, so that foreign rows are left out without an error.
  return companyId == call.User().TrnCoID || call.User().Allow(rOffice);
}

// The day is taken in UTC, so the text doesn't depend on the server's time zone. Day and month
// have no leading zero: 86400 gives "2.1.1970". A null date read as 0 would print as "1.1.1970",
// so a date that may be null has to be tested before the call.
QString dayMonthYear(qint64 unixSeconds) {
  return QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC).date().toString(QStringLiteral("d.M.yyyy"));
}

}  // namespace

// Each handler is a lambda without captures from the server: what it needs comes from the Call
// (user, database, parameters, body), and a refusal is thrown as an HttpError. The usual order is
// to read the parameters, check what the caller may see, then query and reply. ToTable is given
// field names that often differ from the SQL columns, or stand for expressions without an alias,
// so columns and fields pair up by position: a column added to a SELECT needs its field at the
// same place in the list.
void AppServer::registerBusinessRoutes() {
  // --- addresses, contacts, rates ---------------------------------------------------------------

  // One row per address and contact pair; an address without contacts gives one row without them.
  addRoute("GET", QStringLiteral("browser/addresses"), true, [](Call& call) {
    // The company is taken from the signed-in user and not from a parameter, so a caller can't ask
    // for another company's addresses here; this holds for office users too.
    QSqlQuery q = Exec(call.Db(),
                       QLatin1String(indexed::kCompanyAddresses),
                       {call.User().TrnCoID});
    // The fields from AttID on describe the contact and repeat for each contact of an address,
    // while the address fields before them stay the same from row to row.
    return Reply::Table(ToTable(q, {{QStringLiteral("AddrID"), FieldType::Integer},
                                    {QStringLiteral("AddrName"), FieldType::String},
                                    {QStringLiteral("Address"), FieldType::String},
                                    {QStringLiteral("postcode"), FieldType::String},
                                    {QStringLiteral("cityname"), FieldType::String},
                                    {QStringLiteral("countryid"), FieldType::Integer},
                                    {QStringLiteral("AddrType"), FieldType::Integer},
                                    {QStringLiteral("Delivery"), FieldType::Boolean},
                                    {QStringLiteral("Invoice"), FieldType::Boolean},
                                    {QStringLiteral("BrvCoActive"), FieldType::Boolean},
                                    {QStringLiteral("AddrActive"), FieldType::Boolean},
                                    {QStringLiteral("AttID"), FieldType::Integer},
                                    {QStringLiteral("AttName"), FieldType::String},
                                    {QStringLiteral("Title"), FieldType::String},
                                    {QStringLiteral("AttActive"), FieldType::Boolean}}));
  });

  // Like the address list, this is bound to the caller's own company. AddrID and AttID are the
  // values that browser/contactinfo takes as AddrId and AttId.
  addRoute("GET", QStringLiteral("browser/contactpersons"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(),
                       QLatin1String(indexed::kCompanyContacts),
                       {call.User().TrnCoID});
    return Reply::Table(ToTable(q, {{QStringLiteral("tarnislicenseid"), FieldType::Integer},
                                    {QStringLiteral("firstname"), FieldType::String},
                                    {QStringLiteral("departmentname"), FieldType::String},
                                    {QStringLiteral("AddrID"), FieldType::Integer},
                                    {QStringLiteral("AttID"), FieldType::Integer}}));
  });

  addRoute("GET", QStringLiteral("browser/contactinfo"), true, [](Call& call) {
    // AttId may be left out: with 0 the address is still returned, only without a contact's name
    // unless a contact has that ID.
    const int addrId = call.QueryInt(QStringLiteral("AddrId"));
    const int attId = call.QueryInt(QStringLiteral("AttId"), 0);
    // The owner is read first, so that a foreign address is refused before its content is fetched.
    // An address that doesn't exist passes this test and ends as an empty table from the second
    // query, not as an error.
    QSqlQuery owner = Exec(call.Db(), QStringLiteral("SELECT companyid FROM addresses WHERE id = ?"), {addrId});
    if (owner.next() && !ownsCompanyData(call, owner.value(0).toInt()))
      throw HttpError{403, QStringLiteral("The address %1 belongs to another company").arg(addrId)};
    // The contact's conditions stand in the ON clause: a contact that is unknown or belongs to
    // another address leaves the row in place with an empty name. In the WHERE clause they would
    // remove the address itself. The contact's ID is bound first because its placeholder comes
    // first in the text.
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT COALESCE(c.firstname, ''), a.name, a.address, a.countryid, a.cityname, "
                                      "a.postcode FROM addresses a LEFT JOIN contacts c ON c.id = ? AND c.addrid = a.id "
                                      "WHERE a.id = ?"),
                       {attId, addrId});
    return Reply::Table(ToTable(q, {{QStringLiteral("AttName"), FieldType::String},
                                    {QStringLiteral("AddrName"), FieldType::String},
                                    {QStringLiteral("address"), FieldType::String},
                                    {QStringLiteral("countryid"), FieldType::Integer},
                                    {QStringLiteral("cityname"), FieldType::String},
                                    {QStringLiteral("postcode"), FieldType::String}}));
  });

  addRoute("GET", QStringLiteral("browser/exchangerates"), true, [](Call& call) {
    // No filter by company or office is applied: each caller gets the rates of all offices, sorted
    // so that the currencies of one office stand together.
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT officeid, currencyid, rate FROM exchangerates ORDER BY officeid, currencyid"));
    return Reply::Table(ToTable(q, {{QStringLiteral("OfficeID"), FieldType::Integer},
                                    {QStringLiteral("CurrencyID"), FieldType::Integer},
                                    {QStringLiteral("Rate"), FieldType::Float}}));
  });

  addRoute("GET", QStringLiteral("browser/shenzhenpricelists"), true, [](Call& call) {
    // The lists are found through the production site of the offices in that city, so no site
    // number is fixed in the code. The join gives a list number once for each matching office, and
    // an office without a site matches nothing.
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT s.listno FROM sitepricelists s JOIN offices o ON o.prodsiteid = s.prodsiteid "
                                      "WHERE o.city = 'Shenzhen' ORDER BY s.listno"));
    QStringList numbers;
    while (q.next()) numbers.append(q.value(0).toString());
    // The answer is one text such as "12,15" rather than a table; without a matching list it is
    // the empty string.
    return Reply::Result(numbers.join(u','));
  });

  // --- quotations -------------------------------------------------------------------------------

  addRoute("GET", QStringLiteral("browser/insertmquotation"), true, [](Call&) {
    // The reply has the columns but no rows. The POST on the same path reads its rows with the
    // same field list, so a caller can fill this table and send it back.
    return Reply::Table(EmptyTable(kQuotationFields));
  });

  // A quotation is stored for ordering against it: who may order (or an office user) stores one.
  addDatabaseRoute("POST", QStringLiteral("browser/insertmquotation"), true, [](Call& call) {
    if (!call.User().Allow(rOffice)) call.Require(rPurchase);
    // The right to purchase is asked for before the body is read, so a caller without it gets no
    // messages about the content of the rows.
    const MemTable rows = PostedRows(call, kQuotationFields);
    // The transaction spans the checks and inserts of all rows. When the third row is refused, the
    // throw skips tx.Commit(), and the two rows inserted before it are not committed either.
    Transaction tx(call.Db());
    // Only the ID of the row inserted last is returned, whatever the number of rows; a post
    // without rows returns 0.
    int lastId = 0;
    QSet<QString> ownNumbers;
    for (int r = 0; r < rows.RecordCount(); ++r) {
      requireOwnLicense(call, postedInt(rows, r, "LicenseID"));
      requirePositiveQuotation(rows, r);
      const QString number = postedText(rows, r, "QuoteNumber");
      // browser/quotation compares the stored number exactly with a number without dashes, so a
      // number stored with dashes would not be found by it.
      if (number.isEmpty() || number.contains(u'-'))
        throw HttpError{400, QStringLiteral("The field \"QuoteNumber\" must be the number without dashes")};
      // Read into a variable because the same value is checked and then stored; a product of 0
      // goes into the table as 0, and the joins of browser/quotation then find no product for it.
      const int productId = postedInt(rows, r, "ProductID");
      if (productId > 0) VisibleProduct(call, productId);  // 0: a modified copy that has no ID yet
      // A quotation number is the company's that stored it first: another company's row under it
      // would stand in for that company's quotation. (Each number is looked up once per call.)
      if (!ownNumbers.contains(number)) {
        // No row means that the number is still free, and this call's insert then makes it the
        // caller's. Office users are not exempt here, unlike in requireOwnLicense: the company is
        // compared for each caller, since browser/quotation decides whose quotation it is by the
        // first stored row.
        QSqlQuery first = Exec(call.Db(), QLatin1String(indexed::kQuotationOwner), {number});
        if (first.next() && first.value(0).toInt() != call.User().TrnCoID)
          throw HttpError{
              409, QStringLiteral("The quotation number %1 belongs to another company").arg(number)};
        // Later rows of the post under the same number skip the lookup. That holds because the
        // number was found free or the caller's own, and both the check and the inserts run in one
        // transaction.
        ownNumbers.insert(number);
      }
      // The owning company (trncoid) and the time come from the server, not from the posted row.
      // The posted CompanyID goes into a column of its own and has no part in later ownership
      // tests. The sixteen values must keep the order of the column list.
      QSqlQuery ins = Exec(call.Db(),
                           QStringLiteral("INSERT INTO quotations(licenseid, currencyid, stackupid, productid, prodtypeid, "
                                          "companyid, countryid, quotenumber, pricelist, days, qty, prices, nvps, prodnvps, "
                                          "trncoid, created) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {postedInt(rows, r, "LicenseID"), postedInt(rows, r, "CurrencyID"), postedInt(rows, r, "StackupID"),
                            productId, postedInt(rows, r, "ProdTypeID"), postedInt(rows, r, "CompanyID"),
                            postedInt(rows, r, "CountryID"), number, postedText(rows, r, "PriceList"),
                            postedText(rows, r, "Days"), postedText(rows, r, "Qty"), postedText(rows, r, "Prices"),
                            postedText(rows, r, "NVPs"), postedText(rows, r, "ProdNVPs"), call.User().TrnCoID,
                            QDateTime::currentSecsSinceEpoch()});
      lastId = ins.lastInsertId().toInt();
    }
    tx.Commit();
    return Reply::Result(lastId);
  });

  // A stored quotation by its number without dashes: the caller's company's, or any for an office user.
  // Its rows grow with every quotation stored: read on a worker.
  addDatabaseRoute("GET", QStringLiteral("browser/quotation"), true, [](Call& call) {
    // The number has to be given as it was stored, without dashes; nothing is removed from it
    // here.
    const QString number = call.Query(QStringLiteral("QuoteNo"));
    if (number.isEmpty()) throw HttpError{400, QStringLiteral("The parameter \"QuoteNo\" is missing")};
    // The inner SELECT finds the company that stored the number first, the outer one takes that
    // company's newest row. With rows 5 and 9 of company A and row 12 of company B, it settles on
    // A and returns row 9. The number is bound twice, once for each SELECT. The LEFT JOINs keep a
    // quotation whose product is 0 or whose user is gone; those columns are then null or empty.
    QSqlQuery q = Exec(
        call.Db(),
        QStringLiteral(
            "SELECT q.id, c.name, COALESCE(u.username, ''), o.name, oc.name, p.ownerid, q.nvps, "
            "q.prodnvps, q.prices, q.licenseid, COALESCE(u.username, ''), q.quotenumber, "
            "q.currencyid, q.productid, q.trncoid FROM quotations q "
            "LEFT JOIN users u ON u.licenseid = q.licenseid "
            "LEFT JOIN companies c ON c.id = q.trncoid "
            "LEFT JOIN offices o ON o.id = c.officeid "
            "LEFT JOIN products p ON p.id = q.productid "
            "LEFT JOIN companies oc ON oc.id = p.ownerid "
            "WHERE q.quotenumber = ? AND q.trncoid = (SELECT trncoid FROM quotations "
            "WHERE quotenumber = ? ORDER BY id LIMIT 1) ORDER BY q.id DESC LIMIT 1"),
        {number, number});
    // The query gives fifteen columns and the table has fourteen fields: the last column, trncoid,
    // serves the ownership test only. The user's name is selected twice because it fills both
    // Contact and UserName.
    MemTable table = EmptyTable({{QStringLiteral("QuoteID"), FieldType::Integer},
                                 {QStringLiteral("Company"), FieldType::String},
                                 {QStringLiteral("Contact"), FieldType::String},
                                 {QStringLiteral("Office"), FieldType::String},
                                 {QStringLiteral("Owner"), FieldType::String},
                                 {QStringLiteral("OwnerID"), FieldType::Integer},
                                 {QStringLiteral("nvps"), FieldType::String},
                                 {QStringLiteral("ProdNVPs"), FieldType::String},
                                 {QStringLiteral("Prices"), FieldType::String},
                                 {QStringLiteral("LicID"), FieldType::Integer},
                                 {QStringLiteral("UserName"), FieldType::String},
                                 {QStringLiteral("QuoteNumber"), FieldType::String},
                                 {QStringLiteral("CurrID"), FieldType::Integer},
                                 {QStringLiteral("ProductID"), FieldType::Integer}});
    // An unknown number is not an error: the reply is then the table without rows. A quotation of
    // another company, in contrast, gives 403.
    if (q.next()) {
      if (!ownsCompanyData(call, q.value(14).toInt()))
        throw HttpError{403, QStringLiteral("The quotation %1 belongs to another company").arg(number)};
      table.Append();
      // The loop ends at the table's field count, so column 14 with the owning company is not
      // copied into the reply.
      for (int c = 0; c < table.FieldCount(); ++c) table.SetCell(0, c, q.value(c));
      table.MarkAllLoaded();
    }
    return Reply::Table(table);
  });

  // The lists of quotations may be long: read on a worker, not on the serving thread.
  addDatabaseRoute("GET", QStringLiteral("browser/prodquotes"), true, [](Call& call) {
    // Seeing the product is the first condition; being of the company that holds the quotation, or
    // an office user, is the second. A product may be visible to callers of several companies, so
    // the first test alone would not be enough.
    const ProductRow row = VisibleProduct(call, call.QueryInt(QStringLiteral("ProdId")));
    const bool all = call.User().Allow(rOffice);
    // The flag and the company are bound together so that the database does the filtering; rows of
    // other companies are not read here and thrown away.
    QSqlQuery q = Exec(call.Db(),
                       QLatin1String(indexed::kProductQuotes),
                       {row.id, all, call.User().TrnCoID});
    return Reply::Table(ToTable(q, {{QStringLiteral("quotenumber"), FieldType::String},
                                    {QStringLiteral("UserName"), FieldType::String},
                                    {QStringLiteral("days"), FieldType::String},
                                    {QStringLiteral("qty"), FieldType::String}}));
  });

  // The quotations a licence asked for: the caller's company's, or any for an office user.
  addDatabaseRoute("GET", QStringLiteral("browser/userquotes"), true, [](Call& call) {
    // LicenseID comes from the request and may name a user of another company. The company bound
    // after the flag is what limits the result, so for a caller without office rights such a
    // licence gives no error.
    const bool all = call.User().Allow(rOffice);
    QSqlQuery q = Exec(call.Db(),
                       QLatin1String(indexed::kLicenseQuotes),
                       {call.QueryInt(QStringLiteral("LicenseID")), all, call.User().TrnCoID});
    return Reply::Table(ToTable(q, {{QStringLiteral("quotenumber"), FieldType::String},
                                    {QStringLiteral("ProdNr"), FieldType::String},
                                    {QStringLiteral("days"), FieldType::String},
                                    {QStringLiteral("qty"), FieldType::String}}));
  });

  // --- job orders and requests for quotation ----------------------------------------------------

  addRoute("GET", QStringLiteral("browser/insertjo"), true, [](Call&) {
    // The empty table shows the field names, and these become the keys of the stored JSON when the
    // rows are posted.
    return Reply::Table(EmptyTable(kJobOrderFields));
  });

  addDatabaseRoute("POST", QStringLiteral("browser/insertjo"), true, [](Call& call) {
    const MemTable rows = PostedRows(call, kJobOrderFields);
    // As with quotations, the posted rows are stored together or, when one insert throws, not
    // committed at all.
    Transaction tx(call.Db());
    int lastId = 0;
    for (int r = 0; r < rows.RecordCount(); ++r) {
      // A job order is kept as one JSON object and not in columns. Its keys are the field names of
      // the table, spelled as they stand there ("orderdate" but "CustomerID"), so renaming a field
      // changes the key in new orders while the stored ones keep the old key.
      QJsonObject body;
      for (int c = 0; c < rows.FieldCount(); ++c)
        body.insert(rows.FieldDefAt(c).name, QJsonValue::fromVariant(rows.Cell(r, c)));
      // The licence comes from the signed-in user, so no ownership check on the rows is needed. A
      // CustomerID or office in the row is stored inside the body as data and isn't compared with
      // the caller.
      QSqlQuery ins = Exec(call.Db(), QStringLiteral("INSERT INTO joborders(licenseid, body, created) VALUES(?, ?, ?)"),
                           {call.User().LicenseID, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
                            QDateTime::currentSecsSinceEpoch()});
      // Overwritten by each row: the reply carries the ID of the last job order, or 0 when no row
      // was posted.
      lastId = ins.lastInsertId().toInt();
    }
    tx.Commit();
    return Reply::Result(lastId);
  });

  // The requests of a product to a supplier; product 0 and supplier 0 give the empty table. They
  // grow with every request posted: read on a worker.
  addDatabaseRoute("GET", QStringLiteral("browser/rfq"), true, [](Call& call) {
    const int productId = call.QueryInt(QStringLiteral("ProdId"));
    const int supplierId = call.QueryInt(QStringLiteral("SupplierId"));
    // Product 0 alone leads to this shortcut, whatever the supplier is. It has to stand before
    // VisibleProduct, which would otherwise be asked for a product 0. This is how a caller gets
    // the bare columns for a new request.
    if (productId == 0) return Reply::Table(EmptyTable(kRfqFields));
    // Called for its check alone; the product row it returns isn't needed here.
    VisibleProduct(call, productId);
    QSqlQuery q = Exec(call.Db(),
                       QLatin1String(indexed::kProductSupplierRfqs),
                       {productId, supplierId});
    return Reply::Table(ToTable(q, kRfqFields));
  });

  // Rows are handled one by one: licence first, then product, then insert. In contrast to a
  // quotation, ProductID 0 has no exception here, so the product is looked up for each row. A
  // posted ID is ignored, as the database numbers the new row itself.
  addDatabaseRoute("POST", QStringLiteral("browser/rfq"), true, [](Call& call) {
    const MemTable rows = PostedRows(call, kRfqFields);
    Transaction tx(call.Db());
    int lastId = 0;
    for (int r = 0; r < rows.RecordCount(); ++r) {
      requireOwnLicense(call, postedInt(rows, r, "LicenseID"));
      const ProductRow product = VisibleProduct(call, postedInt(rows, r, "ProductID"));
      // Active is written as 1 or 0, because browser/prodreordercount looks for rows with active
      // <> 0: a request posted as active makes that route answer -3 for its product. Sent is read
      // as a floating-point number, in line with its type in kRfqFields.
      QSqlQuery ins = Exec(call.Db(),
                           QStringLiteral("INSERT INTO rfqs(ordertypeid, productid, requesterid, supplierid, sent, quote, ok, "
                                          "reqcomment, ipc, qtys, days, prices, licenseid, prodnvp, active) "
                                          "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {postedInt(rows, r, "OrderTypeID"), product.id, postedInt(rows, r, "RequesterID"),
                            postedInt(rows, r, "SupplierID"), PostedCell(rows, r, QStringLiteral("Sent")).toDouble(),
                            postedInt(rows, r, "Quote"), postedInt(rows, r, "OK"), postedText(rows, r, "ReqComment"),
                            postedInt(rows, r, "IPC"), postedText(rows, r, "Qtys"), postedText(rows, r, "Days"),
                            postedText(rows, r, "Prices"), postedInt(rows, r, "LicenseID"), postedText(rows, r, "ProdNVP"),
                            PostedCell(rows, r, QStringLiteral("Active")).toBool() ? 1 : 0});
      lastId = ins.lastInsertId().toInt();
    }
    tx.Commit();
    return Reply::Result(lastId);
  });

  // --- a product's history --------------------------------------------------------------------

  // One row per event of an order position; dates are day numbers, money in the currency unit.
  addDatabaseRoute("GET", QStringLiteral("browser/prodorderhistory"), true, [](Call& call) {
    const ProductRow row = VisibleProduct(call, call.QueryInt(QStringLiteral("ProdId")));
    // Builds the SQL that turns Unix seconds into a day number with the time of day as its
    // fraction. 25569 is the day number of 1 January 1970, so 86400 gives 25570.0 and 129600 gives
    // 25570.5. Dividing by 86400.0 and not 86400 keeps the fraction, and a missing date stays
    // NULL. QString::arg replaces both places of %1 at once.
    const auto day = [](const char* expr) {
      return QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE %1 / 86400.0 + 25569.0 END").arg(QLatin1String(expr));
    };
    // The inner joins give one row per line of a position, so a position without lines doesn't
    // show up. Prices are stored in ten-thousandths: a LocalPrice of 125000 becomes 12.5, and a
    // missing one 0. The invoiced company is reached through the invoice address, and is null when
    // that address is not found. Seeing the product doesn't open the orders of other companies:
    // the company filter still applies, except for office users.
    QSqlQuery q = Exec(
        call.Db(),
        QStringLiteral("SELECT o.id, json_extract(l.body, '$.EventTypeId'), CAST(o.internordernumber AS TEXT), "
                       "o.customerordernumber, COALESCE(u.username, ''), COALESCE(da.name, ''), %1, %2, "
                       "json_extract(p.body, '$.QuotationHours'), json_extract(l.body, '$.Amount'), "
                       "COALESCE(json_extract(l.body, '$.LocalPrice'), 0) / 10000.0, %3, "
                       "json_extract(l.body, '$.PackList'), json_extract(l.body, '$.PostReference'), oc.brvcoid, "
                       "ic.brvcoid, o.salesofficeid, json_extract(l.body, '$.InvoiceNumber'), %4, %5, "
                       "json_extract(l.body, '$.InvAmt') / 10000.0, COALESCE(ia.name, ''), p.id "
                       "FROM positions p JOIN orders o ON o.id = p.orderid JOIN positionlines l ON l.positionid = p.id "
                       "LEFT JOIN users u ON u.licenseid = o.licenseid "
                       "LEFT JOIN addresses da ON da.id = json_extract(p.body, '$.DeliveryAddrId') "
                       "LEFT JOIN addresses ia ON ia.id = json_extract(p.body, '$.InvoiceAddrId') "
                       "LEFT JOIN companies oc ON oc.id = o.companyid LEFT JOIN companies ic ON ic.id = ia.companyid "
                       "WHERE p.productid = ? AND (? OR o.companyid = ?) ORDER BY o.id, p.id, l.row")
            .arg(day("o.orderdate"), day("json_extract(p.body, '$.AtCustomerDate')"),
                 day("json_extract(l.body, '$.DateOfEvent')"), day("json_extract(l.body, '$.InvDate')"),
                 day("json_extract(l.body, '$.InvDue')")),
        {row.id, call.User().Allow(rOffice), call.User().TrnCoID});
    // These 23 fields follow the SELECT column by column. The five dates built by the lambda
    // arrive as floating-point day numbers, and the order number as text because the SELECT casts
    // it.
    return Reply::Table(ToTable(q, {{QStringLiteral("OrderID"), FieldType::Integer},
                                    {QStringLiteral("eventtypeid"), FieldType::Integer},
                                    {QStringLiteral("OrderNo"), FieldType::String},
                                    {QStringLiteral("CustOrderNo"), FieldType::String},
                                    {QStringLiteral("OrderedBy"), FieldType::String},
                                    {QStringLiteral("ShippedTo"), FieldType::String},
                                    {QStringLiteral("Ordered"), FieldType::Float},
                                    {QStringLiteral("Due"), FieldType::Float},
                                    {QStringLiteral("quotationhours"), FieldType::Integer},
                                    {QStringLiteral("amount"), FieldType::Integer},
                                    {QStringLiteral("price"), FieldType::Float},
                                    {QStringLiteral("eventdate"), FieldType::Float},
                                    {QStringLiteral("PackList"), FieldType::Integer},
                                    {QStringLiteral("postreference"), FieldType::String},
                                    {QStringLiteral("OrderCoID"), FieldType::Integer},
                                    {QStringLiteral("InvCoID"), FieldType::Integer},
                                    {QStringLiteral("InvOffice"), FieldType::Integer},
                                    {QStringLiteral("invoicenumber"), FieldType::Integer},
                                    {QStringLiteral("InvDate"), FieldType::Float},
                                    {QStringLiteral("InvDue"), FieldType::Float},
                                    {QStringLiteral("InvAmt"), FieldType::Float},
                                    {QStringLiteral("InvoicedTo"), FieldType::String},
                                    {QStringLiteral("PosID"), FieldType::Integer}}));
  });

  // A product's batches, however many: read on a worker.
  addDatabaseRoute("GET", QStringLiteral("browser/prodmanufhistory"), true, [](Call& call) {
    const ProductRow row = VisibleProduct(call, call.QueryInt(QStringLiteral("ProdId")));
    // The dates get the same shift to day numbers as in the order history. No CASE is needed:
    // arithmetic on NULL gives NULL, so a batch without a shipping date keeps an empty one. The
    // product is the only filter, so whoever may see it sees all its batches.
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT batchno, fabname, cert, fabid, proddate / 86400.0 + 25569.0, "
                                      "shipdate / 86400.0 + 25569.0, mpseq, packlists, qty, qaimg, woid FROM manufbatches "
                                      "WHERE productid = ? ORDER BY proddate"),
                       {row.id});
    return Reply::Table(ToTable(q, {{QStringLiteral("BatchNo"), FieldType::String},
                                    {QStringLiteral("FabName"), FieldType::String},
                                    {QStringLiteral("Cert"), FieldType::String},
                                    {QStringLiteral("FabID"), FieldType::Integer},
                                    {QStringLiteral("ProdDate"), FieldType::Float},
                                    {QStringLiteral("ShipDate"), FieldType::Float},
                                    {QStringLiteral("mpseq"), FieldType::Integer},
                                    {QStringLiteral("PackLists"), FieldType::String},
                                    {QStringLiteral("Qty"), FieldType::Integer},
                                    {QStringLiteral("QAImg"), FieldType::String},
                                    {QStringLiteral("WOID"), FieldType::Integer}}));
  });

  // -1 the caller may not modify the product, -2 it may not be modified (on hold), -3 requests
  // for quotation are active; otherwise the number of order positions of the product, which grow
  // with every order: read on a worker.
  addDatabaseRoute("GET", QStringLiteral("browser/prodreordercount"), true, [](Call& call) {
    // Stands outside the try block on purpose of the result codes: an error about a product the
    // caller can't see goes out as an error, and only a refused right to modify becomes -1.
    const ProductRow row = VisibleProduct(call, call.QueryInt(QStringLiteral("ProdId")));
    // RequireModify reports a refusal by throwing. Here the refusal is an ordinary answer, so the
    // exception is turned into the code -1, whatever status it carried.
    try {
      RequireModify(call, row);
    } catch (const HttpError&) {
      return Reply::Result(-1);
    }
    // The checks run in a fixed order and the first that applies decides: a product that is on
    // hold and also has an active request gives -2, not -3.
    QSqlQuery hold = Exec(call.Db(), QStringLiteral("SELECT onhold FROM products WHERE id = ?"), {row.id});
    if (hold.next() && hold.value(0).toInt() != 0) return Reply::Result(-2);
    // One matching row is enough, so nothing is counted. Requests of any supplier and any licence
    // count here, not just the caller's own.
    QSqlQuery rfq = Exec(call.Db(), QStringLiteral("SELECT 1 FROM rfqs WHERE productid = ? AND active <> 0"), {row.id});
    if (rfq.next()) return Reply::Result(-3);
    QSqlQuery count = Exec(call.Db(), QStringLiteral("SELECT COUNT(*) FROM positions WHERE productid = ?"), {row.id});
    // COUNT(*) without grouping returns exactly one row, also for a product that was never
    // ordered, so the result of next() isn't tested and the answer is then 0.
    count.next();
    return Reply::Result(count.value(0).toInt());
  });

  // Every order position of the caller's company, with what it cost in all (charge and cost lines
  // such as tooling included, as on its confirmation) and the area of all its pieces.
  addDatabaseRoute("GET", QStringLiteral("browser/myorderhistory"), true, [](Call& call) {
    // Only the caller's company is bound and no flag for office users, so they too get just their
    // own company's positions.
    QSqlQuery q = Exec(call.Db(),
                       QLatin1String(indexed::kCompanyOrderPositions),
                       {call.User().TrnCoID});
    // The table is filled by hand, since the date text, the area, the rounded price and the delay
    // are computed from the query's columns and not copied.
    MemTable table = EmptyTable({{QStringLiteral("ordered"), FieldType::String},
                                 {QStringLiteral("productnumber"), FieldType::String},
                                 {QStringLiteral("id"), FieldType::Integer},
                                 {QStringLiteral("producttypeid"), FieldType::Integer},
                                 {QStringLiteral("internordernumber"), FieldType::Integer},
                                 {QStringLiteral("dm2"), FieldType::Float},
                                 {QStringLiteral("Retail"), FieldType::Integer},
                                 {QStringLiteral("Qty"), FieldType::Integer},
                                 {QStringLiteral("quotationhours"), FieldType::Integer},
                                 {QStringLiteral("stackup"), FieldType::Integer},
                                 {QStringLiteral("late"), FieldType::Integer}});
    while (q.next()) {
      const int r = table.RecordCount();
      table.Append();
      // The board area from the product's SizeX and SizeY in millimetres, when its Name=Value text has them,
      // times the pieces ordered.
      const QString nvps = q.value(5).toString();
      // Square millimetres divided by 10000 are square decimetres: a board of 100 by 160 mm has
      // 1.6 dm2, and 50 pieces have 80. A size that is missing or no number counts as 0, which
      // makes the whole area 0.
      const double area = NvpValue(nvps, QStringLiteral("SizeX")).toDouble() * NvpValue(nvps, QStringLiteral("SizeY")).toDouble() /
                          10000.0 * q.value(7).toDouble();
      // Days late: 0 on time, above 0 late, -1000 to -1 early, -10000 not delivered yet.
      int late = -10000;
      // A null in column 11 means that there is no delivery yet, and late keeps its starting
      // value. That value lies outside the range of the clamp below, so it can't be mistaken for
      // an early delivery.
      if (!q.value(11).isNull()) {
        // Column 11 is the actual and column 10 the promised time, both in seconds. The integer
        // division cuts towards zero, so less than a full day either way counts as on time: 277200
        // seconds late (3 days and 5 hours) gives 3, and 36000 seconds early gives 0.
        const qint64 days = (q.value(11).toLongLong() - q.value(10).toLongLong()) / 86400;
        // The lower bound keeps very early deliveries away from -10000; the upper one keeps the
        // value within an int before the cast.
        late = int(std::clamp<qint64>(days, -1000, 100000));
      }
      // The eleven values must stand in the order of the table's fields, as the loop below stores
      // them by index. The price comes in ten-thousandths and is rounded to whole units, halves
      // away from zero: 1254999 gives 125 and 1255000 gives 126.
      const QVariantList values = {dayMonthYear(q.value(0).toLongLong()), q.value(1), q.value(2), q.value(3), q.value(4), area,
                                   qint64(std::llround(q.value(6).toDouble() / 10000.0)), q.value(7), q.value(8), q.value(9), late};
      for (int c = 0; c < values.size(); ++c) table.SetCell(r, c, values[c]);
    }
    table.MarkAllLoaded();
    return Reply::Table(table);
  });

  // --- order confirmation, pack lists, documents --------------------------------------------

  // One Name=Value page per order position. Regenerate is accepted; the pages are always made
  // from the stored order.
  addDatabaseRoute("GET", QStringLiteral("browser/orderconfirmation/{}"), true, [](Call& call) {
    const int orderId = call.ArgInt(0);
    call.QueryInt(QStringLiteral("Regenerate"), 0);
    // The LEFT JOINs let an order without a sales office or a known user still have its
    // confirmation, with those values empty. The company is joined firmly, so an order whose
    // company is missing ends in the 404 below. The currency is that of the user who placed the
    // order, the payment days are those of the company.
    QSqlQuery o = Exec(call.Db(),
                       QStringLiteral("SELECT o.internordernumber, o.customerordernumber, o.companyid, c.name, o.orderdate, "
                                      "f.name, f.address, f.postcode, f.city, f.countryid, f.phone, f.email, f.vat, "
                                      "COALESCE(u.currencyabbr, ''), COALESCE(u.username, ''), c.paymentdays FROM orders o "
                                      "JOIN companies c ON c.id = o.companyid LEFT JOIN offices f ON f.id = o.salesofficeid "
                                      "LEFT JOIN users u ON u.licenseid = o.licenseid WHERE o.id = ?"),
                       {orderId});
    if (!o.next()) throw HttpError{404, QStringLiteral("Order %1 not found").arg(orderId)};
    // This comes before the addresses and positions are read: for a foreign order, nothing beyond
    // the order's own row has been fetched.
    if (!ownsCompanyData(call, o.value(2).toInt()))
      throw HttpError{403, QStringLiteral("You are not authorized to view this order confirmation")};
    // An address's country is stored by its number; the confirmation names it.
    const auto address = [&call](const QVariant& id, QString& name, QString& addr, QString& post, QString& land, QString& city,
                                 QString& att, const QVariant& attId) {
      // The results go into the caller's strings, and only when a row is found; otherwise they
      // keep what they held. The postal line joins postcode and city, so the city is in it
      // already. In SQL a NULL in either part makes the whole line NULL, and it then prints as
      // empty.
      QSqlQuery a = Exec(call.Db(), QStringLiteral("SELECT name, address, postcode || ' ' || cityname, countryid, cityname "
                                                   "FROM addresses WHERE id = ?"), {id});
      if (a.next()) {
        name = a.value(0).toString();
        addr = a.value(1).toString();
        post = a.value(2).toString();
        land = BackendCountryName(a.value(3).toInt());
        city = a.value(4).toString();
      }
      // The contact is looked up apart from the address, so its name is filled in even when no
      // address was found.
      QSqlQuery c = Exec(call.Db(), QStringLiteral("SELECT firstname FROM contacts WHERE id = ?"), {attId});
      if (c.next()) att = c.value(0).toString();
    };
    QJsonArray pages;
    // Each row gives one page. Columns 3 and 4 are the delivery address and its contact, 5 and 6
    // the invoice address and its contact, 7 the delivery date, and 0 the position's ID for its
    // price lines.
    QSqlQuery p = Exec(call.Db(),
                       QLatin1String(indexed::kOrderPositions),
                       {orderId});
    while (p.next()) {
      // The values from the order are the same on each page and are repeated, so that a page can
      // be read without the others. Each entry becomes one line of the page. The delivery date is
      // tested for null, because a null read as 0 would print 1 January 1970.
      QStringList page{QStringLiteral("OFF_NAME=") + o.value(5).toString(),
                       QStringLiteral("OFF_ADDR=") + o.value(6).toString(),
                       QStringLiteral("OFF_POSTNR=") + o.value(7).toString(),
                       QStringLiteral("OFF_CITY=") + o.value(8).toString(),
                       QStringLiteral("OFF_COUNTRY=") + BackendCountryName(o.value(9).toInt()),
                       QStringLiteral("OFF_PHONE=") + o.value(10).toString(),
                       QStringLiteral("OFF_EMAIL=") + o.value(11).toString(),
                       QStringLiteral("OFF_ORGNR=") + o.value(12).toString(),
                       QStringLiteral("OFF_DATE=") + dayMonthYear(o.value(4).toLongLong()),
                       QStringLiteral("InternOrdernumber=") + o.value(0).toString(),
                       QStringLiteral("ORDERNUM=") + o.value(1).toString(),
                       QStringLiteral("SELLER=Online order"),
                       QStringLiteral("COMPANY=") + o.value(3).toString(),
                       QStringLiteral("DELDATE1=") + (p.value(7).isNull() ? QString() : dayMonthYear(p.value(7).toLongLong())),
                       QStringLiteral("CURRENCY=") + o.value(13).toString(),
                       QStringLiteral("TERMS=") + QString::number(o.value(15).toInt()),
                       QStringLiteral("OPTIONS=") + p.value(8).toString()};
      QString name, addr, post, land, city, att;
      // The delivery address comes first, into strings that are still empty.
      address(p.value(3), name, addr, post, land, city, att, p.value(4));
      page << QStringLiteral("SHIPNAME=") + name << QStringLiteral("SHIPADDR=") + addr << QStringLiteral("SHIPPOST=") + post
           << QStringLiteral("SHIPLAND=") + land << QStringLiteral("SHIPCITY=") + city << QStringLiteral("SHIPATT=") + att;
      // The delivery contact also serves as the general contact of the page, so this line has to
      // stand before the strings are cleared for the invoice address.
      page << QStringLiteral("ATT=") + att;
      // The lambda leaves a string untouched when it finds no row. Without this clearing, a
      // position with no invoice address would print the delivery address and its contact as the
      // invoice's.
      name.clear(), addr.clear(), post.clear(), land.clear(), city.clear(), att.clear();
      address(p.value(5), name, addr, post, land, city, att, p.value(6));
      // The invoice block has no entry for the city alone; the city is in INVPOST, behind the
      // postcode.
      page << QStringLiteral("INVNAME=") + name << QStringLiteral("INVADDR=") + addr << QStringLiteral("INVPOST=") + post
           << QStringLiteral("INVLAND=") + land << QStringLiteral("INVATT=") + att;
      // Every price line that carries a price is printed, and the total is the sum of the price
      // lines: the printed lines add up to the printed total, and that is the total of the order
      // (deliveries and invoices are lines of other events). The document has four line places;
      // past four, the fourth sums the rest.
      QSqlQuery l =
          Exec(call.Db(),
               QLatin1String(indexed::kPositionPriceLines),
               {p.value(0)});
      // The cart names a product line by its kind's text code ("CARD" for a board); the customer
      // reads the product itself there.
      const QString product = p.value(10).toString().isEmpty() ? p.value(9).toString() : p.value(10).toString();
      struct PrintedLine {
        qint64 qty;
        QString description;
        qint64 price;  // ten-thousandths
      };
      std::vector<PrintedLine> printed;
      // Summed in whole ten-thousandths, so no rounding error builds up; the conversion to a
      // decimal number happens only when the text is made.
      qint64 total = 0;
      while (l.next()) {
        const qint64 price = l.value(2).toLongLong();
        // A line of kind 2000 is treated as the product itself: it is printed even at price 0 and
        // under the product's name. Lines of other kinds keep their own description and are left
        // out when they cost nothing.
        const bool main = l.value(3).toInt() == 2000;
        // Added before lines are skipped. A skipped line has price 0, so the total is the same as
        // that of the lines kept.
        total += price;
        if (!main && price == 0) continue;  // a cost line: nothing to the customer
        // The quantity is raised to at least 1, because the unit price below is divided by it. The
        // price is that of the whole line, not of one piece, so raising the quantity doesn't
        // change the total. A negative price, such as a rebate, is kept.
        printed.push_back({std::max<qint64>(1, l.value(0).toLongLong()),
                           main && !product.isEmpty() ? product : l.value(1).toString(), price});
      }
      constexpr size_t kLinePlaces = 4;
      // With exactly four lines each keeps its place; the summing starts at five. For prices of
      // 100, 20, 5, 3, 2 and -4, the first three stay and the fourth place shows 3 + 2 - 4 = 1, so
      // that the page still adds up to 126.
      if (printed.size() > kLinePlaces) {
        qint64 rest = 0;
        // Starts at index 3, the fourth line, and has to run before the resize, which drops these
        // lines.
        for (size_t i = kLinePlaces - 1; i < printed.size(); ++i) rest += printed[i].price;
        printed.resize(kLinePlaces - 1);
        // Quantity 1 makes the unit price of the summed line equal to its line price.
        printed.push_back({1, QStringLiteral("Other charges and rebates"), rest});
      }
      const auto money = [](qint64 tenThousandths) {
        // Two decimals with a point, regardless of locale: 1255000 gives "125.50".
        return QString::number(double(tenThousandths) / 10000.0, 'f', 2);
      };
      for (size_t i = 0; i < printed.size(); ++i) {
        const PrintedLine& line = printed[i];
        // The names on the page count from 1, so the lines fill Q1 to Q4 and their companions.
        // Places without a line get no entry at all.
        const int n = int(i) + 1;
        // UPRI is the line price divided by the quantity and rounded to two decimals, so it may
        // not multiply back exactly: 100.00 for 3 pieces shows 33.33, while EPRI keeps 100.00. The
        // description is put in by the last arg call, so a percent sign with a digit in it isn't
        // taken for a placeholder.
        page << QStringLiteral("Q%1=%2").arg(n).arg(line.qty)
             << QStringLiteral("DESC%1=%2").arg(n).arg(line.description)
             << QStringLiteral("UPRI%1=%2")
                    .arg(n)
                    .arg(QString::number(double(line.price) / 10000.0 / double(line.qty), 'f', 2))
             << QStringLiteral("EPRI%1=%2").arg(n).arg(money(line.price));
      }
      // Uses the sum taken over the query's lines, not one made from rounded texts. A position
      // without price lines prints "0.00".
      page << QStringLiteral("TOTAL=") + money(total);
      // The text is split into lines and appended to the list, so that the join below puts one
      // line break between entries; empty lines are dropped.
      page << p.value(1).toString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);  // the product's own keys
      pages.append(page.join(QStringLiteral("\r\n")));
    }
    // An order without positions gives an empty array, not an error.
    return Reply::Result(pages);
  });

  // The lines of a pack list; the first row also carries the header and the sales office. Each
  // line carries its product's specification: read on a worker.
  addDatabaseRoute("GET", QStringLiteral("browser/packlist"), true, [](Call& call) {
    const int number = call.QueryInt(QStringLiteral("PLNo"));
    // The company is checked before any line is read. A number that matches no pack list passes
    // this step and gives a table without rows.
    QSqlQuery owner = Exec(call.Db(), QStringLiteral("SELECT companyid FROM packlists WHERE plno = ?"), {number});
    if (owner.next() && !ownsCompanyData(call, owner.value(0).toInt()))
      throw HttpError{403, QStringLiteral("The pack list %1 belongs to another company").arg(number)};
    // A pack list without a sales office keeps its lines, with the office columns null, whereas a
    // line whose product no longer exists is left out by the inner join. Sorting by rowid gives
    // the lines in the order of their row numbers in the table.
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT pl.plno, pl.sent, pl.url, pl.barcode, pl.firstname, pl.shipname, pl.shipaddr, "
                                      "pl.city, pl.countryname, pl.phone, p.nvps, l.qty, p.prodno, p.name, l.sus, "
                                      "l.custorderno, p.article, l.internordernumber, o.name, o.address, o.countryid, o.city, "
                                      "o.postcode, o.phone, o.vat FROM packlists pl JOIN packlistlines l ON l.plno = pl.plno "
                                      "JOIN products p ON p.id = l.productid LEFT JOIN offices o ON o.id = pl.officeid "
                                      "WHERE pl.plno = ? ORDER BY l.rowid"),
                       {number});
    // The list is put together in the order of the SELECT, in runs of text fields broken by the
    // integer ones. An inserted column has to go into the right run here, or the names and types
    // of those after it shift. The pack list number is sent as text.
    FieldList fields;
    for (const char* name : {"PLNo", "sent", "URL", "barcode", "firstname", "ShipName", "ShipAddr", "city", "countryname",
                             "phone", "nvps"})
      fields.emplace_back(QLatin1String(name), FieldType::String);
    fields.emplace_back(QStringLiteral("qty"), FieldType::Integer);
    for (const char* name : {"ProdNo", "ProdName"}) fields.emplace_back(QLatin1String(name), FieldType::String);
    fields.emplace_back(QStringLiteral("SUs"), FieldType::Integer);
    for (const char* name : {"CustOrderNo", "article"}) fields.emplace_back(QLatin1String(name), FieldType::String);
    fields.emplace_back(QStringLiteral("internordernumber"), FieldType::Integer);
    for (const char* name : {"SoName", "SoAddress"}) fields.emplace_back(QLatin1String(name), FieldType::String);
    fields.emplace_back(QStringLiteral("SoCountryID"), FieldType::Integer);
    for (const char* name : {"SoCity", "SoPostCode", "SoPhone", "SoVat"}) fields.emplace_back(QLatin1String(name), FieldType::String);
    return Reply::Table(ToTable(q, fields));
  });

  // A production document ("cert" or "qadocs"): the bytes, with the file name in the header
  // "FileName" (percent-encoded UTF-8).
  addRoute("GET", QStringLiteral("browser/mtsfile/{}/{}"), true, [](Call& call) {
    const QString kind = call.Arg(0);
    // Tested before the query, so that a wrong kind gives 400 with the permitted values, and not
    // the 404 of a missing document.
    if (kind != u"cert" && kind != u"qadocs")
      throw HttpError{400, QStringLiteral("The document kind must be \"cert\" or \"qadocs\"")};
    // Kind and ID together name a document: an ID that exists under the other kind only is not
    // found. The owner, the name and the bytes come in one row, and nothing is put into the reply
    // before the owner has been checked.
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT companyid, filename, content FROM mtsfiles WHERE kind = ? AND id = ?"),
                       {kind, call.ArgInt(1)});
    if (!q.next()) throw HttpError{404, QStringLiteral("The document was not found")};
    if (!ownsCompanyData(call, q.value(0).toInt()))
      throw HttpError{403, QStringLiteral("The document belongs to another company")};
    Reply reply = Reply::Bytes(q.value(2).toByteArray(), "application/octet-stream");
    // The encoding turns a name with other characters into plain ASCII, which a header can carry:
    // "é 1.pdf" becomes "%C3%A9%201.pdf". The receiver has to decode it before using it as a file
    // name.
    reply.headers.append({QByteArrayLiteral("FileName"), QUrl::toPercentEncoding(q.value(1).toString())});
    return reply;
  });

  // --- assembly providers -------------------------------------------------------------------

  // The local server serves one region: every provider. "partner": 0 none, 1 partnership with
  // the provider's company, 2 partnership and the product shared with it.
  addRoute("GET", QStringLiteral("browser/emssuppliers"), true, [](Call& call) {
    const QString number = call.Query(QStringLiteral("ProdNo"));
    // The request names the product by its number, while the visibility check needs the ID. An
    // unknown number gives 404 before that check.
    QSqlQuery p = Exec(call.Db(), QStringLiteral("SELECT id FROM products WHERE prodno = ?"), {number});
    if (!p.next()) throw HttpError{404, QStringLiteral("Product %1 not found").arg(number)};
    VisibleProduct(call, p.value(0).toInt());
    // The LEFT JOIN accepts only a partnership with status 'OK', so one in another state counts as
    // none. That case is tested first: a product shared without such a partnership still gives 0,
    // not 2. With its conditions in the ON clause the join keeps providers that aren't partners.
    // myoffice is the caller's office when the provider belongs to it, otherwise 0.
    QSqlQuery q = Exec(call.Db(),
                       QStringLiteral("SELECT s.id, s.name, s.place, s.countryid, CASE WHEN pa.status IS NULL THEN 0 "
                                      "WHEN EXISTS (SELECT 1 FROM shares sh WHERE sh.partnerid = s.companyid AND "
                                      "sh.productnumber = ?) THEN 2 ELSE 1 END, CASE WHEN s.officeid = ? THEN s.officeid "
                                      "ELSE 0 END, s.url, s.logo FROM suppliers s LEFT JOIN partners pa ON "
                                      "pa.companyid = ? AND pa.partnerid = s.companyid AND pa.status = 'OK' ORDER BY s.id"),
                       {number, call.User().OfficeID, call.User().TrnCoID});
    return Reply::Table(ToTable(q, {{QStringLiteral("id"), FieldType::Integer},
                                    {QStringLiteral("name"), FieldType::String},
                                    {QStringLiteral("place"), FieldType::String},
                                    {QStringLiteral("countryid"), FieldType::Integer},
                                    {QStringLiteral("partner"), FieldType::Integer},
                                    {QStringLiteral("myoffice"), FieldType::Integer},
                                    {QStringLiteral("url"), FieldType::String},
                                    {QStringLiteral("logo"), FieldType::Blob}}));
  });

  // The request's content may be tens of MB: parsed and stored on a thread kept for heavy work.
  addHeavyRoute("POST", QStringLiteral("browser/createemsrfq"), true, [](Call& call) {
    call.Require(rPurchase);  // a request for quotation asks providers for prices on the company's behalf
    const QString number = call.BodyString(QStringLiteral("ProdNo"));
    const QString suppliers = call.BodyString(QStringLiteral("Suppliers"));
    const QString content = call.BodyString(QStringLiteral("Content"));
    QSqlQuery p = Exec(call.Db(), QStringLiteral("SELECT id FROM products WHERE prodno = ?"), {number});
    if (!p.next()) throw HttpError{404, QStringLiteral("Product %1 not found").arg(number)};
    const ProductRow row = VisibleProduct(call, p.value(0).toInt());
    // Ends the product query, of which only the first row was read, so that no open SELECT is left
    // on the connection when the insert runs.
    p.finish();
    // Empty parts are dropped, so "3,,7" names two providers, and a text of commas alone names
    // none and is refused below.
    const QStringList ids = suppliers.split(u',', Qt::SkipEmptyParts);
    if (ids.isEmpty()) throw HttpError{400, QStringLiteral("The field \"Suppliers\" names no provider")};
    // All IDs are checked before anything is written, and the write is a single insert. One
    // unknown provider therefore refuses the whole request, and no transaction is needed.
    for (const QString& id : ids) {
      bool ok = false;
      const int supplier = id.trimmed().toInt(&ok);
      QSqlQuery s = Exec(call.Db(), QStringLiteral("SELECT 1 FROM suppliers WHERE id = ?"), {supplier});
      // An ID that is no number was looked up as 0; the test of ok rejects it whatever that lookup
      // found.
      if (!ok || !s.next()) throw HttpError{400, QStringLiteral("Unknown provider \"%1\"").arg(id.trimmed())};
    }
    // One row is stored for the whole request, not one per provider: the list goes in as the text
    // that was posted, spaces and empty parts included, so a reader has to split and trim it as is
    // done above.
    QSqlQuery ins = Exec(call.Db(),
                         QStringLiteral("INSERT INTO emsrfqs(productid, suppliers, content, licenseid, created) VALUES(?, ?, ?, ?, ?)"),
                         {row.id, suppliers, content, call.User().LicenseID, QDateTime::currentSecsSinceEpoch()});
    return Reply::Result(ins.lastInsertId().toInt());
  });
}

}  // namespace server
