#pragma once

#include "platform/Exception.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <compare>
#include <cstdint>

class TtrnProduct;
struct TtrnPriceOffice;

// A calculation that has no real value: a best fit over one X, the logarithm of a value that is
// not positive, a non-integral power of a negative number, a result too large for a float. Raised
// before anything is changed, so no NaN or infinity reaches a curve, a parameter or an amount.
struct EMathError : Exception {
  using Exception::Exception;
};

// A price-list, collection or element text whose line structure is broken (a block without its
// closing line, a key used twice, categories nested too deep). Carries the line (1-based, 0 when
// unknown) and the number of the list being read (0 when unknown) in the message.
struct EPriceListFormat : Exception {
  EPriceListFormat(const QString& detail, int line, int listNo = 0);
  // The same error seen from a text that holds this one from line `offset` + 1 on.
  EPriceListFormat shifted(int offset, int listNo) const;
  QString Detail;
  int Line = 0;
  int ListNo = 0;
};

// Money: a signed 64-bit count of 1/10000 of the currency unit. Every computation with amounts
// runs in long double and rounds to the nearest unit, halves to even; a result outside 64 bits
// raises EIntOverflow and a result that is no number EInvalidOp.
class Amount {
public:
  constexpr Amount() = default;
  static constexpr Amount fromUnits(int64_t units) { return Amount(units); }
  static Amount fromValue(long double currencyUnits);
  constexpr int64_t units() const noexcept { return fUnits; }
  long double value() const noexcept { return static_cast<long double>(fUnits) / 10000.0L; }
  double toDouble() const noexcept { return static_cast<double>(value()); }
  // This amount times a factor, rounded.
  Amount times(long double factor) const;
  // This amount in whole currency units, halves away from zero: the amount a "0" pattern prints.
  // Sheets that list amounts and their sum print these, so the printed lines add up.
  Amount wholeUnits() const;
  Amount operator-() const;
  friend Amount operator+(Amount a, Amount b);
  friend Amount operator-(Amount a, Amount b);
  friend constexpr auto operator<=>(Amount, Amount) = default;

private:
  constexpr explicit Amount(int64_t units) : fUnits(units) {}
  int64_t fUnits = 0;
};

// Units of 1/10000 from a long double: halves to even, checked.
int64_t roundAmountUnits(long double units);

// "NOK", "DKK", "SEK", "GBP", "EUR", "USD", "PLN", "RMB" for 1..8, "???" otherwise.
QString CurrencyCodeByID(int32_t id);

// Where a price list is evaluated: quantity, lead time in working days (0 means 12 hours, 1 means
// 24 hours), the customer's country, the sales office and the shipper.
struct TtrnPriceOrderPt {
  int32_t CountryID = 0;
  int32_t OfficeID = 0;
  int32_t Days = 0;
  int32_t Qty = 0;
  QString Shipper;
  static TtrnPriceOrderPt Create(int32_t AQty, int32_t ADay, int32_t ACountryID, int32_t AnOfficeID);
};

// The running price of an evaluation.
struct TtrnPriceValue {
  bool Valid = true;
  QString Reason;
  Amount Value;
  void Clear();
  static TtrnPriceValue Create(Amount AValue, bool AValid, const QString& AReason);
};

// One evaluated price with its factory and retail amounts.
struct TtrnPriceQuote {
  int32_t CountryID = 0;
  int32_t Days = 0;
  int32_t Qty = 0;
  bool Valid = false;
  QString Remark;  // CR LF separated
  int32_t CurrID = 6;
  int32_t ListNo = 0;  // negative: edited by hand; 0: none
  int32_t SiteID = 0;
  Amount FBase;
  Amount FStart;
  Amount MOV;
  Amount RBase;
  Amount RStart;
  Amount Ship;
  Amount Tarnis;
  Amount Discount;
  int32_t FCurrID = 0;
  float FRate = 1.0f;
  float RRate = 1.0f;
  QString Shipper;
  Amount RFirst;

  void Initialize();
  void Clear();
  // A cleared quote for the order point, valid as the value says, with the value's amount stored
  // by mode (1 FStart, 2 FBase, 3 RStart, 4 RBase, 5 Ship; other modes store none).
  static TtrnPriceQuote Create(const TtrnPriceOrderPt& orderpt, const TtrnPriceValue& value, int32_t mode,
                               int32_t No);
  void SetOrderPt(const TtrnPriceOrderPt& orderpt);
  void ApplyRate(float r, bool FactoryOnly);
  Amount EffectiveFBase() const;
  Amount FactoryTotal() const;
  Amount RetailBaseTotal() const;
  Amount RetailTotal() const;
  QString CurrencyName(bool Factory) const;

  // Lead time, calendar and screen texts.
  QString DaysAsStr() const;
  QDate ShipDate(const TtrnPriceOffice& off) const;
  QString ShipHolidays(const TtrnPriceOffice& off) const;
  int32_t ShipHolidayCount(const TtrnPriceOffice& off) const;
  QDateTime Deadline(const TtrnPriceOffice& off) const;
  QString RetailToGrid(int32_t Mode, const TtrnProduct* prod, bool NoStart) const;
  QString PriceBreakdown(const TtrnProduct& prod, int32_t Mode) const;
  QString PriceInfo(const TtrnProduct& prod, const TtrnPriceOffice& office) const;
  QString RemarkByProd(const TtrnProduct& prod) const;
  int32_t SteppingPrice() const;
};

// "&" "<" ">" "'" and the double quote as entities, and back ("&amp;" last); entity names in
// any case.
QString XmlEscape(const QString& s);
QString XmlUnescape(const QString& s);
// The attributes of a head line as Name=Value lines separated by CR LF (see the .cpp for the
// exact replacements, which older texts rely on).
QString PriceElementAttributes(const QString& text, const QString& tag);

// The lines of a text as the run-time library's string lists split it: at CR LF, LF or CR; a
// final line break adds no empty line.
QStringList priceTextLines(const QString& text);
// The attributes of a head line, ready for NameValue lookups.
QStringList priceAttributeLines(const QString& line, const QString& tag);
