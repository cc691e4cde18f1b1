// The product browser's fill of a big folder and the packing list of a long shipment. Runs
// offscreen; its own main makes the QApplication the widgets need.
#include "backend/dmAccessZIV.h"
#include "platform/AppPaths.h"
#include "platform/Dataset.h"
#include "browser/ProductBrowser.h"
#include "browser/PrtPackInfo.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>

namespace {

// A folder's answer as the server gives it: products in the server's order (by number as text,
// so the client's numeric sort has work to do) and a share for every tenth product.
std::pair<MemTable, MemTable> folderAnswer(int count) {
  // The columns are declared before the first row is appended, because the cells below are filled
  // by column index and not by name. The position of a field in this list is therefore the
  // position of its value in the row list further down.
  MemTable products;
  const std::pair<const char*, FieldType> fields[] = {
      {"ProductID", FieldType::Integer},   {"ProductNumber", FieldType::String}, {"CustomerProductName", FieldType::String},
      {"Article", FieldType::String},      {"Description", FieldType::String},   {"ProductTypeID", FieldType::Integer},
      {"ownerid", FieldType::Integer},     {"ownername", FieldType::String},     {"ShareState", FieldType::Integer},
      {"Folders", FieldType::String},      {"ReorderCount", FieldType::Integer}, {"LastOrdered", FieldType::Float}};
  for (const auto& [name, type] : fields) products.AddField(QString::fromLatin1(name), type);
  MemTable shares;
  const std::pair<const char*, FieldType> shareFields[] = {
      {"ID", FieldType::Integer},          {"PartnerId", FieldType::Integer},         {"OwnerId", FieldType::Integer},
      {"OwnerName", FieldType::String},    {"ProductNumber", FieldType::String},      {"ProductAlias", FieldType::String},
      {"ScopeOfVisibility", FieldType::String}, {"ExpireDate", FieldType::Float},     {"PartnerName", FieldType::String}};
  // Share rows are filled by position too, so a field inserted here needs its value at the same
  // place in the list s.
  for (const auto& [name, type] : shareFields) shares.AddField(QString::fromLatin1(name), type);
  QStringList numbers;
  // Numbers of different lengths are mixed on purpose: i = 0 gives 9000 and i = 1 gives 100001.
  // The two series cannot meet at the benchmarked sizes, since 9000 + 9999 is 18999, so no number
  // occurs twice.
  for (int i = 0; i < count; ++i) numbers << QString::number(i % 3 == 0 ? 9000 + i : 100000 + i);
  // A text sort puts "100001" before "9000", the opposite of their order as numbers.
  numbers.sort();
  for (int i = 0; i < count; ++i) {
    // The twelve values follow the order of the fields above. The number comes from the sorted
    // list, while the name and article come from i, so the three do not count up together.
    const QVariantList row = {i + 1, numbers[i], QStringLiteral("Product %1").arg(i), QStringLiteral("ART-%1").arg(i),
                              QStringLiteral("A board of the benchmark"), 1 + i % 30, 1, QStringLiteral("Demo AS"), 0,
                              QStringLiteral("100,101"), i % 5, 45000.0 + i};
    products.Append();
    for (int c = 0; c < int(row.size()); ++c) products.SetCell(i, c, row[c]);
    // Products 0, 10, 20 and so on get a share, so the row index of the share table runs behind i:
    // product 10 fills share row 1. That is why the row is taken from RecordCount() after the
    // append.
    if (i % 10 == 0) {
      const QVariantList s = {i + 1, 2, 1, QStringLiteral("Demo AS"), numbers[i], QStringLiteral("alias"),
                              QStringLiteral("Quote"), 0.0, QStringLiteral("Partner Ltd")};
      shares.Append();
      for (int c = 0; c < int(s.size()); ++c) shares.SetCell(shares.RecordCount() - 1, c, s[c]);
    }
  }
  return {products, shares};
}

// The fill and the first paint of the list, as the user waits for them.
void BM_ProductBrowser_Fill(benchmark::State& state) {
  // Both tables are made once, before the loop, so making the test data is not part of the
  // measured time.
  const auto [products, shares] = folderAnswer(int(state.range(0)));
  TdmAccessZIV access;  // never logged in: the browser asks no server here
  ProductBrowser browser(access);
  browser.resize(500, 800);
  browser.show();
  for (auto _ : state) {
    browser.Fill(products, shares);
    // No event loop runs between the passes, so a layout that the view has put off would not
    // happen by itself. Asking for it here makes it part of the measured time.
    browser.productView()->doItemsLayout();
    // Grabbing renders the widget into a pixmap, which forces the paint without a screen.
    benchmark::DoNotOptimize(browser.grab());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProductBrowser_Fill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same from the answers' JSON texts, as they arrive from the server.
void BM_ProductBrowser_FillFromJson(benchmark::State& state) {
  const auto [products, shares] = folderAnswer(int(state.range(0)));
  // The texts are produced once outside the loop, so the timing covers parsing and filling but not
  // writing JSON.
  const QByteArray productsJson = products.ToJsonText();
  const QByteArray sharesJson = shares.ToJsonText();
  TdmAccessZIV access;
  ProductBrowser browser(access);
  browser.resize(500, 800);
  browser.show();
  for (auto _ : state) {
    browser.Fill(MemTable::FromJsonText(productsJson), MemTable::FromJsonText(sharesJson));
    browser.productView()->doItemsLayout();
    benchmark::DoNotOptimize(browser.grab());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProductBrowser_FillFromJson)->Arg(10000)->Unit(benchmark::kMillisecond);

// The shipment is assembled once, and the passes then write the same list to the same path. The
// loop therefore times the making of the PDF and its file, without the cost of adding products.
void BM_TPrtPackInfo_PDFPackList(benchmark::State& state) {
  TPrtPackInfo info;
  info.Number = QStringLiteral("900001");
  info.Date = QStringLiteral("01.12.2023");
  info.OfficeName = QStringLiteral("Tarnis Europe");
  info.OfficeAddr = QStringLiteral("Industriveien 4##_13_10##0581 Oslo");
  info.Addr.PopulateAddr(QStringLiteral("Demo Electronics AS"), QStringLiteral("Lagerveien 7"), QStringLiteral("Norway"),
                         QStringLiteral("1400 Ski"));
  for (int i = 0; i < state.range(0); ++i) {
    TPrtProdInfo p;
    p.Qty = QString::number(i + 1);
    p.ProdNr = QString::number(100000 + i);
    p.ProdName = QStringLiteral("Board of the shipment %1").arg(i);
    p.ProdRef = QStringLiteral("PO-%1").arg(i);
    p.Article = QStringLiteral("ART-%1").arg(i);
    p.OrderNr = QString::number(700000 + i);
    // The panel count runs through 0, 1, 2 and 3, so the list also contains products with a zero
    // here.
    p.BoardsOnPanel = i % 4;
    p.Tariff = QStringLiteral("8534.00");
    info.Add(p);
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Packlist 900001.pdf"));
  for (auto _ : state) info.PDFPackList(path);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TPrtPackInfo_PDFPackList)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

// The order of the set-up matters. Qt picks its platform plugin while QApplication is constructed,
// so the variable must be set before that, and a value already in the environment is kept. The
// application root is moved to a temporary folder before a benchmark runs, and that folder lives
// until main returns.
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir appRoot;
  setAppPathsRootForTesting(appRoot.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
