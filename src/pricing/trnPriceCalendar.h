#pragma once

#include "pricing/trnPriceRecords.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The quotes of up to six lead times (rows 1..6) and eight quantities (columns 1..8).
struct TtrnPriceQuoteArray {
  TtrnPriceQuote fQuotes[6][8];

  void Clear();
  // ERangeError for a row outside 1..6 or a column outside 1..8.
  TtrnPriceQuote GetQuote(int32_t row, int32_t col) const;
  void SetQuote(int32_t row, int32_t col, const TtrnPriceQuote& quote);
  int32_t ValidCount() const;
};

// A sales office: its exchange rates (units per US dollar), order cut-off hour and shippers.
struct TtrnPriceOffice {
  int32_t ID = 1;
  float NOK = 8.4f;
  float DKK = 7.3f;
  float SEK = 8.75f;
  float GBP = 0.8f;
  float EUR = 0.96f;
  float RMB = 6.55f;
  int32_t Cutoff = 13;
  int32_t Valid = 30;
  QString TZ;
  float Panel = 0;
  QString Shippers;

  TtrnPriceOffice() = default;
  // From the office text (Name=Value lines); never fails: a missing or unreadable value keeps its
  // default, and the cut-off hour is clamped into 0..23.
  explicit TtrnPriceOffice(const QString& s);
  QString Write() const;
  float Rate(int32_t i) const;
  float Rate(const QString& s) const;
  float RateByID(int32_t id) const;
};

// A day on which a site (a production site or an office) does not work.
struct TtrnPriceHoliday {
  int32_t ProdSiteID = 0;
  QDate Date;
  QString Description;

  TtrnPriceHoliday() = default;
  // From a backend row; EConvertError when day and month form no date.
  TtrnPriceHoliday(int32_t site, const QString& s, const QString& descr);
  // From a holiday text "dd.mm,description,site"; EConvertError when day and month form no date.
  explicit TtrnPriceHoliday(const QString& s);
  // "dd.mm" of this year, or of next year once its month is over.
  static QDate ToDate(const QString& s);
  QString Write() const;
  bool SameAs(const QDate& d) const;
};

class TtrnPriceHolidays {
public:
  int32_t Add(const TtrnPriceHoliday& itm);
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TtrnPriceHoliday& GetItem(int32_t i) const;  // list index error outside 0..Count-1
  void Delete(int32_t i);
  // One holiday per line; a line whose day and month form no date raises the conversion error and
  // ends the load there, keeping the holidays read before it.
  void Load(const QString& s);
  QString Write() const;
  bool IsHoliday(const QDate& d, int32_t site) const;
  // The first working day of site from d on; skipped holidays that are weekdays go to Hols.
  QDate CheckDate(QDate d, int32_t site, QStringList* Hols = nullptr) const;
  int32_t DatesToDays(const QDate& order, QDate due, int32_t site) const;
  void Move(const QDate& oldDate, const QDate& newDate);
  void Remove(const QDate& d);
  void Rename(const QDate& d, const QString& s);

  std::vector<TtrnPriceHoliday> FItems;
};

// The holidays of all sites, refilled by the quote screens; tests clear it.
TtrnPriceHolidays& PriceHolidays();
