// The "lumeth", "office" and "tessant" families.
#include "AppServer.h"
#include "IndexedStatements.h"
#include "orders/QuoteDetailData.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPair>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace server {

namespace {

qint64 jsonInt(const QJsonObject& o, const char* name) {
  const QJsonValue v = o.value(QLatin1String(name));
  return v.isDouble() ? qint64(v.toDouble()) : 0;
}

// A field that must be a whole number (absent or null: 0); raises 400 otherwise, so that 10.5
// pieces are refused rather than stored as 10 and printed as 11.
qint64 wholeNumber(const QJsonObject& o, const char* name) {
  const QJsonValue v = o.value(QLatin1String(name));
  if (v.isUndefined() || v.isNull()) return 0;
  const double d = v.toDouble();
  if (!v.isDouble() || d != std::trunc(d) || std::fabs(d) > 9.0e15)
    throw HttpError{400,
                    QStringLiteral("The field \"%1\" must be an integer").arg(QLatin1String(name))};
  return qint64(d);
}

// The main line of a position (event 2000) carries its quantity and price. An order is made of
// price lines only (the main line, a further quantity, charges and rebates, costs); deliveries
// and invoices are events the business adds later, never the customer.
constexpr qint64 kMainLine = 2000;
constexpr qint64 kPriceEvents[] = {2000, 2002, 2005, 2006};
constexpr qint64 kMoney4 = 10000;  // a line's prices are in ten-thousandths
// A comment is a note for those who handle the object: 64 Ki characters are many pages of it.
constexpr qsizetype kMaxCommentChars = 64 * 1024;
// What one order may carry: a cart's positions with their price lines, many times over.
constexpr qsizetype kMaxOrderPositions = 1000;
constexpr qsizetype kMaxPositionLines = 100;

// Raises 413 when a text anywhere in the order (its own fields, its positions', their lines') has
// more than kMaxPostedTextChars characters: each is stored and read back with the order lists.
void requireBoundedTexts(const QJsonValue& value, const QString& name = QString()) {
  if (value.isString()) {
    if (const qsizetype length = value.toString().size(); length > kMaxPostedTextChars)
      throw HttpError{413, QStringLiteral("The field \"%1\" may have at most %2 characters, not %3")
                               .arg(name)
                               .arg(kMaxPostedTextChars)
                               .arg(length)};
  } else if (value.isArray()) {
    for (const QJsonValue& item : value.toArray()) requireBoundedTexts(item, name);
  } else if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) requireBoundedTexts(it.value(), it.key());
  }
}

// The rows of a quotation for a product, read once per order however many positions name them:
// whether any is stored, and of the rows of the caller's company (office users: all) whether any
// is and the price of each cell by its days and pieces, as the rows give them: the first row
// that prices a cell holds it, and within a row its last price of the cell. A position looks its
// cell up, however many rows the quotation has.
struct QuotedRows {
  bool stored = false;
  bool own = false;
  QHash<QPair<QString, QString>, qint64> prices;  // by (days, pieces) as stored
};

void addQuotedRow(QuotedRows& quoted,
                  const QString& days,
                  const QString& qtys,
                  const QString& prices) {
  const QStringList dayList = days.split(u',', Qt::SkipEmptyParts);
  const QStringList qtyList = qtys.split(u',', Qt::SkipEmptyParts);
  QHash<QPair<QString, QString>, qint64> row;
  for (const StoredQuotePrice& cell : ReadStoredQuotePrices(prices)) {
    if (cell.Day < 1 || cell.Day > dayList.size() || cell.Qty < 1 || cell.Qty > qtyList.size())
      continue;
    const QString& day = dayList[cell.Day - 1];
    const QString& qty = qtyList[cell.Qty - 1];
    // A value that appears twice in a row's list names its first column only.
    if (dayList.indexOf(day) != cell.Day - 1 || qtyList.indexOf(qty) != cell.Qty - 1) continue;
    row.insert({day, qty}, cell.Price);
  }
  for (auto it = row.cbegin(); it != row.cend(); ++it)
    if (!quoted.prices.contains(it.key())) quoted.prices.insert(it.key(), it.value());
}
using QuotedRowsByNumber = std::map<std::pair<QString, qint64>, QuotedRows>;

// A position is ordered at a price the caller was quoted: its quotation (dashes removed) must be
// stored for that product and for the caller's company (office users: any), and each of its main
// lines must name a lead time and quantity that is a cell of the quotation with a price, priced
// not below that cell. (The quotation's own discount and the cart's rebates travel as lines of
// their own, so a main line is the cell's price or more; the position as a whole must still cost
// something.) The client computes the order lines, so this is what keeps an order from naming a
// cell nobody quoted or a price nobody offered.
void requireQuotedPosition(Call& call, const QJsonObject& pos, QuotedRowsByNumber& read) {
  QString number = pos.value(QStringLiteral("QuotationNumber")).toString();
  number.remove(u'-');
  const qint64 productId = jsonInt(pos, "ProductId");
  const qint64 hours = jsonInt(pos, "QuotationHours");
  std::vector<std::pair<qint64, qint64>> mains;  // pieces and price of each main line
  qint64 total = 0;
  for (const QJsonValue& l : pos.value(QStringLiteral("PositionLines")).toArray()) {
    const QJsonObject line = l.toObject();
    const qint64 amount = wholeNumber(line, "Amount"), price = wholeNumber(line, "LocalPrice");
    if (amount < 0)
      throw HttpError{400, QStringLiteral("An order line's amount must not be negative")};
    const qint64 event = wholeNumber(line, "EventTypeId");
    if (std::find(std::begin(kPriceEvents), std::end(kPriceEvents), event) ==
        std::end(kPriceEvents))
      throw HttpError{
          400, QStringLiteral("An order line's event must be 2000, 2002, 2005 or 2006, not %1")
                   .arg(event)};
    total += price;
    if (event == kMainLine) mains.emplace_back(amount, price);
  }
  if (mains.empty())
    throw HttpError{400, QStringLiteral("A position must order a positive number of pieces")};
  for (const auto& [qty, price] : mains) {
    if (qty <= 0)
      throw HttpError{400, QStringLiteral("A position must order a positive number of pieces")};
    if (price <= 0) throw HttpError{400, QStringLiteral("A position's price must be positive")};
  }
  if (total <= 0) throw HttpError{400, QStringLiteral("A position's price must be positive")};
  const auto [found, unread] = read.try_emplace({number, productId});
  if (unread) {
    QSqlQuery q = Exec(call.Db(),
                       QLatin1String(indexed::kQuotedRows),
                       {number, productId});
    while (q.next()) {
      found->second.stored = true;
      if (q.value(3).toInt() != call.User().TrnCoID && !call.User().Allow(rOffice)) continue;
      found->second.own = true;
      addQuotedRow(found->second, q.value(0).toString(), q.value(1).toString(),
                   q.value(2).toString());
    }
  }
  const QuotedRows& quotedRows = found->second;
  if (!quotedRows.stored)
    throw HttpError{400, QStringLiteral("The quotation \"%1\" is not stored for product %2")
                             .arg(number)
                             .arg(productId)};
  if (!quotedRows.own)
    throw HttpError{403, QStringLiteral("The quotation %1 belongs to another company").arg(number)};
  for (const auto& [qty, price] : mains) {
    std::optional<qint64> quoted;
    if (hours % 24 == 0) {
      const auto cell =
          quotedRows.prices.constFind({QString::number(hours / 24), QString::number(qty)});
      if (cell != quotedRows.prices.cend()) quoted = *cell;
    }
    if (!quoted)
      throw HttpError{400, QStringLiteral("The quotation %1 has no price for %2 pieces in %3 days")
                               .arg(number)
                               .arg(qty)
                               .arg(hours / 24)};
    if (price < *quoted * kMoney4)
      throw HttpError{400,
                      QStringLiteral("The quotation %1 prices %2 pieces in %3 days at %4, not %5")
                          .arg(number)
                          .arg(qty)
                          .arg(hours / 24)
                          .arg(*quoted)
                          .arg(double(price) / kMoney4)};
  }
}

// The addresses and contacts an order names are the ordering company's own: another company's
// would be printed on the confirmation. (No ID, 0, names none.)
void requireOwnAddresses(Call& call, const QJsonObject& record, std::initializer_list<std::pair<const char*, const char*>> fields) {
  const int company = call.User().TrnCoID;
  for (const auto& [addrField, attField] : fields) {
    const qint64 addr = jsonInt(record, addrField), att = jsonInt(record, attField);
    if (addr != 0) {
      QSqlQuery a = Exec(call.Db(), QStringLiteral("SELECT 1 FROM addresses WHERE id = ? AND companyid = ?"), {addr, company});
      if (!a.next()) throw HttpError{403, QStringLiteral("The address %1 is not one of your company's").arg(addr)};
    }
    if (att != 0) {
      QSqlQuery c = Exec(call.Db(), QStringLiteral("SELECT 1 FROM contacts c JOIN addresses a ON a.id = c.addrid "
                                                   "WHERE c.id = ? AND a.companyid = ?"),
                         {att, company});
      if (!c.next()) throw HttpError{403, QStringLiteral("The contact %1 is not one of your company's").arg(att)};
    }
  }
}

}  // namespace

void AppServer::registerOtherRoutes() {
  // Shared link filters, one file per company; "#NL#" stands for a line break in the text. They
  // may be as large as a body the server takes: read on a worker.
  addDatabaseRoute("GET", QStringLiteral("lumeth/importfilters"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT text FROM importfilters WHERE companyid = ?"), {call.User().TrnCoID});
    return Reply::Result(q.next() ? q.value(0).toString() : QString());
  });
  // The filters are the company's, shared by all its users: only who may publish changes them.
  // They may be large: parsed and stored on a worker.
  addDatabaseRoute("POST", QStringLiteral("lumeth/importfilters"), true, [](Call& call) {
    if (!call.User().Allow(rOffice)) call.Require(rPublish);
    const QString text = call.BodyString(QStringLiteral("ImportFilters"));
    Transaction tx(call.Db());
    Exec(call.Db(), QStringLiteral("INSERT OR REPLACE INTO importfilters VALUES(?, ?)"), {call.User().TrnCoID, text});
    tx.Commit();
    return Reply::Result(true);
  });

  // A board may be on many panels: a list that grows with the data, read on a worker.
  addDatabaseRoute("GET", QStringLiteral("office/relatedproducts"), true, [](Call& call) {
    const ProductRow row = VisibleProduct(call, call.QueryInt(QStringLiteral("ProdId")));
    // Both directions: the boards of a panel and the panels a board is on.
    QSqlQuery q = Exec(call.Db(),
                       QLatin1String(indexed::kRelatedProducts),
                       {row.id, row.id, row.id});
    MemTable table;
    for (const auto& [name, type] : std::initializer_list<std::pair<QString, FieldType>>{
             {QStringLiteral("prodtype"), FieldType::Integer},
             {QStringLiteral("ProdNo"), FieldType::String},
             {QStringLiteral("prodname"), FieldType::String},
             {QStringLiteral("Article"), FieldType::String},
             {QStringLiteral("Description"), FieldType::String}})
      table.AddField(name, type);
    while (q.next()) {
      const ProductRow other{q.value(0).toInt(), q.value(2).toString(), q.value(6).toInt(), q.value(1).toInt()};
      if (!CanSee(call.Db(), call.User(), other)) continue;  // a related product of another company stays hidden
      table.Append();
      for (int c = 0; c < 5; ++c) table.SetCell(table.RecordCount() - 1, c, q.value(c + 1));
    }
    table.MarkAllLoaded();
    return Reply::Table(table);
  });

  // A body may be large until it is read: parsed and stored on a worker.
  addDatabaseRoute("POST", QStringLiteral("office/comment"), true, [](Call& call) {
    const int parentType = int(call.BodyInt(QStringLiteral("ParentType")));
    const int parentId = int(call.BodyInt(QStringLiteral("ParentId")));
    const bool popup = call.BodyBool(QStringLiteral("Popup"), false, false);
    const QString comment = call.BodyString(QStringLiteral("Comment"));
    if (comment.size() > kMaxCommentChars)
      throw HttpError{413, QStringLiteral("A comment may have at most %1 characters, not %2")
                               .arg(kMaxCommentChars)
                               .arg(comment.size())};
    Transaction tx(call.Db());  // the product seen is the one commented on
    // 6: a product, which its viewers comment on; the comments of any other object are the
    // office's, as reading them is.
    if (parentType == 6)
      VisibleProduct(call, parentId);
    else
      call.Require(rOffice);
    QSqlQuery ins = Exec(call.Db(), QStringLiteral("INSERT INTO comments(parenttype, parentid, popup, comment, licenseid, created) "
                                                   "VALUES(?, ?, ?, ?, ?, ?)"),
                         {parentType, parentId, popup ? 1 : 0, comment, call.User().LicenseID, QDateTime::currentSecsSinceEpoch()});
    const int id = ins.lastInsertId().toInt();
    tx.Commit();
    return Reply::Result(id);
  });

  // An object's comments, however many: read on a worker.
  addDatabaseRoute("GET", QStringLiteral("office/comments"), true, [](Call& call) {
    const int parentType = call.QueryInt(QStringLiteral("ParentType"));
    const int parentId = call.QueryInt(QStringLiteral("ParentId"));
    if (parentType == 6) VisibleProduct(call, parentId);
    else call.Require(rOffice);
    QSqlQuery q = Exec(call.Db(), QLatin1String(indexed::kObjectComments),
                       {parentType, parentId});
    return Reply::Table(ToTable(q, {{QStringLiteral("ID"), FieldType::Integer},
                                    {QStringLiteral("ParentType"), FieldType::Integer},
                                    {QStringLiteral("ParentId"), FieldType::Integer},
                                    {QStringLiteral("Popup"), FieldType::Boolean},
                                    {QStringLiteral("Comment"), FieldType::String},
                                    {QStringLiteral("LicenseID"), FieldType::Integer}}));
  });

  addRoute("GET", QStringLiteral("general/brvcoid"), true, [](Call& call) {
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT brvcoid FROM companies WHERE id = ?"), {call.QueryInt(QStringLiteral("TrnCoID"))});
    return Reply::Result(q.next() ? q.value(0).toInt() : 0);
  });

  // An order with its positions and their price lines; the answer's header carries the order
  // number that the business uses, the body the order's ID.
  addDatabaseRoute("POST", QStringLiteral("browser/createorder"), true, [](Call& call) {
    call.Require(rPurchase);
    const QJsonValue orderValue = call.Body().value(QStringLiteral("Order"));
    if (!orderValue.isObject()) throw HttpError{400, QStringLiteral("The field \"Order\" must be an object")};
    const bool addToJO = call.BodyBool(QStringLiteral("AddToJO"), false, false);
    const bool altShip = call.BodyBool(QStringLiteral("AltShip"), false, false);
    const QJsonObject order = orderValue.toObject();
    const QJsonValue positions = order.value(QStringLiteral("Positions"));
    if (!positions.isArray() || positions.toArray().isEmpty())
      throw HttpError{400, QStringLiteral("The order needs at least one position")};
    if (positions.toArray().size() > kMaxOrderPositions)
      throw HttpError{413, QStringLiteral("An order may have at most %1 positions, not %2")
                               .arg(kMaxOrderPositions)
                               .arg(positions.toArray().size())};
    requireBoundedTexts(order);
    const auto intField = wholeNumber;
    requireOwnAddresses(call, order, {{"OrderByAddrId", "OrderByAttId"}});
    QuotedRowsByNumber quoted;
    for (const QJsonValue& p : positions.toArray()) {
      if (!p.isObject()) throw HttpError{400, QStringLiteral("Each position must be an object")};
      VisibleProduct(call, int(intField(p.toObject(), "ProductId")));
      if (!p.toObject().value(QStringLiteral("PositionLines")).isArray() && p.toObject().contains(QStringLiteral("PositionLines")))
        throw HttpError{400, QStringLiteral("The field \"PositionLines\" must be an array")};
      if (p.toObject().value(QStringLiteral("PositionLines")).toArray().size() > kMaxPositionLines)
        throw HttpError{413, QStringLiteral("A position may have at most %1 lines").arg(kMaxPositionLines)};
      requireOwnAddresses(call, p.toObject(), {{"DeliveryAddrId", "DeliveryAttId"}, {"InvoiceAddrId", "InvoiceAttId"}});
      requireQuotedPosition(call, p.toObject(), quoted);
    }
    Transaction tx(call.Db());
    QSqlQuery ins = Exec(call.Db(), QStringLiteral("INSERT INTO orders(companyid, licenseid, orderdate, exchangerateid, salesofficeid, "
                                                   "salespersonid, orderbyaddrid, orderbyattid, customerordernumber, addtojo, altship) "
                                                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {call.User().TrnCoID, call.User().LicenseID, intField(order, "OrderDate"), intField(order, "ExchangerateId"),
                          intField(order, "SalesOfficeId"), intField(order, "SalesPersonId"), intField(order, "OrderByAddrId"),
                          intField(order, "OrderByAttId"), order.value(QStringLiteral("CustomerOrderNumber")).toString(),
                          addToJO ? 1 : 0, altShip ? 1 : 0});
    const int orderId = ins.lastInsertId().toInt();
    const int internNumber = 700000 + orderId;
    Exec(call.Db(), QStringLiteral("UPDATE orders SET internordernumber = ? WHERE id = ?"), {internNumber, orderId});
    for (const QJsonValue& p : positions.toArray()) {
      const QJsonObject pos = p.toObject();
      QSqlQuery pi = Exec(call.Db(), QStringLiteral("INSERT INTO positions(orderid, positionno, productid, body) VALUES(?, ?, ?, ?)"),
                          {orderId, intField(pos, "PositionNo"), intField(pos, "ProductId"),
                           QString::fromUtf8(QJsonDocument(pos).toJson(QJsonDocument::Compact))});
      const int positionId = pi.lastInsertId().toInt();
      for (const QJsonValue& l : pos.value(QStringLiteral("PositionLines")).toArray())
        Exec(call.Db(), QStringLiteral("INSERT INTO positionlines VALUES(?, ?, ?)"),
             {positionId, intField(l.toObject(), "Row"), QString::fromUtf8(QJsonDocument(l.toObject()).toJson(QJsonDocument::Compact))});
    }
    tx.Commit();
    Reply reply = Reply::Result(orderId);
    reply.headers.append({QByteArrayLiteral("InternOrderNumber"), QByteArray::number(internNumber)});
    return reply;
  });

  // Mixes are numbered by integers, sent as decimal text. A mix that is a company's is refused to
  // another company's users (an office user sees every mix).
  addRoute("GET", QStringLiteral("tessant/mix"), true, [](Call& call) {
    const int mixNo = call.QueryInt(QStringLiteral("mixno"));
    QSqlQuery owner = Exec(call.Db(), QStringLiteral("SELECT companyid FROM mixowners WHERE mixno = ?"), {mixNo});
    if (owner.next() && owner.value(0).toInt() != call.User().TrnCoID && !call.User().Allow(rOffice))
      throw HttpError{403, QStringLiteral("The mix %1 belongs to another company").arg(mixNo)};
    QSqlQuery q = Exec(call.Db(), QStringLiteral("SELECT nvps, frame FROM mixes WHERE mixno = ?"), {mixNo});
    return Reply::Table(ToTable(q, {{QStringLiteral("NVPs"), FieldType::String}, {QStringLiteral("Frame"), FieldType::String}}));
  });
}

}  // namespace server
