#include "TestPaths.h"
#include "product/trnProduct.h"

#include <benchmark/benchmark.h>

#include <QFile>

// Browsers and exchanges read specification texts in bulk: 10,000 board texts of about sixty
// lines should read in well under a second (100 µs a text), and write as fast.
namespace {

QString boardText() {
  QFile f(testDataDir() + QStringLiteral("/products/board-4layer-panel.txt"));
  f.open(QIODevice::ReadOnly);
  QString text = QString::fromUtf8(f.readAll());
  for (int32_t i = 0; i < 25; ++i) text += QStringLiteral("Carried%1=value %1\r\n").arg(i);
  return text;
}

void BM_ProductSpecs_Read(benchmark::State& state) {
  const QString text = boardText();
  for (auto _ : state) {
    TtrnProduct p(text);
    benchmark::DoNotOptimize(p.fHolesPT);
  }
  state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ProductSpecs_Read)->Unit(benchmark::kMicrosecond);

void BM_ProductSpecs_Write(benchmark::State& state) {
  TtrnProduct p(boardText());
  for (auto _ : state) benchmark::DoNotOptimize(p.NVPs());
}
BENCHMARK(BM_ProductSpecs_Write)->Unit(benchmark::kMicrosecond);

}  // namespace
