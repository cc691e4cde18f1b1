#pragma once

#include "pricing/trnPriceCalendar.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

#include <cstdint>

class MemTable;
class TtrnProduct;

// The quotation number: the local time as "ddmmyy-hhnn-sszzz" and two random digits ("00" to
// "99"); 19 characters, shown with the dashes and stored without them.
QString MakeQuoteNumber(const QDateTime& localTime, int random);
QString StoredQuoteNumber(const QString& quoteNo);  // the dashes removed

// Where the two random digits come from: the system's generator, or a seeded one in tests.
class QuoteNumberSource {
public:
  QuoteNumberSource() : fGenerator(QRandomGenerator::securelySeeded()) {}
  explicit QuoteNumberSource(quint32 seed) : fGenerator(seed) {}
  // A new number for the clock's current time.
  QString Next();

private:
  QRandomGenerator fGenerator;
};

// The option text of a stored quotation: "ULCert" for an empty option string, "ULCert," in front
// of it for a product with the UL certificate, otherwise the option string as it is.
QString QuoteOptionText(const TtrnProduct& product);

// The list numbers (absolute) of every cell whose quote has a quantity, valid or not, sorted as
// texts without duplicates ("10,31,9").
QString QuoteListIdText(const TtrnPriceQuoteArray& quotes);

// One "<lead time><quantity>=<list>|<price>|<one-time>" line per valid cell, quantities outer.
// The price field is the retail total less the one-time costs: the stored-quotation readers add
// the one-time field back for the total, so writing the full total counted those costs twice.
// Whole units, halves away from zero.
QString QuotePricesText(const TtrnPriceQuoteArray& quotes, int32_t dayCnt, int32_t qtyCnt);

// What the NVPs text of a stored quotation says besides the cells.
struct TQuoteNvpsInfo {
  int32_t CurrID = 6;  // the currency the cells are in
  float Rate = 1.0f;   // by which the cell prices were converted
  int32_t LicenseID = 0;
  int32_t Build = 0;
  int32_t AppID = 0;
  int32_t OfficeID = 0;
  QString Qtys;
  QString Days;
  int32_t Valid = 30;
  QString Options;
};
// Name=Value lines joined by CR LF: CurrID, Currency (of the first cell), Rate ("0.0###" with a
// point whatever the locale), ListID, CountryID (of the first cell), LicenseID, Build, AppID,
// OfficeID, Qtys, Days, Valid and, when not empty, Options.
QString QuoteNvpsText(const TtrnPriceQuoteArray& quotes, const TQuoteNvpsInfo& info);

// The row of the server's quotation table, in its field order.
struct TQuoteRow {
  int32_t LicenseID = 0;
  int32_t CurrencyID = 0;
  int32_t StackupID = 0;
  int32_t ProductID = 0;
  int32_t ProdTypeID = 0;
  int32_t CompanyID = 0;
  int32_t CountryID = 0;
  QString QuoteNumber;  // without dashes
  QString PriceList;
  QString Days;
  QString Qty;
  QString Prices;
  QString NVPs;
  QString ProdNVPs;
};

// The row of a quotation: the product, the evaluated cells and the identity of the asker.
TQuoteRow MakeQuoteRow(const TtrnProduct& product,
                       const TtrnPriceQuoteArray& quotes,
                       int32_t dayCnt,
                       int32_t qtyCnt,
                       const QString& quoteNo,
                       const TQuoteNvpsInfo& info,
                       int32_t companyID);
// Appends the row to an empty quotation table and posts it there (the caller sends it).
void AppendQuoteRow(MemTable& table, const TQuoteRow& row);
