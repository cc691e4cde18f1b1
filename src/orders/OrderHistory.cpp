/*
 * Turns the server's order rows into periods and derives sums and chart figures from them. Load
 * parses the rows, sorts them newest first and walks a period stepper back alongside them, so a
 * period without orders is never stored. Summarize then sets each order's Hidden flag and
 * recomputes the sums; the chart and delivery methods read that flag through forVisible and so
 * reflect the last Summarize. Load leaves the old totals as they are, so Summarize has to follow
 * it.
 */
#include "orders/OrderHistory.h"

#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <algorithm>

QDate ParseOrderDate(const QString& text) {
  QString s = text;
  // Folding dots into commas lets one split accept both separators: 5.3.2024 and 5,3,2024 give 5
  // March 2024.
  s.replace(u'.', u',');
  const QStringList parts = s.split(u',');
  if (parts.size() != 3) return {};
  bool ok = false;
  int day = parts[0].trimmed().toInt(&ok);
  if (!ok) day = 1;
  int month = parts[1].trimmed().toInt(&ok);
  if (!ok) month = 1;
  const int year = parts[2].trimmed().toInt(&ok);
  if (!ok) return {};
  return QDate(year, month, day);  // invalid for a date that does not exist
}

QString FormatGrouped(int64_t value) {
  const bool negative = value < 0;
  // Through unsigned, so that the smallest value has a magnitude too.
  QString digits = QString::number(negative ? 0 - uint64_t(value) : uint64_t(value));
  // Works from the right, so an insertion never shifts the positions still to come: 1234567 gets
  // blanks at 4 and then at 1, giving 1 234 567. The test i > 0 keeps 123 free of a leading blank.
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u' ');
  return negative ? u'-' + digits : digits;
}

// Sizes all three series to the labels, so the chart methods can add to a bar by index.
void TOrderHistBars::Reset(const QStringList& labels) {
  Labels = labels;
  Qty.assign(size_t(labels.size()), 0.0);
  M2.assign(size_t(labels.size()), 0.0);
  Cost.assign(size_t(labels.size()), 0.0);
}

namespace {

// Steps back from tomorrow through the periods: months of this year, quarters of last year,
// then whole years.
class PeriodStepper {
public:
  explicit PeriodStepper(const QDate& today)
      : m(today.month()), q((today.month() - 1) / 3), y(today.year()), py(today.year() - 1), start(today.addDays(1)) {}

  // Moves to the next older period and fills in its caption and year. With today 15 May 2024 it
  // yields May back to January 2024, Qtr 1 2024, Qtr 4 to Qtr 1 2023, then 2022 and so on. The
  // quarter of 2024 never collects an order, because whatever is left by then is dated before 1
  // January.
  void step(TOrderHistPeriod& period) {
    if (m > 0) {
      start = QDate(y, m, 1);
      period.Caption = FormatDateTime(QStringLiteral("mmmm yyyy"), start.startOfDay(), userFormat());
      period.Year = y;
      --m;
    } else if (q > 0) {
      start = QDate(y, 3 * q - 2, 1);
      period.Caption = QStringLiteral("Qtr %1 %2").arg(q).arg(y);
      period.Year = y;
      --q;
    } else if (py < y) {
      // Setting y to last year sends the next three steps through the quarter branch; once q is 0,
      // y equals py and the whole years begin.
      start = QDate(py, 10, 1);
      period.Caption = QStringLiteral("Qtr 4 %1").arg(py);
      period.Year = py;
      y = py;
      q = 3;
    } else {
      --py;
      start = QDate(py, 1, 1);
      period.Caption = QString::number(py);
      period.Year = py;
    }
  }

  // The first day of the period reached last, in start; before the first step it is tomorrow.
  int m, q, y, py;
  QDate start;
};

}  // namespace

bool TOrderHistory::Load(MemTable& rows, const QDate& today) {
  fPeriods.clear();
  // Set before the early return, so CurrentYear is right even when there are no rows.
  fToday = today;
  if (rows.FieldCount() == 0 || rows.IsEmpty()) return false;
  const auto col = [&rows](const char* name) { return rows.FieldIndex(QLatin1String(name)); };
  const int cOrdered = col("ordered"), cProd = col("productnumber"), cId = col("id"), cType = col("producttypeid"),
            cNo = col("internordernumber"), cDm2 = col("dm2"), cRetail = col("Retail"), cQty = col("Qty"),
            cHours = col("quotationhours"), cStack = col("stackup"), cLate = col("late");
  // A negative column index gives an empty value, which reads as 0 or as an empty text.
  const auto cell = [&rows](int r, int c) { return c < 0 ? QVariant() : rows.Cell(r, c); };
  // Text such as "12.0" is no integer to QVariant, so it goes through double and gives 12;
  // unreadable text ends as 0.
  const auto integer = [&](int r, int c) {
    bool ok = false;
    const qlonglong v = cell(r, c).toLongLong(&ok);
    return ok ? v : qlonglong(cell(r, c).toDouble());
  };

  std::vector<TOrderHistOrder> orders;
  orders.reserve(size_t(rows.RecordCount()));
  for (int r = 0; r < rows.RecordCount(); ++r) {
    TOrderHistOrder o;
    o.Ordered = ParseOrderDate(cell(r, cOrdered).toString());
    o.ProdNr = cell(r, cProd).toString();
    o.Id = int32_t(integer(r, cId));
    o.ProdType = int32_t(integer(r, cType));
    o.OrderNo = cell(r, cNo).toString();
    const double dm2 = cell(r, cDm2).toDouble();
    o.AreaText = FormatFloat(QStringLiteral("0.0"), dm2, userFormat());
    // The sums use this value, which keeps two decimals where the text shows one: 1.234 dm² is
    // stored as 123.
    o.AreaTag = Round(dm2 * 100);
    o.Retail = integer(r, cRetail);
    o.Qty = int32_t(integer(r, cQty));
    o.Hours = int32_t(integer(r, cHours));
    // 23 hours give 0, 24 give 1 and anything from 720 up gives 30, the last bar of the lead time
    // chart.
    o.LeadDays = std::min(o.Hours / 24, 30);
    o.Stackup = int32_t(integer(r, cStack));
    o.Late = int32_t(integer(r, cLate));
    orders.push_back(std::move(o));
  }
  // Newest first; unreadable dates after every readable one, so they join the oldest period.
  std::stable_sort(orders.begin(), orders.end(), [](const TOrderHistOrder& a, const TOrderHistOrder& b) {
    if (a.Ordered.isValid() != b.Ordered.isValid()) return a.Ordered.isValid();
    return a.Ordered > b.Ordered;
  });

  PeriodStepper stepper(today);
  TOrderHistPeriod pending;  // the period reached last, added when an order lands in it
  bool havePeriod = false;
  for (TOrderHistOrder& o : orders) {
    // An order dated after tomorrow has no period of its own: it joins the current month.
    bool stepped = false;
    // The first order always forces one step, so a period exists even if its date is unreadable.
    // With today 15 May 2024, a first order of 3 March steps through May and April to March, and
    // only March is stored.
    while ((o.Ordered.isValid() && stepper.start > o.Ordered) || !havePeriod) {
      pending = TOrderHistPeriod();
      stepper.step(pending);
      havePeriod = true;
      stepped = true;
    }
    // Without a step the order belongs to the period stored last. The moved-from pending is
    // rebuilt by the next step before it is used again.
    if (stepped || fPeriods.empty()) fPeriods.push_back(std::move(pending));
    fPeriods.back().Orders.push_back(std::move(o));
  }
  return true;
}

int TOrderHistory::Summarize(const TOrderHistFilter& filter) {
  const bool chosen = filter.ChosenPeriod >= 0;
  // A chosen period takes precedence over the product number, which is then ignored; a checked
  // filter with an empty text hides nothing.
  const bool filtering = (filter.FilterChecked && !filter.Text.isEmpty()) || chosen;
  const int thisYear = fToday.year();
  QStringList years;
  for (int y = thisYear - 10; y <= thisYear; ++y) years << QString::number(y);
  fByYear.Reset(years);
  fVisible = 0;
  fArea = 0;
  fCost = 0;
  for (size_t i = 0; i < fPeriods.size(); ++i) {
    TOrderHistPeriod& p = fPeriods[i];
    p.Count = 0;
    p.AreaDm2 = 0;
    p.Cost = 0;
    const bool other = chosen && int(i) != filter.ChosenPeriod;
    for (TOrderHistOrder& o : p.Orders) {
      o.Hidden = other || (filtering && !chosen && o.ProdNr != filter.Text);
      if (o.Hidden) continue;
      ++p.Count;
      const double area = o.AreaTag / 100.0;
      p.AreaDm2 += area;
      p.Cost += o.Retail;
      // Older periods still count in the totals but have no bar. In 2024 the bars start at 2014,
      // so a period of 2020 adds to index 6.
      if (p.Year >= thisYear - 10 && p.Year <= thisYear) {
        const size_t y = size_t(p.Year - (thisYear - 10));
        fByYear.Qty[y] += 1;
        fByYear.Cost[y] += o.Retail / 1000.0;
        fByYear.M2[y] += area / 100.0;
      }
    }
    p.Hidden = p.Count == 0;
    p.CountText =
        p.Count == 1 ? QStringLiteral("1 order") : QStringLiteral("%1 orders").arg(p.Count);
    p.AreaText = AreaText(p.AreaDm2);
    p.CostText = FormatGrouped(p.Cost);
    fVisible += p.Count;
    fArea += p.AreaDm2;
    fCost += p.Cost;
  }
  return fVisible;
}

QString TOrderHistory::AreaText(double dm2) {
  // Exactly 100 dm² stays in dm², while 250 dm² reads 2.5 m².
  return dm2 > 100 ? FormatFloat(QStringLiteral("0.0"), dm2 / 100, userFormat()) + QStringLiteral(" m²")
                   : FormatFloat(QStringLiteral("0.0"), dm2, userFormat()) + QStringLiteral(" dm²");
}

template <typename F>
void TOrderHistory::forVisible(F&& f) const {
  for (const TOrderHistPeriod& p : fPeriods)
    for (const TOrderHistOrder& o : p.Orders)
      if (!o.Hidden) f(o);
}

TOrderHistBars TOrderHistory::ChartByLeadTime() const {
  QStringList labels{QStringLiteral("½")};
  for (int d = 1; d <= 30; ++d) labels << QString::number(d);
  TOrderHistBars bars;
  bars.Reset(labels);
  forVisible([&bars](const TOrderHistOrder& o) {
    if (o.LeadDays <= 0) return;
    // Load capped the value at 30, so it stays within the 31 labels and the last bar gathers all
    // longer times.
    const size_t b = size_t(o.LeadDays);
    bars.Qty[b] += 1;
    bars.Cost[b] += o.Retail / 1000.0;
    bars.M2[b] += o.AreaTag / 10000.0;
  });
  return bars;
}

TOrderHistBars TOrderHistory::ChartByArea() const {
  TOrderHistBars bars;
  bars.Reset({QStringLiteral("0-20"), QStringLiteral("20-50"), QStringLiteral("50-100"), QStringLiteral(">100")});
  forVisible([&bars](const TOrderHistOrder& o) {
    if (o.ProdType == 2) return;  // stencils have no board area worth comparing
    const double dm2 = o.AreaTag / 100.0;
    // Upper limits are inclusive: 20.00 dm² falls in the first class and 20.01 in the second.
    const size_t c = dm2 <= 20 ? 0 : dm2 <= 50 ? 1 : dm2 <= 100 ? 2 : 3;
    bars.Qty[c] += 1;
    bars.Cost[c] += o.Retail / 1000.0;
    bars.M2[c] += dm2 / 100.0;
  });
  return bars;
}

QStringList TOrderHistory::LayerClassNames() {
  return {QStringLiteral("1 layer"), QStringLiteral("2 layer"), QStringLiteral("4 layer"),
          QStringLiteral("6 layer"), QStringLiteral("8+ layer"), QStringLiteral("non-PCB")};
}

std::array<std::array<double, 6>, 3> TOrderHistory::ChartByLayers() const {
  std::array<std::array<double, 6>, 3> v{};
  forVisible([&v](const TOrderHistOrder& o) {
    const int32_t s = o.Stackup;
    // The indices follow LayerClassNames, so both must change together. Class 4, "8+ layer", is
    // the fallback: 8000 and 10000 need no range of their own.
    const size_t c = s == 0                  ? 5
                     : s >= 1000 && s <= 1999 ? 0
                     : s >= 2000 && s <= 2999 ? 1
                     : s >= 4000 && s <= 4999 ? 2
                     : s >= 6000 && s <= 6999 ? 3
                                              : 4;
    v[0][c] += 1;
    v[1][c] += o.Retail / 1000.0;
    // The non-PCB class counts orders and cost, but its area stays 0.
    if (c < 5) v[2][c] += o.AreaTag / 10000.0;
  });
  return v;
}

TOrderHistory::Delivery TOrderHistory::DeliverySummary() const {
  Delivery d;
  forVisible([&d](const TOrderHistOrder& o) {
    if (o.Late == 0) ++d.OnTime;
    else if (o.Late == 1) ++d.Late1;
    else if (o.Late == 2) ++d.Late2;
    else if (o.Late == -10000) ++d.Pending;
    else if (o.Late >= -1000 && o.Late <= -1) ++d.Early;
    else ++d.LateMore;
  });
  return d;
}

// The share of delivered orders that came early or on time; pending ones are left out. With 2
// early, 6 on time, 2 late and 5 pending, 8 of 10 gives 80.0%. The check for 0 avoids a division
// by zero.
QString TOrderHistory::Delivery::Precision() const {
  const int delivered = Total() - Pending;
  if (delivered == 0) return QStringLiteral("0.0%");
  return FormatFloat(QStringLiteral("0.0"), (Early + OnTime) * 100.0 / delivered, userFormat()) + u'%';
}
