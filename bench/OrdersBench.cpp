// The order windows' figures on big companies: the order history of 20,000 orders (periods,
// sums and chart figures; the dialog's tree, sums and charts; a filter refresh), the product
// history grid over 10,000 order events and the product search over 20,000 products. Offscreen;
// its own main makes the QApplication the dialog needs.
#include "orders/HistoryGrids.h"
#include "orders/OrderHistory.h"
#include "orders/dlgOrderHist.h"
#include "platform/Dataset.h"
#include "product/TQProduct.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QCheckBox>

namespace {

// A fixed day, so the periods the orders fall into do not depend on when the benchmark runs.
const QDate kToday(2025, 5, 15);

// Orders over eight years, newest first, about a hundred products.
MemTable companyOrders(int count) {
  MemTable t;
  // Cells are set by column index, so these 11 fields and the values array below must keep the
  // same order and length.
  const std::pair<const char*, FieldType> fields[] = {
      {"ordered", FieldType::String},      {"productnumber", FieldType::String}, {"id", FieldType::Integer},
      {"producttypeid", FieldType::Integer}, {"internordernumber", FieldType::Integer}, {"dm2", FieldType::Float},
      {"Retail", FieldType::Integer},      {"Qty", FieldType::Integer},           {"quotationhours", FieldType::Integer},
      {"stackup", FieldType::Integer},     {"late", FieldType::Integer}};
  for (const auto& [name, type] : fields) t.AddField(QLatin1String(name), type);
  for (int i = 0; i < count; ++i) {
    // Spreads the orders evenly: with 20,000 of them the offset runs from 0 to 2,919 days, about
    // seven orders a day. The product is computed in int and would overflow once i passes 735,439.
    const QDate d = kToday.addDays(-(i * 8 * 365 / count));
    t.Append();
    // The date goes in as text, such as "15.5.2025" for the first order. The moduli mix the rows:
    // 97 product numbers from 100000 on, type 2 for every eleventh order, and a late value of
    // -10000 for every thirteenth, with -4 to 4 for the others.
    const QVariant values[] = {d.toString(QStringLiteral("d.M.yyyy")), QString::number(100000 + i % 97), i + 1,
                               i % 11 == 0 ? 2 : 1, 700000 + i, 0.5 + (i % 300), 1000 + (i % 5000), 10 + i % 90,
                               24 * (1 + i % 30), (1 + i % 7) * 1000 + 1, i % 13 == 0 ? -10000 : (i % 9) - 4};
    for (int c = 0; c < 11; ++c) t.SetCell(i, c, values[c]);
  }
  return t;
}

void BM_OrderHistory_Build(benchmark::State& state) {
  MemTable rows = companyOrders(int(state.range(0)));
  for (auto _ : state) {
    // A new history each round, so loading is part of the figure. Load has to come before
    // Summarize, and the charts are asked for after both.
    TOrderHistory h;
    h.Load(rows, kToday);
    h.Summarize({});
    benchmark::DoNotOptimize(h.ChartByLeadTime());
    benchmark::DoNotOptimize(h.ChartByArea());
    benchmark::DoNotOptimize(h.ChartByLayers());
    benchmark::DoNotOptimize(h.DeliverySummary());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OrderHistory_Build)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_OrderHistory_Filter(benchmark::State& state) {
  MemTable rows = companyOrders(20000);
  TOrderHistory h;
  // Loaded once, outside the loop: only the new summary and the two figures taken from it are
  // timed.
  h.Load(rows, kToday);
  TOrderHistFilter filter;
  filter.FilterChecked = true;
  int i = 0;
  for (auto _ : state) {
    // Walks through the 97 product numbers that companyOrders hands out, so the text is always an
    // existing number and differs from the round before. Each number belongs to about 206 of the
    // 20,000 orders.
    filter.Text = QString::number(100000 + (i++ % 97));
    h.Summarize(filter);
    benchmark::DoNotOptimize(h.ChartByLeadTime());
    benchmark::DoNotOptimize(h.DeliverySummary());
  }
}
BENCHMARK(BM_OrderHistory_Filter)->Unit(benchmark::kMillisecond);

// The dialog: fetch, tree, sums and every chart; then a filter refresh of the shown dialog.
void BM_OrderHistDialog_Open(benchmark::State& state) {
  MemTable rows = companyOrders(20000);
  for (auto _ : state) {
    // The first callback hands out a pointer to rows, which must therefore outlive the dialog; the
    // second supplies the fixed day. The dialog is built and destroyed inside the loop, so both
    // count towards the time.
    TdlgOrderHist dlg([&rows] { return &rows; }, [] { return kToday; });
    dlg.RefreshHistory();
    benchmark::DoNotOptimize(dlg.History().VisibleOrders());
  }
}
BENCHMARK(BM_OrderHistDialog_Open)->Unit(benchmark::kMillisecond);

void BM_OrderHistDialog_FilterRefresh(benchmark::State& state) {
  MemTable rows = companyOrders(20000);
  // One dialog serves all rounds and is filled before the clock starts, which leaves only the
  // refreshes to be measured.
  TdlgOrderHist dlg([&rows] { return &rows; }, [] { return kToday; });
  dlg.RefreshHistory();
  int i = 0;
  for (auto _ : state) {
    // Only the first round changes the box; after that it is already checked, and Qt signals no
    // toggle. The refresh then comes from the text alone, which is why the number must differ each
    // time.
    dlg.chkFilter()->setChecked(true);
    dlg.edtFilter()->setText(QString::number(100000 + (i++ % 97)));  // each change refreshes
  }
}
BENCHMARK(BM_OrderHistDialog_FilterRefresh)->Unit(benchmark::kMillisecond);

void BM_FillOrderEventsGrid(benchmark::State& state) {
  MemTable t;
  // The 23 fields are filled by index from the values array below, so a column added here needs
  // its value at the same place there, and the loop bound of 23 must follow.
  const std::pair<const char*, FieldType> fields[] = {
      {"OrderID", FieldType::Integer}, {"eventtypeid", FieldType::Integer}, {"OrderNo", FieldType::String},
      {"CustOrderNo", FieldType::String}, {"OrderedBy", FieldType::String}, {"ShippedTo", FieldType::String},
      {"Ordered", FieldType::Float}, {"Due", FieldType::Float}, {"quotationhours", FieldType::Integer},
      {"amount", FieldType::Integer}, {"price", FieldType::Float}, {"eventdate", FieldType::Float},
      {"PackList", FieldType::Integer}, {"postreference", FieldType::String}, {"OrderCoID", FieldType::Integer},
      {"InvCoID", FieldType::Integer}, {"InvOffice", FieldType::Integer}, {"invoicenumber", FieldType::Integer},
      {"InvDate", FieldType::Float}, {"InvDue", FieldType::Float}, {"InvAmt", FieldType::Float},
      {"InvoicedTo", FieldType::String}, {"PosID", FieldType::Integer}};
  for (const auto& [name, type] : fields) t.AddField(QLatin1String(name), type);
  const int events = int(state.range(0));
  const int kinds[] = {2000, 2005, 2001, 2003};
  for (int i = 0; i < events; ++i) {
    // Four neighbouring rows share one order, one row for each of the four kinds: 10,000 events
    // make 2,500 orders.
    const int pos = i / 4;
    t.Append();
    const QVariant values[] = {pos, kinds[i % 4], QString::number(700000 + pos), QStringLiteral("PO-%1").arg(pos),
                               QStringLiteral("Dana Demo"), QStringLiteral("Demo <Electronics> AS"), 45000.0 + pos, 45015.0 + pos,
                               240, 100, 1234.5, 45016.0 + pos, 900000 + pos, QStringLiteral("https://track.example/?id=%1").arg(pos),
                               5001, 5001, 3, 5550000 + pos, 45016.0 + pos, 45046.0 + pos, 1284.5, QStringLiteral("Accounts"), pos};
    for (int c = 0; c < 23; ++c) t.SetCell(i, c, values[c]);
  }
  // The 5001 and 3 are the same numbers that the rows carry as company and office.
  const THistoryUser user{true, false, 5001, 3};
  int kind = 0;
  for (auto _ : state) {
    HistoryGrid grid;
    // The second argument cycles through 1, 2 and 3, so the reported time is an average over the
    // three grids. The grid itself is new each round and starts without rows.
    FillOrderEventsGrid(grid, 1 + (kind++ % 3), t, user);
    benchmark::DoNotOptimize(grid.Rows.size());
  }
  state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_FillOrderEventsGrid)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FillProductSearchGrid(benchmark::State& state) {
  MemTable products;
  // Six text columns come first and the two integer ids after them; the values below follow that
  // order, as they are set by index.
  for (const char* f : {"ProductNumber", "CustomerProductName", "Article", "Description", "ownername", "Folders"})
    products.AddField(QLatin1String(f), FieldType::String);
  products.AddField(QStringLiteral("ProductID"), FieldType::Integer);
  products.AddField(QStringLiteral("ProductTypeID"), FieldType::Integer);
  const int count = int(state.range(0));
  for (int i = 0; i < count; ++i) {
    products.Append();
    // The description ends in i % 10, so the search for "revision 7" fits every tenth product:
    // 2,000 of 20,000.
    const QVariant values[] = {QString::number(200000 + i), QStringLiteral("Board %1").arg(i), QStringLiteral("ART-%1").arg(i),
                               QStringLiteral("Controller board revision %1").arg(i % 10), QStringLiteral("Demo Electronics AS"),
                               QStringLiteral("100,5"), i + 1, 1};
    for (int c = 0; c < 8; ++c) products.SetCell(i, c, values[c]);
  }
  TTQProductList list;
  // The list is loaded once, before the clock starts, so the loop times the search and the filling
  // of the grid alone.
  list.LoadProducts(products);
  for (auto _ : state) {
    HistoryGrid grid;
    FillProductSearchGrid(grid, list, 0, QStringLiteral("revision 7"), 0);
    benchmark::DoNotOptimize(grid.Rows.size());
  }
  // Counts the products searched, not the rows found.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FillProductSearchGrid)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A platform set by the caller is kept. QApplication rather than QGuiApplication is needed,
  // because the dialog is made of widgets.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
