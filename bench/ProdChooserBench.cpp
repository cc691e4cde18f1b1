// The product chooser with 10,000 products: the list filled and sorted once, and the key
// product's filter (target: 100 ms), with few distinct builds as a company has them and with
// every product of its own build (the rule asked for each). Runs offscreen with its own main.
#include "product/trnProduct.h"
#include "paneleditor/ProdChooserModel.h"
#include "paneleditor/fraProdChooser.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRandomGenerator>

namespace {

constexpr int kProducts = 10000;

std::vector<ChooserRow> makeRows(int distinctBuilds) {
  QRandomGenerator random(7);
  const int styles[] = {1001, 2001, 4001, 4004, 6101, 4101};
  std::vector<ChooserRow> rows;
  rows.reserve(kProducts);
  for (int i = 0; i < kProducts; ++i) {
    ChooserRow r;
    r.ProductNumber = QString::number(100000 + int(random.bounded(900000)));
    r.Name = QStringLiteral("Board ") + r.ProductNumber;
    r.ProductTypeID = random.bounded(10) == 0 ? 3 : 1;
    r.StyleID = styles[random.bounded(6)];
    r.Layers = r.StyleID / 1000;
    r.Buildup = QStringLiteral("P 18 x %1 x 18 P").arg(i % distinctBuilds);
    r.LegendTopID = r.LegendBotID = random.bounded(2) ? 5 : 15;
    r.SolderTopID = r.SolderBotID = random.bounded(4) ? 6 : 4;
    r.FinishID = random.bounded(3) ? 3 : 6;
    r.SizeX = 20 + float(random.bounded(100));
    r.SizeY = 20 + float(random.bounded(100));
    rows.push_back(std::move(r));
  }
  return rows;
}

void BM_ProdChooser_Fill(benchmark::State& state) {
  const std::vector<ChooserRow> rows = makeRows(50);
  TfraProdChooser chooser(nullptr, [&rows] { return rows; });
  chooser.resize(400, 600);
  chooser.show();
  for (auto _ : state) {
    chooser.Refresh();
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
}
BENCHMARK(BM_ProdChooser_Fill)->Unit(benchmark::kMillisecond);

void BM_ProdChooser_Filter(benchmark::State& state) {
  ProdChooserModel model;
  model.SetRows(makeRows(int(state.range(0))));
  const TtrnProduct key(
      QStringLiteral("ProductTypeID=1\r\nStyleID=4001\r\nLayers=4\r\n"
                     "LegendTopID=5\r\nSolderTopID=6\r\nSurfaceFinishID=3"));
  for (auto _ : state) {
    model.SetKeyProduct(&key);  // a new key: the rule's answers are asked again
    benchmark::DoNotOptimize(model.rowCount());
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
}
BENCHMARK(BM_ProdChooser_Filter)->Arg(50)->Arg(1000)->Arg(kProducts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
