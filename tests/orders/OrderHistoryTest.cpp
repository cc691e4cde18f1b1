#include "orders/OrderHistory.h"

#include "OrdersTestTables.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

namespace {

class OrderHistoryTest : public testing::Test {
protected:
  void SetUp() override { setUserFormatForTesting(UserFormatSettings{}); }
  void TearDown() override { setUserFormatForTesting(std::nullopt); }

  // Today is 15 May 2025 throughout.
  const QDate today{2025, 5, 15};

  static void order(MemTable& t, const char* date, const char* prodNr, double dm2 = 1, int retail = 1000, int type = 1,
                    int hours = 240, int stackup = 2001, int late = 0) {
    addRow(t, {{"ordered", date}, {"productnumber", prodNr}, {"id", t.RecordCount() + 1}, {"producttypeid", type},
               {"internordernumber", 700000 + t.RecordCount()}, {"dm2", dm2}, {"Retail", retail}, {"Qty", 10},
               {"quotationhours", hours}, {"stackup", stackup}, {"late", late}});
  }

  // The caption of the period each order landed in, by product number.
  static QString periodOf(const TOrderHistory& h, const QString& prodNr) {
    for (const TOrderHistPeriod& p : h.Periods())
      for (const TOrderHistOrder& o : p.Orders)
        if (o.ProdNr == prodNr) return p.Caption;
    return QStringLiteral("<none>");
  }
};

}  // namespace

TEST(ParseOrderDate, Texts) {
  const struct {
    const char* text;
    QDate date;
  } cases[] = {
      {"24.2.2025", {2025, 2, 24}},
      {"x.2.2025", {2025, 2, 1}},   // day and month fall back to 1
      {"3.x.2024", {2024, 1, 3}},
      {"1.2.20x5", {}},             // the year must be a number
      {"1.2", {}},                  // three parts or nothing
      {"1.2.2025.4", {}},
      {"31.2.2025", {}},            // no such day
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseOrderDate(QString::fromLatin1(c.text)), c.date);
  }
}

TEST(FormatGrouped, BlanksBetweenThousands) {
  EXPECT_EQ(FormatGrouped(0), QStringLiteral("0"));
  EXPECT_EQ(FormatGrouped(999), QStringLiteral("999"));
  EXPECT_EQ(FormatGrouped(1234567), QStringLiteral("1 234 567"));
  EXPECT_EQ(FormatGrouped(-1000), QStringLiteral("-1 000"));
  EXPECT_EQ(FormatGrouped(INT64_MIN), QStringLiteral("-9 223 372 036 854 775 808"));
}

TEST_F(OrderHistoryTest, PeriodsCountBackFromTomorrow) {
  MemTable t = myOrdersTable();
  // Deliberately oldest first (as an older server answers): the history takes them newest first.
  order(t, "unreadable", "P-BAD");
  order(t, "10.6.2023", "P-2023");
  order(t, "20.11.2024", "P-NOV");
  order(t, "2.2.2024", "P-Q1");
  order(t, "3.3.2025", "P-MAR");
  order(t, "16.5.2025", "P-TOMORROW");
  order(t, "1.1.2031", "P-FUTURE");
  TOrderHistory h;
  ASSERT_TRUE(h.Load(t, today));
  EXPECT_EQ(periodOf(h, QStringLiteral("P-MAR")), QStringLiteral("March 2025"));
  EXPECT_EQ(periodOf(h, QStringLiteral("P-NOV")), QStringLiteral("Qtr 4 2024"));
  EXPECT_EQ(periodOf(h, QStringLiteral("P-Q1")), QStringLiteral("Qtr 1 2024"));
  EXPECT_EQ(periodOf(h, QStringLiteral("P-2023")), QStringLiteral("2023"));
  // After tomorrow: the current month, the year kept as data.
  EXPECT_EQ(periodOf(h, QStringLiteral("P-FUTURE")), QStringLiteral("May 2025"));
  EXPECT_EQ(periodOf(h, QStringLiteral("P-TOMORROW")), QStringLiteral("May 2025"));
  EXPECT_EQ(periodOf(h, QStringLiteral("P-BAD")), QStringLiteral("2023"));  // the oldest period reached
  EXPECT_EQ(h.Periods().front().Year, 2025);
  ASSERT_EQ(h.Periods().size(), 5u);  // no period without orders

  h.Summarize({});
  EXPECT_EQ(h.VisibleOrders(), 7);
  EXPECT_EQ(h.ByYear().Labels.back(), QStringLiteral("2025"));
  EXPECT_EQ(h.ByYear().Qty.back(), 3);  // the future order counts in this year
}

// Each quarter of last year starts on the first day of its first month.
TEST_F(OrderHistoryTest, QuartersOfLastYearAtTheirBoundaries) {
  const struct {
    const char *date, *caption;
  } cases[] = {{"1.1.2024", "Qtr 1 2024"},  {"31.3.2024", "Qtr 1 2024"},  {"1.4.2024", "Qtr 2 2024"},
               {"30.6.2024", "Qtr 2 2024"}, {"1.7.2024", "Qtr 3 2024"},   {"30.9.2024", "Qtr 3 2024"},
               {"1.10.2024", "Qtr 4 2024"}, {"31.12.2024", "Qtr 4 2024"}, {"31.12.2023", "2023"}};
  MemTable t = myOrdersTable();
  for (const auto& c : cases) order(t, c.date, c.date);
  TOrderHistory h;
  ASSERT_TRUE(h.Load(t, today));
  for (const auto& c : cases)
    EXPECT_EQ(periodOf(h, QString::fromLatin1(c.date)), QString::fromLatin1(c.caption)) << c.date;
}

TEST_F(OrderHistoryTest, NoRowsNoPeriods) {
  MemTable t = myOrdersTable();
  TOrderHistory h;
  EXPECT_FALSE(h.Load(t, today));
  EXPECT_TRUE(h.Periods().empty());
}

TEST_F(OrderHistoryTest, FiltersAndPeriodSums) {
  MemTable t = myOrdersTable();
  order(t, "3.5.2025", "A", 60, 1500);
  order(t, "2.5.2025", "B", 50.5, 2500);
  order(t, "2.4.2025", "A", 10, 1000);
  TOrderHistory h;
  ASSERT_TRUE(h.Load(t, today));
  h.Summarize({});
  const TOrderHistPeriod& may = h.Periods()[0];
  EXPECT_EQ(may.CountText, QStringLiteral("2 orders"));
  EXPECT_EQ(may.AreaText, QStringLiteral("1.1 m²"));  // 110.5 dm²
  EXPECT_EQ(may.CostText, QStringLiteral("4 000"));
  EXPECT_EQ(h.Periods()[1].AreaText, QStringLiteral("10.0 dm²"));
  EXPECT_EQ(h.Periods()[1].CountText, QStringLiteral("1 order"));  // not "1 orders"

  TOrderHistFilter byProduct;
  byProduct.FilterChecked = true;
  byProduct.Text = QStringLiteral("A");
  EXPECT_EQ(h.Summarize(byProduct), 2);
  EXPECT_TRUE(h.Periods()[0].Orders[1].Hidden);

  byProduct.Text.clear();  // ticked without text: everything
  EXPECT_EQ(h.Summarize(byProduct), 3);

  TOrderHistFilter april;
  april.ChosenPeriod = 1;
  EXPECT_EQ(h.Summarize(april), 1);
  EXPECT_TRUE(h.Periods()[0].Hidden);
  EXPECT_FALSE(h.Periods()[1].Hidden);
  EXPECT_EQ(h.Summarize({}), 3);  // and back
}

TEST_F(OrderHistoryTest, Statistics) {
  MemTable t = myOrdersTable();
  // dm², retail, type, hours, stack-up, late
  order(t, "3.5.2025", "BOARD", 25, 2000, 1, 240, 4001, 0);
  order(t, "2.5.2025", "STENCIL", 300, 500, 2, 36, 0, -5);
  order(t, "1.5.2025", "LATE", 120, 1000, 1, 0, 9001, 3);
  order(t, "1.4.2025", "OPEN", 5, 1000, 1, 24 * 45, 1001, -10000);
  TOrderHistory h;
  ASSERT_TRUE(h.Load(t, today));
  h.Summarize({});

  const TOrderHistBars area = h.ChartByArea();
  EXPECT_EQ(area.Qty, (std::vector<double>{1, 1, 0, 1}));  // the stencil is left out
  const TOrderHistBars lead = h.ChartByLeadTime();
  EXPECT_EQ(lead.Qty[10], 1);
  EXPECT_EQ(lead.Qty[1], 1);   // 36 hours: one day
  EXPECT_EQ(lead.Qty[30], 1);  // 45 days count as 30
  EXPECT_EQ(lead.Labels[0], QStringLiteral("½"));
  const auto layers = h.ChartByLayers();
  EXPECT_EQ(layers[0][2], 1);  // 4 layers
  EXPECT_EQ(layers[0][5], 1);  // the stencil: non-PCB
  EXPECT_EQ(layers[0][4], 1);  // 9001: 8 and more
  EXPECT_EQ(layers[2][5], 0);  // no area for non-PCB
  EXPECT_DOUBLE_EQ(layers[1][2], 2.0);

  const TOrderHistory::Delivery d = h.DeliverySummary();
  EXPECT_EQ(d.Early, 1);
  EXPECT_EQ(d.OnTime, 1);
  EXPECT_EQ(d.LateMore, 1);
  EXPECT_EQ(d.Pending, 1);
  EXPECT_EQ(d.Precision(), QStringLiteral("66.7%"));
  EXPECT_EQ(TOrderHistory::Delivery{}.Precision(), QStringLiteral("0.0%"));
}

// Each area class takes its upper bound; the yearly bars reach ten years back and no further.
TEST_F(OrderHistoryTest, AreaClassesAndYearsAtTheirBounds) {
  MemTable t = myOrdersTable();
  const struct {
    double dm2;
    size_t areaClass;
  } areas[] = {{20, 0}, {20.01, 1}, {50, 1}, {50.01, 2}, {100, 2}, {100.01, 3}};
  for (const auto& a : areas) order(t, "3.5.2025", "AREA", a.dm2);
  order(t, "31.12.2015", "TEN YEARS BACK", 1, 7000);
  order(t, "31.12.2014", "ELEVEN YEARS BACK", 1, 9000);
  TOrderHistory h;
  ASSERT_TRUE(h.Load(t, today));
  h.Summarize({});

  const TOrderHistBars bars = h.ChartByArea();
  std::vector<double> expected(4, 0);
  for (const auto& a : areas) expected[a.areaClass] += 1;
  expected[0] += 2;  // the two old orders of 1 dm²
  EXPECT_EQ(bars.Qty, expected);

  const TOrderHistBars& years = h.ByYear();
  ASSERT_EQ(years.Labels.size(), 11u);
  EXPECT_EQ(years.Labels.front(), QStringLiteral("2015"));
  EXPECT_EQ(years.Qty.front(), 1);
  EXPECT_DOUBLE_EQ(years.Cost.front(), 7.0);
  double counted = 0;
  for (double q : years.Qty) counted += q;
  EXPECT_EQ(counted, 7);  // the six of this year and the one ten years back
}
