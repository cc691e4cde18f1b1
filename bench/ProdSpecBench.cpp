#include "TestPaths.h"
#include "product/trnProduct.h"
#include "specs/fraProdSpec.h"

#include <benchmark/benchmark.h>

#include <QFile>

// The product browser assigns the selected product to the specification container on every
// selection and reads it back when the user copies or optimises it: each way within 20 ms.
// The main with the application object is StackupBench.cpp's.
namespace {

QString productText(const char* name) {
  QFile f(testDataDir() + QStringLiteral("/products/") + QLatin1String(name));
  f.open(QIODevice::ReadOnly);
  return QString::fromUtf8(f.readAll());
}

void BM_ProdSpec_Assign(benchmark::State& state) {
  TtrnProduct a(productText("board-4layer-panel.txt"));
  TtrnProduct b(productText("flex.txt"));
  TfraProdSpec w;
  w.SetShowOpt(true);
  w.SetHighlight(true);
  bool flip = false;
  for (auto _ : state) {
    w.SetProduct(flip ? &a : &b);  // alternate kinds: the tabs and rows change each time
    flip = !flip;
  }
}
BENCHMARK(BM_ProdSpec_Assign)->Unit(benchmark::kMillisecond)->Iterations(1000);

void BM_ProdSpec_Read(benchmark::State& state) {
  TtrnProduct a(productText("board-4layer-panel.txt"));
  TfraProdSpec w;
  w.SetShowOpt(true);
  w.SetProduct(&a);
  for (auto _ : state) benchmark::DoNotOptimize(w.Product());
}
BENCHMARK(BM_ProdSpec_Read)->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace
