/*
 * Turns the records into the JSON objects the server exchanges, and reads orders back from them.
 * An order owns its positions and a position owns its lines, so ToJson and FromJson walk down that
 * tree one level at a time. FromJson passes the plain fields through Create and then appends the
 * children. Shares, folder entries, comments and stencil frames are written but not read here, and
 * a frame can also be stored in a table row. A key has to be spelled the same in ToJson and
 * FromJson, as a mismatch reads silently as 0 or empty.
 */
#include "backend/ZivRecords.h"

#include "platform/Dataset.h"

#include <QJsonArray>

namespace {

// Integers above 2^53 do not survive a JSON number; money and dates stay far below that.
int64_t toInt64(const QJsonValue& v) {
  // A missing or non-numeric value reads as 0, and a fraction is cut towards zero. A price of
  // 12.50 travels as 125000, so no fraction is expected here.
  return int64_t(v.toDouble());
}

}  // namespace

// The parameters follow the declaration order of the fields, because the braces below fill the
// struct by position. Reordering the fields without this list would still compile where neighbours
// share a type, and would swap their values.
TEMSPositionLine TEMSPositionLine::Create(int32_t PositionId, int32_t Row, Money4 LocalPrice, Money4 CostPrice,
                                          int64_t DateOfEvent, int32_t Amount, int32_t EventTypeId, int32_t ChildId,
                                          int32_t LinkId, int32_t CostCurrencyId, float LocalRate, float CostRate,
                                          int32_t OfficeCurrencyId, float NOKRate, const QString& Description,
                                          int32_t DescriptionId) {
  return {PositionId, Row,      LocalPrice,       CostPrice, DateOfEvent, Amount,      EventTypeId,  ChildId,
          LinkId,     CostCurrencyId, LocalRate, CostRate,  OfficeCurrencyId, NOKRate, Description, DescriptionId};
}

// The qint64 casts pick one QJsonValue constructor on platforms where int64_t is a different type
// from qint64. Rates widen from float to double without loss, so FromJson gets the same float
// back.
QJsonObject TEMSPositionLine::ToJson() const {
  return {{QStringLiteral("PositionId"), PositionId},
          {QStringLiteral("Row"), Row},
          {QStringLiteral("LocalPrice"), qint64(LocalPrice)},
          {QStringLiteral("CostPrice"), qint64(CostPrice)},
          {QStringLiteral("DateOfEvent"), qint64(DateOfEvent)},
          {QStringLiteral("Amount"), Amount},
          {QStringLiteral("EventTypeId"), EventTypeId},
          {QStringLiteral("ChildId"), ChildId},
          {QStringLiteral("LinkId"), LinkId},
          {QStringLiteral("CostCurrencyId"), CostCurrencyId},
          {QStringLiteral("LocalRate"), double(LocalRate)},
          {QStringLiteral("CostRate"), double(CostRate)},
          {QStringLiteral("OfficeCurrencyId"), OfficeCurrencyId},
          {QStringLiteral("NOKRate"), double(NOKRate)},
          {QStringLiteral("Description"), Description},
          {QStringLiteral("DescriptionId"), DescriptionId}};
}

// Absent keys give 0 or an empty string instead of an error. The two integer readers differ on
// fractions: 7.5 becomes 0 through toInt but 7 through toInt64.
TEMSPositionLine TEMSPositionLine::FromJson(const QJsonObject& j) {
  return Create(j[u"PositionId"].toInt(), j[u"Row"].toInt(), toInt64(j[u"LocalPrice"]), toInt64(j[u"CostPrice"]),
                toInt64(j[u"DateOfEvent"]), j[u"Amount"].toInt(), j[u"EventTypeId"].toInt(), j[u"ChildId"].toInt(),
                j[u"LinkId"].toInt(), j[u"CostCurrencyId"].toInt(), float(j[u"LocalRate"].toDouble()),
                float(j[u"CostRate"].toDouble()), j[u"OfficeCurrencyId"].toInt(), float(j[u"NOKRate"].toDouble()),
                j[u"Description"].toString(), j[u"DescriptionId"].toInt());
}

TEMSPosition TEMSPosition::Create(int32_t OrderId, int32_t PositionNo, int32_t DeliveryAddrId, int32_t DeliveryAttId,
                                  int32_t InvoiceAddrId, int32_t InvoiceAttId, int32_t ShippingMethodId, int32_t ProductId,
                                  int32_t ProductionSiteId, int64_t FromFactoryDate, int64_t AtCustomerDate,
                                  int32_t QuotationHours, const QString& QuotationNumber, const QString& Options,
                                  int32_t OrderTypeId) {
  // Filled by position as in TEMSPositionLine::Create. The last, empty braces are PositionLines,
  // so a new position starts without lines.
  return {OrderId,          PositionNo,      DeliveryAddrId, DeliveryAttId,  InvoiceAddrId,   InvoiceAttId,
          ShippingMethodId, ProductId,       ProductionSiteId, FromFactoryDate, AtCustomerDate, QuotationHours,
          QuotationNumber,  Options,         OrderTypeId,    {}};
}

QJsonObject TEMSPosition::ToJson() const {
  QJsonArray lines;
  // The array keeps the order of the vector. A position without lines still sends the key, with an
  // empty array.
  for (const TEMSPositionLine& l : PositionLines) lines.append(l.ToJson());
  return {{QStringLiteral("OrderId"), OrderId},
          {QStringLiteral("PositionNo"), PositionNo},
          {QStringLiteral("DeliveryAddrId"), DeliveryAddrId},
          {QStringLiteral("DeliveryAttId"), DeliveryAttId},
          {QStringLiteral("InvoiceAddrId"), InvoiceAddrId},
          {QStringLiteral("InvoiceAttId"), InvoiceAttId},
          {QStringLiteral("ShippingMethodId"), ShippingMethodId},
          {QStringLiteral("ProductId"), ProductId},
          {QStringLiteral("ProductionSiteId"), ProductionSiteId},
          {QStringLiteral("FromFactoryDate"), qint64(FromFactoryDate)},
          {QStringLiteral("AtCustomerDate"), qint64(AtCustomerDate)},
          {QStringLiteral("QuotationHours"), QuotationHours},
          {QStringLiteral("QuotationNumber"), QuotationNumber},
          {QStringLiteral("Options"), Options},
          {QStringLiteral("OrderTypeId"), OrderTypeId},
          {QStringLiteral("PositionLines"), lines}};
}

TEMSPosition TEMSPosition::FromJson(const QJsonObject& j) {
  TEMSPosition p = Create(j[u"OrderId"].toInt(), j[u"PositionNo"].toInt(), j[u"DeliveryAddrId"].toInt(),
                          j[u"DeliveryAttId"].toInt(), j[u"InvoiceAddrId"].toInt(), j[u"InvoiceAttId"].toInt(),
                          j[u"ShippingMethodId"].toInt(), j[u"ProductId"].toInt(), j[u"ProductionSiteId"].toInt(),
                          toInt64(j[u"FromFactoryDate"]), toInt64(j[u"AtCustomerDate"]), j[u"QuotationHours"].toInt(),
                          j[u"QuotationNumber"].toString(), j[u"Options"].toString(), j[u"OrderTypeId"].toInt());
  // A missing "PositionLines", or one that is not an array, leaves the position without lines. An
  // element that is not an object still adds a line, with its fields at 0 or empty, so the count
  // matches the array's.
  for (const QJsonValue& l : j[u"PositionLines"].toArray()) p.PositionLines.push_back(TEMSPositionLine::FromJson(l.toObject()));
  return p;
}

TEMSOrder TEMSOrder::Create(int32_t InternOrderNumber, int64_t OrderDate, int32_t ExchangerateId, int32_t SalesOfficeId,
                            int32_t SalesPersonId, int32_t OrderByAddrId, int32_t OrderByAttId,
                            const QString& CustomerOrderNumber) {
  // The closing empty braces stand for Positions; callers append to that vector afterwards, as
  // FromJson does.
  return {InternOrderNumber, OrderDate, ExchangerateId, SalesOfficeId, SalesPersonId, OrderByAddrId, OrderByAttId,
          CustomerOrderNumber, {}};
}

QJsonObject TEMSOrder::ToJson() const {
  QJsonArray positions;
  // Each position brings its own lines along, so one call on the order serialises the whole tree.
  for (const TEMSPosition& p : Positions) positions.append(p.ToJson());
  return {{QStringLiteral("InternOrderNumber"), InternOrderNumber},
          {QStringLiteral("OrderDate"), qint64(OrderDate)},
          {QStringLiteral("ExchangerateId"), ExchangerateId},
          {QStringLiteral("SalesOfficeId"), SalesOfficeId},
          {QStringLiteral("SalesPersonId"), SalesPersonId},
          {QStringLiteral("OrderByAddrId"), OrderByAddrId},
          {QStringLiteral("OrderByAttId"), OrderByAttId},
          {QStringLiteral("CustomerOrderNumber"), CustomerOrderNumber},
          {QStringLiteral("Positions"), positions}};
}

// The counterpart of ToJson: the order's own fields come first, then its positions in array order,
// each of which reads its own lines.
TEMSOrder TEMSOrder::FromJson(const QJsonObject& j) {
  TEMSOrder o = Create(j[u"InternOrderNumber"].toInt(), toInt64(j[u"OrderDate"]), j[u"ExchangerateId"].toInt(),
                       j[u"SalesOfficeId"].toInt(), j[u"SalesPersonId"].toInt(), j[u"OrderByAddrId"].toInt(),
                       j[u"OrderByAttId"].toInt(), j[u"CustomerOrderNumber"].toString());
  for (const QJsonValue& p : j[u"Positions"].toArray()) o.Positions.push_back(TEMSPosition::FromJson(p.toObject()));
  return o;
}

// The fields are assigned by name because the parameters come in another order than the
// declaration; a braced list would mix up the four strings. A caller has to watch the same thing:
// scope, alias, number, then owner name.
TZivTrnShareProduct TZivTrnShareProduct::Create(int32_t PartnerId, int32_t OwnerId, double ExpireDate,
                                                const QString& ScopeOfVisibility, const QString& ProductAlias,
                                                const QString& ProductNumber, const QString& OwnerName) {
  TZivTrnShareProduct s;
  s.PartnerId = PartnerId;
  s.OwnerId = OwnerId;
  s.OwnerName = OwnerName;
  s.ProductNumber = ProductNumber;
  s.ProductAlias = ProductAlias;
  // Replaces the default "Quote" even when the argument is empty.
  s.ScopeOfVisibility = ScopeOfVisibility;
  s.ExpireDate = ExpireDate;
  return s;
}

// ExpireDate loses its part of a day here: 45000.75 is sent as 45000. The 0 that stands for no
// expiry stays 0.
QJsonObject TZivTrnShareProduct::ToJson() const {
  return {{QStringLiteral("PartnerId"), PartnerId},
          {QStringLiteral("OwnerId"), OwnerId},
          {QStringLiteral("OwnerName"), OwnerName},
          {QStringLiteral("ProductNumber"), ProductNumber},
          {QStringLiteral("ProductAlias"), ProductAlias},
          {QStringLiteral("ScopeOfVisibility"), ScopeOfVisibility},
          {QStringLiteral("ExpireDate"), qint64(ExpireDate)}};
}

QJsonObject TZivTrnProFolderProduct::ToJson() const {
  return {{QStringLiteral("FolderId"), FolderId}, {QStringLiteral("CompanyId"), CompanyId}, {QStringLiteral("ProductId"), ProductId}};
}

// Popup is sent as a JSON true or false, not as 0 or 1.
QJsonObject TZivComment::ToJson() const {
  return {{QStringLiteral("ParentType"), ParentType},
          {QStringLiteral("ParentId"), ParentId},
          {QStringLiteral("Popup"), Popup},
          {QStringLiteral("Comment"), Comment}};
}

// Active is not a parameter and keeps its default of true, so a caller that wants an inactive
// frame sets it on the result. Sizes are taken as given, in hundredths of a millimetre: 300 mm is
// passed as 30000.
TZivStencilFrame TZivStencilFrame::Create(int32_t OwnerId, const QString& Name, float SizeX, float SizeY,
                                          int32_t DefThickness, int32_t DefReduction, int32_t FrameTypeId, bool Licensed) {
  TZivStencilFrame f;
  f.OwnerId = OwnerId;
  f.Name = Name;
  f.SizeX = SizeX;
  f.SizeY = SizeY;
  f.DefThickness = DefThickness;
  f.DefReduction = DefReduction;
  f.FrameTypeId = FrameTypeId;
  f.Licensed = Licensed;
  return f;
}

// Works on whatever row is current; the method does not append, move or post, so choosing the row
// is up to the caller.
void TZivStencilFrame::WriteToRow(MemTable& table) const {
  // A table without an "ID" column and a null ID also count as new. The order of the tests
  // matters, as the field is looked up only once the column is known to exist: an ID of 12 is an
  // existing row, -1 a new one.
  const bool isNew = !table.HasField(QStringLiteral("ID")) || table.FieldByName(QStringLiteral("ID")).IsNull() ||
                     table.FieldByName(QStringLiteral("ID")).AsInteger() <= 0;
  // An existing frame keeps the owner and type stored in its row, even when this record holds
  // others.
  if (isNew) {
    table.SetFieldValue(QStringLiteral("OwnerId"), OwnerId);
    table.SetFieldValue(QStringLiteral("FrameTypeId"), FrameTypeId);
  }
  // These columns are written without a HasField test, so the table is expected to have them.
  table.SetFieldValue(QStringLiteral("Name"), Name);
  table.SetFieldValue(QStringLiteral("SizeX"), double(SizeX));
  table.SetFieldValue(QStringLiteral("SizeY"), double(SizeY));
  table.SetFieldValue(QStringLiteral("DefThickness"), DefThickness);
  table.SetFieldValue(QStringLiteral("DefReduction"), DefReduction);
  table.SetFieldValue(QStringLiteral("Licensed"), Licensed);
  // Active is optional in the table; where the column is absent, the flag is left out and the rest
  // of the row is still written.
  if (table.HasField(QStringLiteral("Active"))) table.SetFieldValue(QStringLiteral("Active"), Active);
}

// Unlike WriteToRow, this sends OwnerId, FrameTypeId and Active in every case. The record holds no
// ID of its own, so the object does not say which stored frame it belongs to.
QJsonObject TZivStencilFrame::ToJson() const {
  return {{QStringLiteral("OwnerId"), OwnerId},
          {QStringLiteral("Name"), Name},
          {QStringLiteral("SizeX"), double(SizeX)},
          {QStringLiteral("SizeY"), double(SizeY)},
          {QStringLiteral("DefThickness"), DefThickness},
          {QStringLiteral("DefReduction"), DefReduction},
          {QStringLiteral("FrameTypeId"), FrameTypeId},
          {QStringLiteral("Licensed"), Licensed},
          {QStringLiteral("Active"), Active}};
}
