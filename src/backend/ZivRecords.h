#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

// Records exchanged with the server. Money is fixed-point with four decimals (ten-thousandths of
// the currency unit, as the server's currency type), dates are Unix seconds, rates single floats.
using Money4 = int64_t;

struct TEMSPositionLine {
  int32_t PositionId = 0;
  int32_t Row = 0;
  Money4 LocalPrice = 0;
  Money4 CostPrice = 0;
  int64_t DateOfEvent = 0;
  int32_t Amount = 0;
  int32_t EventTypeId = 0;
  int32_t ChildId = 0;
  int32_t LinkId = 0;  // carries the local currency ID (the column "LocalCurrID" of stored lines)
  int32_t CostCurrencyId = 0;
  float LocalRate = 0;
  float CostRate = 0;
  int32_t OfficeCurrencyId = 0;
  float NOKRate = 0;
  QString Description;
  int32_t DescriptionId = 0;

  static TEMSPositionLine Create(int32_t PositionId, int32_t Row, Money4 LocalPrice, Money4 CostPrice,
                                 int64_t DateOfEvent, int32_t Amount, int32_t EventTypeId, int32_t ChildId,
                                 int32_t LinkId, int32_t CostCurrencyId, float LocalRate, float CostRate,
                                 int32_t OfficeCurrencyId, float NOKRate, const QString& Description,
                                 int32_t DescriptionId);
  QJsonObject ToJson() const;
  static TEMSPositionLine FromJson(const QJsonObject& json);
};

struct TEMSPosition {
  int32_t OrderId = 0;
  int32_t PositionNo = 0;
  int32_t DeliveryAddrId = 0;
  int32_t DeliveryAttId = 0;
  int32_t InvoiceAddrId = 0;
  int32_t InvoiceAttId = 0;
  int32_t ShippingMethodId = 0;
  int32_t ProductId = 0;
  int32_t ProductionSiteId = 0;
  int64_t FromFactoryDate = 0;
  int64_t AtCustomerDate = 0;
  int32_t QuotationHours = 0;
  QString QuotationNumber;
  QString Options;
  int32_t OrderTypeId = 0;
  std::vector<TEMSPositionLine> PositionLines;

  // The fields in order, without the lines, which are appended afterwards.
  static TEMSPosition Create(int32_t OrderId, int32_t PositionNo, int32_t DeliveryAddrId, int32_t DeliveryAttId,
                             int32_t InvoiceAddrId, int32_t InvoiceAttId, int32_t ShippingMethodId, int32_t ProductId,
                             int32_t ProductionSiteId, int64_t FromFactoryDate, int64_t AtCustomerDate,
                             int32_t QuotationHours, const QString& QuotationNumber, const QString& Options,
                             int32_t OrderTypeId);
  QJsonObject ToJson() const;
  static TEMSPosition FromJson(const QJsonObject& json);
};

struct TEMSOrder {
  int32_t InternOrderNumber = 0;
  int64_t OrderDate = 0;
  int32_t ExchangerateId = 0;
  int32_t SalesOfficeId = 0;
  int32_t SalesPersonId = 0;
  int32_t OrderByAddrId = 0;
  int32_t OrderByAttId = 0;
  QString CustomerOrderNumber;
  std::vector<TEMSPosition> Positions;

  // The fields in order, without the positions, which are appended afterwards.
  static TEMSOrder Create(int32_t InternOrderNumber, int64_t OrderDate, int32_t ExchangerateId, int32_t SalesOfficeId,
                          int32_t SalesPersonId, int32_t OrderByAddrId, int32_t OrderByAttId,
                          const QString& CustomerOrderNumber);
  QJsonObject ToJson() const;
  static TEMSOrder FromJson(const QJsonObject& json);
};

// A product shared with a partner company. ExpireDate is a day number (0: never expires).
struct TZivTrnShareProduct {
  int32_t PartnerId = 0;
  int32_t OwnerId = 0;
  QString OwnerName;
  QString ProductNumber;
  QString ProductAlias;
  QString ScopeOfVisibility = QStringLiteral("Quote");
  double ExpireDate = 0;

  void Initialize() { *this = TZivTrnShareProduct(); }
  // Note the order: it differs from the fields'.
  static TZivTrnShareProduct Create(int32_t PartnerId, int32_t OwnerId, double ExpireDate,
                                    const QString& ScopeOfVisibility, const QString& ProductAlias,
                                    const QString& ProductNumber, const QString& OwnerName);
  QJsonObject ToJson() const;
};

struct TZivTrnProFolderProduct {
  int32_t FolderId = 0;
  int32_t CompanyId = 0;
  int32_t ProductId = 0;
  static TZivTrnProFolderProduct Create(int32_t FolderId, int32_t CompanyId, int32_t ProductId) {
    return {FolderId, CompanyId, ProductId};
  }
  QJsonObject ToJson() const;
};

struct TZivComment {
  int32_t ParentType = 0;
  int32_t ParentId = 0;
  bool Popup = false;
  QString Comment;
  static TZivComment Create(int32_t ParentType, int32_t ParentId, bool Popup, const QString& Comment) {
    return {ParentType, ParentId, Popup, Comment};
  }
  QJsonObject ToJson() const;
};

class MemTable;

// The backend's stencil-frame record. Sizes are in hundredths of a millimetre here; the frame list
// (TdmLumethZIV::GetStencilFrames) answers millimetres.
struct TZivStencilFrame {
  int32_t OwnerId = 0;
  QString Name;
  float SizeX = 0;
  float SizeY = 0;
  int32_t DefThickness = 0;
  int32_t DefReduction = 0;
  int32_t FrameTypeId = 0;
  bool Licensed = false;
  bool Active = true;  // an inactive frame stays in the library but is not offered

  void Initialize() { *this = TZivStencilFrame(); }
  static TZivStencilFrame Create(int32_t OwnerId, const QString& Name, float SizeX, float SizeY, int32_t DefThickness,
                                 int32_t DefReduction, int32_t FrameTypeId, bool Licensed);
  // Writes the record into the table's current row: OwnerId and FrameTypeId only when the row is
  // new (its "ID" 0 or less), the rest always.
  void WriteToRow(MemTable& table) const;
  QJsonObject ToJson() const;
};
