#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class MemTable;

// The company's order history without widgets: the orders grouped into periods counted back
// from tomorrow (months of this year, quarters of last year, whole earlier years), the sums of
// what a filter leaves visible, and the figures of the statistics charts. The dialog
// (dlgOrderHist.h) shows them in its tree and charts.

// "d.m.yyyy" of the server; day and month default to 1, the year must be a number. Invalid when
// the text has not exactly three parts, the year is no number or the date does not exist.
QDate ParseOrderDate(const QString& text);

// Whole numbers with blanks between groups of three digits ("# ### ##0").
QString FormatGrouped(int64_t value);

struct TOrderHistOrder {
  QString ProdNr;
  int32_t Id = 0;
  int32_t ProdType = 0;
  QString OrderNo;
  QString AreaText;  // "dm2" as "0.0"
  int64_t AreaTag = 0;  // dm² x 100, rounded
  int64_t Retail = 0;
  int32_t Qty = 0;
  QDate Ordered;      // invalid when the server's text was unreadable
  int32_t Hours = 0;
  int32_t LeadDays = 0;  // hours div 24, at most 30
  int32_t Stackup = 0;
  int32_t Late = 0;
  bool Hidden = false;
};

struct TOrderHistPeriod {
  QString Caption;
  int32_t Year = 0;  // the period's year, kept as data (never read back from the caption)
  std::vector<TOrderHistOrder> Orders;
  bool Hidden = false;
  // After Summarize:
  int32_t Count = 0;
  double AreaDm2 = 0;
  int64_t Cost = 0;
  QString CountText, AreaText, CostText;
};

// Three series of a bar chart: number of orders, area in m² and cost in thousands.
struct TOrderHistBars {
  QStringList Labels;
  std::vector<double> Qty, M2, Cost;
  void Reset(const QStringList& labels);
};

struct TOrderHistFilter {
  bool FilterChecked = false;
  QString Text;           // a product number
  int ChosenPeriod = -1;  // a period chosen by a double-click, -1 none
};

class TOrderHistory {
public:
  // Builds the periods from the server's rows as of today. The rows may come in any order: they
  // are taken newest first; an unreadable date goes to the oldest period. False without rows.
  bool Load(MemTable& rows, const QDate& today);
  void Clear() { fPeriods.clear(); }

  // Hides and sums as the filter says; returns the number of visible orders.
  int Summarize(const TOrderHistFilter& filter);

  // The charts of the visible orders.
  TOrderHistBars ChartByLeadTime() const;
  TOrderHistBars ChartByArea() const;
  // Per layer class (1, 2, 4, 6, 8+ layers, non-PCB): orders, cost / 1000, area in m².
  std::array<std::array<double, 6>, 3> ChartByLayers() const;
  static QStringList LayerClassNames();
  // An area as people read it: "0.0 m²" above 100 dm², else "0.0 dm²" (a small total would
  // otherwise read 0.0 m²).
  static QString AreaText(double dm2);
  struct Delivery {
    int Early = 0, OnTime = 0, Late1 = 0, Late2 = 0, LateMore = 0, Pending = 0;
    int Total() const { return Early + OnTime + Late1 + Late2 + LateMore + Pending; }
    QString Precision() const;  // "0.0%"
  };
  Delivery DeliverySummary() const;

  const std::vector<TOrderHistPeriod>& Periods() const { return fPeriods; }
  // After Summarize: the totals and "Orders by year" (the current year and the ten before).
  int VisibleOrders() const { return fVisible; }
  double TotalAreaDm2() const { return fArea; }
  int64_t TotalCost() const { return fCost; }
  const TOrderHistBars& ByYear() const { return fByYear; }
  int CurrentYear() const { return fToday.year(); }

private:
  template <typename F>
  void forVisible(F&& f) const;

  std::vector<TOrderHistPeriod> fPeriods;
  QDate fToday;
  int fVisible = 0;
  double fArea = 0;
  int64_t fCost = 0;
  TOrderHistBars fByYear;
};
