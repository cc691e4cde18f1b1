#pragma once

#include "pricing/trnPriceCalendar.h"
#include "pricing/trnPriceRecords.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class MemTable;
class TBusDocServices;
class TtrnProduct;

// A quotation as printed: the customer and seller texts, the product (not owned) and a grid of
// up to 8 quantities (rows) by 6 lead times (columns) of quotes, from the quote screen's grid or
// from a stored quotation of the backend.
struct TQuoteRec {
  QString User;
  QString QuoteNr;
  QString CyName;
  QString Comment;
  QString PriceCmt;
  QString Seller;
  int32_t License = 0;
  int32_t Office = 0;  // negative: the layout answering a request for quotation
  TtrnProduct* Prod = nullptr;
  float Rate = 1.0f;
  QString SellerTitle;
  QString CustomerRef;
  QString ExchRateText;
  // The first stored number that is no number: the "Rate" (an absent one included) or a part of
  // a stored price. The quotation is refused when printed rather than stated at a rate of 1.00 or
  // with the price of another cell.
  std::optional<QString> BadNumber;
  QString Shipper;
  int32_t OrderType = 0;
  bool NoPCB = false;
  int32_t Valid = 30;
  bool ExtractStart = false;
  QString SellerPN;
  TtrnPriceQuote Prices[8][6];  // [quantity row - 1][lead-time column - 1]

  TQuoteRec() { Initialize(); }
  void Initialize();
  // From the quote screen's evaluated grid (first index the lead time there).
  void Create(const TtrnPriceQuoteArray& a);
  // From the current row of a stored-quotation table and the product (not owned).
  void Create(MemTable& ds, TtrnProduct* AProd);

  int32_t Day(int32_t i) const;
  int32_t DayCnt() const;
  int32_t Qty(int32_t j) const;
  int32_t QtyCnt() const;
  int32_t ValidCnt() const;
  QString RetailTxt(int32_t r, int32_t c) const;  // ERangeError outside 1..8, 1..6
  std::vector<Amount> StartArray() const;
  QString StartTxt() const;
};

// The quotation as a PDF (the office layout, or the RFQ layout for a negative Office). Raises
// "Unrecognized sales office ID: " + id for an office without an office block, and the
// conversion error of a stored rate or price that is no number.
QByteArray CreateQuotePdf(const TQuoteRec& q, TBusDocServices& services);
